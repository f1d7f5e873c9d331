#pragma once
// The freeze watchdog's switches, read from the environment by
// lireOptionsSentinelle alone.

#include <QByteArray>
#include <QString>

namespace vantorel::diag {

struct OptionsSentinelle {
    bool active = true;  // false only when ARL_DIAG_GEL is exactly "0"
    QString cheminLog;   // ARL_DIAG_GEL_LOG when not empty, else empty
    int seuilMs = 2000;  // ARL_DIAG_GEL_SEUIL_MS
    int pileMs = 5000;   // ARL_DIAG_GEL_PILE_MS
};

// The environment as it stands now.
OptionsSentinelle lireOptionsSentinelle();

// `texte` as a base-10 integer greater than 0 that fits in 32 bits, else `defaut`.
int entierPositifOuDefaut(const QByteArray& texte, int defaut);

}  // namespace vantorel::diag

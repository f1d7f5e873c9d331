/*
 * Turns four environment variables into one options value, passing the two numeric ones through a
 * parser that replaces unusable text with a default.
 */
#include "diag/options_sentinelle.h"

#include <QFile>

namespace vantorel::diag {

int entierPositifOuDefaut(const QByteArray& texte, int defaut) {
    bool ok = false;
    const int n = texte.toInt(&ok, 10);
    // An unset variable arrives as empty text, which leaves ok false; "0" and "-5" parse but fail
    // n > 0.
    return ok && n > 0 ? n : defaut;
}

OptionsSentinelle lireOptionsSentinelle() {
    OptionsSentinelle o;
    o.active = !(qEnvironmentVariableIsSet("ARL_DIAG_GEL") && qgetenv("ARL_DIAG_GEL") == "0");
    const QByteArray chemin = qgetenv("ARL_DIAG_GEL_LOG");
    if (!chemin.isEmpty()) o.cheminLog = QFile::decodeName(chemin);
    o.seuilMs = entierPositifOuDefaut(qgetenv("ARL_DIAG_GEL_SEUIL_MS"), 2000);
    o.pileMs = entierPositifOuDefaut(qgetenv("ARL_DIAG_GEL_PILE_MS"), 5000);
    return o;
}

}  // namespace vantorel::diag

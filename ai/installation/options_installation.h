#pragma once
// The installation library's switches. ARL_INSTALLATION_MODELES is read at
// each call (tests and proofs change it while the program runs); the
// transfer's inactivity delay is read once.

#include <QByteArray>

namespace vantorel {

struct OptionsInstallation {
    // ARL_INSTALLATION_MODELES: empty when unset.
    QByteArray installationModeles;
};

OptionsInstallation lireOptionsInstallation();

// Milliseconds without a byte before a transfer is given up: 60000, or
// ARL_DELAI_INACTIVITE_MS when it is a positive number. Read at the first call.
int delaiInactiviteTransfertMs();

}  // namespace vantorel

#pragma once
// The installation library's switches, read from the environment at each
// call (tests and proofs change them while the program runs).

#include <QByteArray>

namespace vantorel {

struct OptionsInstallation {
    // ARL_INSTALLATION_MODELES: empty when unset.
    QByteArray installationModeles;
};

OptionsInstallation lireOptionsInstallation();

}  // namespace vantorel

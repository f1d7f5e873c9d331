#pragma once
// The automation library's switches, read from the environment at each call
// of optionsAutomatisation() (tests and the program set them again between
// servers); nothing else in automation/ reads them.

#include <QString>

#include <functional>

namespace vantorel::controle {

struct OptionsAutomatisation {
    // ARL_CONTROLE_DOSSIER: the control folder (socket, token, journal)
    // instead of the user's data folder. Empty when unset or empty.
    QString dossierControle;
};

// `variable` returns a switch's text, or null when it is unset. Pure.
OptionsAutomatisation lireOptionsAutomatisation(const std::function<const char*(const char*)>& variable);

// The environment's, now; any thread that does not change the environment.
OptionsAutomatisation optionsAutomatisation();

}  // namespace vantorel::controle

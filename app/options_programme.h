#pragma once
// The program's own switches from the environment, read once, at the first
// call, on the calling thread; nothing else in app/ reads them.

namespace vantorel::demarrage {

struct OptionsProgramme {
    // ARL_SANS_SOUPCON set (any value): the headless render doses the
    // camera rendering's residual correction at 0.
    bool sansSoupcon = false;
    // ARL_VERIFIER_SORTIES_COULEURS set (any value): the headless render
    // compares its 16- and 8-bit renders in the four output primaries.
    bool verifierSortiesCouleurs = false;
};

const OptionsProgramme& optionsProgramme();

}  // namespace vantorel::demarrage

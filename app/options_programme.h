#pragma once
// The program's own switches from the environment, read once, at the first
// call, on the calling thread; nothing else in app/ reads them.

#include <QString>

namespace vantorel::demarrage {

struct OptionsProgramme {
    // ARL_SANS_SOUPCON set (any value): the headless render doses the
    // camera rendering's residual correction at 0.
    bool sansSoupcon = false;
    // ARL_VERIFIER_SORTIES_COULEURS set (any value): the headless render
    // compares its 16- and 8-bit renders in the four output primaries.
    bool verifierSortiesCouleurs = false;
    // The screen review: ARL_REVUE_ECRANS set (its value the output
    // folder), ARL_REVUE_PLANCHE, ARL_REVUE_L7, ARL_REVUE_SECTIONS and
    // ARL_REVUE_PARCOURS_MASQUES set, ARL_REVUE_COPIES (its value the copies
    // folder); ARL_REVUE_DELAI_PRET (ms, below 120000) shortens the
    // waits for a listed library, -1 when unset or unusable;
    // ARL_REVUE_POSE (ms, below 120000) caps each settling pause and the
    // start delay, -1 when unset or unusable.
    bool revueEcrans = false;
    QString dossierRevue;
    bool revuePlanche = false;
    bool revueEtendue = false;
    QString dossierCopiesRevue;
    bool revueSections = false;
    bool revueParcoursMasques = false;
    int delaiPretRevue = -1;
    int poseRevue = -1;
    // ARL_SNAPSHOT_WIDGET_DELAI (ms, below 120000) shortens the 3 s a
    // --snapshot-widget picture waits, -1 when unset or unusable.
    int delaiInstantaneWidget = -1;
    // ARL_PREUVE_PASSAGERS set: its scenario shown on the window;
    // ARL_PREUVE_PASSAGERS_DELAI (ms, below 120000) shortens the 9 s the
    // window is given first.
    bool preuvePassagers = false;
    QString scenarioPassagers;
    int delaiPreuvePassagers = 9000;
};

const OptionsProgramme& optionsProgramme();

}  // namespace vantorel::demarrage

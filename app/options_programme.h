#pragma once
// The program's own switches from the environment, read once, at the first
// call, on the calling thread; nothing else in app/ reads them.

#include <QByteArray>
#include <QString>

#include <optional>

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
    // The window run: ARL_FENETRE_FERMER at "1" closes the window as soon
    // as the event loop runs and asks no first-run question (tests);
    // ARL_PREFS_ISOLEES set (any value) asks for the isolated settings,
    // into which ARL_PREUVE_REGLAGES, when set, writes its entries;
    // ARL_INSTALLER_CLASSICS at "1" installs the classic presets there
    // too; ARL_LANGUE set: the interface language instead of the stored one.
    bool fermerFenetre = false;
    bool reglagesIsoles = false;
    std::optional<QString> reglagesPreuve;
    bool installerClassiques = false;
    std::optional<QString> langue;
    // The window snapshot: ARL_SNAPSHOT_DELAI (ms, 0 or more) instead of
    // its 12 s wait, -1 when unset or unusable; ARL_SNAP_SORTMENU at "1"
    // pictures the sort menu, ARL_SNAPSHOT_ACTIVE at "1" the window active.
    int delaiInstantaneFenetre = -1;
    bool instantaneMenuTri = false;
    bool instantaneActif = false;
    // ARL_DENSITY set: the density of the --snapshot-widget form.
    std::optional<QString> densite;
    // ARL_PRESETS_DIR, not empty: the preset store of --ab-presets instead
    // of the user's (decoded from the local 8-bit encoding).
    QString magasinPresets;
};

const OptionsProgramme& optionsProgramme();

// ARL_BENCH_VERSION as given, empty when unset. Read at each call: the
// bench's own tests set it in their process.
QByteArray versionBanc();

}  // namespace vantorel::demarrage

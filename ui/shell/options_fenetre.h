#pragma once
// The window's switches (the ARL_* environment variables of the library
// hooks, proof runs, measures, folder import and the people page), read once
// per process into one record: the window reads the environment nowhere else.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantorel {

// One field per switch, as the window reads it. "As given": the variable's
// text (decoded from the local 8-bit encoding), empty when unset.
struct OptionsFenetre {
    // Library hooks, applied once the adopted catalogue's listing has arrived.
    QString etiquette;                                    // ARL_SET_LABEL: colour label written on the first rows
    QString nombreEtiquettes = QStringLiteral("6");       // ARL_SET_LABEL_COUNT as given; "6" when unset
    QString ongletDossiers;                               // ARL_FOLDERS_TAB as given; "1" opens the folders section
    QString dossierChoisi;                                // ARL_FOLDER_SELECT: the folder the grid lists
    QString infosGrille;                                  // ARL_GRID_INFOS as given; "1" shows the info panel
    QString filtreNote;                                   // ARL_GRID_FILTER_RATING as given
    QString filtreCouleur;                                // ARL_GRID_FILTER_COLOR as given
    QString filtreAppareil;                               // ARL_GRID_FILTER_CAMERA as given
    QString filtresGrille;                                // ARL_GRID_FILTERS as given; "1" opens the filter pop-up
    QString selectionGrille;                              // ARL_GRID_SELECT as given: rows selected from the first
    QString galeriesOuvertes;                             // ARL_OPEN_GALLERIES as given
    QString preuveLot;                                    // ARL_PREUVE_LOT: prefix of the batch proof's images
    QString espace;                                       // ARL_ESPACE: the space opened after the hooks

    // Proofs and measures.
    QString preuveFilmstrip;        // ARL_PREUVE_FILMSTRIP: the filmstrip toggle's proof ("ax" through accessibility)
    std::optional<int> noteBarre;   // ARL_BARRE_NOTE read as an integer (any base); unset when unreadable
    bool preuveMenus = false;       // ARL_PREUVE_MENUS set: the menus listed on standard error
    int mesuresTheme = 0;           // ARL_MESURE_THEME: a count above 0; 0 for anything else

    // Start-up views.
    std::optional<int> tailleVignette;  // ARL_TAILLE_VIGNETTE set: its number (0 when not one)
    bool masqueMiseAuPoint = false;     // ARL_FOCUS_MASK on at 1: the detail opens with the focus mask
    QByteArray reglagesDeveloppement;   // ARL_DEVELOP_JSON: the settings file's path, as its bytes

    // Folder import.
    bool importSousDossiers = true;    // ARL_IMPORT_RECURSIVE other than "0"
    QString importCopieVers;           // ARL_IMPORT_COPY_DEST: copy into this folder; empty: add in place
    bool importRangerParDate = true;   // ARL_IMPORT_ORGANIZE other than "0"
    QString importMotif;               // ARL_IMPORT_PATTERN
    QString importCopyright;           // ARL_IMPORT_COPYRIGHT
    QStringList importMotsCles;        // ARL_IMPORT_KEYWORDS, split at commas, empty parts left out

    // People page: the identity model's file that the face analysis loads
    // instead of the store's (ARL_PERSONNES_MODELE as given).
    QString modeleIdentitePersonnes;

    // External editing: the quiet time in ms after the last save seen before
    // the library is refreshed (ARL_EDITION_RETOUR_MS, a number from 1 to
    // 60000; 1200 when unset or anything else).
    int attenteRetourEdition = 1200;

    // One of the library hooks is set (and not empty).
    bool crochetsBibliotheque() const;
};

// Builds the record from `variable`, which gives the text of a variable by
// name or null when it is unset (std::getenv's contract). Pure.
OptionsFenetre lireOptionsFenetre(const std::function<const char*(const char*)>& variable);

// The process's record. The first call reads the environment (the program
// at start-up; tests on first use). Interface thread.
const OptionsFenetre& optionsFenetre();

// Replaces the process's record (start-up, tests).
void poserOptionsFenetre(const OptionsFenetre& options);

} // namespace vantorel

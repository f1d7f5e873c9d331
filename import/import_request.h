#pragma once
// One import carried from where it is chosen to the worker that runs it: the
// dialog's request, and the options of one run. Plain values, copied freely.

#include <QString>
#include <QStringList>

namespace vantorel {

// What the import dialog returns when the user accepts it.
struct ImportRequest {
    QStringList files;  // ticked photos, in the order the grid received them
    QString sourceFolder;
    int mode = 0;  // 0: reference in place, 1: copy to `destination` (always 1 from a card)
    QString destination;
    bool organizeByDate = true;
    QString renamePattern;
    bool recursive = false;  // "Inclure les sous-dossiers"
    bool presetChoisi = false;  // a preset other than "Aucun preset"
    QString presetName;
    QString presetParamsJson;  // the preset's develop settings as JSON text
    QStringList keywords;      // trimmed, none empty; "/" marks hierarchy
    QString copyright;
    QString creator;
    bool depuisCarte = false;
    QString racineCarte;  // mount path of the card
    bool verifierCopie = true;  // read from the dialog in copy mode only
    bool trierApres = false;       // "Lancer le tri"
    bool ouvrirAutoApres = false;  // "Ouvrir Auto"
    bool reprendreLightroom = true;
};

// One import run as the worker executes it.
struct ImportOptions {
    QString sourceFolder;  // scanned when `files` is empty; else the origin recorded
    QStringList files;     // explicit files; no folder is scanned when set
    bool recursive = false;
    bool copyFiles = false;  // copy into `destination`, else reference in place
    QString destination;
    bool organizeByDate = true;  // a "yyyy/MM/dd" folder under `destination`
    QString renamePattern;       // empty keeps the source's base name
    QString presetParamsJson;
    QStringList keywords;
    QString copyright;
    QString creator;
    // Develop defaults of new photos.
    int versionRendu = 1;
    QString dematricage;
    double exposition = 0;
    QString profilLook;
    bool correctionsObjectif = false;
    // Memory card: photos already catalogued are recognised by content before
    // copying, copies go through a temporary folder, a card summary is made.
    bool depuisCarte = false;
    QString racineCarte;  // the import stops when it disappears
    bool verifierCopie = true;
    qint64 espaceLibreImpose = -1;  // free bytes to assume; negative asks the file system
    // After the import.
    bool afficherApres = false;
    bool trierApres = false;
    bool ouvrirAutoApres = false;
    bool reprendreLightroom = true;
    QString dossierPresets;  // empty: "presets" under the application's data location
};

}  // namespace vantorel

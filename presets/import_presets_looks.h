#pragma once
// Presets, look profiles and LUTs made by other editors, each file sent by its
// suffix to the preset store (.xmp presets, .lrtemplate, .costyle), the
// look-profile folder (.xmp look profiles) or the imported LUTs (.cube,
// .3dl), and the one-paragraph summary of such an import. Texts in the
// context "ImportFormats". Interface thread; synchronous.

#include <QList>
#include <QString>

namespace vantorel {

struct ResultatImportPresets {
    int presets = 0;  // written into the preset store
    int profils = 0;  // look profiles imported
    int luts = 0;     // LUT files imported
    // "<name>, preset", "<file name>, profil", "<base name>, LUT".
    QList<QString> importes;
    // "<file name>\u00a0: <reason>".
    QList<QString> ignores;
};

// Imports the files in order into the preset store at `dossierPresets`; a
// failed file is recorded with its reason and the next one is taken.
ResultatImportPresets importerPresetsEtLooks(const QList<QString>& chemins, const QString& dossierPresets);

// "3 presets importés, 1 LUT importée", or "Rien n'a été importé.", then
// "\nIgnorés : " and the first three refusals (" · " between them, with
// "et %1 autres" beyond three).
QString texteBilanImport(const ResultatImportPresets& resultat);

// The file-dialog filter of these imports.
QString filtreImportPresets();

}  // namespace vantorel

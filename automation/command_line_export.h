#pragma once
// The command-line export: "ardelune export <photo> [--preset ...]
// [--recette ...] --sortie <dossier> [--ecraser]" exports one photo file
// outside any catalogue with default develop settings or a preset, through
// one recipe, and says what it wrote. The caller prints; nothing here
// writes to the standard streams. Synchronous on the calling thread.

#include <QString>
#include <QStringList>

namespace vantorel::controle {

struct ResultatExportLigneCommande {
    int code = 0;         // 0 done, 1 export failed, 2 usage or input error
    QStringList fichiers;  // the written files, in the order of the results
    QString message;      // for standard error, each text ending with a line feed; empty for none
};

// "Usage : ardelune export <photo> [--preset <nom|fichier.json>] [--recette
// <nom|fichier.json>] --sortie <dossier> [--ecraser]\n".
QString aideExportLigneCommande();

// `arguments`: those after "export"; `dossierMagasin`: the preset store.
ResultatExportLigneCommande executerExportLigneCommande(const QStringList& arguments, const QString& dossierMagasin);

}  // namespace vantorel::controle

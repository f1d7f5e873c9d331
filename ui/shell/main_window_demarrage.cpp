// Start-up options carried out by the window: the import of a folder of
// presets and the focus mask of the first photo's detail.
#include "ui/shell/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "metadata/formulation_comptes.h"
#include "presets/bounded_file.h"
#include "presets/preset_store.h"
#include "presets/xmp_preset.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Turns the *.xmp files of one folder, taken in name order, into presets saved in the store of the
// other folder. Each file must be read, parsed and found to have an effect before it is saved, and
// the first step that fails ends its turn without stopping the loop. Reasons noted along the way
// go to stderr and, as a count, to the status line; with none noted, neither is touched. The
// result is the number of successful saves.
int MainWindow::importPresetsFromDir(const QString& dossier, const QString& dossierPresets) {
    const presets::PresetStore magasin(QFile::encodeName(dossierPresets).toStdString());
    const QFileInfoList fichiers =
        QDir(dossier).entryInfoList({QStringLiteral("*.xmp")}, QDir::Files, QDir::Name);
    int ajoutes = 0;
    QStringList ignores;
    for (const QFileInfo& info : fichiers) {
        std::string texte, raison;
        if (!presets::readLightroomPresetFile(QFile::encodeName(info.filePath()).toStdString(), texte, &raison)) {
            ignores << QString::fromStdString(raison);
            continue;
        }
        std::optional<presets::LightroomPreset> preset = presets::parseLightroomXmp(texte);
        if (!preset) continue;
        // The name is settled before the save; baseName stops at the first dot, so an unnamed
        // preset in doux.xmp becomes "doux".
        if (preset->name.empty()) preset->name = info.baseName().toStdString();
        if (presets::PresetStore::sansEffet(*preset)) {
            ignores << info.fileName() +
                           QCoreApplication::translate("ImportFormats", "\u00a0: preset sans effet, non ajouté");
            continue;
        }
        // Only a save that reports success counts.
        if (magasin.save(*preset)) ++ajoutes;
    }
    // The develop view has no preset list to reload yet.
    if (!ignores.isEmpty()) {
        for (const QString& ligne : ignores) std::fprintf(stderr, "preset ignore : %s\n", ligne.toLocal8Bit().constData());
        d->etat->updateStatus(tr("Presets%1: %2, %3")
                         .arg(theme::kNbsp, compteNomEtAdjectif(ajoutes, tr("preset"), tr("ajouté")),
                              compteNomEtAdjectif(int(ignores.size()), tr("preset"), tr("ignoré"))),
                     Ordinaire);
    }
    return ajoutes;
}

}  // namespace vantorel

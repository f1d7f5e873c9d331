/*
 * Turns command-line words into one photo export and reports an exit code, the written paths and a
 * text. Parsing comes first, then the checks of the photo, the preset and the recipe, and the
 * output folder is created after all of them, so a refused command does not create it. The photo
 * travels as a record built in memory, whose settings are either an empty object or the preset
 * applied over an unedited photo.
 */
#include "automation/command_line_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "automation/preset_resolution.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_json.h"
#include "engine/render/reglages_effectifs.h"
#include "export/recipes_export.h"

namespace vantorel::controle {

namespace {

ResultatExportLigneCommande ligneEchec(int code, const QString& message) {
    ResultatExportLigneCommande r;
    r.code = code;
    r.message = message;
    return r;
}

}  // namespace

QString aideExportLigneCommande() {
    return QStringLiteral(
        "Usage : ardelune export <photo> [--preset <nom|fichier.json>] [--recette <nom|fichier.json>] --sortie "
        "<dossier> [--ecraser]\n");
}

ResultatExportLigneCommande executerExportLigneCommande(const QStringList& arguments, const QString& dossierMagasin) {
    QString photo, preset, recette, sortie;
    bool ecraser = false, photoVue = false;
    // An option's value is taken by moving i past it, so it is read as it stands even when it
    // starts with two dashes, and a repeated option keeps its last value. With "a.arw --sortie out
    // --ecraser", i goes 0, 1, then 3.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--preset") || a == QLatin1String("--recette") || a == QLatin1String("--sortie")) {
            if (i + 1 >= arguments.size())
                return ligneEchec(2, QStringLiteral("%1 attend une valeur.\n").arg(a) + aideExportLigneCommande());
            QString& cible = a == QLatin1String("--preset") ? preset : a == QLatin1String("--recette") ? recette : sortie;
            cible = arguments[++i];
        } else if (a == QLatin1String("--ecraser")) {
            ecraser = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return ligneEchec(2, QStringLiteral("Option inconnue : %1\n").arg(a) + aideExportLigneCommande());
        } else if (photoVue) {
            return ligneEchec(2, QStringLiteral("Une seule photo par commande : %1 est en trop.\n").arg(a));
        } else {
            photo = a;
            photoVue = true;
        }
    }
    // Tests the texts rather than photoVue, so a photo or folder passed as an empty string gets
    // the usage text too.
    if (photo.isEmpty() || sortie.isEmpty()) return ligneEchec(2, aideExportLigneCommande());
    const QFileInfo infoPhoto(photo);
    if (!infoPhoto.isFile()) return ligneEchec(2, QStringLiteral("Photo introuvable : %1\n").arg(photo));

    engine::DevelopParams reglagesPreset;
    QString message;
    if (!preset.isEmpty() && !resoudrePreset(preset, dossierMagasin, &reglagesPreset, &message))
        return ligneEchec(2, message + QLatin1Char('\n'));
    exporter::ExportRecipe choisie;
    if (!trouverRecette(recette, &choisie, &message)) return ligneEchec(2, message + QLatin1Char('\n'));

    PhotoRecord record;
    record.id = -1;
    // The path keeps the file system's own encoding, while the name and extension below are UTF-8.
    record.file_path = QFile::encodeName(infoPhoto.absoluteFilePath()).toStdString();
    record.file_name = infoPhoto.fileName().toStdString();
    record.ext = infoPhoto.suffix().toLower().toStdString();
    record.file_size = infoPhoto.size();
    // A file outside the catalogue has no settings: it takes those of an
    // unedited photo, the preset's over them as an import would give them.
    QString avertissementRendu;
    if (preset.isEmpty()) {
        record.develop_params = std::string("{}");
    } else {
        ReglagesEffectifs effectifs = reglagesEffectifsVierges(record, nullptr, &reglagesPreset);
        if (!effectifs.avertissement.empty())
            avertissementRendu = QStringLiteral("Rendu boîtier refusé, rendu en version 9 : %1\n")
                                     .arg(QString::fromStdString(effectifs.avertissement));
        record.develop_params = engine::toJson(effectifs.params);
    }

    // mkpath also succeeds when the folder already exists. From here on a failure is code 1, since
    // the input itself was accepted.
    if (!QDir().mkpath(sortie))
        return ligneEchec(1, QStringLiteral("Dossier de sortie impossible à créer\u00a0: %1\n").arg(sortie));

    const QList<exporter::ExportResult> resultats = exporter::exportPhotoRecipes(
        record, {choisie}, QDir(sortie).absolutePath(), ecraser, false, nullptr, nullptr);
    ResultatExportLigneCommande r;
    r.message = avertissementRendu;
    // One failed result sets code 1 for the whole command, but the files that were written stay
    // listed and the remaining results are still reported.
    for (const exporter::ExportResult& un : resultats) {
        if (un.ok) {
            r.fichiers << un.outputPath;
            if (!un.warnings.isEmpty()) r.message += un.warnings + QLatin1Char('\n');
        } else {
            r.code = 1;
            r.message += QStringLiteral("Export refusé\u00a0: %1\n").arg(un.error);
        }
    }
    // Without this case an empty list would skip the loop and leave code 0, which means done.
    if (resultats.isEmpty()) {
        r.code = 1;
        r.message += QStringLiteral("Export refusé : aucun fichier produit.\n");
    }
    return r;
}

}  // namespace vantorel::controle

/*
 * Takes the files one by one, reads each under a size bound, then picks a converter from the
 * lower-cased suffix. LUT files and look profiles are handed on by path, while presets are parsed
 * from the text already read and saved in the store. Each file ends in one outcome: a raised
 * counter with a line in the imported list, or a line in the ignored list. The summary text is
 * built from that result alone.
 */
#include "presets/import_presets_looks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>

#include "engine/model/file_access.h"
#include "metadata/formulation_comptes.h"
#include "presets/bounded_file.h"
#include "presets/camera_raw_look.h"
#include "presets/capture_one_style.h"
#include "presets/film_sim_store.h"
#include "presets/lrtemplate_preset.h"
#include "presets/preset_store.h"
#include "presets/profils_look.h"
#include "presets/xmp_preset.h"

namespace vantorel {

namespace {

QString trImport(const char* texte) { return QCoreApplication::translate("ImportFormats", texte); }

// The no-break space keeps the colon on the same line as the file name.
QString raisonImport(const QString& fichier, const QString& texte) { return fichier + QStringLiteral("\u00a0: ") + texte; }

}  // namespace

ResultatImportPresets importerPresetsEtLooks(const QList<QString>& chemins, const QString& dossierPresets) {
    ResultatImportPresets r;
    const presets::PresetStore magasin(std::filesystem::path(dossierPresets.toStdString()));
    for (const QString& chemin : chemins) {
        const QFileInfo info(chemin);
        const QString nomFichier = info.fileName();
        const QString suffixe = info.suffix().toLower();
        // A regular file within the bound only: a FIFO or a device is refused at once.
        std::string contenu;
        // This applies to every suffix, LUTs included, although their importers take the path and
        // not this text. An unreadable file is therefore reported as such even when its format is
        // not supported either.
        if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), presets::kMaxLightroomPresetBytes, contenu) !=
            engine::LectureFichier::ok) {
            r.ignores << raisonImport(nomFichier, trImport("illisible"));
            continue;
        }

        if (suffixe == QLatin1String("3dl") || suffixe == QLatin1String("cube")) {
            QString erreur;
            const QString id = suffixe == QLatin1String("3dl") ? FilmSimStore::importer3dl(chemin, &erreur)
                                                               : FilmSimStore::importerCube(chemin, &erreur);
            if (id.isEmpty()) {
                r.ignores << raisonImport(nomFichier, erreur);
            } else {
                ++r.luts;
                r.importes << info.completeBaseName() + QStringLiteral(", LUT");
            }
            continue;
        }
        std::optional<presets::LightroomPreset> preset;
        std::string erreur;
        if (suffixe == QLatin1String("xmp")) {
            // Look profiles and develop presets share the .xmp suffix, so the content decides
            // which importer gets the file.
            if (presets::estProfilLook(contenu)) {
                QList<QString> messages;
                // A list of one path keeps the count and the messages about this file alone. The
                // count is added whole to the total, but the file gets a single line in the list.
                const int n = importerProfilsLookXmp({chemin}, &messages, nullptr);
                if (n >= 1) {
                    r.profils += n;
                    r.importes << nomFichier + QStringLiteral(", profil");
                } else if (!messages.isEmpty()) {
                    // The look import's line already starts with the file name.
                    r.ignores << messages.first();
                } else {
                    r.ignores << raisonImport(nomFichier, trImport("profil non converti"));
                }
                continue;
            }
            preset = presets::parseLightroomXmp(contenu, &erreur, nullptr);
        } else if (suffixe == QLatin1String("lrtemplate")) {
            preset = presets::parseLightroomLrtemplate(contenu, &erreur);
        } else if (suffixe == QLatin1String("costyle")) {
            preset = presets::parseCaptureOneStyle(contenu, &erreur);
        } else {
            r.ignores << raisonImport(nomFichier, trImport("format non pris en charge"));
            continue;
        }
        // The parsers signal failure with an empty optional; their message is UTF-8 and is
        // converted with its explicit length.
        if (!preset) {
            r.ignores << raisonImport(nomFichier, QString::fromUtf8(erreur.data(), qsizetype(erreur.size())));
            continue;
        }
        // Must come before the save, which receives the preset with its final name. Only the last
        // suffix is removed: "film.v2.xmp" gives "film.v2".
        if (preset->name.empty()) preset->name = info.completeBaseName().toStdString();
        if (presets::PresetStore::sansEffet(*preset)) {
            r.ignores << raisonImport(nomFichier, trImport("preset sans effet, non ajouté"));
            continue;
        }
        std::string erreurMagasin;
        if (!magasin.save(*preset, &erreurMagasin)) {
            r.ignores << raisonImport(nomFichier, erreurMagasin.empty() ? trImport("écriture impossible")
                                                                   : QString::fromStdString(erreurMagasin));
            continue;
        }
        ++r.presets;
        r.importes << QString::fromStdString(preset->name) + QStringLiteral(", preset");
    }
    return r;
}

QString texteBilanImport(const ResultatImportPresets& r) {
    // Only non-zero counts make a part: 2 presets, 0 profiles and 1 LUT give two parts joined by a
    // comma.
    QStringList parties;
    if (r.presets > 0)
        parties << trImport("%1 %2").arg(compteEtNom(r.presets, trImport("preset")), accorderAdjectif(r.presets, trImport("importé")));
    if (r.profils > 0)
        parties << trImport("%1 %2").arg(compteEtNom(r.profils, trImport("profil")), accorderAdjectif(r.profils, trImport("importé")));
    // "LUT" does not change in the plural, so the number is inserted directly and only the
    // participle agrees, in the feminine.
    if (r.luts > 0) parties << trImport("%1 LUT %2").arg(r.luts).arg(accorderAdjectif(r.luts, trImport("importée")));
    QString texte = parties.isEmpty() ? trImport("Rien n'a été importé.") : parties.join(QStringLiteral(", "));
    if (!r.ignores.isEmpty()) {
        QStringList premiers = r.ignores.mid(0, 3);
        // With 5 refusals, three are quoted and the last item says that 2 others remain.
        if (r.ignores.size() > 3) premiers << trImport("et %1 autres").arg(r.ignores.size() - 3);
        texte += QStringLiteral("\n") + trImport("Ignorés\u00a0: ") + premiers.join(QStringLiteral(" \u00b7 "));
    }
    return texte;
}

QString filtreImportPresets() {
    // Qt separates the filters with ";;"; the second one shows all files, and those with an
    // unsupported suffix are then refused by the import.
    return trImport("Presets, profils et LUT (*.xmp *.lrtemplate *.costyle *.cube *.3dl);;Tous les fichiers (*)");
}

}  // namespace vantorel

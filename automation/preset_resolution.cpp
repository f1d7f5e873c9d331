#include "automation/preset_resolution.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "engine/model/json_bounds.h"
#include "presets/preset_store.h"

namespace vantorel::controle {

namespace {

// A preset file wraps a develop text, which may nest 256 levels.
constexpr int kResolutionProfondeurPreset = 257;

bool resolutionEchec(QString* message, const QString& texte) {
    if (message != nullptr) *message = texte;
    return false;
}

QString resolutionUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The largest files named on the command line: a preset, as the store reads
// them, and a recipes text.
constexpr std::size_t kPresetOctetsMax = std::size_t(32) << 20;
constexpr std::size_t kRecetteOctetsMax = std::size_t(4) << 20;

// A regular file of at most max bytes: a FIFO or a device is refused at
// once, with the reason.
bool lireFichierArgument(const QString& chemin, std::size_t max, std::string* texte, std::string* raison) {
    return engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), max, *texte, nullptr, raison) ==
           engine::LectureFichier::ok;
}

}  // namespace

bool estCheminJson(const QString& argument) { return argument.endsWith(QLatin1String(".json"), Qt::CaseInsensitive); }

bool resoudrePreset(const QString& argument, const QString& dossierMagasin, engine::DevelopParams* params,
                    QString* message) {
    if (params == nullptr) return false;
    if (estCheminJson(argument)) {
        std::string texte, raison;
        if (!lireFichierArgument(argument, kPresetOctetsMax, &texte, &raison))
            return resolutionEchec(message, QStringLiteral("Preset illisible\u00a0: %1 (%2)").arg(argument, QString::fromStdString(raison)));
        const nlohmann::json racine =
            nlohmann::json::parse(texte.data(), texte.data() + texte.size(), nullptr, false);
        const auto pasDeParams = [&] {
            return resolutionEchec(message,
                                   QStringLiteral("Preset illisible\u00a0: %1 ne porte pas d'objet «\u00a0params\u00a0».").arg(argument));
        };
        if (racine.is_discarded() || !racine.is_object() ||
            !engine::jsonProfondeurAuPlus(racine, kResolutionProfondeurPreset))
            return pasDeParams();
        const auto it = racine.find("params");
        if (it == racine.end() || !it->is_object()) return pasDeParams();
        std::string erreur;
        if (!engine::fromJson(it->dump(), params, &erreur))
            return resolutionEchec(message, QStringLiteral("Preset illisible\u00a0: réglages refusés dans %1 (%2)")
                                                .arg(argument, resolutionUtf8(erreur)));
        return true;
    }
    const presets::PresetStore magasin{std::filesystem::path(QFile::encodeName(dossierMagasin).toStdString())};
    const std::vector<presets::LightroomPreset> tous = magasin.loadAll(nullptr);
    const std::string nom = argument.toStdString();
    for (const presets::LightroomPreset& preset : tous)
        if (preset.name == nom) {
            *params = preset.params;
            return true;
        }
    return resolutionEchec(
        message,
        QStringLiteral("Preset introuvable : « %1 » n'est pas dans le magasin (%2).").arg(argument, dossierMagasin));
}

bool trouverRecette(const QString& argument, exporter::ExportRecipe* recette, QString* message) {
    if (recette == nullptr) return false;
    if (estCheminJson(argument)) {
        std::string texte, raison;
        if (!lireFichierArgument(argument, kRecetteOctetsMax, &texte, &raison))
            return resolutionEchec(message, QStringLiteral("Recette illisible : %1 (%2)").arg(argument, QString::fromStdString(raison)));
        const QList<exporter::ExportRecipe> lues =
            exporter::recipesFromJson(QString::fromUtf8(texte.data(), qsizetype(texte.size())));
        if (lues.isEmpty())
            return resolutionEchec(message, QStringLiteral("Recette illisible : %1 ne porte aucune recette.").arg(argument));
        *recette = lues.front();
        return true;
    }
    QList<exporter::ExportRecipe> liste =
        exporter::recipesFromJson(QSettings().value(QStringLiteral("export/recipes")).toString());
    if (liste.isEmpty()) liste = exporter::defaultRecipes();
    if (argument.isEmpty()) {
        *recette = liste.front();
        return true;
    }
    QStringList connues;
    for (const exporter::ExportRecipe& r : liste) {
        if (r.name.compare(argument, Qt::CaseInsensitive) == 0) {
            *recette = r;
            return true;
        }
        connues << QStringLiteral("« %1 »").arg(r.name);
    }
    return resolutionEchec(message, QStringLiteral("Recette introuvable : « %1 ». Recettes connues : %2.")
                                        .arg(argument, connues.join(QStringLiteral(", "))));
}

}  // namespace vantorel::controle

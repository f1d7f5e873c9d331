// The control handler's editing commands: the French ones on the photo the
// develop view shows (a preset, partial settings, an export), and the preset
// and film-profile tools that write through the undoable settings writes.
#include "ui/shell/pilotage_local.h"
#include "ui/shell/pilotage_local_arguments.h"

#include "automation/develop_vocabulary.h"
#include "automation/preset_resolution.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "export/recipes_export.h"
#include "metadata/formulation_comptes.h"
#include "presets/film_sim_store.h"
#include "presets/preset_arithmetic.h"
#include "presets/preset_store.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <unordered_map>

namespace vantorel {

using namespace pilotage_arguments;
using controle::Requete;

namespace {

const QString kAucunePhotoOuverte = QStringLiteral("Aucune photo ouverte : appelez ouvrir_photo d'abord.");

// The preset's label: a file's complete base name, else the name itself.
QString libellePreset(const QString& nom) {
    // For a path accepted as JSON, "looks/soft.v2.json" gives "soft.v2": only the last suffix
    // goes. Any other name is kept whole, dots included.
    return controle::estCheminJson(nom) ? QFileInfo(nom).completeBaseName() : nom;
}

// The stored settings of the photos, in one read.
std::unordered_map<std::int64_t, std::string> textesReglages(Catalog& c, const QList<qint64>& ids) {
    // A photo the catalogue does not return has no entry, so callers must handle a missing key:
    // applyPreset falls back to default settings, applyProfile to an empty text.
    std::unordered_map<std::int64_t, std::string> textes;
    for (const PhotoRecord& r : c.photosByIds(std::vector<std::int64_t>(ids.begin(), ids.end())))
        textes.emplace(r.id, r.develop_params.str());
    return textes;
}

}  // namespace

// ---- French commands on the shown photo

void PilotageLocal::appliquerPreset(const Requete& requete, Reponse reponse) {
    const QString nom = texteArg(requete.arguments, "nom");
    DevelopView* vue = prive(*fenetre_).developView;
    // A missing view and a view showing no photo both end as an empty optional, so one test covers
    // the two.
    const std::optional<qint64> id = vue != nullptr ? vue->idPhotoAffichee() : std::nullopt;
    if (!id) {
        reponse(false, kAucunePhotoOuverte);
        return;
    }
    QString erreur;
    // Only a name that is a file path goes through the path rule; a plain preset name is left to
    // the lookup in the store.
    if (controle::estCheminJson(nom) && !cheminPermis(nom, requete, &erreur)) {
        reponse(false, erreur);
        return;
    }
    engine::DevelopParams preset;
    // Resolved into a local before the view is touched, so a failure leaves the shown photo as it
    // was.
    if (!controle::resoudrePreset(nom, PresetPanel::storeDir(), &preset, &erreur)) {
        reponse(false, erreur);
        return;
    }
    vue->outil<OutilPresets>().appliquerSuperpose(preset, libellePreset(nom));
    reponse(true, QJsonObject{{QStringLiteral("preset"), nom}, {QStringLiteral("photo"), *id}});
}

// Merges partial settings over those of the develop view, applies the result there, then answers
// with the full settings.
void PilotageLocal::appliquerReglages(const Requete& requete, Reponse reponse) {
    const QJsonValue valeur = requete.arguments.value(QLatin1String("reglages"));
    // Also refuses a missing argument, an array or a string, since none of them is an object.
    if (!valeur.isObject()) {
        reponse(false, QStringLiteral("« reglages » doit être un objet JSON (DevelopParams partiel)."));
        return;
    }
    DevelopView* vue = prive(*fenetre_).developView;
    const std::optional<qint64> id = vue != nullptr ? vue->idPhotoAffichee() : std::nullopt;
    if (!id) {
        reponse(false, kAucunePhotoOuverte);
        return;
    }
    engine::DevelopParams fusion;
    QString erreur;
    // The base is the session's current parameters, not the text stored in the catalogue, so the
    // merge starts from what the view holds now. The result goes to a local, and a refusal changes
    // nothing in the session.
    if (!controle::fusionnerReglages(engine::toJson(vue->session().params()), valeur.toObject(), &fusion, &erreur)) {
        reponse(false, erreur);
        return;
    }
    // A refused write is no success.
    if (!vue->appliquerReglages(fusion, tr("Pilotage local"))) {
        reponse(false, QStringLiteral("Catalogue en lecture seule : réglages non enregistrés."));
        return;
    }
    // Read back from the session after the write, so the client receives the complete settings in
    // force rather than an echo of its partial object.
    const QJsonObject applique =
        QJsonDocument::fromJson(QByteArray::fromStdString(engine::toJson(vue->session().params()))).object();
    reponse(true, QJsonObject{{QStringLiteral("photo"), *id}, {QStringLiteral("reglages"), applique}});
}

// Checks every path and resolves the recipe on the calling thread, then leaves the rendering to
// background work; the reply comes from the completion callback.
void PilotageLocal::exporterPhoto(const Requete& requete, Reponse reponse) {
    const QString sortie = texteArg(requete.arguments, "sortie");
    const QString nomRecette = texteArg(requete.arguments, "recette");
    DevelopView* vue = prive(*fenetre_).developView;
    Catalog* c = catalogue();
    const std::optional<qint64> id = vue != nullptr ? vue->idPhotoAffichee() : std::nullopt;
    if (c == nullptr || !id) {
        reponse(false, kAucunePhotoOuverte);
        return;
    }
    QString erreur;
    // Checked as a write, so "confirmer" does not lift the roots rule while control is read-only.
    // The recipe file below is only read and is checked without that flag.
    if (!cheminPermis(sortie, requete, &erreur, true)) {
        reponse(false, erreur);
        return;
    }
    if (controle::estCheminJson(nomRecette) && !cheminPermis(nomRecette, requete, &erreur)) {
        reponse(false, erreur);
        return;
    }
    exporter::ExportRecipe recette;
    if (!controle::trouverRecette(nomRecette, &recette, &erreur)) {
        reponse(false, erreur);
        return;
    }
    // The recipe's subfolder is where the files land: the same rule holds.
    if (!cheminPermis(QDir::cleanPath(sortie + QLatin1Char('/') + recette.subfolder), requete, &erreur, true)) {
        // The subfolder can climb out of the requested folder: "/a/out" with "../b" cleans to
        // "/a/b", which is the path tested here, not "/a/out".
        reponse(false, erreur);
        return;
    }
    // The record is fetched here and copied into the work, so the worker needs no catalogue access
    // for it.
    const std::optional<PhotoRecord> photo = c->photoById(*id);
    if (!photo) {
        reponse(false, QStringLiteral("Photo introuvable au catalogue."));
        return;
    }
    // Comes after all the refusals above, so a rejected request creates no folder. An existing
    // folder counts as success.
    if (!QDir().mkpath(sortie)) {
        reponse(false, QStringLiteral("Dossier de sortie impossible à créer : %1").arg(sortie));
        return;
    }
    // A value that is not a JSON boolean, such as 1 or "true", counts as false and does not enable
    // overwriting.
    const bool ecraser = boolArg(requete.arguments, "ecraser", false);
    // Shared by the two callbacks: the work fills the list and the completion reads it. Neither
    // captures the handler or the request, only copies, so they do not depend on this call's
    // locals.
    auto resultats = std::make_shared<QList<exporter::ExportResult>>();
    // The handler's end raises the token; the exporter polls it per band.
    travaux_->lancer(
        [resultats, record = *photo, recette, sortie, ecraser](const CancelToken& jeton) {
            *resultats = exporter::exportPhotoRecipes(record, QList<exporter::ExportRecipe>{recette}, sortie, ecraser, false,
                                                      &jeton, nullptr);
        },
        [resultats, reponse, nom = recette.name] {
            QJsonArray fichiers;
            QStringList erreurs;
            for (const exporter::ExportResult& r : *resultats) {
                if (r.ok)
                    fichiers.append(r.outputPath);
                else
                    erreurs << r.error;
            }
            // One produced file is enough for success. The errors are joined into the message only
            // when there is none, with a fixed text when the exporter gave no error either.
            if (fichiers.isEmpty()) {
                reponse(false, QStringLiteral("Export refusé : %1")
                                   .arg(erreurs.isEmpty() ? QStringLiteral("aucun fichier produit.")
                                                          : erreurs.join(QStringLiteral("\u00a0; "))));
                return;
            }
            reponse(true, QJsonObject{{QStringLiteral("recette"), nom}, {QStringLiteral("fichiers"), fichiers}});
        });
}

// ---- preset and profile tools

void PilotageLocal::listPresets(Reponse reponse) {
    // The store is loaded again on each call, so the list follows the folder's current content.
    // The same folder is used to resolve names in applyPreset.
    const QString dossier = PresetPanel::storeDir();
    QJsonArray liste;
    for (const presets::LightroomPreset& p : presets::PresetStore(QFile::encodeName(dossier).toStdString()).loadAll())
        liste.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(p.name)},
                                 {QStringLiteral("group"), QString::fromStdString(p.group)}});
    reponse(true, QJsonObject{{QStringLiteral("presets"), liste}, {QStringLiteral("store"), dossier}});
}

// Computes the full settings of each target first, then hands them all to ecrireReglages as one
// undoable passage. Name, path, targets and preset are all checked before that, so a refusal
// writes nothing.
void PilotageLocal::applyPreset(const Requete& requete, Reponse reponse) {
    const QString nom = texteArg(requete.arguments, "name");
    if (nom.isEmpty()) {
        reponse(false, QStringLiteral("« name » manquant (voir list_presets)."));
        return;
    }
    QString erreur;
    if (controle::estCheminJson(nom) && !cheminPermis(nom, requete, &erreur)) {
        reponse(false, erreur);
        return;
    }
    const QList<qint64> ids = cibles(requete.arguments, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    engine::DevelopParams preset;
    if (!controle::resoudrePreset(nom, PresetPanel::storeDir(), &preset, &erreur)) {
        reponse(false, erreur);
        return;
    }
    const QString libelle = libellePreset(nom);
    const std::unordered_map<std::int64_t, std::string> textes = textesReglages(*catalogue(), ids);
    QList<std::pair<qint64, std::string>> ecritures;
    for (qint64 id : ids) {
        engine::DevelopParams base;
        const auto it = textes.find(id);
        // A photo without a readable text starts from the defaults. The base is rebuilt after a
        // failed parse so that nothing the parse left in it can leak into the result.
        if (it == textes.end() || !engine::fromJson(it->second, &base, nullptr)) base = engine::DevelopParams{};
        // The preset is laid over each photo's own settings, so two targets can end with different
        // results from the same preset.
        engine::DevelopParams resultat = presets::superposerPreset(base, preset);
        // A preset applied here always leaves the photo without a film profile.
        resultat.filmSim.clut.clear();
        ecritures.append({id, engine::toJson(resultat)});
    }
    const QString client = nomClient(requete);
    // The callback may run after this call has returned, hence the copies of the client, label and
    // reply rather than references to the request. The count can be lower than the number of
    // targets: with 5 targets of which one was skipped, "written" is 4.
    ecrireReglages(std::move(ecritures), tr("Preset%1: %2").arg(QChar(0x00a0), libelle), client,
                   [this, client, libelle, reponse](int ecrites) {
                       annoncer(client, tr("preset «\u00a0%1\u00a0» sur %2.").arg(libelle, compteEtNom(ecrites, tr("photo"))));
                       reponse(true, QJsonObject{{QStringLiteral("preset"), libelle}, {QStringLiteral("written"), ecrites}});
                   });
}

void PilotageLocal::listProfiles(Reponse reponse) {
    QJsonArray liste;
    // The trailing slash limits the match to entries inside that folder; an id whose first folder
    // merely begins with the same letters is not reported as imported.
    const QString importees = FilmSimStore::kLutsImportees + QLatin1Char('/');
    for (const FilmSimStore::Entry& e : FilmSimStore::scan())
        liste.append(QJsonObject{{QStringLiteral("id"), e.id},
                                 {QStringLiteral("name"), e.name},
                                 {QStringLiteral("brand"), e.group},
                                 {QStringLiteral("black_and_white"), e.blackAndWhite},
                                 {QStringLiteral("imported_lut"), e.id.startsWith(importees)}});
    reponse(true, QJsonObject{{QStringLiteral("profiles"), liste}, {QStringLiteral("count"), int(liste.size())}});
}

// Sets or clears the film profile of the targets and leaves the merging with their other settings
// to fusionnerReglages. An empty name or "none" in any case clears it.
void PilotageLocal::applyProfile(const Requete& requete, Reponse reponse) {
    const QString profil = texteArg(requete.arguments, "profile").trimmed();
    const QJsonValue forceValeur = requete.arguments.value(QLatin1String("strength"));
    // A missing or non-numeric strength means 100. A numeric one is kept as given, fractions
    // included.
    const double force = forceValeur.isDouble() ? forceValeur.toDouble() : 100.0;
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. 0
    // and 100 are accepted, 100.5 is not, and the check applies even when the profile is being
    // cleared.
    if (!(force >= 0.0 && force <= 100.0)) {
        reponse(false, QStringLiteral("« strength » va de 0 à 100."));
        return;
    }
    // Stays empty when the profile is to be cleared. A name that matches nothing also leaves it
    // empty, but that case is refused inside the block below, so past it an empty value means only
    // "no profile".
    QString choisi;
    if (!profil.isEmpty() && profil.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0) {
        const QList<FilmSimStore::Entry> entrees = FilmSimStore::scan();
        // The last match wins, by id exactly, else by name in any case.
        for (const FilmSimStore::Entry& e : entrees)
            if (e.id == profil) choisi = e.id;
        // Names are tried only when no id matched, so an entry whose name equals another entry's
        // id cannot take its place.
        if (choisi.isEmpty())
            for (const FilmSimStore::Entry& e : entrees)
                if (e.name.compare(profil, Qt::CaseInsensitive) == 0) choisi = e.id;
        if (choisi.isEmpty()) {
            reponse(false, QStringLiteral("Profil introuvable : « %1 » (voir list_profiles, %2 profils).")
                               .arg(profil, QString::number(entrees.size())));
            return;
        }
    }
    QString erreur;
    const QList<qint64> ids = cibles(requete.arguments, &erreur);
    if (ids.isEmpty()) {
        reponse(false, erreur);
        return;
    }
    // Clearing resets the strength: "none" with a strength of 30 stores an empty clut and 100, and
    // the reply reports 100 as well.
    const double s = choisi.isEmpty() ? 100.0 : force;
    // Names only the two film profile fields, and the same object is merged over the stored text
    // of each target.
    const QJsonObject partiel{
        {QStringLiteral("filmSim"), QJsonObject{{QStringLiteral("clut"), choisi}, {QStringLiteral("strength"), s}}}};
    const std::unordered_map<std::int64_t, std::string> textes = textesReglages(*catalogue(), ids);
    QList<std::pair<qint64, std::string>> ecritures;
    for (qint64 id : ids) {
        const auto it = textes.find(id);
        // Declared inside the loop so that each photo's merge starts from a fresh object and
        // nothing carries over from the previous target.
        engine::DevelopParams fusion;
        // One refusal writes none of the targets.
        if (!controle::fusionnerReglages(it != textes.end() ? it->second : std::string(), partiel, &fusion, &erreur)) {
            // The texts gathered so far exist only in the local list, so returning here drops them
            // before ecrireReglages has seen any.
            reponse(false, erreur);
            return;
        }
        ecritures.append({id, engine::toJson(fusion)});
    }
    // The label is the file part of the id without its last suffix: "brand/film.png" gives "film".
    // It names the history step and the notice, while the reply carries the whole id.
    const QString libelle = choisi.isEmpty() ? tr("aucun profil") : QFileInfo(choisi).completeBaseName();
    const QString client = nomClient(requete);
    // All targets go in one call, so a single undo covers them. The reply gives the resolved id,
    // which may differ from what the client typed when the match was made by name.
    ecrireReglages(std::move(ecritures), tr("Profil%1: %2").arg(QChar(0x00a0), libelle), client,
                   [this, client, libelle, choisi, s, reponse](int ecrites) {
                       annoncer(client, tr("profil «\u00a0%1\u00a0» sur %2.").arg(libelle, compteEtNom(ecrites, tr("photo"))));
                       reponse(true, QJsonObject{{QStringLiteral("profile"), choisi},
                                                 {QStringLiteral("strength"), s},
                                                 {QStringLiteral("written"), ecrites}});
                   });
}

}  // namespace vantorel

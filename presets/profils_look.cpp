/*
 * Turns Camera Raw look files into stored profiles and keeps the register of the loaded ones. An
 * import reads each file within a size bound, then takes one of two routes: RGB-table profiles are
 * published in the look store and leave a provenance record in the folder, other looks become JSON
 * files there. Both routes then pick a free file name, write the file whole, and register the
 * profile under its id. That id is the store id on the first route and the file path on the
 * second. No state is held in memory: the register is read, changed and rewritten in full.
 */
#include "presets/profils_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <string>

#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "engine/model/file_access.h"
#include "presets/camera_raw_look.h"
#include "presets/rgb_diagnostics.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"

namespace vantorel {

namespace {

// Qt builds this path from the organisation and application names, so both must be set before the
// first call, or the folder and the register are looked for elsewhere.
QString donneesApplication() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// The French source text is the lookup key within this context, so rewording a literal loses its
// translation; without one, the literal itself is shown.
QString trProfil(const char* texte) { return QCoreApplication::translate("DevelopViewProfilLook", texte); }

// Replaces the file whole: a failed write leaves the previous content, and
// a link planted at the name is replaced, never written through.
bool ecrireEnEntier(const QString& chemin, const QByteArray& texte) {
    return engine::remplacerFichier(QFile::encodeName(chemin).toStdString(), texte.constData(), std::size_t(texte.size()),
                                    nullptr) == engine::EcritureFichier::ok;
}

// Rewrites the whole register from the list. An array keeps the order of the entries, and the keys
// "id" and "nom" must stay those lireRegistreProfilsLook looks up.
bool ecrireRegistreProfils(const QList<QPair<QString, QString>>& profils) {
    QJsonArray tableau;
    for (const auto& [id, nom] : profils) tableau.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}});
    const QJsonObject racine{{QStringLiteral("version"), 1}, {QStringLiteral("profils"), tableau}};
    const QString chemin = fichierRegistreProfilsLook();
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    return ecrireEnEntier(chemin, QJsonDocument(racine).toJson(QJsonDocument::Indented));
}

// The target for a profile named souche: the first of souche, souche-2,
// souche-3… that is free or already holds exactly `texte`.
QString cibleLibre(const QString& dossier, const QString& souche, const QString& suffixe, const QByteArray& texte) {
    for (int n = 1;; ++n) {
        const QString chemin = dossier + QLatin1Char('/') + souche + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + suffixe;
        // exists() follows links, so a dangling link counts as missing; the second test keeps its
        // name from being taken as free.
        if (!QFileInfo::exists(chemin) && !QFileInfo(chemin).isSymLink()) return chemin;
        std::string existant;
        // The bound is the size of the new text, so a longer file is refused without a comparison.
        // Importing the same look twice returns the same path: with other content in Sepia.json
        // and this text in Sepia-2.json, the answer is Sepia-2.json and no Sepia-3.json appears.
        if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(texte.size()), existant) ==
                engine::LectureFichier::ok &&
            QByteArray::fromStdString(existant) == texte)
            return chemin;
    }
}

// The largest profile file read, as for XMP sidecars.
constexpr std::size_t kProfilLookOctetsMax = std::size_t(16) << 20;
// The largest register of loaded profiles read.
constexpr std::size_t kRegistreOctetsMax = std::size_t(4) << 20;

QString ligneProfil(const QString& fichier, const QString& raison) { return fichier + QStringLiteral("\u00a0: ") + raison; }

}  // namespace

QString dossierProfilsLook() { return donneesApplication() + QStringLiteral("/profils"); }

QString fichierRegistreProfilsLook() { return donneesApplication() + QStringLiteral("/profils-charges.json"); }

QList<QPair<QString, QString>> lireRegistreProfilsLook() {
    QList<QPair<QString, QString>> profils;
    // A regular file within its bound, never waited on.
    std::string texte;
    if (engine::lireFichierRegulier(QFile::encodeName(fichierRegistreProfilsLook()).toStdString(), kRegistreOctetsMax,
                                    texte) != engine::LectureFichier::ok)
        return profils;
    // Text that does not parse gives a null document, whose object and array are empty, so the
    // loop runs zero times and needs no error branch.
    const QJsonObject racine = QJsonDocument::fromJson(QByteArray::fromStdString(texte)).object();
    for (const QJsonValue& element : racine.value(QStringLiteral("profils")).toArray()) {
        const QJsonObject objet = element.toObject();
        const QString id = objet.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) continue;
        // A missing or non-string name is kept as an empty string; only the id decides whether an
        // entry counts.
        profils.append({id, objet.value(QStringLiteral("nom")).toString()});
    }
    return profils;
}

bool inscrireProfilLookCharge(const QString& id, const QString& nom) {
    if (id.isEmpty() || id == QLatin1String("ardelune") || id == QLatin1String("ardelune-rgb")) return false;
    QList<QPair<QString, QString>> profils = lireRegistreProfilsLook();
    // The first entry with this id is changed in place and keeps its rank; an unknown id goes
    // last. From A, B, renaming A gives A, B again, and adding C gives A, B, C.
    for (auto& profil : profils) {
        if (profil.first != id) continue;
        if (profil.second == nom) return true;
        profil.second = nom;
        return ecrireRegistreProfils(profils);
    }
    profils.append({id, nom});
    return ecrireRegistreProfils(profils);
}

// Dots and slashes also become "-", so a name can add neither an extension nor a folder: "Été
// n°2/b" gives "Été-n-2-b". Characters outside the basic plane are two surrogates here, hence two
// "-".
QString nomFichierProfilLook(const QString& nom) {
    QString souche;
    souche.reserve(nom.size());
    for (const QChar c : nom) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_')
            souche += c;
        else if (u < 0x80)
            souche += QLatin1Char('-');
        else
            souche += c.isLetterOrNumber() ? c : QLatin1Char('-');
    }
    if (souche.isEmpty()) return QStringLiteral("profil");
    return souche.left(80);
}

int importerProfilsLookXmp(const QList<QString>& chemins, QList<QString>* erreurs, QString* premierId) {
    const QString dossier = dossierProfilsLook();
    QDir().mkpath(dossier);
    auto echec = [erreurs](const QString& fichier, const QString& raison) {
        if (erreurs != nullptr) erreurs->append(ligneProfil(fichier, raison));
    };
    auto retenir = [premierId](const QString& id) {
        if (premierId != nullptr && premierId->isEmpty()) *premierId = id;
    };
    int importes = 0;
    for (const QString& chemin : chemins) {
        const QFileInfo info(chemin);
        // A regular file within the bound only: a FIFO or a device is refused at once.
        std::string xmp;
        // The continue in the failing cases moves on to the next path of the for loop, so one bad
        // file does not stop the batch.
        switch (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kProfilLookOctetsMax, xmp)) {
        case engine::LectureFichier::ok: break;
        case engine::LectureFichier::tropGrand: echec(info.fileName(), trProfil("plus de 16 Mo, non lu")); continue;
        case engine::LectureFichier::illisible: echec(info.fileName(), trProfil("illisible")); continue;
        }
        if (presets::estProfilRgbAutonome(xmp)) {
            presets::ProfilRgbAutonome profil;
            std::string erreur;
            if (!presets::convertirProfilRgbCameraRaw(xmp, &profil, &erreur)) {
                echec(info.fileName(), QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
                continue;
            }
            std::string id;
            const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
            // Publishing comes first because it yields the id that the provenance record must
            // carry.
            if (!magasin.publier(profil, &id, &erreur)) {
                echec(info.fileName(), QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
                continue;
            }
            if (profil.nom.empty()) profil.nom = info.completeBaseName().toStdString();
            const std::string provenance = presets::ecrireProvenanceRgb(profil, id);
            const QString nom = QString::fromStdString(profil.nom);
            const QByteArray texte = QByteArray::fromStdString(provenance);
            const QString cible = cibleLibre(dossier, nomFichierProfilLook(nom), QStringLiteral(".provenance-rgb.json"), texte);
            // An empty record means it could not be made; testing it first avoids writing an empty
            // file.
            if (provenance.empty() || !ecrireEnEntier(cible, texte)) {
                echec(info.fileName(), trProfil("écriture impossible"));
                continue;
            }
            const QString idQt = QString::fromStdString(id);
            inscrireProfilLookCharge(idQt, nom);
            retenir(idQt);
            ++importes;
            continue;
        }
        engine::looks::ProfilLookDonnees look;
        std::string erreur;
        if (!presets::convertirLookCameraRaw(xmp, &look, &erreur)) {
            echec(info.fileName(), QString::fromStdString(erreur));
            continue;
        }
        // The fallback must come before ecrireJson, so that the name is in the file, where
        // resoudreProfilLook later compares it. "Sepia.v2.xmp" gives "Sepia.v2".
        if (look.nom.empty()) look.nom = info.completeBaseName().toStdString();
        const QString nom = QString::fromStdString(look.nom);
        const QByteArray texte = QByteArray::fromStdString(engine::looks::ecrireJson(look));
        const QString cible = cibleLibre(dossier, nomFichierProfilLook(nom), QStringLiteral(".json"), texte);
        // A failed write is reported and not counted: the file is left as it was.
        if (!ecrireEnEntier(cible, texte)) {
            echec(info.fileName(), trProfil("écriture impossible"));
            continue;
        }
        // The path is the id of such a look, and candidatDe returns the same kind of key, so
        // moving the file changes its id.
        inscrireProfilLookCharge(cible, nom);
        retenir(cible);
        ++importes;
    }
    return importes;
}

}  // namespace vantorel

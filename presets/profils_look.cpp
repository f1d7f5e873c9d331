#include "presets/profils_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "presets/camera_raw_look.h"
#include "presets/rgb_diagnostics.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"

namespace vantorel {

namespace {

QString donneesApplication() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString trProfil(const char* texte) { return QCoreApplication::translate("DevelopViewProfilLook", texte); }

bool ecrireRegistreProfils(const QList<QPair<QString, QString>>& profils) {
    QJsonArray tableau;
    for (const auto& [id, nom] : profils) tableau.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}});
    const QJsonObject racine{{QStringLiteral("version"), 1}, {QStringLiteral("profils"), tableau}};
    const QString chemin = fichierRegistreProfilsLook();
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    const QByteArray texte = QJsonDocument(racine).toJson(QJsonDocument::Indented);
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return fichier.write(texte) == texte.size();
}

// Writes the whole text; false when the file cannot be opened or the write is short.
bool ecrireFichierProfil(const QString& chemin, const std::string& texte) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return fichier.write(texte.data(), qint64(texte.size())) == qint64(texte.size());
}

QString ligneProfil(const QString& fichier, const QString& raison) { return fichier + QStringLiteral("\u00a0: ") + raison; }

}  // namespace

QString dossierProfilsLook() { return donneesApplication() + QStringLiteral("/profils"); }

QString fichierRegistreProfilsLook() { return donneesApplication() + QStringLiteral("/profils-charges.json"); }

QList<QPair<QString, QString>> lireRegistreProfilsLook() {
    QList<QPair<QString, QString>> profils;
    QFile fichier(fichierRegistreProfilsLook());
    if (!fichier.open(QIODevice::ReadOnly)) return profils;
    const QJsonObject racine = QJsonDocument::fromJson(fichier.readAll()).object();
    for (const QJsonValue& element : racine.value(QStringLiteral("profils")).toArray()) {
        const QJsonObject objet = element.toObject();
        const QString id = objet.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) continue;
        profils.append({id, objet.value(QStringLiteral("nom")).toString()});
    }
    return profils;
}

bool inscrireProfilLookCharge(const QString& id, const QString& nom) {
    if (id.isEmpty() || id == QLatin1String("ardelune") || id == QLatin1String("ardelune-rgb")) return false;
    QList<QPair<QString, QString>> profils = lireRegistreProfilsLook();
    for (auto& profil : profils) {
        if (profil.first != id) continue;
        if (profil.second == nom) return true;
        profil.second = nom;
        return ecrireRegistreProfils(profils);
    }
    profils.append({id, nom});
    return ecrireRegistreProfils(profils);
}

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
        QFile source(chemin);
        if (!source.open(QIODevice::ReadOnly)) {
            echec(info.fileName(), trProfil("illisible"));
            continue;
        }
        const QByteArray octets = source.readAll();
        source.close();
        const std::string xmp = octets.toStdString();
        if (presets::estProfilRgbAutonome(xmp)) {
            presets::ProfilRgbAutonome profil;
            std::string erreur;
            if (!presets::convertirProfilRgbCameraRaw(xmp, &profil, &erreur)) {
                echec(info.fileName(), QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
                continue;
            }
            std::string id;
            const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
            if (!magasin.publier(profil, &id, &erreur)) {
                echec(info.fileName(), QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
                continue;
            }
            if (profil.nom.empty()) profil.nom = info.completeBaseName().toStdString();
            const std::string provenance = presets::ecrireProvenanceRgb(profil, id);
            const QString nom = QString::fromStdString(profil.nom);
            const QString cible = dossier + QLatin1Char('/') + nomFichierProfilLook(nom) + QStringLiteral(".provenance-rgb.json");
            if (provenance.empty() || !ecrireFichierProfil(cible, provenance)) {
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
        if (look.nom.empty()) look.nom = info.completeBaseName().toStdString();
        const QString nom = QString::fromStdString(look.nom);
        const QString cible = dossier + QLatin1Char('/') + nomFichierProfilLook(nom) + QStringLiteral(".json");
        // A short write is reported too: a truncated profile would not load.
        if (!ecrireFichierProfil(cible, engine::looks::ecrireJson(look))) {
            echec(info.fileName(), trProfil("écriture impossible"));
            continue;
        }
        inscrireProfilLookCharge(cible, nom);
        retenir(cible);
        ++importes;
    }
    return importes;
}

}  // namespace vantorel

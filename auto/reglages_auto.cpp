// The Auto settings of the settings store, the calibration reference beside a
// catalogue, and the record of the photos the Auto wrote.
#include "auto/edition_auto.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/model/file_access.h"
#include "engine/model/develop_json.h"

namespace vantorel {

namespace {

// Nearest multiple of 50 (halves away from zero), within -1500..1500.
int chaleurBornee(int kelvins) {
    const double arrondi = std::round(double(kelvins) / 50.0) * 50.0;
    return std::clamp(int(arrondi), -1500, 1500);
}

// The former warmth step, -5..5, as kelvins.
int chaleurDepuisAncienCran(int cran) { return std::clamp(cran, -5, 5) * 150; }

std::optional<QJsonObject> lireObjet(const QString& chemin) {
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(4) << 20, octets) !=
        engine::LectureFichier::ok)
        return std::nullopt;
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(octets), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// A reference is usable with a neutral median strictly inside 0..1 and
// settings that read.
bool referenceUtilisable(const QJsonObject& o) {
    if (!o.value("reglages").isObject()) return false;
    const double mediane = o.value("medianeNeutre").toDouble(0);
    if (!(mediane > 0 && mediane < 1)) return false;
    engine::DevelopParams p;
    std::string erreur;
    return engine::fromJson(QJsonDocument(o.value("reglages").toObject()).toJson(QJsonDocument::Compact).toStdString(),
                            &p, &erreur);
}

// Replaced whole or left as it was. Unbuffered, so that a short write (a
// full disk) is seen here: a buffered one fails at the commit's flush, which
// still renames the cut file over the previous one.
bool enregistrerEntier(const QString& chemin, const QByteArray& octets) {
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (f.write(octets) != octets.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

}  // namespace

ReglagesAuto ReglagesAuto::lire() {
    ReglagesAuto r;
    const QSettings s;
    if (s.contains("auto/preset")) r.preset = s.value("auto/preset").toString();
    if (s.contains("auto/balance")) {
        const int v = s.value("auto/balance").toInt();
        r.balance = (v >= 1 && v <= 3) ? v : 0;
    } else if (!s.value("auto/garderBalance", true).toBool()) {
        r.balance = 1;
    }
    r.chaleurKelvins = s.contains("auto/chaleurKelvins")
                           ? chaleurBornee(s.value("auto/chaleurKelvins").toInt())
                           : chaleurDepuisAncienCran(s.value("auto/chaleur", 0).toInt());
    return r;
}

QString ReglagesAuto::cheminReference(const QString& cheminCatalogue) {
    return cheminCatalogue + QStringLiteral(".auto-reference.json");
}

ReglagesAuto ReglagesAuto::lirePour(const QString& cheminCatalogue) {
    ReglagesAuto r = lire();
    if (cheminCatalogue.isEmpty()) return r;
    const std::optional<QJsonObject> o = lireObjet(cheminReference(cheminCatalogue));
    if (o && referenceUtilisable(*o)) {
        r.avecReference = true;
        r.reference = QJsonDocument(*o).toJson(QJsonDocument::Compact);
    }
    return r;
}

QString RendusAuto::cheminPourCatalogue(const QString& cheminCatalogue) {
    return cheminCatalogue + QStringLiteral(".auto-rendus.json");
}

QString RendusAuto::empreinte(const std::string& developJson) {
    engine::DevelopParams p;
    if (!developJson.empty() && developJson != "{}") {
        std::string erreur;
        if (!engine::fromJson(developJson, &p, &erreur)) return QString();
    }
    p.geometry = engine::DevelopParams::Geometry{};
    p.renderVersion = engine::DevelopParams{}.renderVersion;
    const QByteArray octets = QByteArray::fromStdString(engine::toJson(p));
    return QString::fromLatin1(QCryptographicHash::hash(octets, QCryptographicHash::Sha1).toHex());
}

bool RendusAuto::noterEcriture(const QString& cheminCatalogue, int64_t idPhoto, const std::string& developJson) {
    if (idPhoto < 0 || cheminCatalogue.isEmpty()) return false;
    const QString f = empreinte(developJson);
    if (f.isEmpty()) return false;
    static std::mutex verrou;
    const std::lock_guard<std::mutex> tenu(verrou);
    const QString chemin = cheminPourCatalogue(cheminCatalogue);
    QJsonObject rendus;
    if (QFileInfo::exists(chemin)) {
        // A damaged file is left as it is: nothing here overwrites it.
        const std::optional<QJsonObject> o = lireObjet(chemin);
        if (!o || !o->value("rendus").isObject()) return false;
        const QJsonObject lus = o->value("rendus").toObject();
        for (auto it = lus.begin(); it != lus.end(); ++it) {
            bool ok = false;
            it.key().toLongLong(&ok, 10);
            if (ok) rendus.insert(it.key(), it.value().isString() ? it.value() : QJsonValue(QString()));
        }
    }
    rendus.insert(QString::number(idPhoto), f);
    return enregistrerEntier(chemin, QJsonDocument(QJsonObject{{"rendus", rendus}}).toJson(QJsonDocument::Indented));
}

}  // namespace vantorel

#include "ui/library/magasin_culling.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::autotri {

namespace {

qint64 magasinIdDe(const QString& cle) {
    bool ok = false;
    const qint64 id = cle.toLongLong(&ok, 10);
    return ok ? id : 0;
}

}  // namespace

QString MagasinCulling::cheminPourCatalogue(const QString& cheminCatalogue) {
    return cheminCatalogue + QStringLiteral(".tri-auto.json");
}

bool MagasinCulling::charger(const QString& fichier) {
    chemin = fichier;
    raisons.clear();
    nettetes.clear();
    dernierPassage.clear();
    if (!QFileInfo::exists(fichier)) return true;
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(fichier).toStdString(), std::size_t(64) << 20, octets) !=
        engine::LectureFichier::ok)
        return false;
    const QJsonObject racine = QJsonDocument::fromJson(QByteArray::fromStdString(octets)).object();

    const QJsonObject mesures = racine.value(QLatin1String("nettetesSujet1024")).toObject();
    for (auto it = mesures.begin(); it != mesures.end(); ++it) {
        const double v = it.value().toDouble(-1.0);
        if (std::isfinite(v) && v >= 0.0) nettetes.insert(magasinIdDe(it.key()), v);
    }
    const QJsonObject textes = racine.value(QLatin1String("raisons")).toObject();
    for (auto it = textes.begin(); it != textes.end(); ++it) raisons.insert(magasinIdDe(it.key()), it.value().toString());
    const QJsonArray passage = racine.value(QLatin1String("dernierPassage")).toArray();
    for (const QJsonValue& v : passage) {
        const QJsonObject o = v.toObject();
        Entree e;
        e.id = o.value(QLatin1String("id")).toInteger(0);
        e.avant = o.value(QLatin1String("avant")).toInt(0);
        e.pose = o.value(QLatin1String("pose")).toInt(0);
        e.raisonAvant = o.value(QLatin1String("raisonAvant")).toString();
        e.raison = o.value(QLatin1String("raison")).toString();
        dernierPassage.append(e);
    }
    return true;
}

}  // namespace vantorel::autotri

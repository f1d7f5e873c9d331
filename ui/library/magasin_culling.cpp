/*
 * Holds the culling memory in plain containers and converts it to and from one JSON object.
 * charger empties the containers, fills them from the file and remembers the path that enregistrer
 * later writes to. The changes all pass reasons through poserRaison, so an edit never stores an
 * empty reason. dernierPassage keeps each photo's earlier reason, which is what lets
 * oublierDernierPassage undo a pass.
 */
#include "ui/library/magasin_culling.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    // The path is set and the containers emptied before anything can fail, so a false return never
    // leaves another catalogue's data in memory.
    chemin = fichier;
    raisons.clear();
    nettetes.clear();
    dernierPassage.clear();
    if (!QFileInfo::exists(fichier)) return true;
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    // The bound is 64 << 20 = 67,108,864 bytes.
    if (engine::lireFichierRegulier(QFile::encodeName(fichier).toStdString(), std::size_t(64) << 20, octets) !=
        engine::LectureFichier::ok)
        return false;
    // On a parse error fromJson gives a null document whose object is empty, so the loops below
    // add nothing.
    const QJsonObject racine = QJsonDocument::fromJson(QByteArray::fromStdString(octets)).object();

    const QJsonObject mesures = racine.value(QLatin1String("nettetesSujet1024")).toObject();
    for (auto it = mesures.begin(); it != mesures.end(); ++it) {
        // A value that is not a number becomes -1.0 and is dropped by the test below, while a true
        // 0.0 is kept.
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

bool MagasinCulling::enregistrer() const {
    if (chemin.isEmpty()) return false;
    QJsonObject textes;
    // JSON keys are strings, so ids are written in decimal, the form magasinIdDe reads back.
    for (auto it = raisons.constBegin(); it != raisons.constEnd(); ++it) textes.insert(QString::number(it.key()), it.value());
    QJsonObject mesures;
    for (auto it = nettetes.constBegin(); it != nettetes.constEnd(); ++it)
        mesures.insert(QString::number(it.key()), it.value());
    QJsonArray passage;
    for (const Entree& e : dernierPassage)
        passage.append(QJsonObject{{QStringLiteral("id"), e.id},
                                   {QStringLiteral("avant"), e.avant},
                                   {QStringLiteral("pose"), e.pose},
                                   {QStringLiteral("raisonAvant"), e.raisonAvant},
                                   {QStringLiteral("raison"), e.raison}});
    const QJsonObject racine{{QStringLiteral("version"), 1},
                             {QStringLiteral("raisons"), textes},
                             {QStringLiteral("nettetesSujet1024"), mesures},
                             {QStringLiteral("dernierPassage"), passage}};
    // QSaveFile replaces the target only in commit; leaving early discards the temporary file.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) return false;
    const QByteArray octets = QJsonDocument(racine).toJson(QJsonDocument::Compact);
    if (fichier.write(octets) != octets.size()) {
        fichier.cancelWriting();
        return false;
    }
    return fichier.commit();
}

void MagasinCulling::poserRaison(qint64 id, const QString& raison) {
    if (raison.isEmpty())
        raisons.remove(id);
    else
        raisons.insert(id, raison);
}

void MagasinCulling::poserPassage(const QList<Entree>& entrees) {
    dernierPassage = entrees;
    for (const Entree& e : entrees) poserRaison(e.id, e.raison);
}

void MagasinCulling::poserNettete(qint64 id, bool valide, double nettete) {
    // The removal also clears an older value, so a failed new measurement does not leave the
    // previous sharpness in place.
    if (valide && std::isfinite(nettete) && nettete >= 0.0)
        nettetes.insert(id, nettete);
    else
        nettetes.remove(id);
}

void MagasinCulling::poserChoixManuels(const QList<Entree>& choix) {
    for (const Entree& c : choix) {
        // Without this removal, a later oublierDernierPassage would put raisonAvant back over the
        // manual choice.
        dernierPassage.removeIf([&](const Entree& e) { return e.id == c.id; });
        poserRaison(c.id, c.raison);
    }
}

void MagasinCulling::oublierDernierPassage() {
    // An empty raisonAvant removes the reason, so a photo that had none before the pass has none
    // again.
    for (const Entree& e : std::as_const(dernierPassage)) poserRaison(e.id, e.raisonAvant);
    dernierPassage.clear();
}

}  // namespace vantorel::autotri

// The Auto panel's run journal: the run state of the last pass as one compact
// JSON file beside the catalogue, written whole through a save file and read
// back once per catalogue, each photo checked against the catalogue.
#include "auto/vues/panneau_auto.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel {

namespace {

const QString kSuffixeParcours = QStringLiteral(".auto-parcours.json");
// A journal larger than this is refused unread.
constexpr qint64 kTailleMaxParcours = qint64(512) * 1024 * 1024;

QJsonArray idsEnJson(const QList<qint64>& ids) {
    QJsonArray a;
    for (qint64 id : ids) a.append(QString::number(id));
    return a;
}

QJsonArray ecrituresEnJson(QSet<qint64>* vus, const QList<EcritureAuto>& ecritures) {
    QJsonArray a;
    for (const EcritureAuto& w : ecritures) {
        vus->insert(w.id);
        a.append(QJsonObject{{QStringLiteral("id"), QString::number(w.id)},
                             {QStringLiteral("avant"), w.avant},
                             {QStringLiteral("ecrit"), w.ecrit}});
    }
    return a;
}

// A decimal id string; false for anything else.
bool idDepuisTexte(const QJsonValue& v, qint64* id) {
    bool ok = false;
    *id = v.toString().toLongLong(&ok, 10);
    return ok;
}

QList<qint64> idsDepuisJson(const QJsonValue& valeur, const QSet<qint64>& valides) {
    QList<qint64> ids;
    QSet<qint64> vus;
    for (const QJsonValue& v : valeur.toArray()) {
        qint64 id = 0;
        if (!idDepuisTexte(v, &id) || !valides.contains(id) || vus.contains(id)) continue;
        vus.insert(id);
        ids.append(id);
    }
    return ids;
}

bool reglagesLisibles(const QString& texte) {
    engine::DevelopParams p;
    std::string erreur;
    return engine::fromJson(texte.toStdString(), &p, &erreur);
}

QList<EcritureAuto> ecrituresDepuisJson(const QSet<qint64>& valides, const QJsonValue& valeur) {
    QList<EcritureAuto> ecritures;
    for (const QJsonValue& v : valeur.toArray()) {
        const QJsonObject o = v.toObject();
        EcritureAuto w;
        if (!idDepuisTexte(o.value(QStringLiteral("id")), &w.id) || !valides.contains(w.id)) continue;
        w.avant = o.value(QStringLiteral("avant")).toString();
        w.ecrit = o.value(QStringLiteral("ecrit")).toString();
        if (!reglagesLisibles(w.ecrit)) continue;
        if (!w.avant.isEmpty() && w.avant != QLatin1String("{}") && !reglagesLisibles(w.avant)) continue;
        ecritures.append(w);
    }
    return ecritures;
}

int borne(int v, int bas, int haut) { return std::clamp(v, bas, haut); }

}  // namespace

bool PanneauAuto::sauverParcours(bool interrompu) {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (cataloguePassage.isEmpty() || c == nullptr || c->isReadOnly() ||
        QString::fromStdString(c->catalogPath()) != cataloguePassage)
        return false;
    QJsonObject o;
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("catalogue"), cataloguePassage);
    o.insert(QStringLiteral("interrompu"), interrompu);
    QString bilan = libellePassage;
    const QString tetes[] = {tr("Tri à relire. Validez vos choix."), tr("Parcours Auto repris.")};
    const qsizetype saut = bilan.indexOf(QLatin1Char('\n'));
    for (const QString& tete : tetes)
        if (saut >= 0 && bilan.startsWith(tete)) {
            bilan = bilan.mid(saut + 1);
            break;
        }
    o.insert(QStringLiteral("bilan"), bilan);
    o.insert(QStringLiteral("validationTri"), revueActive);
    o.insert(QStringLiteral("issuTri"), revueDuTri);
    o.insert(QStringLiteral("mode"), int(mode));
    o.insert(QStringLiteral("dernierMode"), int(modeDernierPassage));
    o.insert(QStringLiteral("dernierEstLot"), dernierPassageValide);
    o.insert(QStringLiteral("photos"), idsEnJson(photosDernierPassage));
    o.insert(QStringLiteral("resultats"), idsEnJson(resultats));
    o.insert(QStringLiteral("modifiees"), idsEnJson(modifiees));
    o.insert(QStringLiteral("modePassage"), int(modePassage));
    o.insert(QStringLiteral("echecs"), idsEnJson(echecs));
    o.insert(QStringLiteral("aVerifier"), idsEnJson(aVerifier));
    QSet<qint64> nommes(photosDernierPassage.cbegin(), photosDernierPassage.cend());
    o.insert(QStringLiteral("ecritures"), ecrituresEnJson(&nommes, ecritures));
    QJsonArray precedents;
    for (const PassagePrecedent& p : std::as_const(passages))
        precedents.append(QJsonObject{{QStringLiteral("mode"), p.mode},
                                      {QStringLiteral("ecritures"), ecrituresEnJson(&nommes, p.ecritures)}});
    o.insert(QStringLiteral("precedents"), precedents);
    // Each photo with its path, in one query: what a load checks the photos against.
    std::vector<std::int64_t> demandes(nommes.cbegin(), nommes.cend());
    std::sort(demandes.begin(), demandes.end());
    QJsonArray identites;
    for (const PhotoRecord& r : c->photosByIds(demandes))
        identites.append(QJsonObject{{QStringLiteral("id"), QString::number(r.id)},
                                     {QStringLiteral("chemin"), QString::fromStdString(r.file_path.str())}});
    o.insert(QStringLiteral("identites"), identites);
    QJsonObject groupes;
    for (auto it = groupesRafales.cbegin(); it != groupesRafales.cend(); ++it)
        groupes.insert(QString::number(it.key()), idsEnJson(it.value()));
    o.insert(QStringLiteral("groupes"), groupes);
    QJsonObject drapeaux;
    for (auto it = drapeauxPoses.cbegin(); it != drapeauxPoses.cend(); ++it)
        drapeaux.insert(QString::number(it.key()), it.value());
    o.insert(QStringLiteral("drapeaux"), drapeaux);
    QJsonArray raisons;
    for (int i = 0; arbreRaisons != nullptr && i < arbreRaisons->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* l = arbreRaisons->topLevelItem(i);
        raisons.append(QJsonObject{{QStringLiteral("id"), QString::number(l->data(0, Qt::UserRole).toLongLong())},
                                   {QStringLiteral("groupe"), l->data(0, Qt::UserRole + 1).toInt()},
                                   {QStringLiteral("photo"), l->data(0, Qt::UserRole + 2).toString()},
                                   {QStringLiteral("avis"), l->text(1)},
                                   {QStringLiteral("motif"), l->text(2)}});
    }
    o.insert(QStringLiteral("raisons"), raisons);

    const QByteArray texte = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QSaveFile fichier(cataloguePassage + kSuffixeParcours);
    const bool ecrit = fichier.open(QIODevice::WriteOnly) && fichier.write(texte) == texte.size() && fichier.commit();
    if (ecrit) return true;
    fichier.cancelWriting();
    const QString echec =
        tr("Le suivi Auto n’a pas pu être enregistré. Gardez ce catalogue ouvert pour conserver son annulation.");
    if (!libellePassage.contains(echec)) {
        if (!libellePassage.isEmpty()) libellePassage += QLatin1Char('\n');
        libellePassage += echec;
    }
    return false;
}

void PanneauAuto::chargerParcoursSiNecessaire() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || passeEnCours) return;
    const QString chemin = QString::fromStdString(c->catalogPath());
    if (chemin == cheminParcours) return;
    cheminParcours = chemin;
    QFile fichier(chemin + kSuffixeParcours);
    if (!fichier.exists()) return;
    const QString illisible = tr("Le suivi Auto ne peut pas être relu. Les photos restent inchangées.");
    auto refuser = [this, &illisible] {
        libellePassage = illisible;
        majEtat();
    };
    // A regular file only, never waiting on a pipe, of a bounded size.
    const QFileInfo info(fichier);
    if (!info.isFile() || info.size() > kTailleMaxParcours ||
        !fichier.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        refuser();
        return;
    }
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(fichier.read(kTailleMaxParcours), &erreur);
    const QJsonObject o = doc.object();
    if (erreur.error != QJsonParseError::NoError || !doc.isObject() ||
        o.value(QStringLiteral("version")).toInt(0) != 1 || o.value(QStringLiteral("catalogue")).toString() != chemin) {
        refuser();
        return;
    }

    QList<std::pair<qint64, QString>> annonces;
    std::vector<std::int64_t> demandes;
    for (const QJsonValue& v : o.value(QStringLiteral("identites")).toArray()) {
        const QJsonObject e = v.toObject();
        qint64 id = 0;
        if (!idDepuisTexte(e.value(QStringLiteral("id")), &id)) continue;
        annonces.append({id, e.value(QStringLiteral("chemin")).toString()});
        demandes.push_back(id);
    }
    QHash<qint64, PhotoRecord> lus;
    for (PhotoRecord& r : c->photosByIds(demandes)) lus.insert(r.id, std::move(r));
    QSet<qint64> valides;
    for (const auto& [id, cheminPhoto] : std::as_const(annonces)) {
        const auto it = lus.constFind(id);
        if (it != lus.cend() && QString::fromStdString(it->file_path.str()) == cheminPhoto) valides.insert(id);
    }

    cataloguePassage = chemin;
    photosDernierPassage = idsDepuisJson(o.value(QStringLiteral("photos")), valides);
    resultats = idsDepuisJson(o.value(QStringLiteral("resultats")), valides);
    modifiees = idsDepuisJson(o.value(QStringLiteral("modifiees")), valides);
    echecs = idsDepuisJson(o.value(QStringLiteral("echecs")), valides);
    aVerifier = idsDepuisJson(o.value(QStringLiteral("aVerifier")), valides);
    const int dernierBrut = o.value(QStringLiteral("dernierMode")).toInt(0);
    const int modeBrut = o.contains(QStringLiteral("modePassage")) ? o.value(QStringLiteral("modePassage")).toInt(0)
                                                                   : dernierBrut;
    modePassage = Mode(borne(modeBrut, 0, 2));
    ecritures = ecrituresDepuisJson(valides, o.value(QStringLiteral("ecritures")));
    passages.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("precedents")).toArray()) {
        const QJsonObject p = v.toObject();
        const int m = p.value(QStringLiteral("mode")).toInt(0);
        if (m == Editing || m == Retouching)
            passages.append(PassagePrecedent{m, ecrituresDepuisJson(valides, p.value(QStringLiteral("ecritures")))});
    }
    const bool dernierLot = dernierBrut == Editing || dernierBrut == Retouching;
    modeDernierPassage = dernierLot ? Mode(dernierBrut) : Culling;
    dernierPassageValide = dernierLot && o.value(QStringLiteral("dernierEstLot")).toBool(false);
    revueActive = o.value(QStringLiteral("validationTri")).toBool(false) && !photosDernierPassage.isEmpty();
    revueDuTri = o.value(QStringLiteral("issuTri")).toBool(false);

    groupesRafales.clear();
    const QJsonObject groupes = o.value(QStringLiteral("groupes")).toObject();
    for (auto it = groupes.begin(); it != groupes.end(); ++it) {
        bool ok = false;
        const qint32 numero = it.key().toInt(&ok, 10);
        groupesRafales.insert(ok ? numero : 0, idsDepuisJson(it.value(), valides));
    }
    drapeauxPoses.clear();
    const QJsonObject drapeaux = o.value(QStringLiteral("drapeaux")).toObject();
    for (auto it = drapeaux.begin(); it != drapeaux.end(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok, 10);
        if (ok && valides.contains(id)) drapeauxPoses.insert(id, it.value().toInt(0));
    }
    QList<QTreeWidgetItem*> lignes;
    for (const QJsonValue& v : o.value(QStringLiteral("raisons")).toArray()) {
        const QJsonObject r = v.toObject();
        qint64 id = 0;
        if (!idDepuisTexte(r.value(QStringLiteral("id")), &id) || !valides.contains(id)) continue;
        const QString photo = r.value(QStringLiteral("photo")).toString();
        auto* l = new QTreeWidgetItem;
        l->setText(0, photo);
        l->setText(1, r.value(QStringLiteral("avis")).toString());
        l->setText(2, r.value(QStringLiteral("motif")).toString());
        l->setData(0, Qt::UserRole, id);
        l->setData(0, Qt::UserRole + 1, r.value(QStringLiteral("groupe")).toInt(0));
        const auto it = lus.constFind(id);
        l->setData(0, Qt::UserRole + 2,
                   it != lus.cend() ? QString::fromStdString(it->file_name.str()) : photo.section(QLatin1Char('\n'), 0, 0));
        composerLigneRaison(l);
        l->setToolTip(2, l->text(2));
        lignes.append(l);
    }
    if (arbreRaisons != nullptr) {
        arbreRaisons->clear();
        arbreRaisons->addTopLevelItems(lignes);
    } else {
        qDeleteAll(lignes);
        lignes.clear();
    }

    const QString bilan = o.value(QStringLiteral("bilan")).toString();
    if (o.value(QStringLiteral("interrompu")).toBool(false)) {
        libellePassage = tr("Passage interrompu. Relisez les résultats avant de relancer Auto.");
    } else {
        libellePassage = revueActive ? tr("Tri à relire. Validez vos choix.") : tr("Parcours Auto repris.");
        if (!bilan.isEmpty()) libellePassage += QLatin1Char('\n') + bilan;
    }
    choisirMode(borne(o.value(QStringLiteral("mode")).toInt(0), 0, 2));
    if (arbreRaisons != nullptr)
        for (QTreeWidgetItem* l : std::as_const(lignes)) {
            const int groupe = l->data(0, Qt::UserRole + 1).toInt();
            if (groupesRafales.value(groupe).size() >= 2) {
                arbreRaisons->setCurrentItem(l);
                break;
            }
        }
    majEtat();
}

}  // namespace vantorel

// The Auto panel's culling pass: each targeted photo measured on a few
// workers of the thumbnails' pool, the measures kept at their photo's index;
// the catalogue is written only when the pass ends.
#include "auto/vues/panneau_auto.h"

#include <QFile>
#include <QProgressBar>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <mutex>
#include <optional>

#include "ai/face_models.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

constexpr ai::ModelId kDetecteurVisagesCulling = 8;
constexpr ai::ModelId kReperesVisagesCulling = 9;
constexpr int kVisagesParPhoto = 8;

// One measure, or (with `fin`) the end of the pass.
struct MessageCulling {
    bool fin = false;
    int index = -1;
    autotri::MesureCulling mesure;
    bool arrete = false;
    bool visages = false;
};

struct TravailCulling {
    std::shared_ptr<EtatPassage> etat;
    std::vector<tri::PhotoATrier> photos;
    bool yeux = false;
    int fils = 1;
    QString racineModeles;
    QString dossierApercus;
    PanneauAuto::ChargeurImages chargeur;
    PanneauAuto::Detecteur detecteur;
};

void mesurerPhotos(const TravailCulling& t, std::atomic<int>& suivant, const tri::DetectionVisages* detecteur,
                   const taches::Envois<MessageCulling>& envois) {
    while (!t.etat->arret.load()) {
        const int i = suivant.fetch_add(1);
        if (i < 0 || std::size_t(i) >= t.photos.size()) return;
        const tri::PhotoATrier& photo = t.photos[std::size_t(i)];
        QString source, erreur;
        const QImage image = t.chargeur ? t.chargeur(photo, &source, &erreur)
                                        : autotri::chargerPourCulling(photo, t.dossierApercus, &source, &erreur);
        MessageCulling m;
        m.index = i;
        if (image.isNull())
            m.mesure.erreur = erreur;
        else
            m.mesure = autotri::mesurer(image, detecteur);
        m.mesure.id = photo.id;
        envois.envoyer(std::move(m));
    }
}

void executerCulling(const TravailCulling& t, const taches::Envois<MessageCulling>& envois) {
    PanneauAuto::Detecteur brut = t.detecteur;
    std::shared_ptr<ai::DetecteurVisage> modele;
    if (!brut && t.yeux) {
        const ai::ModelStore magasin(t.racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut()
                                                               : QFile::encodeName(t.racineModeles).toStdString());
        if (magasin.present(kDetecteurVisagesCulling) && magasin.present(kReperesVisagesCulling)) {
            std::string message;
            modele = ai::ReserveModeles::instance()->detecteurVisage(magasin, &message, &t.etat->arret);
        }
        if (modele)
            brut = [modele](const ai::PlanF32& plan, std::vector<ai::Visage>* visages, std::string* erreur) {
                return modele->detecter(plan, visages, erreur, kVisagesParPhoto);
            };
    }
    // The workers share one detector, one photo at a time.
    std::mutex verrou;
    tri::DetectionVisages partage;
    if (brut)
        partage = [&brut, &verrou](const ai::PlanF32& plan, std::vector<ai::Visage>* visages, std::string* erreur) {
            std::lock_guard<std::mutex> v(verrou);
            return brut(plan, visages, erreur);
        };
    std::atomic<int> suivant{0};
    const tri::DetectionVisages* detecteur = partage ? &partage : nullptr;
    taches::enParallele(taches::Pool::Vignettes, t.fils, [&](int) {
        std::optional<ThumbnailLoader::LimiteOpenMp> limite;
        if (t.fils > 1) limite.emplace(1);
        mesurerPhotos(t, suivant, detecteur, envois);
    });
    MessageCulling fin;
    fin.fin = true;
    fin.arrete = t.etat->arret.load();
    fin.visages = bool(partage);
    envois.envoyer(std::move(fin));
}

}  // namespace

QDateTime datePriseStockee(const QString& stockee) {
    if (stockee.isEmpty()) return {};
    QDateTime d = QDateTime::fromString(stockee, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(stockee, Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(stockee, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d;
}

int PanneauAuto::nombreFilsCulling(int m) { return m < 4 ? 1 : std::min(m / 2, 4); }

void PanneauAuto::setChargeurImages(ChargeurImages chargeur) { chargeurImages = std::move(chargeur); }

void PanneauAuto::setDossierApercus(const QString& dossier) { dossierApercus = dossier; }

bool PanneauAuto::lancerCulling(const QList<qint64>& ids) {
    finirLectureParcours();
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr) return false;
    auto etat = std::make_shared<EtatPassage>();
    std::vector<tri::PhotoATrier> aCharger;
    // The records in one query; ids keep their order and repeats.
    QHash<qint64, PhotoRecord> lus;
    for (PhotoRecord& r : c->photosByIds(std::vector<std::int64_t>(ids.cbegin(), ids.cend())))
        lus.insert(r.id, std::move(r));
    for (qint64 id : ids) {
        const auto trouve = lus.constFind(id);
        if (trouve == lus.cend()) continue;
        const PhotoRecord* r = &trouve.value();
        tri::PhotoATrier p;
        p.id = id;
        p.chemin = QString::fromStdString(r->file_path.str());
        p.reglages = r->develop_params.str();
        p.dateCapture = QString::fromStdString(r->captured_at.str());
        aCharger.push_back(p);
        cheminsPassage.insert(id, p.chemin);
        etat->drapeauxAvant.insert(id, r->flag);
        autotri::PhotoCulling pc;
        pc.id = id;
        pc.chemin = QString::fromStdString(r->file_name.str());
        pc.datePrise = datePriseStockee(p.dateCapture);
        etat->photosCulling.append(pc);
    }
    if (aCharger.empty()) return false;

    preparerRevue(ids, true);
    etat->mesures = QList<autotri::MesureCulling>(qsizetype(aCharger.size()));
    etat->reglagesCulling = autotri::ReglagesCulling::depuisJson(reglages(Culling));
    etat->total = unsigned(aCharger.size());
    etatPassage = etat;
    const quint64 g = ++generationPassage;
    modePassage = Culling;
    cataloguePassage = QString::fromStdString(c->catalogPath());
    libellePassage = tr("Culling de %1…").arg(compteEtNom(int(aCharger.size()), tr("photo")));
    if (barreProgression != nullptr) {
        barreProgression->setRange(0, int(aCharger.size()));
        barreProgression->setValue(0);
    }

    TravailCulling t;
    t.etat = etat;
    t.photos = std::move(aCharger);
    t.yeux = etat->reglagesCulling.yeux;
    const int imposes = nombreFilsImposes();
    t.fils = imposes >= 1 ? imposes : nombreFilsCulling(QThread::idealThreadCount());
    t.racineModeles = racineModeles;
    t.dossierApercus = dossierApercus;
    t.chargeur = chargeurImages;
    t.detecteur = detecteurVisages;
    passeEnCours = true;
    sauverParcoursEnFond(true);
    tacheLot->lancerParEtapes<MessageCulling>(
        [t = std::move(t)](const CancelToken&, const taches::Envois<MessageCulling>& envois) {
            executerCulling(t, envois);
        },
        [this, g](MessageCulling m) {
            if (!m.fin) {
                recevoirMesure(g, m.index, m.mesure);
                return;
            }
            if (g != generationPassage) return;
            passeEnCours = false;
            finCulling(g, m.arrete, m.visages);
            sauverParcoursEnFond(false);
            majEtat();
        });
    majEtat();
    return true;
}

void PanneauAuto::recevoirMesure(quint64 generation, int index, const autotri::MesureCulling& mesure) {
    if (generation != generationPassage || index < 0 || !etatPassage) return;
    EtatPassage& e = *etatPassage;
    if (index >= e.mesures.size()) return;
    e.mesures[index] = mesure;
    ++e.mesurees;
    progression(e.mesurees, int(e.total));
}

}  // namespace vantorel

// Neighbour prefetch of the develop view: the photos around the open one are
// decoded into the shared master store, and their preview levels rendered
// with their own stored settings, while the user looks at the open photo.

#include <QtConcurrent/QtConcurrentRun>

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/develop_view_rendu_prefetch.h"

namespace vantorel {

void DevelopView::setNeighbors(const QList<PhotoRecord>& voisins) {
    voisinsRecords_ = voisins;
    voisins_.clear();
    for (const PhotoRecord& r : voisins) voisins_ << QString::fromStdString(r.file_path.str());
    lancerPrefetchVoisins();
}

void DevelopView::lancerPrefetchVoisins() {
    if (!base_ || voisinsRecords_.isEmpty()) return;
    const QString ouverte = photo_ ? QString::fromStdString(photo_->file_path.str()) : QString();
    // Each neighbour's settings are bound to the resources its own previews
    // are read with: the record's, else the open catalogue's.
    const std::shared_ptr<const resources::CatalogResources> duCatalogue = catalog_ ? ressourcesLiees() : nullptr;
    QList<rendu::VoisinPrefetch> liste;
    for (const PhotoRecord& r : voisinsRecords_) {
        const QString chemin = QString::fromStdString(r.file_path.str());
        if (chemin.isEmpty() || (photo_ && chemin == ouverte)) continue;
        rendu::VoisinPrefetch v;
        v.chemin = chemin;
        v.reglagesJson = r.develop_params.str();
        v.ressources = r.resources ? r.resources : duCatalogue;
        v.photoId = r.id;
        v.iso = r.iso;
        liste << v;
    }
    if (liste.isEmpty()) return;
    rendu::TachePrefetch t;
    t.pyramide = pyramide_;
    t.jeton = prefetchJeton_;
    t.valeurJeton = prefetchJeton_->load(std::memory_order_acquire);
    t.lire = [etat = prefetchEtat_](const QString& p) { return prefetchLire(etat, p); };
    t.inserer = [etat = prefetchEtat_](const QString& p, std::shared_ptr<ImageBuffer> i) {
        prefetchInserer(etat, p, std::move(i));
    };
    t.voisins = std::move(liste);
    t.moteur = rendu::MoteurRendu::courant();
    // Prefetch jobs queue on the preview writer's thread: one decodes or
    // renders at a time without holding global pool threads that wait.
    (void)QtConcurrent::run(rendu::poolEcritureApercus(), [t = std::move(t)] {
        rendu::sansEpuisement([&] { return rendu::executerPrefetch(t); }, rendu::BilanPrefetch{});
    });
}

std::shared_ptr<ImageBuffer> DevelopView::prefetchLire(const std::shared_ptr<MasterPrefetch>& etat,
                                                       const QString& chemin) {
    return etat ? rendu::lireMagasin(*etat, chemin) : nullptr;
}

void DevelopView::prefetchInserer(const std::shared_ptr<MasterPrefetch>& etat, const QString& chemin,
                                  std::shared_ptr<ImageBuffer> image) {
    if (etat) rendu::insererMagasin(*etat, chemin, std::move(image));
}

}  // namespace vantorel

// Neighbour prefetch of the develop view: the photos around the open one are
// decoded into the shared master store, and their preview levels rendered
// with their own stored settings, while the user looks at the open photo.
// The render scheduler holds the neighbours and runs the jobs.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

void DevelopView::setNeighbors(const QList<PhotoRecord>& voisins) {
    rendus_->poserVoisins(voisins);
    lancerPrefetchVoisins();
}

void DevelopView::lancerPrefetchVoisins() {
    const QString ouverte = session_.photo() ? QString::fromStdString(session_.photo()->file_path.str()) : QString();
    rendus_->lancerPrefetchVoisins(ouverte, session_.catalog() ? ressourcesLiees() : nullptr);
}

std::shared_ptr<ImageBuffer> DevelopView::prefetchLire(const std::shared_ptr<MasterPrefetch>& etat,
                                                       const QString& chemin) {
    return rendu::MagasinMaitres::lire(etat, chemin);
}

void DevelopView::prefetchInserer(const std::shared_ptr<MasterPrefetch>& etat, const QString& chemin,
                                  std::shared_ptr<ImageBuffer> image) {
    rendu::MagasinMaitres::inserer(etat, chemin, std::move(image));
}

}  // namespace vantorel

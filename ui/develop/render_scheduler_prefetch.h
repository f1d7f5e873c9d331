#pragma once
// The neighbour prefetch job: decodes the half-size masters of the photos
// around the open one into the shared store and renders them with their
// stored settings: into the preview pyramid where their levels are missing,
// and into the store, so that stepping to one shows its render at once. It
// touches no view; a changed token ends it.

#include <QList>

#include <atomic>
#include <functional>
#include <memory>

#include "ui/develop/develop_view_rendu_outils.h"

namespace vantorel {

class PreviewPyramid;

namespace rendu {

struct TachePrefetch {
    std::shared_ptr<PreviewPyramid> pyramide;
    std::shared_ptr<std::atomic<qint64>> jeton;
    qint64 valeurJeton = 0;
    // The store: a read that makes the path the most recent, an insertion.
    std::function<std::shared_ptr<ImageBuffer>(const QString&)> lire;
    std::function<void(const QString&, std::shared_ptr<ImageBuffer>)> inserer;
    // The store's kept renders (MagasinMaitres::renduGarde, garderRendu);
    // unset: no render is kept.
    std::function<bool(const QString&, const std::shared_ptr<const ImageBuffer>&, const engine::DevelopParams&, float,
                       const std::shared_ptr<const MoteurRendu>&)>
        aRendu;
    std::function<void(const QString&, RenduGarde)> garderRendu;
    QList<VoisinPrefetch> voisins;
    std::shared_ptr<const MoteurRendu> moteur;
};

// What one run did, for tests and diagnostics.
struct BilanPrefetch {
    int decodes = 0;  // masters decoded
    int rendus = 0;   // neighbours rendered into the pyramid
    int gardes = 0;   // renders kept in the store
    bool abandonne = false;
};

// Runs on a pool thread; at most one prefetch decodes or renders at a time
// in the process.
BilanPrefetch executerPrefetch(const TachePrefetch& tache);

}  // namespace rendu
}  // namespace vantorel

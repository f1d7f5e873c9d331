#include "ui/develop/render_scheduler_prefetch.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "ui/library/places_lecture_nuage.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel::rendu {

namespace {
// One prefetch decode or render at a time in the whole process.
QMutex g_verrouPrefetch;
}  // namespace

BilanPrefetch executerPrefetch(const TachePrefetch& t) {
    BilanPrefetch bilan;
    const auto perime = [&] { return !t.jeton || t.jeton->load(std::memory_order_acquire) != t.valeurJeton; };
    const std::shared_ptr<const MoteurRendu> moteur = t.moteur ? t.moteur : MoteurRendu::courant();
    for (const VoisinPrefetch& v : t.voisins) {
        if (perime()) {
            bilan.abandonne = true;
            return bilan;
        }
        const QString& p = v.chemin;
        if (p.isEmpty() || !QFileInfo::exists(p)) continue;
        std::shared_ptr<ImageBuffer> m = t.lire(p);
        // Previews rendered with restored resources are never stored: the
        // pyramid, keyed by path, cannot tell them apart.
        const bool stockable = t.pyramide && !v.ressources;
        const bool complet = !stockable || (t.pyramide->isCached(p, PreviewPyramid::Half) &&
                                            t.pyramide->isCached(p, PreviewPyramid::Quarter) &&
                                            t.pyramide->isCached(p, PreviewPyramid::Eighth));
        // The neighbour's own settings, as its faithful previews read them:
        // never default settings written over an edited photo's levels.
        const std::optional<engine::DevelopParams> reglages = reglagesVoisin(v);
        // A render is made for missing levels, and for the store unless it
        // keeps one of this master with these settings already.
        const bool aRendre =
            reglages && (!complet || (t.garderRendu && !(m && t.aRendu && t.aRendu(p, m, *reglages, v.iso, moteur))));
        if (m && !aRendre) continue;
        if (!m) {
            const int r = ThumbnailLoader::hydraterFichier(p, false, perime, PlacesDeLectureNuage::partagees());
            if (r == 2) {
                bilan.abandonne = true;
                return bilan;
            }
        }
        QMutexLocker lock(&g_verrouPrefetch);
        if (perime()) {
            bilan.abandonne = true;
            return bilan;
        }
        if (!m) {
            std::optional<ImageBuffer> decode = moteur->decoder(p.toStdString(), true, CleDematricage{});
            if (!decode || !maitreValide(&*decode)) continue;
            ++bilan.decodes;
            m = std::make_shared<ImageBuffer>(std::move(*decode));
            if (perime()) {
                bilan.abandonne = true;
                return bilan;
            }
            t.inserer(p, m);
        }
        if (!aRendre) continue;
        if (perime()) {
            bilan.abandonne = true;
            return bilan;
        }
        const quint64 generation = generationRessources(*reglages);
        const engine::RenderOutput sortie = moteur->rendre(*m, *reglages, nullptr, v.iso);
        const QImage image = imageDepuisRendu(sortie);
        if (image.isNull() || perime()) continue;
        if (!complet) {
            t.pyramide->generateAllFromBase(p, image);
            ++bilan.rendus;
        }
        if (t.garderRendu) {
            t.garderRendu(p, RenduGarde{image, m, *reglages, v.iso, generation, moteur});
            ++bilan.gardes;
        }
    }
    return bilan;
}

}  // namespace vantorel::rendu

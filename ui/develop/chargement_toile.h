#pragma once
// The canvas's loading stages: what the loading indicator and the canvas's
// loading text show of the stages the open photo's background jobs publish,
// and the final stages a base or master load ends on. Interface thread only.

#include <functional>
#include <utility>

class QWidget;

namespace vantorel {

class DevelopCanvas;
class DevelopSession;
class IndicateurChargement;
class OutilAvantApres;
class RenderScheduler;
class ZoomToile;
struct DispositionDeveloppement;

class ChargementToile {
public:
    // `vue` is the widget the canvas paints in, laid out by `dispo`.
    ChargementToile(QWidget* vue, const DevelopSession& session, DevelopCanvas& toile, RenderScheduler& rendus,
                    const ZoomToile& zoom, const DispositionDeveloppement& dispo)
        : vue_(vue), session_(session), toile_(toile), rendus_(rendus), zoom_(zoom), dispo_(dispo) {}
    // The indicator (a child of the view), the before/after tool whose
    // reference render is waited for, and the restacking of the overlays
    // over the canvas.
    void poserOutils(IndicateurChargement* indicateur, const OutilAvantApres* avantApres,
                     std::function<void()> ordonnerSurcouches) {
        indicateur_ = indicateur;
        avantApres_ = avantApres;
        ordonnerSurcouches_ = std::move(ordonnerSurcouches);
    }
    // Makes the indicator in the view and sets the tools as poserOutils does:
    // each tick redraws the zone, a stop asked stops the loading.
    void installerIndicateur(const OutilAvantApres* avantApres, std::function<void()> ordonnerSurcouches);
    IndicateurChargement* indicateur() const { return indicateur_; }

    // Records a stage of a track (0: preview, 1: full resolution) and shows it.
    void publier(int piste, int etape);
    // A stage in progress: the preview's, or the 1:1 render's when zoomed
    // beyond fit; false without a photo.
    bool enCours() const;
    // Shows the stage in progress (or the wait for the before render) on the
    // indicator and as the canvas's loading text.
    void majZone();
    // Places a shown indicator over the image zone.
    void placerIndicateur();
    // A base load ended: a photo that never reached its first render has
    // failed (or was stopped).
    void publierEtapeBase();
    // A master load ended: its failure, or the end of the 1:1 track when not zoomed.
    void publierEtapeMaster();

private:
    QWidget* vue_;
    const DevelopSession& session_;
    DevelopCanvas& toile_;
    RenderScheduler& rendus_;
    const ZoomToile& zoom_;
    const DispositionDeveloppement& dispo_;
    IndicateurChargement* indicateur_ = nullptr;
    const OutilAvantApres* avantApres_ = nullptr;
    std::function<void()> ordonnerSurcouches_;
};

}  // namespace vantorel

#pragma once
// The canvas's zoom and pan: the image and free zones a view leaves for the
// photo, the fit and zoom factors, widget points mapped to image points, the
// zoom level or factor with its focus anchoring, the pan drag and the
// photo-size slider. Interface thread only.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>
#include <functional>
#include <utility>

#include "engine/model/develop_params.h"

class QWidget;

namespace vantorel {

class DevelopCanvas;
class RenderScheduler;
struct DispositionDeveloppement;

class ZoomToile {
public:
    // What zooming needs of the view around the canvas.
    struct Liens {
        std::function<bool()> recadrageActif;      // crop mode: no zoom
        std::function<void()> quitterComparaison;  // the side-by-side view needs the fit layout
        std::function<void()> pleineResolution;    // a zoom beyond fit asks for the 1:1 render
        std::function<void()> zoomChange;          // the zoom changed
    };

    // `vue` is the widget the canvas paints in, laid out by `dispo`.
    ZoomToile(QWidget* vue, DevelopCanvas& toile, const RenderScheduler& rendus, const DispositionDeveloppement& dispo)
        : vue_(vue), toile_(toile), rendus_(rendus), dispo_(dispo) {}
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // The part of the view the photo may use, and its free zone (the image
    // zone with its margins, clear of the floating panels under glass).
    QRect imageZone() const;
    QRect zoneLibre() const;
    // The preview (3 x 2 without one) fitted into the free zone.
    QRect rectAjusteApercu() const;
    double fitFactor() const;
    double zoomFactor() const;
    // Zoomed in, crop mode aside; and beyond the fit factor.
    bool zoomActive() const;
    bool zoomeAuDelaAjuste() const;
    // Where the zoomed image is drawn.
    QRectF zoomDisplayRect() const;
    // Normalised point (x, y) and displayed size (w, h) under a widget point.
    std::array<double, 4> imagePointAtDev(const QPointF& point) const;
    // Where the displayed image lies, in whole pixels.
    QRect annotTargetRect() const;
    // The normalised point of the base image (before `geometrie`, the
    // geometry of the picture on display) under the widget point `point`;
    // false outside the displayed picture or without a base.
    bool pointBase(const QPointF& point, const engine::DevelopParams::Geometry& geometrie, double* x, double* y) const;
    // The factor a wheel or pinch zoom starts from: the fit factor unless
    // zoomed in (crop mode always fits).
    double facteurDeBase() const { return (!zoomActive() || recadrageActif()) ? fitFactor() : zoomFactor(); }

    // Level 0 fits, 1 is 100 %, 2 is 200 %, 3 is 400 %; `ancre` (a widget
    // point) keeps the image point under it.
    void setZoom(int niveau, const QPointF* ancre = nullptr);
    // A continuous factor (0.05 to 4); near the fit factor it fits.
    void setZoomContinuous(double facteur, const QPointF* ancre = nullptr);
    // Multiplies the current factor, anchored at the free zone's centre.
    void zoomBy(double ratio);
    // Keeps the zoomed image over the free zone.
    void clampFocus();
    // One pointer move of a pan drag (widget pixels, rounded).
    void deplacerPan(const QPoint& pointeur);
    // The photo-size slider follows the zoom.
    void synchroniserCurseurZoom();

private:
    bool recadrageActif() const { return liens_.recadrageActif && liens_.recadrageActif(); }
    void annoncer();

    QWidget* vue_;
    DevelopCanvas& toile_;
    const RenderScheduler& rendus_;
    const DispositionDeveloppement& dispo_;
    Liens liens_;
};

}  // namespace vantorel

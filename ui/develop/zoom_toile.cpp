/*
 * Works out where the photo lies in the view and at what scale, and carries out requests to zoom
 * or pan. The laid-out panels give the image zone, which gives the free zone; the fit factor comes
 * from the free zone and the reference size, and the zoomed rectangle from the factor. The level,
 * the continuous factor and the focus are held by the canvas, and no rectangle is kept here, so a
 * changed layout counts from the next call. A zoom request with an anchor first reads the image
 * point under it, then sets the zoom, anchors the focus and clamps it, in that order. Crop mode
 * turns zoom requests away.
 */
#include "ui/develop/zoom_toile.h"

#include "ui/develop/develop_canvas.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "engine/ops/geometry/geometry.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// A descendant's rectangle in the view's coordinates; its own geometry when
// it is not a descendant.
QRect rectDans(const QWidget* vue, const QWidget* w) {
    // geometry() is relative to the parent widget, so it already is in the view's coordinates for
    // a direct child. A deeper descendant has to be mapped, and mapTo() requires that the view be
    // one of its ancestors.
    if (w->parentWidget() == vue || !vue->isAncestorOf(w)) return w->geometry();
    return QRect(w->mapTo(vue, QPoint(0, 0)), w->size());
}

} // namespace

QRect ZoomToile::imageZone() const {
    const int bas = dispo_.panneauFilmstrip && dispo_.panneauFilmstrip->isVisible()
                        ? std::max(0, rectDans(vue_, dispo_.panneauFilmstrip).top())
                        : vue_->height();
    // With floating panels the photo may run under them, so only the filmstrip limits the zone;
    // zoneLibre() takes the side panels into account later.
    if (verreflottant::actif()) return QRect(0, 0, vue_->width(), bas);
    int gauche = 0;
    // isHidden() tells only whether the column itself was hidden: unlike isVisible(), it stays
    // false while the whole view is not on screen yet, and the column then still takes its place.
    if (dispo_.colonnePresets && dispo_.hotePresets && !dispo_.hotePresets->isHidden()) {
        const QRect h = rectDans(vue_, dispo_.hotePresets);
        gauche = h.left() + h.width();
    }
    const int droite = dispo_.panneauDev ? rectDans(vue_, dispo_.panneauDev).left() : vue_->width();
    int haut = 0;
    if (dispo_.barreOutils) {
        const QRect b = rectDans(vue_, dispo_.barreOutils);
        haut = b.top() + b.height();
    }
    // In a view too small for its panels the edges can cross; the size then stops at 0 instead of
    // turning negative.
    return QRect(gauche, haut, std::max(0, droite - gauche), std::max(0, bas - haut));
}

QRect ZoomToile::zoneLibre() const {
    const QRect z = imageZone();
    if (verreflottant::actif()) {
        int gauche = z.left();
        if (dispo_.colonnePresets && dispo_.hotePresets && !dispo_.hotePresets->isHidden()) {
            const QRect h = rectDans(vue_, dispo_.hotePresets);
            gauche = h.left() + h.width();
        }
        // QRect::right() is left + width - 1, hence the + 1: a zone from 0 that is 1000 wide has
        // right() 999 and ends at 1000.
        const int droite = dispo_.panneauDev && dispo_.panneauDev->isVisible() ? rectDans(vue_, dispo_.panneauDev).left()
                                                                              : z.right() + 1;
        // The strip between the floating panels is used only from 200 pixels up. With presets
        // ending at 300 and the develop panel starting at 450, 150 pixels remain, and the photo is
        // fitted to the whole image zone, under the panels.
        if (droite - gauche >= 200) return toile::zoneAvecMarge(QRect(gauche, z.top(), droite - gauche, z.height()), true);
    }
    return toile::zoneAvecMarge(z, false);
}

double ZoomToile::fitFactor() const {
    return toile::facteurAjuste(toile_.tailleReference(rendus_.image().size()), zoneLibre());
}

double ZoomToile::zoomFactor() const {
    return toile_.facteurZoom(fitFactor());
}

bool ZoomToile::pointBase(const QPointF& point, const engine::DevelopParams::Geometry& geometrie, double* x,
                          double* y) const {
    const std::shared_ptr<ImageBuffer>& base = rendus_.base();
    // Both refusals come before x and y are written, so the caller's values are left as they were.
    if (!base || base->width < 1 || base->height < 1) return false;
    const std::array<double, 4> a = imagePointAtDev(point);
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return false;
    // The displayed picture has the geometry applied, the base has not.
    return engine::ops::pointTrameDepuisRendu(geometrie, base->width, base->height, a[0], a[1], x, y);
}

bool ZoomToile::zoomActive() const {
    return toile_.zoomDemande() && !recadrageActif();
}

bool ZoomToile::zoomeAuDelaAjuste() const {
    // An active zoom is not enough here: a continuous factor may go down to 0.05 and so lie below
    // the fit factor.
    return zoomActive() && zoomFactor() > fitFactor();
}

QRect ZoomToile::rectAjusteApercu() const {
    return toile::rectAjuste(rendus_.image().isNull() ? QSize(3, 2) : rendus_.image().size(), zoneLibre());
}

QRectF ZoomToile::zoomDisplayRect() const {
    return toile_.rectZoom(zoomFactor(), zoneLibre(), toile_.tailleReference(rendus_.image().size()));
}

std::array<double, 4> ZoomToile::imagePointAtDev(const QPointF& point) const {
    // The point is read against the rectangle in use at the time of the call, so its answer
    // changes as soon as the zoom does.
    const QRectF r = zoomActive() ? zoomDisplayRect() : QRectF(rectAjusteApercu());
    const toile::PointImage p = toile::pointImage(point, r);
    return {p.x, p.y, p.w, p.h};
}

QRect ZoomToile::annotTargetRect() const {
    return zoomActive() ? toile::enPixels(zoomDisplayRect()) : rectAjusteApercu();
}

void ZoomToile::annoncer() {
    vue_->update();
    if (liens_.zoomChange) liens_.zoomChange();
}

void ZoomToile::setZoom(int niveau, const QPointF* ancre) {
    if (recadrageActif()) return;
    // To be read before poserZoom(): imagePointAtDev() depends on the current zoom, and afterwards
    // it would give the point under the anchor at the new scale. Without an anchor the middle of
    // the image is taken.
    const std::array<double, 4> a = ancre ? imagePointAtDev(*ancre) : std::array<double, 4>{0.5, 0.5, 0.0, 0.0};
    toile_.poserZoom(std::clamp(niveau, 0, 3), 0.0);
    toile_.effacerTuile();
    if (toile_.niveauZoom() == 0) {
        toile_.poserFocus(QPointF(0.5, 0.5));
        toile_.arreterPan();
        vue_->setCursor(Qt::ArrowCursor);
    } else {
        toile_.ancrerFocus(QPointF(a[0], a[1]), ancre, zoneLibre(), zoomFactor(),
                           toile_.tailleReference(rendus_.image().size()));
        clampFocus();
        vue_->setCursor(Qt::OpenHandCursor);
        if (liens_.pleineResolution) liens_.pleineResolution();
    }
    annoncer();
}

void ZoomToile::setZoomContinuous(double facteur, const QPointF* ancre) {
    if (recadrageActif()) return;
    if (liens_.quitterComparaison) liens_.quitterComparaison();
    const double ajuste = fitFactor();
    const double x = std::clamp(facteur, 0.05, 4.0);
    // Within 1 % of the fit factor the zoom becomes a true fit, focus centred again. With a fit of
    // 0.5, a request for 0.504 fits and one for 0.51 stays a continuous zoom.
    if (std::abs(x - ajuste) <= 0.01 * ajuste) {
        toile_.poserZoomContinu(0.0);
        setZoom(0, nullptr);
        return;
    }
    // Without an anchor the present focus is kept, where setZoom() goes back to the middle of the
    // image.
    const std::array<double, 4> a =
        ancre ? imagePointAtDev(*ancre) : std::array<double, 4>{toile_.focus().x(), toile_.focus().y(), 0.0, 0.0};
    toile_.poserZoomContinu(x);
    toile_.ancrerFocus(QPointF(a[0], a[1]), ancre, zoneLibre(), x, toile_.tailleReference(rendus_.image().size()));
    clampFocus();
    if (x > ajuste) {
        vue_->setCursor(Qt::OpenHandCursor);
        if (liens_.pleineResolution) liens_.pleineResolution();
    } else {
        vue_->setCursor(Qt::ArrowCursor);
    }
    annoncer();
}

void ZoomToile::zoomBy(double ratio) {
    if (ratio <= 0.0 || recadrageActif()) return;
    double base;
    // A continuous factor has precedence over the level, and the fit factor serves when neither is
    // set. At a fit of 0.3, a ratio of 2 asks for 0.6.
    if (toile_.niveauZoom() <= 0 && !(toile_.zoomContinu() > 0.0))
        base = fitFactor();
    else if (toile_.zoomContinu() > 0.0)
        base = toile_.zoomContinu();
    else
        base = toile::facteurNiveau(toile_.niveauZoom());
    const QPointF c = toile::centre(zoneLibre());
    setZoomContinuous(ratio * base, &c);
}

void ZoomToile::clampFocus() {
    // The bounds depend on the factor in force, so this has to run after the zoom is set and after
    // each shift of the focus.
    const QPointF f = toile::borneFocus(toile_.focus(), zoomFactor(), toile_.tailleReference(rendus_.image().size()),
                                        zoneLibre(), imageZone());
    toile_.poserFocus(f);
}

void ZoomToile::deplacerPan(const QPoint& pointeur) {
    const QPoint d = toile_.avancerPan(pointeur);
    // When the focus did not move there is nothing to repaint. A pan leaves the factor alone, so
    // the view is updated without the zoomChange notice.
    if (!toile_.decalerFocus(QPointF(d), zoomFactor(), toile_.tailleReference(rendus_.image().size()))) return;
    clampFocus();
    vue_->update();
}

void ZoomToile::synchroniserCurseurZoom() {
    if (!dispo_.curseurTaillePhoto) return;
    const double b = fitFactor();
    double s = b;
    int v = 0;
    if ((toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0) && !recadrageActif()) {
        s = zoomFactor();
        v = toile::positionCurseur(b, s, true);
    }
    {
        // Blocked so that following the zoom does not emit valueChanged, which would be taken for
        // a move of the slider by the user.
        const QSignalBlocker bloque(dispo_.curseurTaillePhoto);
        dispo_.curseurTaillePhoto->setValue(v);
    }
    dispo_.curseurTaillePhoto->setEnabled(!recadrageActif());
    dispo_.curseurTaillePhoto->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Taille de la photo\u00a0: %1 %").arg(std::lround(100.0 * s)));
}

}  // namespace vantorel

#pragma once
// Canvas geometry of the develop view: fitting, zoom factors, the focus point
// held so that a zoomed photo keeps covering the view, widget points mapped to
// normalised image points, and the photo-size slider scale. Closed-form and
// allocation-free; every paint and pointer move runs them. Any thread.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace vantorel::toile {

// `taille` scaled with its aspect kept into `zone` (each zone side taken as at
// least 1) and centred with integer halving.
QRect rectAjuste(QSize taille, const QRect& zone);

// The status bar along the top of the canvas `zone`.
inline QRect barreStatut(const QRect& zone) { return QRect(zone.left(), zone.top(), zone.width(), 26); }

// The image zone less a 20-pixel margin on every side when it is at least 81
// pixels wide and high (only the height counts with `verre`), else unchanged.
QRect zoneAvecMarge(const QRect& zone, bool verre);

// The 1:1 render has the preview's framing: aspects equal within
// max(aM, aP) * (2 / m + 0.01), m the smallest of the four sides. False
// without a 1:1 image; true when there is no preview.
bool pleineResAuCadre(QSize pleine, QSize apercu);

// Size at which the zoom factors apply: the 1:1 image when it is in frame,
// else twice the (half-size) preview; (-1, -1) when neither exists.
QSize tailleReference(QSize pleine, QSize apercu, bool pleineAuCadre);

// Factor that fits `reference` into `libre`: 1.0 when either is empty, never
// below 0.01.
double facteurAjuste(QSize reference, const QRect& libre);

// Factor of zoom level 1, 2, 3 (1.0, 2.0, 4.0); 0 for any other level.
double facteurNiveau(int niveau);

// The display factor: the continuous one when positive, else the level's,
// else `ajuste`.
double facteurZoom(int niveau, double continu, double ajuste);

// The centre of a rectangle in reals (left + width / 2, top + height / 2).
QPointF centre(const QRect& r);

// Where the zoomed photo is drawn: `reference` times `facteur`, placed so
// that the focus lies at the centre of `libre`; empty without a reference.
QRectF rectZoom(double facteur, const QRect& libre, QPointF focus, QSize reference);

// A widget point in normalised coordinates of `affiche` (x, y, not clamped)
// and the displayed size (w, h); (0.5, 0.5) when `affiche` is under 1 pixel.
struct PointImage {
    double x = 0.5, y = 0.5, w = 0.0, h = 0.0;
};
PointImage pointImage(QPointF p, const QRectF& affiche);

// A zoomed rectangle in whole pixels: left and top rounded, width and height
// rounded after adding half the rounding error of left and top.
QRect enPixels(const QRectF& r);

// The focus that keeps image point `a` under widget point `q` at `facteur`;
// `focus` unchanged when the reference is empty.
QPointF focusAncre(QPointF a, QPointF q, const QRect& libre, double facteur, QSize reference, QPointF focus);

// The focus held so that the photo covers `vue` on each axis where it can
// (its far edge at least one pixel beyond), else is held inside the free
// zone, else centred (0.5). Unchanged without a reference.
QPointF borneFocus(QPointF focus, double facteur, QSize reference, const QRect& libre, const QRect& vue);

// Photo-size slider position 0..1000 for a displayed factor `d` (logarithmic
// from the fit factor to 4); 0 at fit or when the fit factor is 4 or more.
int positionCurseur(double ajuste, double d, bool zoome);

// The factor of slider position `v`; 0 means fit.
double facteurCurseur(double ajuste, int v);

} // namespace vantorel::toile

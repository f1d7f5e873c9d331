#pragma once
// Floating glass of the glass appearance: a view publishes a blurred image of
// its scene, and glass surfaces (panels, capsules, toolbars) paint, under their
// own content, the part of that image that lies behind them, clipped to a
// rounded rectangle, with a veil and a thin border. Interface thread only.

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;
class QWidget;

namespace vantorel::verreflottant {

// Floating glass is on: studio dark theme, glass mode, and glass not drawn
// opaque (verre::detail::gOpaque false).
bool actif();

// Veil over the blurred scene, 1-pixel border, and card colour for content on
// glass; light variants in the studio light theme (2), dark ones otherwise.
QColor voile();
QColor lisere();
QColor carte();

// Box blur of the image, premultiplied ARGB: three passes, each a horizontal
// then a vertical box of 2 x rayon + 1 samples on the four 8-bit channels,
// edges clamped, sums divided and truncated. A copy of the input when
// rayon < 1 or the image is null.
QImage flouter(const QImage& image, int rayon);

// Paints one glass panel on `surface`: the part of `scene` (a blurred image of
// `vue`, scaled to it) behind the surface when both lie in the same top-level
// window, then the veil, clipped to `rect` shrunk by half a pixel with corner
// radius `rayon` (a capsule when negative), then the border. A null `rect`
// (0 x 0) means the whole surface. A null surface paints nothing.
void peindrePanneau(QPainter& painter, QWidget* surface, QWidget* vue, const QImage& scene, double rayon,
                    QRectF rect = {});

// Dresses a widget: while floating glass is on, its whole rectangle becomes a
// glass surface of corner radius `rayon` painted before its own content.
// Sets the property "verreRayon". A null widget is ignored.
void habiller(QWidget* widget, double rayon);

// Publishes the scene that glass surfaces show (null, null withdraws it) and
// repaints every live dressed widget. The image is not copied: the publisher
// keeps it alive while it is published.
void publierScene(QWidget* vue, const QImage* scene);

// The published view while it exists, else null.
QWidget* vuePubliee();

// peindrePanneau with the published view and scene (the empty image when the
// view is gone or no scene is set).
void peindreSurface(QPainter& painter, QWidget* surface, double rayon, QRectF rect = {});

} // namespace vantorel::verreflottant

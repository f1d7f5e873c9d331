#pragma once
// Area fills and antialiased polylines written straight into a layer image
// (QImage::Format_ARGB32_Premultiplied, any device pixel ratio), for the
// histogram and curve plots. QPainter spreads the spans of a tall fill or a
// long stroke over its thread pool, which costs far more than the few
// thousand pixels drawn; these loops draw the same shapes on the calling
// thread. Coordinates are logical (device pixels divided by the ratio).

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRectF>

#include <functional>
#include <vector>

namespace vantorel::tracecalque {

// Fills each device column whose centre lies in [gauche, droite) from the
// bottom `bas` up by hauteur(logical x of the column centre) (0 or less:
// nothing), rows rounded as QPainter's non-antialiased fillRect does, in
// `couleur` composed over the layer. With a positive `rayon`, only what lies
// inside the rounded rectangle `decoupe` is drawn, its corners antialiased.
void remplirColonnes(QImage& calque, double gauche, double droite, double bas,
                     const std::function<double(double)>& hauteur, const QColor& couleur,
                     const QRectF& decoupe = QRectF(), double rayon = 0);

// `dessus` (of the same size and format) composed over `calque`.
void composerPar(QImage& calque, const QImage& dessus);

// An antialiased polyline through `points`, `largeur` logical pixels wide
// (cosmetic: `largeur` device pixels), in `couleur`: each pixel is covered
// once by the nearest segment, so joins do not darken.
class Polyligne {
public:
    void tracer(QImage& calque, const QPolygonF& points, double largeur, bool cosmetique, const QColor& couleur);

private:
    std::vector<float> couverture_;  // all zeros between two lines
    std::vector<int> debuts_, fins_;   // columns touched, by row
};

}  // namespace vantorel::tracecalque

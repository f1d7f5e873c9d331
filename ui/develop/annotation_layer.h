#pragma once
// Annotation strokes drawn over a photo: a fixed palette and three widths,
// the layer of one photo's strokes in drawing order, how it paints, hit-tests
// and rasterises, and its compact JSON form ({"strokes":[…],"v":1}, "{}" when
// empty). Points are normalised image coordinates (0..1 across, 0..1 down);
// widths are fractions of the longer side of the target rectangle. A plain
// value: copies share the stroke list until one of them changes.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

namespace vantorel {

// Palette of four colours (index clamped to 0..3).
int annotationColorCount();
QColor annotationColor(int i);
// Three widths, fractions of the target's longer side (index clamped to 0..2).
int annotationWidthCount();
double annotationWidthFraction(int i);

struct AnnotationStroke {
    int couleur = 0;    // palette index
    int epaisseur = 1;  // width index
    QList<QPointF> points;
};

struct AnnotationLayer {
    QList<AnnotationStroke> strokes;

    QString toJson() const;
    // Replaces the strokes with those of texte; false with the layer empty
    // and *erreur set (when not null) for text that is not a JSON object or
    // another version than 1. "", "{}" and blanks read as an empty layer.
    bool fromJson(const QString& texte, QString* erreur);

    // Every stroke into cible, antialiased, the painter's state kept. On a
    // painter without scaling or rotation the strokes are kept as a picture
    // of the target's size: a repaint with the same strokes is one image
    // draw, and strokes appended since are painted onto it alone.
    void paint(QPainter& p, const QRect& cible) const;
    // One stroke; leaves its pen and brush on the painter.
    static void paintStroke(QPainter& p, const QRect& cible, const AnnotationStroke& trait);
    // A transparent ARGB32 image of that size with every stroke painted;
    // unpainted when a side is not positive.
    QImage rasterize(int largeur, int hauteur) const;
    // Index of the topmost stroke within half its width plus tolerance of
    // p (normalised), or -1.
    int strokeHitAt(const QPointF& p, double tolerance) const;
    // Out-of-range indices do nothing.
    void removeStroke(int i);

    // The picture kept by paint (shared by copies, checked against the
    // strokes on every use; UI thread).
    struct Rendu;
    mutable std::shared_ptr<Rendu> rendu;
};

}  // namespace vantorel

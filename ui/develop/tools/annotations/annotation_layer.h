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

class CancelToken;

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
    // Bounds of one photo's layer: a stored layer beyond them is not read,
    // and no stroke is added past them.
    static constexpr int kTraitsMax = 2000;
    static constexpr int kPointsMax = 200000;

    QList<AnnotationStroke> strokes;

    QString toJson() const;
    // Replaces the strokes with those of texte; false with the layer empty
    // and *erreur set (when not null) for text that is not a JSON object or
    // another version than 1, or that holds more strokes or points than the
    // bounds (then *horsLimites, when not null, is true). "", "{}" and
    // blanks read as an empty layer.
    bool fromJson(const QString& texte, QString* erreur, bool* horsLimites = nullptr);
    // Total number of points of the strokes.
    qsizetype pointCount() const;

    // Every stroke into cible, antialiased, the painter's state kept. On a
    // painter without scaling or rotation the strokes are kept as a picture
    // of the target's size: a repaint with the same strokes is one image
    // draw, and strokes appended since are painted onto it alone.
    void paint(QPainter& p, const QRect& cible) const;
    // Paints from the kept picture alone, for a paint handler: the picture
    // when it shows these strokes at this size, the strokes appended since
    // painted onto it when there are at most nouveauxMax of them. False when
    // more is missing: the picture is then drawn as it stands (stretched to
    // the target, nothing when there is none) and a new one is to be made
    // by construireRendu, off the UI thread.
    bool paintKept(QPainter& p, const QRect& cible, int nouveauxMax) const;
    // A new kept picture of every stroke for a target of that size painted
    // at that device pixel ratio; null when arret is raised meanwhile. Any
    // thread, on a copy of the layer.
    struct Rendu;
    std::shared_ptr<Rendu> construireRendu(const QSize& cible, double dpr, const CancelToken* arret) const;
    // Keeps a picture made by construireRendu when it shows the strokes (or
    // the first of them): true when kept. UI thread.
    bool adopterRendu(std::shared_ptr<Rendu> r) const;
    // Identity of the strokes (colours, widths and points, in order).
    size_t empreinte() const;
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
    mutable std::shared_ptr<Rendu> rendu;
};

}  // namespace vantorel

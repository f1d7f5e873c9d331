/*
 * Holds the strokes drawn over a photo, with points as fractions of the frame, so one set fits any
 * display size. It stores them as JSON, paints them and finds the stroke under a point. paint and
 * rasterize share paintStroke, but only paint keeps its picture between calls and adds just the
 * strokes that are new. Each paint compares fingerprints of the strokes with those in the kept
 * picture, so code that edits the list has no cache to reset.
 */
#include "ui/develop/annotation_layer.h"

#include <QVarLengthArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

constexpr QRgb kPalette[] = {qRgb(232, 58, 58), qRgb(245, 200, 40), qRgb(56, 150, 236), qRgb(74, 200, 116)};
constexpr double kEpaisseurs[] = {0.0022, 0.0045, 0.008};

// Five decimals, halves away from zero, in the shortest form that reads back.
void ajouterCoordonnee(QByteArray& out, double v) {
    double r = std::round(v * 100000.0) / 100000.0;
    // Scaling can overflow for a finite value: 1e305 becomes infinite and is then written
    // unrounded, while NaN and infinities become 0.
    if (!std::isfinite(r)) r = std::isfinite(v) ? v : 0.0;  // JSON has no infinities
    // The comparison also catches negative zero, which would otherwise be written as "-0".
    // Normally 0.123456 comes out as 0.12346.
    out += QByteArray::number(r == 0.0 ? 0.0 : r, 'g', 15);
}

// A stroke's identity for the kept picture: its colour, width and points.
size_t empreinteTrait(const AnnotationStroke& t) {
    // The raw bytes of the points enter the hash, so a stroke that gains a point while being drawn
    // no longer matches its old print and paint starts the picture again.
    size_t h = qHashMulti(0, t.couleur, t.epaisseur, t.points.size());
    return qHashBits(t.points.constData(), size_t(t.points.size()) * sizeof(QPointF), h);
}

}  // namespace

struct AnnotationLayer::Rendu {
    QImage image;                  // premultiplied, the target's size in device pixels
    std::vector<size_t> empreintes;  // one per stroke painted into it, in order
};

// This count, the table and the clamp in annotationColor must change together, as must the clamp
// in fromJson; the widths follow the same rule.
int annotationColorCount() { return 4; }
QColor annotationColor(int i) { return QColor(kPalette[std::clamp(i, 0, 3)]); }
int annotationWidthCount() { return 3; }
double annotationWidthFraction(int i) { return kEpaisseurs[std::clamp(i, 0, 2)]; }

// One stroke of colour 1 and width 2 with a single point gives
// {"strokes":[{"couleur":1,"epaisseur":2,"points":[[0.5,0.25]]}],"v":1}.
QString AnnotationLayer::toJson() const {
    if (strokes.isEmpty()) return QStringLiteral("{}");
    // Written by hand: the key order and the rounding are the stored form.
    QByteArray out("{\"strokes\":[");
    for (qsizetype s = 0; s < strokes.size(); ++s) {
        const AnnotationStroke& t = strokes[s];
        if (s > 0) out += ',';
        out += "{\"couleur\":" + QByteArray::number(t.couleur) + ",\"epaisseur\":" + QByteArray::number(t.epaisseur) +
               ",\"points\":[";
        for (qsizetype i = 0; i < t.points.size(); ++i) {
            if (i > 0) out += ',';
            out += '[';
            ajouterCoordonnee(out, t.points[i].x());
            out += ',';
            ajouterCoordonnee(out, t.points[i].y());
            out += ']';
        }
        out += "]}";
    }
    out += "],\"v\":1}";
    return QString::fromLatin1(out);
}

bool AnnotationLayer::fromJson(const QString& texte, QString* erreur) {
    // Cleared before parsing, so a failed read leaves the layer empty and not with its former
    // strokes.
    strokes.clear();
    const QString t = texte.trimmed();
    if (t.isEmpty() || t == QLatin1String("{}")) return true;
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        if (erreur != nullptr) *erreur = QStringLiteral("annotations illisibles (JSON invalide)");
        return false;
    }
    const QJsonObject racine = doc.object();
    // A missing version reads as 0 and is refused like an unknown one.
    const int version = racine.value(QStringLiteral("v")).toInt(0);
    if (version != 1) {
        if (erreur != nullptr) *erreur = QStringLiteral("version d'annotations inconnue (%1)").arg(version);
        return false;
    }
    for (const QJsonValue& v : racine.value(QStringLiteral("strokes")).toArray()) {
        const QJsonObject o = v.toObject();
        AnnotationStroke trait;
        // Out-of-range indices are pulled to the nearest entry (7 becomes 3) and do not reject the
        // document; a missing colour reads as 0, a missing width as 1.
        trait.couleur = std::clamp(o.value(QStringLiteral("couleur")).toInt(0), 0, 3);
        trait.epaisseur = std::clamp(o.value(QStringLiteral("epaisseur")).toInt(1), 0, 2);
        for (const QJsonValue& pv : o.value(QStringLiteral("points")).toArray()) {
            const QJsonArray xy = pv.toArray();
            if (!pv.isArray() || xy.size() != 2) continue;
            trait.points.append(QPointF(xy.at(0).toDouble(0), xy.at(1).toDouble(0)));
        }
        // Entries that are not pairs were skipped above; a stroke left without points is dropped,
        // so loaded strokes have at least one.
        if (!trait.points.isEmpty()) strokes.append(std::move(trait));
    }
    return true;
}

void AnnotationLayer::paintStroke(QPainter& p, const QRect& cible, const AnnotationStroke& trait) {
    const int w = cible.width();
    const int h = cible.height();
    if (trait.points.isEmpty() || w <= 0 || h <= 0) return;
    // The width follows the longer side: index 1 on a 1000 x 500 target gives 0.0045 * 1000 = 4.5.
    // Small targets stop at 1, so thin strokes stay visible.
    const double largeur = std::max(1.0, annotationWidthFraction(trait.epaisseur) * std::max(w, h));
    const QColor couleur = annotationColor(trait.couleur);
    auto versCible = [&](const QPointF& q) { return QPointF(cible.left() + q.x() * w, cible.top() + q.y() * h); };
    // A polyline needs two points, so a lone click is drawn as a disc as wide as the stroke. Pen
    // and brush are left changed; the caller restores them.
    if (trait.points.size() == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        const double r = largeur / 2.0;
        p.drawEllipse(versCible(trait.points.first()), r, r);
        return;
    }
    p.setPen(QPen(couleur, largeur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A polyline draws the same path as moveTo/lineTo, without building one.
    const qsizetype n = trait.points.size();
    QVarLengthArray<QPointF, 256> points(n);
    for (qsizetype i = 0; i < n; ++i) points[i] = versCible(trait.points[i]);
    p.drawPolyline(points.constData(), int(n));
}

void AnnotationLayer::paint(QPainter& p, const QRect& cible) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform::TransformationType type = p.worldTransform().type();
    const double dpr = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
    // Under scaling or rotation the kept bitmap would be resampled, so the strokes are drawn
    // directly and the picture is left untouched.
    if (strokes.isEmpty() || cible.width() <= 0 || cible.height() <= 0 || type > QTransform::TxTranslate) {
        for (const AnnotationStroke& t : strokes) paintStroke(p, cible, t);
        p.restore();
        return;
    }
    std::vector<size_t> empreintes;
    empreintes.reserve(size_t(strokes.size()));
    for (const AnnotationStroke& t : strokes) empreintes.push_back(empreinteTrait(t));
    const QSize taille(int(std::lround(cible.width() * dpr)), int(std::lround(cible.height() * dpr)));
    if (!rendu) rendu = std::make_shared<Rendu>();
    Rendu& r = *rendu;
    std::size_t debut = 0;
    // The picture is reusable when its strokes are the first ones of the current list. From [a, b]
    // to [a, b, c] only c is painted; back to [a], everything is redrawn. The length test must
    // precede std::equal, which reads as many new prints as there are old ones.
    const bool prefixe = r.image.size() == taille && r.image.devicePixelRatio() == dpr &&
                         r.empreintes.size() <= empreintes.size() &&
                         std::equal(r.empreintes.begin(), r.empreintes.end(), empreintes.begin());
    if (prefixe) {
        debut = r.empreintes.size();
    } else {
        r.image = QImage(taille, QImage::Format_ARGB32_Premultiplied);
        r.image.setDevicePixelRatio(dpr);
        r.image.fill(Qt::transparent);
    }
    if (debut < empreintes.size()) {
        QPainter q(&r.image);
        q.setRenderHint(QPainter::Antialiasing, true);
        // Painted from the origin and placed only by drawImage, so moving the target without
        // resizing it reuses the picture.
        const QRect local(0, 0, cible.width(), cible.height());
        for (std::size_t i = debut; i < empreintes.size(); ++i) paintStroke(q, local, strokes[qsizetype(i)]);
    }
    r.empreintes = std::move(empreintes);
    p.drawImage(cible.topLeft(), r.image);
    p.restore();
}

QImage AnnotationLayer::rasterize(int largeur, int hauteur) const {
    if (largeur <= 0 || hauteur <= 0) return QImage(std::max(largeur, 0), std::max(hauteur, 0), QImage::Format_ARGB32);
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!strokes.isEmpty()) {
        // Directly: the kept picture is the UI's, and this may run on a worker.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const AnnotationStroke& t : strokes) paintStroke(p, QRect(0, 0, largeur, hauteur), t);
    }
    return image;
}

int AnnotationLayer::strokeHitAt(const QPointF& p, double tolerance) const {
    // Later strokes are painted on top, so the search runs backwards and returns the uppermost
    // hit.
    for (qsizetype s = strokes.size() - 1; s >= 0; --s) {
        const AnnotationStroke& t = strokes[s];
        if (t.points.isEmpty()) continue;
        // Half the stroke's width plus the tolerance, both in the points' fractional units: width
        // 1 with 0.01 gives 0.01225. Squared distances are compared to avoid a root.
        const double portee = annotationWidthFraction(t.epaisseur) * 0.5 + tolerance;
        const double portee2 = portee * portee;
        if (t.points.size() == 1) {
            const QPointF d = p - t.points.first();
            if (QPointF::dotProduct(d, d) <= portee2) return int(s);
            continue;
        }
        for (qsizetype i = 1; i < t.points.size(); ++i) {
            const QPointF a = t.points[i - 1];
            const QPointF ab = t.points[i] - a;
            const double l2 = QPointF::dotProduct(ab, ab);
            // Projects the point on the segment and clamps to its ends: for a segment from (0, 0)
            // to (0.4, 0) and a point at x = 0.5, u is 1.25, cut to 1, so the end is nearest. Two
            // identical points have length 0 and use u = 0, avoiding the division.
            const double u = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / l2, 0.0, 1.0) : 0.0;
            const QPointF d = p - (a + u * ab);
            if (QPointF::dotProduct(d, d) <= portee2) return int(s);
        }
    }
    return -1;
}

void AnnotationLayer::removeStroke(int i) {
    // An index outside the list does nothing, so the -1 of strokeHitAt can be passed straight in.
    if (i >= 0 && i < strokes.size()) strokes.removeAt(i);
}

}  // namespace vantorel

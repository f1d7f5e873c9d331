/*
 * Strokes are kept as normalised points with a colour and a width index, and this code turns them
 * into JSON, pixels or the result of a hit test. All painting ends in paintStroke, which scales
 * one stroke to a target rectangle. For the screen, the layer keeps a transparent picture with one
 * hash per stroke painted into it; paint and paintKept compare those hashes with the current
 * strokes to reuse the picture, complete it or ask for another. construireRendu makes such a
 * picture without touching the layer, and adopterRendu installs it if the strokes still match.
 * rasterize leaves the kept picture alone.
 */
#include "ui/develop/tools/annotations/annotation_layer.h"

#include <QVarLengthArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "engine/model/cancel_token.h"

namespace vantorel {

namespace {

// The counts and clamps below, and those in fromJson, repeat the lengths of these two tables as
// literals: a new entry needs all of them changed.
constexpr QRgb kPalette[] = {qRgb(232, 58, 58), qRgb(245, 200, 40), qRgb(56, 150, 236), qRgb(74, 200, 116)};
constexpr double kEpaisseurs[] = {0.0022, 0.0045, 0.008};

// Five decimals, halves away from zero, in the shortest form that reads back.
void ajouterCoordonnee(QByteArray& out, double v) {
    // 0.1234567 becomes 12345.67, then 12346, and is written as 0.12346.
    double r = std::round(v * 100000.0) / 100000.0;
    // A huge finite value can overflow in the multiplication; it is then written unrounded. NaN
    // and infinite input become 0.
    if (!std::isfinite(r)) r = std::isfinite(v) ? v : 0.0;  // JSON has no infinities
    // The test for zero drops the sign of a negative zero: -0.000001 rounds to -0.0 and is written
    // "0", not "-0".
    out += QByteArray::number(r == 0.0 ? 0.0 : r, 'g', 15);
}

// A stroke's identity for the kept picture: its colour, width and points.
size_t empreinteTrait(const AnnotationStroke& t) {
    size_t h = qHashMulti(0, t.couleur, t.epaisseur, t.points.size());
    // The raw bytes of the points are hashed, so the smallest move of one point gives another
    // identity.
    return qHashBits(t.points.constData(), size_t(t.points.size()) * sizeof(QPointF), h);
}

}  // namespace

// The two members must change together: the hashes are the only record of which strokes the image
// contains.
struct AnnotationLayer::Rendu {
    QImage image;                  // premultiplied, the target's size in device pixels
    std::vector<size_t> empreintes;  // one per stroke painted into it, in order
};

int annotationColorCount() { return 4; }
QColor annotationColor(int i) { return QColor(kPalette[std::clamp(i, 0, 3)]); }
int annotationWidthCount() { return 3; }
double annotationWidthFraction(int i) { return kEpaisseurs[std::clamp(i, 0, 2)]; }

QString AnnotationLayer::toJson() const {
    // fromJson takes this short form back as an empty layer, without looking for a version.
    if (strokes.isEmpty()) return QStringLiteral("{}");
    // Written by hand: the key order and the rounding are the stored form.
    QByteArray out("{\"strokes\":[");
    // One stroke of colour 0 and width 1 with the point (0.5, 0.25) gives
    // {"strokes":[{"couleur":0,"epaisseur":1,"points":[[0.5,0.25]]}],"v":1}.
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

bool AnnotationLayer::fromJson(const QString& texte, QString* erreur, bool* horsLimites) {
    strokes.clear();
    if (horsLimites != nullptr) *horsLimites = false;
    const QString t = texte.trimmed();
    if (t.isEmpty() || t == QLatin1String("{}")) return true;
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        if (erreur != nullptr) *erreur = QStringLiteral("annotations illisibles (JSON invalide)");
        return false;
    }
    const QJsonObject racine = doc.object();
    // A missing or non-numeric version reads as 0 and is refused like any other unknown one.
    const int version = racine.value(QStringLiteral("v")).toInt(0);
    if (version != 1) {
        if (erreur != nullptr) *erreur = QStringLiteral("version d'annotations inconnue (%1)").arg(version);
        return false;
    }
    const QJsonArray traits = racine.value(QStringLiteral("strokes")).toArray();
    // Strokes already read are dropped too, so a layer beyond the bounds is never left half
    // loaded.
    const auto horsBornes = [&](const QString& quoi) {
        strokes.clear();
        if (erreur != nullptr) *erreur = quoi;
        if (horsLimites != nullptr) *horsLimites = true;
        return false;
    };
    if (traits.size() > kTraitsMax)
        return horsBornes(QStringLiteral("%1 traits, au-delà des %2 qu'une photo peut porter")
                              .arg(QLocale(QLocale::French).toString(traits.size()),
                                   QLocale(QLocale::French).toString(kTraitsMax)));
    qsizetype points = 0;
    for (const QJsonValue& v : traits) {
        const QJsonObject o = v.toObject();
        AnnotationStroke trait;
        // An index out of range is brought to the nearest valid one instead of refusing the layer;
        // a missing colour reads as 0, a missing width as 1.
        trait.couleur = std::clamp(o.value(QStringLiteral("couleur")).toInt(0), 0, 3);
        trait.epaisseur = std::clamp(o.value(QStringLiteral("epaisseur")).toInt(1), 0, 2);
        const QJsonArray liste = o.value(QStringLiteral("points")).toArray();
        // Checked before the points are read, on the raw length of the list: with 199,990 points
        // kept so far, a list of 11 is refused.
        if (points + liste.size() > kPointsMax)
            return horsBornes(QStringLiteral("plus de %1 points de trait").arg(QLocale(QLocale::French).toString(kPointsMax)));
        for (const QJsonValue& pv : liste) {
            const QJsonArray xy = pv.toArray();
            // An entry that is not a pair is skipped and the rest of its stroke is kept.
            if (!pv.isArray() || xy.size() != 2) continue;
            trait.points.append(QPointF(xy.at(0).toDouble(0), xy.at(1).toDouble(0)));
        }
        // Counted before the move below, which takes the points away from trait. Only points
        // actually kept add to the total.
        points += trait.points.size();
        if (!trait.points.isEmpty()) strokes.append(std::move(trait));
    }
    return true;
}

qsizetype AnnotationLayer::pointCount() const {
    qsizetype n = 0;
    for (const AnnotationStroke& t : strokes) n += t.points.size();
    return n;
}

void AnnotationLayer::paintStroke(QPainter& p, const QRect& cible, const AnnotationStroke& trait) {
    const int w = cible.width();
    const int h = cible.height();
    if (trait.points.isEmpty() || w <= 0 || h <= 0) return;
    // On a 1500 x 1000 target, width 1 gives 0.0045 * 1500 = 6.75. On a 400 x 300 one, width 0
    // would give 0.88 and is raised to 1, so that thin strokes stay visible.
    const double largeur = std::max(1.0, annotationWidthFraction(trait.epaisseur) * std::max(w, h));
    const QColor couleur = annotationColor(trait.couleur);
    auto versCible = [&](const QPointF& q) { return QPointF(cible.left() + q.x() * w, cible.top() + q.y() * h); };
    // A line needs two points, so a single click is drawn as a filled disc with the stroke's width
    // as its diameter.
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
    // Up to 256 points stay on the stack; longer strokes allocate.
    QVarLengthArray<QPointF, 256> points(n);
    for (qsizetype i = 0; i < n; ++i) points[i] = versCible(trait.points[i]);
    p.drawPolyline(points.constData(), int(n));
}

namespace {

// The strokes' identities, in order.
std::vector<size_t> empreintesTraits(const QList<AnnotationStroke>& traits) {
    std::vector<size_t> e;
    e.reserve(size_t(traits.size()));
    for (const AnnotationStroke& t : traits) e.push_back(empreinteTrait(t));
    return e;
}

double ratioRenduAnnotations(const QPainter& p) { return p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0; }

QSize tailleRenduAnnotations(const QPainter& p, const QRect& cible) {
    const double dpr = ratioRenduAnnotations(p);
    // A target 301 wide at a ratio of 1.5 gives 451.5, rounded to 452 device pixels.
    return QSize(int(std::lround(cible.width() * dpr)), int(std::lround(cible.height() * dpr)));
}

// How many strokes the kept picture already shows, when it is of that size
// and shows a prefix of the strokes; -1 otherwise.
qsizetype prefixeRendu(const AnnotationLayer::Rendu* r, const QSize& taille, double dpr,
                       const std::vector<size_t>& empreintes) {
    // The count is compared before the hashes, since std::equal reads as many current hashes as
    // the picture has. A picture of strokes A, B gives 2 when the layer holds A, B, C, but -1 once
    // A is erased: paint can be added to the picture, not taken out.
    if (r == nullptr || r->image.size() != taille || r->image.devicePixelRatio() != dpr ||
        r->empreintes.size() > empreintes.size() ||
        !std::equal(r->empreintes.begin(), r->empreintes.end(), empreintes.begin()))
        return -1;
    return qsizetype(r->empreintes.size());
}

// Paints strokes [debut, fin) onto the kept picture.
void completerRendu(AnnotationLayer::Rendu& r, const QList<AnnotationStroke>& traits, qsizetype debut,
                    std::vector<size_t> empreintes, const QRect& cible) {
    if (debut < traits.size()) {
        QPainter q(&r.image);
        q.setRenderHint(QPainter::Antialiasing, true);
        // The picture has its own origin, so the target's position is left out here and applied
        // when the picture is drawn. The rectangle stays in logical units because the image
        // carries the device pixel ratio.
        const QRect local(0, 0, cible.width(), cible.height());
        for (qsizetype i = debut; i < traits.size(); ++i) AnnotationLayer::paintStroke(q, local, traits[i]);
    }
    // Recorded even when nothing was painted; from here on the hashes cover the full list of
    // strokes.
    r.empreintes = std::move(empreintes);
}

}  // namespace

void AnnotationLayer::paint(QPainter& p, const QRect& cible) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform::TransformationType type = p.worldTransform().type();
    // Under scaling or rotation the picture would be resampled, so the strokes are painted
    // directly and the kept picture is left as it was.
    if (strokes.isEmpty() || cible.width() <= 0 || cible.height() <= 0 || type > QTransform::TxTranslate) {
        for (const AnnotationStroke& t : strokes) paintStroke(p, cible, t);
        p.restore();
        return;
    }
    std::vector<size_t> empreintes = empreintesTraits(strokes);
    const double dpr = ratioRenduAnnotations(p);
    const QSize taille = tailleRenduAnnotations(p, cible);
    if (!rendu) rendu = std::make_shared<Rendu>();
    Rendu& r = *rendu;
    qsizetype debut = prefixeRendu(&r, taille, dpr, empreintes);
    // Another size, another ratio or a stroke changed or removed: the picture restarts from
    // transparent and receives all the strokes.
    if (debut < 0) {
        r.image = QImage(taille, QImage::Format_ARGB32_Premultiplied);
        r.image.setDevicePixelRatio(dpr);
        r.image.fill(Qt::transparent);
        debut = 0;
    }
    completerRendu(r, strokes, debut, std::move(empreintes), cible);
    p.drawImage(cible.topLeft(), r.image);
    p.restore();
}

bool AnnotationLayer::paintKept(QPainter& p, const QRect& cible, int nouveauxMax) const {
    // Nothing to draw counts as fully painted, so the caller does not ask for a picture.
    if (strokes.isEmpty() || cible.width() <= 0 || cible.height() <= 0) return true;
    std::vector<size_t> empreintes = empreintesTraits(strokes);
    const double dpr = ratioRenduAnnotations(p);
    const QSize taille = tailleRenduAnnotations(p, cible);
    const qsizetype debut = prefixeRendu(rendu.get(), taille, dpr, empreintes);
    // An unusable picture counts all the strokes as missing. With nouveauxMax at 32, a picture
    // showing 40 of 45 strokes is completed here, while erasing the first of 45 leaves 44 missing
    // and returns false.
    const qsizetype manquants = debut < 0 ? strokes.size() : strokes.size() - debut;
    if (manquants > nouveauxMax) {
        if (rendu && !rendu->image.isNull()) p.drawImage(QRectF(cible), rendu->image);
        return false;
    }
    if (debut < 0) {
        // Few strokes: painted here at once.
        paint(p, cible);
        return true;
    }
    // rendu cannot be null here: prefixeRendu answers -1 for a null picture, and that case has
    // returned above.
    completerRendu(*rendu, strokes, debut, std::move(empreintes), cible);
    p.drawImage(cible.topLeft(), rendu->image);
    return true;
}

std::shared_ptr<AnnotationLayer::Rendu> AnnotationLayer::construireRendu(const QSize& cible, double dpr,
                                                                         const CancelToken* arret) const {
    auto r = std::make_shared<Rendu>();
    // Must round as tailleRenduAnnotations does; a difference of one pixel would make prefixeRendu
    // reject the finished picture.
    const QSize taille(int(std::lround(cible.width() * dpr)), int(std::lround(cible.height() * dpr)));
    // The result then holds a null image, which adopterRendu refuses.
    if (taille.isEmpty()) return r;
    r->image = QImage(taille, QImage::Format_ARGB32_Premultiplied);
    r->image.setDevicePixelRatio(dpr);
    r->image.fill(Qt::transparent);
    const QRect local(QPoint(0, 0), cible);
    QPainter q(&r->image);
    q.setRenderHint(QPainter::Antialiasing, true);
    for (const AnnotationStroke& t : strokes) {
        // Tested before each stroke, so a cancelled build stops early and a partly painted picture
        // is never returned.
        if (arret != nullptr && arret->cancelled()) return nullptr;
        paintStroke(q, local, t);
    }
    q.end();
    r->empreintes = empreintesTraits(strokes);
    return r;
}

bool AnnotationLayer::adopterRendu(std::shared_ptr<Rendu> r) const {
    if (!r || r->image.isNull()) return false;
    const std::vector<size_t> empreintes = empreintesTraits(strokes);
    // The picture is compared with its own size and ratio, so only the strokes decide. Whether the
    // size suits the target is checked at the next paint.
    if (prefixeRendu(r.get(), r->image.size(), r->image.devicePixelRatio(), empreintes) < 0) return false;
    rendu = std::move(r);
    return true;
}

size_t AnnotationLayer::empreinte() const {
    size_t h = qHash(strokes.size());
    // Each hash is mixed into the previous result, so the same strokes in another order give
    // another value.
    for (const AnnotationStroke& t : strokes) h = qHashMulti(h, empreinteTrait(t));
    return h;
}

QImage AnnotationLayer::rasterize(int largeur, int hauteur) const {
    // Negative sides are brought to 0, which yields a null image.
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
    // Backwards, because later strokes are painted over earlier ones.
    for (qsizetype s = strokes.size() - 1; s >= 0; --s) {
        const AnnotationStroke& t = strokes[s];
        if (t.points.isEmpty()) continue;
        // With width 1 and a tolerance of 0.01, the reach is 0.00225 + 0.01 = 0.01225. It is
        // squared below so that no square root is needed per segment.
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
            // u is the place of the nearest point along the segment, clamped so that the ends
            // count as round caps. For a segment from (0, 0) to (0.5, 0) and p at (0.25, 0.01), u
            // is 0.125 / 0.25 = 0.5 and the distance 0.01. Two identical successive points have
            // length 0, and u = 0 avoids dividing by it.
            const double u = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / l2, 0.0, 1.0) : 0.0;
            const QPointF d = p - (a + u * ab);
            if (QPointF::dotProduct(d, d) <= portee2) return int(s);
        }
    }
    return -1;
}

void AnnotationLayer::removeStroke(int i) {
    if (i >= 0 && i < strokes.size()) strokes.removeAt(i);
}

}  // namespace vantorel

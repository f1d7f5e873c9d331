// The heal overlay: detected dust circles, each spot with its source and
// link (the selected one outlined, with handles), and the stroke being
// painted.

#include "ui/develop/tools/correcteur/outil_correcteur.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/tools/correcteur/repere_correcteur.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QColor avecAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The stroke's points on screen, one polyline per run of points that map (a
// point that does not map breaks the path). `decalage` shifts every base
// point first; repeated points are dropped.
template <typename Points, typename VersEcran>
std::vector<QPolygonF> cheminTrait(const Points& points, QPointF decalage, const VersEcran& versEcran) {
    std::vector<QPolygonF> morceaux(1);
    for (const auto& k : points) {
        QPointF e;
        if (!versEcran(QPointF(k.x + decalage.x(), k.y + decalage.y()), &e)) {
            if (!morceaux.back().isEmpty()) morceaux.emplace_back();
            continue;
        }
        if (morceaux.back().isEmpty() || morceaux.back().last() != e) morceaux.back().append(e);
    }
    if (morceaux.back().isEmpty()) morceaux.pop_back();
    return morceaux;
}

// The border of the band a polyline covers with round caps and joins, `h`
// from its centre line: both sides offset along the vertex normals, joined
// by half circles at the ends. Drawn with a thin pen it outlines the band
// without the inner edges of each segment (tight turns may leave a small
// loop inside).
QPainterPath bordBande(const QPolygonF& l, double h) {
    QPainterPath bord;
    const int n = int(l.size());
    if (n == 1) {
        bord.addEllipse(l.first(), h, h);
        return bord;
    }
    const auto normale = [&](int i) {  // of segment i -> i + 1
        const QPointF d = l[i + 1] - l[i];
        const double len = std::hypot(d.x(), d.y());
        return QPointF(-d.y() / len, d.x() / len);
    };
    std::vector<QPointF> nv(static_cast<size_t>(n));
    nv[0] = normale(0);
    nv[size_t(n - 1)] = normale(n - 2);
    for (int i = 1; i < n - 1; ++i) {
        const QPointF a = normale(i - 1), b = normale(i);
        const QPointF m = a + b;
        const double len = std::hypot(m.x(), m.y());
        nv[size_t(i)] = len > 1e-6 ? m / len : a;
    }
    constexpr int kPasCap = 12;
    const auto cap = [&](const QPointF& centre, const QPointF& nrm, const QPointF& dir) {
        for (int k = 1; k < kPasCap; ++k) {
            const double t = M_PI * k / kPasCap;
            bord.lineTo(centre + h * (nrm * std::cos(t) + dir * std::sin(t)));
        }
    };
    bord.moveTo(l[0] + h * nv[0]);
    for (int i = 1; i < n; ++i) bord.lineTo(l[i] + h * nv[size_t(i)]);
    const QPointF fin(nv[size_t(n - 1)].y(), -nv[size_t(n - 1)].x());  // forward direction
    cap(l[n - 1], nv[size_t(n - 1)], fin);
    for (int i = n - 1; i >= 0; --i) bord.lineTo(l[i] - h * nv[size_t(i)]);
    const QPointF debut(-nv[0].y(), nv[0].x());  // backward direction
    cap(l[0], -nv[0], debut);
    bord.closeSubpath();
    return bord;
}

// A pen wider than a pixel goes through the rasteriser's slow stroker (about
// 10 ms for a long stroke at 2560 x 1440): the border is drawn with one-pixel
// pens instead, side by side across `largeur`.
void peindreContourTrait(QPainter& p, const std::vector<QPolygonF>& morceaux, double rayonEcran,
                         const QColor& couleur, double largeur, Qt::PenStyle style) {
    const double h = std::max(2.0 * rayonEcran, 2.0) / 2.0;
    const int passes = largeur > 1.0 ? 2 : 1;
    const double ecart = passes == 2 ? (largeur - 1.0) / 2.0 : 0.0;
    QPen stylo(couleur, 1.0, style, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF& l : morceaux)
        for (int k = 0; k < passes; ++k) p.drawPath(bordBande(l, h + (k == 0 ? -ecart : ecart)));
}

struct PointBase {
    double x;
    double y;
};

}  // namespace

void OutilCorrecteur::paintHealOverlay(QPainter& p, const QRect& zone) const {
    if (zone.isEmpty()) return;
    const RepereCorrecteur r = repere();
    const auto versEcran = [&r](const QPointF& q, QPointF* e) { return r.versEcran(q, e); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double aspect = r.aspect();
    const QColor accent = theme::detail::gJetons.acc;
    const PoussieresCorrecteur& poussieres = *poussieres_;

    // Dust candidates of the open photo: kept solid, dropped dashed.
    if (poussieres.candidatesDeLaPhoto()) {
        const std::vector<engine::HealSpot>& candidats = poussieres.poussieresCandidates();
        const std::vector<bool>& gardes = poussieres.poussieresGardees();
        p.setBrush(Qt::NoBrush);
        const QPen garde(accent, 2);
        const QPen ecarte(QColor(220, 220, 220, 180), 2, Qt::DashLine);
        for (size_t i = 0; i < candidats.size(); ++i) {
            const engine::HealSpot& s = candidats[i];
            QPointF c;
            double rayon = 0.0;
            if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
            p.setPen(i < gardes.size() && gardes[i] ? garde : ecarte);
            const double rr = std::max(rayon, 8.0);
            p.drawEllipse(c, rr, rr);
        }
    }

    const auto& spots = session().params().heals;
    const int sel = selection_;
    const QPen lien(QColor(255, 255, 255, 150), 1, Qt::DotLine);
    for (int i = 0; i < int(spots.size()); ++i) {
        const engine::HealSpot& s = spots[size_t(i)];
        QPointF c;
        double rayon = 0.0;
        if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
        const bool choisi = i == sel;
        const QColor cible = avecAlpha(accent, choisi ? 240 : 140);
        const QColor source(120, 200, 255, choisi ? 235 : 130);
        QPointF cs;
        double rs = 0.0;
        const bool avecSource =
            s.mode != 2 && r.cercle(QPointF(s.cx + s.dx, s.cy + s.dy / aspect), s.radius, &cs, &rs);
        if (!choisi) {
            QPointF point = c;
            if (!s.stroke.empty()) {
                const engine::HealStrokePoint& m = s.stroke[s.stroke.size() / 2];
                if (!r.versEcran(QPointF(m.x, m.y), &point)) point = c;
            }
            p.setPen(Qt::NoPen);
            p.setBrush(cible);
            p.drawEllipse(point, 3.0, 3.0);
            continue;
        }
        p.setBrush(Qt::NoBrush);
        if (s.stroke.empty()) {
            if (avecSource) {
                p.setPen(QPen(source, 1.5, Qt::DashLine));
                p.drawEllipse(cs, rs, rs);
                p.setPen(lien);
                p.drawLine(cs, c);
            }
            p.setPen(QPen(cible, 2));
            p.drawEllipse(c, rayon, rayon);
        } else {
            if (s.mode != 2) {
                peindreContourTrait(p, cheminTrait(s.stroke, QPointF(s.dx, s.dy / aspect), versEcran), rayon,
                                    source, 1.5, Qt::DashLine);
                if (avecSource) {
                    p.setPen(lien);
                    p.drawLine(cs, c);
                }
            }
            peindreContourTrait(p, cheminTrait(s.stroke, QPointF(), versEcran), rayon, cible, 2.0, Qt::SolidLine);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRect(QRectF(c.x() - 4.0, c.y() - 4.0, 8.0, 8.0));
        if (avecSource) {
            p.setBrush(source);
            p.drawRect(QRectF(cs.x() - 4.0, cs.y() - 4.0, 8.0, 8.0));
        }
    }

    // The stroke being painted.
    const QList<QPointF>& trait = trait_;
    if (traitEnCours_ && !trait.isEmpty()) {
        const double taille = page_.tailleRetouche != nullptr ? page_.tailleRetouche->value() / 100.0 : 0.02;
        QPointF c;
        double rayon = 0.0;
        if (!r.cercle(trait.first(), taille, &c, &rayon)) rayon = 0.0;
        std::vector<PointBase> points;
        points.reserve(size_t(trait.size()));
        for (const QPointF& q : trait) points.push_back({q.x(), q.y()});
        peindreContourTrait(p, cheminTrait(points, QPointF(), versEcran), rayon, avecAlpha(accent, 200), 1.4,
                            Qt::SolidLine);
    }
    p.restore();
}

}  // namespace vantorel

// The heal overlay: detected dust circles, each spot with its source and
// link (the selected one outlined, with handles), and the stroke being
// painted.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_correcteur.h"
#include "ui/develop/pages_outils.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

#include "ui/develop/tools/outil_correcteur.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Draws the heal overlay in three layers: the dust candidates, the spots of the session
// parameters, then the stroke under the brush. Positions are stored as fractions of the base
// image, and the mapper from repereCorrecteur() turns them into screen points and radii; whatever
// it can't map is left out or replaced by a simpler mark. Strokes go through cheminTrait() for
// their path and contourTrait() for the outline around it. The painting changes no state of the
// view and restores the painter at the end.
QColor avecAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The stroke's points on screen joined into sub-paths; a point that does not
// map breaks the path. `decalage` shifts every base point first.
template <typename Points, typename VersEcran>
QPainterPath cheminTrait(const Points& points, QPointF decalage, const VersEcran& versEcran) {
    // A point that fails to map closes the current run, and the next good one starts a new
    // sub-path with moveTo. Without this, a straight line would cross the gap.
    QPainterPath chemin;
    bool ouvert = false;
    for (const auto& k : points) {
        QPointF e;
        if (!versEcran(QPointF(k.x + decalage.x(), k.y + decalage.y()), &e)) {
            ouvert = false;
            continue;
        }
        if (ouvert)
            chemin.lineTo(e);
        else
            chemin.moveTo(e);
        ouvert = true;
    }
    return chemin;
}

// Returns the outline of the band a round brush leaves along the path, ready to be drawn with a
// thin pen. The band is twice the radius wide and at least 2 pixels: a radius of 12 gives 24, a
// radius of 0 gives 2.
QPainterPath contourTrait(const QPainterPath& chemin, double rayonEcran) {
    QPainterPathStroker s;
    s.setWidth(std::max(2.0 * rayonEcran, 2.0));
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(chemin);
}

// Gives the live stroke plain x and y fields, as cheminTrait() reads fields while QPointF offers
// methods.
struct PointBase {
    double x;
    double y;
};

}  // namespace

void DevelopView::paintHealOverlay(QPainter& p, const QRect& zone) const {
    if (zone.isEmpty()) return;
    const RepereCorrecteur r = repereCorrecteur();
    const auto versEcran = [&r](const QPointF& q, QPointF* e) { return r.versEcran(q, e); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double aspect = r.aspect();
    const QColor accent = theme::detail::gJetons.acc;
    // The candidates' generation starts at kAucune and must equal the open photo's, so results
    // tied to another photo are not drawn even if they are still stored.
    const EtatCorrecteurVue& e = etatCorrecteur();

    // Dust candidates of the open photo: kept solid, dropped dashed.
    if (e.generationResultats == session_.photoGen()) {
        p.setBrush(Qt::NoBrush);
        const QPen garde(accent, 2);
        const QPen ecarte(QColor(220, 220, 220, 180), 2, Qt::DashLine);
        for (size_t i = 0; i < e.candidats.size(); ++i) {
            const engine::HealSpot& s = e.candidats[i];
            QPointF c;
            double rayon = 0.0;
            if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
            // A candidate without an entry in gardes counts as dropped.
            p.setPen(i < e.gardes.size() && e.gardes[i] ? garde : ecarte);
            // Tiny dust still gets a circle of 8 pixels radius, so it can be seen.
            const double rr = std::max(rayon, 8.0);
            p.drawEllipse(c, rr, rr);
        }
    }

    const auto& spots = session_.params().heals;
    const int sel = correcteur_->selection();
    const QPen lien(QColor(255, 255, 255, 150), 1, Qt::DotLine);
    for (int i = 0; i < int(spots.size()); ++i) {
        const engine::HealSpot& s = spots[size_t(i)];
        QPointF c;
        double rayon = 0.0;
        // A spot whose centre circle does not map is skipped whole, its stroke included.
        if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
        const bool choisi = i == sel;
        const QColor cible = avecAlpha(accent, choisi ? 240 : 140);
        const QColor source(120, 200, 255, choisi ? 235 : 130);
        QPointF cs;
        double rs = 0.0;
        // Mode 2 has no source to show. The vertical offset is divided by the aspect before it
        // joins cy: with an aspect of 1.5, a dy of 0.03 moves the source by 0.02.
        const bool avecSource =
            s.mode != 2 && r.cercle(QPointF(s.cx + s.dx, s.cy + s.dy / aspect), s.radius, &cs, &rs);
        // Unselected spots are reduced to a dot, on the stroke's middle point if that maps and on
        // the centre otherwise.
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
            const QPainterPath contour = contourTrait(cheminTrait(s.stroke, QPointF(), versEcran), rayon);
            if (s.mode != 2) {
                const QPainterPath decale =
                    contourTrait(cheminTrait(s.stroke, QPointF(s.dx, s.dy / aspect), versEcran), rayon);
                p.setPen(QPen(source, 1.5, Qt::DashLine));
                p.drawPath(decale);
                // The shifted outline is drawn point by point and can appear even when the source
                // circle does not map; the link and the source handle need that circle's centre.
                if (avecSource) {
                    p.setPen(lien);
                    p.drawLine(cs, c);
                }
            }
            p.setPen(QPen(cible, 2));
            p.drawPath(contour);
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
    const QList<QPointF>& trait = correcteur_->trait();
    if (correcteur_->traitEnCours() && !trait.isEmpty()) {
        // The slider holds a percentage, so 3.5 becomes a radius of 0.035; without a slider the
        // radius is 0.02.
        const double taille = pages_->tailleRetouche != nullptr ? pages_->tailleRetouche->value() / 100.0 : 0.02;
        QPointF c;
        double rayon = 0.0;
        // The first point alone sets the screen radius for the whole stroke. If it does not map,
        // the radius is 0 and the outline falls back to the 2 pixel band.
        if (!r.cercle(trait.first(), taille, &c, &rayon)) rayon = 0.0;
        std::vector<PointBase> points;
        points.reserve(size_t(trait.size()));
        for (const QPointF& q : trait) points.push_back({q.x(), q.y()});
        p.setPen(QPen(avecAlpha(accent, 200), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(contourTrait(cheminTrait(points, QPointF(), versEcran), rayon));
    }
    p.restore();
}

}  // namespace vantorel

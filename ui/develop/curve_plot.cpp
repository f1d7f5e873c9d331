/*
 * Draws an editable tone curve over its histograms and turns mouse gestures into changes of
 * points_. Setters and mouse handlers change the state, mark what has gone stale in tables_ and
 * call update(); paintEvent() then rebuilds the stale parts, so several changes between two paints
 * cost one rebuild. Two cached images hold what lies under the curve, while the curve, its points
 * and the drag readout are drawn afresh at each paint. A gesture runs press, move, release, with
 * actif_, glisse_ and deplace_ carrying its state from one handler to the next.
 */
#include "ui/develop/curve_plot.h"

#include "engine/ops/tone_color/curve_tables.h"
#include "platform/fenetre_native.h"
#include "ui/develop/trace_calque.h"
#include "ui/shell/widgets/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantorel {

namespace {

// Fixed tone-channel colours of the colour histograms.
const QColor kCanauxCourbe[3] = {QColor(224, 90, 92), QColor(104, 190, 110), QColor(96, 150, 236)};

QColor alphaCourbe(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// Decodes one 8-bit sRGB component to linear light, 0..1. Level 10 (0.0392) still takes the
// straight segment, level 11 the power curve.
double lineariserCourbe(int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// min(max(v, 0) / reference, 1) for every bin; empty without a positive
// reference.
std::vector<float> normaliserCourbe(const std::vector<float>& bins, double reference) {
    std::vector<float> sortie;
    // Written as a negation so that a NaN reference is refused too. Fewer than two bins leave no
    // segment to draw.
    if (bins.size() < 2 || !(reference > 0)) return sortie;
    sortie.reserve(bins.size());
    for (float v : bins) sortie.push_back(float(std::min(std::max(double(v), 0.0) / reference, 1.0)));
    return sortie;
}

// The area under a histogram, one pixel column at a time (the bins joined
// by straight lines), inside the plot's rounded frame.
void remplirHistogrammeCourbe(QImage& calque, const std::vector<float>& h, const QColor& couleur, const QRectF& cadre) {
    if (h.size() < 2) return;
    // The frame is square, so its width s also serves as the height of a full bin.
    const double s = cadre.width(), gauche = cadre.left(), bas = cadre.top() + s;
    const double n1 = double(h.size() - 1);
    tracecalque::remplirColonnes(
        calque, gauche, gauche + s, bas,
        [&](double x) {
            const double t = std::clamp((x - gauche) / s, 0.0, 1.0) * n1;
            // The cap keeps i + 1 inside the bins at the right edge: with 256 bins, t = 255 gives
            // i = 254 and f = 1, which reads h[255].
            const std::size_t i = std::min(std::size_t(t), h.size() - 2);
            const double f = t - double(i);
            return (double(h[i]) * (1 - f) + double(h[i + 1]) * f) * s;
        },
        couleur, cadre, 5);
}

}  // namespace

// Paint caches, kept apart from the widget's own state. An empty principale means that the main
// curve's table must be built again.
struct CurvePlot::Tables {
    std::optional<engine::CurveLut> principale;
    std::vector<engine::CurveLut> superposees;  // one per overlay, empty for those under two points
    // Everything under the main curve (background, histograms, grid,
    // diagonal, frame, overlays), painted again only when one of them, the
    // size or the theme changes: a drag repaints the curve and its points.
    QImage calque;
    bool calqueAJour = false;
    // What lies over the histograms (grid, diagonal, frame, overlays), kept
    // when only the histograms change.
    QImage dessus;
    // Looked at only when calqueAJour is false, so whoever clears this flag must clear calqueAJour
    // as well or the change stays unseen.
    bool dessusAJour = false;
    // The theme state the layers were painted with, compared with the current one at each paint.
    int mode = -1;
    bool verre = false;
    QColor fond, cadre;
};

CurvePlot::CurvePlot(QWidget* parent) : QWidget(parent), tables_(std::make_unique<Tables>()) {
    // Only a starting height: resizeEvent() makes it follow the width.
    setFixedHeight(236);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::NoContextMenu);
    setToolTip(tr("Cliquez pour ajouter un point. Clic droit retire le point le plus proche. "
                  "Double-cliquez le titre de la section pour réinitialiser la courbe."));
    points_ = {{0, 0}, {255, 255}};
}

// Defined here because the unique_ptr needs the complete Tables type to destroy it.
CurvePlot::~CurvePlot() = default;

QSize CurvePlot::sizeHint() const { return {236, 236}; }

// To be called after each change to points_, otherwise the old curve stays on screen. The cached
// layers stay valid, as they do not contain the main curve.
void CurvePlot::pointsChanges() { tables_->principale.reset(); }

void CurvePlot::setPoints(const std::vector<engine::CurvePoint>& points) {
    points_ = points.size() < 2 ? std::vector<engine::CurvePoint>{{0, 0}, {255, 255}} : points;
    // An old index could name another point in the new list. With -1, the remaining moves of a
    // drag in progress are ignored, so an owner that calls setPoints() in answer to edited() stops
    // the drag.
    actif_ = -1;
    pointsChanges();
    update();
}

void CurvePlot::setChannelColor(const QColor& couleur) {
    couleurCanal_ = couleur;
    // The histogram fill is tinted with this colour through couleurTrace().
    tables_->calqueAJour = false;
    tables_->dessusAJour = false;
    update();
}

void CurvePlot::definirHistogramme(const std::vector<float>& h) {
    histogramme_.clear();
    tables_->calqueAJour = false;
    if (h.size() >= 2) {
        double reference = 0;
        // The first and last bins are left out so that a spike of clipped values does not flatten
        // the rest: {100, 5, 10, 2} has reference 10 and becomes {1, 0.5, 1, 0.2}.
        if (h.size() > 2) reference = *std::max_element(h.begin() + 1, h.end() - 1);
        // With no inner bin, or only empty ones, the end bins set the scale. If they are zero too,
        // the result is empty and nothing is drawn.
        if (h.size() == 2 || reference <= 0) reference = *std::max_element(h.begin(), h.end());
        histogramme_ = normaliserCourbe(h, reference);
    }
    update();
}

void CurvePlot::definirHistogrammesCouleur(const std::array<std::vector<float>, 3>& h) {
    for (auto& c : histogrammesCouleur_) c.clear();
    tables_->calqueAJour = false;
    // One reference for the three channels keeps their heights comparable: inner peaks of 50, 100
    // and 25 reach 0.5, 1 and 0.25.
    double reference = 0;
    bool interieur = false;
    for (const auto& c : h)
        if (c.size() >= 3) {
            reference = std::max(reference, double(*std::max_element(c.begin() + 1, c.end() - 1)));
            interieur = true;
        }
    // The same fallback to the end bins as in definirHistogramme(), taken only when no channel has
    // a positive inner bin.
    if (!interieur || reference <= 0) {
        reference = 0;
        for (const auto& c : h)
            if (!c.empty()) reference = std::max(reference, double(*std::max_element(c.begin(), c.end())));
    }
    for (int k = 0; k < 3; ++k) histogrammesCouleur_[k] = normaliserCourbe(h[k], reference);
    update();
}

void CurvePlot::definirCourbesSuperposees(std::vector<CourbeSuperposee> courbes) {
    superposees_ = std::move(courbes);
    tables_->superposees.clear();
    tables_->calqueAJour = false;
    tables_->dessusAJour = false;
    // Pushes an entry even for an unusable overlay, so that both lists keep the same indices for
    // peindreDessus().
    for (const CourbeSuperposee& c : superposees_)
        tables_->superposees.push_back(c.points.size() >= 2 ? engine::buildCurveLut(c.points) : engine::CurveLut{});
    update();
}

// ---- Geometry

QRectF CurvePlot::plotRect() const {
    // The side depends on the width alone and relies on resizeEvent() keeping the widget square. A
    // 236 px square gives a side of 216 px starting at 10; below 100 px wide the side stays at 80.
    const double s = std::max(width() - 20, 80);
    return {(width() - s) / 2.0, (height() - s) / 2.0, s, s};
}

QPointF CurvePlot::toScreen(double x, double y) const {
    const QRectF r = plotRect();
    // Widget y grows downwards, hence the subtraction from the bottom edge. In a 236 px square,
    // (0, 0) lands on (10, 226) and (255, 255) on (226, 10).
    return {r.left() + std::clamp(x / 255.0, 0.0, 1.0) * r.width(),
            r.top() + r.height() - std::clamp(y / 255.0, 0.0, 1.0) * r.height()};
}

QPointF CurvePlot::fromScreen(const QPointF& p) const {
    const QRectF r = plotRect();
    const double d = std::max(r.width(), 1.0);
    // The clamp lets a drag go on outside the frame, the point then staying at the border value.
    return {std::clamp((p.x() - r.left()) / d * 255.0, 0.0, 255.0),
            std::clamp((r.top() + r.height() - p.y()) / d * 255.0, 0.0, 255.0)};
}

int CurvePlot::hitTestPoint(const QPointF& p) const {
    for (int i = 0; i < int(points_.size()); ++i) {
        const QPointF e = toScreen(points_[i].x, points_[i].y);
        // The reach is wider than the drawn dot; on a 216 px side, 9 px is about 10.6 curve units.
        // Where points overlap, the lowest index wins.
        if (std::hypot(e.x() - p.x(), e.y() - p.y()) <= 9.0) return i;
    }
    return -1;
}

// There is no distance limit, so a right press anywhere in the widget finds a point as soon as an
// inner one exists. Squared distances are enough for comparing, and a tie keeps the lower index.
int CurvePlot::pointInterieurLePlusProche(const QPointF& p) const {
    if (points_.size() < 3) return -1;
    int meilleur = -1;
    double distance = 0;
    for (int i = 1; i + 1 < int(points_.size()); ++i) {
        const QPointF e = toScreen(points_[i].x, points_[i].y);
        const double d = (e.x() - p.x()) * (e.x() - p.x()) + (e.y() - p.y()) * (e.y() - p.y());
        if (meilleur < 0 || d < distance) {
            meilleur = i;
            distance = d;
        }
    }
    return meilleur;
}

QColor CurvePlot::fondZone() { return theme::detail::gJetons.deep; }

QColor CurvePlot::encreOpposee(const QColor& fond) {
    const QColor c = fond.toRgb();
    const double l =
        0.2126 * lineariserCourbe(c.red()) + 0.7152 * lineariserCourbe(c.green()) + 0.0722 * lineariserCourbe(c.blue());
    // Picks the light ink on dark backgrounds and the dark ink on others, by relative luminance:
    // grey 117 (0.178) gets the light one, grey 118 (0.181) the dark one.
    return l < 0.18 ? QColor(240, 237, 230) : QColor(22, 34, 63);
}

QColor CurvePlot::couleurTrace() const { return couleurCanal_.isValid() ? couleurCanal_ : encreOpposee(fondZone()); }

// ---- Editing

void CurvePlot::emettreEditionCoalescee() {
    // Limits the rate of edited() without losing the last position. If the signal last went out at
    // 0 ms and moves come at 5, 8 and 12 ms, the first starts an 11 ms timer, the others return,
    // and one edited() leaves at about 16 ms. The owner reads points() at that time, so it gets
    // the newest values. With this as context, the timer does nothing once the widget is
    // destroyed.
    if (horlogeEdition_.isValid() && horlogeEdition_.elapsed() <= 15) {
        if (editionEnAttente_) return;
        editionEnAttente_ = true;
        QTimer::singleShot(int(16 - horlogeEdition_.elapsed()), this, [this] {
            editionEnAttente_ = false;
            horlogeEdition_.restart();
            emit edited();
        });
        return;
    }
    horlogeEdition_.restart();
    emit edited();
}

// The index must be that of an inner point, which both callers check; the curve thus keeps its two
// ends.
void CurvePlot::retirer(int index) {
    points_.erase(points_.begin() + index);
    pointsChanges();
    actif_ = -1;
    // Ends any drag, so that the button release that follows does not emit a second committed().
    glisse_ = false;
    deplace_ = false;
    update();
    // Signals go out last, when the state is consistent, since a slot may call back into the
    // widget.
    emit edited();
    emit committed();
}

void CurvePlot::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (e->button() == Qt::RightButton) {
        const int i = pointInterieurLePlusProche(p);
        if (i >= 0) retirer(i);
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const int touche = hitTestPoint(p);
    if (touche >= 0) {
        actif_ = touche;
        glisse_ = true;
        // Taking a point is not yet an edit: a click without a move emits nothing.
        deplace_ = false;
        update();
        return;
    }
    const QPointF c = fromScreen(p);
    const int n = int(points_.size());
    // Finds the index to insert at, which keeps the points sorted by x: before the first inner
    // point at or right of the click, otherwise just before the last point.
    int indice = n - 1;
    if (n < 3) {
        indice = 1;
    } else {
        for (int i = 1; i <= n - 2; ++i)
            if (points_[i].x >= c.x()) {
                indice = i;
                break;
            }
    }
    // A new point stays at least one unit from both neighbours. Between 100 and 102 only 101 is
    // possible; between 100 and 101 there is no room and the press changes nothing.
    const double bas = points_[indice - 1].x + 1, haut = points_[indice].x - 1;
    if (bas > haut) return;
    points_.insert(points_.begin() + indice, engine::CurvePoint{std::clamp(c.x(), bas, haut), c.y()});
    pointsChanges();
    actif_ = indice;
    glisse_ = true;
    // The insertion is already an edit, so the release must emit committed() even if the mouse
    // never moved.
    deplace_ = true;
    update();
    emit edited();
}

void CurvePlot::mouseMoveEvent(QMouseEvent* e) {
    // The index is checked again because the list can be replaced during a drag.
    if (!glisse_ || actif_ < 0 || actif_ >= int(points_.size())) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    const QPointF c = fromScreen(e->position());
    engine::CurvePoint& pt = points_[actif_];
    pt.y = c.y();
    // The ends are pinned to 0 and 255 so the curve spans the whole input range. An inner point
    // between neighbours at 50 and 80 moves within 51..79: it cannot pass them, and actif_ keeps
    // naming the same point.
    if (actif_ == 0)
        pt.x = 0;
    else if (actif_ == int(points_.size()) - 1)
        pt.x = 255;
    else
        pt.x = std::clamp(c.x(), points_[actif_ - 1].x + 1, points_[actif_ + 1].x - 1);
    deplace_ = true;
    pointsChanges();
    update();
    emettreEditionCoalescee();
}

void CurvePlot::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !glisse_) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // Saved before the reset, so that committed() goes out only once the gesture has been fully
    // cleared.
    const bool aValider = deplace_;
    glisse_ = false;
    deplace_ = false;
    actif_ = -1;
    update();
    if (aValider) emit committed();
}

void CurvePlot::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    const int i = hitTestPoint(e->position());
    // The end points are refused, as a curve needs both.
    if (i >= 1 && i <= int(points_.size()) - 2) retirer(i);
}

void CurvePlot::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    tables_->calqueAJour = false;
    tables_->dessusAJour = false;
    // Setting the height causes another resize event; the comparison with the width ends the
    // recursion there.
    if (width() >= 1 && height() != width()) setFixedHeight(width());
}

// ---- Paint

void CurvePlot::peindreCalque(QImage& calque) const {
    const theme::Jetons& j = theme::detail::gJetons;
    const int mode = theme::detail::gTheme;
    const QRectF r = plotRect();
    const QColor trace = couleurTrace();
    // Straight into the layer: QPainter hands tall fills to its threads.
    QColor fond = j.deep;
    // This condition must match verreActif in paintEvent(), which decides from it whether the
    // layer is stale.
    if (mode == 1 && theme::detail::gVerre && !verre::detail::gOpaque) fond.setAlphaF(0.35f);
    // One pixel larger on each side, so that the background reaches under the frame stroked along
    // the edge of r.
    const QRectF fondCadre = r.adjusted(-1, -1, 1, 1);
    tracecalque::remplirColonnes(
        calque, fondCadre.left(), fondCadre.right(), fondCadre.bottom(), [&](double) { return fondCadre.height(); },
        fond, fondCadre, 5);
    // The fills are translucent and written after the background, so overlapping histograms blend.
    remplirHistogrammeCourbe(calque, histogramme_, alphaCourbe(trace, 0.16), r);
    for (int k = 0; k < 3; ++k) remplirHistogrammeCourbe(calque, histogrammesCouleur_[k], alphaCourbe(kCanauxCourbe[k], 0.16), r);
}

// Expects p to be open on dessus itself, since both are drawn into. The order of the calls is the
// stacking order, overlays last.
void CurvePlot::peindreDessus(QPainter& p, QImage& dessus) const {
    const theme::Jetons& j = theme::detail::gJetons;
    const int mode = theme::detail::gTheme;
    const QRectF r = plotRect();
    const double s = r.width(), gauche = r.left(), haut = r.top(), bas = r.top() + s, droite = r.left() + s;
    const QColor encre = encreOpposee(fondZone());
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor grille = mode == 0 ? QColor(255, 255, 255, 16) : mode == 1 ? QColor(255, 255, 255, 23) : QColor(0, 0, 0, 23);
    tracecalque::Polyligne trait;
    for (int k = 1; k <= 3; ++k) {
        // Quarter lines: a side of 216 starting at 10 puts them at 64, 118 and 172.
        const double x = gauche + s * k / 4.0, y = haut + s * k / 4.0;
        trait.tracer(dessus, QPolygonF({QPointF(x, haut), QPointF(x, bas)}), 1, false, grille);
        trait.tracer(dessus, QPolygonF({QPointF(gauche, y), QPointF(droite, y)}), 1, false, grille);
    }
    p.setPen(QPen(alphaCourbe(encre, 0.45), 1, Qt::DashLine));
    // The diagonal is the identity curve, where output equals input.
    p.drawLine(QPointF(gauche, bas), QPointF(droite, haut));
    p.setPen(QPen(mode == 0 ? j.raised : grille, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 5, 5);

    for (std::size_t i = 0; i < superposees_.size() && i < tables_->superposees.size(); ++i)
        if (superposees_[i].points.size() >= 2)
            trait.tracer(dessus, courbeEchantillonnee(tables_->superposees[i]), 1.2, false,
                         alphaCourbe(superposees_[i].couleur, 0.85));
}

QPolygonF CurvePlot::courbeEchantillonnee(const engine::CurveLut& table) const {
    const QRectF r = plotRect();
    const double s = r.width(), gauche = r.left(), bas = r.top() + s;
    // About one segment per pixel of width: a side of 216 gives 217 vertices, both ends included.
    const int n = std::max(2, int(s));
    QPolygonF ligne;
    ligne.reserve(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double t = double(k) / n;
        ligne.append(QPointF(gauche + t * s, bas - double(engine::sampleLut(table, float(t))) * s));
    }
    return ligne;
}

void CurvePlot::peindreCourbeEchantillonnee(QPainter& p, const engine::CurveLut& table, const QPen& stylo) const {
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(courbeEchantillonnee(table));
}

void CurvePlot::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    const int mode = theme::detail::gTheme;
    const QRectF r = plotRect();
    const double s = r.width(), gauche = r.left(), haut = r.top();
    const QColor trace = couleurTrace();
    QPainter p(this);

    Tables& t = *tables_;
    const bool verreActif = mode == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
    const qreal ratio = devicePixelRatioF();
    // The theme is read from globals, so a change is noticed here by comparison. Any further theme
    // value used in the two layers must be recorded and compared as well. The size test also
    // catches a move to a screen with another pixel ratio.
    if (t.mode != mode || t.verre != verreActif || t.fond != j.deep || t.cadre != j.raised ||
        t.calque.size() != size() * ratio) {
        t.calqueAJour = false;
        t.dessusAJour = false;
    }
    if (!t.calqueAJour) {
        if (!t.dessusAJour) {
            // Allocated in device pixels, with the ratio set on the image so that drawing still
            // uses widget coordinates.
            t.dessus = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            t.dessus.setDevicePixelRatio(ratio);
            t.dessus.fill(Qt::transparent);
            QPainter pd(&t.dessus);
            peindreDessus(pd, t.dessus);  // the painter and the direct lines write in turn
            t.dessusAJour = true;
        }
        t.calque = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        t.calque.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised pixels, so it must be cleared before anything is
        // blended into it.
        t.calque.fill(Qt::transparent);
        peindreCalque(t.calque);
        // dessus stays a separate image, which lets new histograms be painted beneath it without
        // redrawing the grid and overlays.
        tracecalque::composerPar(t.calque, t.dessus);
        t.calqueAJour = true;
        t.mode = mode;
        t.verre = verreActif;
        t.fond = j.deep;
        t.cadre = j.raised;
    }
    p.drawImage(QPointF(0, 0), t.calque);

    p.setRenderHint(QPainter::Antialiasing, true);
    // Built at the first paint after a change, so moves that arrive between two paints share one
    // build.
    if (!t.principale) t.principale = engine::buildCurveLut(points_);
    peindreCourbeEchantillonnee(p, *t.principale, QPen(trace, mode == 0 ? 1.8 : 1.5));

    // The outline in the background colour sets the dots off from the curve beneath them.
    p.setPen(QPen(j.deep, 1.5));
    for (int i = 0; i < int(points_.size()); ++i) {
        const bool actif = i == actif_;
        p.setBrush(actif ? j.acc : trace);
        const double rayon = actif ? 5.5 : 4.0;
        p.drawEllipse(toScreen(points_[i].x, points_[i].y), rayon, rayon);
    }

    // The readout shows only during a drag. Rounding is for display alone: an input of 63.6 reads
    // 64 while the point keeps its fraction.
    if (glisse_ && actif_ >= 0 && actif_ < int(points_.size())) {
        QFont police = p.font();
        police.setPointSize(10);
        p.setFont(police);
        p.setPen(j.txtdim);
        p.drawText(QRectF(gauche + 6, haut + 4, s - 12, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("Entrée %1\u00a0· Sortie %2")
                       .arg(std::lround(points_[actif_].x))
                       .arg(std::lround(points_[actif_].y)));
    }
}

}  // namespace vantorel

#include "moc_curve_plot.cpp"

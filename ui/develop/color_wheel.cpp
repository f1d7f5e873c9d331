// The colour-grading wheel.

#include "ui/develop/color_wheel.h"

#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/theme.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

// Turns pointer positions into a hue and an amount, and paints the disc with a handle at the
// matching place. setFromPos() and positionPoint() are inverses over teinte_ and saturation_, so
// both must keep the same centre, radius and upward y axis. Mouse edits emit changed(), and a
// release or double click adds committed(); setValues() writes the same state silently, so values
// can be loaded without looking like an edit. Painting and colour sampling share one disc picture,
// cached until the size changes.
ColorWheel::ColorWheel(QWidget* parent) : QWidget(parent) {
    setFixedSize(104, 104);
    setCursor(Qt::CrossCursor);
    setToolTip(tr("Glissez pour régler teinte et saturation, double-cliquez pour neutraliser."));
}

QSize ColorWheel::sizeHint() const { return {104, 104}; }

void ColorWheel::setValues(double teinte, double saturation) {
    // fmod keeps the sign of its input, so -30 stays -30 and then becomes 330. A tiny negative can
    // round up to exactly 360 after the addition, and a non-finite input gives NaN; the last test
    // sends both to 0.
    double h = std::fmod(teinte, 360.0);
    if (h < 0) h += 360.0;
    if (!std::isfinite(h) || h >= 360.0) h = 0;
    teinte_ = h;
    saturation_ = std::isfinite(saturation) ? std::clamp(saturation, 0.0, 100.0) : 0.0;
    update();
}

QRectF ColorWheel::boite() const {
    const double m = std::min(width(), height());
    return {(width() - m) / 2.0, (height() - m) / 2.0, m, m};
}

// On the fixed 104-pixel widget this gives 49, the distance that stands for amount 100.
double ColorWheel::rayonDisque() const { return std::min(width(), height()) / 2.0 - 3.0; }

QPointF ColorWheel::positionPoint() const {
    const double t = teinte_ * std::numbers::pi / 180.0;
    const double r = saturation_ / 100.0 * rayonDisque();
    // The sine is negated because widget y grows downwards: hue 90 at amount 100 lands at (52, 3),
    // the top of the disc.
    return QPointF(width() / 2.0, height() / 2.0) + r * QPointF(std::cos(t), -std::sin(t));
}

QColor ColorWheel::couleurSous(const QPointF& point, int rayon) const {
    const QPoint p(int(std::lround(point.x())), int(std::lround(point.y())));
    return ColorLoupe::moyenne(imageDisque(), p, rayon < 0 ? 2 : rayon);
}

QColor ColorWheel::couleurSelectionnee(int rayon) const { return couleurSous(positionPoint(), rayon); }

const QImage& ColorWheel::imageDisque() const {
    const QSize taille = size();
    // An empty size skips the drawing and returns the picture as it stands, null after a resize.
    if (taille.isValid() && !taille.isEmpty() && disque_.size() != taille) {
        disque_ = QImage(taille, QImage::Format_ARGB32);
        disque_.fill(Qt::transparent);
        QPainter p(&disque_);
        p.setRenderHint(QPainter::Antialiasing);
        peindreDisque(p);
    }
    return disque_;
}

void ColorWheel::peindreDisque(QPainter& p) const {
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = rayonDisque();
    QConicalGradient conique(c, 0);
    // Stops sit every 20 degrees; the modulo brings the last one back to hue 0, so the circle
    // closes on red without a seam.
    for (int k = 0; k <= 18; ++k)
        conique.setColorAt(20.0 * k / 360.0, QColor::fromHsvF(float((20 * k) % 360) / 360.0f, 1.0f, 1.0f));
    p.save();
    QPainterPath cercle;
    cercle.addEllipse(c, r, r);
    p.setClipPath(cercle);
    p.fillRect(boite(), conique);
    // White fades from opaque at the centre to clear at the rim, so colour strengthens with
    // distance as the amount does.
    QRadialGradient radial(c, r, c);
    radial.setColorAt(0, QColor(255, 255, 255, 255));
    radial.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(boite(), radial);
    p.restore();
}

void ColorWheel::setFromPos(const QPointF& pos) {
    const double dx = pos.x() - width() / 2.0;
    const double dy = height() / 2.0 - pos.y();
    // atan2 gives -180 to 180, hence the wrap below. On a 104-pixel widget, (52, 27.5) gives dy
    // 24.5, so hue 90 and amount 50. Beyond the rim the amount stays at 100 while the hue keeps
    // following the pointer.
    double h = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (h < 0) h += 360.0;
    if (h >= 360.0) h = 0;
    const double r = rayonDisque();
    teinte_ = h;
    saturation_ = r > 0 ? std::clamp(std::hypot(dx, dy) / r * 100.0, 0.0, 100.0) : 0.0;
    update();
    emit changed();
}

void ColorWheel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    glisse_ = 1;
    setFromPos(event->position());
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event) {
    if (glisse_ == 1) setFromPos(event->position());
}

void ColorWheel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a drag begun by a left press commits.
    if (glisse_ != 1 || event->button() != Qt::LeftButton) return;
    glisse_ = 0;
    emit committed();
}

void ColorWheel::mouseDoubleClickEvent(QMouseEvent*) {
    // The hue is kept. glisse_ is not set here, so the release that ends the double click emits no
    // second committed().
    saturation_ = 0;
    update();
    emit changed();
    emit committed();
}

void ColorWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The cached picture holds the same disc; drawing it avoids two gradient
    // fills per repaint.
    p.drawImage(QPointF(0, 0), imageDisque());
    QColor anneau;
    if (theme::detail::gTheme == 0)
        anneau = theme::detail::gJetons.bordhi;
    else
        anneau = theme::detail::gTheme == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = rayonDisque();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(anneau, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(c, r, r);
    const QPointF q = positionPoint();
    p.setBrush(QColor(20, 20, 22));
    p.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(QRectF(q.x() - 4.5, q.y() - 4.5, 9, 9));
}

void ColorWheel::resizeEvent(QResizeEvent* event) {
    // A null picture makes the next imageDisque() call redraw at the new size.
    disque_ = QImage();
    QWidget::resizeEvent(event);
}

}  // namespace vantorel

#include "moc_color_wheel.cpp"

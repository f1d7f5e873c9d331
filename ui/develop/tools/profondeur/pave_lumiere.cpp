/*
 * Draws and drives a pad on which the user places a light over a depth map. Mouse and keyboard
 * input is turned into a normalised image point, and `deplacerVers` stores it, reads the map's
 * depth there, relights the preview and signals the move. `sourceValidee` follows separately, when
 * a drag ends or after a double-click or arrow key, so an owner can tell live moves from finished
 * ones. `setCarte` and `setReglage` bring state in from the owner without emitting anything, so
 * calling them from a signal handler does not loop. Painting uses the preview already built, and
 * the image rectangle is shared by hit testing, preview and handle so that they line up.
 */
#include "ui/develop/tools/profondeur/pave_lumiere.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "engine/ops/effects/depth_light.h"
#include "ui/develop/tools/profondeur/apercu_lumiere.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The product is computed in `std::size_t` so large dimensions cannot overflow `int`. The cell
// loops index `profondeurs` without further bounds checks, relying on this test.
bool carteUtilisable(const engine::ops::CarteFlou& m) {
    return m.largeur > 0 && m.hauteur > 0 &&
           m.profondeurs.size() == static_cast<std::size_t>(m.largeur) * static_cast<std::size_t>(m.hauteur);
}

// NaN passes through `std::clamp` unchanged, so callers with possibly non-finite values must test
// them first, as `setReglage` does.
double bornerUnite(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

PaveLumiere::PaveLumiere(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lumierePave"));
    // Focus by click as well as by Tab, so the arrow keys work right after a drag.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    setToolTip(tr("Glissez la poignée pour placer la lumière. Double-clic%1: recentrer.").arg(theme::kNbsp));
    setAccessibleName(tr("Position de la lumière"));
}

PaveLumiere::~PaveLumiere() = default;

QSize PaveLumiere::sizeHint() const { return {220, 220}; }

QSize PaveLumiere::minimumSizeHint() const { return {120, 120}; }

int PaveLumiere::heightForWidth(int w) const { return std::clamp(w, 120, 320); }

void PaveLumiere::setCarte(std::shared_ptr<const Carte> c) {
    // An unusable map becomes null before the comparison, so a second bad map in a row changes
    // nothing.
    if (c && !carteUtilisable(*c)) c.reset();
    // Pointers are compared, not contents: a map altered in place would not refresh the preview.
    if (c == carte_) return;
    carte_ = std::move(c);
    // The invalid size forces the depths to be resampled even when the new map gives a preview of
    // the same size.
    tailleCache_ = QSize(-1, -1);
    reconstruireApercu();
    update();
}

void PaveLumiere::setReglage(const Reglage& r) {
    const double x = reglage_.sourceX, y = reglage_.sourceY, z = reglage_.sourceProfondeur;
    reglage_ = r;
    // During a drag the other settings are taken from `r`, but the position and its depth stay
    // together as the last move set them.
    if (glisse_) {
        reglage_.sourceX = x;
        reglage_.sourceY = y;
        reglage_.sourceProfondeur = z;
    } else {
        // Only the handle's position is sanitised, a non-finite coordinate falling back to the
        // centre; `reglage_` keeps the values as received.
        source_ = QPointF(std::isfinite(r.sourceX) ? bornerUnite(r.sourceX) : 0.5,
                          std::isfinite(r.sourceY) ? bornerUnite(r.sourceY) : 0.5);
    }
    reconstruireApercu();
    update();
}

void PaveLumiere::deplacerVers(const QPointF& p) {
    source_ = QPointF(bornerUnite(p.x()), bornerUnite(p.y()));
    reglage_.sourceX = source_.x();
    reglage_.sourceY = source_.y();
    // Without a map there is no depth to read, so the previous depth is kept and signalled again.
    const double profondeur = carte_ ? profondeurEn(*carte_, source_) : reglage_.sourceProfondeur;
    reglage_.sourceProfondeur = profondeur;
    reconstruireApercu();
    update();
    emit sourceDeplacee(source_.x(), source_.y(), profondeur);
}

double PaveLumiere::aspect() const {
    return carte_ ? static_cast<double>(carte_->largeur) / static_cast<double>(carte_->hauteur) : 1.5;
}

QRectF PaveLumiere::rectImageCourant() const {
    return rectImage(QRectF(1, 1, width() - 2, height() - 2), aspect());
}

QRectF PaveLumiere::rectImage(const QRectF& r, double aspect) {
    // The negated comparisons also catch NaN, which would pass a plain `<= 0` test.
    if (!(aspect > 0) || !(r.width() > 0) || !(r.height() > 0)) return r;
    double w = r.width(), h = r.height();
    // For a 218 x 218 area and aspect 1.5, the ratio 1 is not above 1.5, so the width stays 218,
    // the height becomes about 145.3 and the top margin about 36.3.
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h};
}

QPointF PaveLumiere::versImage(const QRectF& r, const QPointF& p) {
    if (!(r.width() > 0) || !(r.height() > 0)) return {0.5, 0.5};
    return {bornerUnite((p.x() - r.x()) / r.width()), bornerUnite((p.y() - r.y()) / r.height())};
}

QPointF PaveLumiere::versPave(const QRectF& r, const QPointF& p) {
    return {r.x() + p.x() * r.width(), r.y() + p.y() * r.height()};
}

double PaveLumiere::profondeurEn(const Carte& m, const QPointF& p) {
    if (!carteUtilisable(m)) return -1;
    const int W = m.largeur, H = m.hauteur;
    // A coordinate of exactly 1 would give index W, one past the end: with W = 100 it is brought
    // back to 99.
    const int cx = std::clamp(static_cast<int>(p.x() * W), 0, W - 1);
    const int cy = std::clamp(static_cast<int>(p.y() * H), 0, H - 1);
    double somme = 0;
    int n = 0;
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, H - 1); ++y)
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, W - 1); ++x) {
            somme += m.profondeurs[static_cast<std::size_t>(y) * W + x];
            ++n;
        }
    // `n` is 9 inside the map, 4 in a corner of a larger one and 1 for a single-cell map, so it is
    // never zero.
    return somme / n;
}

void PaveLumiere::reconstruireApercu() {
    const QRect r = rectImageCourant().toAlignedRect();
    const int cw = r.width(), ch = r.height();
    if (!carte_ || cw <= 1 || ch <= 1) {
        vignette_ = QImage();
        return;
    }
    // Resampling is skipped while the size holds, so a move of the light only pays for the
    // lighting below.
    if (QSize(cw, ch) != tailleCache_) {
        const Carte& m = *carte_;
        profondeurs_.resize(static_cast<std::size_t>(cw) * ch);
        std::vector<int> colonnes(cw);
        // Nearest cell at each preview pixel's centre, worked out once because every row uses the
        // same columns. With 4 pixels over 8 cells, the columns are 1, 3, 5 and 7.
        for (int j = 0; j < cw; ++j)
            colonnes[j] = std::clamp(static_cast<int>((j + 0.5) / cw * m.largeur), 0, m.largeur - 1);
        for (int i = 0; i < ch; ++i) {
            const int ligne = std::clamp(static_cast<int>((i + 0.5) / ch * m.hauteur), 0, m.hauteur - 1);
            const float* source = m.profondeurs.data() + static_cast<std::size_t>(ligne) * m.largeur;
            float* cible = profondeurs_.data() + static_cast<std::size_t>(i) * cw;
            for (int j = 0; j < cw; ++j) cible[j] = source[colonnes[j]];
        }
        tailleCache_ = QSize(cw, ch);
    }
    if (vignette_.size() != QSize(cw, ch)) vignette_ = QImage(cw, ch, QImage::Format_RGB32);
    // The last argument is the row stride in 32-bit pixels, hence the bytes divided by 4.
    aperculumiere::calculer(profondeurs_.data(), cw, ch, reglage_, static_cast<float>(aspect()),
                            reinterpret_cast<std::uint32_t*>(vignette_.bits()), vignette_.bytesPerLine() / 4);
}

void PaveLumiere::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Set before the move, so settings handed back from the signal cannot pull the handle away
    // from the pointer.
    glisse_ = true;
    deplacerVers(versImage(rectImageCourant(), event->position()));
}

void PaveLumiere::mouseMoveEvent(QMouseEvent* event) {
    if (!glisse_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    deplacerVers(versImage(rectImageCourant(), event->position()));
}

void PaveLumiere::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !glisse_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the commit signal, so settings handed back in response are applied in full,
    // position included.
    glisse_ = false;
    emit sourceValidee();
}

void PaveLumiere::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The press and release before the double-click have already moved and committed the light at
    // the clicked point. With the flag down, the release that follows does not commit a second
    // time.
    glisse_ = false;
    deplacerVers(QPointF(0.5, 0.5));
    emit sourceValidee();
}

void PaveLumiere::keyPressEvent(QKeyEvent* event) {
    const double pas = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : 0.02;
    QPointF p = source_;
    switch (event->key()) {
    case Qt::Key_Left: p.rx() -= pas; break;
    case Qt::Key_Right: p.rx() += pas; break;
    case Qt::Key_Up: p.ry() -= pas; break;
    case Qt::Key_Down: p.ry() += pas; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Each key press commits, auto-repeat included, even when clamping at an edge leaves the light
    // where it was.
    deplacerVers(p);
    emit sourceValidee();
}

void PaveLumiere::focusInEvent(QFocusEvent* event) {
    // The focus ring is kept for focus gained by Tab or Shift+Tab; a click does not show it.
    focusClavier_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void PaveLumiere::focusOutEvent(QFocusEvent* event) {
    focusClavier_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void PaveLumiere::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reconstruireApercu();
}

void PaveLumiere::paintEvent(QPaintEvent*) {
    using namespace theme::detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp.
    const QRectF cadre(0.5, 0.5, W - 1, H - 1);
    QPainterPath contour;
    contour.addRoundedRect(cadre, 6, 6);
    p.fillPath(contour, gJetons.input);
    p.setClipPath(contour);
    if (!isEnabled()) p.setOpacity(0.45);

    const QRectF image = rectImageCourant();
    if (vignette_.isNull()) {
        p.setPen(gJetons.txtdim);
        p.drawText(image.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   tr("Carte de profondeur à estimer"));
    } else {
        // Same aligned rectangle as in `reconstruireApercu`, so the preview is drawn without
        // scaling.
        p.drawImage(image.toAlignedRect(), vignette_);
    }

    // Every dot lies at the image rectangle's sub-pixel offset plus whole
    // multiples of 12 px: one antialiased dot is drawn once, then stamped
    // with the opacity of its weight.
    const bool vide = !(image.width() > 0) || !(image.height() > 0);
    const double x0 = image.left() + 6, y0 = image.top() + 6;
    QImage point(4, 4, QImage::Format_ARGB32_Premultiplied);
    point.fill(Qt::transparent);
    {
        QPainter q(&point);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        q.setBrush(gJetons.txt);
        q.drawEllipse(QRectF(x0 - std::floor(x0), y0 - std::floor(y0), 2, 2));
    }
    const double opaciteBase = p.opacity();
    const float aspectCarte = static_cast<float>(aspect());
    for (double y = y0; y < image.top() + image.height(); y += 12) {
        for (double x = x0; x < image.left() + image.width(); x += 12) {
            const double u = vide ? 0.5 : bornerUnite((x - image.left()) / image.width());
            const double v = vide ? 0.5 : bornerUnite((y - image.top()) / image.height());
            const double w = carte_ ? engine::ops::poidsSource(static_cast<float>(u), static_cast<float>(v),
                                                               static_cast<float>(profondeurEn(*carte_, {u, v})),
                                                               reglage_, aspectCarte)
                                    : 0.0;
            // A dot goes from 0.22 at weight 0 to 0.72 at weight 1, multiplied by 0.45 when the
            // pad is disabled. Without a map, all dots stay at the faint level.
            p.setOpacity(opaciteBase * std::clamp(0.22 + 0.5 * w, 0.0, 1.0));
            // With x = 7.3 the dot starts 0.3 into its tile and the tile lands at 6, so the dot
            // spans 6.3 to 8.3, centred on x.
            p.drawImage(QPointF(std::floor(x - 1), std::floor(y - 1)), point);
        }
    }
    p.setOpacity(opaciteBase);

    // Clipping and dimming end here: the border keeps its full width, and the handle may cross the
    // rounded outline when the light is near an edge.
    p.setClipping(false);
    p.setOpacity(1.0);
    p.setPen(QPen(gJetons.bord, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(contour);

    const QPointF centre = versPave(image, source_);
    if (focusClavier_) {
        p.setPen(QPen(gJetons.accfocus, 2));
        p.drawEllipse(centre, 12.0, 12.0);
    }
    p.setPen(QPen(QColor(0, 0, 0, 150), 1.5));
    p.setBrush(isEnabled() ? gJetons.poignee : gJetons.handledis);
    p.drawEllipse(centre, 9.0, 9.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(centre, 2.5, 2.5);
}

} // namespace vantorel

#include "moc_pave_lumiere.cpp"

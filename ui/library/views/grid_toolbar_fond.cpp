// The floating toolbar's frosted surface: the blurred capture of what lies
// behind it, its rounded shape, its fill, border and highlight, and the soft
// shadow widget under it.

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fenetre_native.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// Rounds to the nearest pixel with halves going away from zero: 2.5 gives 3.
int fondArrondi(double v) { return int(std::lround(v)); }

// One box pass of radius r along rows (horizontal) or columns, opaque out:
// running sums of red, green and blue, edges clamped, sums divided and truncated.
QImage fondPasse(const QImage& src, int r, bool horizontal) {
    // Source and result must be separate images, because pixels leaving the window are read back
    // after their own results are written. With r = 1 and reds 10, 40, 70, the first window is 10
    // + 10 + 40 = 60, giving 20; sliding drops a clamped 10 and adds 70, so the next sum is 120,
    // giving 40.
    const int w = src.width(), h = src.height();
    QImage out(w, h, QImage::Format_RGB32);
    const int n = 2 * r + 1;
    const int lignes = horizontal ? h : w;
    const int longueur = horizontal ? w : h;
    auto px = [&](int ligne, int i) -> QRgb {
        // Positions outside the line read its end pixel, so each window holds exactly n samples
        // and the divisor stays constant up to the edges.
        i = std::clamp(i, 0, longueur - 1);
        return horizontal ? reinterpret_cast<const QRgb*>(src.constScanLine(ligne))[i]
                          : reinterpret_cast<const QRgb*>(src.constScanLine(i))[ligne];
    };
    for (int l = 0; l < lignes; ++l) {
        int sr = 0, sg = 0, sb = 0;
        for (int i = -r; i <= r; ++i) {
            const QRgb p = px(l, i);
            sr += qRed(p);
            sg += qGreen(p);
            sb += qBlue(p);
        }
        for (int i = 0; i < longueur; ++i) {
            const QRgb v = qRgb(sr / n, sg / n, sb / n);
            if (horizontal)
                reinterpret_cast<QRgb*>(out.scanLine(l))[i] = v;
            else
                reinterpret_cast<QRgb*>(out.scanLine(i))[l] = v;
            const QRgb sort = px(l, i - r), entre = px(l, i + r + 1);
            sr += qRed(entre) - qRed(sort);
            sg += qGreen(entre) - qGreen(sort);
            sb += qBlue(entre) - qBlue(sort);
        }
    }
    return out;
}

// Half the height makes a full pill, until 18 caps it: a height of 30 gives 15, a height of 48
// gives 18. The mask and the painted shape both take their radius from here and must agree.
double fondRayon(int h) { return std::min(h / 2.0, 18.0); }

// Box widths of a three-pass approximation of a Gaussian of sigma.
void fondBoites(double sigma, int largeurs[3]) {
    // Widths must be odd to have a centre pixel. For sigma 14 the ideal is about 28.02, so wl
    // drops from 28 to 27 and wu is 29; m is 1.5 rounded to 2, which gives the widths 27, 27 and
    // 29.
    int wl = int(std::floor(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0)));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = int(std::lround((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0)));
    for (int k = 0; k < 3; ++k) largeurs[k] = k < m ? wl : wu;
}

// A running-sum box of the given radius, horizontal from a into b, then
// vertical from b back into a, edges clamped. The vertical pass keeps one
// running sum per column and walks the rows in memory order.
void fondBoiteFlottante(std::vector<float>& a, std::vector<float>& b, int w, int h, int r) {
    // Both dimensions must be at least 1. The result ends up in a again, so calls can be chained
    // with b as scratch space.
    const float inv = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const float* in = a.data() + size_t(y) * w;
        float* out = b.data() + size_t(y) * w;
        float s = 0;
        for (int i = -r; i <= r; ++i) s += in[std::clamp(i, 0, w - 1)];
        // Edges clamped only where the window leaves the row.
        const int debut = std::min(r, w), fin = std::max(debut, w - r - 1);
        // Three stretches keep clamping out of the long middle one. With w = 100 and r = 13 the
        // middle covers x = 13 to 85, where x - r starts at 0 and x + r + 1 ends at 99. In a row
        // shorter than the window the middle is empty.
        int x = 0;
        for (; x < debut; ++x) {
            out[x] = s * inv;
            s += in[std::min(x + r + 1, w - 1)] - in[0];
        }
        for (; x < fin; ++x) {
            out[x] = s * inv;
            s += in[x + r + 1] - in[x - r];
        }
        for (; x < w; ++x) {
            out[x] = s * inv;
            s += in[w - 1] - in[std::max(x - r, 0)];
        }
    }
    std::vector<float> sommes(size_t(w), 0.0f);
    for (int i = -r; i <= r; ++i) {
        const float* ligne = b.data() + size_t(std::clamp(i, 0, h - 1)) * w;
        for (int x = 0; x < w; ++x) sommes[size_t(x)] += ligne[x];
    }
    for (int y = 0; y < h; ++y) {
        float* out = a.data() + size_t(y) * w;
        // These rows turn the sums for row y into those for row y + 1. Both are read from b, so
        // writing the results into a cannot disturb them.
        const float* entre = b.data() + size_t(std::min(y + r + 1, h - 1)) * w;
        const float* sort = b.data() + size_t(std::max(y - r, 0)) * w;
        for (int x = 0; x < w; ++x) {
            out[x] = sommes[size_t(x)] * inv;
            sommes[size_t(x)] += entre[x] - sort[x];
        }
    }
}

}  // namespace

QImage GridToolbar::fondFloute() {
    // The stored copy is reused until a resize or a repaint behind the bar raises the flag.
    if (!fondAFaire_ && !fond_.isNull()) return fond_;
    QWidget* source = nullptr;
    if (zone_ && zone_->isVisible())
        source = zone_->viewport();
    else if (auto* pile = qobject_cast<QStackedWidget*>(parentWidget()))
        source = pile->currentWidget();
    if (source == nullptr || source == this) return {};

    const int W = width(), H = height();
    const double d = devicePixelRatioF();
    // The capture reaches 24 logical pixels beyond the bar on each side, so the blur near the
    // edges mixes in real surroundings. That margin is cut off again at the end.
    const QPoint coin = source->mapFromGlobal(mapToGlobal(QPoint(-24, -24)));
    const QRect capture(coin, QSize(W + 48, H + 48));
    QImage image(int(std::ceil(d * (W + 48))), int(std::ceil(d * (H + 48))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(d);
    // Parts of the capture that lie outside the source keep this colour.
    image.fill(theme::detail::gJetons.deep);
    const QRect commun = capture.intersected(source->rect());
    if (!commun.isEmpty()) {
        // render sends paint events to the source and its children, and paints of observed widgets
        // are what mark this background stale. The flag is up for exactly that time, so they can
        // be told from ordinary repaints.
        captureEnCours_ = true;
        source->render(&image, commun.topLeft() - capture.topLeft(), QRegion(commun),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        captureEnCours_ = false;
    }
    // Blurring at an eighth of the size makes a small radius reach far. A 400 x 48 bar at ratio 1
    // is captured as 448 x 96 and shrunk to 56 x 12; the radius is then 3, about 24 pixels at full
    // size.
    QImage petite = image.scaled(std::max(image.width() / 8, 1), std::max(image.height() / 8, 1),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    petite.setDevicePixelRatio(1);
    const int r = std::max(1, fondArrondi(d * 2.5));
    for (int tour = 0; tour < 3; ++tour) petite = fondPasse(fondPasse(petite, r, true), r, false);
    const QImage grande = petite.scaled(image.width(), image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int m = fondArrondi(24 * d);
    fond_ = grande.copy(m, m, fondArrondi(W * d), fondArrondi(H * d));
    fond_.setDevicePixelRatio(d);
    fondAFaire_ = false;
    return fond_;
}

void GridToolbar::resizeEvent(QResizeEvent* event) {
    fondAFaire_ = true;
    QWidget::resizeEvent(event);
    const int h = height(), w = width();
    const double R = fondRayon(h);
    std::vector<QRect> bandes;
    bandes.reserve(size_t(std::max(h, 0)));
    // One strip per pixel row follows the rounded corners. Each row is measured at its edge nearer
    // the middle and the inset is rounded down, so partly covered edge pixels stay inside the
    // mask. For h = 48 and R = 18, row 0 has a = 17 and an inset of 12; row 47 gets the same. Rows
    // go in from top to bottom because setRects requires sorted rectangles.
    for (int y = 0; y < h; ++y) {
        double a = 0;
        if (R > y + 1)
            a = R - (y + 1);
        else if (y > h - R)
            a = y - (h - R);
        const int f = int(std::floor(R - std::sqrt(std::max(R * R - a * a, 0.0))));
        if (w - 2 * f >= 1) bandes.emplace_back(f, y, w - 2 * f, 1);
    }
    QRegion masque;
    masque.setRects(bandes.data(), int(bandes.size()));
    setMask(masque);
}

void GridToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    const double R = fondRayon(h);
    // When this surface is active it replaces everything below, including the blurred capture.
    if (verreflottant::actif()) {
        verreflottant::peindreSurface(p, this, R, QRectF());
        return;
    }
    const int themeCourant = theme::detail::gTheme;
    const bool studio = themeCourant != 0;
    const bool opaque = verre::detail::gOpaque;
    QPainterPath chemin;
    chemin.addRoundedRect(QRectF(0, 0, w, h), R, R);
    if (studio && !opaque && flottant_) {
        const QImage flou = fondFloute();
        if (!flou.isNull()) {
            p.save();
            p.setClipPath(chemin);
            p.drawImage(QRectF(0, 0, w, h), flou, QRectF(flou.rect()));
            p.restore();
        }
    }
    // The tint goes over the blur, so this must follow the image. Theme 0 and opaque mode use the
    // panel colour and skip the capture.
    p.fillPath(chemin, studio && !opaque ? theme::detail::gJetons.verre : theme::detail::gJetons.panel);
    const QColor bord = themeCourant == 0   ? QColor(44, 44, 51)
                        : themeCourant == 2 ? QColor(0, 0, 0, 20)
                                            : QColor(255, 255, 255, 21);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(bord, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Moving in by half a pixel puts the 1-pixel pen exactly on the outermost pixel row; the
    // smaller radius keeps the curve parallel to the fill.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), R - 0.5, R - 0.5);
    if (studio) {
        p.save();
        p.setClipPath(chemin);
        p.setPen(QPen(QColor(255, 255, 255, themeCourant == 2 ? 136 : 6), 1));
        // At 1.5 the highlight fills the row just under the border, and it spans only the straight
        // part between the corners.
        p.drawLine(QPointF(R, 1.5), QPointF(w - R, 1.5));
        p.restore();
    }
}

// ---- shadow ----

GridToolbar::Ombre::Ombre(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gridToolbar.ombre"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void GridToolbar::Ombre::paintEvent(QPaintEvent*) {
    // The initial size of -1 x -1 ends here, so nothing is drawn until the owner sets taille.
    if (taille.width() < 1 || taille.height() < 1) return;
    const QColor couleur = theme::detail::gTheme == 2 ? QColor(64, 48, 32, 9) : QColor(0, 0, 0, 34);
    const double d = devicePixelRatioF();
    // Ratio, bar size and colour decide the picture, so a theme change or a move to another screen
    // rebuilds it while plain repaints only copy.
    if (cache_.isNull() || cache_.devicePixelRatio() != d || tailleCache_ != taille || couleurCache_ != couleur.rgba()) {
        const int pw = int(std::ceil(d * width())), ph = int(std::ceil(d * height()));
        const double rayon = std::min(taille.height() / 2.0, 18.0);
        QImage alpha(pw, ph, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter p(&alpha);
            p.scale(d, d);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // The offset of 28 is half of the 56 extra pixels, leaving room for the blur on each
            // side.
            p.drawRoundedRect(QRectF(QPointF(28, 28), QSizeF(taille)), rayon, rayon);
        }
        std::vector<float> a(size_t(pw) * ph), b(size_t(pw) * ph);
        for (int y = 0; y < ph; ++y) {
            const uchar* ligne = alpha.constScanLine(y);
            for (int x = 0; x < pw; ++x) a[size_t(y) * pw + x] = ligne[x] / 255.0f;
        }
        int largeurs[3];
        fondBoites(14.0 * d, largeurs);
        for (const int l : largeurs) fondBoiteFlottante(a, b, pw, ph, (l - 1) / 2);
        cache_ = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        const int ca = couleur.alpha(), cr = couleur.red(), cg = couleur.green(), cb = couleur.blue();
        for (int y = 0; y < ph; ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(cache_.scanLine(y));
            const float* v = a.data() + size_t(y) * pw;
            for (int x = 0; x < pw; ++x) {
                // Halves away from zero: the value is never negative here.
                const int al = int(std::clamp(v[x], 0.0f, 1.0f) * float(ca) + 0.5f);
                // Premultiplied format needs each channel scaled by alpha: red 64 at alpha 9
                // becomes (576 + 127) / 255 = 2.
                ligne[x] = qRgba((cr * al + 127) / 255, (cg * al + 127) / 255, (cb * al + 127) / 255, al);
            }
        }
        {
            QPainter p(&cache_);
            p.scale(d, d);
            p.setRenderHint(QPainter::Antialiasing);
            // Cuts the bar's own shape out of the shadow, so that a translucent bar is not
            // darkened from below. The hole sits 8 pixels higher than the blurred shape, which
            // leaves more shadow under the bar than above it.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(QPointF(28, 20), QSizeF(taille)), rayon, rayon);
        }
        // Set only now: the painter above scales by d itself, and an image already carrying the
        // ratio would be scaled twice.
        cache_.setDevicePixelRatio(d);
        tailleCache_ = taille;
        couleurCache_ = couleur.rgba();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}

}  // namespace vantorel

// The crop frame's handles and its drag: which part lies under the pointer,
// and the draft moved or resized by the pointer.

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

namespace {

constexpr double kTolerance = 8.0;  // pixels around a handle
constexpr double kCoteMin = 0.05;   // the smallest crop side, over the frame

}  // namespace

int OutilRecadrage::hitTestCrop(const QPointF& p) const {
    if (!liens_.cadre) return 0;
    const QRect f = liens_.cadre();
    const Geometrie& g = brouillon_;
    const double L = f.left() + g.cropLeft * f.width(), T = f.top() + g.cropTop * f.height();
    const double R = L + (g.cropRight - g.cropLeft) * f.width(), B = T + (g.cropBottom - g.cropTop) * f.height();
    const double x = p.x(), y = p.y();
    const bool pL = std::abs(x - L) <= kTolerance, pR = std::abs(x - R) <= kTolerance;
    const bool pT = std::abs(y - T) <= kTolerance, pB = std::abs(y - B) <= kTolerance;
    // Corners before edges before the inside: on a frame smaller than the
    // tolerance the top-left corner wins.
    if (pL && pT) return 6;
    if (pR && pT) return 7;
    if (pL && pB) return 8;
    if (pR && pB) return 9;
    const bool dansY = y > T - kTolerance && y < B + kTolerance;
    const bool dansX = x > L - kTolerance && x < R + kTolerance;
    if (pL && dansY) return 2;
    if (pR && dansY) return 3;
    if (pT && dansX) return 4;
    if (pB && dansX) return 5;
    if (x >= L && x <= R && y >= T && y <= B) return 1;
    return 0;
}

void OutilRecadrage::dragCropTo(const QPointF& p) {
    if (partie_ == 0 || !liens_.cadre) return;
    const QRect f = liens_.cadre();
    if (f.width() <= 0 || f.height() <= 0) return;
    const double fw = f.width(), fh = f.height();
    const double u = std::clamp((p.x() - f.left()) / fw, 0.0, 1.0);
    const double v = std::clamp((p.y() - f.top()) / fh, 0.0, 1.0);
    Geometrie& g = brouillon_;
    const Geometrie& d = geometrieDepart_;

    if (partie_ == 1) {
        // The frame stays on screen and the image follows the pointer under
        // it: the crop moves against the pointer.
        const double sw = d.cropRight - d.cropLeft, sh = d.cropBottom - d.cropTop;
        const double l = std::clamp(d.cropLeft - (p.x() - appui_.x()) / fw, 0.0, std::max(0.0, 1.0 - sw));
        const double t = std::clamp(d.cropTop - (p.y() - appui_.y()) / fh, 0.0, std::max(0.0, 1.0 - sh));
        g.cropLeft = l;
        g.cropTop = t;
        g.cropRight = l + sw;
        g.cropBottom = t + sh;
        emit cadreDeplace();
        return;
    }

    const bool gauche = partie_ == 2 || partie_ == 6 || partie_ == 8;
    const bool droite = partie_ == 3 || partie_ == 7 || partie_ == 9;
    const bool haut = partie_ == 4 || partie_ == 6 || partie_ == 7;
    const bool bas = partie_ == 5 || partie_ == 8 || partie_ == 9;
    if (gauche) g.cropLeft = std::min(u, g.cropRight - kCoteMin);
    if (droite) g.cropRight = std::max(u, g.cropLeft + kCoteMin);
    if (haut) g.cropTop = std::min(v, g.cropBottom - kCoteMin);
    if (bas) g.cropBottom = std::max(v, g.cropTop + kCoteMin);

    // Corners keep the ratio: the height follows the width, and where the
    // frame's edge stops the height the width gives way instead.
    if (partie_ >= 6 && rapportAppui_ > 0.0) {
        const QSizeF rep = rendus() != nullptr ? QSizeF(tailleRepereRecadrage()) : QSizeF(fw, fh);
        const double aspect = rep.width() > 0.0 && rep.height() > 0.0 ? rep.width() / rep.height() : fw / fh;
        const double h = aspect * (g.cropRight - g.cropLeft) / rapportAppui_;
        double hauteur = h;
        if (haut) {
            g.cropTop = std::max(g.cropBottom - h, 0.0);
            hauteur = g.cropBottom - g.cropTop;
        } else {
            g.cropBottom = std::min(g.cropTop + h, 1.0);
            hauteur = g.cropBottom - g.cropTop;
        }
        if (hauteur < h) {
            const double w = hauteur * rapportAppui_ / aspect;
            if (gauche)
                g.cropLeft = g.cropRight - w;
            else
                g.cropRight = g.cropLeft + w;
        }
    }
    emit cadreDeplace();
}

}  // namespace vantorel

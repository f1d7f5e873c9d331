/*
 * Evaluates, checks and builds the 32-knot luminance tone. Evaluation divides by knot spacing, so
 * it relies on the strictly increasing scene values that tonValide demands.
 */
#include "engine/ops/camera/camera_tone_eval.h"

#include <algorithm>
#include <cmath>

namespace vantorel::engine::ops {

double evaluerTonLuminance(const TonBoitier& tone, double x) {
    if (!(x > 0) || !std::isfinite(x)) return 0.0;
    // Starting from the origin makes the first segment run through black.
    double xp = 0, yp = 0;
    for (const auto& [xk, yk] : tone.noeuds) {
        if (x <= xk) return yp + (x - xp) / (xk - xp) * (yk - yp);
        xp = xk;
        yp = yk;
    }
    const auto& d = tone.noeuds[31];
    const auto& a = tone.noeuds[30];
    const double pente = std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0);
    // Equals d[1] at the last knot, so the curve has no jump there.
    return 1.0 - (1.0 - d[1]) * std::exp(-(x - d[0]) * pente / std::max(1.0 - d[1], 0.01));
}

bool tonValide(const TonBoitier& tone) {
    double xp = 0, yp = 0;
    for (const auto& [x, y] : tone.noeuds) {
        if (!std::isfinite(x) || !std::isfinite(y) || !(x > xp) || !(y >= yp) || !(y < 1.0)) return false;
        xp = x;
        yp = y;
    }
    // Written as a negated range so that NaN is refused too.
    for (double c : tone.chroma)
        if (!(c >= 0.0 && c <= 4.0)) return false;
    return true;
}

TonBoitier tonBoitierParDefaut() {
    TonBoitier t;
    for (int k = 0; k < 32; ++k) {
        const double x = std::exp2(14.0 * k / 31.0 - 14.0);
        const double u = kGainTonRepli * x;
        const double y = u * (1.0 + x / kGainTonRepli) / (1.0 + u);
        // At k = 31, x is 1 and y reaches 1, which tonValide would refuse without this cap.
        t.noeuds[static_cast<std::size_t>(k)] = {x, std::min(y, kTonRepliPlafond)};
    }
    t.chroma.fill(1.0);
    return t;
}

}  // namespace vantorel::engine::ops

#include "engine/ops/tone_color/white_balance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/mat3.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

using WbMat3 = double[3][3];

// Linear Rec.2020 to CIE XYZ (D65); the zero-looking corner is kept as the
// double it really is.
constexpr WbMat3 kWbRec2020ToXyz = {
    {0.6369580483012911, 0.14461690358620835, 0.16888097516417208},
    {0.262700212011267, 0.6779980715188709, 0.05930171646986195},
    {4.994106574466074e-17, 0.028072693049087435, 1.0609850577107909},
};

constexpr WbMat3 kWbM16 = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};

constexpr WbMat3 kWbM16Inverse = {
    {1.8620678550872332, -1.0112546305316845, 0.14918677544445177},
    {0.3875265432361372, 0.6214474419314755, -0.00897398516761252},
    {-0.01584149884933386, -0.03412293802851557, 1.0499644368778498},
};

// Cone responses of D65, the working space's white.
constexpr double kWbD65L = 0.975535557142857;
constexpr double kWbD65M = 1.0164829501519759;
constexpr double kWbD65S = 1.0849863489361702;

struct WbMatrix {
    double m[3][3];
};

// XYZ to Rec.2020.
const WbMatrix& wbXyzToRec2020() {
    static const WbMatrix inv = [] {
        const auto& a = kWbRec2020ToXyz;
        const Mat3 i = *mat3::inverse({a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]});
        WbMatrix r{};
        for (int k = 0; k < 9; ++k) r.m[k / 3][k % 3] = i[std::size_t(k)];
        return r;
    }();
    return inv;
}

void wbMultiply(const double (*a)[3], const double (*b)[3], double (*out)[3]) {
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = t[i][j];
}

inline float wbPositive(float v) { return v > 0.0f ? v : 0.0f; }  // NaN too becomes 0

void wbGainSpan(float* p, std::size_t n, float gr, float gg, float gb) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        p[i] = wbPositive(p[i] * gr);
        p[i + 1] = wbPositive(p[i + 1] * gg);
        p[i + 2] = wbPositive(p[i + 2] * gb);
    }
}

ARL_KERNEL_CLONES
void wbMatrixSpan(float* p, std::size_t n, const float* m) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        const float r = p[i], g = p[i + 1], b = p[i + 2];
        p[i] = wbPositive(std::fma(m[2], b, std::fma(m[1], g, m[0] * r)));
        p[i + 1] = wbPositive(std::fma(m[5], b, std::fma(m[4], g, m[3] * r)));
        p[i + 2] = wbPositive(std::fma(m[8], b, std::fma(m[7], g, m[6] * r)));
    }
}

bool wbNeutral(double temperature, double tint) {
    return !std::isfinite(temperature) || !std::isfinite(tint) || (temperature == 0.0 && tint == 0.0);
}

// The exact inverse of the multiplier model: the slider values whose gains
// make the three means equal.
WhiteBalanceSliders wbEstimate(double mr, double mg, double mb) {
    WhiteBalanceSliders out;
    for (double v : {mr, mg, mb})
        if (!std::isfinite(v) || !(v > 0.0)) return out;
    if (mr >= 0.99 && mg >= 0.99 && mb >= 0.99) return out;
    const double lr = std::log2(std::max(mr, 1e-6));
    const double lg = std::log2(std::max(mg, 1e-6));
    const double lb = std::log2(std::max(mb, 1e-6));
    out.temperature = std::clamp((lb - lr) / 0.9 * 100.0, -250.0, 250.0);
    out.tint = std::clamp((lg - 0.5 * lr - 0.5 * lb) / 0.45 * 100.0, -100.0, 100.0);
    out.found = true;
    return out;
}

}  // namespace

void applyWhiteBalance(ImageF32& image, double temperature, double tint) {
    if (wbNeutral(temperature, tint)) return;
    const float d = static_cast<float>(std::clamp(temperature, -250.0, 250.0)) / 100.0f;
    const float e = static_cast<float>(std::clamp(tint, -100.0, 100.0)) / 100.0f;
    const float gr = std::exp2(0.45f * d + 0.15f * e);
    const float gg = std::exp2(-0.3f * e);
    const float gb = std::exp2(-0.45f * d + 0.15f * e);
    point::forEachSpan(image, [&](float* p, std::size_t n) { wbGainSpan(p, n, gr, gg, gb); });
}

void cat16SceneWhiteXy(double temperature, double tint, double* x, double* y) {
    // 153.75... = 10^6 / 6504: the slider's zero is 6504 K; 100 units are 90 mireds.
    const double mireds =
        temperature < -250.0 ? 378.75153751537516 : 153.75153751537516 - 90.0 * std::min(temperature, 250.0) / 100.0;
    const double kelvin = std::clamp(1e6 / std::max(mireds, 40.0), 2000.0, 25000.0);
    // CIE daylight locus.
    const double u = 1000.0 / kelvin;
    const double u2 = u * u;
    const double u3 = u2 * u;
    const double xd = kelvin <= 7000.0 ? -4.607 * u3 + 2.9678 * u2 + 0.09911 * u + 0.244063
                                       : -2.0064 * u3 + 1.9018 * u2 + 0.24748 * u + 0.23704;
    const double yd = -3.0 * xd * xd + 2.87 * xd - 0.275;
    // The subtracted constants are the locus at 6504 K: neutral sliders give D65 exactly.
    const double xs = xd - 0.31271405688264753 + 0.3127;
    const double ys = yd - 0.3291190991371873 + 0.329 + 0.045 * std::clamp(tint, -100.0, 100.0) / 100.0;
    *x = std::clamp(xs, 0.05, 0.6);
    *y = std::clamp(ys, 0.05, 0.6);
}

void cat16WbMatrix(double temperature, double tint, double (*m)[3]) {
    double x = 0, y = 0;
    cat16SceneWhiteXy(temperature, tint, &x, &y);
    const double X = x / y;
    const double Z = (1.0 - x - y) / y;
    const double lw = kWbM16[0][0] * X + kWbM16[0][1] + kWbM16[0][2] * Z;
    const double mw = kWbM16[1][0] * X + kWbM16[1][1] + kWbM16[1][2] * Z;
    const double sw = kWbM16[2][0] * X + kWbM16[2][1] + kWbM16[2][2] * Z;
    const double gain[3] = {kWbD65L / lw, kWbD65M / mw, kWbD65S / sw};

    double t[3][3];
    wbMultiply(wbXyzToRec2020().m, kWbM16Inverse, t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] *= gain[j];
    wbMultiply(t, kWbM16, t);
    wbMultiply(t, kWbRec2020ToXyz, m);
}

void applyWhiteBalanceCat16(ImageF32& image, double temperature, double tint) {
    if (wbNeutral(temperature, tint)) return;
    double md[3][3];
    cat16WbMatrix(temperature, tint, md);
    float mf[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mf[i * 3 + j] = static_cast<float>(md[i][j]);
    point::forEachSpan(image, [&](float* p, std::size_t n) { wbMatrixSpan(p, n, mf); });
}

WhiteBalanceSliders whiteBalanceForNeutral(double r, double g, double b) { return wbEstimate(r, g, b); }

WhiteBalanceSliders whiteBalanceForNeutralCat16(double r, double g, double b, bool srgb) {
    WhiteBalanceSliders out = wbEstimate(r, g, b);  // validity, and a start near the answer
    if (!out.found) return out;
    double c[3] = {r, g, b};
    if (srgb) {
        static constexpr double kSrgbVers2020[3][3] = {{0.6274039149284363, 0.3292830288410187, 0.04331306740641594},
                                                       {0.06909728795289993, 0.9195404052734375, 0.011362316086888313},
                                                       {0.016391439363360405, 0.08801330626010895, 0.8955952525138855}};
        for (int i = 0; i < 3; ++i)
            c[i] = kSrgbVers2020[i][0] * r + kSrgbVers2020[i][1] * g + kSrgbVers2020[i][2] * b;
        for (double v : c)
            if (!(v > 0.0)) return {};
    }
    // Residual: the adapted colour's log ratios to green, zero when neutral.
    const auto ecart = [&c](double t, double n, double* e) {
        double m[3][3];
        cat16WbMatrix(t, n, m);
        double a[3];
        for (int i = 0; i < 3; ++i) a[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
        if (!(a[0] > 0.0) || !(a[1] > 0.0) || !(a[2] > 0.0)) return false;
        e[0] = std::log(a[0] / a[1]);
        e[1] = std::log(a[2] / a[1]);
        return true;
    };
    // Newton steps on the two sliders, the Jacobian by central differences.
    double t = out.temperature, n = out.tint;
    for (int tour = 0; tour < 40; ++tour) {
        double e[2];
        if (!ecart(t, n, e)) break;
        if (std::fabs(e[0]) < 1e-7 && std::fabs(e[1]) < 1e-7) break;  // far below a visible cast
        constexpr double h = 0.25;
        double ep[2], em[2], fp[2], fm[2];
        if (!ecart(t + h, n, ep) || !ecart(t - h, n, em) || !ecart(t, n + h, fp) || !ecart(t, n - h, fm)) break;
        const double j00 = (ep[0] - em[0]) / (2 * h), j10 = (ep[1] - em[1]) / (2 * h);
        const double j01 = (fp[0] - fm[0]) / (2 * h), j11 = (fp[1] - fm[1]) / (2 * h);
        const double det = j00 * j11 - j01 * j10;
        if (!std::isfinite(det) || std::fabs(det) < 1e-15) break;
        const double dt = (-e[0] * j11 + e[1] * j01) / det;
        const double dn = (-e[1] * j00 + e[0] * j10) / det;
        const double tNouveau = std::clamp(t + dt, -250.0, 250.0);
        const double nNouveau = std::clamp(n + dn, -100.0, 100.0);
        if (std::fabs(tNouveau - t) < 1e-10 && std::fabs(nNouveau - n) < 1e-10) break;
        t = tNouveau;
        n = nNouveau;
    }
    out.temperature = t;
    out.tint = n;
    return out;
}

WhiteBalanceSliders autoWhiteBalance(const ImageF32& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.data.size() < 3 * n) return {};
    const float* p = image.data.data();
    double sr = 0, sg = 0, sb = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
        const float mx = std::max(r, std::max(g, b));
        if (mx < 0.9f && mx > 0.0016f) {
            sr += r;
            sg += g;
            sb += b;
            ++count;
        }
    }
    if (count < std::max<std::size_t>(16, n / 100)) {
        sr = sg = sb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sr += p[3 * i];
            sg += p[3 * i + 1];
            sb += p[3 * i + 2];
        }
        count = n;
    }
    const double c = static_cast<double>(count);
    return wbEstimate(sr / c, sg / c, sb / c);
}

}  // namespace vantorel::engine::ops

/*
 * Turns the lens correction stored in a RAW file into one model: an odd polynomial for distortion,
 * an even one for the vignetting gain, a centre and a radius. While LibRaw opens the file it calls
 * the tag handler, which fills a collector with Fujifilm, Sony and DNG tables, so the handler must
 * be registered before the open. The reader tries the maker tables first, then the DNG opcode
 * lists, and orients the centre. Maker tables are resampled and fitted by least squares, while DNG
 * coefficients are copied. A table that fails its range, monotonicity or fit checks is dropped.
 */
#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/raw/raw_guard.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace vantorel::engine::ops {

namespace {

// The count includes both ends, 0 and 1, and the step 1 / 1024 is exact in binary.
constexpr int kObjEchantillons = 1025;  // fit samples r = i / 1024

// ---- least squares ---------------------------------------------------------

// Solves the n x n system in place by Gaussian elimination with partial
// pivoting; false on a tiny or non-finite pivot or a non-finite solution.
bool objResoudre(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
        const double pivot = a[p * n + k];
        if (!std::isfinite(pivot) || std::fabs(pivot) < 1e-12) return false;
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
            std::swap(b[k], b[p]);
        }
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / pivot;
            for (int j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
            b[i] -= f * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double s = b[k];
        for (int j = k + 1; j < n; ++j) s -= a[k * n + j] * b[j];
        b[k] = s / a[k * n + k];
        if (!std::isfinite(b[k])) return false;
    }
    return true;
}

struct ObjAjustement {
    bool ok = false;
    std::vector<double> coefficients;
    double erreurMax = 0;
};

// Fits y ~ sum c_k basis_k(x) over the samples. With `passes` > 1 the
// weights are refined towards the largest errors (minimax-like fit).
ObjAjustement objAjuster(const std::vector<double>& base, int n, const std::vector<double>& y, int passes) {
    const std::size_t m = y.size();
    std::vector<double> poids(m, 1.0), erreurs(m);
    ObjAjustement meilleur;
    for (int passe = 0; passe < passes; ++passe) {
        std::vector<double> a(std::size_t(n) * n, 0.0), b(n, 0.0);
        for (std::size_t i = 0; i < m; ++i) {
            const double* f = base.data() + i * n;
            for (int r = 0; r < n; ++r) {
                b[r] += poids[i] * f[r] * y[i];
                for (int c = 0; c < n; ++c) a[r * n + c] += poids[i] * f[r] * f[c];
            }
        }
        // A singular system in a later pass discards the fits of the earlier passes as well.
        if (!objResoudre(a, b, n)) return ObjAjustement{};
        double e = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double* f = base.data() + i * n;
            double v = 0;
            for (int r = 0; r < n; ++r) v += b[r] * f[r];
            erreurs[i] = std::fabs(v - y[i]);
            e = std::max(e, erreurs[i]);
        }
        // Reweighting is not sure to lower the largest error at each pass, so the best pass is
        // kept and not the last one.
        if (passe == 0 || e < meilleur.erreurMax) {
            meilleur.ok = true;
            meilleur.coefficients = b;
            meilleur.erreurMax = e;
        }
        double moyenne = 0;
        for (double w : poids) moyenne += w;
        moyenne /= double(m);
        const double echelle = std::max(e, 1e-15);
        // A sample at the largest error has its weight multiplied by 1.3, an exactly fitted one by
        // 0.3, and the division by the mean weight keeps the scale steady. The 0.3 stops weights
        // from dropping to zero at once, and the floor on echelle avoids 0 / 0 for a perfect fit.
        for (std::size_t i = 0; i < m; ++i) poids[i] = poids[i] * (erreurs[i] / echelle + 0.3) / moyenne;
    }
    return meilleur;
}

// Odd basis u, u^3, u^5, u^7 of the distortion model.
std::vector<double> objBaseImpaire(const std::vector<double>& u) {
    std::vector<double> base;
    base.reserve(u.size() * 4);
    for (double x : u) {
        const double x2 = x * x;
        base.insert(base.end(), {x, x * x2, x * x2 * x2, x * x2 * x2 * x2});
    }
    return base;
}

double objPoly(const std::array<double, 4>& k, double u) {
    const double u2 = u * u;
    return u * (k[0] + u2 * (k[1] + u2 * (k[2] + u2 * k[3])));
}

// Derivative of objPoly: k = {1, 0.1, 0, 0} gives 1 + 3 * 0.1 = 1.3 at u = 1. Callers demand a
// positive value, because a falling polynomial would make two output radii read the same source
// radius and fold the image.
double objPente(const std::array<double, 4>& k, double u) {
    const double u2 = u * u;
    return k[0] + u2 * (3 * k[1] + u2 * (5 * k[2] + u2 * 7 * k[3]));
}

// ---- Fujifilm tables ---------------------------------------------------------

struct ObjTableFuji {
    std::vector<double> noeuds, valeurs;
};

// Splits a tag of 1 + 2b numbers into b radii and b values; 19 numbers give b = 9. The first
// number times b must match half the image diagonal within 0.5 %: for 6000 x 4000 that is 3605.6,
// so about 400.6 with b = 9. A table made for other dimensions fails this test.
std::optional<ObjTableFuji> objDecouperFuji(const std::vector<double>& v, int w, int h) {
    const std::size_t n = v.size();
    for (double x : v)
        if (!std::isfinite(x)) return std::nullopt;
    if (n < 7 || n > 82 || n % 2 == 0 || !(v[0] > 0)) return std::nullopt;
    const std::size_t b = (n - 1) / 2;
    const double k = std::hypot(double(w), double(h)) / 2;
    if (std::fabs(v[0] * double(b) / k - 1) > 0.005) return std::nullopt;
    ObjTableFuji t;
    t.noeuds.assign(v.begin() + 1, v.begin() + 1 + b);
    t.valeurs.assign(v.begin() + 1 + b, v.begin() + 1 + 2 * b);
    if (t.noeuds[0] < 0) return std::nullopt;
    // Strictly rising radii keep the interpolation in objLireFuji from dividing by zero and let it
    // search by bisection.
    for (std::size_t i = 1; i < b; ++i)
        if (!(t.noeuds[i] > t.noeuds[i - 1])) return std::nullopt;
    if (t.noeuds.back() < 0.5 || t.noeuds.back() > 2) return std::nullopt;
    return t;
}

// `indice` carries the segment of the previous lookup: the fixed-point
// steps stay in one segment, which spares the search.
double objLireFuji(const ObjTableFuji& t, double r, bool vignetage, std::size_t& indice) {
    const auto& k = t.noeuds;
    const auto& d = t.valeurs;
    // Below the first radius the value runs linearly from the neutral one at the centre, 100 for
    // vignetting and 0 for distortion. With k[0] = 0.2 and r = 0.1, a vignetting entry of 98 reads
    // 99 and a distortion entry of -1 reads -0.5.
    if (r < k[0] && k[0] > 0) return vignetage ? 100 + (d[0] - 100) * r / k[0] : d[0] * std::max(r / k[0], 0.0);
    if (r <= k[0]) return d[0];
    if (k.size() == 1 || r > k.back()) return d.back();
    std::size_t j = indice;
    if (j == 0 || j >= k.size() || !(k[j - 1] < r && r <= k[j]))
        j = indice = std::size_t(std::lower_bound(k.begin(), k.end(), r) - k.begin());
    // Reached with j = 0 only for a NaN radius, which fails the comparisons above; k[j - 1] would
    // then lie outside the table.
    if (j == 0) return d[0];
    const double f = (r - k[j - 1]) / (k[j] - k[j - 1]);
    return d[j - 1] + (d[j] - d[j - 1]) * f;
}

// Source radius s with s = R (1 + D(s) / 100), by fixed-point steps.
double objLireFuji(const ObjTableFuji& t, double r, bool vignetage) {
    std::size_t indice = 0;
    return objLireFuji(t, r, vignetage, indice);
}

// Takes twenty-four steps without a convergence test; objDistorsionFuji checks that the resulting
// radii are finite and rising. A table at a constant -2 settles at s = 0.98 r after the first
// step.
double objSourceFuji(const ObjTableFuji& t, double r, std::size_t& indice) {
    double s = r;
    for (int i = 0; i < 24; ++i) s = r * (1 + objLireFuji(t, s, false, indice) / 100);
    return s;
}

bool objDistorsionFuji(const ObjTableFuji& t, int w, int h, std::array<double, 4>& k) {
    bool nonNul = false;
    for (double v : t.valeurs) {
        if (std::fabs(v) > 30) return false;
        nonNul = nonNul || v != 0;
    }
    if (!nonNul) return false;
    const double rho = std::min(w - 1, h - 1) / std::hypot(double(w - 1), double(h - 1));
    double g = 1;
    std::size_t indice = 0;
    // Seeks the scale g at which the border point with the strongest outward shift reads at its
    // own radius, so that the border does not read outside the frame. Border radii run from rho,
    // about 0.555 for a 3:2 image, to 1 at the corner. A constant +2 % gives p = 1.02 and g =
    // 0.9804. Since g moves the radii at which the table is read, p is measured again in each
    // pass.
    for (int passe = 0; passe < 8; ++passe) {
        double p = -INFINITY;
        for (int v = 0; v <= 512; ++v) {
            const double r = g * (rho + (1 - rho) * v / 512.0);
            p = std::max(p, 1 + objLireFuji(t, objSourceFuji(t, r, indice), false, indice) / 100);
        }
        if (!(p >= 0.5 && p < 2)) return false;
        g = 1 / p;
    }
    std::vector<double> u(kObjEchantillons), s(kObjEchantillons);
    for (int i = 0; i < kObjEchantillons; ++i) {
        u[i] = i / 1024.0;
        s[i] = objSourceFuji(t, g * u[i], indice);
        if (!std::isfinite(s[i]) || (i > 0 && !(s[i] > s[i - 1]))) return false;
    }
    const ObjAjustement a = objAjuster(objBaseImpaire(u), 4, s, 40);
    if (!a.ok || a.erreurMax > 8e-4) return false;
    std::copy(a.coefficients.begin(), a.coefficients.end(), k.begin());
    // A small error at the samples does not stop the polynomial from flattening or turning back,
    // so its slope is checked separately.
    for (int i = 0; i < kObjEchantillons; ++i)
        if (!(objPente(k, i / 1024.0) > 0)) return false;
    return true;
}

bool objVignetageFuji(const ObjTableFuji& t, std::array<double, 5>& c) {
    for (double v : t.valeurs)
        if (v < 10 || v > 130) return false;
    std::vector<double> base, y(kObjEchantillons);
    base.reserve(kObjEchantillons * 5);
    bool plat = true;
    for (int i = 0; i < kObjEchantillons; ++i) {
        const double r = i / 1024.0, r2 = r * r;
        // The table gives the remaining brightness in percent and the model wants the gain minus
        // 1: 80 % gives 100 / 80 - 1 = 0.25. The basis r^2 to r^10 has no constant term, which
        // fixes the gain at 1 in the centre.
        y[i] = 100 / objLireFuji(t, r, true) - 1;
        plat = plat && std::fabs(y[i]) < 1e-4;
        double p = r2;
        for (int k = 0; k < 5; ++k, p *= r2) base.push_back(p);
    }
    if (plat) return false;
    const ObjAjustement a = objAjuster(base, 5, y, 40);
    if (!a.ok || a.erreurMax > 0.025) return false;
    for (int k = 0; k < 5; ++k) {
        if (!std::isfinite(a.coefficients[k])) return false;
        c[k] = a.coefficients[k];
    }
    for (int i = 0; i < kObjEchantillons; ++i) {
        double gain = 1, p = 1;
        for (int k = 0; k < 5; ++k) {
            p *= (i / 1024.0) * (i / 1024.0);
            gain += c[k] * p;
        }
        if (gain < 0.5) return false;
    }
    return true;
}

// ---- Sony table --------------------------------------------------------------

double objLireSony(const std::array<int16_t, 16>& t, double p) {
    // Capping the index at 14 lets p = 15 read the last entry, as t[14] plus the whole difference.
    // Beyond 15 the last segment is extended in a straight line; p must not be negative.
    const int i = std::min(int(std::floor(p)), 14);
    return t[i] + double(t[i + 1] - t[i]) * (p - i);
}

bool objTableSonyValide(const std::array<int16_t, 16>& t) {
    bool nonNul = false;
    for (int16_t v : t) {
        if (v < -4096 || v > 4096) return false;
        nonNul = nonNul || v != 0;
    }
    return nonNul;
}

bool objAjusterSony(const std::vector<double>& r, const std::vector<double>& y, std::array<double, 4>& k) {
    for (std::size_t i = 0; i < y.size(); ++i)
        if (!std::isfinite(y[i]) || (i > 0 && !(y[i] > y[i - 1]))) return false;
    const ObjAjustement a = objAjuster(objBaseImpaire(r), 4, y, 1);
    if (!a.ok) return false;
    std::copy(a.coefficients.begin(), a.coefficients.end(), k.begin());
    return true;
}

bool objSony7CR(const std::array<int16_t, 16>& t, std::array<double, 4>& k) {
    // Works in pixels of the 9504 x 6336 frame. u makes the half diagonal, about 5711, fall on
    // table position 15; m is half the height and bande the distance from there to the corner
    // radius.
    const double dg = std::hypot(9504.0, 6336.0), u = dg / 30, m = 3168, bande = dg / 2 - m;
    auto grandissement = [&](double rho) { return 1 + objLireSony(t, rho / u) / 15559.300457825264; };
    // Largest ratio of source radius to output radius between m and the corner when the image is
    // enlarged by s. Above 1, some border point would read beyond its own radius.
    auto f = [&](double s) {
        double best = -INFINITY;
        for (int j = 0; j <= 4096; ++j) {
            const double jr = m + bande * j / 4096.0;
            best = std::max(best, grandissement(jr / s) / s);
        }
        return best;
    };
    // Bisection needs f above 1 at the lower end and not above 1 at the upper one; otherwise the
    // table is refused. Sixty halvings narrow the interval to the precision of a double.
    if (!(f(0.5) > 1) || f(2) > 1) return false;
    double bas = 0.5, haut = 2;
    for (int i = 0; i < 60; ++i) {
        const double milieu = (bas + haut) / 2;
        if (f(milieu) > 1) bas = milieu;
        else haut = milieu;
    }
    const double s = (bas + haut) / 2;
    const double jc = std::hypot(9503.0, 6335.0) / 2;
    std::vector<double> r(kObjEchantillons), y(kObjEchantillons);
    for (int i = 0; i < kObjEchantillons; ++i) {
        r[i] = i / 1024.0;
        const double rho = jc * r[i] / s;
        y[i] = rho * grandissement(rho) / jc;
    }
    if (!objAjusterSony(r, y, k)) return false;
    // This check is 32 times denser than the fit. The error is measured in pixels of a 1440-wide
    // image, where 0.25 equals 1.65 pixels of the full 9504.
    for (int i = 0; i <= 32768; ++i) {
        const double fr = i / 32768.0, rho = jc * fr / s;
        const double e = std::fabs(objPoly(k, fr) * jc - rho * grandissement(rho)) * 1440.0 / 9504.0;
        if (!std::isfinite(e) || e > 0.25 || !(objPente(k, fr) > 0)) return false;
    }
    return true;
}

bool objSony7RM4A(const std::array<int16_t, 16>& t, double a, double b, std::array<double, 4>& k) {
    const double rho0 = std::min(a, b) / std::hypot(a, b);
    auto grandissement = [&](double r) { return 1 + objLireSony(t, 15 * std::clamp(r, 0.0, 1.0)) / 16384; };
    double maxi = grandissement(rho0);
    // Magnification is linear between the 16 table entries, so its maximum over the border radii
    // lies at rho0 or at an entry and no dense sampling is needed. A maximum of 1.02 gives s =
    // 0.9804.
    for (int j = 0; j <= 15; ++j)
        if (j / 15.0 >= rho0) maxi = std::max(maxi, grandissement(j / 15.0));
    const double s = 1 / maxi;
    std::vector<double> r(kObjEchantillons), y(kObjEchantillons);
    for (int i = 0; i < kObjEchantillons; ++i) {
        r[i] = i / 1024.0;
        y[i] = s * r[i] * grandissement(r[i]);
    }
    if (!objAjusterSony(r, y, k)) return false;
    for (int i = 0; i < kObjEchantillons; ++i)
        if (!(std::fabs(objPoly(k, r[i]) - y[i]) <= 5e-4) || !(objPente(k, r[i]) > 0)) return false;
    return true;
}

// ---- DNG opcode lists -----------------------------------------------------------

struct ObjOpcodesDng {
    // Holds the first warp and the first vignetting opcode met. The indexes count opcodes across
    // both lists, so comparing them tells which one comes first.
    bool avecWarp = false;
    double kr[4] = {};
    double ktMax = 0;
    bool plansDifferents = false;
    double warpCx = 0, warpCy = 0;
    int indexWarp = 0;
    bool avecVignette = false;
    double kv[5] = {};
    double vigCx = 0, vigCy = 0;
    int indexVignette = 0;
};

// DNG opcode lists are big-endian whatever the byte order of the file. The casts come before the
// shifts, as a byte of 128 or more shifted by 24 would overflow an int.
uint32_t objBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

double objBE64(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Walks a count followed by opcodes, each with a 16-byte header whose last four bytes give the
// length of the data. pos never passes n, which keeps the unsigned n - pos from wrapping. index
// continues from the caller's value, so list 3 carries on where list 2 stopped.
bool objAnalyserListe(const std::vector<uint8_t>& l, bool liste3, int& index, ObjOpcodesDng& o) {
    const std::size_t n = l.size();
    if (n < 4) return false;
    const uint32_t nombre = objBE32(l.data());
    std::size_t pos = 4;
    for (uint32_t i = 0; i < nombre; ++i, ++index) {
        if (n - pos < 16) return false;
        const uint32_t id = objBE32(l.data() + pos);
        const std::size_t longueur = objBE32(l.data() + pos + 12);
        pos += 16;
        if (longueur > n - pos) return false;
        const uint8_t* p = l.data() + pos;
        if (id == 1 && liste3 && !o.avecWarp) {
            if (longueur < 4) return false;
            const uint32_t plans = objBE32(p);
            // Four bytes of plane count, six doubles per plane and two for the centre: three
            // planes need 4 + 144 + 16 = 164 bytes. The exact length keeps the offsets used below
            // inside the data.
            if (plans < 1 || plans > 4 || longueur != 48 * std::size_t(plans) + 20) return false;
            // With three or four planes the second, green, gives the geometry for the whole image;
            // with fewer, the first does.
            const uint32_t garde = plans <= 2 ? 0 : 1;
            for (int k = 0; k < 4; ++k) o.kr[k] = objBE64(p + 4 + 48 * garde + 8 * k);
            for (uint32_t q = 0; q < plans; ++q) {
                const uint8_t* pl = p + 4 + 48 * q;
                o.ktMax = std::max({o.ktMax, std::fabs(objBE64(pl + 32)), std::fabs(objBE64(pl + 40))});
                // std::max would skip a NaN in a later argument, so it is stored by hand. As the
                // first argument for the next plane it persists, and correctionDng then refuses
                // the warp.
                if (std::isnan(objBE64(pl + 32)) || std::isnan(objBE64(pl + 40))) o.ktMax = NAN;
                for (int k = 0; k < 4; ++k)
                    if (!(std::fabs(objBE64(pl + 8 * k) - o.kr[k]) <= 1e-12)) o.plansDifferents = true;
            }
            o.warpCx = objBE64(p + 4 + 48 * plans);
            o.warpCy = objBE64(p + 12 + 48 * plans);
            o.indexWarp = index;
            o.avecWarp = true;
        } else if (id == 3 && !o.avecVignette) {
            if (longueur != 56) return false;
            for (int k = 0; k < 5; ++k) o.kv[k] = objBE64(p + 8 * k);
            o.vigCx = objBE64(p + 40);
            o.vigCy = objBE64(p + 48);
            o.indexVignette = index;
            o.avecVignette = true;
        }
        pos += longueur;
    }
    return true;
}

bool objDansUnite(double v) { return v >= 0 && v <= 1; }

void objCentreDng(CorrectionObjectifFichier& c, double cx, double cy, int w, int h) {
    // DNG gives the centre as a fraction of the image area, the model as a fraction between the
    // first and last pixel centres: 0.5 of 6000 is 3000, then 2999.5 / 5999 = 0.5. The radius
    // reaches the farthest corner, so it grows as the centre moves away from the middle.
    const double px = cx * w, py = cy * h;
    c.centre = {(px - 0.5) / (w - 1), (py - 0.5) / (h - 1)};
    c.rayon = std::hypot(std::max(px, w - px), std::max(py, h - py)) / (std::hypot(w - 1.0, h - 1.0) * 0.5);
}

std::string objMots(const CorrectionObjectifFichier& c) {
    std::string s = c.avecDistorsion ? "distorsion" : "";
    if (c.avecVignetage) s += c.avecDistorsion ? " et vignettage" : "vignettage";
    return s;
}

struct ObjLibRawLibere {
    void operator()(LibRaw* r) const { delete r; }
};

}  // namespace

void collecterTagObjectif(void* contexte, int tag, int type, int compte, unsigned ordre, void* flux,
                          long long /*base*/) {
    if (contexte == nullptr || flux == nullptr) return;
    auto& col = *static_cast<CollecteTablesObjectif*>(contexte);
    auto* ifp = static_cast<LibRaw_abstract_datastream*>(flux);
    // The low 16 bits are the tag number; the bits from 20 up tell image directories apart and
    // later key the DNG lists.
    const int numero = tag & 0xFFFF;
    if (numero != 0xF00B && numero != 0xF010 && numero != 0x7036 && numero != 0x7037 && numero != 0xC741 &&
        numero != 0xC74E)
        return;
    const bool be = ordre != 0x4949;
    // LibRaw goes on parsing from this stream, so the position is restored at the end, whichever
    // branch was taken.
    const INT64 sauve = ifp->tell();
    auto lire = [&](std::vector<uint8_t>& v, std::size_t n) {
        v.resize(n);
        return n == 0 || ifp->read(v.data(), 1, int(n)) == int(n);
    };
    auto s32 = [&](const uint8_t* p) {
        return int32_t(be ? objBE32(p) : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    };
    auto s16 = [&](const uint8_t* p) { return int16_t(be ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])); };
    std::vector<uint8_t> octets;
    if (numero == 0xF00B || numero == 0xF010) {
        const bool distorsion = numero == 0xF00B;
        (distorsion ? col.vuDistorsionFuji : col.vuVignetageFuji) = true;
        bool& examine = distorsion ? col.examineDistorsionFuji : col.examineVignetageFuji;
        // Type 10 is the TIFF signed rational, 8 bytes each. Only the first table of each kind is
        // considered, even if it is refused, because examine is also set after this block.
        if (!examine && type == 10 && compte >= 7 && compte <= 81) {
            examine = true;
            if (lire(octets, std::size_t(compte) * 8)) {
                std::vector<double> v(compte);
                // A zero denominator gives infinity or NaN here; objDecouperFuji refuses such a
                // table later.
                for (int i = 0; i < compte; ++i)
                    v[i] = double(s32(&octets[8 * i])) / double(s32(&octets[8 * i + 4]));
                (distorsion ? col.distorsionFuji : col.vignetageFuji) = std::move(v);
            }
        }
        examine = true;
    } else if (numero == 0x7036) {
        if (!col.vuReglageSony) {
            col.vuReglageSony = true;
            if ((type == 8 || type == 3) && compte == 1 && lire(octets, 2)) {
                const int v = type == 8 ? int(s16(octets.data())) : int(uint16_t(s16(octets.data())));
                if (v >= 0) col.reglageSony = v;
            }
        }
    } else if (numero == 0x7037) {
        const bool premier = !col.vuTableSony;
        col.vuTableSony = true;
        // The first of the 17 numbers must be the count 16; the other 16 are the table.
        if (premier && type == 8 && compte == 17 && lire(octets, 34) && s16(octets.data()) == 16) {
            std::array<int16_t, 16> t{};
            for (int i = 0; i < 16; ++i) t[i] = s16(&octets[2 + 2 * i]);
            col.tableSony = t;
        }
    } else if ((type == 1 || type == 7) && compte >= 4) {
        if (compte > 1048576) {
            col.listeTropGrande = true;
        } else {
            auto& listes = numero == 0xC741 ? col.listes2 : col.listes3;
            const int cle = tag >> 20;
            if (!listes.count(cle) && lire(octets, std::size_t(compte))) listes.emplace(cle, std::move(octets));
        }
    }
    ifp->seek(sauve, SEEK_SET);
}

bool boitierFujifilmValide(std::string_view m) {
    static constexpr std::string_view kModeles[] = {
        "FinePix F770EXR", "FinePix HS30EXR", "FinePix HS33EXR", "FinePix HS50EXR", "FinePix X100", "GFX 100",
        "GFX 50R", "GFX 50S", "GFX100 II", "GFX100RF", "GFX100S", "GFX100S II", "GFX50S II", "X-A1", "X-A10",
        "X-A2", "X-A3", "X-A5", "X-A7", "X-E1", "X-E2", "X-E2S", "X-E3", "X-E4", "X-E5", "X-H1", "X-H2",
        "X-H2S", "X-M1", "X-M5", "X-Pro1", "X-Pro2", "X-Pro3", "X-S1", "X-S10", "X-S20", "X-T1", "X-T10",
        "X-T100", "X-T2", "X-T20", "X-T200", "X-T3", "X-T30", "X-T30 II", "X-T30 III", "X-T4", "X-T5",
        "X-T50", "X100F", "X100S", "X100T", "X100V", "X100VI", "X20", "X30", "X70", "XF10", "XQ2"};
    // After trimming, the name must match an entry exactly, so X-T3 in the list does not admit a
    // longer name that begins with it. Null bytes are trimmed only at the end.
    const auto blancDebut = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (!m.empty() && blancDebut(m.front())) m.remove_prefix(1);
    while (!m.empty() && (m.back() == '\0' || blancDebut(m.back()))) m.remove_suffix(1);
    return std::find(std::begin(kModeles), std::end(kModeles), m) != std::end(kModeles);
}

CorrectionObjectifFichier correctionFujifilm(std::string_view modele, const std::vector<double>* distorsion,
                                             const std::vector<double>* vignetage, int w, int h) {
    CorrectionObjectifFichier c;
    if (!boitierFujifilmValide(modele) || w <= 1 || h <= 1) return c;
    if (distorsion != nullptr)
        if (auto t = objDecouperFuji(*distorsion, w, h)) c.avecDistorsion = objDistorsionFuji(*t, w, h, c.distorsion);
    // The fit can write coefficients before its last check fails, so those of a refused table are
    // cleared. The two tables are judged apart, and one may be kept without the other.
    if (!c.avecDistorsion) c.distorsion = {};
    if (vignetage != nullptr)
        if (auto t = objDecouperFuji(*vignetage, w, h)) c.avecVignetage = objVignetageFuji(*t, c.vignetage);
    if (!c.avecVignetage) c.vignetage = {};
    if (c.avecDistorsion || c.avecVignetage) c.source = 1;
    return c;
}

CorrectionObjectifFichier correctionSony(std::string_view modele, const std::array<int16_t, 16>* table,
                                         std::optional<int> reglage, const ZoneCapteur& image,
                                         const ZoneCapteur& cadrage, bool mosaique) {
    CorrectionObjectifFichier c;
    if (table == nullptr || !mosaique) return c;
    const bool sept = modele == "ILCE-7CR";
    if (!sept && modele != "ILCE-7RM4A") return c;
    if (cadrage.hauteur < 1 || std::fabs(double(cadrage.largeur) / cadrage.hauteur - 1.5) > 0.005) return c;
    bool ok = false;
    if (sept) {
        ok = reglage && (*reglage == 1 || *reglage == 17) && cadrage.largeur == 9504 && cadrage.hauteur == 6336 &&
             cadrage.x >= 0 && cadrage.y >= 0 && int64_t(cadrage.x) + 9504 <= image.largeur &&
             int64_t(cadrage.y) + 6336 <= image.hauteur && objTableSonyValide(*table) &&
             objSony7CR(*table, c.distorsion);
    } else if (objTableSonyValide(*table) && image.largeur >= 2 && image.hauteur >= 2) {
        // This branch clips the crop to the image and tests its 3:2 shape again, because clipping
        // may change it: 9504 x 6336 losing 12 columns gives 1.498 and still passes.
        const int64_t x0 = std::clamp<int64_t>(cadrage.x, 0, image.largeur);
        const int64_t x1 = std::clamp<int64_t>(int64_t(cadrage.x) + cadrage.largeur, 0, image.largeur);
        const int64_t y0 = std::clamp<int64_t>(cadrage.y, 0, image.hauteur);
        const int64_t y1 = std::clamp<int64_t>(int64_t(cadrage.y) + cadrage.hauteur, 0, image.hauteur);
        const double cw = double(x1 - x0), ch = double(y1 - y0);
        ok = cw >= 2 && ch >= 2 && std::fabs(cw / ch - 1.5) <= 0.005 &&
             objSony7RM4A(*table, cw - 1, ch - 1, c.distorsion);
    }
    if (!ok) return CorrectionObjectifFichier{};
    c.source = 2;
    c.avecDistorsion = true;
    return c;
}

void orienterCentre(CorrectionObjectifFichier& c, int orientation) {
    // The mirrors must come before the transposition, or they would act on the wrong axis. For 6
    // (4 + 2) a centre (0.3, 0.6) becomes (0.3, 0.4), then (0.4, 0.3).
    if (orientation & 2) c.centre[1] = 1 - c.centre[1];
    if (orientation & 1) c.centre[0] = 1 - c.centre[0];
    if (orientation & 4) std::swap(c.centre[0], c.centre[1]);
}

void placerCorrection(CorrectionObjectifFichier& c, int largeur, int hauteur, const ZoneCapteur& z,
                      int orientation) {
    if (largeur < 2 || hauteur < 2 || z.largeur < 2 || z.hauteur < 2) {
        c = CorrectionObjectifFichier{};
        return;
    }
    // Positions count between pixel centres: a zone 5800 wide starting at 100 in a 6000-wide image
    // gives (2899.5 + 100) / 5999 = 0.5. Sizes and zone are those before orientation, so the
    // centre is turned only after the division.
    c.centre = {((z.largeur - 1) / 2.0 + z.x) / (largeur - 1), ((z.hauteur - 1) / 2.0 + z.y) / (hauteur - 1)};
    orienterCentre(c, orientation);
    c.rayon = std::hypot(z.largeur - 1.0, z.hauteur - 1.0) / std::hypot(largeur - 1.0, hauteur - 1.0);
}

CorrectionObjectifFichier correctionDng(const std::vector<uint8_t>* liste2, const std::vector<uint8_t>* liste3,
                                        int w, int h, std::string& message) {
    CorrectionObjectifFichier c;
    if (w < 2 || h < 2) {
        message = "dimensions invalides";
        return c;
    }
    ObjOpcodesDng o;
    int index = 0;
    // A null list counts as readable and empty. List 2 is read before list 3 with the same index,
    // so an opcode of list 2 has the lower number.
    bool lisible = liste2 == nullptr || objAnalyserListe(*liste2, false, index, o);
    if (lisible && liste3 != nullptr) lisible = objAnalyserListe(*liste3, true, index, o);
    if (!lisible) {
        message = "liste d'opcodes DNG illisible";
        return c;
    }
    if (o.avecWarp) {
        const bool finis = std::isfinite(o.kr[0]) && std::isfinite(o.kr[1]) && std::isfinite(o.kr[2]) &&
                           std::isfinite(o.kr[3]) && std::isfinite(o.ktMax);
        if (!finis || !objDansUnite(o.warpCx) || !objDansUnite(o.warpCy) || !(o.kr[0] > 0.5 && o.kr[0] < 2) ||
            !distorsionObjectifPlausible({o.kr[0], o.kr[1], o.kr[2], o.kr[3]})) {
            message = "WarpRectilinear hors limites";
        } else if (o.ktMax > 1e-9) {
            message = "WarpRectilinear tangentiel non pris en charge";
        } else {
            c.avecDistorsion = true;
            std::copy(o.kr, o.kr + 4, c.distorsion.begin());
            objCentreDng(c, o.warpCx, o.warpCy, w, h);
        }
    }
    if (o.avecVignette) {
        bool valide = objDansUnite(o.vigCx) && objDansUnite(o.vigCy);
        if (valide && !vignetageObjectifPlausible({o.kv[0], o.kv[1], o.kv[2], o.kv[3], o.kv[4]})) {
            valide = false;
            if (message.empty()) message = "FixVignetteRadial hors limites";
        }
        if (valide && c.avecDistorsion) {
            // The result holds one centre, so vignetting joins a warp only if it shares that
            // centre within 1e-6 and comes earlier in the opcode order.
            if (o.indexVignette < o.indexWarp && std::fabs(o.vigCx - o.warpCx) <= 1e-6 &&
                std::fabs(o.vigCy - o.warpCy) <= 1e-6) {
                c.avecVignetage = true;
            } else if (message.empty()) {
                message = "FixVignetteRadial apres la deformation ou d'un autre centre";
            }
        } else if (valide) {
            c.avecVignetage = true;
            objCentreDng(c, o.vigCx, o.vigCy, w, h);
        }
        if (c.avecVignetage) std::copy(o.kv, o.kv + 5, c.vignetage.begin());
    }
    if (!c.avecDistorsion && !c.avecVignetage) {
        if (message.empty()) message = "aucun opcode de correction d'objectif";
        return CorrectionObjectifFichier{};
    }
    c.source = 3;
    // A message can accompany a valid result, so failure must be read from the two flags and not
    // from the message.
    if (c.avecDistorsion && o.plansDifferents && message.empty())
        message = "plans par canal : geometrie du vert, AC laterale non corrigee";
    return c;
}

CorrectionObjectifFichier lireCorrectionObjectifEmbarquee(const std::string& chemin, std::string* diagnostic) {
    auto dire = [&](const std::string& ligne) {
        if (diagnostic != nullptr) *diagnostic = ligne;
    };
    CollecteTablesObjectif col;
    std::unique_ptr<LibRaw, ObjLibRawLibere> raw(new LibRaw(0));
    // open_file parses the tags and calls the handler, so the handler is set first; col is
    // declared before raw and outlives it.
    raw->set_exifparser_handler(&collecterTagObjectif, &col);
    const int rc = garde::fichierOrdinaire(chemin) ? raw->open_file(chemin.c_str()) : LIBRAW_IO_ERROR;
    if (rc != LIBRAW_SUCCESS) {
        dire(std::string("ouverture impossible\u00a0: ") + libraw_strerror(rc));
        return {};
    }
    const auto& idata = raw->imgdata.idata;
    const std::string modele(idata.model, strnlen(idata.model, sizeof idata.model));
    const auto& sz = raw->imgdata.sizes;
    const int w = sz.width, h = sz.height, flip = sz.flip;

    const libraw_raw_inset_crop_t& ic = sz.raw_inset_crop;
    ZoneCapteur cadrage{0, 0, w, h};
    // The crop is given in raw coordinates and the margins bring it to the visible area: a left of
    // 24 with a margin of 12 becomes 12, and a left below the margin turns negative. An offset of
    // 65535 or a size of 0 leaves the whole visible area in use.
    if (ic.cwidth != 0 && ic.cheight != 0 && ic.cleft != 65535 && ic.ctop != 65535)
        cadrage = {int(ic.cleft) - int(sz.left_margin), int(ic.ctop) - int(sz.top_margin), ic.cwidth, ic.cheight};
    const int64_t x0 = std::clamp<int64_t>(cadrage.x, 0, w), x1 = std::clamp<int64_t>(int64_t(cadrage.x) + cadrage.largeur, 0, w);
    const int64_t y0 = std::clamp<int64_t>(cadrage.y, 0, h), y1 = std::clamp<int64_t>(int64_t(cadrage.y) + cadrage.hauteur, 0, h);
    ZoneCapteur zone{0, 0, w, h};
    if (x1 - x0 >= 2 && y1 - y0 >= 2) zone = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};

    // Maker tables take precedence: once one was read, a refusal ends the search without trying
    // the DNG lists. Fujifilm gets the clipped zone, while Sony gets the unclipped crop because
    // one of its models tests the exact size.
    if (col.distorsionFuji || col.vignetageFuji || col.tableSony) {
        CorrectionObjectifFichier c =
            (col.distorsionFuji || col.vignetageFuji)
                ? correctionFujifilm(modele, col.distorsionFuji ? &*col.distorsionFuji : nullptr,
                                     col.vignetageFuji ? &*col.vignetageFuji : nullptr, zone.largeur, zone.hauteur)
                : correctionSony(modele, &*col.tableSony, col.reglageSony, ZoneCapteur{0, 0, w, h}, cadrage,
                                 idata.filters != 0);
        if (!c.avecDistorsion && !c.avecVignetage) {
            dire("tables presentes mais non retenues (boitier non valide, format, cadrage ou reglage) : " + modele);
            return {};
        }
        placerCorrection(c, w, h, zone, flip);
        char ligne[200];
        std::snprintf(ligne, sizeof ligne, "%s : %s, zone %dx%d+%d+%d, orientation %d", modele.c_str(),
                      objMots(c).c_str(), zone.largeur, zone.hauteur, zone.x, zone.y, flip);
        dire(ligne);
        return c;
    }
    if (!col.listes2.empty() || !col.listes3.empty()) {
        std::set<int> cles;
        for (const auto& [k, v] : col.listes2) cles.insert(k);
        for (const auto& [k, v] : col.listes3) cles.insert(k);
        // With lists in several directories nothing here tells which one belongs to the decoded
        // image, so none is used.
        if (cles.size() > 1) {
            dire("listes d'opcodes DNG dans plusieurs IFD, aucune retenue (" + modele + ")");
            return {};
        }
        const int cle = *cles.begin();
        auto l2 = col.listes2.find(cle);
        auto l3 = col.listes3.find(cle);
        std::string message;
        CorrectionObjectifFichier c = correctionDng(l2 != col.listes2.end() ? &l2->second : nullptr,
                                                    l3 != col.listes3.end() ? &l3->second : nullptr, w, h, message);
        if (!c.avecDistorsion && !c.avecVignetage) {
            dire("DNG sans correction retenue (" + modele + ") : " + message);
            return {};
        }
        // correctionDng has already placed the centre in the full image, so only the orientation
        // remains; mirrors and quarter turns leave the radius unchanged.
        orienterCentre(c, flip);
        char ligne[240];
        std::snprintf(ligne, sizeof ligne, "%s : DNG, %s, orientation %d%s%s", modele.c_str(), objMots(c).c_str(),
                      flip, message.empty() ? "" : ", ", message.c_str());
        dire(ligne);
        return c;
    }
    // The seen flags separate a table that was present but not understood from a file that has
    // none.
    if (col.vuDistorsionFuji || col.vuVignetageFuji || col.vuTableSony || col.listeTropGrande)
        dire("table de correction d'objectif hors du format compris (" + modele + ")");
    else
        dire("aucune table de correction d'objectif dans le fichier (" + modele + ")");
    return {};
}

}  // namespace vantorel::engine::ops

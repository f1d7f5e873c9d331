/*
 * Fills RGB lookup tables of 49 nodes per axis from checked JSON calibration data, then applies
 * them, with the tone and hue steps around them, to pixels. The axis law links builder and reader:
 * the exports table is spaced by the cube root of linear values up to 4, the residual one evenly
 * over encoded 0..1, so each must be read by its own function. Scalar functions work one colour at
 * a time in double. Row functions redo the same steps on eight floats with AVX2, in place, and
 * return how many pixels they did, so the caller finishes the rest. Their lane structures are
 * prepared beforehand and marked valid only when the table's size and the processor allow it.
 */
#include "engine/ops/camera/camera_rendering_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/fast_math.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace crtables_detail {

using json = nlohmann::json;

[[noreturn]] void echec(const char* message) { throw std::runtime_error(message); }

// Both tests are strict, so a tie goes to the lower index: {0.5, 0.5, 0.2} gives 0. The eight-lane
// code keeps the same order of preference when it tests red before green.
[[gnu::always_inline]] inline int dominante(const Rvb& v) {
    int d = v[1] > v[0] ? 1 : 0;
    return v[2] > v[d] ? 2 : d;
}

// Ties go to the lower index here too, so an exact grey gives 0 from this function and from
// dominante; etirerTeinte has to deal with that case before it looks for a third channel.
[[gnu::always_inline]] inline int plusPetit(const Rvb& v) {
    int d = v[1] < v[0] ? 1 : 0;
    return v[2] < v[d] ? 2 : d;
}

// Hue-keeping map: largest and smallest channel through the tone function,
// the middle one keeps its relative place.
template <typename F, typename G>
[[gnu::always_inline]] inline Rvb etirerTeinte(const Rvb& v, double k, const F& epaule, const G& inverse) {
    // The upper bound keeps the inverse finite: at c = 1 the exponential shoulder would take the
    // logarithm of 0, and the power shoulder would divide by 0. Negative values enter as 0.
    auto canal = [&](double c) { return epaule(k * inverse(std::clamp(c, 0.0, 0.9999999))); };
    const int hi = dominante(v);
    const int lo = plusPetit(v);
    // A grey has no spread to divide by, and hi and lo can be the same index, which would make 3 -
    // hi - lo point at no third channel.
    if (v[hi] - v[lo] < 1e-9) return {canal(v[0]), canal(v[1]), canal(v[2])};
    // Three distinct indices add up to 3, so the remaining one is what is left: hi 2 and lo 0 give
    // 1.
    const int mi = 3 - hi - lo;
    const double ratio = (v[mi] - v[lo]) / (v[hi] - v[lo]);
    Rvb r{};
    r[hi] = canal(v[hi]);
    // A negative smallest channel passes unchanged, because canal would flatten it to 0 and lose
    // how far the colour lies outside the gamut. For {0.8, 0.5, 0.2} the ratio is 0.5, so the
    // middle channel lands halfway between the two mapped ends.
    r[lo] = v[lo] < 0 ? v[lo] : canal(v[lo]);
    r[mi] = r[lo] + ratio * (r[hi] - r[lo]);
    return r;
}

// Cube root above the threshold, straight line below. Both pieces give 24 / 116, about 0.2069, at
// the join, which is the threshold labFInverse tests; change one and the other must follow. The
// line also accepts negative t, which out-of-gamut colours can produce.
[[gnu::always_inline]] inline double labF(double t) {
    return t > 0.008856451679035631 ? std::cbrt(t) : (t * 903.2962962962963 + 16.0) / 116.0;
}

// labF with the single-precision cube root (within 2e-7 relative), for pixel loops.
[[gnu::always_inline]] inline double labFRapide(double t) {
    return t > 0.008856451679035631 ? fastmath::cbrt(static_cast<float>(t)) : (t * 903.2962962962963 + 16.0) / 116.0;
}

// Undoes labF piece by piece: s = 16 / 116 comes back as 0, and anything lower as a negative
// value, so the callers clip afterwards if they need to.
[[gnu::always_inline]] inline double labFInverse(double s) {
    return s > 0.20689655172413793 ? s * s * s : (116.0 * s - 16.0) / 903.2962962962963;
}

// A JSON value that is not a number makes the library throw its type error here, which is why the
// loaders test ranges but not types of numbers.
double nombre(const json& v) { return v.get<double>(); }

// Trilinear lookup at per-axis node and fraction.
[[gnu::always_inline]] inline Rvb trilineaire(const GrilleBoitier& g, const std::array<int, 3>& n, const std::array<double, 3>& f) {
    Rvb out{0, 0, 0};
    // The bits of c choose the corner: bit 2 steps the first axis, bit 1 the second, bit 0 the
    // third, so c = 5 reads (n0 + 1, n1, n2 + 1). The +1 nodes are read even when their weight is
    // 0, so every n must be at most 47.
    for (int c = 0; c < 8; ++c) {
        const int di = (c >> 2) & 1, dj = (c >> 1) & 1, dk = c & 1;
        const double w = (di ? f[0] : 1.0 - f[0]) * (dj ? f[1] : 1.0 - f[1]) * (dk ? f[2] : 1.0 - f[2]);
        const float* e = g.entree(n[0] + di, n[1] + dj, n[2] + dk);
        out[0] += w * static_cast<double>(e[0]);
        out[1] += w * static_cast<double>(e[1]);
        out[2] += w * static_cast<double>(e[2]);
    }
    return out;
}

// Each row adds up to 1, so a grey keeps equal channels, and with no negative entry an input in
// 0..1 stays in 0..1.
constexpr double kSrgbVers2020[3][3] = {{0.6274039f, 0.3292830f, 0.0433131f},
                                        {0.0690973f, 0.9195404f, 0.0113623f},
                                        {0.0163914f, 0.0880133f, 0.8955953f}};

// Takes encoded sRGB and returns linear Rec. 2020. The clamp comes first because the calibration
// polynomial can run below 0 or above 1, and every result is thus held within the sRGB gamut.
Rvb versRec2020(const Rvb& encode) {
    Rvb lin{};
    for (int c = 0; c < 3; ++c) lin[c] = decoderSrgbBoitier(std::clamp(encode[c], 0.0, 1.0));
    Rvb r{};
    for (int l = 0; l < 3; ++l)
        r[l] = kSrgbVers2020[l][0] * lin[0] + kSrgbVers2020[l][1] * lin[1] + kSrgbVers2020[l][2] * lin[2];
    return r;
}

// Term t is the product of the three cube-root channels raised to puissances[t], times one weight
// per output channel in poids[t]. Both vectors have the same length. Exponents run 0..6, so a
// total degree is at most 18, which sets the 19 slots of Rayon and PuissancesPas.
struct Polynome {
    std::vector<std::array<int, 3>> puissances;
    std::vector<Rvb> poids;
};

// Sums per total degree 0..18 at one node, and P along the ray from black.
// Powers 0..18 of cbrt(n / 48), formed by the same repeated products as
// Rayon::valeur, so that the walk reads the same values without a cube root
// and a dependent product chain per sample.
using PuissancesPas = std::array<std::array<double, 19>, 49>;
// The first call may come from several row threads at once; a function-local static is initialised
// by one of them while the others wait, and is read-only afterwards.
const PuissancesPas& puissancesPas() {
    static const PuissancesPas table = [] {
        PuissancesPas t{};
        for (int n = 0; n <= 48; ++n) {
            const double racine = std::cbrt(n / 48.0);
            double p = 1.0;
            // The power is stored before it is multiplied on, so column 0 is 1 even for n = 0. Row
            // 6 has the root cbrt(0.125) = 0.5, hence 0.125 in column 3.
            for (int d = 0; d <= 18; ++d) {
                t[n][d] = p;
                p *= racine;
            }
        }
        return t;
    }();
    return table;
}

// g[d] gathers a node's terms of total degree d. Scaling the node's linear colour by s scales each
// cube-root axis by cbrt(s), and so a term of degree d by cbrt(s)^d. Any point between black and
// the node then costs 19 steps rather than the whole polynomial: s = 1 is the node, s = 0 leaves
// only g[0].
struct Rayon {
    std::array<Rvb, 19> g{};
    Rvb valeur(double s) const {
        const double t = std::cbrt(s);
        Rvb r{0, 0, 0};
        double p = 1.0;
        for (int d = 0; d <= 18; ++d) {
            for (int c = 0; c < 3; ++c) r[c] += g[d][c] * p;
            p *= t;
        }
        return r;
    }
    // valeur(n / 48) from the shared powers.
    Rvb valeurAuPas(const std::array<double, 19>& p) const {
        Rvb r{0, 0, 0};
        for (int d = 0; d <= 18; ++d)
            for (int c = 0; c < 3; ++c) r[c] += g[d][c] * p[d];
        return r;
    }
    // Derivative of valeur by s: s^(d/3) has the slope (d/3) s^(d/3) / s. It divides by s, so s
    // must be above 0; continuer passes at least 1e-8.
    Rvb pente(double s) const {
        const double t = std::cbrt(s);
        Rvb r{0, 0, 0};
        double p = 1.0;  // t^d
        for (int d = 0; d <= 18; ++d) {
            for (int c = 0; c < 3; ++c) r[c] += g[d][c] * (d / 3.0) * p / s;
            p *= t;
        }
        return r;
    }
};

// Smooth step with a flat start and end, for q already within 0..1: 0.25 gives 0.15625, 0.5 gives
// 0.5.
double lisser(double q) { return q * q * (3.0 - 2.0 * q); }

// Saturated-highlight continuation of one node's colour P.
Rvb continuer(const Rayon& ray, const Rvb& p, double m) {
    // m is the node's largest linear channel, so sRef is where that channel has come down to 0.06,
    // or the node itself when it is darker: m = 4 gives 0.015. The leading channel is picked
    // there, near black, rather than at the node where the polynomial may already have swapped
    // channels.
    const double sRef = std::min(0.06 / std::max(m, 1e-9), 1.0);
    const Rvb pRef = ray.valeur(sRef);
    const int d = dominante(pRef);
    double pic = pRef[d];
    // n = 32 is the node itself, so the peak is at least the node's own value up to rounding, and
    // depassement measures how far the channel has fallen back since its peak.
    for (int n = 1; n <= 32; ++n) pic = std::max(pic, ray.valeur(n / 32.0)[d]);
    const double depassement = pic - p[d];
    // Continuation is for a channel that got bright and then fell by more than 0.01. The test is
    // negated so that a NaN also returns the node as it is.
    if (!(pic > 0.35 && depassement > 0.01)) return p;
    // The ray is left at nine tenths of the peak, before it flattens, and at 0.98 at most so that
    // room remains up to 1. A peak of 0.8 gives 0.72.
    const double niveau = std::min(0.9 * pic, 0.98);
    // The search below brackets an upward crossing, so the ray has to start under the level at
    // black.
    if (!(ray.valeur(0.0)[d] < niveau)) return p;
    int trouve = 0;
    for (int n = 1; n <= 32; ++n) {
        if (ray.valeur(n / 32.0)[d] >= niveau) {
            trouve = n;
            break;
        }
    }
    // Possible when the peak was seen at sRef, between two of the 32 samples, and none of them
    // reaches the level.
    if (trouve == 0) return p;
    double bas = (trouve - 1) / 32.0, haut = trouve / 32.0;
    // The channel is below the level at bas and at or above it at haut, and each halving keeps it
    // so. Eighteen of them narrow 1/32 to about 1.2e-7.
    for (int it = 0; it < 18; ++it) {
        const double mil = 0.5 * (bas + haut);
        if (ray.valeur(mil)[d] >= niveau) haut = mil;
        else bas = mil;
    }
    const double s = std::max(haut, 1e-8);
    const Rvb v = ray.valeur(s);
    const Rvb vp = ray.pente(s);
    constexpr double w[3] = {couleur::kLumaRd, couleur::kLumaGd, couleur::kLumaBd};
    Rvb lin{}, facteur{};
    // For each channel this takes the linear value and how fast luminance changes with the encoded
    // value: the luma weight times the slope of the sRGB decoding piece in use. A negative channel
    // counts as black but keeps the slope of the linear piece.
    for (int c = 0; c < 3; ++c) {
        const double vc = std::min(v[c], 0.98);
        if (vc < 0) {
            lin[c] = 0;
            facteur[c] = w[c] / 12.92;
        } else if (vc <= 0.04045) {
            lin[c] = vc / 12.92;
            facteur[c] = w[c] / 12.92;
        } else {
            const double b = (vc + 0.055) / 1.055;
            lin[c] = std::pow(b, 2.4);
            facteur[c] = w[c] * (2.4 / 1.055) * std::pow(b, 1.4);
        }
    }
    double a = 0;
    // a becomes the luminance the colour would still gain if it rose at its present rate over the
    // rest of the ray, falling channels counted as 0. Setting it against the headroom h keeps r
    // below 1: a = h gives r = 0.5, and each linear channel then moves halfway towards white.
    for (int c = 0; c < 3; ++c) a += facteur[c] * std::max(vp[c], 0.0);
    a *= (1.0 - s);
    const double h = 1.0 - couleur::lumaD(lin[0], lin[1], lin[2]);
    const double r = a / (a + std::max(h, 1e-9));
    Rvb suite{};
    for (int c = 0; c < 3; ++c) suite[c] = encoderSrgbBoitier(lin[c] + (1.0 - lin[c]) * r);
    Rvb tri = v;
    std::sort(tri.begin(), tri.end());
    // Two ramps fade the continuation in, so that neighbouring nodes do not jump: one on the lead
    // of the top channel over the second (0.04 to 0.12), one on the fall from the peak (0.01 to
    // 0.09). A lead of 0.08 with a large fall gives a weight of 0.5.
    const double q1 = std::clamp((tri[2] - tri[1] - 0.04) / 0.08, 0.0, 1.0);
    const double q2 = std::clamp((depassement - 0.01) / 0.08, 0.0, 1.0);
    const double poids = lisser(q2) * lisser(q1);
    Rvb out{};
    for (int c = 0; c < 3; ++c) out[c] = (1.0 - poids) * p[c] + poids * suite[c];
    return out;
}

// Walk along the ray with the limiter; true with the node colour when the walk
// ended on a stretch.
bool marcher(const Rayon& ray, bool garderDominante, Rvb& out) {
    const PuissancesPas& pas = puissancesPas();
    int d = 0;
    Rvb garde{}, pic{};
    double sGarde = 0, sPic = 0, yPic = -HUGE_VAL;
    // Goes from near black to the node, which is n = 48. out is written only just before returning
    // true, so on false the caller must evaluate the node itself.
    for (int n = 1; n <= 48; ++n) {
        const double s = n / 48.0;
        const Rvb e = versRec2020(ray.valeurAuPas(pas[n]));
        const double y = 0.2627 * e[0] + 0.678 * e[1] + 0.0593 * e[2];
        if (garderDominante) {
            if (n == 1) {
                d = dominante(e);
                garde = e;
                sGarde = s;
            } else if (e[d] > garde[d]) {
                // While no luminance above 0.15 has been met the leading channel may still change,
                // since dark samples say little about the hue. Past that it is fixed, and garde
                // follows the sample where it was largest.
                if (yPic <= 0.15) d = dominante(e);
                garde = e;
                sGarde = s;
            } else if (yPic > 0.15) {
                // The leading channel has stopped rising and another one has overtaken it, so the
                // hue has flipped. The last kept sample is used instead, brightened by 1 / sGarde
                // to make up for the rest of the ray: kept at s = 0.5, it is stretched by 2.
                const double autres = std::max(e[(d + 1) % 3], e[(d + 2) % 3]);
                if (e[d] < autres) {
                    out = etirerAvecEpaule(garde, 1.0 / sGarde);
                    return true;
                }
            }
        }
        if (y > yPic) {
            pic = e;
            sPic = s;
            yPic = y;
        } else if (yPic > 0.15 && y < 0.99 * yPic - 0.0005) {
            // Luminance must fall clearly before the walk stops, so small ripples of the
            // polynomial pass: after a peak of 0.5 the limit is 0.4945. The peak colour is then
            // stretched out to the node's exposure.
            out = etirerAvecEpaule(pic, 1.0 / sPic);
            return true;
        }
    }
    return false;
}

// index counts nodes, not floats, and donnees must already have its full size. The builders give
// each node a distinct index, so threads write to separate floats without a lock.
void stocker(GrilleBoitier& g, std::size_t index, const Rvb& v) {
    float* e = g.donnees.data() + index * 3;
    e[0] = static_cast<float>(v[0]);
    e[1] = static_cast<float>(v[1]);
    e[2] = static_cast<float>(v[2]);
}

}  // namespace crtables_detail

using namespace crtables_detail;

double encoderSrgbBoitier(double c) {
    return couleur::encodeSrgb(c);
}

double decoderSrgbBoitier(double e) {
    return couleur::decodeSrgb(e);
}

// Reads exactly 32 knots and, when present, 8 chroma factors; a missing element throws and extra
// ones are ignored. Without "chroma" the values already in courbe stay and are still checked.
// courbe is filled before the checks, so its content must not be used after a throw.
void lireCourbeBoitier(const nlohmann::json& tone, CourbeBoitier& courbe) {
    const json& noeuds = tone.at("knots");
    for (std::size_t i = 0; i < 32; ++i) {
        const json& k = noeuds.at(i);
        courbe.noeuds[i] = {nombre(k.at(0)), nombre(k.at(1))};
    }
    if (tone.contains("chroma")) {
        const json& chroma = tone.at("chroma");
        for (std::size_t i = 0; i < 8; ++i) courbe.chroma[i] = nombre(chroma.at(i));
    }
    double xp = 0, yp = 0;
    for (const auto& [x, y] : courbe.noeuds) {
        // Starting from (0, 0) makes the first x positive. Strictly rising x keeps x - xp above 0
        // for the divisions in evaluerCourbeBoitier, and y below 1 leaves room for the tail that
        // climbs towards 1 after the last knot.
        if (!std::isfinite(x) || !std::isfinite(y) || !(x > xp) || y < yp || !(y < 1.0))
            echec("Courbe Tramevoile invalide");
        xp = x;
        yp = y;
    }
    // The range test is negated so that NaN is refused as well.
    for (double c : courbe.chroma)
        if (!(c >= 0.0 && c <= 4.0)) echec("Courbe Tramevoile invalide");
}

// For each table node the encoded sRGB colour is decoded, taken to Lab, moved by the offset
// interpolated from the JSON field, and brought back to encoded sRGB. Doing it here once leaves a
// single trilinear read per pixel.
GrilleBoitier preparerChampResiduelExports(const nlohmann::json& section) {
    const char* inconnu = "Champ résiduel exports inconnu";
    const json& format = section.at("format");
    if (!format.is_string() || format.get<std::string>() != "ardelune-exports-residuel-lab-v1") echec(inconnu);
    // The field has 9 x 13 x 13 = 1521 nodes: L from 0 to 100, a and b from -96 to 96. The file's
    // values must equal these exactly, because the same numbers are written into pos, cellule and
    // the champ index below and have to change together.
    const double forme[3] = {9, 13, 13}, origine[3] = {0, -96, -96}, pas[3] = {12.5, 16, 16};
    const json& jf = section.at("shape");
    const json& jo = section.at("origin");
    const json& jp = section.at("step");
    for (std::size_t i = 0; i < 3; ++i) {
        if (nombre(jf.at(i)) != forme[i] || nombre(jo.at(i)) != origine[i] || nombre(jp.at(i)) != pas[i]) echec(inconnu);
    }
    const json& delta = section.at("delta");
    if (!delta.is_array() || delta.size() != 1521) echec("Taille champ résiduel invalide");
    std::vector<Rvb> champ(1521);
    for (std::size_t i = 0; i < 1521; ++i) {
        const json& t = delta.at(i);
        Rvb v{nombre(t.at(0)), nombre(t.at(1)), nombre(t.at(2))};
        // An offset may be 6 long in Lab at most; the extra millionth lets a length of 6 through
        // despite rounding of its three components.
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || std::hypot(v[0], v[1], v[2]) > 6.000001)
            echec("Correction résiduelle hors limites");
        champ[i] = v;
    }
    constexpr double versXyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                      {0.2126729, 0.7151522, 0.072175},
                                      {0.0193339, 0.119192, 0.9503041}};
    constexpr double versSrgb[3][3] = {{3.2404548360214087, -1.5371388501025751, -0.498531546868481},
                                       {-0.9692663898756538, 1.8760109288424913, 0.041556082346673524},
                                       {0.05564341960421366, -0.20402585426769815, 1.057225162457929}};
    // This is what versXyz gives for (1, 1, 1), so greys come out with equal f values and thus a
    // and b of practically 0.
    constexpr double blanc[3] = {0.95047, 1.0, 1.08883};
    // The 49 node values decoded once.
    std::array<double, 49> noeudLineaire{};
    for (int n = 0; n < 49; ++n) noeudLineaire[n] = decoderSrgbBoitier(n / 48.0);
    GrilleBoitier g;
    g.donnees.resize(GrilleBoitier::kEntrees * 3);
    // Nodes are independent: slices of the first channel run in parallel.
    parallelForRows(49, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            // index starts at the slice's own offset and follows the innermost loop, so it stays
            // (i * 49 + j) * 49 + k: first channel slowest, last fastest. lireTable49 relies on
            // this order.
            std::size_t index = static_cast<std::size_t>(i) * 49 * 49;
            for (int j = 0; j < 49; ++j) {
                for (int k = 0; k < 49; ++k, ++index) {
                    const double lin[3] = {noeudLineaire[i], noeudLineaire[j], noeudLineaire[k]};
                    double f[3];
                    for (int l = 0; l < 3; ++l)
                        f[l] = labF((versXyz[l][0] * lin[0] + versXyz[l][1] * lin[1] + versXyz[l][2] * lin[2]) / blanc[l]);
                    double L = 116.0 * f[1] - 16.0, a = 500.0 * (f[0] - f[1]), b = 200.0 * (f[1] - f[2]);
                    // Position in units of field cells: L = 50 gives 4 and a = 0 gives 6. Colours
                    // beyond the field are clamped and take the offset of its edge.
                    const double pos[3] = {std::clamp(L / 12.5, 0.0, 8.0), std::clamp((a + 96.0) / 16.0, 0.0, 12.0),
                                           std::clamp((b + 96.0) / 16.0, 0.0, 12.0)};
                    // The last cell starts one node before the end, so L = 100 reads cell 7 with
                    // fraction 1 and the +1 corner stays inside the field.
                    const int cellule[3] = {std::min(static_cast<int>(std::floor(pos[0])), 7),
                                            std::min(static_cast<int>(std::floor(pos[1])), 11),
                                            std::min(static_cast<int>(std::floor(pos[2])), 11)};
                    Rvb d{0, 0, 0};
                    for (int c = 0; c < 8; ++c) {
                        const int dl = (c >> 2) & 1, da = (c >> 1) & 1, db = c & 1;
                        const double fr[3] = {pos[0] - cellule[0], pos[1] - cellule[1], pos[2] - cellule[2]};
                        const double w = (dl ? fr[0] : 1 - fr[0]) * (da ? fr[1] : 1 - fr[1]) * (db ? fr[2] : 1 - fr[2]);
                        // Flattened with L slowest and b fastest: cell (4, 6, 6) at its first
                        // corner is (4 * 13 + 6) * 13 + 6 = 760, the middle of 0..1520.
                        const Rvb& t = champ[static_cast<std::size_t>(((cellule[0] + dl) * 13 + cellule[1] + da) * 13 + cellule[2] + db)];
                        for (int l = 0; l < 3; ++l) d[l] += w * t[l];
                    }
                    L += d[0];
                    a += d[1];
                    b += d[2];
                    // Reverses the Lab formulas with the shifted values. The Y factor of the white
                    // is 1, so it is left out of the xyz line.
                    const double fy = (L + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
                    const double xyz[3] = {blanc[0] * labFInverse(fx), labFInverse(fy), blanc[2] * labFInverse(fz)};
                    Rvb out{};
                    for (int l = 0; l < 3; ++l) {
                        double c = versSrgb[l][0] * xyz[0] + versSrgb[l][1] * xyz[1] + versSrgb[l][2] * xyz[2];
                        // An offset can push the colour out of the sRGB gamut; it is clipped while
                        // still linear, so the encoder gets 0..1.
                        if (c < 0) c = 0;
                        c = std::min(c, 1.0);
                        out[l] = encoderSrgbBoitier(c);
                    }
                    stocker(g, index, out);
                }
            }
        }
    });
    return g;
}

// Evaluates a polynomial in the cube roots of the three channels at each node and stores linear
// Rec. 2020. Highlights go one of three ways: the section's continuation flag wins, else the
// limiter walks the ray for the darker nodes, else the plain value stands. garderDominante matters
// only inside that walk.
GrilleBoitier preparerCalibrationExports(const nlohmann::json& section, bool limiter, bool garderDominante) {
    const json& format = section.at("format");
    if (!format.is_string() || format.get<std::string>() != "ardelune-exports-polynome-v1")
        echec("Calibration exports inconnue");
    const json& jp = section.at("powers");
    const json& jw = section.at("weights");
    if (!jp.is_array() || !jw.is_array() || jp.empty() || jp.size() > 84 || jw.size() != jp.size())
        echec("Taille calibration exports invalide");
    Polynome poly;
    poly.puissances.resize(jp.size());
    poly.poids.resize(jp.size());
    for (std::size_t t = 0; t < jp.size(); ++t) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double e = nombre(jp.at(t).at(c));
            // The exponent is used as an index into puis[a][0..6], and the sum of three as an
            // index into the 19 slots of ray.g, so it must be whole and within 0..6. NaN fails the
            // first test.
            if (!(e >= 0 && e <= 6) || e != std::floor(e)) echec("Degré calibration exports invalide");
            poly.puissances[t][c] = static_cast<int>(e);
        }
    }
    for (std::size_t t = 0; t < jw.size(); ++t) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double w = nombre(jw.at(t).at(c));
            if (!std::isfinite(w) || std::fabs(w) > 100000.0) echec("Coefficient calibration exports invalide");
            poly.poids[t][c] = w;
        }
    }
    // An absent key means no continuation.
    const bool continuation = section.value("continuationHautesLumieresSaturees", false);

    GrilleBoitier g;
    g.donnees.resize(GrilleBoitier::kEntrees * 3);
    const double racine4 = std::cbrt(4.0);
    // Nodes are independent: slices of the first channel run in parallel.
    parallelForRows(49, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            std::size_t index = static_cast<std::size_t>(i) * 49 * 49;
            for (int j = 0; j < 49; ++j) {
                for (int k = 0; k < 49; ++k, ++index) {
                    // Node n stands for the linear value 4 (n/48)³, so its cube root is cbrt(4) n / 48.
                    const double xyz[3] = {racine4 * i / 48.0, racine4 * j / 48.0, racine4 * k / 48.0};
                    double puis[3][7];
                    for (int a = 0; a < 3; ++a) {
                        puis[a][0] = 1.0;
                        for (int p = 1; p <= 6; ++p) puis[a][p] = puis[a][p - 1] * xyz[a];
                    }
                    Rayon ray;
                    Rvb p{0, 0, 0};
                    for (std::size_t t = 0; t < poly.puissances.size(); ++t) {
                        const auto& e = poly.puissances[t];
                        const double m = puis[0][e[0]] * puis[1][e[1]] * puis[2][e[2]];
                        // The same product goes into p and into the slot of its total degree, so
                        // the slots add up to p: exponents (2, 1, 0) go to g[3].
                        const int deg = e[0] + e[1] + e[2];
                        for (int c = 0; c < 3; ++c) {
                            p[c] += poly.poids[t][c] * m;
                            ray.g[deg][c] += poly.poids[t][c] * m;
                        }
                    }
                    Rvb out{};
                    if (continuation) {
                        // Cubing undoes the cube root, so this is the node's largest linear
                        // channel, between 0 and 4, as continuer expects for m.
                        const double cubes = std::max({xyz[0] * xyz[0] * xyz[0], xyz[1] * xyz[1] * xyz[1], xyz[2] * xyz[2] * xyz[2]});
                        out = versRec2020(continuer(ray, p, cubes));
                    } else if (limiter && i < 32 && j < 32 && k < 32) {
                        // This branch is limited to indices below 32, that is to linear values up
                        // to 4 (31/48)³, about 1.08. When the walk meets no fall it leaves out
                        // unset, and the polynomial's own value is taken.
                        if (!marcher(ray, garderDominante, out)) out = versRec2020(p);
                    } else {
                        out = versRec2020(p);
                    }
                    stocker(g, index, out);
                }
            }
        }
    });
    return g;
}

// Undoes the shoulder, multiplies by the exposure k and applies the shoulder again. The curve is
// the identity up to 0.65, then nears 1 exponentially, joining with slope 1. A grey of 0.5 with k
// = 2 becomes u = 1 and gives 1 - 0.35 e^-1, about 0.871.
Rvb etirerAvecEpaule(const Rvb& v, double k) {
    // The exponential and logarithm in single precision (within 2e-7 relative).
    auto epaule = [](double u) {
        return u <= 0.65 ? u : 1.0 - 0.35 * fastmath::exp(static_cast<float>(-(u - 0.65) / 0.35));
    };
    auto inverse = [](double u) {
        return u <= 0.65 ? u : 0.65 - 0.35 * fastmath::log(static_cast<float>((1.0 - u) / 0.35));
    };
    return etirerTeinte(v, k, epaule, inverse);
}

// Same scheme with a tail that falls as an inverse cube, so it nears 1 more slowly: u = 1 gives
// about 0.852. The divisor 1.05 is 3 x 0.35, which makes the slope 1 at the join; the inverse uses
// the same number.
Rvb etirerAvecEpaulePuissance(const Rvb& v, double k) {
    auto epaule = [](double u) {
        if (u <= 0.65) return u;
        const double t = 1.0 + (u - 0.65) / 1.05;
        return 1.0 - 0.35 / (t * t * t);
    };
    auto inverse = [](double u) {
        // x^(-1/3) as the reciprocal of the single-precision cube root.
        return u <= 0.65 ? u : 0.65 + 1.05 * (1.0 / fastmath::cbrt(static_cast<float>((1.0 - u) / 0.35)) - 1.0);
    };
    return etirerTeinte(v, k, epaule, inverse);
}

// Tells whether the knots may be bisected: equal x pass, while a NaN anywhere or an infinite first
// x does not. The answer depends on the curve alone, so a caller with many pixels can compute it
// once and use the three-argument overload.
bool noeudsCroissants(const CourbeBoitier& courbe) {
    for (std::size_t i = 1; i < courbe.noeuds.size(); ++i)
        if (!(courbe.noeuds[i - 1][0] <= courbe.noeuds[i][0])) return false;
    return std::isfinite(courbe.noeuds[0][0]);
}

Rvb evaluerCourbeBoitier(const CourbeBoitier& courbe, const Rvb& entree) {
    return evaluerCourbeBoitier(courbe, entree, noeudsCroissants(courbe));
}

// Sends the luminance y through the curve to get t, then rebuilds each channel around it: kappa 0
// gives the grey t, 1 keeps the channel ratios, more than 1 adds colour. The luminance weights add
// up to 1, so the result has luminance t whatever kappa is. Negative channels count as 0.
Rvb evaluerCourbeBoitier(const CourbeBoitier& courbe, const Rvb& entree, bool croissants) {
    const Rvb c{std::max(entree[0], 0.0), std::max(entree[1], 0.0), std::max(entree[2], 0.0)};
    const double y = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
    // Black, and also a NaN luminance, ends here, before the division by y.
    if (!(y > 0)) return {0, 0, 0};
    double t = 0;
    if (std::isfinite(y)) {
        // The first knot with y <= x: a bisection on ordered knots, else a walk.
        std::size_t i = 0;
        if (croissants) {
            std::size_t n = courbe.noeuds.size();
            // Knots before i have x below y, and those from i + n on have x at or above it. The
            // loop ends on the first knot not below y, or on 32 when y lies past the last one.
            while (n > 0) {
                const std::size_t moitie = n / 2;
                if (courbe.noeuds[i + moitie][0] < y) {
                    i += moitie + 1;
                    n -= moitie + 1;
                } else {
                    n = moitie;
                }
            }
        } else {
            while (i < courbe.noeuds.size() && !(y <= courbe.noeuds[i][0])) ++i;
        }
        if (i < courbe.noeuds.size()) {
            // Below the first knot the segment starts at the origin: with a first knot at (0.02,
            // 0.01), y = 0.01 gives t = 0.005.
            const double xp = i > 0 ? courbe.noeuds[i - 1][0] : 0.0, yp = i > 0 ? courbe.noeuds[i - 1][1] : 0.0;
            const auto& [x, yk] = courbe.noeuds[i];
            t = yp + (y - xp) / (x - xp) * (yk - yp);
        } else {
            // Past the last knot t climbs exponentially towards 1. It starts at the knot's own
            // value, with the slope of the last segment when none of the limits acts, so the curve
            // goes on without a kink. The floor of 0.01 keeps the rate finite when the last knot
            // is close to 1.
            const auto& d = courbe.noeuds[31];
            const auto& a = courbe.noeuds[30];
            const double pente = std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0);
            t = 1.0 - (1.0 - d[1]) * std::exp(-(y - d[0]) * pente / std::max(1.0 - d[1], 0.01));
        }
    }
    // The eight chroma factors are spread evenly over t in 0..1: t = 0.5 gives q = 3.5, the mean
    // of factors 3 and 4. At t = 1 the index stays at 6 with fraction 1, so n + 1 is still 7.
    const double q = std::clamp(t, 0.0, 1.0) * 7.0;
    const int n = std::min(static_cast<int>(std::floor(q)), 6);
    const double kappa = courbe.chroma[n] + (q - n) * (courbe.chroma[n + 1] - courbe.chroma[n]);
    Rvb out{};
    for (int i = 0; i < 3; ++i) out[i] = t + (t * c[i] / y - t) * kappa;
    return out;
}

// Reads the table of preparerChampResiduelExports, whose axes are encoded values in even steps of
// 1/48. A colour with a channel that is not finite is returned as it is; others are clamped to
// 0..1.
Rvb interpolerGrilleResiduelle(const GrilleBoitier& grille, const Rvb& c) {
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return c;
    std::array<int, 3> n{};
    std::array<double, 3> f{};
    for (int a = 0; a < 3; ++a) {
        const double t = std::clamp(c[a], 0.0, 1.0) * 48.0;
        // A channel at 1 gives t = 48: the cell stays 47 and the fraction becomes 1, so node 48
        // gets the full weight and nothing past it is read.
        n[a] = std::min(static_cast<int>(t), 47);
        f[a] = t - n[a];
    }
    return trilineaire(grille, n, f);
}

// Reads the table of preparerCalibrationExports by inverting its node law: a linear value v lies
// at 48 cbrt(v / 4), so 0.5 falls on node 24. Values above 4 take the last node, negative ones the
// first.
Rvb interpolerGrilleExports(const GrilleBoitier& grille, const Rvb& c) {
    static const double echelle = 48.0 / std::cbrt(4.0);
    std::array<int, 3> n{};
    std::array<double, 3> f{};
    for (int a = 0; a < 3; ++a) {
        // A NaN channel reads as 0.
        const double v = std::isnan(c[a]) ? 0.0 : std::clamp(c[a], 0.0, 4.0);
        // The cube root is approximate and can land slightly above its exact value, so the
        // position is capped to keep the fraction at or below 1.
        const double t = std::min(static_cast<double>(fastmath::cbrt(static_cast<float>(v))) * echelle, 48.0);
        n[a] = std::min(static_cast<int>(t), 47);
        f[a] = t - n[a];
    }
    return trilineaire(grille, n, f);
}

namespace boitier {

namespace crpixel_detail {

using Mat = Mat3;

// Row-major, for linear Rec. 2020 colours. teinte and preparerTableLanes invert this same matrix
// for the way back, so a colour the table leaves alone returns to itself up to rounding.
const Mat kVersProPhoto = {0.8351703f, 0.04878922f, 0.1159975f, 0.05401982f, 0.92893374f,
                           0.01705777f, -0.00233884f, 0.03632824f, 0.96621823f};
const Mat kVersSrgb = {1.660491f,     -0.5876411f, -0.07284986f, -0.12455048f, 1.1328999f,
                       -0.008349423f, -0.018150764f, -0.1005789f, 1.1187297f};

[[gnu::always_inline]] inline double luminance(const Rvb& v) { return 0.2627 * v[0] + 0.678 * v[1] + 0.0593 * v[2]; }

// Turns the colour into hue, saturation and value, blends the table's entries around that point (a
// hue shift in degrees, a saturation factor, a value factor), applies them and rebuilds the
// colour. Colours that are not finite or have no positive channel come back unchanged. The table
// must have passed tableValide.
[[gnu::always_inline]] inline Rvb chercher(const Table& t, const Rvb& p) {
    const double r = p[0], g = p[1], b = p[2];
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return p;
    const double V = std::max({r, g, b});
    if (V <= 0) return p;
    const double C = V - std::min({r, g, b});
    double H = 0, S = 0, Hcercle = 0;  // Hcercle: H wrapped into 0..360
    if (C > 0) {
        if (V == r) {
            // With red largest w lies in -1..1 and is wrapped into turns of 6: -0.5 becomes 5.5,
            // hue 330. A tiny negative w can round to exactly 6, hue 360; the second wrap brings
            // Hcercle back to 0 so that the table index starts in range.
            const double w = (g - b) / C;
            H = 60.0 * (w - 6.0 * std::floor(w / 6.0));
            Hcercle = H - 360.0 * std::floor(H / 360.0);
        } else if (V == g) {
            H = 60.0 * ((b - r) / C + 2.0);
        } else {
            H = 60.0 * ((r - g) / C + 4.0);
        }
        if (V != r) Hcercle = H;  // 60..300
        // S passes 1 when the smallest channel is negative: {1, 0.2, -0.1} gives 1.1. The index
        // below is clamped for that case, and S2 treats it apart.
        S = C / V;
    }
    const double u = Hcercle * t.hue_divisions / 360.0;
    const double fu = std::floor(u);
    // fu >= 0: the hue is wrapped into 0..360 above.
    const long long cellule = static_cast<long long>(fu);
    const int i0 = cellule < t.hue_divisions ? static_cast<int>(cellule) : static_cast<int>(cellule % t.hue_divisions);
    // Hue is circular, so the last division blends with the first: with 90 divisions a hue of 358
    // gives u = 89.5, half node 89 and half node 0.
    const int i1 = i0 + 1 == t.hue_divisions ? 0 : i0 + 1;
    const double fh = u - fu;
    // encoded V when V <= 1 (single-precision transfer, within 1e-6)
    const double Vp = t.srgb_value ? fastmath::encodeSrgb(static_cast<float>(std::min(V, 1.0))) : V;
    const double w = std::clamp(Vp, 0.0, 1.0) * (t.val_divisions - 1);
    int k0 = 0;
    double fk = 0;
    // With a single value division there is no second layer to blend; layer 0 is read once with
    // weight 1.
    const bool deuxValeurs = t.val_divisions >= 2;
    if (deuxValeurs) {
        k0 = std::min(t.val_divisions - 2, static_cast<int>(w));
        fk = w - k0;
    }
    const double s = std::min(S, 1.0) * (t.sat_divisions - 1);
    // The cell starts at most one node before the end, so j0 + 1 exists; a saturation of 1 reads
    // the last node with fraction 1.
    const int j0 = std::min(t.sat_divisions - 2, static_cast<int>(s));
    const double fs = s - j0;
    // Three register sums, in the order of the nodes.
    double dh = 0, sigma = 0, nu = 0;
    for (int dk = 0; dk < (deuxValeurs ? 2 : 1); ++dk) {
        const double wk = deuxValeurs ? (dk ? fk : 1.0 - fk) : 1.0;
        for (int di = 0; di < 2; ++di) {
            const double wi = di ? fh : 1.0 - fh;
            for (int dj = 0; dj < 2; ++dj) {
                const double wj = dj ? fs : 1.0 - fs;
                // Value varies slowest in the table, then hue, then saturation.
                const auto& n = t.data[static_cast<std::size_t>(((k0 + dk) * t.hue_divisions + (di ? i1 : i0)) *
                                                                    t.sat_divisions + j0 + dj)];
                const double poids = wk * wi * wj;
                dh += poids * n[0];
                sigma += poids * n[1];
                nu += poids * n[2];
            }
        }
    }
    // An in-gamut saturation may grow up to 1. One already above 1 can be lowered but not raised,
    // as its factor is capped at 1: S = 1.1 with a factor of 1.2 stays 1.1. The value factor
    // follows the same rule in the linear case.
    const double S2 = S <= 1.0 ? std::min(S * sigma, 1.0) : S * std::min(sigma, 1.0);
    double V2;
    if (!t.srgb_value) {
        V2 = V <= 1.0 ? std::min(V * nu, 1.0) : V * std::min(nu, 1.0);
    } else if (V > 1.0) {
        // For V above 1 the encoded value was capped at 1, so the factor is decoded by itself and
        // scales V, which keeps highlights above 1.
        V2 = V * fastmath::decodeSrgb(static_cast<float>(std::min(nu, 1.0)));
    } else if (nu != 1.0) {
        V2 = fastmath::decodeSrgb(static_cast<float>(std::min(nu * Vp, 1.0)));
    } else {
        // A factor of exactly 1 returns V itself, sparing it the rounding of a single-precision
        // encode and decode.
        V2 = V;
    }
    // The shift can carry the hue past either end, so it is wrapped into six sectors again: 350 +
    // 20 degrees gives 6.167, then 0.167.
    double h6 = (H + dh) / 60.0;
    h6 = h6 - 6.0 * std::floor(h6 / 6.0);
    const double C2 = S2 * V2, m = V2 - C2;
    // X is the middle channel above m, a triangle wave over the sectors: half of C2 at h6 = 0.5
    // and all of it at h6 = 1, where the neighbouring sectors meet.
    const double X = C2 * (1.0 - std::fabs(h6 - 2.0 * std::floor(h6 / 2.0) - 1.0));
    if (h6 < 1) return {m + C2, m + X, m};
    if (h6 < 2) return {m + X, m + C2, m};
    if (h6 < 3) return {m, m + C2, m + X};
    if (h6 < 4) return {m, m + X, m + C2};
    if (h6 < 5) return {m + X, m, m + C2};
    return {m + C2, m, m + X};
}

// The red/green balance's matrices: linear Rec. 2020 to XYZ, back, and white.
struct ConstantesEquilibre {
    Mat m, inverse;
    Rvb blanc;
};
const ConstantesEquilibre& constantesEquilibre() {
    static const ConstantesEquilibre k = [] {
        const Mat xyzSrgb = {0.4123907992659595,  0.35758433938387796, 0.1804807884018343,
                             0.21263900587151036, 0.7151686787677559,  0.07219231536073371,
                             0.01933081871559185, 0.11919477979462599, 0.9505321522496607};
        ConstantesEquilibre r;
        r.m = mat3::product(xyzSrgb, kVersSrgb);
        r.inverse = *mat3::inverse(r.m);
        // White is the image of (1, 1, 1) under the same m, so dividing by it gives any grey equal
        // X and Y ratios and an a of about 0, and the red/green balance leaves neutrals alone.
        r.blanc = mat3::apply(r.m, {1, 1, 1});
        return r;
    }();
    return k;
}

bool tableValide(const Table& table) {
    // Two saturation nodes are the minimum because chercher reads j0 and j0 + 1 in every case; hue
    // and value can do with one. The exact size match keeps every computed index within data.
    return !(table.data.empty() || table.hue_divisions < 1 || table.sat_divisions < 2 || table.val_divisions < 1 ||
             table.data.size() != static_cast<std::size_t>(table.hue_divisions) *
                                      static_cast<std::size_t>(table.sat_divisions) *
                                      static_cast<std::size_t>(table.val_divisions));
}

}  // namespace crpixel_detail

// Applies the table in ProPhoto, returns to the input primaries and rescales to the input
// luminance, so the table changes hue and saturation while its effect on brightness is cancelled.
// An unfit table, or an input or output without positive luminance, returns c.
Rvb teinte(const Rvb& c, const Table& table) {
    using namespace crpixel_detail;
    if (!tableValide(table)) return c;
    static const Mat retour = *mat3::inverse(kVersProPhoto);
    const Rvb p = mat3::apply(kVersProPhoto, c);
    const Rvb p2 = chercher(table, p);
    const Rvb r2 = mat3::apply(retour, p2);
    const double yIn = luminance(c);
    if (!(yIn > 0)) return c;
    const double yOut = luminance(r2);
    if (!(yOut > 0) || !std::isfinite(r2[0]) || !std::isfinite(r2[1]) || !std::isfinite(r2[2])) return c;
    // The rescaling yIn / yOut grows without limit as the table darkens a colour, so its result is
    // faded out: a ratio of 0.25 or more takes it whole, 0.2 takes half, 0.15 or less keeps c.
    const double t = std::clamp((yOut / yIn - 0.15) / 0.1, 0.0, 1.0);
    const double poids = t * t * (3.0 - 2.0 * t);
    Rvb out{};
    for (int i = 0; i < 3; ++i) out[i] = c[i] + poids * (r2[i] * yIn / yOut - c[i]);
    return out;
}

// Copies table and matrices to single precision for teinteHuit. Without AVX2 or with an unfit
// table it returns before valide is set. The nodes are copied, so the result no longer depends on
// table.
TableLanes preparerTableLanes(const Table& table, const Matrice3& avant) {
    using namespace crpixel_detail;
    TableLanes l;
    if (simd::niveau() < simd::Niveau::avx2 || !tableValide(table)) return l;
    l.valide = true;
    l.teintes = table.hue_divisions;
    l.saturations = table.sat_divisions;
    l.valeurs = table.val_divisions;
    l.srgb = table.srgb_value;
    // Four floats per node, so that a node index times 4 is its offset; the fourth is not read.
    l.noeuds.resize(table.data.size() * 4);
    for (std::size_t i = 0; i < table.data.size(); ++i)
        for (int c = 0; c < 3; ++c) l.noeuds[4 * i + c] = static_cast<float>(table.data[i][c]);
    const Mat retour = *mat3::inverse(kVersProPhoto);
    for (int i = 0; i < 9; ++i) {
        // avant is applied to each pixel before the table. teinte has no such step, so a caller
        // finishing a row pixel by pixel has to apply it first.
        l.matrice[i] = static_cast<float>(avant[i]);
        l.versProPhoto[i] = static_cast<float>(kVersProPhoto[i]);
        l.retour[i] = static_cast<float>(retour[i]);
    }
    return l;
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
namespace crpixel_detail {

using simd::F8;
using simd::I8;

__attribute__((target("avx2"), always_inline)) inline F8 cueillir(const float* base, I8 index) {
    return simd::rassembler(base, index);
}

__attribute__((target("avx2"), always_inline)) inline F8 plancher(F8 x) {
    return simd::plancherAvx2(x);
}

// If either operand is NaN the comparison is false and the first one is returned, here and in
// maxi, so the order of the arguments matters.
__attribute__((target("avx2"), always_inline)) inline F8 mini(F8 a, F8 b) { return simd::select<F8>(b < a, b, a); }
__attribute__((target("avx2"), always_inline)) inline F8 maxi(F8 a, F8 b) { return simd::select<F8>(a < b, b, a); }
// Conversion drops the fraction towards zero, which equals a floor only for values at or above 0;
// the callers pass positions in that range and clamp the result.
__attribute__((target("avx2"), always_inline)) inline I8 entier(F8 x) { return __builtin_convertvector(x, I8); }
// Trilinear read of an RGB table of 49 nodes per axis (channels interleaved)
// at the axis positions u, each within [0, 48], eight pixels at a time. The
// two nodes along the last axis are six neighbouring floats: each pixel reads
// its four pairs whole, weighs them by the first two axes' fractions, then
// blends the pair's halves by the last one.
__attribute__((target("avx2"), always_inline)) inline void lireTable49(const float* grille, const F8 (&u)[3],
                                                                       F8 (&q)[3]) {
    I8 noeud[3];
    F8 frac[3];
    for (int a = 0; a < 3; ++a) {
        I8 k = entier(u[a]);
        k = simd::select<I8>(k > 47, I8{} + 47, simd::select<I8>(k < 0, I8{}, k));  // in the table whatever u
        noeud[a] = k;
        // At u = 48 the node is held at 47, so the fraction comes out as 1 and the last node gets
        // the full weight.
        frac[a] = u[a] - __builtin_convertvector(k, F8);
    }
    const I8 base = ((noeud[0] * 49 + noeud[1]) * 49 + noeud[2]) * 3;
    const F8 w00 = (1.0f - frac[0]) * (1.0f - frac[1]), w01 = (1.0f - frac[0]) * frac[1];
    const F8 w10 = frac[0] * (1.0f - frac[1]), w11 = frac[0] * frac[1];
    const F8 fk = frac[2], gk = 1.0f - frac[2];
    // Six floats per pair: the table's last pair ends the table.
    constexpr int kJ = 49 * 3, kI = 49 * 49 * 3;
    simd::F4 sortie[8];
#pragma GCC unroll 8
    // n is the pixel's cell corner; kJ steps one node along the second axis and kI one along the
    // first, so the four loads cover the cell, each holding both nodes of the last axis.
    for (int j = 0; j < 8; ++j) {
        const float* n = grille + base[j];
        F8 acc = w00[j] * simd::chargerSixAvx2(n);
        acc = acc + w01[j] * simd::chargerSixAvx2(n + kJ);
        acc = acc + w10[j] * simd::chargerSixAvx2(n + kI);
        acc = acc + w11[j] * simd::chargerSixAvx2(n + kI + kJ);
        // bas takes the node at the lower end of the last axis, floats 0 to 2, and dessus the next
        // one, floats 3 to 5. Their fourth float is filler that the transpose drops.
        const simd::F4 bas = __builtin_shufflevector(acc, acc, 0, 1, 2, 3);
        const simd::F4 dessus = __builtin_shufflevector(acc, acc, 3, 4, 5, 3);
        sortie[j] = gk[j] * bas + fk[j] * dessus;
    }
    // Pixel j's three channels to lane j of each channel's vector: a 4 x 4
    // transpose in each half, values moved only.
    const F8 a = __builtin_shufflevector(sortie[0], sortie[4], 0, 1, 2, 3, 4, 5, 6, 7);
    const F8 b = __builtin_shufflevector(sortie[1], sortie[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const F8 c = __builtin_shufflevector(sortie[2], sortie[6], 0, 1, 2, 3, 4, 5, 6, 7);
    const F8 d = __builtin_shufflevector(sortie[3], sortie[7], 0, 1, 2, 3, 4, 5, 6, 7);
    // In each half bas01 holds R0 R1 G0 G1 and R4 R5 G4 G5; haut01 does the same for blue and the
    // filler.
    const F8 bas01 = ARL_MELANGER(a, b, 0, 8, 1, 9, 4, 12, 5, 13), bas23 = ARL_MELANGER(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const F8 haut01 = ARL_MELANGER(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const F8 haut23 = ARL_MELANGER(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    q[0] = ARL_MELANGER(bas01, bas23, 0, 1, 8, 9, 4, 5, 12, 13);
    q[1] = ARL_MELANGER(bas01, bas23, 2, 3, 10, 11, 6, 7, 14, 15);
    q[2] = ARL_MELANGER(haut01, haut23, 0, 1, 8, 9, 4, 5, 12, 13);
}

// chercher, then teinte's return to the input primaries and luminance
// blend, on eight pixels (one per lane) in single precision, selects for
// its branches.
__attribute__((target("avx2"))) std::size_t teinteHuitAvx2(const TableLanes& t, float* rgb, std::size_t n) {
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    const float* M = t.matrice.data();
    const float* P = t.versProPhoto.data();
    const float* Q = t.retour.data();
    const int T = t.teintes;
    const bool deuxValeurs = t.valeurs >= 2;
    const float* base = t.noeuds.data();
    std::size_t fait = 0;
    // Up to seven pixels can remain at the end of the row; they are left untouched and the
    // returned count tells the caller where to resume.
    for (; fait + 8 <= n; fait += 8) {
        float* px = rgb + 3 * fait;
        F8 e[3];
        simd::chargerRvb(px, e[0], e[1], e[2]);
        // From here c0..c2 stand for teinte's input c. They are also what is written back where
        // the table does not apply, so every pixel handled leaves in the space matrice leads to.
        const F8 c0 = M[0] * e[0] + M[1] * e[1] + M[2] * e[2];
        const F8 c1 = M[3] * e[0] + M[4] * e[1] + M[5] * e[2];
        const F8 c2 = M[6] * e[0] + M[7] * e[1] + M[8] * e[2];
        F8 r = P[0] * c0 + P[1] * c1 + P[2] * c2;
        F8 g = P[3] * c0 + P[4] * c1 + P[5] * c2;
        F8 b = P[6] * c0 + P[7] * c1 + P[8] * c2;
        // x - x is 0 for a finite x and NaN for an infinity or a NaN, so this marks the usable
        // lanes. The others are set to 0 to keep their table indices in range, and get c0..c2 back
        // at the end.
        const I8 fini = ((r - r) == 0.0f) & ((g - g) == 0.0f) & ((b - b) == 0.0f);
        r = simd::select<F8>(fini, r, zero);
        g = simd::select<F8>(fini, g, zero);
        b = simd::select<F8>(fini, b, zero);
        const F8 V = maxi(maxi(r, g), b);
        const I8 positif = V > 0.0f;
        const F8 C = V - mini(mini(r, g), b);
        const I8 chroma = C > 0.0f;
        // Every lane carries out the division, so greys divide by 1 here and have their hue and
        // saturation set to 0 further down.
        const F8 Cs = simd::select<F8>(chroma, C, un);
        // Excluding estR keeps chercher's order on a tie: red first, then green, then blue.
        const I8 estR = V == r, estG = ~estR & (V == g);
        const F8 w = (g - b) / Cs;
        const F8 Hr = 60.0f * (w - 6.0f * plancher(w / 6.0f));
        const F8 Hrc = Hr - 360.0f * plancher(Hr / 360.0f);
        const F8 Hg = 60.0f * ((b - r) / Cs + 2.0f), Hb = 60.0f * ((r - g) / Cs + 4.0f);
        F8 H = simd::select<F8>(estR, Hr, simd::select<F8>(estG, Hg, Hb));
        F8 Hc = simd::select<F8>(estR, Hrc, H);
        H = simd::select<F8>(chroma, H, zero);
        Hc = simd::select<F8>(chroma, Hc, zero);
        const F8 S = simd::select<F8>(chroma, C / simd::select<F8>(positif, V, un), zero);
        const F8 u = Hc * static_cast<float>(T) / 360.0f;
        I8 iu = entier(u);
        // A NaN hue (from an overflow of finite channels) reads node 0; its
        // pixel is kept as it is below.
        iu = simd::select<I8>((iu >= 0) & (iu <= T), iu, I8{});
        // Rounding can bring u up to T itself, which is the same hue as node 0.
        const I8 i0 = simd::select<I8>(iu >= T, iu - T, iu);
        const I8 i1 = simd::select<I8>(i0 + 1 == T, I8{}, i0 + 1);
        const F8 fh = u - __builtin_convertvector(iu, F8);
        const F8 Vp = t.srgb ? fastmath::encodeSrgb(mini(V, un)) : V;
        I8 k0 = I8{};
        F8 fk = zero;
        if (deuxValeurs) {
            const F8 wv = maxi(mini(Vp, un), zero) * static_cast<float>(t.valeurs - 1);
            const I8 kmax = I8{} + (t.valeurs - 2);
            k0 = entier(wv);
            k0 = simd::select<I8>(k0 > kmax, kmax, simd::select<I8>(k0 < 0, I8{}, k0));
            fk = wv - __builtin_convertvector(k0, F8);
        }
        const F8 sv = mini(S, un) * static_cast<float>(t.saturations - 1);
        const I8 smax = I8{} + (t.saturations - 2);
        I8 j0 = entier(sv);
        j0 = simd::select<I8>(j0 > smax, smax, simd::select<I8>(j0 < 0, I8{}, j0));
        const F8 fs = sv - __builtin_convertvector(j0, F8);
        F8 dh = zero, sigma = zero, nu = zero;
        for (int dk = 0; dk < (deuxValeurs ? 2 : 1); ++dk) {
            const F8 wk = deuxValeurs ? (dk ? fk : 1.0f - fk) : un;
            for (int di = 0; di < 2; ++di) {
                const F8 wi = di ? fh : 1.0f - fh;
                const I8 ligne = ((k0 + dk) * T + (di ? i1 : i0)) * t.saturations + j0;
                for (int dj = 0; dj < 2; ++dj) {
                    const F8 poids = wk * wi * (dj ? fs : 1.0f - fs);
                    const I8 index = (ligne + dj) * 4;
                    dh += poids * cueillir(base, index);
                    sigma += poids * cueillir(base + 1, index);
                    nu += poids * cueillir(base + 2, index);
                }
            }
        }
        const F8 S2 = simd::select<F8>(S <= 1.0f, mini(S * sigma, un), S * mini(sigma, un));
        F8 V2;
        if (!t.srgb) {
            V2 = simd::select<F8>(V <= 1.0f, mini(V * nu, un), V * mini(nu, un));
        } else {
            const F8 haut = V * fastmath::decodeSrgb(mini(nu, un));
            const F8 bas = simd::select<F8>(nu != 1.0f, fastmath::decodeSrgb(mini(nu * Vp, un)), V);
            V2 = simd::select<F8>(V > 1.0f, haut, bas);
        }
        F8 h6 = (H + dh) / 60.0f;
        h6 = h6 - 6.0f * plancher(h6 / 6.0f);
        const F8 C2 = S2 * V2, m = V2 - C2;
        F8 d = h6 - 2.0f * plancher(h6 / 2.0f) - 1.0f;
        d = simd::select<F8>(d < 0.0f, -d, d);
        const F8 X = C2 * (1.0f - d);
        const F8 a = m + C2, x = m + X;
        const I8 s1 = h6 < 1.0f, s2 = h6 < 2.0f, s3 = h6 < 3.0f, s4 = h6 < 4.0f, s5 = h6 < 5.0f;
        using simd::select;
        // The masks are cumulative, so a test reached after s2 failed covers only later sectors:
        // s4 there means sectors 2 and 3. By sector from 0 to 5, red is a, x, m, m, x, a, as in
        // chercher's six returns.
        F8 R2 = select<F8>(s1, a, select<F8>(s2, x, select<F8>(s4, m, select<F8>(s5, x, a))));
        F8 G2 = select<F8>(s1, x, select<F8>(s3, a, select<F8>(s4, x, m)));
        F8 B2 = select<F8>(s2, m, select<F8>(s3, x, select<F8>(s5, a, x)));
        // chercher leaves V <= 0 as it is.
        R2 = select<F8>(positif, R2, r);
        G2 = select<F8>(positif, G2, g);
        B2 = select<F8>(positif, B2, b);
        const F8 q0 = Q[0] * R2 + Q[1] * G2 + Q[2] * B2;
        const F8 q1 = Q[3] * R2 + Q[4] * G2 + Q[5] * B2;
        const F8 q2 = Q[6] * R2 + Q[7] * G2 + Q[8] * B2;
        const F8 yIn = 0.2627f * c0 + 0.678f * c1 + 0.0593f * c2;
        const F8 yOut = 0.2627f * q0 + 0.678f * q1 + 0.0593f * q2;
        // Gathers the early returns of teinte in one mask; a NaN luminance fails its comparison
        // and so keeps the input too.
        const I8 garde = fini & (yIn > 0.0f) & (yOut > 0.0f) & ((q0 - q0) == 0.0f) & ((q1 - q1) == 0.0f) &
                         ((q2 - q2) == 0.0f);
        F8 tt = (yOut / yIn - 0.15f) / 0.1f;
        tt = maxi(mini(tt, un), zero);
        const F8 mel = tt * tt * (3.0f - 2.0f * tt);
        const F8 rapport = yIn / yOut;  // a product first could overflow in single precision
        const F8 o0 = c0 + mel * (q0 * rapport - c0);
        const F8 o1 = c1 + mel * (q1 * rapport - c1);
        const F8 o2 = c2 + mel * (q2 * rapport - c2);
        const F8 sortie[3] = {select<F8>(garde, o0, c0), select<F8>(garde, o1, c1), select<F8>(garde, o2, c2)};
        simd::rangerRvb(px, sortie[0], sortie[1], sortie[2]);
    }
    return fait;
}

}  // namespace crpixel_detail
#endif

// Converts the parameters once per image or row to single precision for tonHuit. A null or wrongly
// sized table, or a processor without AVX2, returns before valide is set.
TonLanes preparerTonLanes(const GrilleBoitier* grille, const Matrice3& inverse, double rouges, double verts,
                          double puissance, double desaturation) {
    using namespace crpixel_detail;
    TonLanes l;
    if (simd::niveau() < simd::Niveau::avx2 || grille == nullptr || grille->donnees.size() != GrilleBoitier::kEntrees * 3) return l;
    l.valide = true;
    l.puissance = static_cast<float>(puissance);
    l.desaturation = static_cast<float>(desaturation);
    // Only the pointer is kept, not a copy: the table must outlive the lanes, and its vector must
    // not be resized meanwhile.
    l.grille = grille->donnees.data();
    l.rouges = static_cast<float>(rouges);
    l.verts = static_cast<float>(verts);
    const ConstantesEquilibre& k = constantesEquilibre();
    for (int i = 0; i < 9; ++i) {
        l.inverse[i] = static_cast<float>(inverse[i]);
        l.versXyz[i] = static_cast<float>(k.m[i]);
        l.depuisXyz[i] = static_cast<float>(k.inverse[i]);
        l.versSrgb[i] = static_cast<float>(kVersSrgb[i]);
    }
    for (int i = 0; i < 3; ++i) l.blanc[i] = static_cast<float>(k.blanc[i]);
    return l;
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
namespace crpixel_detail {

// a^(-1/3) for normal a > 0, within 5e-7 relative: a guess from a third of
// the exponent bits, then three Newton steps y (4 - a y³) / 3, which divide
// by nothing.
__attribute__((target("avx2"), always_inline)) inline F8 racineCubiqueInverse8(F8 a) {
    // Read as an integer, a float's bits grow roughly with its logarithm, so taking a third of
    // them away from a constant estimates the power -1/3. This needs a normal exponent, hence the
    // scaling in racineCubique8.
    const F8 tiers = __builtin_convertvector(fastmath::bitsOf(a), F8) * (1.0f / 3.0f);
    F8 y = fastmath::bits<F8>(1419967117 - __builtin_convertvector(tiers, I8));
    const F8 a3 = a * (1.0f / 3.0f);
#pragma GCC unroll 3
    // The exact result is a fixed point of the step: for a = 1 and y = 1 it gives 4/3 - 1/3 = 1.
    for (int i = 0; i < 3; ++i) y = y * (4.0f / 3.0f - a3 * (y * y * y));
    return y;
}

// The cube root of a in [0, 1e30] as a (a^(-1/3))², within 1e-6 relative;
// subnormal a scaled by 2^24 first, 0 gives 0.
__attribute__((target("avx2"), always_inline)) inline F8 racineCubique8(F8 a) {
    // Multiplying by 2^24 multiplies the cube root by 2^8, which the final factor 1/256 takes
    // back.
    const I8 sousNormal = a < 1.17549435e-38f;
    const F8 as = simd::select<F8>(sousNormal, a * 16777216.0f, a);
    const F8 y = racineCubiqueInverse8(as);
    const F8 r = simd::select<F8>(as > 0.0f, as * y * y, F8{} + 0.0f);
    return simd::select<F8>(sousNormal, r * (1.0f / 256.0f), r);
}

__attribute__((target("avx2"), always_inline)) inline F8 labF8(F8 t) {
    return simd::select<F8>(t > 0.008856451679035631f, racineCubique8(t),
                            (t * 903.2962962962963f + 16.0f) * (1.0f / 116.0f));
}

__attribute__((target("avx2"), always_inline)) inline F8 labFInverse8(F8 s) {
    return simd::select<F8>(s > 0.20689655172413793f, s * s * s, (116.0f * s - 16.0f) * (1.0f / 903.2962962962963f));
}

// etirerAvecEpaule (puissance false) or etirerAvecEpaulePuissance on eight
// colours v by k, single precision: the largest and smallest channel through
// the shoulder, the middle one at its relative place.
// The shoulder of etirer8 on one channel value.
__attribute__((target("avx2"), always_inline)) inline F8 epaule8(F8 valeur, F8 k, bool puissance) {
    // Same limits as the scalar form; the upper one is still below 1 as a float, so 1 - x stays
    // positive for the logarithm and the inverse cube root.
    const F8 x = maxi(mini(valeur, F8{} + 0.9999999f), F8{} + 0.0f);
    F8 u;
    if (!puissance) {
        // ln as ln 2 log2; e^a as 2^(a log2 e).
        u = simd::select<F8>(x <= 0.65f, x,
                             0.65f - (0.35f * 0.6931471805599453f) * fastmath::log2Positif((1.0f - x) * (1.0f / 0.35f)));
        u = k * u;
        return simd::select<F8>(u <= 0.65f, u,
                                1.0f - 0.35f * fastmath::exp2Court((0.65f - u) * (1.4426950408889634f / 0.35f)));
    }
    // x < 1 here: (1 - x) / 0.35 is at least 2e-7, a normal float.
    u = simd::select<F8>(x <= 0.65f, x, 0.65f + 1.05f * (racineCubiqueInverse8((1.0f - x) * (1.0f / 0.35f)) - 1.0f));
    u = k * u;
    const F8 t = 1.0f + (u - 0.65f) * (1.0f / 1.05f);
    return simd::select<F8>(u <= 0.65f, u, 1.0f - 0.35f / (t * t * t));
}

__attribute__((target("avx2"), always_inline)) inline void etirer8(const F8* v, F8 k, bool puissance, F8* r) {
    // Only the largest and smallest channels go through the shoulder; the
    // middle one takes its relative place between them. A grey (channels
    // within 1e-9) takes the shoulder of its largest, or smallest, channel.
    const F8 hi = maxi(maxi(v[0], v[1]), v[2]), lo = mini(mini(v[0], v[1]), v[2]);
    const F8 cHi = epaule8(hi, k, puissance), cLo = epaule8(lo, k, puissance);
    const F8 rHi = cHi;
    const F8 rLo = simd::select<F8>(lo < 0.0f, lo, cLo);
    const I8 plat = (hi - lo) < 1e-9f;
    // Flat lanes divide by 1 instead of a spread near 0; their quotient is dropped by the plat
    // select below.
    const F8 ecart = simd::select<F8>(plat, F8{} + 1.0f, hi - lo);
    for (int c = 0; c < 3; ++c) {
        const F8 milieu = rLo + ((v[c] - lo) / ecart) * (rHi - rLo);
        const F8 gris = simd::select<F8>(v[c] == lo, cLo, cHi);
        // hi and lo are copies of channels, so the equality tests are exact and channels at the
        // extremes take the mapped values themselves rather than an interpolation with rounding in
        // it.
        r[c] = simd::select<F8>(plat, gris,
                                simd::select<F8>(v[c] == hi, rHi, simd::select<F8>(v[c] == lo, rLo, milieu)));
    }
}

// The exports-table tone (highlight shoulder included) and the red/green
// balance on K groups of eight pixels side by side (each step done for every
// group before the next, so that their chains of dependent steps overlap),
// single precision; lanes not finite after the inverse matrix go to `seul`,
// the one-pixel form. A branch taken for one group is taken for all: its
// results are selected only into the lanes that need them, so each lane's
// value is the same whatever K.
template <int K>
__attribute__((target("avx2"), always_inline)) inline void tonGroupes(const TonLanes& L, float* px,
                                                                      void (*seul)(const void*, float*),
                                                                      const void* contexte) {
    using simd::select;
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    const float* M = L.inverse.data();
    const float echelle = static_cast<float>(48.0 / std::cbrt(4.0));
    const bool equilibre = L.rouges != 0 || L.verts != 0;
    F8 e[K][3], t[K][3], v[K], inverse[K], q[K][3];
    I8 ici[K], epaule[K];
    bool uneEpaule = false;
    for (int g = 0; g < K; ++g) {
        simd::chargerRvb<F8>(px + 24 * g, e[g][0], e[g][1], e[g][2]);
        for (int r = 0; r < 3; ++r) t[g][r] = M[3 * r] * e[g][0] + M[3 * r + 1] * e[g][1] + M[3 * r + 2] * e[g][2];
        v[g] = maxi(maxi(t[g][0], t[g][1]), t[g][2]);
        ici[g] = ((t[g][0] - t[g][0]) == 0.0f) & ((t[g][1] - t[g][1]) == 0.0f) & ((t[g][2] - t[g][2]) == 0.0f);
        // Marks lanes whose brightest channel exceeds 1. They are divided by it for the table read
        // and stretched by it afterwards: {2, 1, 0.5} is read at {1, 0.5, 0.25}, then etirer8 gets
        // k = 2.
        epaule[g] = ici[g] & (v[g] > 1.0f);
        for (int j = 0; j < 8; ++j) uneEpaule = uneEpaule || epaule[g][j] != 0;
        // Above 1 the table is read at the colour over its brightest channel.
        inverse[g] = un / select<F8>(epaule[g], v[g], un);
    }
    // The table at cube-root axes: node and fraction per axis.
    F8 u[K][3];
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a)
#pragma GCC unroll 2
        for (int g = 0; g < K; ++g) {
            // Lanes that are not finite read the table at 0, so their index is valid; their result
            // is thrown away before storing. Others are held to the table's range of 0..4.
            const F8 x = maxi(mini(select<F8>(ici[g], t[g][a] * inverse[g], zero), F8{} + 4.0f), zero);
            u[g][a] = mini(racineCubique8(x) * echelle, F8{} + 48.0f);
        }
    for (int g = 0; g < K; ++g) lireTable49(L.grille, u[g], q[g]);
    if (uneEpaule) {
        // The highlight shoulder, its power twin and the desaturation.
        F8 s[K][3];
        for (int g = 0; g < K; ++g) etirer8(q[g], v[g], false, s[g]);
        if (L.puissance > 0) {
            F8 sp[K][3];
            for (int g = 0; g < K; ++g) etirer8(q[g], v[g], true, sp[g]);
            // puissance mixes the two shoulders: 0 keeps the exponential one, 1 takes the power
            // one.
            for (int g = 0; g < K; ++g)
                for (int c = 0; c < 3; ++c) s[g][c] = s[g][c] + L.puissance * (sp[g][c] - s[g][c]);
        }
        if (L.desaturation > 0) {
            for (int g = 0; g < K; ++g) {
                const F8 mn = mini(mini(t[g][0], t[g][1]), t[g][2]);
                // The spread of the channels relative to the brightest ramps from 0.04 to 0.15.
                // Near-neutral highlights are desaturated fully, while those with a spread of 0.15
                // or more keep their colour.
                F8 w = ((v[g] - mn) * inverse[g] - 0.04f) * (1.0f / 0.11f);  // the shoulder's lanes: inverse is 1 / v
                w = maxi(mini(w, un), zero);
                // The effect also grows with exposure: nothing at v = 1, full strength from v = 2
                // on, where log2 reaches 1. It pulls the channels towards their own luminance,
                // which therefore stays the same.
                const F8 d =
                    (1.0f - w * w * (3.0f - 2.0f * w)) * L.desaturation * mini(fastmath::log2Positif(v[g]), un);
                const F8 lum = 0.2627f * s[g][0] + 0.678f * s[g][1] + 0.0593f * s[g][2];
                for (int c = 0; c < 3; ++c) s[g][c] = select<F8>(d > 0.0f, s[g][c] + d * (lum - s[g][c]), s[g][c]);
            }
        }
        // Lanes not above 1 went through the same arithmetic, even a logarithm of a v at or below
        // 0, so their shoulder results mean nothing and the table value is kept.
        for (int g = 0; g < K; ++g)
            for (int c = 0; c < 3; ++c) q[g][c] = select<F8>(epaule[g], s[g][c], q[g][c]);
    }
    if (equilibre) {
        const float* X3 = L.versXyz.data();
        const float* S = L.versSrgb.data();
        F8 X[K], fy[K], a[K], force[K], borne[K][3];
        I8 bouge[K], sombre[K];
        bool unSombre = false;
        for (int g = 0; g < K; ++g) {
            X[g] = X3[0] * q[g][0] + X3[1] * q[g][1] + X3[2] * q[g][2];
            const F8 Y = X3[3] * q[g][0] + X3[4] * q[g][1] + X3[5] * q[g][2];
            const F8 fx = labF8(X[g] * (1.0f / L.blanc[0]));
            fy[g] = labF8(Y * (1.0f / L.blanc[1]));
            a[g] = 500.0f * (fx - fy[g]);
            force[g] = select<F8>(a[g] >= 0.0f, F8{} + L.rouges, F8{} + L.verts);
            const F8 absA = select<F8>(a[g] < 0.0f, -a[g], a[g]);
            bouge[g] = (absA >= 1e-9f) & (force[g] != 0.0f);
            for (int r = 0; r < 3; ++r)
                borne[g][r] =
                    maxi(mini(S[3 * r] * q[g][0] + S[3 * r + 1] * q[g][1] + S[3 * r + 2] * q[g][2], un), zero);
            sombre[g] = bouge[g] & (mini(mini(borne[g][0], borne[g][1]), borne[g][2]) < 0.06f);
            for (int j = 0; j < 8; ++j) unSombre = unSombre || sombre[g][j] != 0;
        }
        F8 mx[K], mn[K];
        // Equal mx and mn mean a spread of 0, so w clamps to 0 and garde to 1: lanes that skip the
        // encoding below get the full force.
        for (int g = 0; g < K; ++g) mx[g] = mn[g] = un;
        if (unSombre) {
            // Encoded smallest above 0.27 and largest at most 1 elsewhere: no guard there.
            for (int g = 0; g < K; ++g) {
                const F8 e0 = fastmath::encodeSrgb(borne[g][0]), e1 = fastmath::encodeSrgb(borne[g][1]),
                         e2 = fastmath::encodeSrgb(borne[g][2]);
                mx[g] = select<F8>(sombre[g], maxi(maxi(e0, e1), e2), un);
                mn[g] = select<F8>(sombre[g], mini(mini(e0, e1), e2), un);
            }
        }
        const float* D = L.depuisXyz.data();
        for (int g = 0; g < K; ++g) {
            F8 w = ((mx[g] - mn[g]) / select<F8>(mx[g] <= 0.0f, un, mx[g]) - 0.75f) * 4.0f;
            w = select<F8>(mx[g] <= 0.0f, zero, maxi(mini(w, un), zero));
            const F8 garde = 1.0f - w * w * (3.0f - 2.0f * w);
            const F8 racine = simd::racineAvx2(a[g] * a[g] + 1.0f);
            const F8 a2 = a[g] - garde * force[g] * (racine - 1.0f);
            const F8 dX = L.blanc[0] * labFInverse8(fy[g] + a2 * (1.0f / 500.0f)) - X[g];
            // As in equilibrerRougeVert, X alone changes, so the first column of the inverse
            // matrix, entries 0, 3 and 6, carries the change to RGB.
            for (int c = 0; c < 3; ++c) q[g][c] = select<F8>(bouge[g], q[g][c] + dX * D[3 * c], q[g][c]);
        }
    }
    for (int g = 0; g < K; ++g) {
        F8 o[3];
        // Lanes that are not finite get back the pixel exactly as loaded, before the inverse
        // matrix. The store must come before the loop below, because seul works on that pixel in
        // the buffer and has to run the whole step itself.
        for (int c = 0; c < 3; ++c) o[c] = select<F8>(ici[g], q[g][c], e[g][c]);
        simd::rangerRvb<F8>(px + 24 * g, o[0], o[1], o[2]);
    }
    for (int g = 0; g < K; ++g)
        for (int j = 0; j < 8; ++j)
            if (ici[g][j] == 0) seul(contexte, px + 3 * (8 * g + j));
}

// tonGroupes over a row: sixteen pixels at a time, then eight.
__attribute__((target("avx2"))) std::size_t tonHuitAvx2(const TonLanes& L, float* rgb, std::size_t n,
                                                        void (*seul)(const void*, float*), const void* contexte) {
    // At most seven pixels remain undone; the caller continues from the returned count.
    std::size_t fait = 0;
    for (; fait + 16 <= n; fait += 16) tonGroupes<2>(L, rgb + 3 * fait, seul, contexte);
    for (; fait + 8 <= n; fait += 8) tonGroupes<1>(L, rgb + 3 * fait, seul, contexte);
    return fait;
}

}  // namespace crpixel_detail
#endif

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
namespace crpixel_detail {

// interpolerGrilleResiduelle on eight pixels at a time. Lanes that are not finite look up node 0
// to stay in range and are then restored.
__attribute__((target("avx2"))) std::size_t residuelleHuitAvx2(const float* grille, float* rgb, std::size_t n) {
    using simd::select;
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    std::size_t fait = 0;
    for (; fait + 8 <= n; fait += 8) {
        float* px = rgb + 3 * fait;
        F8 e[3];
        simd::chargerRvb<F8>(px, e[0], e[1], e[2]);
        const I8 fini = ((e[0] - e[0]) == 0.0f) & ((e[1] - e[1]) == 0.0f) & ((e[2] - e[2]) == 0.0f);
        F8 u[3];
        for (int a = 0; a < 3; ++a) u[a] = maxi(mini(select<F8>(fini, e[a], zero), un), zero) * 48.0f;
        F8 q[3];
        lireTable49(grille, u, q);
        F8 o[3];
        for (int c = 0; c < 3; ++c) o[c] = select<F8>(fini, q[c], e[c]);  // not finite: as it is
        simd::rangerRvb<F8>(px, o[0], o[1], o[2]);
    }
    return fait;
}

}  // namespace crpixel_detail
#endif

// Returns the number of pixels done, a multiple of eight, or 0 when the vector form cannot run;
// the caller handles the rest with interpolerGrilleResiduelle. The size test matters because
// lireTable49 indexes 49 nodes per axis without checking.
std::size_t residuelleHuit(const GrilleBoitier& grille, float* rgb, std::size_t n) {
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
    if (simd::niveau() >= simd::Niveau::avx2 && grille.donnees.size() == GrilleBoitier::kEntrees * 3)
        return crpixel_detail::residuelleHuitAvx2(grille.donnees.data(), rgb, n);
#endif
    (void)rgb;
    (void)n;
    return 0;
}

std::size_t tonHuit(const TonLanes& lanes, float* rgb, std::size_t n, void (*seul)(const void*, float*),
                    const void* contexte) {
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
    // The processor and table were tested when the lanes were prepared and are not tested again,
    // so the lanes must come from preparerTonLanes and their table must still be alive.
    if (lanes.valide) return crpixel_detail::tonHuitAvx2(lanes, rgb, n, seul, contexte);
#endif
    (void)rgb;
    (void)n;
    (void)seul;
    (void)contexte;
    return 0;
}

std::size_t teinteHuit(const TableLanes& lanes, float* rgb, std::size_t n) {
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
    // valide stands for the AVX2 and table checks made in preparerTableLanes; without it nothing
    // is done and the caller gets 0.
    if (lanes.valide) return crpixel_detail::teinteHuitAvx2(lanes, rgb, n);
#endif
    (void)rgb;
    (void)n;
    return 0;
}

// Moves a colour along Lab's red/green axis by changing X alone: Y and Z stay, so L and b keep
// their values. forceRouges acts for a at or above 0, forceVerts below. Zero forces, channels that
// are not finite and near-neutral colours return c.
Rvb equilibrerRougeVert(const Rvb& c, double forceRouges, double forceVerts) {
    using namespace crpixel_detail;
    if ((forceRouges == 0 && forceVerts == 0) || !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
        return c;
    const ConstantesEquilibre& k = constantesEquilibre();
    const double X = k.m[0] * c[0] + k.m[1] * c[1] + k.m[2] * c[2];
    const double Y = k.m[3] * c[0] + k.m[4] * c[1] + k.m[5] * c[2];
    const double fx = labFRapide(X / k.blanc[0]), fy = labFRapide(Y / k.blanc[1]);
    const double a = 500.0 * (fx - fy);
    if (std::fabs(a) < 1e-9) return c;
    const double force = a >= 0 ? forceRouges : forceVerts;
    if (force == 0) return c;
    const Rvb ecran = mat3::apply(kVersSrgb, c);
    double mx = -HUGE_VAL, mn = HUGE_VAL;
    const Rvb borne{std::clamp(ecran[0], 0.0, 1.0), std::clamp(ecran[1], 0.0, 1.0), std::clamp(ecran[2], 0.0, 1.0)};
    // The encoding rises everywhere but just past the join of its two pieces:
    // away from it, only the largest and the smallest channel need encoding.
    const auto pres = [](double v) { return !(v < 0.00312 || v > 0.00315); };
    if (std::min({borne[0], borne[1], borne[2]}) >= 0.06) {
        // Encoded smallest above 0.27 and largest at most 1: no guard.
        mx = 1.0;
        mn = 1.0;
    } else if (pres(borne[0]) || pres(borne[1]) || pres(borne[2])) {
        // Close to the join the order of the encoded values may differ from that of the linear
        // ones, so all three are encoded and compared.
        for (double v : borne) {
            const double e = encoderSrgbBoitier(v);
            mx = std::max(mx, e);
            mn = std::min(mn, e);
        }
    } else {
        mx = encoderSrgbBoitier(std::max({borne[0], borne[1], borne[2]}));
        mn = encoderSrgbBoitier(std::min({borne[0], borne[1], borne[2]}));
    }
    // The guard follows the saturation of the encoded sRGB colour: nothing up to 0.75, rising to
    // full at 1. mx = 0.8 and mn = 0.1 give 0.875, so q = 0.5 and garde = 0.5. Fully saturated
    // colours are thus not moved.
    const double q = mx <= 0 ? 0.0 : std::clamp(((mx - mn) / mx - 0.75) * 4.0, 0.0, 1.0);
    const double garde = 1.0 - q * q * (3.0 - 2.0 * q);
    // The subtracted amount grows as the square of a near neutral and almost like |a| further out:
    // a = 20 with a force of 0.1 and no guard gives about 18.1. The root term is not negative for
    // either sign of a, so a positive force lowers a in both cases: towards neutral for reds, away
    // from it for greens.
    const double a2 = a - garde * force * (std::sqrt(a * a + 1.0) - 1.0);
    const double X2 = k.blanc[0] * labFInverse(fy + a2 / 500.0);
    const double dX = X2 - X;
    // With Y and Z fixed, the RGB change is dX times the first column of the XYZ inverse, entries
    // 0, 3 and 6 in row-major order. The result is not clipped.
    return {c[0] + dX * k.inverse[0], c[1] + dX * k.inverse[3], c[2] + dX * k.inverse[6]};
}

}  // namespace boitier

}  // namespace vantorel::engine::ops

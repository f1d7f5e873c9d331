#include "engine/ops/camera/camera_rendering_stages.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/compute/engine_options.h"
#include "engine/compute/fast_math.h"
#include "engine/compute/colour.h"
#include "engine/compute/residency.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/transferts_srgb.h"
#include "engine/ops/camera/fine_calibration.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"

namespace vantorel::engine::ops {

namespace crstages_detail {

using Mat = std::array<double, 9>;

// Output matrices from linear Rec. 2020, single precision, row by row.
constexpr std::array<float, 9> kVersSrgb = {1.660491f,     -0.5876411f,   -0.07284986f,
                                            -0.12455048f,  1.1328999f,    -0.008349423f,
                                            -0.018150764f, -0.1005789f,   1.1187297f};
constexpr std::array<float, 9> kVersDisplayP3 = {1.3435782f,   -0.28217968f,  -0.06139858f,
                                                 -0.065297455f, 1.0757879f,    -0.010490463f,
                                                 0.002821787f,  -0.019598495f, 1.0167767f};
constexpr std::array<float, 9> kVersAdobeRgb = {1.1519784f,    -0.09750306f,  -0.054475337f,
                                                -0.12455048f,  1.1328999f,    -0.008349423f,
                                                -0.022530382f, -0.049806505f, 1.0723369f};
constexpr std::array<float, 9> kVersProPhoto = {0.8351933f,    0.048865307f, 0.11594144f,
                                                0.054034572f,  0.9289099f,   0.017055532f,
                                                -0.002342039f, 0.036332153f, 0.9660099f};
// Linear BT.709 to BT.2020 (ITU-R BT.2087), single precision.
constexpr std::array<float, 9> kBt709VersBt2020 = {0.6274039f,  0.32928303f,  0.043313067f,
                                                   0.06909729f, 0.9195404f,   0.011362316f,
                                                   0.01639144f, 0.088013306f, 0.89559525f};

Mat elargir(const std::array<float, 9>& m) {
    Mat r{};
    for (int i = 0; i < 9; ++i) r[i] = m[i];
    return r;
}

Mat produit(const Mat& a, const Mat& b) {
    Mat r{};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c) r[l * 3 + c] = a[l * 3] * b[c] + a[l * 3 + 1] * b[3 + c] + a[l * 3 + 2] * b[6 + c];
    return r;
}

inline Rvb fois(const Mat& m, double r, double g, double b) {
    return {m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b};
}

inline void stocker(float* p, const Rvb& c) {
    p[0] = static_cast<float>(c[0]);
    p[1] = static_cast<float>(c[1]);
    p[2] = static_cast<float>(c[2]);
}

// Completes pending GPU work when the thread's residency mirrors this image.
void vidangerResidence(const ImageF32& image) {
    if (ComputeResidency* r = currentResidency(); r != nullptr && r->holds(image)) r->flush();
}

// The crop's pixel rectangle [x0, x1) × [y0, y1); the whole image when the
// frame is empty or covers it.
struct Cadre {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool entier = true;
};

Cadre cadrePixels(const ImageF32& image, const std::array<double, 4>& cadre) {
    const auto arrondi = [](double f, int n) {
        const double v = std::round(f * n);  // half away from zero
        return static_cast<int>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, static_cast<double>(n)));
    };
    Cadre c;
    c.x0 = arrondi(cadre[0], image.width), c.y0 = arrondi(cadre[1], image.height);
    c.x1 = arrondi(cadre[2], image.width), c.y1 = arrondi(cadre[3], image.height);
    c.entier = !(c.x0 < c.x1 && c.y0 < c.y1) ||
               (c.x0 == 0 && c.y0 == 0 && c.x1 == image.width && c.y1 == image.height);
    return c;
}

// sRGB gain of one channel, E(clamp(D(max(v, 0)) × g, 0, 1)), in single
// precision: where both transfers stay on one segment, on the power segments
// E(D(x) × g) is (x + 0.055) × g^(1/2.4) − 0.055, which spares the two powers
// (above 1 D(x) × g clips: E(1), that is 1); on the linear ones it is 12.92
// (x / 12.92) × g. Across the join, the single-precision transfers (within
// 1e-6 of the double formula).
struct GainCanal {
    float racine = 1, surPente = 1 / 12.92f;  // g^(1/2.4), g / 12.92
    float gF = 1;
};

inline float gainCanal(float v, const GainCanal& k) {
    const float x = v < 0.0f ? 0.0f : v;  // NaN passes
    if (x > 0.04045f) {
        const float r = (x + 0.055f) * k.racine - 0.055f;
        if (r > 0.04045f) return r < 1.0f ? r : 1.0f;
    } else {
        const float d = x * k.surPente;
        if (d <= 0.0031308f) return 12.92f * d;
    }
    const float d = fastmath::decodeSrgb(x) * k.gF;
    return fastmath::encodeSrgb(d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d));
}

// Linear Rec. 2020 to linear sRGB, pulled toward its luminance to fit, in
// single precision (within 1e-6 of each product's size of the double form).
inline void versSrgbPixel(const std::array<float, 9>& m, float* p) {
    const float r = p[0], g = p[1], b = p[2];
    const float c[3] = {m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b};
    float lum = couleur::kLumaR * c[0] + couleur::kLumaG * c[1] + couleur::kLumaB * c[2];
    lum = lum < 0.0f ? 0.0f : (1.0f < lum ? 1.0f : lum);
    float k = 1;
    for (const float v : c) {
        float bas = lum - v, haut = v - lum;
        bas = bas < 1e-9f ? 1e-9f : bas;
        haut = haut < 1e-9f ? 1e-9f : haut;
        const float q = v < 0.0f ? lum / bas : (1.0f - lum) / haut;
        if ((v < 0.0f || v > 1.0f) && q < k) k = q;
    }
    for (int l = 0; l < 3; ++l) p[l] = k < 1.0f ? lum + k * (c[l] - lum) : c[l];
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_CRSTAGES_AVX2 1
// The matrix on eight pixels, each half in double lanes, each product
// rounded to single precision as the one-pixel steps do: the same bits.
__attribute__((target("avx2"), always_inline)) inline void matriceDoubleHuit(const Mat& m, const simd::F8 (&e)[3],
                                                                             simd::F8 (&s)[3]) {
    using simd::D4;
    using simd::F4;
    for (int h = 0; h < 2; ++h) {
        D4 d[3];
        for (int c = 0; c < 3; ++c) {
            F4 q;
            std::memcpy(&q, reinterpret_cast<const float*>(&e[c]) + 4 * h, sizeof q);
            d[c] = __builtin_convertvector(q, D4);
        }
        for (int l = 0; l < 3; ++l) {
            const F4 v = __builtin_convertvector(m[l * 3] * d[0] + m[l * 3 + 1] * d[1] + m[l * 3 + 2] * d[2], F4);
            std::memcpy(reinterpret_cast<float*>(&s[l]) + 4 * h, &v, sizeof v);
        }
    }
}

// gainCanal on 24 values (eight pixels) at a time, lane for lane the
// one-value steps: the same bits. n counts values; returns how many were done.
__attribute__((target("avx2"))) std::size_t gainsHuitAvx2(const std::array<GainCanal, 3>& k, float* p, std::size_t n) {
    using simd::F8;
    using simd::I8;
    using simd::select;
    // Vector j of a group of three holds values 8j..8j+7: channel (8j + i) % 3.
    F8 gF[3], racine[3], surPente[3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) {
            const GainCanal& c = k[(8 * j + i) % 3];
            gF[j][i] = c.gF;
            racine[j][i] = c.racine;
            surPente[j][i] = c.surPente;
        }
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    std::size_t fait = 0;
    for (; fait + 24 <= n; fait += 24) {
        for (int j = 0; j < 3; ++j) {
            float* q = p + fait + 8 * j;
            F8 v;
            std::memcpy(&v, q, sizeof v);
            const F8 x = select<F8>(v < 0.0f, zero, v);
            const I8 dessus = x > 0.04045f;
            F8 r = (x + 0.055f) * racine[j] - 0.055f;
            const I8 puissance = dessus & (r > 0.04045f);
            r = select<F8>(r < 1.0f, r, un);
            const F8 d = x * surPente[j];
            const I8 pris = puissance | (~dessus & (d <= 0.0031308f));
            F8 o = select<F8>(puissance, r, 12.92f * d);
            if (simd::bitsVoies(pris) != 0xFFu) {
                F8 e = fastmath::decodeSrgb(x) * gF[j];
                e = select<F8>(e < 0.0f, zero, select<F8>(e > 1.0f, un, e));
                o = select<F8>(pris, o, fastmath::encodeSrgb(e));
            }
            std::memcpy(q, &o, sizeof o);
        }
    }
    return fait;
}

// versSrgbPixel eight pixels at a time, each lane the one-pixel steps (the
// comparisons as selects): the same bits. Returns how many pixels were done.
__attribute__((target("avx2"))) std::size_t versSrgbHuitAvx2(const std::array<float, 9>& m, float* rgb, std::size_t n) {
    using simd::F8;
    using simd::select;
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f, plancher = F8{} + 1e-9f;
    std::size_t fait = 0;
    for (; fait + 8 <= n; fait += 8) {
        float* px = rgb + 3 * fait;
        F8 f[3];
        simd::chargerRvb<F8>(px, f[0], f[1], f[2]);
        F8 c[3];
        for (int l = 0; l < 3; ++l) c[l] = m[l * 3] * f[0] + m[l * 3 + 1] * f[1] + m[l * 3 + 2] * f[2];
        // No channel below 0 or above 1 (a NaN is neither): nothing to pull.
        const auto hors = (c[0] < zero) | (c[0] > un) | (c[1] < zero) | (c[1] > un) | (c[2] < zero) | (c[2] > un);
        if (simd::bitsVoies(hors) == 0) {
            simd::rangerRvb<F8>(px, c[0], c[1], c[2]);
            continue;
        }
        F8 lum = couleur::kLumaR * c[0] + couleur::kLumaG * c[1] + couleur::kLumaB * c[2];
        lum = select<F8>(lum < zero, zero, select<F8>(un < lum, un, lum));
        F8 k = un;
        for (const F8& v : c) {
            F8 bas = lum - v, haut = v - lum;
            bas = select<F8>(bas < plancher, plancher, bas);
            haut = select<F8>(haut < plancher, plancher, haut);
            const auto sous = v < zero;
            const F8 q = select<F8>(sous, lum / bas, (1.0f - lum) / haut);
            k = select<F8>((sous | (v > un)) & (q < k), q, k);
        }
        const auto tire = k < un;
        for (int l = 0; l < 3; ++l) f[l] = select<F8>(tire, lum + k * (c[l] - lum), c[l]);
        simd::rangerRvb<F8>(px, f[0], f[1], f[2]);
    }
    return fait;
}

// fois then stocker on eight pixels at a time, each half in double lanes:
// the same bits. Returns how many pixels were done.
__attribute__((target("avx2"))) std::size_t matriceHuitAvx2(const Mat& m, float* rgb, std::size_t n) {
    using simd::F8;
    std::size_t fait = 0;
    for (; fait + 8 <= n; fait += 8) {
        float* px = rgb + 3 * fait;
        F8 f[3], o[3];
        simd::chargerRvb<F8>(px, f[0], f[1], f[2]);
        matriceDoubleHuit(m, f, o);
        simd::rangerRvb<F8>(px, o[0], o[1], o[2]);
    }
    return fait;
}

// partsNeutre's steps on four pixels in double lanes (std::max of the three
// as max_element takes it, std::min as a select): the same bits. Sets *une
// when a pixel reaches the start.
__attribute__((target("avx2"), always_inline)) inline simd::F4 partsQuatreAvx2(const Mat& versBlanc, double debut,
                                                                              simd::F4 fr, simd::F4 fg, simd::F4 fb,
                                                                              bool* une) {
    using simd::D4;
    using simd::F4;
    using simd::select;
    const D4 zero = D4{} + 0.0, un = D4{} + 1.0;
    const D4 r = __builtin_convertvector(fr, D4), g = __builtin_convertvector(fg, D4), b = __builtin_convertvector(fb, D4);
    D4 c[3];
    for (int l = 0; l < 3; ++l) c[l] = versBlanc[l * 3] * r + versBlanc[l * 3 + 1] * g + versBlanc[l * 3 + 2] * b;
    D4 q = c[0];
    q = select<D4>(q < c[1], c[1], q);
    q = select<D4>(q < c[2], c[2], q);
    const auto dessus = q > debut;  // NaN stays 0
    if ((dessus[0] | dessus[1] | dessus[2] | dessus[3]) == 0) return F4{};
    D4 u = (q - debut) / (1.0 - debut);
    u = select<D4>(un < u, un, u);
    *une = true;
    return __builtin_convertvector(select<D4>(dessus, u * u * (3 - 2 * u), zero), F4);
}

// partsNeutre on eight pixels at a time: a single-precision bound first,
// within 1e-5 of each product's size, clears the groups that stay below the
// start by more than that; the others take the double steps. The same bits.
// Returns how many pixels were done.
__attribute__((target("avx2"))) std::size_t partsNeutreHuitAvx2(const Mat& versBlanc, double debut, const float* p,
                                                                 std::size_t w, float* parts, bool* une) {
    using simd::F4;
    using simd::F8;
    float vb[9];
    float plusGrand = 0;
    for (int i = 0; i < 9; ++i) {
        vb[i] = static_cast<float>(versBlanc[i]);
        plusGrand = std::max(plusGrand, std::fabs(vb[i]));
    }
    const float marge = 1e-5f * plusGrand, debutF = static_cast<float>(debut);
    std::size_t fait = 0;
    for (; fait + 8 <= w; fait += 8) {
        F8 f[3];
        simd::chargerRvb<F8>(p + 3 * fait, f[0], f[1], f[2]);
        const F8 taille = simd::maxAvx2(simd::maxAvx2(f[0], -f[0]), F8{}) + simd::maxAvx2(simd::maxAvx2(f[1], -f[1]), F8{}) +
                          simd::maxAvx2(simd::maxAvx2(f[2], -f[2]), F8{});
        // Not finite or too large to bound: the double steps.
        auto proche = ~(taille * plusGrand < 1e37f);
        for (int l = 0; l < 3; ++l) {
            const F8 q = vb[l * 3] * f[0] + vb[l * 3 + 1] * f[1] + vb[l * 3 + 2] * f[2];
            proche |= q + marge * taille + 1e-30f >= debutF;
        }
        if (simd::bitsVoies(proche) == 0) {
            std::memset(parts + fait, 0, 8 * sizeof(float));
            continue;
        }
        for (int h = 0; h < 2; ++h) {
            F4 q[3];
            for (int c = 0; c < 3; ++c) std::memcpy(&q[c], reinterpret_cast<const float*>(&f[c]) + 4 * h, sizeof q[c]);
            const F4 t = partsQuatreAvx2(versBlanc, debut, q[0], q[1], q[2], une);
            std::memcpy(parts + fait + 4 * h, &t, sizeof t);
        }
    }
    return fait;
}

#else
#define ARL_CRSTAGES_AVX2 0
#endif

bool espace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace crstages_detail

namespace detail {

bool lireGainsBoitier(const char* texte, std::array<double, 3>& gains) {
    using crstages_detail::espace;
    if (texte == nullptr) return false;
    const char* p = texte;
    const char* fin = texte + std::strlen(texte);
    std::array<double, 3> lus{};
    for (int i = 0; i < 3; ++i) {
        while (p < fin && espace(*p)) ++p;
        const auto [suite, erreur] = std::from_chars(p, fin, lus[i]);
        if (erreur != std::errc() || !std::isfinite(lus[i]) || lus[i] < 0.5 || lus[i] > 2.0) return false;
        p = suite;
        while (p < fin && espace(*p)) ++p;
        if (i < 2) {
            if (p == fin || *p != ',') return false;
            ++p;
        }
    }
    if (p != fin) return false;
    gains = lus;
    return true;
}

}  // namespace detail

using namespace crstages_detail;

void appliquerCouleurBoitier(ImageF32& image, const CameraProfile& profil) {
    const std::shared_ptr<const Etat> etat = etatRenduBoitier(profil);
    appliquerCouleurBoitier(image, *etat);
}

namespace crstages_detail {

// The first rows [debut, fin) of a crop that can move down to their place
// in the same block at once: every place lies below every row's start in
// the source (rows [0, fin) of w × 3 floats, the source's rows of `largeur`
// from (y + y0, x0)). At least one row: a row's own move may overlap itself.
int finDeVague(int debut, int hauteur, const Cadre& c, int largeur) {
    const std::size_t w = static_cast<std::size_t>(c.x1 - c.x0);
    const std::size_t source =
        static_cast<std::size_t>(debut + c.y0) * static_cast<std::size_t>(largeur) + static_cast<std::size_t>(c.x0);
    const std::size_t fin = std::max(static_cast<std::size_t>(debut) + 1, source / w);
    return static_cast<int>(std::min(fin, static_cast<std::size_t>(hauteur)));
}

// Beyond this many waves, each a parallel pass of its own, a fresh image
// costs less.
constexpr std::size_t kVaguesMax = 512;

// Sensor values near the decoder's white carry no colour of their own: from
// this fraction of it to the white itself (in the channel closest to it),
// the colour goes to the neutral of its luminance, as a camera renders its
// clipped highlights. Without it they take the colour the matrix gives the
// decoder's white, far from neutral where the fit carries a balance of its
// own (a file without as-shot multipliers).
constexpr double kDebutBlancCapteur = 0.85;

// The share of neutral for each pixel of a row from its decoder values
// (before the matrices): 0 below kDebutBlancCapteur of the white, then a
// smooth rise to 1 at the white. False when no pixel of the row reaches it.
struct BlancCapteur {
    Mat versBlanc{};  // entree with each row divided by its camera value of the decoder's white
    bool valide = false;
};

BlancCapteur blancCapteur(const Mat& entree) {
    BlancCapteur b;
    b.valide = true;
    for (int i = 0; i < 3; ++i) {
        const double blanc = entree[i * 3] + entree[i * 3 + 1] + entree[i * 3 + 2];  // entree × (1, 1, 1)
        b.valide = b.valide && blanc > 0 && std::isfinite(blanc);
        for (int j = 0; j < 3; ++j) b.versBlanc[i * 3 + j] = entree[i * 3 + j] / blanc;
    }
    return b;
}

bool partsNeutre(const BlancCapteur& b, const float* p, std::size_t w, float* parts) {
    bool une = false;
    std::size_t x = 0;
#if ARL_CRSTAGES_AVX2
    if (simd::niveau() >= simd::Niveau::avx2) x = partsNeutreHuitAvx2(b.versBlanc, kDebutBlancCapteur, p, w, parts, &une);
#endif
    for (p += 3 * x; x < w; ++x, p += 3) {
        const Rvb c = fois(b.versBlanc, p[0], p[1], p[2]);
        const double q = std::max({c[0], c[1], c[2]});
        double t = 0;
        if (q > kDebutBlancCapteur) {  // NaN stays 0
            const double u = std::min((q - kDebutBlancCapteur) / (1.0 - kDebutBlancCapteur), 1.0);
            t = u * u * (3 - 2 * u);
            une = true;
        }
        parts[x] = static_cast<float>(t);
    }
    return une;
}

// Each pixel toward the neutral of its Rec. 2020 luminance by its share.
void versNeutre(float* p, std::size_t w, const float* parts) {
    for (std::size_t x = 0; x < w; ++x, p += 3) {
        const double t = parts[x];
        if (t <= 0) continue;
        const double y = 0.2627 * p[0] + 0.678 * p[1] + 0.0593 * p[2];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(p[c] + t * (y - p[c]));
    }
}

}  // namespace crstages_detail

void appliquerCouleurBoitier(ImageF32& image, const Etat& etat) {
    if (image.empty()) return;
    const Cadre cadre = cadrePixels(image, etat.crop);
    const int largeur = cadre.entier ? image.width : cadre.x1 - cadre.x0;
    const int hauteur = cadre.entier ? image.height : cadre.y1 - cadre.y0;
    // The crop moves the kept rows down to their place in the same block, in
    // waves whose places lie below the rows still to move; where the waves
    // would be too many (a crop of a few pixels at the top left), it is
    // copied into a new image.
    std::vector<std::pair<int, int>> vagues;
    ImageF32 cadree;
    if (!cadre.entier) {
        for (int y = 0; y < hauteur && vagues.size() <= kVaguesMax;) {
            const int fin = finDeVague(y, hauteur, cadre, image.width);
            vagues.emplace_back(y, fin);
            y = fin;
        }
        if (vagues.size() > kVaguesMax) {
            vagues.clear();
            cadree = ImageF32::sansZeros(largeur, hauteur);
        }
    }
    if (vagues.empty()) vagues.emplace_back(0, hauteur);
    ImageF32& sortie = cadree.empty() ? image : cadree;
    const Mat m = produit(etat.matrix, etat.entree);
    const BlancCapteur blanc = blancCapteur(etat.entree);
    const bool avecTable = etat.calibration == nullptr && !etat.hueSat.data.empty();
    const boitier::Table& table = etat.hueSat;
    // Eight pixels at a time in single precision where the CPU allows.
    const boitier::TableLanes lanes = avecTable ? boitier::preparerTableLanes(table, m) : boitier::TableLanes{};
    const std::size_t w = static_cast<std::size_t>(largeur);
    const std::size_t pasSource = static_cast<std::size_t>(image.width) * 3;
    float* const source = image.data.data() + static_cast<std::size_t>(cadre.x0) * 3;
    float* const place = sortie.data.data();
    for (const auto& vague : vagues) {
        const int debut = vague.first, fin = vague.second;
        parallelForRows(fin - debut, [&](int a, int b) {
            std::vector<float> parts(blanc.valide ? w : 0);
            for (int y = debut + a; y < debut + b; ++y) {
                float* const ligne = place + static_cast<std::size_t>(y) * w * 3;
                float* p = ligne;
                if (!cadre.entier)
                    std::memmove(p, source + static_cast<std::size_t>(y + cadre.y0) * pasSource, w * 3 * sizeof(float));
                const bool blancs = blanc.valide && partsNeutre(blanc, p, w, parts.data());
                std::size_t x = boitier::teinteHuit(lanes, p, w);
#if ARL_CRSTAGES_AVX2
                if (!avecTable && simd::niveau() >= simd::Niveau::avx2) x = crstages_detail::matriceHuitAvx2(m, p, w);
#endif
                p += 3 * x;
                for (; x < w; ++x, p += 3) {
                    const Rvb c = fois(m, p[0], p[1], p[2]);
                    stocker(p, avecTable ? boitier::teinte(c, table) : c);
                }
                if (blancs) versNeutre(ligne, w, parts.data());
            }
        });
    }
    if (!cadree.empty()) {
        image = std::move(cadree);
    } else if (!cadre.entier) {
        image.width = largeur;
        image.height = hauteur;
        image.data.resize(w * 3 * static_cast<std::size_t>(hauteur));
    }
}

void appliquerTonBoitier(ImageF32& image, const CameraProfile& profil, double ev) {
    appliquerTonBoitier(image, profil, ev, nullptr, nullptr);
}

void appliquerTonBoitier(ImageF32& image, const CameraProfile& profil, double ev, SuiteLigne suite,
                         const void* donnees) {
    const std::shared_ptr<const Etat> etat = etatRenduBoitier(profil);
    appliquerTonBoitier(image, *etat, ev, suite, donnees);
}

void appliquerTonBoitier(ImageF32& image, const Etat& etat, double ev) {
    appliquerTonBoitier(image, etat, ev, nullptr, nullptr);
}

// appliquerTonBoitier's operations on one row, prepared once for a picture.
struct TonBoitierEnLignes::Prepare {
    Prepare(const Etat& e, double ev)
        : etat(e),
          rampe(ev > 0 && std::isfinite(ev) ? std::min(ev, 1.0) : 0.0),
          b(e.notIlce7rm3 ? rampe * std::clamp((5.0 - ev) / 2.0, 0.0, 1.0) : 0.0),
          cPuissance(e.calibrationFlag ? b : 0.0),
          grille(e.calibration.get()),
          rouges(e.equilibreRouges),
          verts(e.equilibreVerts),
          croissants(noeudsCroissants(e.tone)),
          // The exports table eight pixels at a time where the CPU allows.
          lanes(boitier::preparerTonLanes(grille, e.matrixInverse, rouges, verts, cPuissance, b)),
          courbe(grille == nullptr && croissants ? boitier::preparerCourbeLanes(e.tone) : boitier::CourbeLanes{}) {}
    Prepare(const Prepare&) = delete;
    Prepare& operator=(const Prepare&) = delete;

    const Etat& etat;
    const double rampe, b, cPuissance;
    const GrilleBoitier* const grille;
    const double rouges, verts;
    const bool croissants;
    const boitier::TonLanes lanes;
    const boitier::CourbeLanes courbe;

    void pixel(float* p) const {
        Rvb q;
        if (grille == nullptr) {
            q = evaluerCourbeBoitier(etat.tone, {p[0], p[1], p[2]}, croissants);
        } else {
            const Rvb t = fois(etat.matrixInverse, p[0], p[1], p[2]);
            const double v = std::max({t[0], t[1], t[2]});
            if (!(v > 1)) {
                q = interpolerGrilleExports(*grille, t);
            } else {
                const Rvb l = interpolerGrilleExports(*grille, {t[0] / v, t[1] / v, t[2] / v});
                q = etirerAvecEpaule(l, v);
                if (cPuissance > 0) {
                    const Rvb qp = etirerAvecEpaulePuissance(l, v);
                    for (int i = 0; i < 3; ++i) q[i] = q[i] + cPuissance * (qp[i] - q[i]);
                }
                if (b > 0) {
                    const double mn = std::min({t[0], t[1], t[2]});
                    const double s = std::clamp(((v - mn) / v - 0.04) / 0.11, 0.0, 1.0);
                    const double d = (1.0 - s * s * (3.0 - 2.0 * s)) * b * std::min(std::log2(v), 1.0);
                    if (d > 0) {
                        const double lum = 0.2627 * q[0] + 0.678 * q[1] + 0.0593 * q[2];
                        for (int i = 0; i < 3; ++i) q[i] = q[i] + d * (lum - q[i]);
                    }
                }
            }
        }
        stocker(p, boitier::equilibrerRougeVert(q, rouges, verts));
    }

    void ligne(float* p, std::size_t w) const {
        const auto seul = [](const void* f, float* px) { static_cast<const Prepare*>(f)->pixel(px); };
        std::size_t x = boitier::tonHuit(lanes, p, w, seul, this);
        if (x == 0 && grille == nullptr && croissants) x = boitier::courbeQuatre(courbe, rouges, verts, p, w);
        for (p += 3 * x; x < w; ++x, p += 3) pixel(p);
    }
};

TonBoitierEnLignes::TonBoitierEnLignes(const CameraProfile& profil, double ev)
    : etat_(etatRenduBoitier(profil)), prepare_(std::make_unique<const Prepare>(*etat_, ev)) {}

TonBoitierEnLignes::~TonBoitierEnLignes() = default;

void TonBoitierEnLignes::ligne(float* p, std::size_t w) const { prepare_->ligne(p, w); }

void appliquerTonBoitier(ImageF32& image, const Etat& etat, double ev, SuiteLigne suite, const void* donnees) {
    if (image.empty()) return;
    const TonBoitierEnLignes::Prepare prepare(etat, ev);
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            prepare.ligne(image.row(y), w);
            if (suite != nullptr) suite(donnees, image.row(y), w);
        }
    });
}

namespace crstages_detail {

void versAffichageLigne(float* p, std::size_t w) {
    std::size_t x = 0;
#if ARL_CRSTAGES_AVX2
    if (simd::niveau() >= simd::Niveau::avx2) x = versSrgbHuitAvx2(kVersSrgb, p, w);
#endif
    for (p += 3 * x; x < w; ++x, p += 3) versSrgbPixel(kVersSrgb, p);
}

void convertirLigne(const Mat& m, float* p, std::size_t w) {
    // By runs that stay in the first-level cache: the decoding of every
    // sample, the matrix (double) on every pixel, then the clamp and the
    // encoding of every sample (single-precision transfers, within 1e-6 of
    // the double formula). No step mixes pixels, so a pixel gets the same
    // bits in any row; samples taken alone let their transfers overlap.
    constexpr std::size_t kPixelsParTranche = 256;
    for (std::size_t debut = 0; debut < w; debut += kPixelsParTranche) {
        const std::size_t n = std::min(kPixelsParTranche, w - debut);
        float* q = p + 3 * debut;
        decoderSrgbValeurs(q, 3 * n);
        std::size_t x = 0;
#if ARL_CRSTAGES_AVX2
        if (simd::niveau() >= simd::Niveau::avx2) x = matriceHuitAvx2(m, q, n);
#endif
        for (float* r = q + 3 * x; x < n; ++x, r += 3) stocker(r, fois(m, r[0], r[1], r[2]));
        encoderSrgbBornesValeurs(q, 3 * n);
    }
}

// From Rec. 2020 to the primaries' encoding, as a matrix from sRGB-encoded
// BT.709 linear values; throws on an unknown choice.
Mat matricePrimaires(PrimairesSortie primaires) {
    const auto choix = static_cast<int32_t>(primaires);
    if (choix < 1 || choix > 3) throw std::runtime_error("Primaires de sortie boîtier inconnues");
    const std::array<float, 9>& cible = choix == 1 ? kVersDisplayP3 : (choix == 2 ? kVersAdobeRgb : kVersProPhoto);
    return produit(elargir(cible), elargir(kBt709VersBt2020));
}

}  // namespace crstages_detail

// Every step of the finishing after the display encoding, prepared.
struct FinitionBoitier::Etapes {
    Etapes(const Etat& e, const ToneSettings& t) : etat(e), ton(t) {}
    const Etat& etat;
    std::array<GainCanal, 3> gains{};
    bool avecGains = false;
    ToneEnLignes ton;
    const GrilleBoitier* grille = nullptr;
    std::shared_ptr<const EtalonnageFinPrepare> fin;
    Mat primaires{};
    bool convertir = false;

    void gainsLigne(float* p, std::size_t w) const {
        if (!avecGains) return;
        std::size_t i = 0;
#if ARL_CRSTAGES_AVX2
        if (simd::niveau() >= simd::Niveau::avx2) i = gainsHuitAvx2(gains, p, 3 * w);
#endif
        for (; i < 3 * w; ++i) p[i] = gainCanal(p[i], gains[i % 3]);
    }
    // The residual table then the fine calibration.
    void tablesLigne(float* p, std::size_t w) const {
        if (grille != nullptr) {
            float* q = p;
            std::size_t x = boitier::residuelleHuit(*grille, q, w);
            for (q += 3 * x; x < w; ++x, q += 3) stocker(q, interpolerGrilleResiduelle(*grille, {q[0], q[1], q[2]}));
        }
        if (fin != nullptr) fin->appliquerLigne(p, w);
    }
    void soupconLigne(float* p, std::size_t w) const {
        gainsLigne(p, w);
        ton.appliquer(p, 3 * w);
        vibranceSaturationLigne(p, 3 * w, etat.vibrance, etat.saturation);
        tablesLigne(p, w);
    }
};

namespace {

ToneSettings reglagesTon(const Etat& etat, double ev) {
    const double f = etat.isIlce7cr ? (ev > 0 && std::isfinite(ev) ? 1.0 - std::min(ev, 1.0) : 1.0) : 1.0;
    const double hautes = etat.hautesLumieres > 0 ? etat.hautesLumieres * f : etat.hautesLumieres;
    const double blancs = etat.blancs > 0 ? etat.blancs * f : etat.blancs;
    return {etat.contraste, hautes, 0, blancs, 0, false, false, false, false};
}

// Throws before anything is applied: a residual table outside sRGB, an
// unknown primaries choice.
std::unique_ptr<const FinitionBoitier::Etapes> preparerEtapes(const Etat& etat, const CameraProfile& profil, bool srgb,
                                                              double ev, PrimairesSortie primaires) {
    if (!srgb && etat.correction != nullptr)
        throw std::runtime_error("Correction résiduelle de banc réservée à la sortie sRGB");
    auto e = std::make_unique<FinitionBoitier::Etapes>(etat, reglagesTon(etat, ev));
    std::array<double, 3> gains = etat.gains;
    if (const std::string& texte = engineOptions().cameraRgbGains; !texte.empty()) {
        const char* env = texte.c_str();
        static std::atomic<bool> annonce{false};
        std::array<double, 3> lus{};
        const bool valide = detail::lireGainsBoitier(env, lus);
        if (valide) gains = lus;
        if (!annonce.exchange(true)) {
            if (valide)
                std::fprintf(stderr, "boitier-gains-rvb ARL_GAINS_RVB_BOITIER=%.4f,%.4f,%.4f remplace les gains du json\n",
                             lus[0], lus[1], lus[2]);
            else
                std::fprintf(stderr,
                             "boitier-gains-rvb ARL_GAINS_RVB_BOITIER=\"%s\" invalide (trois nombres entre 0,5 et 2), "
                             "ignorée\n",
                             env);
        }
    }
    e->avecGains = gains[0] != 1 || gains[1] != 1 || gains[2] != 1;
    for (int c = 0; c < 3; ++c)
        e->gains[c] = {static_cast<float>(std::pow(gains[c], 1 / 2.4)), static_cast<float>(gains[c] / 12.92),
                       static_cast<float>(gains[c])};
    e->grille = etat.correction.get();
    e->fin = etalonnageFinBoitier(profil);
    e->convertir = primaires != PrimairesSortie::Srgb;
    if (e->convertir) e->primaires = matricePrimaires(primaires);
    return e;
}

}  // namespace

FinitionBoitier::FinitionBoitier(const CameraProfile& profil, double ev, PrimairesSortie primaires)
    : etat_(etatRenduBoitier(profil)), etapes_(preparerEtapes(*etat_, profil, true, ev, primaires)) {}

FinitionBoitier::~FinitionBoitier() = default;

void FinitionBoitier::avantEncodage(float* ligne, std::size_t w) const { versAffichageLigne(ligne, w); }

void FinitionBoitier::apresEncodage(float* ligne, std::size_t w) const {
    etapes_->soupconLigne(ligne, w);
    if (etapes_->convertir) convertirLigne(etapes_->primaires, ligne, w);
}

void versAffichageBoitier(ImageF32& image) {
    if (image.empty()) return;
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) versAffichageLigne(image.row(y), w);
    });
}

void appliquerSoupconBoitier(ImageF32& image, const CameraProfile& profil, bool srgb, double ev) {
    const std::shared_ptr<const Etat> etat = etatRenduBoitier(profil);
    appliquerSoupconBoitier(image, *etat, profil, srgb, ev);
}

void appliquerSoupconBoitier(ImageF32& image, const Etat& etat, const CameraProfile& profil, bool srgb, double ev) {
    const std::unique_ptr<const FinitionBoitier::Etapes> e = preparerEtapes(etat, profil, srgb, ev, PrimairesSortie::Srgb);
    if (image.empty()) return;
    const std::size_t w = static_cast<std::size_t>(image.width);
    const auto parLignes = [&](auto&& faire) {
        parallelForRows(image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) faire(image.row(y));
        });
    };
    if (!residenceTient(image)) {
        // Every step on a row while it sits in the cache.
        parLignes([&](float* p) { e->soupconLigne(p, w); });
        return;
    }
    // Tone and saturation may run on the residency: step by step.
    if (e->avecGains) {
        vidangerResidence(image);
        parLignes([&](float* p) { e->gainsLigne(p, w); });
    }
    applyTone(image, reglagesTon(etat, ev));
    applyVibranceSaturation(image, etat.vibrance, etat.saturation);
    if (e->grille == nullptr && e->fin == nullptr) return;
    vidangerResidence(image);
    parLignes([&](float* p) { e->tablesLigne(p, w); });
}

void convertirAffichageBoitier(ImageF32& image, PrimairesSortie primaires) {
    if (primaires == PrimairesSortie::Srgb) return;
    vidangerResidence(image);
    const Mat m = matricePrimaires(primaires);
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) convertirLigne(m, image.row(y), w);
    });
}

}  // namespace vantorel::engine::ops

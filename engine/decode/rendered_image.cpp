/*
 * Turns a picture read from an ordinary image file (grey, RGB or CMYK, in 8, 16 or 32 bits) into
 * linear 16-bit RGB in the requested primaries. renduInterpreter opens the profile and picks the
 * cheapest road that fits: an sRGB table, tone curves with a matrix, or a Little CMS conversion.
 * When none fits, it runs once more with the picture taken as sRGB. The table and curve roads work
 * on a RenduPrepare, which may point into the source, so the source must outlive it; the
 * conversion reads the source directly. The public functions add the file reading, the half-size
 * choice and an 8-bit preview.
 */
#include "engine/decode/rendered_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "engine/color/lcms_support.h"
#include "engine/decode/image_resample.h"
#include "engine/compute/colour.h"
#include "engine/compute/large_buffer.h"
#include "engine/compute/mat3.h"
#include "engine/compute/row_pool.h"

namespace vantorel {

namespace {

bool renduFail(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Row passes: up to eight participants of at least 131,072 samples each.
engine::ParallelOptions renduOptionsLignes(int64_t samplesPerRow) {
    return {.maxThreads = 8, .minWorkPerThread = 131072, .workPerRow = samplesPerRow};
}

// sRGB decoding, single precision: entry i of an n-entry table.
uint16_t renduDecodageSrgb(int i, int n) {
    // Dividing by n - 1 puts the last entry exactly on 1. In the 256-entry table, entry 128 is
    // 0.502 encoded, about 0.216 in linear light, so about 14,146.
    const float v = std::min(float(i) / float(n - 1), 1.0f);
    const float lineaire = engine::couleur::decodeSrgbF(v);
    return uint16_t(std::round(lineaire * 65535.0f));
}

// The first call builds both tables, whatever n it asks for, and later calls only choose between
// them. Initialisation of local statics is thread-safe, and the references stay valid for the rest
// of the program. Any n other than 256 gets the 65,536-entry table.
const std::vector<uint16_t>& renduTableSrgb(int n) {
    auto construire = [](int taille) {
        std::vector<uint16_t> t(static_cast<size_t>(taille));
        for (int i = 0; i < taille; ++i) t[size_t(i)] = renduDecodageSrgb(i, taille);
        return t;
    };
    static const std::vector<uint16_t> t8 = construire(256);
    static const std::vector<uint16_t> t16 = construire(65536);
    return n == 256 ? t8 : t16;
}

// Linear 16-bit to 8-bit sRGB, double precision.
const std::vector<uint8_t>& renduTableVersSrgb8() {
    // Indexed by the linear sample itself, so a conversion costs one lookup. All 65,536 values
    // have an entry, and no index needs checking.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (int i = 0; i < 65536; ++i) {
            const double x = i / 65535.0;
            const double y = engine::couleur::encodeSrgb(x);
            t[size_t(i)] = uint8_t(std::round(std::clamp(y, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    return table;
}

// trunc(clamp(v, 0, 1) x 65535 + 0.5); not-a-number gives 0. Two plain
// selects, which compile to branch-free min and max.
inline uint16_t renduQuantifier(float v) {
    // The form of the test matters: v < 0 ? 0 : v would let not-a-number reach the integer cast,
    // which is undefined for it. A value of 0.5 gives 32767.5 + 0.5, so 32768.
    float c = v > 0.0f ? v : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return uint16_t(int32_t(c * 65535.0f + 0.5f));
}

// CIE xy chromaticities of the three primaries and the white point, each pair as x then y.
struct RenduPrimaires {
    double rouge[2], vert[2], bleu[2], blanc[2];
};

RenduPrimaires renduPrimaires(engine::PrimairesSortie p) {
    switch (p) {
        case engine::PrimairesSortie::DisplayP3:
            return {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};
        case engine::PrimairesSortie::AdobeRgb:
            return {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, {0.3127, 0.3290}};
        case engine::PrimairesSortie::ProPhoto:
            // ProPhoto is defined on a D50 white, unlike the other sets here, which use D65.
            return {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, {0.3457, 0.3585}};
        // Any value without a case of its own gets the sRGB primaries.
        default:
            return {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
    }
}

// The working space has linear curves, so whatever is converted into it comes out as linear light
// in the chosen primaries.
lcms::Profil renduEspaceTravail(engine::PrimairesSortie p) {
    const RenduPrimaires q = renduPrimaires(p);
    return lcms::rgbLineaire(q.rouge, q.vert, q.bleu, q.blanc);
}

// Fills m with one colorant per column and X, Y, Z down the rows, so that m times a linear RGB
// column gives the profile's XYZ. The tags belong to the profile and are not freed here. On false,
// m may be partly filled and must not be used.
bool renduColorants(cmsHPROFILE p, double m[3][3]) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (xyz == nullptr) return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

// An RGB matrix-shaper profile with sRGB's colorants and curves (within what
// 8-bit data can tell apart): such a file counts as sRGB.
bool renduEquivautSrgb(cmsHPROFILE p) {
    // Comes first because the colorants and curves read below describe the whole conversion only
    // for a matrix-shaper RGB profile. A grey or CMYK profile therefore never counts as sRGB.
    if (cmsGetColorSpace(p) != cmsSigRgbData || !cmsIsMatrixShaper(p)) return false;
    lcms::Profil srgb(cmsCreate_sRGBProfile());
    double a[3][3], b[3][3];
    if (!renduColorants(p, a) || !renduColorants(srgb.get(), b)) return false;
    // Leaves room for the rounding of colorants in files: a difference of 0.001 passes, one of
    // 0.002 does not.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > 0.0015) return false;
    const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (cmsTagSignature t : trc) {
        const auto* courbe = static_cast<const cmsToneCurve*>(cmsReadTag(p, t));
        if (courbe == nullptr) return false;
        // 257 even steps include both ends of the curve. The tolerance of 0.002 is about half an
        // 8-bit step, which is 1/255 or 0.0039.
        for (int i = 0; i <= 256; ++i) {
            const float v = float(i) / 256.0f;
            const float attendu = engine::couleur::decodeSrgbF(v);
            if (std::fabs(cmsEvalToneCurveFloat(courbe, v) - attendu) > 0.002f) return false;
        }
    }
    return true;
}

// A picture in the layout a road works on: grey or RGB samples, 8 or 16
// bits. It views the source's own samples when they need no change.
struct RenduPrepare {
    int width = 0, height = 0;
    int canaux = 3;  // 1: grey, the three curves read the same sample
    int bits = 8;
    // One of the two pointers is set, according to bits. It points either into the source or into
    // the matching storage below, so a copied object would still point at the first one's storage;
    // moving keeps the pointer good.
    const uint8_t* octets = nullptr;
    const uint16_t* mots = nullptr;
    std::vector<uint8_t> stockage8;
    std::vector<uint16_t> stockage16;
};

// Qt's fit of (w / 2, h / 2), aspect kept; never below one pixel.
void renduMoitie(int w, int h, int* nw, int* nh) {
    // The height decides unless the width it gives is too large. 4000 x 3001 gives 1999 x 1500.
    // 100 x 1 would be 100 wide at height 1, so the width is held to 50 and the height, computed
    // as 0, is raised to 1.
    const int bw = w / 2, bh = std::max(1, h / 2);
    // In 64 bits, because the product of two sides can pass the range of int.
    const int64_t rw = int64_t(bh) * w / h;
    if (rw <= bw) {
        *nw = int(rw);
        *nh = bh;
    } else {
        *nw = bw;
        *nh = int(int64_t(bw) * h / w);
    }
    *nw = std::max(1, *nw);
    *nh = std::max(1, *nh);
}

// 16-bit and float sources give 16-bit samples, 8-bit ones 8-bit samples.
// CMYK without colour management is inverted as image readers do.
RenduPrepare renduPreparer(const ImageLue& src, bool demiTaille) {
    RenduPrepare p;
    p.width = src.width;
    p.height = src.height;
    const bool seize = src.bits != 8;
    p.bits = seize ? 16 : 8;
    p.canaux = src.modele == ImageLue::Gris ? 1 : 3;
    const size_t n = size_t(src.width) * size_t(src.height);
    // The model's numeric value is also its number of samples per pixel, used as the step between
    // pixels below.
    const int ch = int(src.modele);
    // Grey and RGB integer samples are viewed in place. CMYK in any depth and all floats are first
    // written to storage, since no later road that uses this structure reads them as they are.
    if (src.bits == 8 && src.modele != ImageLue::Cmjn) {
        p.octets = src.octets.data();
    } else if (src.bits == 8) {
        p.stockage8 = versRvb8(src);
        p.octets = p.stockage8.data();
    } else if (src.bits == 16 && src.modele != ImageLue::Cmjn) {
        p.mots = src.mots.data();
    } else {
        // 16-bit samples are scaled to 0..1 and floats are taken as stored; renduQuantifier then
        // clamps whatever lies outside.
        auto lire = [&](size_t i, int c) {
            return src.bits == 16 ? src.mots[i * ch + c] / 65535.0f : src.flottants[i * ch + c];
        };
        p.stockage16.resize(n * p.canaux);
        for (size_t i = 0; i < n; ++i) {
            uint16_t* d = p.stockage16.data() + i * p.canaux;
            if (src.modele == ImageLue::Cmjn) {
                // Each ink is combined with black: cyan 0.25 and black 0.2 give red 0.75 x 0.8 =
                // 0.6, stored as 39321.
                const float k = 1.0f - lire(i, 3);
                for (int c = 0; c < 3; ++c) d[c] = renduQuantifier((1.0f - lire(i, c)) * k);
            } else {
                for (int c = 0; c < p.canaux; ++c) d[c] = renduQuantifier(lire(i, c));
            }
        }
        p.mots = p.stockage16.data();
    }
    // Halving here acts on the samples as encoded, before any curve, whereas renduRouteConversion
    // halves in linear light. A picture one pixel wide is left as it is.
    if (demiTaille && p.width > 1) {
        int nw = 0, nh = 0;
        renduMoitie(p.width, p.height, &nw, &nh);
        if (seize) {
            // The source pointer may lie in stockage16 itself. The resampler returns a new vector
            // before the old one is replaced, and the pointer has to be set again afterwards.
            p.stockage16 = reechantillonnerSurface(p.mots, p.width, p.height, p.canaux, nw, nh);
            p.mots = p.stockage16.data();
        } else {
            p.stockage8 = reechantillonnerSurface(p.octets, p.width, p.height, p.canaux, nw, nh);
            p.octets = p.stockage8.data();
        }
        p.width = nw;
        p.height = nh;
    }
    return p;
}

ImageBuffer renduTampon(int w, int h) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    b.channels = 3;
    detail::redimensionnerGrand(b.pixels, size_t(w) * size_t(h) * 3);
    return b;
}

// Maps samples through the table without bounds checks, which holds because the sample type
// matches the table: 8-bit values with 256 entries, 16-bit ones with 65,536. A grey sample is
// looked up once and written to all three components.
template <typename T, int C>
void renduTableLignes(const T* src, const uint16_t* table, uint16_t* out, size_t pixels) {
    if constexpr (C == 3) {
        for (size_t i = 0; i < pixels * 3; ++i) out[i] = table[src[i]];
    } else {
        for (size_t i = 0; i < pixels; ++i) out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = table[src[i]];
    }
}

void renduRouteTable(const RenduPrepare& p, ImageBuffer& out) {
    const uint16_t* table = renduTableSrgb(p.bits == 16 ? 65536 : 256).data();
    const size_t largeur = size_t(p.width);
    engine::parallelForRows(p.height, [&](int y0, int y1) {
        uint16_t* d = out.pixels.data() + size_t(y0) * largeur * 3;
        const size_t pixels = size_t(y1 - y0) * largeur;
        // The source offset counts the source's channels while the output always has three. Row 10
        // of a grey picture 6000 pixels wide starts at sample 60,000 in the source and 180,000 in
        // the output.
        const size_t debut = size_t(y0) * largeur * p.canaux;
        if (p.bits == 16) {
            if (p.canaux == 3) renduTableLignes<uint16_t, 3>(p.mots + debut, table, d, pixels);
            else renduTableLignes<uint16_t, 1>(p.mots + debut, table, d, pixels);
        } else {
            if (p.canaux == 3) renduTableLignes<uint8_t, 3>(p.octets + debut, table, d, pixels);
            else renduTableLignes<uint8_t, 1>(p.octets + debut, table, d, pixels);
        }
    }, renduOptionsLignes(int64_t(p.width) * 3));
}

// renduQuantifier for a finite v with |v| below 2^31 / 65535: the clamp done
// on integers, branch-free (float compares become unpredictable jumps on
// out-of-gamut colours).
inline uint16_t renduQuantifierBorne(float v) {
    // -0.2 becomes -13106 and is clamped to 0; 1.3 becomes about 85196 and is clamped to 65535.
    // Small negatives truncate to 0, so the result agrees with renduQuantifier.
    const int32_t i = int32_t(v * 65535.0f + 0.5f);  // truncation, as for the clamped value
    return uint16_t(std::clamp(i, 0, 65535));
}

// Borne selects the quantifier at compile time, so the pixel loop carries no test for it.
template <typename T, int C, bool Borne>
void renduCourbesLignes(const T* src, const float* cr, const float* cg, const float* cb, uint16_t* out,
                        size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        const T* s = src + i * C;
        // Entries are four floats wide (the fourth 0): one vector load each.
        const float* a = cr + size_t(s[0]) * 4;
        // A grey picture has one sample per pixel, so the three curves all read index 0.
        const float* e = cg + size_t(s[C == 3 ? 1 : 0]) * 4;
        const float* f = cb + size_t(s[C == 3 ? 2 : 0]) * 4;
        float v[4];
        // The fourth sum is always 0 and is never written out; it only keeps the loop a full four
        // floats wide.
        for (int k = 0; k < 4; ++k) v[k] = a[k] + e[k] + f[k];
        for (int k = 0; k < 3; ++k) out[i * 3 + k] = Borne ? renduQuantifierBorne(v[k]) : renduQuantifier(v[k]);
    }
}

template <bool Borne>
void renduCourbesBande(const RenduPrepare& p, size_t debut, const float* cr, const float* cg, const float* cb,
                       uint16_t* d, size_t pixels) {
    // Depth and channel count are settled once per band of rows, not for every pixel.
    if (p.bits == 16) {
        if (p.canaux == 3) renduCourbesLignes<uint16_t, 3, Borne>(p.mots + debut, cr, cg, cb, d, pixels);
        else renduCourbesLignes<uint16_t, 1, Borne>(p.mots + debut, cr, cg, cb, d, pixels);
    } else {
        if (p.canaux == 3) renduCourbesLignes<uint8_t, 3, Borne>(p.octets + debut, cr, cg, cb, d, pixels);
        else renduCourbesLignes<uint8_t, 1, Borne>(p.octets + debut, cr, cg, cb, d, pixels);
    }
}

// Roads 1 and 2: out = M * (Tr[r], Tg[g], Tb[b]). The products of M by each
// table entry are taken once, so a pixel costs three lookups and two sums
// per component: the same single-precision products and sums, in the same
// order, as the direct formula.
void renduRouteCourbes(const RenduPrepare& p, const std::array<const cmsToneCurve*, 3>& courbes,
                       const float m[3][3], ImageBuffer& out) {
    // One entry per possible sample value: about 3 MiB of products for 16-bit pictures, 12 KiB for
    // 8-bit ones. The vector starts at zero, which provides the fourth float of each entry.
    const int n = p.bits == 16 ? 65536 : 256;
    std::vector<float> contributions(size_t(3) * size_t(n) * 4);  // [canal][valeur][composante, 0]
    std::vector<float> rouge(static_cast<size_t>(n)), table(static_cast<size_t>(n));
    // A curve value that is not a number (a broken parametric curve) reads as 0.
    auto evaluer = [n](const cmsToneCurve* courbe, std::vector<float>& t) {
        for (int i = 0; i < n; ++i) {
            const float v = cmsEvalToneCurveFloat(courbe, float(double(i) / double(n - 1)));
            t[size_t(i)] = std::isfinite(v) ? v : 0.0f;
        }
    };
    evaluer(courbes[0], rouge);
    float plusGrand = 0;  // largest table value, to bound the sums below
    for (int c = 0; c < 3; ++c) {
        const std::vector<float>* valeurs = &rouge;  // a curve shared with red is not evaluated again
        // Curves are compared by address. The grey road passes the same curve three times and so
        // evaluates it once.
        if (courbes[size_t(c)] != courbes[0]) {
            evaluer(courbes[size_t(c)], table);
            valeurs = &table;
        }
        float* dc = contributions.data() + size_t(c) * n * 4;
        for (int i = 0; i < n; ++i) {
            plusGrand = std::max(plusGrand, std::fabs((*valeurs)[size_t(i)]));
            // Stores column c of the matrix times the curve value. Adding the entries of the red,
            // green and blue samples then gives the three rows of the matrix product.
            for (int k = 0; k < 3; ++k) dc[size_t(i) * 4 + k] = m[k][c] * (*valeurs)[size_t(i)];
        }
    }
    float borneMatrice = 0;
    for (int k = 0; k < 3; ++k)
        borneMatrice = std::max(borneMatrice, std::fabs(m[k][0]) + std::fabs(m[k][1]) + std::fabs(m[k][2]));
    // No component can exceed the largest row sum of the matrix times the largest curve value.
    // Below 1000, that times 65535 stays under 65,535,000, well inside int32, so the integer clamp
    // may be used. Anything larger goes through the float clamp.
    const bool borne = std::isfinite(borneMatrice) && borneMatrice * plusGrand < 1000.0f;
    const float* cr = contributions.data();
    const float* cg = cr + size_t(n) * 4;
    const float* cb = cg + size_t(n) * 4;
    const size_t largeur = size_t(p.width);
    engine::parallelForRows(p.height, [&](int y0, int y1) {
        uint16_t* d = out.pixels.data() + size_t(y0) * largeur * 3;
        const size_t pixels = size_t(y1 - y0) * largeur;
        const size_t debut = size_t(y0) * largeur * p.canaux;
        if (borne)
            renduCourbesBande<true>(p, debut, cr, cg, cb, d, pixels);
        else
            renduCourbesBande<false>(p, debut, cr, cg, cb, d, pixels);
    }, renduOptionsLignes(int64_t(p.width) * 3));
}

// Road 3: a Little CMS conversion of the picture as stored into the linear
// working space. False when the profile does not fit the samples.
bool renduRouteConversion(const ImageLue& src, cmsHPROFILE profil, engine::PrimairesSortie primaires,
                          bool demiTaille, ImageBuffer& out) {
    const cmsColorSpaceSignature espace = cmsGetColorSpace(profil);
    // Little CMS walks memory by the format it is given, so the profile's colour space has to
    // agree with the samples actually stored; an RGB profile on grey samples would read three
    // values per pixel instead of one.
    const bool accorde = (espace == cmsSigGrayData && src.modele == ImageLue::Gris) ||
                         (espace == cmsSigRgbData && src.modele == ImageLue::Rvb) ||
                         (espace == cmsSigCmykData && src.modele == ImageLue::Cmjn);
    if (!accorde) return false;
    const int ch = int(src.modele);
    const cmsUInt32Number octetsParCanal = src.bits == 8 ? 1 : src.bits == 16 ? 2 : 4;
    cmsUInt32Number format = cmsFormatterForColorspaceOfProfile(profil, octetsParCanal, src.bits == 32);
    if (format == 0) return false;
    if (src.modele == ImageLue::Cmjn && src.cmjnInverse) format |= FLAVOR_SH(1);  // Adobe's inverted inks
    lcms::Profil travail = renduEspaceTravail(primaires);
    // Without its one-pixel cache the transform keeps nothing between calls, which lets all the
    // row participants share it. The output is float, and renduQuantifier clamps and rounds it
    // later.
    const lcms::Transformation t(cmsCreateTransform(profil, format, travail.get(), TYPE_RGB_FLT,
                                                    INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!t) return false;
    const size_t largeur = size_t(src.width);
    const uint8_t* base = src.bits == 8    ? src.octets.data()
                          : src.bits == 16 ? reinterpret_cast<const uint8_t*>(src.mots.data())
                                           : reinterpret_cast<const uint8_t*>(src.flottants.data());
    // Rows are taken as tightly packed: 6000 CMYK pixels in 16 bits make a step of 6000 x 4 x 2 =
    // 48,000 bytes.
    const size_t pasLigne = largeur * size_t(ch) * octetsParCanal;
    if (!demiTaille || src.width <= 1) {
        out = renduTampon(src.width, src.height);
        engine::parallelForRows(src.height, [&](int y0, int y1) {
            // One row of floats per band, reused for every row in it, so the full-size case never
            // holds the whole picture in float.
            std::vector<float> ligne(largeur * 3);
            for (int y = y0; y < y1; ++y) {
                cmsDoTransform(t.get(), base + size_t(y) * pasLigne, ligne.data(), cmsUInt32Number(largeur));
                uint16_t* d = out.pixels.data() + size_t(y) * largeur * 3;
                for (size_t i = 0; i < largeur * 3; ++i) d[i] = renduQuantifier(ligne[i]);
            }
        }, renduOptionsLignes(int64_t(src.width) * 3));
        return true;
    }
    // Halved in linear light, after the conversion.
    std::vector<float> plein(largeur * size_t(src.height) * 3);
    // The resampler needs the whole converted picture at once. For 6000 x 4000 pixels that is
    // 72,000,000 floats, or 288,000,000 bytes, before any halving.
    engine::parallelForRows(src.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            cmsDoTransform(t.get(), base + size_t(y) * pasLigne, plein.data() + size_t(y) * largeur * 3,
                           cmsUInt32Number(largeur));
    }, renduOptionsLignes(int64_t(src.width) * 3));
    int nw = 0, nh = 0;
    renduMoitie(src.width, src.height, &nw, &nh);
    const std::vector<float> reduit = reechantillonnerSurface(plein.data(), src.width, src.height, 3, nw, nh);
    out = renduTampon(nw, nh);
    for (size_t i = 0; i < reduit.size(); ++i) out.pixels[i] = renduQuantifier(reduit[i]);
    return true;
}

bool renduSeize(const ImageLue& image) { return image.bits == 16 || image.bits == 32; }

// repli: the picture is already the sRGB fall-back of one whose profile could
// not be used; it never falls back again.
std::optional<ImageRendue> renduInterpreter(const ImageLue& image, engine::PrimairesSortie primaires,
                                            const OptionsImageRendue& options, std::string* erreur, bool repli) {
    if (image.vide()) {
        renduFail(erreur, "image vide");
        return std::nullopt;
    }
    ImageRendue out;
    out.primaires = primaires;
    out.profondeurBits = renduSeize(image) ? 16 : 8;

    lcms::Profil profil;
    // Only these two states carry profile bytes to open. In the others the profile stays null, and
    // sRGB is put in its place further down.
    if (image.espace == ImageLue::Icc || image.espace == ImageLue::Gamma) profil = lcms::ouvrir(image.icc);
    const bool nomme = image.espace == ImageLue::SrgbNomme;
    out.profilValide = nomme || profil != nullptr;
    if (nomme) {
        out.descriptionProfil = "sRGB";
    } else if (profil) {
        out.descriptionProfil = lcms::description(profil.get());
        if (out.descriptionProfil.empty()) out.descriptionProfil = "profil sans nom";
    } else {
        out.descriptionProfil = "sRGB (suppose)";
    }
    // The order of the tests matters: the comparison with sRGB dereferences the profile, and the
    // first two tests keep a null one from reaching it.
    const bool commeSrgb = !out.profilValide || nomme || renduEquivautSrgb(profil.get());
    const bool enSrgb = primaires == engine::PrimairesSortie::Srgb;

    // Source and target share their primaries here, so no matrix is needed and one lookup per
    // sample is enough. CMYK without a usable profile also comes this way, already inverted to RGB
    // by renduPreparer.
    if (enSrgb && commeSrgb) {
        const RenduPrepare p = renduPreparer(image, options.demiTaille);
        out.image = renduTampon(p.width, p.height);
        renduRouteTable(p, out.image);
        out.methode = MethodeInterpretation::TableSrgb;
        out.image.colorState = ImageBuffer::LinearSRGB;
        return out;
    }

    // The declared profile, or sRGB's when none is usable.
    if (!profil || nomme) profil.reset(cmsCreate_sRGBProfile());
    const cmsColorSpaceSignature espace = cmsGetColorSpace(profil.get());
    bool fait = false;
    if (espace == cmsSigGrayData && image.modele == ImageLue::Gris && cmsIsTag(profil.get(), cmsSigGrayTRCTag)) {
        const auto* gris = static_cast<const cmsToneCurve*>(cmsReadTag(profil.get(), cmsSigGrayTRCTag));
        if (gris != nullptr) {
            // With the identity matrix, the three components all receive the curve's value. Equal
            // components are neutral in any of the working spaces, so the requested primaries do
            // not enter.
            const float identite[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            const RenduPrepare p = renduPreparer(image, options.demiTaille);
            out.image = renduTampon(p.width, p.height);
            renduRouteCourbes(p, {gris, gris, gris}, identite, out.image);
            out.methode = MethodeInterpretation::CourbeGris;
            fait = true;
        }
    }
    // CMYK samples without a usable profile are inverted into RGB without
    // colour management, then read as sRGB like any RGB picture.
    const bool srgbSuppose = !out.profilValide || nomme;
    // A grey picture may carry an RGB profile: its single sample is then read by all three curves.
    // CMYK samples under a real RGB profile are kept out and end in the sRGB fall-back, as the
    // conversion refuses them too.
    if (!fait && espace == cmsSigRgbData && (image.modele != ImageLue::Cmjn || srgbSuppose) &&
        cmsIsMatrixShaper(profil.get())) {
        const auto* r = static_cast<const cmsToneCurve*>(cmsReadTag(profil.get(), cmsSigRedTRCTag));
        const auto* g = static_cast<const cmsToneCurve*>(cmsReadTag(profil.get(), cmsSigGreenTRCTag));
        const auto* b = static_cast<const cmsToneCurve*>(cmsReadTag(profil.get(), cmsSigBlueTRCTag));
        lcms::Profil travail = renduEspaceTravail(primaires);
        double s[3][3], w[3][3];
        const bool lus = r != nullptr && g != nullptr && b != nullptr && travail && renduColorants(profil.get(), s) &&
                         renduColorants(travail.get(), w);
        // The matrix goes from the source's linear RGB to XYZ and from there to the working RGB:
        // inverse of W times S. Both sets of colorants refer to the ICC connection space, so no
        // further white adaptation is needed. If W cannot be inverted, fait stays false and the
        // conversion road is tried.
        const std::optional<engine::Mat3> wInv =
            lus ? engine::mat3::inverse(
                      {w[0][0], w[0][1], w[0][2], w[1][0], w[1][1], w[1][2], w[2][0], w[2][1], w[2][2]}, 1e-12)
                : std::nullopt;
        if (wInv) {
            float m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    // Summed in double and narrowed only at the end. When source and target have
                    // the same primaries, the result is close to the identity.
                    double v = 0;
                    for (int k = 0; k < 3; ++k) v += (*wInv)[std::size_t(3 * i + k)] * s[k][j];
                    m[i][j] = float(v);
                }
            const RenduPrepare p = renduPreparer(image, options.demiTaille);
            out.image = renduTampon(p.width, p.height);
            renduRouteCourbes(p, {r, g, b}, m, out.image);
            out.methode = MethodeInterpretation::CourbesMatrice;
            fait = true;
        }
    }
    if (!fait) {
        // Set before the attempt; after a failure this out is never returned, only its
        // profilValide is carried over.
        out.methode = MethodeInterpretation::ConversionEspace;
        fait = renduRouteConversion(image, profil.get(), primaires, options.demiTaille, out.image);
    }
    if (!fait) {
        // Ends the recursion: the second pass reports the failure, so the function calls itself at
        // most once.
        if (repli) {
            renduFail(erreur, "image ininterpretable : ni son profil ni sRGB ne conviennent");
            return std::nullopt;
        }
        // The profile cannot be used: the picture is read as sRGB, once.
        ImageLue sansEspace = image;
        // With no declared space and no profile bytes, the second pass takes the picture as sRGB.
        // CMYK samples are then inverted instead of being matched to a profile.
        sansEspace.espace = ImageLue::Aucun;
        sansEspace.icc.clear();
        auto lu = renduInterpreter(sansEspace, primaires, options, erreur, true);
        if (!lu) return std::nullopt;
        // The second pass saw no profile, so its own answer would hide that one was opened. The
        // first pass's finding is put back, and the description tells that it could not be used.
        lu->profilValide = out.profilValide;
        lu->descriptionProfil = "profil inexploitable, sRGB (suppose)";
        return lu;
    }
    // The table road has returned earlier with its own state. This covers pictures from other
    // spaces converted to sRGB as well as every other choice of primaries.
    out.image.colorState = enSrgb ? ImageBuffer::LinearSRGB : kEtatLineairePrimairesDemandees;
    return out;
}

}  // namespace

std::optional<ImageRendue> interpreterImageRendue(const ImageLue& image, engine::PrimairesSortie primaires,
                                                  const OptionsImageRendue& options, std::string* erreur) {
    return renduInterpreter(image, primaires, options, erreur, false);
}

std::optional<ImageRendue> decoderImageRendue(const std::string& chemin, engine::PrimairesSortie primaires,
                                              const OptionsImageRendue& options, std::string* erreur) {
    // The smallest JPEG side is passed on only when half size was asked for; with 0 it plays no
    // part.
    auto image = lireImageFichier(chemin, erreur, 0, options.demiTaille ? options.coteJpegMinimal : 0);
    if (!image) return std::nullopt;
    // The reader has already reduced the picture, so the halving is switched off in a copy of the
    // options. Otherwise a 6000-pixel side read at 3000 would end at 1500.
    if (image->reductionLecture >= 2) {
        OptionsImageRendue reduite = options;
        reduite.demiTaille = false;
        return interpreterImageRendue(*image, primaires, reduite, erreur);
    }
    return interpreterImageRendue(*image, primaires, options, erreur);
}

std::optional<ImageRendue> decoderImageRendue(const std::string& chemin, engine::PrimairesSortie primaires,
                                              std::string* erreur) {
    return decoderImageRendue(chemin, primaires, OptionsImageRendue{}, erreur);
}

// The preview takes the same roads as a full decode, through linear 16-bit sRGB, and is then
// encoded back to 8 bits, so profiles are handled alike in both. A failure at either step gives an
// empty picture, with the message from that step.
ImageRgb apercuSRGB8(const std::string& chemin, int grandCote, std::string* erreur) {
    auto image = lireImageFichier(chemin, erreur, grandCote);
    if (!image) return {};
    auto rendue = interpreterImageRendue(*image, engine::PrimairesSortie::Srgb, OptionsImageRendue{}, erreur);
    if (!rendue) return {};
    const std::vector<uint8_t>& table = renduTableVersSrgb8();
    ImageRgb out;
    out.width = rendue->image.width;
    out.height = rendue->image.height;
    out.bits = 8;
    out.rgb8.resize(rendue->image.pixels.size());
    const std::vector<uint16_t>& px = rendue->image.pixels;
    // The table is fetched before the loop and only read inside it, and each band writes its own
    // range of bytes, so the participants need no lock.
    engine::parallelForRows(out.height, [&](int y0, int y1) {
        const size_t a = size_t(y0) * size_t(out.width) * 3, b = size_t(y1) * size_t(out.width) * 3;
        for (size_t i = a; i < b; ++i) out.rgb8[i] = table[px[i]];
    }, renduOptionsLignes(int64_t(out.width) * 3));
    return out;
}

// Serialises the same profile that the conversion and matrix roads aim at, so the bytes describe
// the pixels those roads produce for these primaries.
std::vector<uint8_t> espaceDeTravailLineaire(engine::PrimairesSortie primaires) {
    lcms::Profil p = renduEspaceTravail(primaires);
    return lcms::octets(p.get());
}

}  // namespace vantorel

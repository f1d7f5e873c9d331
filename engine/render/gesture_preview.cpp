#include "engine/render/gesture_preview.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/compute/image_f32.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// acc += w r over n values, fused; compiled twice so that fma is one
// instruction where the CPU has it (same bits either way).
ARL_KERNEL_CLONES
void gesteAccumulerLigne(float* acc, const float* r, float w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) acc[i] = std::fma(w, r[i], acc[i]);
}

// v.resize(n) for an empty vector, every page of its storage populated on
// the row pool first (huge pages where aligned, the ragged ends too): the
// first touch of a fresh reduction cost more than the reduction itself, and
// the ends alone, faulted one 4 KiB page at a time by the zero fill, some
// milliseconds.
template <typename T>
void tailleReduite(std::vector<T>& v, std::size_t n) {
    static_assert(std::is_trivial_v<T>);
    constexpr std::uintptr_t kGrande = std::uintptr_t(1) << 21, kPage = 4096;
    if (!v.empty() || n * sizeof(T) < 4 * kGrande) {
        v.resize(n);
        return;
    }
    v.reserve(n);
    const auto adresse = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t debut = adresse & ~(kPage - 1);
    const std::uintptr_t fin = (adresse + n * sizeof(T) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t grandDebut = (adresse + kGrande - 1) & ~(kGrande - 1);
    const std::uintptr_t grandFin = (adresse + n * sizeof(T)) & ~(kGrande - 1);
    if (grandFin > grandDebut) madvise(reinterpret_cast<void*>(grandDebut), grandFin - grandDebut, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    const int tranches = int((fin - debut + kGrande - 1) / kGrande);
    parallelForRows(
        tranches,
        [&](int a, int b) {
            const std::uintptr_t de = debut + std::uintptr_t(a) * kGrande;
            const std::uintptr_t a_ = std::min(debut + std::uintptr_t(b) * kGrande, fin);
            madvise(reinterpret_cast<void*>(de), a_ - de, MADV_POPULATE_WRITE);
        },
        {.maxThreads = 16});
#endif
    v.resize(n);
}

// Area weights from a length s to d: output i covers [c i, min(c (i + 1), s)).
struct GestePoids {
    std::vector<int> premier;     // first tap per output
    std::vector<int> nombre;      // taps per output
    std::vector<float> poids;     // nombre[i] weights from i * pas
    int pas = 0;
};

GestePoids gestePoids(int s, int d) {
    GestePoids w;
    const double c = double(s) / double(d);
    w.pas = int(std::ceil(c)) + 1;
    w.premier.resize(std::size_t(d));
    w.nombre.resize(std::size_t(d));
    w.poids.assign(std::size_t(d) * std::size_t(w.pas), 0.0f);
    for (int i = 0; i < d; ++i) {
        const double debut = c * i, fin = std::min(c * (i + 1), double(s));
        const int t0 = std::min(int(std::floor(debut)), s - 1);
        double somme = 0;
        double v[64];
        int n = 0;
        for (int t = t0; t < s && n < w.pas && n < 64; ++t) {
            const double o = std::max(std::min(fin, double(t + 1)) - std::max(debut, double(t)), 0.0);
            if (t > t0 && double(t) >= fin) break;
            v[n++] = o;
            somme += o;
        }
        w.premier[std::size_t(i)] = t0;
        w.nombre[std::size_t(i)] = n;
        for (int k = 0; k < n; ++k)
            w.poids[std::size_t(i) * std::size_t(w.pas) + std::size_t(k)] = float(somme > 0 ? v[k] / somme : 0.0);
    }
    return w;
}

}  // namespace

namespace {

// Three-channel halving of the rows r0 and r1 into o, four output pixels
// (24 samples of each row) at a time: the 2 x 2 sums in 32-bit lanes, the
// same integers as the one-pixel loop. Returns how many pixels it did.
ARL_SIMD_AVX2 int moitieTroisAvx2(const uint16_t* r0, const uint16_t* r1, int ow, uint16_t* o) {
    using U16x8 = simd::W8;
    using U16x4 = simd::W4;
    using U32x8 = simd::U8;
    using U32x4 = simd::U4;
    int x = 0;
    for (; x + 4 <= ow; x += 4, r0 += 24, r1 += 24, o += 12) {
        U32x8 v[3];
        for (int k = 0; k < 3; ++k) {
            U16x8 a, b;
            std::memcpy(&a, r0 + 8 * k, sizeof a);
            std::memcpy(&b, r1 + 8 * k, sizeof b);
            v[k] = __builtin_convertvector(a, U32x8) + __builtin_convertvector(b, U32x8);
        }
        // Output sample k (pixel k / 3, channel k % 3) adds the column sums
        // at 2 k - k % 3 and three further on.
        const U32x8 g0 = ARL_MELANGER(v[0], v[1], 0, 1, 2, 6, 7, 8, 12, 13);
        const U32x8 d0 = ARL_MELANGER(ARL_MELANGER(v[0], v[1], 3, 4, 5, 9, 10, 11, 15, 0), v[2], 0, 1, 2, 3, 4, 5, 6, 8);
        const U32x8 q = ARL_MELANGER(v[1], v[2], 6, 10, 11, 12, 9, 13, 14, 15);
        const U32x4 g1 = {q[0], q[1], q[2], q[3]}, d1 = {q[4], q[5], q[6], q[7]};
        const U16x8 s0 = __builtin_convertvector((g0 + d0) >> 2, U16x8);
        const U16x4 s1 = __builtin_convertvector((g1 + d1) >> 2, U16x4);
        std::memcpy(o, &s0, sizeof s0);
        std::memcpy(o + 8, &s1, sizeof s1);
    }
    return x;
}

// Row y of the halving of a w x h image of ch channels (w, h, ch >= 1) into
// o, max(w / 2, 1) samples of ch channels.
void moitieLigne(const uint16_t* src, int w, int h, int ch, int y, uint16_t* o) {
    const int ow = std::max(w / 2, 1);
    const std::size_t ligneSrc = std::size_t(w) * ch;
    const uint16_t* r0 = src + std::size_t(std::min(2 * y, h - 1)) * ligneSrc;
    const uint16_t* r1 = src + std::size_t(std::min(2 * y + 1, h - 1)) * ligneSrc;
    if (ch == 3 && w >= 2) {
        // Every block lies inside the row: no clamping, three samples a pixel.
        int x = 0;
        if (simd::niveau() >= simd::Niveau::avx2) {
            x = moitieTroisAvx2(r0, r1, ow, o);
            r0 += 6 * x, r1 += 6 * x, o += 3 * x;
        }
        for (; x < ow; ++x, r0 += 6, r1 += 6, o += 3) {
            o[0] = uint16_t((uint32_t(r0[0]) + r0[3] + r1[0] + r1[3]) >> 2);
            o[1] = uint16_t((uint32_t(r0[1]) + r0[4] + r1[1] + r1[4]) >> 2);
            o[2] = uint16_t((uint32_t(r0[2]) + r0[5] + r1[2] + r1[5]) >> 2);
        }
        return;
    }
    for (int x = 0; x < ow; ++x) {
        const std::size_t a = std::size_t(std::min(2 * x, w - 1)) * ch;
        const std::size_t b = std::size_t(std::min(2 * x + 1, w - 1)) * ch;
        for (int c = 0; c < ch; ++c)
            o[std::size_t(x) * ch + c] = uint16_t((uint32_t(r0[a + c]) + r0[b + c] + r1[a + c] + r1[b + c]) >> 2);
    }
}

// The halving of a w x h image of ch channels (w, h, ch >= 1) into dst,
// max(w / 2, 1) x max(h / 2, 1) samples of ch channels.
void moitie(const uint16_t* src, int w, int h, int ch, uint16_t* dst) {
    const int ow = std::max(w / 2, 1), oh = std::max(h / 2, 1);
    parallelForRows(oh, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) moitieLigne(src, w, h, ch, y, dst + std::size_t(y) * ow * ch);
    });
}

// Working samples of a reduction: blocks of the cache of freed blocks, their
// values unspecified until written (each is written once before it is read).
template <class T>
using Tampon = std::vector<T, PageAlignedAllocator<T>>;

template <class T>
Tampon<T> tamponSansZeros(std::size_t n) {
    Tampon<T> t;
    image_detail::SansZeros sansZeros;
    t.resize(n);
    return t;
}

// The source halved while encore(width, height) holds, each halving into a
// working block (no zero fill): px, w and h describe the last one (the
// source itself when none was made).
struct Moities {
    Tampon<uint16_t> bloc;
    const uint16_t* px = nullptr;
    int w = 0, h = 0;

    ImageBuffer copie(const ImageBuffer& source) const {
        ImageBuffer out;
        out.width = w;
        out.height = h;
        out.channels = source.channels;
        out.colorState = source.colorState;
        out.pixels.assign(px, px + std::size_t(w) * h * source.channels);
        return out;
    }
};

template <class Encore>
Moities moitiesSuccessives(const ImageBuffer& source, Encore encore) {
    const int ch = source.channels;
    Moities m;
    m.px = source.pixels.data();
    m.w = source.width;
    m.h = source.height;
    while (encore(m.w, m.h)) {
        Tampon<uint16_t> suivant = tamponSansZeros<uint16_t>(std::size_t(m.w / 2) * (m.h / 2) * ch);
        moitie(m.px, m.w, m.h, ch, suivant.data());
        m.bloc = std::move(suivant);
        m.px = m.bloc.data();
        m.w /= 2;
        m.h /= 2;
    }
    return m;
}

}  // namespace


ImageBuffer downscaleHalf(const ImageBuffer& source) {
    ImageBuffer out;
    out.channels = source.channels;
    out.colorState = source.colorState;
    out.width = std::max(source.width / 2, 1);
    out.height = std::max(source.height / 2, 1);
    const int ch = source.channels;
    if (source.width <= 0 || source.height <= 0 || ch <= 0) {
        out.width = out.height = 0;
        return out;
    }
    tailleReduite(out.pixels, std::size_t(out.width) * out.height * ch);
    moitie(source.pixels.data(), source.width, source.height, ch, out.pixels.data());
    return out;
}

ImageBuffer makeDragPreviewBase(const ImageBuffer& source, int maxLongSide) {
    if (maxLongSide <= 0 || source.width <= 1 || source.height <= 1 || source.channels <= 0 ||
        maxLongSide >= std::max(source.width, source.height))
        return source;
    // The halvings go through working blocks; only the last is copied out.
    return moitiesSuccessives(source, [&](int w, int h) { return std::max(w, h) > maxLongSide && w > 1 && h > 1; })
        .copie(source);
}

namespace {

// Row y of the area resampling across: sw samples of ch channels in s (row
// of the source or of its halving) to dw in o. Three channels share their
// weights; the sums run in the same order either way.
void resamplerLigne(const uint16_t* s, const GestePoids& wx, int dw, int ch, float* o) {
    if (ch == 3) {
        for (int x = 0; x < dw; ++x) {
            const float* w = wx.poids.data() + std::size_t(x) * wx.pas;
            const uint16_t* t = s + std::size_t(wx.premier[std::size_t(x)]) * 3;
            float a0 = 0, a1 = 0, a2 = 0;
            for (int k = 0; k < wx.nombre[std::size_t(x)]; ++k, t += 3) {
                a0 += w[k] * float(t[0]);
                a1 += w[k] * float(t[1]);
                a2 += w[k] * float(t[2]);
            }
            o[3 * x] = a0, o[3 * x + 1] = a1, o[3 * x + 2] = a2;
        }
        return;
    }
    for (int x = 0; x < dw; ++x) {
        const float* w = wx.poids.data() + std::size_t(x) * wx.pas;
        const uint16_t* t = s + std::size_t(wx.premier[std::size_t(x)]) * ch;
        for (int c = 0; c < ch; ++c) {
            float acc = 0;
            for (int k = 0; k < wx.nombre[std::size_t(x)]; ++k) acc += w[k] * float(t[std::size_t(k) * ch + c]);
            o[std::size_t(x) * ch + c] = acc;
        }
    }
}

}  // namespace

ImageBuffer reduireAuGrandCote(const ImageBuffer& source, int longSide) {
    if (longSide <= 0 || longSide >= std::max(source.width, source.height) || source.channels <= 0)
        return source;
    const int ch = source.channels;
    const auto encore = [&](int w, int h) { return w >= 2 && h >= 2 && std::max(w, h) / 2 >= longSide; };
    int halvings = 0, sw = source.width, sh = source.height;
    for (; encore(sw, sh); ++halvings) sw /= 2, sh /= 2;
    if (std::max(sw, sh) == longSide) return moitiesSuccessives(source, encore).copie(source);
    // All halvings but the last go through working blocks; the last one is
    // made row by row where the resampling reads it, as are the rows
    // resampled across: no full-size intermediate to fault in.
    const Moities moities = moitiesSuccessives(source, [reste = halvings - 1](int, int) mutable { return reste-- > 0; });
    const bool moitieALaVolee = halvings > 0;
    const int pw = moities.w, ph = moities.h;
    const uint16_t* px = moities.px;
    int dw, dh;
    if (sw >= sh) {
        dw = longSide;
        dh = std::max(1, int(std::lround(double(longSide) * sh / sw)));
    } else {
        dh = longSide;
        dw = std::max(1, int(std::lround(double(longSide) * sw / sh)));
    }
    const GestePoids wx = gestePoids(sw, dw), wy = gestePoids(sh, dh);
    ImageBuffer out;
    out.width = dw;
    out.height = dh;
    out.channels = ch;
    out.colorState = source.colorState;
    tailleReduite(out.pixels, std::size_t(dw) * dh * ch);
    const std::size_t ligne = std::size_t(dw) * ch;
    parallelForRows(dh, [&](int y0, int y1) {
        // The rows resampled across that the last output rows read, by
        // source row: consecutive rows, at most wy.pas of them at once.
        const int anneau = std::max(wy.pas, 1);
        std::vector<float> rangees(std::size_t(anneau) * ligne);
        std::vector<int> tenue(std::size_t(anneau), -1);
        std::vector<uint16_t> demi(moitieALaVolee ? std::size_t(sw) * ch : 0);
        std::vector<float> acc(ligne);
        const auto rangee = [&](int r) -> const float* {
            const std::size_t i = std::size_t(r % anneau);
            float* d = rangees.data() + i * ligne;
            if (tenue[i] != r) {
                const uint16_t* s = px + std::size_t(r) * sw * ch;
                if (moitieALaVolee) {
                    moitieLigne(px, pw, ph, ch, r, demi.data());
                    s = demi.data();
                }
                resamplerLigne(s, wx, dw, ch, d);
                tenue[i] = r;
            }
            return d;
        };
        for (int y = y0; y < y1; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            const float* w = wy.poids.data() + std::size_t(y) * wy.pas;
            for (int k = 0; k < wy.nombre[std::size_t(y)]; ++k)
                gesteAccumulerLigne(acc.data(), rangee(wy.premier[std::size_t(y)] + k), w[k], ligne);
            uint16_t* o = out.pixels.data() + std::size_t(y) * ligne;
            for (std::size_t i = 0; i < ligne; ++i) o[i] = uint16_t(std::clamp(acc[i] + 0.5f, 0.0f, 65535.0f));
        }
    });
    return out;
}

DevelopParams dragPreviewParams(const DevelopParams& params) {
    DevelopParams p = params;
    p.detail = DetailSettings{};
    p.captureSharpen = CaptureSharpen{};
    p.captureSharpenRadius = 1;
    return p;
}

int plafondApercuGeste(int viewWidth, int viewHeight, double pixelRatio, int imageWidth, int imageHeight,
                       double shownWidthFraction, double shownHeightFraction, double zoom) {
    const int l = std::max(imageWidth, imageHeight);
    if (l < 1) return 0;
    const double r = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0;
    const double fw = std::isfinite(shownWidthFraction) && shownWidthFraction > 0 ? std::min(shownWidthFraction, 1.0) : 1.0;
    const double fh =
        std::isfinite(shownHeightFraction) && shownHeightFraction > 0 ? std::min(shownHeightFraction, 1.0) : 1.0;
    double a;
    if (std::isfinite(zoom) && zoom > 0) {
        a = std::ceil(r * zoom * l);
        const double vue = r * std::max(viewWidth, viewHeight);
        if (vue > 0) a = std::min(a, std::ceil(vue));
    } else {
        double s = 0;
        if (viewWidth >= 1 && viewHeight >= 1)
            s = std::min(r * viewWidth / std::max(fw * imageWidth, 1.0), r * viewHeight / std::max(fh * imageHeight, 1.0));
        a = std::ceil(s * l);
    }
    if (!std::isfinite(a)) a = 0;
    return int(std::min(double(l), std::max(a, double(kApercuGesteMinPx))));
}

std::vector<int> niveauxApercuGeste(int ceiling) {
    std::vector<int> v;
    if (ceiling <= 0) return v;
    v.push_back(ceiling);
    for (;;) {
        const long suivant = std::lround(v.back() * 0.75);
        if (suivant <= kApercuGesteMinPx) break;
        v.push_back(int(suivant));
    }
    for (int palier : {kApercuGesteMinPx, 1440, 1080})
        if (v.back() > palier) v.push_back(palier);
    return v;
}

void EchelleApercuGeste::viser(int ceiling) {
    if (ceiling == plafond && !niveaux.empty()) return;
    plafond = ceiling;
    niveaux = niveauxApercuGeste(ceiling);
    niveau = 0;
}

void EchelleApercuGeste::demande(double msSincePrevious) {
    if (std::isnan(msSincePrevious)) return;
    if (msSincePrevious < 0 || msSincePrevious >= 300) niveau = 0;
}

bool EchelleApercuGeste::apresTic(double frameMs, double budgetMs) {
    if (!(frameMs > budgetMs) || niveau + 1 >= int(niveaux.size())) return false;
    // A rung barely smaller (1920 under a ceiling of 1944) would cost a new
    // base and a cold cache for no speed: go to the first clearly smaller one.
    const int actuel = niveaux[size_t(niveau)];
    int suivant = niveau + 1;
    while (suivant + 1 < int(niveaux.size()) && niveaux[size_t(suivant)] > 0.9 * actuel) ++suivant;
    niveau = suivant;
    return true;
}

namespace {

uint64_t octetsCache(const RenderCache& c) {
    return c.octetsNoeuds() + uint64_t(c.image.data.size()) * sizeof(float);
}

}  // namespace

CachesApercuGeste::CachesApercuGeste(uint64_t budget) : budget_(budget) {}

RenderCache& CachesApercuGeste::preparer(int cle, int width, int height) {
    auto it = std::find_if(entrees_.begin(), entrees_.end(), [&](const Entree& e) { return e.cle == cle; });
    if (it == entrees_.end()) {
        entrees_.push_back(Entree{cle, 0, std::make_unique<RenderCache>(budget_)});
        it = entrees_.end() - 1;
    }
    it->usage = ++horloge_;
    RenderCache& propre = *it->cache;
    const uint64_t image = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 3 * sizeof(float);
    const uint64_t place = std::min(budget_, std::max(4 * image, octetsCache(propre)));
    uint64_t autres = octets() - octetsCache(propre);
    while (autres > budget_ - place) {
        Entree* victime = nullptr;
        for (Entree& e : entrees_)
            if (e.cache.get() != &propre && octetsCache(*e.cache) > 0 && (victime == nullptr || e.usage < victime->usage))
                victime = &e;
        if (victime == nullptr) break;
        RenderCache& c = *victime->cache;
        const uint64_t avant = octetsCache(c);
        if (!c.image.empty()) {
            c.image = ImageF32();
        } else {
            auto vieux = std::min_element(c.noeuds.begin(), c.noeuds.end(),
                                          [](const NoeudCache& x, const NoeudCache& y) { return x.tampon < y.tampon; });
            c.noeuds.erase(vieux);
        }
        autres -= avant - octetsCache(c);
    }
    const uint64_t pris = autres + std::max(image, uint64_t(propre.image.data.size()) * sizeof(float));
    propre.budgetOctets = pris < budget_ ? budget_ - pris : 0;
    return propre;
}

void CachesApercuGeste::garder(const std::vector<int>& cles) {
    std::erase_if(entrees_, [&](const Entree& e) { return std::find(cles.begin(), cles.end(), e.cle) == cles.end(); });
}

const RenderCache* CachesApercuGeste::cache(int cle) const {
    for (const Entree& e : entrees_)
        if (e.cle == cle) return e.cache.get();
    return nullptr;
}

uint64_t CachesApercuGeste::octets() const {
    uint64_t total = 0;
    for (const Entree& e : entrees_) total += octetsCache(*e.cache);
    return total;
}

int EchelleApercuGeste::grandCote() const {
    if (niveaux.empty()) return 0;
    return niveaux[std::size_t(std::clamp(niveau, 0, int(niveaux.size()) - 1))];
}

}  // namespace vantorel::engine

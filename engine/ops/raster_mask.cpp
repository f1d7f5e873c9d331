#include "engine/ops/raster_mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/model/base64.h"

namespace vantorel::engine::ops {

namespace {

constexpr uint32_t kRasterFnvBasis = 0x811C9DC5u;
constexpr uint32_t kRasterFnvPrime = 16777619u;
constexpr uint64_t kRasterFormatSide = 65536;
// Memory bound of a decoded grid. A few bytes of runs can declare 65536 x
// 65536 (4 GiB); 2^29 bytes still holds a full-resolution mask of a 400 MP
// pixel-shift photo.
constexpr uint64_t kRasterMaxPixels = uint64_t(1) << 29;
constexpr int kRasterMaxRustines = 4;
constexpr int kRasterRustineSide = 1024;

// P^(2^m) mod 2^32.
constexpr std::array<uint32_t, 64> rasterFnvPuissances() {
    std::array<uint32_t, 64> p{};
    uint32_t v = kRasterFnvPrime;
    for (auto& e : p) {
        e = v;
        v *= v;
    }
    return p;
}
constexpr std::array<uint32_t, 64> kRasterFnvPuissances = rasterFnvPuissances();

// FNV-1a 32 of a grid fed run by run, without visiting every byte of a long
// run.
//
// A byte b maps the state h to (h ^ b) * P = P*h + P*((l ^ b) - l), where l is
// the low byte of h, and the new low byte depends on l alone. So 2^m bytes b
// map h to P^(2^m)*h + D_m(l). Per byte value, the tables of D_m and of the
// low byte after 2^m bytes, for the 256 values of l, are built by doubling;
// a run of n equal bytes then costs one step per set bit of n. Equal runs are
// most of a mask.
class RasterFnv {
public:
    uint32_t valeur() const { return h_; }

    // The n bytes first, first + delta, first + 2 delta... (mod 256).
    void ajouter(uint8_t first, uint8_t delta, uint64_t n) {
        if (delta == 0 && n >= kSautMin) {
            sauter(first, n);
            return;
        }
        for (uint64_t i = 0; i < n; ++i) {
            h_ = (h_ ^ first) * kRasterFnvPrime;
            first = uint8_t(first + delta);
        }
    }

private:
    // Below, stepping byte by byte is as quick; a table costs at most 33 x 256
    // steps per byte value and serves every later run of that value.
    static constexpr uint64_t kSautMin = 32;

    struct Sauts {
        int niveaux = 0;
        std::vector<uint32_t> d;    // D_m(l) at m * 256 + l
        std::vector<uint8_t> bas;   // low byte after 2^m bytes, same layout
    };

    void sauter(uint8_t b, uint64_t n) {
        std::unique_ptr<Sauts>& s = sauts_[b];
        if (!s) {
            s = std::make_unique<Sauts>();
            s->d.resize(256);
            s->bas.resize(256);
            for (uint32_t l = 0; l < 256; ++l) {
                s->d[l] = kRasterFnvPrime * (uint32_t(l ^ b) - l);
                s->bas[l] = uint8_t((l ^ b) * kRasterFnvPrime);
            }
            s->niveaux = 1;
        }
        const int top = int(std::bit_width(n)) - 1;
        while (s->niveaux <= top) {
            const size_t m = size_t(s->niveaux - 1);
            s->d.resize((m + 2) * 256);
            s->bas.resize((m + 2) * 256);
            const uint32_t* d = s->d.data() + m * 256;
            const uint8_t* bas = s->bas.data() + m * 256;
            uint32_t* dn = s->d.data() + (m + 1) * 256;
            uint8_t* basn = s->bas.data() + (m + 1) * 256;
            for (size_t l = 0; l < 256; ++l) {
                dn[l] = kRasterFnvPuissances[m] * d[l] + d[bas[l]];
                basn[l] = bas[bas[l]];
            }
            ++s->niveaux;
        }
        for (int m = 0; m <= top; ++m)
            if ((n >> m) & 1) h_ = kRasterFnvPuissances[size_t(m)] * h_ + s->d[size_t(m) * 256 + (h_ & 255)];
    }

    uint32_t h_ = kRasterFnvBasis;
    std::array<std::unique_ptr<Sauts>, 256> sauts_;
};

uint8_t* rasterPutVarint(uint8_t* o, uint64_t v) {
    while (v >= 128) {
        *o++ = uint8_t(v | 128);
        v >>= 7;
    }
    *o++ = uint8_t(v);
    return o;
}

// False when the varint runs past end or needs a shift beyond 63 bits.
bool rasterReadVarint(const uint8_t*& p, const uint8_t* end, uint64_t* v) {
    if (p != end && *p < 128) {  // most run lengths
        *v = *p++;
        return true;
    }
    uint64_t value = 0;
    for (int shift = 0; shift <= 63; shift += 7) {
        if (p == end) return false;
        const uint8_t b = *p++;
        value |= uint64_t(b & 127) << shift;
        if (!(b & 128)) {
            *v = value;
            return true;
        }
    }
    return false;
}

// First index from i on whose byte differs from v (or n).
size_t rasterEqualSpan(const uint8_t* p, size_t i, size_t n, uint8_t v) {
    const uint64_t pattern = 0x0101010101010101ull * v;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t x = w ^ pattern;
        if (x != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + size_t(std::countr_zero(x)) / 8;
            else
                return i + size_t(std::countl_zero(x)) / 8;
        }
    }
    while (i < n && p[i] == v) ++i;
    return i;
}

bool rasterGrilleValide(int32_t w, int32_t h, size_t bytes) {
    return w > 0 && h > 0 && bytes == size_t(w) * size_t(h);
}

// ---- Softening: a Gaussian of the given sigma, approximated by three box
// passes per direction (Kovesi's box sizes) on planes of 8.4 fixed point,
// edges clamped. From a sigma of 6 pixels on, the plane is first reduced by
// block averages of k x k (k = sigma / 3) and the result interpolated back:
// such a blur leaves nothing finer than k. So every box is at most 13 wide
// and its sums hold in 16 bits. The SSE2 loops compute exactly the integers
// of the scalar ones, which serve the remainders and other processors.

using RasterFixe = uint16_t;  // value << 4, at most 4080
constexpr int kRasterBoiteMax = 15;

// Rounded division of a box sum s by its size d as (s + biais) * m >> 16:
// per size, the factor and bias that keep flat planes exact and never exceed
// the largest value, found once at compile time.
struct RasterDivision {
    uint32_t m = 0;
    uint32_t biais = 0;
};

constexpr std::array<RasterDivision, kRasterBoiteMax + 1> rasterDivisions() {
    std::array<RasterDivision, kRasterBoiteMax + 1> t{};
    for (uint32_t d = 3; d <= uint32_t(kRasterBoiteMax); d += 2) {
        for (uint32_t m = 65536 / d; m <= 65536 / d + 1 && t[d].m == 0; ++m) {
            for (uint32_t b = d / 2; b < d && t[d].m == 0; ++b) {
                bool exact = true;
                for (uint32_t v = 0; v <= 4080 && exact; ++v) exact = ((d * v + b) * m) >> 16 == v;
                if (exact) t[d] = {m, b};
            }
            for (uint32_t b = 0; b < d / 2 && t[d].m == 0; ++b) {
                bool exact = true;
                for (uint32_t v = 0; v <= 4080 && exact; ++v) exact = ((d * v + b) * m) >> 16 == v;
                if (exact) t[d] = {m, b};
            }
        }
    }
    return t;
}
constexpr std::array<RasterDivision, kRasterBoiteMax + 1> kRasterDivisions = rasterDivisions();
static_assert(kRasterDivisions[3].m != 0 && kRasterDivisions[5].m != 0 && kRasterDivisions[7].m != 0 &&
              kRasterDivisions[9].m != 0 && kRasterDivisions[11].m != 0 && kRasterDivisions[13].m != 0 &&
              kRasterDivisions[15].m != 0);

#if defined(__SSE2__)
// The 8 x 8 block at src (row stride ws) into dst (row stride wd).
inline void rasterTranspose8(const RasterFixe* src, size_t ws, RasterFixe* dst, size_t wd) {
    __m128i r[8];
    for (size_t i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * ws));
    const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    const __m128i c[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4), _mm_unpacklo_epi64(u1, u5),
                          _mm_unpackhi_epi64(u1, u5), _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                          _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
    for (size_t i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * wd), c[i]);
}
#endif

// dst (w rows of h) = transpose of src (h rows of w). Bands of 32 source
// columns walked down the rows: each destination row is written in order and
// each source line is used whole while it is cached.
void rasterTranspose(const RasterFixe* src, int w, int h, RasterFixe* dst) {
    constexpr int kBande = 32;
    for (int x0 = 0; x0 < w; x0 += kBande) {
        const int x1 = std::min(w, x0 + kBande);
        int y = 0;
#if defined(__SSE2__)
        const int x8 = x0 + (x1 - x0) / 8 * 8;
        for (; y + 8 <= h; y += 8)
            for (int x = x0; x < x8; x += 8)
                rasterTranspose8(src + size_t(y) * w + x, size_t(w), dst + size_t(x) * h + y, size_t(h));
        for (int x = x8; x < x1; ++x)
            for (int yy = 0; yy < y; ++yy) dst[size_t(x) * h + yy] = src[size_t(yy) * w + x];
#endif
        for (; y < h; ++y)
            for (int x = x0; x < x1; ++x) dst[size_t(x) * h + y] = src[size_t(y) * w + x];
    }
}

// Box of size 2r + 1 (at most 15) down each column of a w x h plane, rows
// clamped at the edges (the edge rows repeat). src and dst differ; strides
// in values.
void rasterBoxColonnes(const RasterFixe* src, size_t srcStride, int w, int h, int r, RasterFixe* dst,
                       size_t dstStride, uint16_t* sums) {
    const auto row = [&](long y) { return src + size_t(std::clamp<long>(y, 0, h - 1)) * srcStride; };
    // Window of row 0: row 0 itself r + 1 times (clamped), rows 1..r, and the
    // last row for whatever of r lies past it. Sums stay below 15 x 4080.
    const RasterFixe* first = row(0);
    for (int x = 0; x < w; ++x) sums[x] = uint16_t((r + 1) * first[x]);
    for (int k = 1; k <= r; ++k) {
        const RasterFixe* s = row(k);
        for (int x = 0; x < w; ++x) sums[x] = uint16_t(sums[x] + s[x]);
    }
    const RasterDivision div = kRasterDivisions[size_t(2 * r + 1)];
    for (int y = 0; y < h; ++y) {
        RasterFixe* o = dst + size_t(y) * dstStride;
        const RasterFixe* in = row(long(y) + r + 1);
        const RasterFixe* out = row(long(y) - r);
        int x = 0;
#if defined(__SSE2__)
        const __m128i m = _mm_set1_epi16(int16_t(div.m));
        const __m128i biais = _mm_set1_epi16(int16_t(div.biais));
        for (; x + 8 <= w; x += 8) {
            __m128i* sp = reinterpret_cast<__m128i*>(sums + x);
            const __m128i sv = _mm_loadu_si128(sp);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_mulhi_epu16(_mm_add_epi16(sv, biais), m));
            const __m128i vin = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i vout = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            _mm_storeu_si128(sp, _mm_sub_epi16(_mm_add_epi16(sv, vin), vout));
        }
#endif
        for (; x < w; ++x) {
            o[x] = RasterFixe(((sums[x] + div.biais) * div.m) >> 16);
            sums[x] = uint16_t(sums[x] + in[x] - out[x]);
        }
    }
}

// Box sizes for sigma (Kovesi, "Fast almost-Gaussian filtering", 2010).
std::array<int, 3> rasterTaillesBoites(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0));
    std::array<int, 3> d{};
    for (int i = 0; i < 3; ++i) d[size_t(i)] = std::min(double(i) < m ? wl : wu, kRasterBoiteMax);
    return d;
}

// Runs the box passes down the columns of src into x, then back and forth
// between y and x (y may be the buffer of src, which is no longer read after
// the first pass); returns x or y, whichever holds the result (stride w).
RasterFixe* rasterPassesBoites(const RasterFixe* src, size_t srcStride, RasterFixe* x, RasterFixe* y, int w, int h,
                               const std::array<int, 3>& tailles, uint16_t* sums) {
    RasterFixe* res = nullptr;
    for (const int d : tailles) {
        if (d <= 2) continue;  // a box of 1 changes nothing
        RasterFixe* dst = res == x ? y : x;
        if (res) rasterBoxColonnes(res, size_t(w), w, h, (d - 1) / 2, dst, size_t(w), sums);
        else rasterBoxColonnes(src, srcStride, w, h, (d - 1) / 2, dst, size_t(w), sums);
        res = dst;
    }
    if (!res) {
        for (int row = 0; row < h; ++row)
            std::memcpy(x + size_t(row) * w, src + size_t(row) * srcStride, size_t(w) * sizeof(RasterFixe));
        res = x;
    }
    return res;
}

// Blurs the w x h plane in a (b is scratch of the same size) with a sigma
// below 6; returns the plane holding the result.
RasterFixe* rasterFlouGaussien(RasterFixe* a, RasterFixe* b, int w, int h, double sigma) {
    const std::array<int, 3> tailles = rasterTaillesBoites(sigma);
    std::unique_ptr<uint16_t[]> sums(new uint16_t[size_t(std::max(w, h))]);
    rasterTranspose(a, w, h, b);
    RasterFixe* res = rasterPassesBoites(b, size_t(h), a, b, h, w, tailles, sums.get());
    RasterFixe* other = res == a ? b : a;
    rasterTranspose(res, h, w, other);
    return rasterPassesBoites(other, size_t(w), res, other, w, h, tailles, sums.get());
}

void rasterVersFixe(const uint8_t* src, size_t n, RasterFixe* dst) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 4));
    }
#endif
    for (; i < n; ++i) dst[i] = RasterFixe(src[i] << 4);
}

void rasterVersOctets(const RasterFixe* src, size_t n, uint8_t* dst) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i huit = _mm_set1_epi16(8);
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, huit), 4),
                                          _mm_srli_epi16(_mm_add_epi16(hi, huit), 4)));
    }
#endif
    for (; i < n; ++i) dst[i] = uint8_t((src[i] + 8u) >> 4);
}

// Row buffers keep this many values before and after the row, repeating the
// edge ones: boxes reach 7 away.
constexpr int kRasterMarge = 8;

void rasterRemplirMarges(RasterFixe* row, int n) {
    for (int k = 1; k <= kRasterMarge; ++k) {
        row[-k] = row[0];
        row[n - 1 + k] = row[n - 1];
    }
}

// The box along a row of n values (margins filled), into dst with its
// margins filled in turn; same integers as rasterBoxColonnes. The running
// sum moves by src[x + r] - src[x - r - 1]: eight of those differences at a
// time, summed across the vector, then carried on from the previous sum.
void rasterBoxLigne(const RasterFixe* src, int n, int r, RasterFixe* dst) {
    const RasterDivision div = kRasterDivisions[size_t(2 * r + 1)];
    uint16_t s = 0;  // the sum at x - 1
    for (int k = -r; k <= r; ++k) s = uint16_t(s + src[k - 1]);
    int x = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi16(int16_t(div.m));
    const __m128i biais = _mm_set1_epi16(int16_t(div.biais));
    __m128i report = _mm_set1_epi16(int16_t(s));
    for (; x + 8 <= n; x += 8) {
        __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + r)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x - r - 1)));
        d = _mm_add_epi16(d, _mm_slli_si128(d, 2));
        d = _mm_add_epi16(d, _mm_slli_si128(d, 4));
        d = _mm_add_epi16(d, _mm_slli_si128(d, 8));
        const __m128i sums = _mm_add_epi16(d, report);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_mulhi_epu16(_mm_add_epi16(sums, biais), m));
        const __m128i dernier = _mm_shufflehi_epi16(sums, 0xFF);
        report = _mm_unpackhi_epi64(dernier, dernier);
    }
    s = uint16_t(_mm_cvtsi128_si32(report));
#endif
    for (; x < n; ++x) {
        s = uint16_t(s + src[x + r] - src[x - r - 1]);
        dst[x] = RasterFixe(((s + div.biais) * div.m) >> 16);
    }
    rasterRemplirMarges(dst, n);
}

// The box passes at full size (sigma below 6 pixels), without a transposed
// copy of the plane: the horizontal passes row by row, the vertical ones on
// strips of columns small enough to stay in cache.
void rasterAdoucirPlan(const uint8_t* plane, int w, int h, const std::array<int, 3>& tailles, uint8_t* out) {
    std::unique_ptr<RasterFixe[]> horizontal(new RasterFixe[size_t(w) * size_t(h)]);
    const size_t tailleLigne = size_t(w) + 2 * kRasterMarge;
    std::unique_ptr<RasterFixe[]> l0(new RasterFixe[tailleLigne]);
    std::unique_ptr<RasterFixe[]> l1(new RasterFixe[tailleLigne]);
    RasterFixe* const base0 = l0.get() + kRasterMarge;
    RasterFixe* const base1 = l1.get() + kRasterMarge;
    for (int y = 0; y < h; ++y) {
        rasterVersFixe(plane + size_t(y) * w, size_t(w), base0);
        rasterRemplirMarges(base0, w);
        RasterFixe* res = base0;
        for (const int d : tailles) {
            if (d <= 2) continue;
            RasterFixe* dst = res == base0 ? base1 : base0;
            rasterBoxLigne(res, w, (d - 1) / 2, dst);
            res = dst;
        }
        std::memcpy(horizontal.get() + size_t(y) * w, res, size_t(w) * sizeof(RasterFixe));
    }

    constexpr int kBande = 64;
    std::unique_ptr<RasterFixe[]> a(new RasterFixe[size_t(kBande) * h]);
    std::unique_ptr<RasterFixe[]> b(new RasterFixe[size_t(kBande) * h]);
    std::unique_ptr<uint16_t[]> sums(new uint16_t[kBande]);
    for (int x0 = 0; x0 < w; x0 += kBande) {
        const int sw = std::min(kBande, w - x0);
        const RasterFixe* res = rasterPassesBoites(horizontal.get() + x0, size_t(w), a.get(), b.get(), sw, h, tailles,
                                                   sums.get());
        for (int y = 0; y < h; ++y) rasterVersOctets(res + size_t(y) * sw, size_t(sw), out + size_t(y) * w + x0);
    }
}

// Smallest and largest byte of each 16 x 16 block (partial at the edges).
void rasterExtremesBlocs(const uint8_t* plane, int w, int h, int bw, int bh, uint8_t* mins, uint8_t* maxs) {
    for (int by = 0; by < bh; ++by) {
        const int y0 = by * 16;
        const int y1 = std::min(h, y0 + 16);
        for (int bx = 0; bx < bw; ++bx) {
            const int x0 = bx * 16;
            const int x1 = std::min(w, x0 + 16);
            uint8_t mn = 255;
            uint8_t mx = 0;
#if defined(__SSE2__)
            if (x1 - x0 == 16) {
                __m128i vmin = _mm_set1_epi8(char(0xFF));
                __m128i vmax = _mm_setzero_si128();
                for (int y = y0; y < y1; ++y) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + size_t(y) * w + x0));
                    vmin = _mm_min_epu8(vmin, v);
                    vmax = _mm_max_epu8(vmax, v);
                }
                alignas(16) uint8_t lmin[16], lmax[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(lmin), vmin);
                _mm_store_si128(reinterpret_cast<__m128i*>(lmax), vmax);
                for (int i = 0; i < 16; ++i) {
                    mn = std::min(mn, lmin[i]);
                    mx = std::max(mx, lmax[i]);
                }
                mins[size_t(by) * bw + bx] = mn;
                maxs[size_t(by) * bw + bx] = mx;
                continue;
            }
#endif
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    mn = std::min(mn, plane[size_t(y) * w + x]);
                    mx = std::max(mx, plane[size_t(y) * w + x]);
                }
            mins[size_t(by) * bw + bx] = mn;
            maxs[size_t(by) * bw + bx] = mx;
        }
    }
}

// Softening at full size (sigma below 6 pixels), tile by tile. A tile whose
// surroundings within the reach of the passes hold one value stays that
// value (flat planes are exact); the others are softened on their own
// sub-plane with that reach around them, which gives the very integers of
// the whole plane. Masks are mostly flat: only their edges cost.
void rasterAdoucirPlein(const uint8_t* plane, int w, int h, double sigma, uint8_t* out) {
    const std::array<int, 3> tailles = rasterTaillesBoites(sigma);
    int portee = 0;
    for (const int d : tailles)
        if (d > 2) portee += (d - 1) / 2;
    constexpr int kTuile = 128;
    const int tw = (w + kTuile - 1) / kTuile;
    const int th = (h + kTuile - 1) / kTuile;
    const int bw = (w + 15) / 16;
    const int bh = (h + 15) / 16;
    std::vector<uint8_t> mins(size_t(bw) * bh), maxs(size_t(bw) * bh);
    rasterExtremesBlocs(plane, w, h, bw, bh, mins.data(), maxs.data());

    struct Tuile {
        int x0, y0, x1, y1;  // the tile
        int X0, Y0, X1, Y1;  // with the reach of the passes, inside the plane
        int plat;            // its single value, or -1
    };
    std::vector<Tuile> tuiles;
    tuiles.reserve(size_t(tw) * th);
    size_t aCalculer = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            Tuile t;
            t.x0 = tx * kTuile;
            t.y0 = ty * kTuile;
            t.x1 = std::min(w, t.x0 + kTuile);
            t.y1 = std::min(h, t.y0 + kTuile);
            t.X0 = std::max(0, t.x0 - portee);
            t.Y0 = std::max(0, t.y0 - portee);
            t.X1 = std::min(w, t.x1 + portee);
            t.Y1 = std::min(h, t.y1 + portee);
            uint8_t mn = 255;
            uint8_t mx = 0;
            for (int by = t.Y0 / 16; by <= (t.Y1 - 1) / 16; ++by)
                for (int bx = t.X0 / 16; bx <= (t.X1 - 1) / 16; ++bx) {
                    mn = std::min(mn, mins[size_t(by) * bw + bx]);
                    mx = std::max(mx, maxs[size_t(by) * bw + bx]);
                }
            t.plat = mn == mx ? mn : -1;
            aCalculer += t.plat < 0;
            tuiles.push_back(t);
        }
    // Mostly edges (noise, fine detail): the whole plane at once is cheaper.
    if (aCalculer * 2 > tuiles.size()) {
        rasterAdoucirPlan(plane, w, h, tailles, out);
        return;
    }
    std::vector<uint8_t> sous;
    std::vector<uint8_t> sousOut;
    for (const Tuile& t : tuiles) {
        if (t.plat >= 0) {
            for (int y = t.y0; y < t.y1; ++y) std::memset(out + size_t(y) * w + t.x0, t.plat, size_t(t.x1 - t.x0));
            continue;
        }
        const int sw = t.X1 - t.X0;
        const int sh = t.Y1 - t.Y0;
        sous.resize(size_t(sw) * sh);
        sousOut.resize(size_t(sw) * sh);
        for (int y = 0; y < sh; ++y)
            std::memcpy(sous.data() + size_t(y) * sw, plane + size_t(t.Y0 + y) * w + t.X0, size_t(sw));
        rasterAdoucirPlan(sous.data(), sw, sh, tailles, sousOut.data());
        for (int y = t.y0; y < t.y1; ++y)
            std::memcpy(out + size_t(y) * w + t.x0, sousOut.data() + size_t(y - t.Y0) * sw + (t.x0 - t.X0),
                        size_t(t.x1 - t.x0));
    }
}

// Block i of an axis of n pixels cut in blocks of k covers [i k, min(n, i k + k)).
double rasterCentreBloc(int i, int k, int n) { return (double(i) * k + std::min(n, i * k + k) - 1) / 2.0; }

// For each pixel of an axis of n pixels: the two reduced samples around its
// centre and their weights in 1/256 (t0 + t1 = 256).
struct RasterInterp {
    int i0 = 0;
    int i1 = 0;
    uint32_t t0 = 256;
    uint32_t t1 = 0;
};

std::vector<RasterInterp> rasterInterpolation(int n, int k, int ns) {
    std::vector<RasterInterp> out(static_cast<size_t>(n));
    int i0 = 0;
    for (int x = 0; x < n; ++x) {
        while (i0 + 1 < ns && rasterCentreBloc(i0 + 1, k, n) <= x) ++i0;
        RasterInterp& e = out[size_t(x)];
        e.i0 = e.i1 = i0;
        const double c0 = rasterCentreBloc(i0, k, n);
        if (i0 + 1 >= ns || x <= c0) continue;  // beyond the outer centres the edge sample holds
        const double c1 = rasterCentreBloc(i0 + 1, k, n);
        e.i1 = i0 + 1;
        e.t1 = uint32_t(std::lround((x - c0) / (c1 - c0) * 256.0));
        e.t0 = 256 - e.t1;
    }
    return out;
}

// Weighted sums of two rows of fixed-point values, weights in 1/256 adding up
// to 256 (values and weights fit a signed 16-bit multiply-add), shifted right
// by `decalage` after rounding.
#if defined(__SSE2__)
inline __m128i rasterMelange8(const RasterFixe* r0, const RasterFixe* r1, __m128i poids, __m128i arrondi,
                              int decalage) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), poids), arrondi);
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), poids), arrondi);
    return _mm_packs_epi32(_mm_srai_epi32(lo, decalage), _mm_srai_epi32(hi, decalage));
}
#endif

// Into fixed-point values.
void rasterMelangeFixe(const RasterFixe* r0, const RasterFixe* r1, uint32_t t0, uint32_t t1, int n,
                       RasterFixe* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i poids = _mm_set1_epi32(int32_t(t0 | t1 << 16));
    const __m128i arrondi = _mm_set1_epi32(128);
    for (; x + 8 <= n; x += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), rasterMelange8(r0 + x, r1 + x, poids, arrondi, 8));
#endif
    for (; x < n; ++x) out[x] = RasterFixe((r0[x] * t0 + r1[x] * t1 + 128) >> 8);
}

// Into bytes.
void rasterMelangeOctets(const RasterFixe* r0, const RasterFixe* r1, uint32_t t0, uint32_t t1, int n,
                         uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i poids = _mm_set1_epi32(int32_t(t0 | t1 << 16));
    const __m128i arrondi = _mm_set1_epi32(2048);
    for (; x + 16 <= n; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(rasterMelange8(r0 + x, r1 + x, poids, arrondi, 12),
                                          rasterMelange8(r0 + x + 8, r1 + x + 8, poids, arrondi, 12)));
#endif
    for (; x < n; ++x) out[x] = uint8_t((r0[x] * t0 + r1[x] * t1 + 2048) >> 12);
}

// Softening on the plane reduced by k (k >= 2).
void rasterAdoucirReduit(const uint8_t* plane, int w, int h, double sigma, int k, uint8_t* out) {
    const int ws = (w + k - 1) / k;
    const int hs = (h + k - 1) / k;
    const size_t ns = size_t(ws) * size_t(hs);
    std::unique_ptr<RasterFixe[]> a(new RasterFixe[ns]);
    std::unique_ptr<RasterFixe[]> b(new RasterFixe[ns]);
    std::unique_ptr<uint32_t[]> colonnes(new uint32_t[size_t(w)]);
    for (int j = 0; j < hs; ++j) {
        const int y0 = j * k;
        const int y1 = std::min(h, y0 + k);
        std::fill(colonnes.get(), colonnes.get() + w, 0u);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = plane + size_t(y) * w;
            uint32_t* c = colonnes.get();
            int x = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (; x + 16 <= w; x += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                const __m128i lo = _mm_unpacklo_epi8(v, zero);
                const __m128i hi = _mm_unpackhi_epi8(v, zero);
                __m128i* cq = reinterpret_cast<__m128i*>(c + x);
                _mm_storeu_si128(cq, _mm_add_epi32(_mm_loadu_si128(cq), _mm_unpacklo_epi16(lo, zero)));
                _mm_storeu_si128(cq + 1, _mm_add_epi32(_mm_loadu_si128(cq + 1), _mm_unpackhi_epi16(lo, zero)));
                _mm_storeu_si128(cq + 2, _mm_add_epi32(_mm_loadu_si128(cq + 2), _mm_unpacklo_epi16(hi, zero)));
                _mm_storeu_si128(cq + 3, _mm_add_epi32(_mm_loadu_si128(cq + 3), _mm_unpackhi_epi16(hi, zero)));
            }
#endif
            for (; x < w; ++x) c[x] += row[x];
        }
        for (int i = 0; i < ws; ++i) {
            const int x0 = i * k;
            const int x1 = std::min(w, x0 + k);
            uint32_t sum = 0;  // at most 255 k^2
            for (int x = x0; x < x1; ++x) sum += colonnes[size_t(x)];
            // Rounded mean in 8.4 by a float product (no division per block).
            const float echelle = 16.0f / float((x1 - x0) * (y1 - y0));
            a[size_t(j) * ws + i] = RasterFixe(float(sum) * echelle + 0.5f);
        }
    }

    // The block average (variance (k^2 - 1) / 12 per axis) and the linear
    // interpolation back (about k^2 / 6) already blur: take them off.
    const double extra = (double(k) * k - 1.0) / 12.0 + double(k) * k / 6.0;
    const double reduced = std::sqrt(std::max(sigma * sigma - extra, 0.25 * sigma * sigma)) / k;
    const RasterFixe* res = rasterFlouGaussien(a.get(), b.get(), ws, hs, reduced);

    // Back to full size, first along the rows: on the transposed planes, so
    // that each output column is a weighted sum of two whole input columns.
    const std::vector<RasterInterp> ix = rasterInterpolation(w, k, ws);
    const std::vector<RasterInterp> iy = rasterInterpolation(h, k, hs);
    RasterFixe* resT = res == a.get() ? b.get() : a.get();
    rasterTranspose(res, ws, hs, resT);
    std::unique_ptr<RasterFixe[]> largeT(new RasterFixe[size_t(hs) * size_t(w)]);
    for (int x = 0; x < w; ++x) {
        const RasterInterp& e = ix[size_t(x)];
        rasterMelangeFixe(resT + size_t(e.i0) * hs, resT + size_t(e.i1) * hs, e.t0, e.t1, hs,
                          largeT.get() + size_t(x) * hs);
    }
    std::unique_ptr<RasterFixe[]> large(new RasterFixe[size_t(hs) * size_t(w)]);
    rasterTranspose(largeT.get(), hs, w, large.get());
    for (int y = 0; y < h; ++y) {
        const RasterInterp& e = iy[size_t(y)];
        rasterMelangeOctets(large.get() + size_t(e.i0) * w, large.get() + size_t(e.i1) * w, e.t0, e.t1, w,
                            out + size_t(y) * w);
    }
}

// Into out, whose capacity is reused when it has any (a bord changed on the
// same mask softens into the same memory).
void rasterAdoucir(const uint8_t* plane, int w, int h, double sigma, std::vector<uint8_t>& out) {
    const size_t n = size_t(w) * size_t(h);
    if (!(sigma > 0)) {
        out.assign(plane, plane + n);
        return;
    }
    sigma = std::min(sigma, double(std::max(w, h)));
    out.resize(n);
    if (sigma < 6.0) rasterAdoucirPlein(plane, w, h, sigma, out.data());
    else rasterAdoucirReduit(plane, w, h, sigma, int(sigma / 3.0), out.data());
}

}  // namespace

bool rasterRectValide(const RasterRect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) &&
           r.x0 >= 0 && r.y0 >= 0 && r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= 1 && r.y1 <= 1;
}

bool rasterRustineValide(const RasterRustine& r) {
    return rasterRectValide(r.rect) && r.width >= 1 && r.width <= kRasterRustineSide && r.height >= 1 &&
           r.height <= kRasterRustineSide && r.weights.size() == size_t(r.width) * size_t(r.height);
}

bool rasterMaskVide(const RasterMaskData& m) { return m.width < 1 || m.height < 1 || m.weights.empty(); }

bool rasterMaskAjouterRustine(RasterMaskData* mask, RasterRustine rustine) {
    if (!mask || !rasterRustineValide(rustine)) return false;
    while (mask->rustines.size() >= size_t(kRasterMaxRustines)) mask->rustines.erase(mask->rustines.begin());
    mask->rustines.push_back(std::move(rustine));
    mask->bordPrepare = 0;
    mask->weightsFlous.clear();
    mask->rustinesFloues.clear();
    mask->rayonAdoucissement = 0;
    return true;
}

int rasterMaskRustinesRendues(const RasterMaskData& mask) {
    int n = 0;
    const size_t count = std::min(mask.rustines.size(), size_t(kRasterMaxRustines));
    for (size_t i = 0; i < count; ++i) n += rasterRustineValide(mask.rustines[i]) ? 1 : 0;
    return n;
}

bool rasterMaskFlouPret(const RasterMaskData& mask) {
    const double b = mask.bord;
    if (!std::isfinite(b) || b < -100 || b <= 0 || mask.bordPrepare != b) return false;
    if (rasterGrilleValide(mask.width, mask.height, mask.weights.size()) &&
        mask.weightsFlous.size() != mask.weights.size())
        return false;
    const size_t count = std::min(mask.rustines.size(), size_t(kRasterMaxRustines));
    if (mask.rustinesFloues.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = mask.rustines[i];
        if (rasterRustineValide(r) && mask.rustinesFloues[i].size() != r.weights.size()) return false;
    }
    return true;
}

namespace {

// The hardening curve for one e in [-1, 0): logit multiplied by 1 - 7e.
struct RasterContraste {
    double e = 1;  // never asked for
    std::array<float, 256> t{};
};

const float* rasterTableContraste(double e) {
    thread_local RasterContraste table;
    if (table.e != e) {
        for (int v = 0; v < 256; ++v) {
            const double p = std::clamp(v / 255.0, 0.00196078431372549, 0.9980392156862745);
            const double q = p / (1 - p);
            table.t[size_t(v)] = float(1.0 / (1.0 + std::exp(std::log(q) * (7 * e - 1))));
        }
        table.t[0] = 0;
        table.t[255] = 1;
        table.e = e;
    }
    return table.t.data();
}

inline float rasterBilineaire(const uint8_t* d, int w, int h, float x, float y, const float* table) {
    // Written so that a NaN position reads the first byte.
    const float gx = x * float(w) - 0.5f, gy = y * float(h) - 0.5f;
    const float fx = gx > 0.0f ? (gx < float(w - 1) ? gx : float(w - 1)) : 0.0f;
    const float fy = gy > 0.0f ? (gy < float(h - 1) ? gy : float(h - 1)) : 0.0f;
    const int ix = int(fx), iy = int(fy);
    const int ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
    const uint8_t* r0 = d + size_t(iy) * size_t(w);
    const uint8_t* r1 = d + size_t(iy1) * size_t(w);
    float a, b, c, e;
    if (table) {
        a = table[r0[ix]], b = table[r0[ix1]], c = table[r1[ix]], e = table[r1[ix1]];
    } else {
        a = r0[ix], b = r0[ix1], c = r1[ix], e = r1[ix1];
    }
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float top = a + tx * (b - a);
    const float bottom = c + tx * (e - c);
    const float v = top + ty * (bottom - top);
    return table ? v : v * 0.003921569f;
}

}  // namespace

float samplePlan8(const uint8_t* data, int width, int height, float x, float y) {
    if (!data || width <= 0 || height <= 0) return 0;
    return rasterBilineaire(data, width, height, x, y, nullptr);
}

float sampleRasterMask(const RasterMaskData& mask, float x, float y) {
    const bool grille = rasterGrilleValide(mask.width, mask.height, mask.weights.size());
    if (mask.rustines.empty() && mask.bord == 0)
        return grille ? rasterBilineaire(mask.weights.data(), mask.width, mask.height, x, y, nullptr) : 0.0f;
    const double b = mask.bord;
    bool flous = false;
    const float* table = nullptr;
    if (std::isfinite(b)) {
        const double e = b < -100 ? -1.0 : (b > 100 ? 1.0 : b / 100);
        if (e > 0)
            flous = rasterMaskFlouPret(mask);
        else if (e < 0)
            table = rasterTableContraste(e);
    }
    const size_t count = std::min(mask.rustines.size(), size_t(kRasterMaxRustines));
    bool couvert = false;
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = mask.rustines[i];
        if (!(r.rect.x0 <= x && x < r.rect.x1 && r.rect.y0 <= y && y < r.rect.y1) || !rasterRustineValide(r))
            continue;
        const float u = float((x - r.rect.x0) / (r.rect.x1 - r.rect.x0));
        const float v = float((y - r.rect.y0) / (r.rect.y1 - r.rect.y0));
        const uint8_t* d = flous ? mask.rustinesFloues[i].data() : r.weights.data();
        const float s = rasterBilineaire(d, r.width, r.height, u, v, table);
        best = couvert ? std::max(best, s) : s;
        couvert = true;
    }
    if (couvert) return best;
    if (!grille) return 0;
    const uint8_t* d = flous ? mask.weightsFlous.data() : mask.weights.data();
    return rasterBilineaire(d, mask.width, mask.height, x, y, table);
}

RasterEchantillonneur::RasterEchantillonneur(const RasterMaskData& mask) : mask_(&mask) {
    grille_ = rasterGrilleValide(mask.width, mask.height, mask.weights.size());
    const double b = mask.bord;
    if (mask.rustines.empty() && b == 0) {
        simple_ = true;
        return;
    }
    if (std::isfinite(b)) {
        const double e = b < -100 ? -1.0 : (b > 100 ? 1.0 : b / 100);
        if (e > 0) {
            flous_ = rasterMaskFlouPret(mask);
        } else if (e < 0) {
            const float* t = rasterTableContraste(e);
            contraste_.assign(t, t + 256);
            table_ = contraste_.data();
        }
    }
    simple_ = mask.rustines.empty() && table_ == nullptr;
}

float RasterEchantillonneur::operator()(float x, float y) const {
    const RasterMaskData& m = *mask_;
    if (simple_) {
        if (!grille_) return 0.0f;
        return rasterBilineaire(flous_ ? m.weightsFlous.data() : m.weights.data(), m.width, m.height, x, y, nullptr);
    }
    const size_t count = std::min(m.rustines.size(), size_t(kRasterMaxRustines));
    bool couvert = false;
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = m.rustines[i];
        if (!(r.rect.x0 <= x && x < r.rect.x1 && r.rect.y0 <= y && y < r.rect.y1) || !rasterRustineValide(r))
            continue;
        const float u = float((x - r.rect.x0) / (r.rect.x1 - r.rect.x0));
        const float v = float((y - r.rect.y0) / (r.rect.y1 - r.rect.y0));
        const uint8_t* d = flous_ ? m.rustinesFloues[i].data() : r.weights.data();
        const float s = rasterBilineaire(d, r.width, r.height, u, v, table_);
        best = couvert ? std::max(best, s) : s;
        couvert = true;
    }
    if (couvert) return best;
    if (!grille_) return 0;
    return rasterBilineaire(flous_ ? m.weightsFlous.data() : m.weights.data(), m.width, m.height, x, y, table_);
}

namespace rm_ligne {

// Four-float lanes for the row sampler, each doing the scalar steps.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 splat(float v) { return F4{v, v, v, v}; }

inline F4 blend(I4 m, F4 a, F4 b) {
    return reinterpret_cast<F4>((m & reinterpret_cast<I4>(a)) | (~m & reinterpret_cast<I4>(b)));
}

}  // namespace rm_ligne

void RasterEchantillonneur::ligne(int x0, int n, int width, float y, float* out) const {
    const RasterMaskData& m = *mask_;
    if (!simple_) {
        for (int j = 0; j < n; ++j) out[j] = (*this)((float(x0 + j) + 0.5f) / float(width), y);
        return;
    }
    if (!grille_) {
        std::fill(out, out + std::max(n, 0), 0.0f);
        return;
    }
    // rasterBilineaire without a table, its steps in the same order.
    const uint8_t* d = flous_ ? m.weightsFlous.data() : m.weights.data();
    const int w = m.width, h = m.height;
    const float gy = y * float(h) - 0.5f;
    const float fy = gy > 0.0f ? (gy < float(h - 1) ? gy : float(h - 1)) : 0.0f;
    const int iy = int(fy), iy1 = std::min(iy + 1, h - 1);
    const float ty = fy - float(iy);
    const uint8_t* r0 = d + size_t(iy) * size_t(w);
    const uint8_t* r1 = d + size_t(iy1) * size_t(w);
    const float fw = float(w), fwidth = float(width), dernier = float(w - 1);
    int j = 0;
    {
        // Four lanes, each the scalar steps below (a NaN position reads the
        // first byte there too).
        using F4 = rm_ligne::F4;
        using I4 = rm_ligne::I4;
        using rm_ligne::blend;
        using rm_ligne::splat;
        const F4 zero = splat(0.0f), fin = splat(dernier);
        const I4 dernierI = {w - 1, w - 1, w - 1, w - 1}, un = {1, 1, 1, 1};
        for (; j + 4 <= n; j += 4) {
            const I4 xi = I4{x0 + j, x0 + j + 1, x0 + j + 2, x0 + j + 3};
            const F4 x = (__builtin_convertvector(xi, F4) + splat(0.5f)) / splat(fwidth);
            const F4 gx = x * splat(fw) - splat(0.5f);
            const F4 fx = blend(gx > zero, blend(gx < fin, gx, fin), zero);
            const I4 ix = __builtin_convertvector(fx, I4);
            const I4 suivant = ix + un;
            const I4 ix1 = suivant < dernierI ? suivant : dernierI;
            F4 a, bb, c, e;
            for (int k = 0; k < 4; ++k) {
                a[k] = r0[ix[k]], bb[k] = r0[ix1[k]], c[k] = r1[ix[k]], e[k] = r1[ix1[k]];
            }
            const F4 tx = fx - __builtin_convertvector(ix, F4);
            const F4 top = a + tx * (bb - a);
            const F4 bottom = c + tx * (e - c);
            const F4 v = (top + splat(ty) * (bottom - top)) * splat(0.003921569f);
            std::memcpy(out + j, &v, sizeof v);
        }
    }
    for (; j < n; ++j) {
        const float x = (float(x0 + j) + 0.5f) / fwidth;
        const float gx = x * fw - 0.5f;
        const float fx = gx > 0.0f ? (gx < dernier ? gx : dernier) : 0.0f;
        const int ix = int(fx);
        const int ix1 = std::min(ix + 1, w - 1);
        const float a = r0[ix], b = r0[ix1], c = r1[ix], e = r1[ix1];
        const float tx = fx - float(ix);
        const float top = a + tx * (b - a);
        const float bottom = c + tx * (e - c);
        out[j] = (top + ty * (bottom - top)) * 0.003921569f;
    }
}

float combineMaskWeight(float a, float b, RasterCombineOp op) {
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    float r = a;
    switch (op) {
        case RasterCombineOp::Union: r = std::max(a, b); break;
        case RasterCombineOp::Subtract: r = a * (1 - b); break;
        case RasterCombineOp::Intersect: r = a * b; break;
    }
    return std::clamp(r, 0.0f, 1.0f);
}

void ajouterVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 128) {
        out.push_back(uint8_t((value & 127) | 128));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

std::string encodeRasterMask(const RasterMaskData& mask) {
    if (!rasterGrilleValide(mask.width, mask.height, mask.weights.size())) return {};
    const size_t n = mask.weights.size();
    const uint8_t* p = mask.weights.data();
    // Worst case: one two-byte run per weight; varints of longer runs are
    // shorter than the runs they stand for.
    std::unique_ptr<uint8_t[]> buf(new uint8_t[4 + 1 + 10 + 10 + 2 * n + 4]);
    uint8_t* o = buf.get();
    std::memcpy(o, "ARRM", 4);
    o += 4;
    *o++ = 1;
    o = rasterPutVarint(o, uint64_t(mask.width));
    o = rasterPutVarint(o, uint64_t(mask.height));

    RasterFnv hash;
    uint8_t prev = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t d = uint8_t(p[i] - prev);
        size_t j;
        if (d == 0) {
            j = rasterEqualSpan(p, i + 1, n, prev);
        } else {
            j = i + 1;
            while (j < n && uint8_t(p[j] - p[j - 1]) == d) ++j;
        }
        o = rasterPutVarint(o, uint64_t(j - i - 1));
        *o++ = d;
        hash.ajouter(p[i], d, j - i);
        prev = p[j - 1];
        i = j;
    }
    for (int k = 0; k < 4; ++k) *o++ = uint8_t(hash.valeur() >> (8 * k));
    return base64Encode(buf.get(), size_t(o - buf.get()));
}

uint64_t rasterMaskDeclaredBytes(const std::string& text) {
    // "ARRM", the version and two varints of at most ten bytes each fit in
    // the first 36 Base64 characters.
    const size_t n = std::min<size_t>(text.size(), 36) / 4 * 4;
    std::vector<uint8_t> bytes;
    if (n < 8 || !base64Decode(std::string_view(text).substr(0, n), &bytes)) return 0;
    if (bytes.size() < 7 || std::memcmp(bytes.data(), "ARRM", 4) != 0 || bytes[4] != 1) return 0;
    const uint8_t* p = bytes.data() + 5;
    const uint8_t* const end = bytes.data() + bytes.size();
    uint64_t w = 0, h = 0;
    if (!rasterReadVarint(p, end, &w) || !rasterReadVarint(p, end, &h)) return 0;
    if (w < 1 || w > kRasterFormatSide || h < 1 || h > kRasterFormatSide) return 0;
    return w * h;
}

bool decodeRasterMask(const std::string& text, RasterMaskData* out, int largestSide) {
    if (!out) return false;
    *out = RasterMaskData();
    if (text.empty() || text.size() % 4 != 0) return false;
    std::vector<uint8_t> bytes;
    if (!base64Decode(text, &bytes)) return false;
    if (bytes.size() < 11 || std::memcmp(bytes.data(), "ARRM", 4) != 0 || bytes[4] != 1) return false;

    const uint8_t* p = bytes.data() + 5;
    const uint8_t* const end = bytes.data() + bytes.size();
    uint64_t w = 0, h = 0;
    if (!rasterReadVarint(p, end, &w) || !rasterReadVarint(p, end, &h)) return false;
    if (w < 1 || w > kRasterFormatSide || h < 1 || h > kRasterFormatSide) return false;
    if (largestSide >= 1 && (w > uint64_t(largestSide) || h > uint64_t(largestSide))) return false;
    if (end - p < 4) return false;
    const uint64_t total = w * h;
    if (total > kRasterMaxPixels) return false;
    const uint8_t* const runsEnd = end - 4;

    // Check the runs before reserving anything: only a text whose runs cover
    // exactly width x height gets its grid allocated.
    const uint8_t* const runs = p;
    uint64_t count = 0;
    while (p < runsEnd) {
        uint64_t len = 0;
        if (!rasterReadVarint(p, runsEnd, &len) || p >= runsEnd) return false;
        ++p;
        if (len >= total - count) return false;
        count += len + 1;
    }
    if (count != total) return false;

    // Appended as decoded, without zeroing a grid of megabytes first: short
    // runs gather in a small buffer, long equal runs go straight in.
    std::vector<uint8_t> weights;
    weights.reserve(static_cast<size_t>(total));
    uint8_t tampon[4096];
    size_t enTampon = 0;
    RasterFnv hash;
    uint8_t v = 0;
    p = runs;
    while (p < runsEnd) {
        uint64_t len = 0;
        rasterReadVarint(p, runsEnd, &len);
        const uint8_t d = *p++;
        size_t runLength = size_t(len) + 1;
        hash.ajouter(uint8_t(v + d), d, runLength);
        if (d == 0 && runLength > 64) {
            weights.insert(weights.end(), tampon, tampon + enTampon);
            enTampon = 0;
            weights.insert(weights.end(), runLength, v);
            continue;
        }
        while (runLength > 0) {
            if (enTampon == sizeof tampon) {
                weights.insert(weights.end(), tampon, tampon + enTampon);
                enTampon = 0;
            }
            const size_t n = std::min(runLength, sizeof tampon - enTampon);
            for (size_t k = 0; k < n; ++k) {
                v = uint8_t(v + d);
                tampon[enTampon++] = v;
            }
            runLength -= n;
        }
    }
    weights.insert(weights.end(), tampon, tampon + enTampon);
    const uint32_t stored = uint32_t(runsEnd[0]) | uint32_t(runsEnd[1]) << 8 | uint32_t(runsEnd[2]) << 16 |
                            uint32_t(runsEnd[3]) << 24;
    if (stored != hash.valeur()) return false;
    out->width = int32_t(w);
    out->height = int32_t(h);
    out->weights = std::move(weights);
    return true;
}

void rasterMaskPreparerBord(RasterMaskData* mask) {
    if (!mask) return;
    mask->bordPrepare = 0;
    mask->rayonAdoucissement = 0;
    const double bord = mask->bord;
    const bool adoucit = std::isfinite(bord) && bord > 0;
    const bool grille = rasterGrilleValide(mask->width, mask->height, mask->weights.size());
    // The main cache keeps its memory while it is rebuilt at the same size.
    if (!adoucit || !grille) std::vector<uint8_t>().swap(mask->weightsFlous);
    if (!adoucit) {
        std::vector<std::vector<uint8_t>>().swap(mask->rustinesFloues);
        return;
    }
    const double fraction = std::min(bord, 100.0) / 100.0 * 0.02;

    if (grille) {
        const double sigma = fraction * double(std::max(mask->width, mask->height));
        rasterAdoucir(mask->weights.data(), mask->width, mask->height, sigma, mask->weightsFlous);
        mask->rayonAdoucissement = sigma;
    }
    const size_t count = std::min(mask->rustines.size(), size_t(kRasterMaxRustines));
    mask->rustinesFloues.assign(count, {});
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = mask->rustines[i];
        if (!rasterRustineValide(r)) continue;
        // Patch pixels per image width and height: the same fraction of the image.
        const double sx = double(r.width) / std::max(r.rect.x1 - r.rect.x0, 1e-9);
        const double sy = double(r.height) / std::max(r.rect.y1 - r.rect.y0, 1e-9);
        rasterAdoucir(r.weights.data(), r.width, r.height, fraction * std::max(sx, sy), mask->rustinesFloues[i]);
    }
    mask->bordPrepare = bord;
}

}  // namespace vantorel::engine::ops

#include "engine/ops/raster_mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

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

// FNV-1a of the n bytes v, v + d, v + 2d, ... (mod 256), continuing from h.
//
// One byte maps h to P*h + P*((l ^ b) - l), with l the low byte of h, and the
// new low byte depends on l alone. So the whole sequence over any stretch of
// bytes is h -> a*h + k(l). The byte sequence repeats every `period` bytes;
// once whole periods have brought the low byte back to where it started, that
// cycle is one fixed affine map, applied m times by squaring. A long run of
// equal bytes (most of a mask) then costs a few hundred steps, not n.
uint32_t rasterFnvRun(uint32_t h, uint8_t v, uint8_t d, uint64_t n) {
    const uint64_t period = d == 0 ? 1 : uint64_t(256) >> std::countr_zero(unsigned(d));
    if (n < 1024 * period) {
        for (uint64_t i = 0; i < n; ++i) {
            h = (h ^ v) * kRasterFnvPrime;
            v = uint8_t(v + d);
        }
        return h;
    }
    const uint32_t h0 = h;
    const uint8_t low0 = uint8_t(h);
    uint32_t a = 1;
    uint64_t cycle = 0;
    // The low byte permutes 256 values per period: back within 256 periods.
    do {
        for (uint64_t i = 0; i < period; ++i) {
            h = (h ^ v) * kRasterFnvPrime;
            a *= kRasterFnvPrime;
            v = uint8_t(v + d);
        }
        cycle += period;
    } while (uint8_t(h) != low0);
    uint32_t k = h - a * h0;
    uint64_t m = (n - cycle) / cycle;
    const uint64_t rest = (n - cycle) % cycle;
    while (m != 0) {
        if (m & 1) h = a * h + k;
        k = a * k + k;
        a = a * a;
        m >>= 1;
    }
    for (uint64_t i = 0; i < rest; ++i) {
        h = (h ^ v) * kRasterFnvPrime;
        v = uint8_t(v + d);
    }
    return h;
}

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

// ---- Softening: a Gaussian of the given sigma approximated by three box
// passes per direction, on planes of 8.8 fixed point. Horizontal passes run
// as vertical passes on the transposed plane so that every pass is a running
// sum over whole rows at once.

using RasterFixe = uint16_t;

void rasterTranspose(const RasterFixe* src, int w, int h, RasterFixe* dst) {
    constexpr int kBloc = 32;
    for (int y0 = 0; y0 < h; y0 += kBloc) {
        const int y1 = std::min(h, y0 + kBloc);
        for (int x0 = 0; x0 < w; x0 += kBloc) {
            const int x1 = std::min(w, x0 + kBloc);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) dst[size_t(x) * h + y] = src[size_t(y) * w + x];
        }
    }
}

// Box of size 2r + 1 down each column of a w x h plane, rows clamped at the
// edges (the edge rows repeat). src and dst are different planes.
void rasterBoxColonnes(const RasterFixe* src, int w, int h, int r, RasterFixe* dst, uint32_t* sums) {
    const auto row = [&](long y) { return src + size_t(std::clamp<long>(y, 0, h - 1)) * w; };
    // Window of row 0: row 0 itself r + 1 times (clamped), rows 1..r, and the
    // last row for whatever of r lies past it.
    const RasterFixe* first = row(0);
    for (int x = 0; x < w; ++x) sums[x] = uint32_t(r + 1) * first[x];
    const int inside = std::min(r, h - 1);
    for (int k = 1; k <= inside; ++k) {
        const RasterFixe* s = row(k);
        for (int x = 0; x < w; ++x) sums[x] += s[x];
    }
    if (r > h - 1) {
        const RasterFixe* last = row(h - 1);
        const uint32_t extra = uint32_t(r - (h - 1));
        for (int x = 0; x < w; ++x) sums[x] += extra * last[x];
    }
    // Rounded division by the box size as a float product: exact for sums
    // below 2^24, deterministic beyond.
    const float inv = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        RasterFixe* o = dst + size_t(y) * w;
        const RasterFixe* in = row(long(y) + r + 1);
        const RasterFixe* out = row(long(y) - r);
        for (int x = 0; x < w; ++x) {
            o[x] = RasterFixe(float(sums[x]) * inv + 0.5f);
            sums[x] = sums[x] + in[x] - out[x];
        }
    }
}

// The three box sizes for sigma (Kovesi's sizes for a Gaussian from boxes).
std::array<int, 3> rasterTaillesBoites(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0));
    std::array<int, 3> d{};
    for (int i = 0; i < 3; ++i) d[size_t(i)] = double(i) < m ? wl : wu;
    return d;
}

// Runs the box passes down the columns of src, ping-ponging with tmp; returns
// the plane that holds the result (the other one is free).
RasterFixe* rasterPassesBoites(RasterFixe* src, RasterFixe* tmp, int w, int h, const std::array<int, 3>& tailles,
                               uint32_t* sums) {
    for (const int d : tailles) {
        if (d <= 2) continue;  // a box of 1 changes nothing
        rasterBoxColonnes(src, w, h, (d - 1) / 2, tmp, sums);
        std::swap(src, tmp);
    }
    return src;
}

std::vector<uint8_t> rasterAdoucir(const uint8_t* plane, int w, int h, double sigma) {
    const size_t n = size_t(w) * size_t(h);
    if (!(sigma > 0)) return std::vector<uint8_t>(plane, plane + n);
    sigma = std::min(sigma, double(std::max(w, h)));
    const std::array<int, 3> tailles = rasterTaillesBoites(sigma);

    std::unique_ptr<RasterFixe[]> a(new RasterFixe[n]);
    std::unique_ptr<RasterFixe[]> b(new RasterFixe[n]);
    std::unique_ptr<uint32_t[]> sums(new uint32_t[size_t(std::max(w, h))]);
    for (size_t i = 0; i < n; ++i) a[i] = RasterFixe(plane[i] << 8);

    // Horizontal passes down the columns of the transposed plane, then back.
    rasterTranspose(a.get(), w, h, b.get());
    RasterFixe* res = rasterPassesBoites(b.get(), a.get(), h, w, tailles, sums.get());
    RasterFixe* other = res == a.get() ? b.get() : a.get();
    rasterTranspose(res, h, w, other);
    res = rasterPassesBoites(other, res, w, h, tailles, sums.get());

    std::vector<uint8_t> out(n);
    // Round to nearest; values never exceed 255 << 8.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((res[i] + 128u) >> 8);
    return out;
}

}  // namespace

bool rasterRectValide(const RasterRect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) &&
           r.x0 >= 0 && r.y0 >= 0 && r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= 1 && r.y1 <= 1;
}

bool rasterRustineValide(const RasterRustine& r) {
    return rasterRectValide(r.rect) && r.width >= 1 && r.width <= kRasterRustineSide && r.height >= 1 &&
           r.height <= kRasterRustineSide && r.plan.size() == size_t(r.width) * size_t(r.height);
}

bool rasterMaskVide(const RasterMaskData& m) { return m.width < 1 || m.height < 1 || m.weights.empty(); }

void ajouterRustine(RasterMaskData* mask, RasterRustine rustine) {
    if (!mask) return;
    while (mask->rustines.size() >= size_t(kRasterMaxRustines)) mask->rustines.erase(mask->rustines.begin());
    mask->rustines.push_back(std::move(rustine));
    mask->bordPrepare = 0;
    mask->weightsAdoucis.clear();
    mask->rustinesAdoucies.clear();
    mask->rayonAdoucissement = 0;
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

    uint32_t hash = kRasterFnvBasis;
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
        hash = rasterFnvRun(hash, p[i], d, j - i);
        prev = p[j - 1];
        i = j;
    }
    for (int k = 0; k < 4; ++k) *o++ = uint8_t(hash >> (8 * k));
    return base64Encode(buf.get(), size_t(o - buf.get()));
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

    std::vector<uint8_t> weights;
    weights.reserve(size_t(total));
    uint32_t hash = kRasterFnvBasis;
    uint8_t v = 0;
    p = runs;
    while (p < runsEnd) {
        uint64_t len = 0;
        rasterReadVarint(p, runsEnd, &len);
        const uint8_t d = *p++;
        const uint64_t runLength = len + 1;
        const uint8_t first = uint8_t(v + d);
        hash = rasterFnvRun(hash, first, d, runLength);
        if (d == 0) {
            weights.insert(weights.end(), size_t(runLength), v);
        } else {
            for (uint64_t k = 0; k < runLength; ++k) {
                v = uint8_t(v + d);
                weights.push_back(v);
            }
        }
    }
    const uint32_t stored = uint32_t(runsEnd[0]) | uint32_t(runsEnd[1]) << 8 | uint32_t(runsEnd[2]) << 16 |
                            uint32_t(runsEnd[3]) << 24;
    if (stored != hash) return false;
    out->width = int32_t(w);
    out->height = int32_t(h);
    out->weights = std::move(weights);
    return true;
}

void rasterMaskPreparerBord(RasterMaskData* mask) {
    if (!mask) return;
    mask->bordPrepare = 0;
    mask->weightsAdoucis.clear();
    mask->rustinesAdoucies.clear();
    mask->rayonAdoucissement = 0;
    const double bord = mask->bord;
    if (!std::isfinite(bord) || bord <= 0) return;
    const double fraction = std::min(bord, 100.0) / 100.0 * 0.02;

    if (rasterGrilleValide(mask->width, mask->height, mask->weights.size())) {
        const double sigma = fraction * double(std::max(mask->width, mask->height));
        mask->weightsAdoucis = rasterAdoucir(mask->weights.data(), mask->width, mask->height, sigma);
        mask->rayonAdoucissement = sigma;
    }
    const size_t count = std::min(mask->rustines.size(), size_t(kRasterMaxRustines));
    mask->rustinesAdoucies.assign(count, {});
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = mask->rustines[i];
        if (!rasterRustineValide(r)) continue;
        // Patch pixels per image width and height: the same fraction of the image.
        const double sx = double(r.width) / std::max(r.rect.x1 - r.rect.x0, 1e-9);
        const double sy = double(r.height) / std::max(r.rect.y1 - r.rect.y0, 1e-9);
        mask->rustinesAdoucies[i] = rasterAdoucir(r.plan.data(), r.width, r.height, fraction * std::max(sx, sy));
    }
    mask->bordPrepare = bord;
}

}  // namespace vantorel::engine::ops

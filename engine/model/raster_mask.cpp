#include "engine/model/raster_mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>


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

// ---- Softening: a Gaussian of the given sigma, approximated by three box
// passes per direction (Kovesi's box sizes) at full size on a float plane,
// edges clamped, each window sum run in double. All passes along the rows
// come first, then all down the columns: the passes commute. The result
// rounds the exact passes' value N / D (D a product of odd sizes, never a
// half away) except where it lies within the float error of a half.
//
// Masks are mostly flat: a box pass changes a line only within its radius
// of a place where the line changes, and a window of equal values gives
// that value exactly. So each pass runs only over the stretches within its
// radius of a possible change, and the stretches grow by the radius per pass.

// Box sizes for sigma (Kovesi, "Fast almost-Gaussian filtering", 2010);
// the radii of the boxes wider than 2, in pass order.
std::vector<int> rasterRayonsBoites(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0));
    std::vector<int> rayons;
    for (int i = 0; i < 3; ++i) {
        const int d = double(i) < m ? wl : wu;
        if (d > 2) rayons.push_back((d - 1) / 2);
    }
    return rayons;
}

// Closed ranges of line indices.
struct RasterTroncon {
    int a = 0;
    int b = 0;
};

// The ranges [a - avant, b + apres] clamped to [lo, hi], merged in order.
void rasterDilater(const std::vector<RasterTroncon>& in, int avant, int apres, int lo, int hi,
                   std::vector<RasterTroncon>& out) {
    out.clear();
    for (const RasterTroncon& t : in) {
        const int a = std::max(lo, t.a - avant), b = std::min(hi, t.b + apres);
        if (a > b) continue;
        if (!out.empty() && a <= out.back().b + 1) out.back().b = std::max(out.back().b, b);
        else out.push_back({a, b});
    }
}

// The box of radius r over lines [x0, x1] of n lines of S values (line i
// at src + i * pas), lines clamped to [0, n - 1], into dst (S values per
// line, from line x0).
template <int S>
void rasterBoiteTroncon(const float* src, size_t pas, int n, int r, int x0, int x1, float* dst) {
    double s[S];
    const auto ligne = [&](int i) { return src + size_t(i) * pas; };
    // Window of x0: clamped copies of the first and last lines, then the
    // lines inside the plane.
    const int debut = std::max(0, x0 - r), fin = std::min(n - 1, x0 + r);
    const double avant = double(debut - (x0 - r)), apres = double((x0 + r) - fin);
    for (int j = 0; j < S; ++j) s[j] = avant * ligne(0)[j] + apres * ligne(n - 1)[j];
    for (int k = debut; k <= fin; ++k)
        for (int j = 0; j < S; ++j) s[j] += ligne(k)[j];
    const double inv = 1.0 / double(2 * r + 1);
    for (int i = x0; i <= x1; ++i, dst += S) {
        const float* ajout = ligne(std::min(i + r + 1, n - 1));
        const float* retrait = ligne(std::max(i - r, 0));
        for (int j = 0; j < S; ++j) {
            dst[j] = float(s[j] * inv);
            s[j] = (s[j] + ajout[j]) - retrait[j];
        }
    }
}

// The passes of `rayons` in place over n lines of S values (line i at
// lignes + i * pas) whose changes (line p differs from line p - 1) lie in
// `changes`, which the call consumes.
template <int S>
void rasterPassesEparses(float* lignes, size_t pas, int n, const std::vector<int>& rayons,
                         std::vector<RasterTroncon>& changes, std::vector<RasterTroncon>& actifs,
                         std::vector<float>& tampon) {
    for (const int r : rayons) {
        if (changes.empty()) return;  // equal lines stay equal
        rasterDilater(changes, r, r - 1, 0, n - 1, actifs);
        size_t total = 0;
        for (const RasterTroncon& t : actifs) total += size_t(t.b - t.a + 1);
        if (tampon.size() < total * S) tampon.resize(total * S);
        float* o = tampon.data();
        for (const RasterTroncon& t : actifs) {
            rasterBoiteTroncon<S>(lignes, pas, n, r, t.a, t.b, o);
            o += size_t(t.b - t.a + 1) * S;
        }
        o = tampon.data();
        for (const RasterTroncon& t : actifs)
            for (int i = t.a; i <= t.b; ++i, o += S) std::copy(o, o + S, lignes + size_t(i) * pas);
        std::vector<RasterTroncon> suivants;
        rasterDilater(changes, r, r, 1, n - 1, suivants);
        changes.swap(suivants);
    }
}

constexpr int kRasterVoies = 32;  // columns filtered together

// The loops go in blocks of 16 of a known length, which the compiler turns
// into vector code at every target (this library holds no intrinsics).
constexpr int kRasterBloc = 16;

void rasterOctetsVersFloats(const uint8_t* src, int n, float* dst) {
    int x = 0;
    for (; x + kRasterBloc <= n; x += kRasterBloc)
        for (int k = 0; k < kRasterBloc; ++k) dst[x + k] = float(src[x + k]);
    for (; x < n; ++x) dst[x] = float(src[x]);
}

// Each value rounded half away from zero and clamped to [0, 255]. The
// softened values lie in [0, 255] but for a rounding trace, well inside int:
// the truncation and the exact fraction give the bytes of adding a half in
// double precision. The clamp is on the integer's bits (a negative one to
// 0, one above 255 to all ones), which vectorises without a compare.
inline int rasterOctetArrondi(float v) {
    const int t = int(v);
    int r = t + int(v - float(t) >= 0.5f);
    r &= ~(r >> 31);
    return r | ((255 - r) >> 31);
}

void rasterFloatsVersOctets(const float* src, int n, uint8_t* dst) {
    int x = 0;
    for (; x + kRasterBloc <= n; x += kRasterBloc) {
        int32_t r[kRasterBloc];
        for (int k = 0; k < kRasterBloc; ++k) r[k] = rasterOctetArrondi(src[x + k]);
        for (int k = 0; k < kRasterBloc; ++k) dst[x + k] = uint8_t(r[k]);
    }
    for (; x < n; ++x) dst[x] = uint8_t(rasterOctetArrondi(src[x]));
}

// Whether S floats hold the same bits, compared as words (the compiler
// makes vector code of the known-length loop).
template <int S>
bool rasterMemesFloats(const float* a, const float* b) {
    uint32_t ua[S], ub[S];
    std::memcpy(ua, a, sizeof ua);
    std::memcpy(ub, b, sizeof ub);
    uint32_t difference = 0;
    for (int k = 0; k < S; ++k) difference |= ua[k] ^ ub[k];
    return difference == 0;
}

struct RasterTravailFlou {
    std::vector<RasterTroncon> changes, actifs;
    std::vector<float> tampon;
};

// Rows [a, b) of the w-wide plane softened into `bande` (b - a rows): the
// row passes, then the column passes in strips of columns, the first and
// last rows of the band clamped like the plane's edges. Rows within the
// passes' reach of a band edge that is not the plane's are wrong; the
// caller keeps the others.
void rasterAdoucirBande(const uint8_t* plane, int w, const std::vector<int>& rayons, int a, int b, float* bande,
                        RasterTravailFlou& t) {
    const int nb = b - a;
    for (int y = a; y < b; ++y) {
        const uint8_t* src = plane + size_t(y) * w;
        float* ligne = bande + size_t(y - a) * w;
        rasterOctetsVersFloats(src, w, ligne);
        t.changes.clear();
        for (size_t x = rasterEqualSpan(src, 0, size_t(w), src[0]); x < size_t(w);
             x = rasterEqualSpan(src, x, size_t(w), src[x]))
            t.changes.push_back({int(x), int(x)});
        rasterPassesEparses<1>(ligne, 1, w, rayons, t.changes, t.actifs, t.tampon);
    }
    const auto colonnes = [&]<int S>(int x0) {
        float* lignes = bande + x0;
        t.changes.clear();
        for (int i = 1; i < nb; ++i) {
            if (rasterMemesFloats<S>(lignes + size_t(i) * w, lignes + size_t(i - 1) * w)) continue;
            if (!t.changes.empty() && t.changes.back().b == i - 1) t.changes.back().b = i;
            else t.changes.push_back({i, i});
        }
        rasterPassesEparses<S>(lignes, size_t(w), nb, rayons, t.changes, t.actifs, t.tampon);
    };
    int x0 = 0;
    for (; x0 + kRasterVoies <= w; x0 += kRasterVoies) colonnes.template operator()<kRasterVoies>(x0);
    for (; x0 < w; ++x0) colonnes.template operator()<1>(x0);
}

// Into out, whose capacity is reused when it has any (a bord changed on the
// same mask softens into the same memory). Tall planes go in bands of rows
// with the passes' reach around them, so that the float plane between the
// row and the column passes stays small.
void rasterAdoucir(const uint8_t* plane, int w, int h, double sigma, std::vector<uint8_t>& out) {
    const size_t n = size_t(w) * size_t(h);
    out.resize(n);
    const std::vector<int> rayons =
        sigma > 0 ? rasterRayonsBoites(std::min(sigma, double(std::max(w, h)))) : std::vector<int>();
    if (rayons.empty() || rasterEqualSpan(plane, 0, n, plane[0]) == n) {  // nothing to soften
        std::copy(plane, plane + n, out.begin());
        return;
    }
    int portee = 0;
    for (const int r : rayons) portee += r;
    const int hauteur = std::max(256, 4 * portee);
    const int pas = h > hauteur + 2 * portee ? hauteur : h;
    std::vector<float> bande(size_t(w) * size_t(std::min(h, pas + 2 * portee)));
    RasterTravailFlou travail;
    for (int y0 = 0; y0 < h; y0 += pas) {
        const int y1 = std::min(h, y0 + pas);
        const int a = std::max(0, y0 - portee);
        rasterAdoucirBande(plane, w, rayons, a, std::min(h, y1 + portee), bande.data(), travail);
        for (int y = y0; y < y1; ++y)
            rasterFloatsVersOctets(bande.data() + size_t(y - a) * w, w, out.data() + size_t(y) * w);
    }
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
    if (!adoucit || !grille) mask->weightsFlous.clear();
    if (!adoucit) {
        std::vector<OctetsPartages>().swap(mask->rustinesFloues);
        return;
    }
    const double fraction = std::min(bord, 100.0) / 100.0 * 0.02;

    if (grille) {
        const double sigma = fraction * double(std::max(mask->width, mask->height));
        rasterAdoucir(std::as_const(mask->weights).data(), mask->width, mask->height, sigma, mask->weightsFlous.modifier());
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
        rasterAdoucir(r.weights.data(), r.width, r.height, fraction * std::max(sx, sy), mask->rustinesFloues[i].modifier());
    }
    mask->bordPrepare = bord;
}

}  // namespace vantorel::engine::ops

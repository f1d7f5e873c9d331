#include "engine/compute/flou_boite_octets.h"

#include "engine/compute/simd.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace vantorel::engine {

namespace {

using Octet = std::uint8_t;

// Four 8-bit channels as two pairs of 32-bit lanes, so that one window sum
// costs two 64-bit additions: `bas` holds bits 0-7 and 16-23, `haut` bits
// 8-15 and 24-31. A lane holds at most 255 x (2^23 + 1) < 2^32.
struct VoiesBoite {
    std::uint64_t bas = 0;
    std::uint64_t haut = 0;

    void ajouter(std::uint32_t p, std::uint64_t fois = 1) {
        bas += ((p & 0xFFu) | (std::uint64_t((p >> 16) & 0xFFu) << 32)) * fois;
        haut += (((p >> 8) & 0xFFu) | (std::uint64_t(p >> 24) << 32)) * fois;
    }
    void retirer(std::uint32_t p) {
        bas -= (p & 0xFFu) | (std::uint64_t((p >> 16) & 0xFFu) << 32);
        haut -= ((p >> 8) & 0xFFu) | (std::uint64_t(p >> 24) << 32);
    }
};

// sum / n truncated, by table for the usual windows.
class DiviseurBoite {
public:
    explicit DiviseurBoite(std::int64_t n) : n_(std::uint64_t(n)) {
        if (n <= 1025) {
            table_.resize(std::size_t(255 * n + 1));
            for (std::size_t s = 0; s < table_.size(); ++s) table_[s] = Octet(s / n_);
        }
    }
    std::uint32_t operator()(std::uint64_t s) const {
        return table_.empty() ? std::uint32_t(s / n_) : table_[std::size_t(s)];
    }
    std::uint32_t pixel(const VoiesBoite& v) const {
        return (*this)(v.bas & 0xFFFFFFFFu) | ((*this)(v.haut & 0xFFFFFFFFu) << 8) | ((*this)(v.bas >> 32) << 16) |
               ((*this)(v.haut >> 32) << 24);
    }

private:
    std::uint64_t n_;
    std::vector<Octet> table_;
};

inline const std::uint32_t* ligne32(const Octet* base, std::ptrdiff_t pas, std::int64_t y) {
    return reinterpret_cast<const std::uint32_t*>(base + y * pas);
}

// Window of sample 0 of a line of `longueur` samples read through `lire`:
// indices -r..r clamped into the line.
template <class Lire>
VoiesBoite fenetreInitiale(std::int64_t longueur, std::int64_t r, Lire lire) {
    VoiesBoite s;
    s.ajouter(lire(0), std::uint64_t(r + 1));
    const std::int64_t dedans = std::min(r, longueur - 1);
    for (std::int64_t k = 1; k <= dedans; ++k) s.ajouter(lire(k));
    if (r > dedans) s.ajouter(lire(longueur - 1), std::uint64_t(r - dedans));
    return s;
}

void passeHorizontaleLongue(const std::uint32_t* src, std::uint32_t* dst, int w, std::int64_t r,
                            const DiviseurBoite& div) {
    VoiesBoite s = fenetreInitiale(w, r, [src](std::int64_t k) { return src[k]; });
    const std::int64_t dernier = w - 1;
    for (int x = 0; x < w; ++x) {
        dst[x] = div.pixel(s);
        s.ajouter(src[std::min<std::int64_t>(x + r + 1, dernier)]);
        s.retirer(src[std::max<std::int64_t>(x - r, 0)]);
    }
}

// Rows slide down the columns all at once, so memory is read row by row.
void passeVerticaleLongue(const Octet* src, std::ptrdiff_t pasSrc, Octet* dst, std::ptrdiff_t pasDst, int w, int h,
                          std::int64_t r, const DiviseurBoite& div, std::vector<VoiesBoite>& sommes) {
    sommes.assign(std::size_t(w), VoiesBoite{});
    {
        const std::uint32_t* premiere = ligne32(src, pasSrc, 0);
        for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(premiere[x], std::uint64_t(r + 1));
        const std::int64_t dedans = std::min<std::int64_t>(r, h - 1);
        for (std::int64_t k = 1; k <= dedans; ++k) {
            const std::uint32_t* l = ligne32(src, pasSrc, k);
            for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(l[x]);
        }
        if (r > dedans) {
            const std::uint32_t* derniere = ligne32(src, pasSrc, h - 1);
            for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(derniere[x], std::uint64_t(r - dedans));
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dst + y * pasDst);
        for (int x = 0; x < w; ++x) out[x] = div.pixel(sommes[std::size_t(x)]);
        const std::uint32_t* entre = ligne32(src, pasSrc, std::min<std::int64_t>(y + r + 1, h - 1));
        const std::uint32_t* sort = ligne32(src, pasSrc, std::max<std::int64_t>(y - r, 0));
        for (int x = 0; x < w; ++x) {
            sommes[std::size_t(x)].ajouter(entre[x]);
            sommes[std::size_t(x)].retirer(sort[x]);
        }
    }
}

// Windows of at most 257 samples (radius 128): a window sum fits 16 bits, so
// the columns slide in 16-bit lanes, and sum / n is (sum x m) >> k with
// m = ceil(2^k / n). Writing sum = q n + t, the result is q as long as
// sum (n - 1) < 2^k; sums reach 255 n, so the smallest k with
// 2^k > 255 n (n - 1) is exact, and m then stays below 2^16 up to n = 257.
class DiviseurCourt {
public:
    explicit DiviseurCourt(int n) {
        const std::uint64_t borne = 255u * std::uint64_t(n) * std::uint64_t(n - 1);
        decalage_ = std::max(16, int(std::bit_width(borne)));
        const std::uint64_t m = ((std::uint64_t(1) << decalage_) + std::uint64_t(n) - 1) / std::uint64_t(n);
        multiplicateur_ = n >= 1 && n <= 257 && m <= 0xFFFFu ? std::uint16_t(m) : 0;
    }
    bool valide() const { return multiplicateur_ != 0; }
    std::uint16_t multiplicateur() const { return multiplicateur_; }
    // The shift after the high half of the 16 x 16 product.
    int reste() const { return decalage_ - 16; }

private:
    std::uint16_t multiplicateur_ = 0;
    int decalage_ = 16;
};

// One row of the column pass: out[i] = somme[i] / n, then the window moves
// on by `entre` in and `sort` out. Sums may pass 65535 between the addition
// and the subtraction; the wrap-around cancels, and the true value always
// fits. Returns how many bytes it did (the rest is the scalar loop's).
using LigneCourte = std::size_t (*)(std::uint16_t*, Octet*, const Octet*, const Octet*, std::size_t, std::uint16_t,
                                    int);

std::size_t ligneCourteScalaire(std::uint16_t* somme, Octet* out, const Octet* entre, const Octet* sort,
                                std::size_t n, std::uint16_t m, int k) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto haut = std::uint16_t((std::uint32_t(somme[i]) * m) >> 16);
        out[i] = Octet(haut >> k);
        somme[i] = std::uint16_t(somme[i] + entre[i] - sort[i]);
    }
    return n;
}

#if ARL_SIMD_X86

std::size_t ligneCourteSse(std::uint16_t* somme, Octet* out, const Octet* entre, const Octet* sort, std::size_t n,
                           std::uint16_t m, int k) {
    const __m128i mv = _mm_set1_epi16(short(m));
    const __m128i kv = _mm_cvtsi32_si128(k);
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* s16 = reinterpret_cast<__m128i*>(somme + i);
        const __m128i bas = _mm_loadu_si128(s16);
        const __m128i haut = _mm_loadu_si128(s16 + 1);
        const __m128i qb = _mm_srl_epi16(_mm_mulhi_epu16(bas, mv), kv);
        const __m128i qh = _mm_srl_epi16(_mm_mulhi_epu16(haut, mv), kv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(qb, qh));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entre + i));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sort + i));
        _mm_storeu_si128(s16, _mm_sub_epi16(_mm_add_epi16(bas, _mm_unpacklo_epi8(e, zero)), _mm_unpacklo_epi8(o, zero)));
        _mm_storeu_si128(s16 + 1,
                         _mm_sub_epi16(_mm_add_epi16(haut, _mm_unpackhi_epi8(e, zero)), _mm_unpackhi_epi8(o, zero)));
    }
    return i;
}

ARL_SIMD_AVX2 std::size_t ligneCourteAvx2(std::uint16_t* somme, Octet* out, const Octet* entre, const Octet* sort,
                                          std::size_t n, std::uint16_t m, int k) {
    const __m256i mv = _mm256_set1_epi16(short(m));
    const __m128i kv = _mm_cvtsi32_si128(k);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* s16 = reinterpret_cast<__m256i*>(somme + i);
        const __m256i bas = _mm256_loadu_si256(s16);
        const __m256i haut = _mm256_loadu_si256(s16 + 1);
        const __m256i qb = _mm256_srl_epi16(_mm256_mulhi_epu16(bas, mv), kv);
        const __m256i qh = _mm256_srl_epi16(_mm256_mulhi_epu16(haut, mv), kv);
        // The pack works within each 128-bit half; the permute puts the
        // 64-bit quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(qb, qh), 0xD8));
        const __m256i e0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entre + i)));
        const __m256i e1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entre + i + 16)));
        const __m256i o0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sort + i)));
        const __m256i o1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sort + i + 16)));
        _mm256_storeu_si256(s16, _mm256_sub_epi16(_mm256_add_epi16(bas, e0), o0));
        _mm256_storeu_si256(s16 + 1, _mm256_sub_epi16(_mm256_add_epi16(haut, e1), o1));
    }
    return i;
}

// Four rows of four pixels in, the four columns out as rows.
inline void transposerBloc4(const Octet* src, std::ptrdiff_t pasSrc, Octet* dst, std::ptrdiff_t pasDst) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pasSrc));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * pasSrc));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * pasSrc));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i ab2 = _mm_unpackhi_epi32(a, b);
    const __m128i cd2 = _mm_unpackhi_epi32(c, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi64(ab0, cd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + pasDst), _mm_unpackhi_epi64(ab0, cd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * pasDst), _mm_unpacklo_epi64(ab2, cd2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * pasDst), _mm_unpackhi_epi64(ab2, cd2));
}

#endif

// Pixels x0..x1 of rows y0..y1 (src points at row y0) written as rows
// x0..x1 of dst, at pixels y0..y1; with `blocs`, four by four through
// vector registers.
void transposerZone(const Octet* src, std::ptrdiff_t pasSrc, Octet* dst, std::ptrdiff_t pasDst, int x0, int x1,
                    int y0, int y1, bool blocs) {
    auto rang = [y0](int y) { return std::ptrdiff_t(y - y0); };
    int yb = y0;
#if ARL_SIMD_X86
    if (blocs) {
        const int x4 = x0 + (x1 - x0) / 4 * 4;
        for (; yb + 4 <= y1; yb += 4) {
            for (int x = x0; x < x4; x += 4)
                transposerBloc4(src + rang(yb) * pasSrc + std::ptrdiff_t(x) * 4, pasSrc,
                                dst + std::ptrdiff_t(x) * pasDst + std::ptrdiff_t(yb) * 4, pasDst);
            for (int y = yb; y < yb + 4; ++y) {
                const std::uint32_t* l = ligne32(src, pasSrc, rang(y));
                for (int x = x4; x < x1; ++x) reinterpret_cast<std::uint32_t*>(dst + x * pasDst)[y] = l[x];
            }
        }
    }
#else
    (void)blocs;
#endif
    for (int y = yb; y < y1; ++y) {
        const std::uint32_t* l = ligne32(src, pasSrc, rang(y));
        for (int x = x0; x < x1; ++x) reinterpret_cast<std::uint32_t*>(dst + x * pasDst)[y] = l[x];
    }
}

// dst (w rows of h pixels) = src (h rows of w pixels) transposed, in tiles
// that stay in cache.
void transposer(const Octet* src, std::ptrdiff_t pasSrc, int w, int h, Octet* dst, std::ptrdiff_t pasDst,
                bool blocs) {
    constexpr int kTuile = 16;
    for (int y0 = 0; y0 < h; y0 += kTuile)
        for (int x0 = 0; x0 < w; x0 += kTuile)
            transposerZone(src + std::ptrdiff_t(y0) * pasSrc, pasSrc, dst, pasDst, x0, std::min(x0 + kTuile, w), y0,
                           std::min(y0 + kTuile, h), blocs);
}

struct Tampons {
    std::vector<std::uint16_t> sommes;
    std::vector<Octet> bande;
};

// Column pass of src (h rows of w pixels) into dst; with `transposee`, dst
// is the transposed image (w rows of h pixels) and the rows go out four at a
// time through a small band.
void passeColonnesCourte(const Octet* src, std::ptrdiff_t pasSrc, int w, int h, Octet* dst, std::ptrdiff_t pasDst,
                         bool transposee, int r, const DiviseurCourt& div, LigneCourte ligneVecteur, bool blocs,
                         Tampons& t) {
    const std::size_t octets = std::size_t(w) * 4;
    auto ligne = [src, pasSrc](int y) { return src + std::ptrdiff_t(y) * pasSrc; };
    t.sommes.assign(octets, 0);
    std::uint16_t* s = t.sommes.data();
    {
        const Octet* premiere = ligne(0);
        for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(premiere[i] * (r + 1));
        const int dedans = std::min(r, h - 1);
        for (int k = 1; k <= dedans; ++k) {
            const Octet* l = ligne(k);
            for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(s[i] + l[i]);
        }
        if (r > dedans) {
            const Octet* derniere = ligne(h - 1);
            const int fois = r - dedans;
            for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(s[i] + derniere[i] * fois);
        }
    }
    const std::uint16_t m = div.multiplicateur();
    const int k = div.reste();
    if (transposee) t.bande.resize(octets * 4);
    for (int y = 0; y < h; ++y) {
        Octet* out = transposee ? t.bande.data() + std::size_t(y % 4) * octets : dst + std::ptrdiff_t(y) * pasDst;
        const Octet* entre = ligne(std::min(y + r + 1, h - 1));
        const Octet* sort = ligne(std::max(y - r, 0));
        const std::size_t fait = ligneVecteur(s, out, entre, sort, octets, m, k);
        ligneCourteScalaire(s + fait, out + fait, entre + fait, sort + fait, octets - fait, m, k);
        if (transposee && (y % 4 == 3 || y == h - 1)) {
            const int y0 = y - y % 4;
            transposerZone(t.bande.data(), std::ptrdiff_t(octets), dst, pasDst, 0, w, y0, y + 1, blocs);
        }
    }
}

std::size_t aucune(std::uint16_t*, Octet*, const Octet*, const Octet*, std::size_t, std::uint16_t, int) { return 0; }

}  // namespace

void flouBoiteOctets(std::uint8_t* pixels, int largeur, int hauteur, std::ptrdiff_t pas, int rayon, int passes,
                     simd::Niveau niveau) {
    if (pixels == nullptr || largeur < 1 || hauteur < 1 || rayon < 1 || passes < 1) return;
    niveau = simd::niveauPour(niveau, simd::niveauProcesseur());
    const int w = largeur;
    const int h = hauteur;
    const std::ptrdiff_t pasLigne = std::ptrdiff_t(w) * 4;
    std::vector<Octet> brouillon(std::size_t(pasLigne) * std::size_t(h));
    if (rayon <= 128) {
        const DiviseurCourt court(2 * rayon + 1);
        if (court.valide()) {
            LigneCourte ligneVecteur = &aucune;
            bool blocs = false;
#if ARL_SIMD_X86
            if (niveau >= simd::Niveau::avx2)
                ligneVecteur = &ligneCourteAvx2;
            else if (niveau >= simd::Niveau::sse)
                ligneVecteur = &ligneCourteSse;
            blocs = niveau >= simd::Niveau::sse;
#endif
            // A row pass is a column pass of the transposed image; each
            // column pass but the last writes its result transposed for the
            // next one.
            const std::ptrdiff_t pasT = std::ptrdiff_t(h) * 4;
            std::vector<Octet> t1(std::size_t(pasT) * std::size_t(w));
            Tampons tampons;
            transposer(pixels, pas, w, h, t1.data(), pasT, blocs);
            for (int p = 0; p < passes; ++p) {
                passeColonnesCourte(t1.data(), pasT, h, w, brouillon.data(), pasLigne, true, rayon, court,
                                    ligneVecteur, blocs, tampons);
                const bool derniere = p + 1 == passes;
                if (derniere)
                    passeColonnesCourte(brouillon.data(), pasLigne, w, h, pixels, pas, false, rayon, court,
                                        ligneVecteur, blocs, tampons);
                else
                    passeColonnesCourte(brouillon.data(), pasLigne, w, h, t1.data(), pasT, true, rayon, court,
                                        ligneVecteur, blocs, tampons);
            }
            return;
        }
    }
    const std::int64_t r = std::min(rayon, 1 << 22);
    const DiviseurBoite div(2 * r + 1);
    std::vector<VoiesBoite> sommes;
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < h; ++y)
            passeHorizontaleLongue(ligne32(pixels, pas, y),
                                   reinterpret_cast<std::uint32_t*>(brouillon.data() + std::ptrdiff_t(y) * pasLigne), w,
                                   r, div);
        passeVerticaleLongue(brouillon.data(), pasLigne, pixels, pas, w, h, r, div, sommes);
    }
}

void flouBoiteOctets(std::uint8_t* pixels, int largeur, int hauteur, std::ptrdiff_t pas, int rayon, int passes) {
    flouBoiteOctets(pixels, largeur, hauteur, pas, rayon, passes, simd::niveau());
}

}  // namespace vantorel::engine

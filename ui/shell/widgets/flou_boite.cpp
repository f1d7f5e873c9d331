#include "ui/shell/widgets/flou_boite.h"

#include <QImage>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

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
            for (std::size_t s = 0; s < table_.size(); ++s) table_[s] = std::uint8_t(s / n_);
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
    std::vector<std::uint8_t> table_;
};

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

void passeHorizontaleBoite(const std::uint32_t* src, std::uint32_t* dst, int w, std::int64_t r,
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
void passeVerticaleBoite(const QImage& src, QImage& dst, std::int64_t r, const DiviseurBoite& div,
                         std::vector<VoiesBoite>& sommes) {
    const int w = src.width();
    const int h = src.height();
    auto ligne = [&src](std::int64_t y) { return reinterpret_cast<const std::uint32_t*>(src.constScanLine(int(y))); };
    sommes.assign(std::size_t(w), VoiesBoite{});
    {
        const std::uint32_t* premiere = ligne(0);
        for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(premiere[x], std::uint64_t(r + 1));
        const std::int64_t dedans = std::min<std::int64_t>(r, h - 1);
        for (std::int64_t k = 1; k <= dedans; ++k) {
            const std::uint32_t* l = ligne(k);
            for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(l[x]);
        }
        if (r > dedans) {
            const std::uint32_t* derniere = ligne(h - 1);
            for (int x = 0; x < w; ++x) sommes[std::size_t(x)].ajouter(derniere[x], std::uint64_t(r - dedans));
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) out[x] = div.pixel(sommes[std::size_t(x)]);
        const std::uint32_t* entre = ligne(std::min<std::int64_t>(y + r + 1, h - 1));
        const std::uint32_t* sort = ligne(std::max<std::int64_t>(y - r, 0));
        for (int x = 0; x < w; ++x) {
            sommes[std::size_t(x)].ajouter(entre[x]);
            sommes[std::size_t(x)].retirer(sort[x]);
        }
    }
}

// Windows of at most 257 samples (radius 128): a window sum fits 16 bits, so
// the columns slide in 16-bit lanes that the compiler vectorises, and sum / n
// is (sum x m) >> k with m = ceil(2^k / n). Writing sum = q n + t, the result
// is q as long as sum (n - 1) < 2^k; sums reach 255 n, so the smallest k with
// 2^k > 255 n (n - 1) is exact, and m then stays below 2^16 up to n = 257.
class DiviseurCourt {
public:
    explicit DiviseurCourt(int n) {
        const std::uint64_t borne = 255u * std::uint64_t(n) * std::uint64_t(n - 1);
        decalage_ = std::max(16, int(std::bit_width(borne)));
        const std::uint64_t m = ((std::uint64_t(1) << decalage_) + std::uint64_t(n) - 1) / std::uint64_t(n);
        multiplicateur_ = n >= 1 && n <= 257 && m <= 0xFFFFu ? std::uint32_t(m) : 0;
    }
    bool valide() const { return multiplicateur_ != 0; }
    std::uint32_t multiplicateur() const { return multiplicateur_; }
    int decalage() const { return decalage_; }

private:
    std::uint32_t multiplicateur_ = 0;
    int decalage_ = 16;
};

// dst (h x w) = src (w x h) transposed, in tiles that stay in cache.
void transposerBoite(const QImage& src, QImage& dst) {
    constexpr int kTuile = 16;
    const int w = src.width();
    const int h = src.height();
    const uchar* depart = src.constBits();
    const qsizetype pasSrc = src.bytesPerLine();
    uchar* arrivee = dst.bits();
    const qsizetype pasDst = dst.bytesPerLine();
    for (int y0 = 0; y0 < h; y0 += kTuile)
        for (int x0 = 0; x0 < w; x0 += kTuile) {
            const int y1 = std::min(y0 + kTuile, h);
            const int x1 = std::min(x0 + kTuile, w);
            for (int y = y0; y < y1; ++y) {
                const auto* l = reinterpret_cast<const std::uint32_t*>(depart + y * pasSrc);
                for (int x = x0; x < x1; ++x) reinterpret_cast<std::uint32_t*>(arrivee + x * pasDst)[y] = l[x];
            }
        }
}

void passeVerticaleCourte(const QImage& src, QImage& dst, int r, const DiviseurCourt& div,
                          std::vector<std::uint16_t>& sommes) {
    const int h = src.height();
    const std::size_t octets = std::size_t(src.width()) * 4;
    auto ligne = [&src](int y) { return src.constScanLine(y); };
    sommes.assign(octets, 0);
    std::uint16_t* s = sommes.data();
    {
        const uchar* premiere = ligne(0);
        for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(premiere[i] * (r + 1));
        const int dedans = std::min(r, h - 1);
        for (int k = 1; k <= dedans; ++k) {
            const uchar* l = ligne(k);
            for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(s[i] + l[i]);
        }
        if (r > dedans) {
            const uchar* derniere = ligne(h - 1);
            const int fois = r - dedans;
            for (std::size_t i = 0; i < octets; ++i) s[i] = std::uint16_t(s[i] + derniere[i] * fois);
        }
    }
    // Locals, so that the byte stores cannot alias them and the loop vectorises.
    const std::uint16_t m = std::uint16_t(div.multiplicateur());
    const int k = div.decalage() - 16;
    std::uint16_t* __restrict somme = sommes.data();
    for (int y = 0; y < h; ++y) {
        uchar* __restrict out = dst.scanLine(y);
        const uchar* __restrict entre = ligne(std::min(y + r + 1, h - 1));
        const uchar* __restrict sort = ligne(std::max(y - r, 0));
        // Sums may pass 65535 between the addition and the subtraction; the
        // wrap-around cancels, and the true value always fits.
        for (std::size_t i = 0; i < octets; ++i) {
            // High half of a 16 x 16 product, then the rest of the shift.
            const auto haut = std::uint16_t((std::uint32_t(somme[i]) * m) >> 16);
            out[i] = uchar(haut >> k);
            somme[i] = std::uint16_t(somme[i] + entre[i] - sort[i]);
        }
    }
}

} // namespace

namespace vantorel::detail {

void flouBoite8(QImage& image, int rayon, int passes) {
    if (image.isNull() || rayon < 1 || passes < 1 || image.depth() != 32) return;
    QImage brouillon(image.size(), image.format());
    if (brouillon.isNull()) return;
    if (rayon <= 128) {
        const DiviseurCourt court(2 * rayon + 1);
        if (court.valide()) {
            // A row pass is a column pass of the transposed image: the
            // column loops are the vectorised ones.
            QImage t1(image.height(), image.width(), image.format());
            QImage t2(image.height(), image.width(), image.format());
            if (!t1.isNull() && !t2.isNull()) {
                std::vector<std::uint16_t> sommes;
                for (int p = 0; p < passes; ++p) {
                    transposerBoite(image, t1);
                    passeVerticaleCourte(t1, t2, rayon, court, sommes);
                    transposerBoite(t2, brouillon);
                    passeVerticaleCourte(brouillon, image, rayon, court, sommes);
                }
                return;
            }
        }
    }
    const std::int64_t r = std::min(rayon, 1 << 22);
    const DiviseurBoite div(2 * r + 1);
    std::vector<VoiesBoite> sommes;
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < image.height(); ++y)
            passeHorizontaleBoite(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)),
                                  reinterpret_cast<std::uint32_t*>(brouillon.scanLine(y)), image.width(), r, div);
        passeVerticaleBoite(brouillon, image, r, div, sommes);
    }
}

} // namespace vantorel::detail

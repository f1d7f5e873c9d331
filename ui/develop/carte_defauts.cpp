#include "ui/develop/carte_defauts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/simd.h"

namespace vantorel {

namespace {

// The box mean of n = 2r + 1 samples with clamped edges along one row, by
// running sums, so that the cost does not depend on the radius. The row is
// cut into four runs whose sums do not wait on one another.
ARL_KERNEL_CLONES
void ligneHorizontale(const float* s, float* d, int w, int r) {
    const float inv = 1.0f / float(2 * r + 1);
    // Runs a little longer than a quarter, so that their starts are not
    // a power of two apart.
    const int longueur = (w + 3) / 4 + 7;
    int debut[4];
    int fin[4];
    float somme[4];
    for (int j = 0; j < 4; ++j) {
        debut[j] = std::min(j * longueur, w);
        fin[j] = std::min(debut[j] + longueur, w);
        somme[j] = 0.0f;
        if (debut[j] < fin[j]) {
            for (int k = -r; k <= r; ++k) somme[j] += s[std::clamp(debut[j] + k, 0, w - 1)];
            d[debut[j]] = somme[j] * inv;
        }
    }
    for (int i = 1; i < longueur; ++i)
        for (int j = 0; j < 4; ++j) {
            const int x = debut[j] + i;
            if (x >= fin[j]) continue;
            somme[j] += s[std::min(x + r, w - 1)] - s[std::max(x - r - 1, 0)];
            d[x] = somme[j] * inv;
        }
}

// Rows of a horizontal box mean, made in order and kept in a ring just deep
// enough for a vertical running sum over them: the whole blur stays in cache.
class Anneau {
public:
    // Rows padded apart so that widths such as 2560 do not put every row
    // of the ring on the same cache sets.
    Anneau(int w, int r) : pas_(w + 16), taille_(2 * r + 3), lignes_(size_t(w + 16) * size_t(2 * r + 3)) {}
    float* ligne(int y) { return lignes_.data() + size_t(y % taille_) * size_t(pas_); }

private:
    int pas_;
    int taille_;
    std::vector<float> lignes_;
};

// A vertical running sum over the rows that `produire(y)` writes into `anneau`.
class SommeVerticale {
public:
    SommeVerticale(int w, int h, int r) : w_(w), h_(h), r_(r), somme_(size_t(w), 0.0f), anneau_(w, r) {}
    Anneau& anneau() { return anneau_; }

    // The mean of row y (rows asked for in order); `assurer(k)` makes row k ready.
    template <typename Assurer>
    void moyenne(int y, float* d, Assurer&& assurer) {
        const float inv = 1.0f / float(2 * r_ + 1);
        float* __restrict sm = somme_.data();
        const auto rang = [&](int k) { return std::clamp(k, 0, h_ - 1); };
        assurer(rang(y + r_));
        if (y == 0) {
            for (int k = -r_; k <= r_; ++k) {
                const float* l = anneau_.ligne(rang(k));
                for (int x = 0; x < w_; ++x) sm[x] += l[x];
            }
        } else {
            const float* __restrict entre = anneau_.ligne(rang(y + r_));
            const float* __restrict sort = anneau_.ligne(rang(y - r_ - 1));
            for (int x = 0; x < w_; ++x) sm[x] += entre[x] - sort[x];
        }
        for (int x = 0; x < w_; ++x) d[x] = sm[x] * inv;
    }

private:
    int w_;
    int h_;
    int r_;
    std::vector<float> somme_;
    Anneau anneau_;
};

}  // namespace

int rayonCarteDefauts(int largeur) { return largeur < 400 ? 2 : std::min(largeur / 200, 12); }

namespace {

// Rows ahead whose input is fetched and whose output is claimed before
// their turn, so that the passes do not wait on memory.
constexpr int kAvance = 4;
// What the three row rings of a band may take.
constexpr int kOctetsAnneaux = 768 * 1024;
// A map larger than this is written past the caches.
constexpr int64_t kOctetsEnCache = 4 * 1024 * 1024;

// One row of the map: min(|l - m| gain, 255) truncated, as opaque grey.
// `flux`: written past the caches (a map larger than they hold is not read
// back before it leaves them, and its lines are then not read first).
void ecrireLigne(const float* __restrict l, const float* __restrict m, QRgb* __restrict d, int n, float gain,
                 bool flux) {
    namespace simd = engine::simd;
    int x = 0;
    // Four at a time, the same operations as the loop below: the same bits.
    if (flux && simd::niveau() >= simd::Niveau::sse) {
        for (; x < n && (reinterpret_cast<uintptr_t>(d + x) & 15) != 0; ++x) {
            const unsigned g = unsigned(std::min(std::fabs(l[x] - m[x]) * gain, 255.0f));
            d[x] = 0xff000000u | (g << 16) | (g << 8) | g;
        }
        const simd::F4 plafond = simd::splat(255.0f);
        for (; x + 4 <= n; x += 4) {
            // The processor's minimum: 255 where a is NaN.
            const simd::F4 a = simd::absf(simd::load(l + x) - simd::load(m + x)) * gain;
            const simd::I4 g = __builtin_convertvector(simd::blend(a < plafond, a, plafond), simd::I4);
            simd::ecrireSansCache(d + x, g | (g << 8) | (g << 16) | int32_t(0xff000000u));
        }
    }
    for (; x < n; ++x) {
        const unsigned g = unsigned(std::min(std::fabs(l[x] - m[x]) * gain, 255.0f));
        d[x] = 0xff000000u | (g << 16) | (g << 8) | g;
    }
}

// The map of columns [x0, x1) into `sortie`, computed over [xa, xb), which
// holds them with 2r columns on each side unless an image edge comes first:
// the first horizontal pass is right r columns in from a cut edge, the
// second 2r, and image edges are clamped as in a whole row. `flux` as for
// ecrireLigne.
void carteDefautsColonnes(const QImage& image, int xa, int xb, int x0, int x1, int r, float echelle, bool flux,
                          QImage& sortie) {
    const int w = xb - xa;
    const int h = image.height();
    // Luminance rows, made as the first pass asks for them and kept while
    // the last stage still reads them (it trails by 2r rows).
    Anneau lum(w, r);
    const auto luminance = [&](int y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + xa;
        if (y + kAvance < h) {
            const char* p = reinterpret_cast<const char*>(image.constScanLine(y + kAvance)) + 4 * xa;
            for (int o = 0; o < 4 * w; o += 64) __builtin_prefetch(p + o, 0, 0);
        }
        float* l = lum.ligne(y);
        for (int x = 0; x < w; ++x)
            l[x] = 0.2126f * float(qRed(s[x])) + 0.7152f * float(qGreen(s[x])) + 0.0722f * float(qBlue(s[x]));
    };
    // Horizontal, vertical, horizontal, vertical, one row at a time.
    SommeVerticale premiere(w, h, r);
    SommeVerticale seconde(w, h, r);
    std::vector<float> tampon(static_cast<size_t>(w));
    std::vector<float> moyenne(static_cast<size_t>(w));
    int pretsA = 0;  // rows of the first horizontal pass made
    int pretsB = 0;  // rows of the second made
    const auto assurerA = [&](int k) {
        for (; pretsA <= k; ++pretsA) {
            luminance(pretsA);
            ligneHorizontale(lum.ligne(pretsA), premiere.anneau().ligne(pretsA), w, r);
        }
    };
    const auto assurerB = [&](int k) {
        for (; pretsB <= k; ++pretsB) {
            premiere.moyenne(pretsB, tampon.data(), assurerA);
            ligneHorizontale(tampon.data(), seconde.anneau().ligne(pretsB), w, r);
        }
    };
    const float gain = 255.0f / echelle;
    for (int y = 0; y < h; ++y) {
        seconde.moyenne(y, moyenne.data(), assurerB);
        const float* __restrict l = lum.ligne(y);
        const float* __restrict m = moyenne.data();
        QRgb* __restrict d = reinterpret_cast<QRgb*>(sortie.scanLine(y));
        if (!flux && y + kAvance < h) {
            char* p = reinterpret_cast<char*>(sortie.scanLine(y + kAvance)) + 4 * x0;
            for (int o = 0; o < 4 * (x1 - x0); o += 64) __builtin_prefetch(p + o, 1, 0);
        }
        ecrireLigne(l + (x0 - xa), m + (x0 - xa), d + x0, x1 - x0, gain, flux);
    }
    if (flux) engine::simd::finirEcrituresSansCache();
}

}  // namespace

QImage carteDefauts(const QImage& source, double seuil) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w < 4 || h < 4) return {};
    const int r = rayonCarteDefauts(w);
    const float echelle = float(std::clamp(seuil, 0.0, 100.0) * 0.225 + 1.5);
    QImage sortie(w, h, QImage::Format_RGB32);
    // Whole rows keep the input and output streams long for the
    // prefetchers; only images so wide that the three row rings (2r + 3 rows
    // each) would outgrow a core's 1 MB cache go in bands of columns.
    const int bande = std::max(1024, kOctetsAnneaux / (3 * (2 * r + 3) * int(sizeof(float))));
    const int halo = 2 * r;
    const bool flux = int64_t(w) * h * 4 > kOctetsEnCache;
    for (int x0 = 0; x0 < w; x0 += bande) {
        const int x1 = w - x0 <= bande + bande / 2 ? w : x0 + bande;
        carteDefautsColonnes(image, std::max(0, x0 - halo), std::min(w, x1 + halo), x0, x1, r, echelle, flux, sortie);
        if (x1 == w) break;
    }
    return sortie;
}

std::vector<ComposanteDefaut> composantesDefauts(const QImage& carte, int seuil) {
    std::vector<ComposanteDefaut> resultat;
    if (carte.isNull()) return resultat;
    const QImage rgb = carte.format() == QImage::Format_RGB32 || carte.format() == QImage::Format_ARGB32
                           ? carte
                           : carte.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    // Runs of bright pixels, row by row; a run joins the runs of the row
    // above that it overlaps (touching by a side), through a union-find
    // whose roots are the earliest runs, so that components come out in the
    // order of their first pixel.
    struct Somme {
        double xr = 0, yr = 0, r = 0;
        int64_t n = 0;
    };
    std::vector<int> parent;
    std::vector<Somme> sommes;
    const auto racine = [&](int a) {
        while (parent[size_t(a)] != a) {
            parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
            a = parent[size_t(a)];
        }
        return a;
    };
    const auto unir = [&](int a, int b) {
        a = racine(a);
        b = racine(b);
        if (a == b) return;
        if (b < a) std::swap(a, b);
        parent[size_t(b)] = a;
        Somme& d = sommes[size_t(a)];
        const Somme& o = sommes[size_t(b)];
        d.xr += o.xr;
        d.yr += o.yr;
        d.r += o.r;
        d.n += o.n;
    };
    struct Plage {
        int x0, x1, id;  // [x0, x1)
    };
    std::vector<Plage> avant, courant;
    for (int y = 0; y < h; ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        courant.clear();
        for (int x = 0; x < w;) {
            if (qRed(ligne[x]) <= seuil) {
                ++x;
                continue;
            }
            const int x0 = x;
            Somme s;
            for (; x < w; ++x) {
                const int r = qRed(ligne[x]);
                if (r <= seuil) break;
                s.r += r;
                s.xr += double(x) * r;
            }
            s.n = x - x0;
            s.yr = double(y) * s.r;
            const int id = int(parent.size());
            parent.push_back(id);
            sommes.push_back(s);
            courant.push_back({x0, x, id});
        }
        // Overlapping runs of the two rows, by a sweep over both.
        for (size_t a = 0, b = 0; a < avant.size() && b < courant.size();) {
            if (avant[a].x0 < courant[b].x1 && courant[b].x0 < avant[a].x1) unir(avant[a].id, courant[b].id);
            if (avant[a].x1 < courant[b].x1)
                ++a;
            else
                ++b;
        }
        std::swap(avant, courant);
    }
    for (size_t i = 0; i < parent.size(); ++i) {
        if (parent[i] != int(i) || sommes[i].n < 2) continue;
        const Somme& s = sommes[i];
        resultat.push_back({s.xr, s.yr, s.r, s.n});
    }
    std::stable_sort(resultat.begin(), resultat.end(),
                     [](const ComposanteDefaut& a, const ComposanteDefaut& b) { return a.sommeR > b.sommeR; });
    return resultat;
}

}  // namespace vantorel

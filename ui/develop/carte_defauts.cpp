#include "ui/develop/carte_defauts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/kernel_clones.h"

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

QImage carteDefauts(const QImage& source, double seuil) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w < 4 || h < 4) return {};
    const size_t pas = size_t(w) + 16;  // padded, as the ring's rows
    std::vector<float> lum(pas * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        float* l = lum.data() + size_t(y) * pas;
        for (int x = 0; x < w; ++x)
            l[x] = 0.2126f * float(qRed(s[x])) + 0.7152f * float(qGreen(s[x])) + 0.0722f * float(qBlue(s[x]));
    }
    const int r = rayonCarteDefauts(w);
    // Horizontal, vertical, horizontal, vertical, one row at a time.
    SommeVerticale premiere(w, h, r);
    SommeVerticale seconde(w, h, r);
    std::vector<float> tampon(static_cast<size_t>(w));
    std::vector<float> moyenne(static_cast<size_t>(w));
    int pretsA = 0;  // rows of the first horizontal pass made
    int pretsB = 0;  // rows of the second made
    const auto assurerA = [&](int k) {
        for (; pretsA <= k; ++pretsA)
            ligneHorizontale(lum.data() + size_t(pretsA) * pas, premiere.anneau().ligne(pretsA), w, r);
    };
    const auto assurerB = [&](int k) {
        for (; pretsB <= k; ++pretsB) {
            premiere.moyenne(pretsB, tampon.data(), assurerA);
            ligneHorizontale(tampon.data(), seconde.anneau().ligne(pretsB), w, r);
        }
    };
    const float echelle = float(std::clamp(seuil, 0.0, 100.0) * 0.225 + 1.5);
    QImage sortie(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        seconde.moyenne(y, moyenne.data(), assurerB);
        const float* l = lum.data() + size_t(y) * pas;
        const float* m = moyenne.data();
        QRgb* d = reinterpret_cast<QRgb*>(sortie.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float v = std::min(std::fabs(l[x] - m[x]) / echelle * 255.0f, 255.0f);
            const unsigned g = unsigned(v);
            d[x] = 0xff000000u | (g << 16) | (g << 8) | g;
        }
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
    // Red of each pixel, 0 where it is not above the threshold or was visited.
    std::vector<uint8_t> rouge(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* d = rouge.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int r = qRed(ligne[x]);
            d[x] = r > seuil ? uint8_t(r) : 0;
        }
    }
    std::vector<int64_t> pile;
    for (int64_t depart = 0; depart < int64_t(rouge.size()); ++depart) {
        if (rouge[size_t(depart)] == 0) continue;
        ComposanteDefaut c;
        pile.push_back(depart);
        const uint8_t r0 = rouge[size_t(depart)];
        rouge[size_t(depart)] = 0;
        c.sommeR += r0;
        c.sommeXR += double(depart % w) * r0;
        c.sommeYR += double(depart / w) * r0;
        c.pixels = 1;
        while (!pile.empty()) {
            const int64_t i = pile.back();
            pile.pop_back();
            const int x = int(i % w);
            const int64_t voisins[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, i >= w ? i - w : -1,
                                        i + w < int64_t(rouge.size()) ? i + w : -1};
            for (const int64_t v : voisins) {
                if (v < 0 || rouge[size_t(v)] == 0) continue;
                const uint8_t r = rouge[size_t(v)];
                rouge[size_t(v)] = 0;
                c.sommeR += r;
                c.sommeXR += double(v % w) * r;
                c.sommeYR += double(v / w) * r;
                ++c.pixels;
                pile.push_back(v);
            }
        }
        if (c.pixels > 1) resultat.push_back(c);
    }
    std::stable_sort(resultat.begin(), resultat.end(),
                     [](const ComposanteDefaut& a, const ComposanteDefaut& b) { return a.sommeR > b.sommeR; });
    return resultat;
}

}  // namespace vantorel

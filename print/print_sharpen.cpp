// Print sharpening, streamed over rows: the luminance and row-blurred rows
// live in rings of 2r + 1 rows, each column blur feeds the final step of its
// row at once. The same single-precision operations, in the same order, as
// the whole-plane definition: the bytes do not depend on the streaming.

#include "print/print_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel::print {

namespace {

void accentuationLuminance(const QRgb* source, float* l, int largeur) {
    for (int x = 0; x < largeur; ++x) {
        const uint32_t p = source[x];
        const float r = float((p >> 16) & 0xffu), g = float((p >> 8) & 0xffu), b = float(p & 0xffu);
        l[x] = 0.299f * r + 0.587f * g + 0.114f * b;
    }
}

template <int R>
void accentuationLigne(const float* l, float* flou, int largeur, float poids) {
    auto bord = [&](int x) {
        float somme = 0;
        for (int k = -R; k <= R; ++k) somme += l[std::clamp(x + k, 0, largeur - 1)] * poids;
        flou[x] = somme;
    };
    for (int x = 0; x < R; ++x) bord(x);
    for (int x = R; x < largeur - R; ++x) {
        float somme = 0;
        for (int k = -R; k <= R; ++k) somme += l[x + k] * poids;
        flou[x] = somme;
    }
    for (int x = std::max(largeur - R, R); x < largeur; ++x) bord(x);
}

template <int R>
void accentuationColonneEtSortie(const float* const* lignes, const float* l, QRgb* pixels, int largeur, float poids,
                                 float quantite) {
    for (int x = 0; x < largeur; ++x) {
        float somme = 0;
        for (int k = 0; k < 2 * R + 1; ++k) somme += lignes[k][x] * poids;
        const float d = quantite * (l[x] - somme);
        const uint32_t p = pixels[x];
        const float r = std::clamp(float((p >> 16) & 0xffu) + d, 0.0f, 255.0f);
        const float g = std::clamp(float((p >> 8) & 0xffu) + d, 0.0f, 255.0f);
        const float b = std::clamp(float(p & 0xffu) + d, 0.0f, 255.0f);
        pixels[x] = (p & 0xff000000u) | (uint32_t(int(r)) << 16) | (uint32_t(int(g)) << 8) | uint32_t(int(b));
    }
}

template <int R>
void accentuationImage(QImage& travail, float quantite) {
    constexpr int kLignes = 2 * R + 1;
    const int largeur = travail.width(), hauteur = travail.height();
    const float poids = 1.0f / float(kLignes);
    // Rings of rows by source row modulo 2r + 1; the output row y is written
    // in place once row y + r is in, after every read of its source pixels.
    std::vector<float> lums(std::size_t(kLignes) * largeur), flous(std::size_t(kLignes) * largeur);
    auto fente = [&](int y) { return std::size_t(std::clamp(y, 0, hauteur - 1) % kLignes) * largeur; };
    auto sortie = [&](int y) {
        const float* lignes[kLignes];
        for (int k = 0; k < kLignes; ++k) lignes[k] = flous.data() + fente(y - R + k);
        QRgb* ligne = reinterpret_cast<QRgb*>(travail.scanLine(y));
        accentuationColonneEtSortie<R>(lignes, lums.data() + fente(y), ligne, largeur, poids, quantite);
    };
    for (int i = 0; i < hauteur; ++i) {
        const std::size_t f = fente(i);
        const QRgb* source = reinterpret_cast<const QRgb*>(travail.constScanLine(i));
        accentuationLuminance(source, lums.data() + f, largeur);
        accentuationLigne<R>(lums.data() + f, flous.data() + f, largeur, poids);
        if (i >= R) sortie(i - R);
    }
    for (int y = std::max(hauteur - R, 0); y < hauteur; ++y) sortie(y);
}

}  // namespace

void sharpenForPrint(QImage& image, int strength, int dpi) {
    if (strength < 1 || image.isNull()) return;
    const int rayon = std::clamp(int(std::lround(double(dpi) / 300.0)), 1, 3);
    const float quantite = float(std::min(strength, 100)) / 100.0f * 1.2f;
    if (image.width() <= 2 * rayon || image.height() <= 2 * rayon) return;
    const QImage::Format entree = image.format();
    // RGB32 pixels are ARGB32 ones of alpha 255 (Qt stores them so): both
    // are sharpened in place, the same bytes as through a converted copy.
    const bool enPlace = entree == QImage::Format_ARGB32 || entree == QImage::Format_RGB32;
    QImage converti = enPlace ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    QImage& travail = enPlace ? image : converti;
    if (travail.isNull()) return;
    switch (rayon) {
        case 1: accentuationImage<1>(travail, quantite); break;
        case 2: accentuationImage<2>(travail, quantite); break;
        default: accentuationImage<3>(travail, quantite); break;
    }
    if (!enPlace) image = converti.convertToFormat(entree);
}

}  // namespace vantorel::print

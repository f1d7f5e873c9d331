/*
 * Turns a face mesh into clicks for the segmenter and merges the masks of up to two passes into
 * one plane of the image's size. The face frame gives the scale and axes for placing both the
 * clicks and the head crop. Clicks start in image pixels, then are scaled to the encoding's size
 * for the whole-image pass or shifted to the crop's corner for the crop pass. The crop pass runs
 * second because it merges into whatever the first one left.
 */
#include "ai/cheveux.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vantorel::ai {
namespace {

// Returns false so that a caller can set the message and fail in one return statement.
bool echecCheveux(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

// The signs are tested before the product, so a negative size cannot become a huge size_t. A
// default, empty plane fails, which masqueCheveux uses to tell that it has no mask yet.
bool planCheveuxCoherent(const PlanF32& p, int canaux) {
    return p.width > 0 && p.height > 0 && p.channels == canaux &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(canaux);
}

struct PointCheveux {
    double x = 0, y = 0;
};
// The mesh is a flat array with three values per point, of which the first two are read: point 10
// is at indices 30 and 31. The highest point used here, 454, needs at least 1364 values.
PointCheveux pointCheveux(const Visage& v, int n) { return {v.points[std::size_t(3 * n)], v.points[std::size_t(3 * n + 1)]}; }

// The face frame: height H (at least 1), unit up vector and the unit vector
// towards the person's left cheek.
struct RepereCheveux {
    double h = 1;
    PointCheveux haut, gauche;
};
RepereCheveux repereCheveux(const Visage& v) {
    const PointCheveux p10 = pointCheveux(v, 10), p152 = pointCheveux(v, 152);
    RepereCheveux r;
    // The floor of 1 avoids a division by zero. If points 10 and 152 coincide, both axes become
    // zero and the clicks fall on their base points.
    r.h = std::max(std::hypot(p10.x - p152.x, p10.y - p152.y), 1.0);
    r.haut = {(p10.x - p152.x) / r.h, (p10.y - p152.y) / r.h};
    const PointCheveux a = pointCheveux(v, 234), b = pointCheveux(v, 454);
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Of the two perpendiculars to the up vector, the sign of this cross product picks the one
    // pointing from point 234 towards 454. For an upright face, up is (0,-1); with 454 to the
    // right of 234 the product is positive and the result is (1,0).
    if (r.haut.x * dy - r.haut.y * dx >= 0)
        r.gauche = {-r.haut.y, r.haut.x};
    else
        r.gauche = {r.haut.y, -r.haut.x};
    return r;
}

double msCheveuxDepuis(std::chrono::steady_clock::time_point t) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t).count()) /
           1e6;
}

// Bilinear resampling of one channel at the target's centres, clamped.
PlanF32 reechantillonnerCheveux(const PlanF32& s, int largeur, int hauteur) {
    PlanF32 d;
    d.width = largeur;
    d.height = hauteur;
    d.channels = 1;
    d.data.resize(std::size_t(largeur) * std::size_t(hauteur));
    // Gives the two source indices and the blend weight for target index i. Going from 2 samples
    // to 4, i = 1 lands at 0.25, between samples 0 and 1, while i = 3 lands at 1.25, is clamped to
    // 1 and reads the last sample alone.
    auto prise = [](int i, int n, int m, int* a, int* b, float* f) {
        const double p = std::clamp((i + 0.5) * m / n - 0.5, 0.0, double(m - 1));
        *a = int(p);
        *b = std::min(*a + 1, m - 1);
        *f = float(p - *a);
    };
    const std::size_t nx = std::size_t(largeur);
    std::vector<int> x0(nx), x1(nx);
    std::vector<float> fx(nx);
    // Column positions are the same for all rows, so they are computed once.
    for (int x = 0; x < largeur; ++x) prise(x, largeur, s.width, &x0[std::size_t(x)], &x1[std::size_t(x)], &fx[std::size_t(x)]);
    for (int y = 0; y < hauteur; ++y) {
        int y0, y1;
        float fy;
        prise(y, hauteur, s.height, &y0, &y1, &fy);
        const float* a = s.data.data() + std::size_t(y0) * std::size_t(s.width);
        const float* b = s.data.data() + std::size_t(y1) * std::size_t(s.width);
        float* o = d.data.data() + std::size_t(y) * std::size_t(largeur);
        for (int x = 0; x < largeur; ++x) {
            const std::size_t i = std::size_t(x0[std::size_t(x)]), j = std::size_t(x1[std::size_t(x)]);
            const float f = fx[std::size_t(x)];
            const float haut = a[i] + f * (a[j] - a[i]), bas = b[i] + f * (b[j] - b[i]);
            o[x] = haut + fy * (bas - haut);
        }
    }
    return d;
}

}  // namespace

// Offsets are fractions of the face height along the face's own axes, so they follow its size and
// tilt. With a height of 200 and point 10 at (100,80) on an upright face, the first click is at
// (100,50).
std::vector<PointDeSelection> amorcesCheveux(const Visage& visage, bool cheveuxLongs) {
    const RepereCheveux r = repereCheveux(visage);
    const double h = r.h;
    std::vector<PointDeSelection> p;
    auto ajouter = [&](PointCheveux base, double versHaut, double versGauche, bool inclus) {
        p.push_back({float(base.x + versHaut * h * r.haut.x + versGauche * h * r.gauche.x),
                     float(base.y + versHaut * h * r.haut.y + versGauche * h * r.gauche.y), inclus, 0});
    };
    const PointCheveux front = pointCheveux(visage, 10);
    ajouter(front, 0.15, 0, true);
    ajouter(front, 0.12, 0.3, true);
    ajouter(front, 0.12, -0.3, true);
    if (cheveuxLongs) {
        // The opposite signs push these two clicks apart along the side axis, away from the face.
        ajouter(pointCheveux(visage, 93), 0, -0.18, true);
        ajouter(pointCheveux(visage, 323), 0, 0.18, true);
    }
    for (int n : {9, 1, 152, 50, 280}) ajouter(pointCheveux(visage, n), 0, 0, false);
    return p;
}

bool masqueCheveux(Segmenteur& segmenteur, const PlanF32& image, const Visage& visage, const ImageEncodee* encodage,
                   const OptionsCheveux& options, MasqueCheveux* sortie, std::string* erreur) {
    if (sortie == nullptr) return echecCheveux(erreur, "sortie nulle");
    *sortie = MasqueCheveux{};
    if (!planCheveuxCoherent(image, 3)) return echecCheveux(erreur, "image source incoherente (RGB attendu)");
    if (encodage == nullptr && !options.recadrerTete)
        return echecCheveux(erreur, "ni encodage de l'image ni recadrage de la tete : rien a decoder");
    if (encodage != nullptr && (encodage->largeurOrigine() <= 0 || encodage->hauteurOrigine() <= 0))
        return echecCheveux(erreur, "l'encodage SAM fourni est vide");
    // The long-hair clicks go to the whole-image pass only; the crop pass keeps the short set.
    std::vector<PointDeSelection> base = amorcesCheveux(visage, false);
    std::vector<PointDeSelection> entiere = amorcesCheveux(visage, options.cheveuxLongs);

    PlanF32 masque;
    if (encodage != nullptr) {
        // The encoding may come from a resized copy of the image: for a width of 4000 encoded at
        // 1000, a click at x = 2000 moves to 500.
        const float sx = float(encodage->largeurOrigine()) / float(image.width);
        const float sy = float(encodage->hauteurOrigine()) / float(image.height);
        for (PointDeSelection& p : entiere) p.x *= sx, p.y *= sy;
        MasqueSelection m;
        const auto t = std::chrono::steady_clock::now();
        if (!segmenteur.segmenter(*encodage, entiere, &m, erreur)) return false;
        sortie->msSegmentation += msCheveuxDepuis(t);
        // This score is only reported; scoreMinimal applies to the crop pass.
        sortie->scoreImage = m.score;
        // The merge works pixel by pixel, so a mask of another size is first resampled to the
        // image.
        if (m.masque.width == image.width && m.masque.height == image.height)
            masque = std::move(m.masque);
        else if (planCheveuxCoherent(m.masque, 1))
            masque = reechantillonnerCheveux(m.masque, image.width, image.height);
    }
    if (options.recadrerTete) {
        const RepereCheveux r = repereCheveux(visage);
        const PointCheveux p10 = pointCheveux(visage, 10), p152 = pointCheveux(visage, 152);
        // The square is centred between points 10 and 152, then moved along the up axis. With a
        // height of 200, a size factor of 2, an offset of 0.1 and an upright face centred at
        // (300,300), the side is 400 and the corner (100,80).
        const double s = std::max(double(options.tailleRecadrage) * r.h, 8.0);
        const long n = std::lround(s);
        const long gauche = std::lround(0.5 * (p10.x + p152.x) + options.decalageRecadrage * r.h * r.haut.x - s / 2);
        const long haut = std::lround(0.5 * (p10.y + p152.y) + options.decalageRecadrage * r.h * r.haut.y - s / 2);
        PlanF32 recadre;
        recadre.width = recadre.height = int32_t(n);
        recadre.channels = 3;
        recadre.data.assign(std::size_t(n) * std::size_t(n) * 3, 0.0f);
        // Parts of the square outside the image stay black. With a left edge of -50, image column
        // 0 lands in crop column 50. The x0 < x1 test stops a crop lying wholly beside the image
        // from giving a negative copy length.
        const long x0 = std::max(gauche, 0L), x1 = std::min(gauche + n, long(image.width));
        for (long y = std::max(haut, 0L); y < std::min(haut + n, long(image.height)) && x0 < x1; ++y)
            std::copy_n(image.data.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x0)) * 3,
                        std::size_t(x1 - x0) * 3,
                        recadre.data.data() + (std::size_t(y - haut) * std::size_t(n) + std::size_t(x0 - gauche)) * 3);
        // The crop is not rescaled, so a shift is enough.
        for (PointDeSelection& p : base) p.x -= float(gauche), p.y -= float(haut);
        auto t = std::chrono::steady_clock::now();
        std::unique_ptr<ImageEncodee> e = segmenteur.encoder(recadre, erreur);
        sortie->msEncodage = msCheveuxDepuis(t);
        if (!e) return false;
        MasqueSelection m;
        t = std::chrono::steady_clock::now();
        if (!segmenteur.segmenter(*e, base, &m, erreur)) return false;
        sortie->msSegmentation += msCheveuxDepuis(t);
        sortie->scoreRecadrage = m.score;
        // Without a mask from the first pass, a zero plane is the merge base. A crop scoring too
        // low then still gives success, with an empty selection.
        if (!planCheveuxCoherent(masque, 1)) {
            masque = PlanF32{image.width, image.height, 1, {}};
            masque.data.assign(std::size_t(image.width) * std::size_t(image.height), 0.0f);
        }
        if (m.score >= options.scoreMinimal && planCheveuxCoherent(m.masque, 1)) {
            const long mx0 = std::max(gauche, 0L), mx1 = std::min(gauche + m.masque.width, long(image.width));
            const long my1 = std::min(haut + m.masque.height, long(image.height));
            for (long y = std::max(haut, 0L); y < my1; ++y) {
                const float* src = m.masque.data.data() + std::size_t(y - haut) * std::size_t(m.masque.width);
                float* dst = masque.data.data() + std::size_t(y) * std::size_t(image.width);
                // The maximum lets the crop add hair to the first mask but not remove any.
                for (long x = mx0; x < mx1; ++x) dst[x] = std::max(dst[x], src[x - gauche]);
            }
        }
    }
    sortie->masque = std::move(masque);
    // Without the crop pass no zero plane is made, so an unusable whole-image mask makes this
    // false.
    return planCheveuxCoherent(sortie->masque, 1);
}

SegmenteurCheveuxSam::SegmenteurCheveuxSam(std::shared_ptr<Segmenteur> segmenteur)
    : segmenteur_(std::move(segmenteur)) {}

bool SegmenteurCheveuxSam::masqueCheveux(const PlanF32& rgb, const Visage& visage, const OptionsCheveux& options,
                                          MasqueCheveux* sortie, std::string* erreur) {
    // A null selector is accepted at construction and reported here, where the output must be
    // reset by hand because the free function is not reached.
    if (!segmenteur_) {
        if (sortie != nullptr) *sortie = MasqueCheveux{};
        return echecCheveux(erreur, messageModeleSelectionAbsent());
    }
    // The ai:: prefix is needed: the plain name would find this member instead of the free
    // function. With no encoding passed, options.recadrerTete must be set or the call fails.
    return ai::masqueCheveux(*segmenteur_, rgb, visage, nullptr, options, sortie, erreur);
}

}  // namespace vantorel::ai

/*
 * Turns the points of a face mesh into one-channel coverage masks of the image's size, and takes a
 * few measures from the same points. Index lists pick the mesh points that form an outline, the
 * outline becomes a polygon, and one antialiased rasteriser turns it into values from 0 to 1.
 * Composite regions are then made pixel by pixel with min, max or clamped difference. Planes that
 * do not fit together give an empty plane, which is distinct from a full-size plane of zeros. The
 * code keeps no changing state, but the order of the index lists is part of its logic.
 */
#include "ai/face_regions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vantorel::ai {

namespace {

using Polygone = std::vector<std::pair<float, float>>;

struct PointRegion {
    float x = 0;
    float y = 0;
};

// n must lie in 0..477, as the index is not checked. The depth at 3n + 2 is ignored.
PointRegion pointRegion(const Visage& v, int n) {
    return {v.points[std::size_t(3 * n)], v.points[std::size_t(3 * n + 1)]};
}

float distanceRegion(PointRegion a, PointRegion b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Guards the raw indexing elsewhere: the data size must match the dimensions exactly, and an empty
// plane does not pass.
bool planRegionCoherent(const PlanF32& p) {
    return p.width > 0 && p.height > 0 && p.channels > 0 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.channels);
}

bool masquesCompatibles(const PlanF32& a, const PlanF32& b) {
    return planRegionCoherent(a) && planRegionCoherent(b) && a.channels == 1 && b.channels == 1 &&
           a.width == b.width && a.height == b.height;
}

PlanF32 masqueNulRegion(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    PlanF32 m;
    m.width = width;
    m.height = height;
    m.channels = 1;
    m.data.assign(std::size_t(width) * std::size_t(height), 0.f);
    return m;
}

// Leaves both inputs untouched and allocates the result; f receives the value of a first, which
// matters for the difference.
template <typename F>
PlanF32 combinerMasques(const PlanF32& a, const PlanF32& b, F f) {
    if (!masquesCompatibles(a, b)) return {};
    PlanF32 r;
    r.width = a.width;
    r.height = a.height;
    r.channels = 1;
    r.data.reserve(a.data.size());
    for (std::size_t i = 0; i < a.data.size(); ++i) r.data.push_back(f(a.data[i], b.data[i]));
    return r;
}

// The same combination written into a, which becomes the empty plane when
// the two do not fit; saves a plane of the image's size.
template <typename F>
void combinerDans(PlanF32& a, const PlanF32& b, F f) {
    if (!masquesCompatibles(a, b)) {
        a = {};
        return;
    }
    for (std::size_t i = 0; i < a.data.size(); ++i) a.data[i] = f(a.data[i], b.data[i]);
}

float maxRegion(float x, float y) { return std::max(x, y); }
float minRegion(float x, float y) { return std::min(x, y); }
// Clamped at 0, so subtracting a mask where the first one is weaker leaves no negative coverage.
float differenceRegion(float x, float y) { return std::max(x - y, 0.f); }

Polygone polygoneDeListe(const Visage& v, const std::vector<int>& indices) {
    Polygone p;
    p.reserve(indices.size());
    for (int n : indices) {
        const PointRegion q = pointRegion(v, n);
        p.emplace_back(q.x, q.y);
    }
    return p;
}

// Face frame: height H = |P10 - P152| (at least 1) and up = (P10 - P152) / H.
struct RepereVisage {
    float hauteur = 1;
    float ux = 0;
    float uy = 0;
};

// With P10 at (100, 50) and P152 at (100, 250), the height is 200 and up is (0, -1), since y grows
// downwards. The floor of 1 avoids a division by zero; points closer than one pixel give an up
// vector shorter than 1.
RepereVisage repereVisage(const Visage& v) {
    const PointRegion haut = pointRegion(v, 10), menton = pointRegion(v, 152);
    const float dx = haut.x - menton.x, dy = haut.y - menton.y;
    RepereVisage r;
    r.hauteur = std::max(std::hypot(dx, dy), 1.f);
    r.ux = dx / r.hauteur;
    r.uy = dy / r.hauteur;
    return r;
}

PlanF32 disqueIris(const Visage& v, const std::vector<int>& indices, int width, int height) {
    const PointRegion c = pointRegion(v, indices[0]);
    float somme = 0;
    // The first index is the centre and the rest lie on the rim, so the radius is their mean
    // distance. The list needs at least two entries, or the division below is by zero.
    for (std::size_t i = 1; i < indices.size(); ++i) somme += distanceRegion(c, pointRegion(v, indices[i]));
    const float rayon = somme / float(indices.size() - 1);
    constexpr int kCotes = 96;
    Polygone disque;
    disque.reserve(kCotes);
    for (int i = 0; i < kCotes; ++i) {
        const double a = double(i) * 2.0 * M_PI / kCotes;
        disque.emplace_back(c.x + rayon * float(std::cos(a)), c.y + rayon * float(std::sin(a)));
    }
    return rasteriserPolygone(disque, width, height);
}

PlanF32 ovaleEtendu(const Visage& v, int width, int height, float extension) {
    Polygone p = polygoneDeListe(v, indicesDeRegion(RegionVisage::OvaleVisage));
    if (extension > 0.f) {
        const PointRegion haut = pointRegion(v, 10), menton = pointRegion(v, 152);
        const float Dx = extension * (haut.x - menton.x), Dy = extension * (haut.y - menton.y);
        for (std::size_t k = 0; k < p.size(); ++k) {
            // Relies on the oval list having 36 points and starting at point 10. Positions 28..35
            // and 0..8 become l = 0..16, an arc over the forehead with point 10 in its middle at l
            // = 8; the rest of the outline stays in place.
            const int l = int((k + 8) % p.size());
            if (l > 16) continue;
            // The shift fades from full at the top to nothing at both ends of the arc, so the
            // outline has no step. With an extension of 0.2 and a face 200 pixels high, point 10
            // rises by 40 pixels and the point at l = 4 by about 28.
            const float s = float(std::sin(double(l) * M_PI / 16.0));
            p[k].first += Dx * s;
            p[k].second += Dy * s;
        }
    }
    return rasteriserPolygone(p, width, height);
}

// Crescent under one eye: the lower lid moved 1.5 % of the face height
// towards the chin, then back along it a further 7.5 % sin(j pi / 8) lower.
Polygone croissantCerne(const Visage& v, const std::vector<int>& oeil, const RepereVisage& r) {
    Polygone p;
    p.reserve(18);
    const float h = r.hauteur;
    // The first nine entries of an eye list run along the lower lid from corner to corner.
    // Subtracting the up vector moves them towards the chin.
    for (int j = 0; j < 9; ++j) {
        const PointRegion q = pointRegion(v, oeil[std::size_t(j)]);
        p.emplace_back(q.x - 0.015f * h * r.ux, q.y - 0.015f * h * r.uy);
    }
    // Walking back in reverse order closes the outline without crossing it. For a height of 200
    // the crescent runs from 3 to 18 pixels below the lid at j = 4, and narrows to nothing at the
    // corners, where the sine is 0.
    for (int j = 8; j >= 0; --j) {
        const PointRegion q = pointRegion(v, oeil[std::size_t(j)]);
        const float d = (0.015f + 0.075f * float(std::sin(double(j) * M_PI / 8.0))) * h;
        p.emplace_back(q.x - d * r.ux, q.y - d * r.uy);
    }
    return p;
}

// Each outline list is in drawing order, with consecutive points joined and the last joined to the
// first. Reordering one changes the shape that is filled.
const std::vector<int> kSourcilDroit = {46, 53, 52, 65, 55, 107, 66, 105, 63, 70};
const std::vector<int> kSourcilGauche = {276, 283, 282, 295, 285, 336, 296, 334, 293, 300};
// The first nine entries must remain the lower lid, as the under-eye crescents are built from
// them; the same holds for the left eye.
const std::vector<int> kOeilDroit = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
const std::vector<int> kOeilGauche = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
// The centre comes first and the rim points follow, as the disc construction expects; this is not
// an outline to be filled directly.
const std::vector<int> kIrisDroit = {468, 469, 470, 471, 472};
const std::vector<int> kIrisGauche = {473, 474, 475, 476, 477};
const std::vector<int> kLevres = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375,
                                  291, 409, 270, 269, 267, 0, 37, 39, 40, 185};
// The forehead extension counts positions from the first entry, so point 10 must stay in front and
// the spacing of the list must be kept.
const std::vector<int> kOvale = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                 397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                 172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const std::vector<int> kInterieurLevres = {78, 95, 88, 178, 87, 14, 317, 402, 318, 324,
                                           308, 415, 310, 311, 312, 13, 82, 81, 80, 191};

}  // namespace

const char* nomDeRegion(RegionVisage region) {
    switch (region) {
        case RegionVisage::SourcilDroit:
            return "sourcil droit";
        case RegionVisage::SourcilGauche:
            return "sourcil gauche";
        case RegionVisage::OeilDroit:
            return "oeil droit";
        case RegionVisage::OeilGauche:
            return "oeil gauche";
        case RegionVisage::IrisDroit:
            return "iris droit";
        case RegionVisage::IrisGauche:
            return "iris gauche";
        case RegionVisage::Levres:
            return "levres";
        case RegionVisage::OvaleVisage:
            return "ovale du visage";
    }
    return "region inconnue";
}

// The reference is to a list that lives as long as the program, so callers need not copy it.
const std::vector<int>& indicesDeRegion(RegionVisage region) {
    switch (region) {
        case RegionVisage::SourcilDroit:
            return kSourcilDroit;
        case RegionVisage::SourcilGauche:
            return kSourcilGauche;
        case RegionVisage::OeilDroit:
            return kOeilDroit;
        case RegionVisage::OeilGauche:
            return kOeilGauche;
        case RegionVisage::IrisDroit:
            return kIrisDroit;
        case RegionVisage::IrisGauche:
            return kIrisGauche;
        case RegionVisage::Levres:
            return kLevres;
        // The oval also serves as the answer for a value outside the enumeration.
        case RegionVisage::OvaleVisage:
            break;
    }
    return kOvale;
}

const std::vector<int>& indicesInterieurDesLevres() { return kInterieurLevres; }

// Scans 16 sub-rows per pixel row and fills between pairs of edge crossings, the even-odd rule.
// Coverage is sampled vertically in sixteenths but measured exactly along x. Fewer than three
// points or a non-finite coordinate give a mask of zeros, and a size below 1 an empty plane.
PlanF32 rasteriserPolygone(const std::vector<std::pair<float, float>>& polygone, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    PlanF32 m = masqueNulRegion(width, height);
    const std::size_t n = polygone.size();
    if (n < 3) return m;
    double yMin = std::numeric_limits<double>::infinity(), yMax = -yMin;
    for (const auto& [x, y] : polygone) {
        if (!std::isfinite(x) || !std::isfinite(y)) return m;
        yMin = std::min(yMin, double(y));
        yMax = std::max(yMax, double(y));
    }
    // Rows are clamped to the mask while still in double, because converting a far-off coordinate
    // to int first could overflow.
    const double premiere = std::max(std::floor(yMin), 0.0);
    const double derniere = std::min(double(height - 1), std::ceil(yMax));
    // The polygon lies wholly above or below the mask.
    if (derniere < premiere) return m;
    // Crossings and coverage in double: vertices may lie far outside the mask.
    std::vector<double> xs;
    xs.reserve(n);
    for (int i = int(premiere); i <= int(derniere); ++i) {
        float* ligne = m.data.data() + std::size_t(i) * std::size_t(width);
        for (int k = 0; k < 16; ++k) {
            const double y = double(i) + (double(k) + 0.5) / 16.0;
            xs.clear();
            for (std::size_t j = 0; j < n; ++j) {
                const double xj = polygone[j].first, yj = polygone[j].second;
                const double xk = polygone[(j + 1) % n].first, yk = polygone[(j + 1) % n].second;
                // The strict comparison on both ends counts a vertex shared by two edges once
                // where the outline passes through it, and skips horizontal edges, so the divisor
                // is never 0. A closed outline thus gives an even number of crossings.
                if ((yj > y) != (yk > y)) xs.push_back(xj + (y - yj) / (yk - yj) * (xk - xj));
            }
            std::sort(xs.begin(), xs.end());
            // Where an outline overlaps itself, a doubly covered stretch falls between pairs and
            // stays unfilled.
            for (std::size_t q = 0; q + 1 < xs.size(); q += 2) {
                const double a = std::max(xs[q], 0.0), b = std::min(xs[q + 1], double(width));
                if (!(b > a)) continue;
                const int fin = std::min(int(std::ceil(b)), width);
                for (int p = int(std::floor(a)); p < fin; ++p) {
                    // A span from 2.25 to 4 adds 0.75 / 16 to pixel 2 and 1 / 16 to pixel 3; over
                    // all 16 sub-rows they reach 0.75 and 1.
                    const double c = (std::min(double(p + 1), b) - std::max(double(p), a)) / 16.0;
                    if (c > 0) ligne[p] += float(c);
                }
            }
        }
        // Sums of float sixteenths may round slightly past 1.
        for (int p = 0; p < width; ++p) ligne[p] = std::min(ligne[p], 1.f);
    }
    return m;
}

// The extension acts on the face oval alone; other regions ignore it.
PlanF32 masqueDeRegion(const Visage& visage, RegionVisage region, int width, int height, float extension) {
    switch (region) {
        case RegionVisage::IrisDroit:
        case RegionVisage::IrisGauche: {
            PlanF32 disque = disqueIris(visage, indicesDeRegion(region), width, height);
            const RegionVisage oeil =
                region == RegionVisage::IrisDroit ? RegionVisage::OeilDroit : RegionVisage::OeilGauche;
            // The disc is a full circle, so taking the minimum with the eye outline removes the
            // part hidden behind the eyelids.
            combinerDans(disque, rasteriserPolygone(polygoneDeListe(visage, indicesDeRegion(oeil)), width, height),
                         minRegion);
            return disque;
        }
        case RegionVisage::Levres: {
            PlanF32 levres = rasteriserPolygone(polygoneDeListe(visage, indicesDeRegion(region)), width, height);
            // Removes the mouth opening, leaving the lips as a ring.
            combinerDans(levres,
                         rasteriserPolygone(polygoneDeListe(visage, indicesInterieurDesLevres()), width, height),
                         differenceRegion);
            return levres;
        }
        case RegionVisage::OvaleVisage:
            return ovaleEtendu(visage, width, height, extension);
        default:
            return rasteriserPolygone(polygoneDeListe(visage, indicesDeRegion(region)), width, height);
    }
}

PlanF32 soustraireMasques(const PlanF32& a, const PlanF32& b) {
    return combinerMasques(a, b, differenceRegion);
}

PlanF32 unirMasques(const PlanF32& a, const PlanF32& b) {
    return combinerMasques(a, b, maxRegion);
}

// The gap between the inner lips over the inner mouth width, a ratio that does not depend on the
// size of the face. A zero width gives 0 instead of a division by zero.
float ouvertureBouche(const Visage& visage) {
    const float w = distanceRegion(pointRegion(visage, 78), pointRegion(visage, 308));
    const float o = distanceRegion(pointRegion(visage, 13), pointRegion(visage, 14));
    return w > 0.f ? o / w : 0.f;
}

bool boucheOuverte(const Visage& visage) {
    const float w = distanceRegion(pointRegion(visage, 78), pointRegion(visage, 308));
    // For a mouth 50 pixels wide, a gap of 5 gives 0.1 and counts as open, while a gap of 3 gives
    // 0.06 and counts as closed.
    return w > 0.f && ouvertureBouche(visage) >= 0.08f;
}

PlanF32 masqueDents(const Visage& visage, int width, int height) {
    // A closed mouth still yields a plane of the requested size, so it can be combined with other
    // masks.
    if (!boucheOuverte(visage)) return masqueNulRegion(width, height);
    // The whole mouth opening is filled from the mesh; pixel colours are not consulted.
    return rasteriserPolygone(polygoneDeListe(visage, indicesInterieurDesLevres()), width, height);
}

PlanF32 masqueCernes(const Visage& visage, int width, int height) {
    const RepereVisage r = repereVisage(visage);
    PlanF32 m = rasteriserPolygone(croissantCerne(visage, kOeilDroit, r), width, height);
    // The maximum keeps values within 0..1 should the two crescents overlap, where a sum would
    // not.
    combinerDans(m, rasteriserPolygone(croissantCerne(visage, kOeilGauche, r), width, height), maxRegion);
    return m;
}

// Returns the share, from 0 to 1, of iris pixels that look red, both eyes counted together. A
// plane that is inconsistent or does not have three channels gives 0.
float rougeurIris(const PlanF32& rgb, const Visage& visage) {
    if (!planRegionCoherent(rgb) || rgb.channels != 3) return 0.f;
    PlanF32 iris = masqueDeRegion(visage, RegionVisage::IrisDroit, rgb.width, rgb.height);
    combinerDans(iris, masqueDeRegion(visage, RegionVisage::IrisGauche, rgb.width, rgb.height), maxRegion);
    if (!planRegionCoherent(iris)) return 0.f;
    std::size_t n = 0, rouges = 0;
    for (std::size_t i = 0; i < iris.data.size(); ++i) {
        // Keeps pixels more than half covered, which drops the blended rim; the negated test would
        // also reject a NaN.
        if (!(iris.data[i] > 0.5f)) continue;
        ++n;
        // The mask has the image's width and height, so mask pixel i starts at value 3i of the
        // interleaved colours.
        const float* p = rgb.data.data() + 3 * i;
        // The floor on red leaves out dark pixels, where small differences make large ratios.
        // (0.5, 0.3, 0.2) counts, as 0.5 exceeds 0.42; (0.5, 0.4, 0.2) does not, as the bar is
        // 0.56.
        if (p[0] > 0.15f && p[0] > 1.4f * std::max(p[1], p[2])) ++rouges;
    }
    // No pixel qualifies when the eyes are shut or lie outside the image; the result is then 0.
    return n == 0 ? 0.f : float(double(rouges) / double(n));
}

}  // namespace vantorel::ai

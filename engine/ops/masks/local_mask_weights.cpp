/*
 * Computes a local mask as a plane of one weight per pixel. preparerMasque turns the settings into
 * clamped floats, brush grids and a depth map; poidsLigne then fills each row, through a tight
 * loop for simple shapes and through poidsMasque for the rest; affinerPlan finally moves and
 * softens the edge. The preparation points into the mask's dab lists and raster, so the mask must
 * outlive it unchanged. Cancellation is polled between rows and bundles, and a cancelled run
 * reports failure because its plane is incomplete.
 */
#include "engine/ops/masks/local_mask_weights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compute/box_filter.h"
#include "engine/compute/colour.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/carte_flou.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace masque_detail {

namespace {

inline float poidsS(float t) { return t * t * (3.0f - 2.0f * t); }
inline float poidsClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// S of the clamped position of v between a and b; a hard step when a >= b.
inline float poidsRampe(float v, float a, float b) {
    // The negated test also catches NaN bounds and avoids dividing by zero. Fully hard brushes
    // rely on it, since their inner and outer radii are equal.
    if (!(a < b)) return v < a ? 0.0f : 1.0f;
    return poidsS(poidsClamp01((v - a) / (b - a)));
}

inline float poidsLuma(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

// Saturation and hue (degrees) of a pixel.
inline void poidsTsv(const float* p, float* sat, float* hue) {
    const float v = std::max(p[0], std::max(p[1], p[2]));
    // Chroma is the spread between the largest and smallest channel. Greys keep hue 0 and black
    // keeps saturation 0, which avoids both divisions by zero.
    const float c = v - std::min(p[0], std::min(p[1], p[2]));
    *sat = v > 1e-6f ? c / v : 0.0f;
    float h = 0;
    if (c > 1e-6f) {
        if (v == p[0])
            h = std::fmod((p[1] - p[2]) / c, 6.0f);
        else if (v == p[1])
            h = (p[2] - p[0]) / c + 2.0f;
        else
            h = (p[0] - p[1]) / c + 4.0f;
        h *= 60.0f;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5, hence -30 degrees,
        // stored as 330.
        if (h < 0) h += 360.0f;
    }
    *hue = h;
}

// Tells whether the order of the dabs matters. If none erases and all have full flow and density,
// poidsForme takes a plain maximum; otherwise it must build the stroke up dab by dab.
bool poidsPeint(const std::vector<LocalMask::BrushDab>& dabs) {
    for (const auto& d : dabs)
        if (d.erase || d.flow != 1 || d.density != 1) return true;
    return false;
}

// Dab lists shorter than this are taken whole at every pixel.
constexpr std::size_t kTouchesSansGrille = 16;
// Upper bound on the dab indices stored over all cells, about 4.2 million; poidsGrilleTouches
// coarsens the grid until it fits.
constexpr std::size_t kEntreesGrilleTouchesMax = std::size_t(1) << 22;

// The cells a dab may reach, or none when it must be listed everywhere (a
// number that is not finite, a disc as large as the picture). Its weight is
// nothing unless the float distance is below R, so |dx| < R and
// |dy| < R / hsw; the margins cover the rounding of both sides.
bool poidsCasesTouche(const LocalMask::BrushDab& d, float hsw, int g, int* c0, int* c1, int* r0, int* r1) {
    // This must stay the same radius, with the same floor, as the one in poidsForme. A smaller one
    // here would leave a dab out of cells it still touches and cut its edge along cell borders.
    const float R = float(std::max(std::fabs(d.radius), 1e-4));
    const float x = float(d.x), y = float(d.y);
    if (!std::isfinite(R) || !std::isfinite(x) || !std::isfinite(y) || !(hsw > 0) || !std::isfinite(hsw))
        return false;
    // Vertical distances are scaled by hsw when the weight is computed, so the reach in y is
    // divided by it: on a 3000 x 2000 picture a radius of 0.1 reaches 0.15 of the height.
    const double ex = double(R) * 1.001 + 1e-6, ey = double(R) / double(hsw) * 1.001 + 1e-6;
    if (ex >= 0.5 || ey >= 0.5) return false;
    *c0 = std::clamp(int(std::floor((double(x) - ex) * g)), 0, g - 1);
    *c1 = std::clamp(int(std::floor((double(x) + ex) * g)), 0, g - 1);
    *r0 = std::clamp(int(std::floor((double(y) - ey) * g)), 0, g - 1);
    *r1 = std::clamp(int(std::floor((double(y) + ey) * g)), 0, g - 1);
    return true;
}

std::shared_ptr<const GrilleTouches> poidsGrilleTouches(const std::vector<LocalMask::BrushDab>& dabs, float hsw) {
    // A null grid is a valid answer: poidsForme then walks the whole list.
    if (dabs.size() < kTouchesSansGrille) return nullptr;
    // Cells about the size of the median dab, fewer when the lists would be long.
    std::vector<float> rayons;
    rayons.reserve(dabs.size());
    for (const auto& d : dabs) rayons.push_back(float(std::max(std::fabs(d.radius), 1e-4)));
    // Only the middle element is needed, so a partial ordering is enough. It shuffles a copy of
    // the radii and leaves the dabs in stroke order.
    std::nth_element(rayons.begin(), rayons.begin() + std::ptrdiff_t(rayons.size() / 2), rayons.end());
    const float median = rayons[rayons.size() / 2];
    // Half the inverse radius makes a cell one median diameter wide: a median of 0.05 gives 10
    // cells per side.
    int g = std::isfinite(median) ? std::clamp(int(std::lround(0.5 / median)), 1, 256) : 1;
    // Counts the entries a grid of gg cells per side would store, with a dab that cannot be
    // bounded counted in all gg * gg cells. It has to agree with what parcourir visits.
    auto compter = [&](int gg) {
        std::size_t n = 0;
        int c0, c1, r0, r1;
        for (const auto& d : dabs)
            n += poidsCasesTouche(d, hsw, gg, &c0, &c1, &r0, &r1) ? std::size_t(c1 - c0 + 1) * std::size_t(r1 - r0 + 1)
                                                                    : std::size_t(gg) * gg;
        return n;
    };
    while (g > 1 && compter(g) > kEntreesGrilleTouchesMax) g /= 2;
    auto grille = std::make_shared<GrilleTouches>();
    grille->g = g;
    const std::size_t cases = std::size_t(g) * g;
    grille->debut.assign(cases + 1, 0);
    auto parcourir = [&](const LocalMask::BrushDab& d, auto&& f) {
        // The ranges start as the whole grid, and poidsCasesTouche writes them only when it
        // succeeds. That is why its result can be ignored: an unbounded dab stays listed
        // everywhere.
        int c0 = 0, c1 = g - 1, r0 = 0, r1 = g - 1;
        poidsCasesTouche(d, hsw, g, &c0, &c1, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) f(std::size_t(r) * g + c);
    };
    // Counting one slot ahead lets the running sum turn counts into start offsets: counts 2, 0, 3
    // become 0, 2, 2, 5, and cell k owns the entries from debut[k] up to debut[k + 1].
    for (const auto& d : dabs) parcourir(d, [&](std::size_t k) { ++grille->debut[k + 1]; });
    for (std::size_t k = 1; k <= cases; ++k) grille->debut[k] += grille->debut[k - 1];
    grille->touches.resize(grille->debut.back());
    std::vector<uint32_t> rempli(grille->debut.begin(), grille->debut.end() - 1);
    // Dabs are visited in list order, so each cell keeps its indices ascending. Strokes with
    // erasing or partial flow would change if this order were lost.
    for (std::size_t i = 0; i < dabs.size(); ++i)
        parcourir(dabs[i], [&](std::size_t k) { grille->touches[rempli[k]++] = uint32_t(i); });
    return grille;
}

template <class M>
FormePrete poidsPreparerForme(const M& m) {
    FormePrete f;
    f.type = m.type;
    f.peint = poidsPeint(m.dabs);
    f.x1 = float(m.x1);
    f.y1 = float(m.y1);
    f.u = float(m.x2) - f.x1;
    f.v = float(m.y2) - f.y1;
    // Squared length of the gradient vector (u, v), which turns the dot product in poidsForme into
    // a position between 0 and 1.
    f.l = f.u * f.u + f.v * f.v;
    f.cx = float(m.cx);
    f.cy = float(m.cy);
    f.rx = float(std::max(std::fabs(m.rx), 1e-4));
    f.ry = float(std::max(std::fabs(m.ry), 1e-4));
    // Fraction of the radius that keeps full weight: a feather of 0.3 gives 0.7. Zero or negative
    // feather gives 1, which poidsForme treats as a hard edge.
    f.interieur = m.feather < 0 ? 1.0f : 1.0f - float(std::min(m.feather, 1.0));
    f.lumBas = float(std::clamp(m.lumMin, 0.0, 1.0));
    f.lumHaut = float(std::clamp(m.lumMax, 0.0, 1.0));
    f.lumMarge = float(std::clamp(m.lumFeather, 0.0, 0.5));
    f.teinte = float(std::clamp(m.hueDeg, 0.0, 360.0));
    f.plage = float(std::max(m.hueRange, 1.0));
    // The floor keeps the division by satMin in poidsForme finite, as the floor of 1 does for the
    // hue range.
    f.satMin = float(std::max(m.satMin, 0.001));
    f.dabs = &m.dabs;
    f.raster = &m.raster;
    if (m.type == LocalMask::Type::Raster) f.echantillonneur = std::make_shared<RasterEchantillonneur>(m.raster);
    return f;
}

inline float poidsForme(const FormePrete& f, float hsw, float x, float y, const float* rgb) {
    static const float kNoir[3] = {0, 0, 0};
    const float* p = rgb ? rgb : kNoir;
    switch (f.type) {
        case LocalMask::Type::Linear:
            if (f.l < 1e-12f) return 0.0f;
            // Projects the point onto the gradient: from x1 = 0.2 to x2 = 0.6 on a level line, x =
            // 0.3 gives 0.04 / 0.16 = 0.25. Beyond the ends the weight stays at 0 or 1.
            return poidsClamp01(((x - f.x1) * f.u + (y - f.y1) * f.v) / f.l);
        case LocalMask::Type::Radial: {
            const float ax = (x - f.cx) / f.rx;
            const float ay = (y - f.cy) / f.ry;
            const float d = std::sqrt(ax * ax + ay * ay);
            // A hard ellipse has no transition band, and the formula below would divide by zero.
            if (f.interieur >= 1.0f) return d < f.interieur ? 1.0f : 0.0f;
            return 1.0f - poidsS(poidsClamp01((d - f.interieur) / (1.0f - f.interieur)));
        }
        case LocalMask::Type::Brush: {
            float best = 0, u = 0;
            auto toucher = [&](const LocalMask::BrushDab& dab) {
                const float R = float(std::max(std::fabs(dab.radius), 1e-4));
                const float rin = R * float(std::clamp(dab.hardness, 0.0, 1.0));
                // Radii are fractions of the picture width. Scaling dy by height over width puts
                // both axes in that unit, so dabs are round in pixels.
                const float dx = x - float(dab.x), dy = hsw * (y - float(dab.y));
                const float fo = 1.0f - poidsRampe(std::sqrt(dx * dx + dy * dy), rin, R);
                if (!f.peint) {
                    best = std::max(best, fo);
                } else if (fo > 0) {
                    const float c = float(std::clamp(dab.flow, 0.0, 1.0));
                    if (dab.erase) {
                        u = u * (1.0f - c * fo);
                    } else {
                        const float dd = float(std::clamp(dab.density, 0.0, 1.0));
                        // Moves u part of the way to the density and never lowers it: with flow
                        // 0.5 and density 0.8, two full dabs give 0.4, then 0.6. Erasing instead
                        // scales down whatever has built up so far.
                        if (u < dd) u = u + fo * c * (dd - u);
                    }
                }
            };
            const GrilleTouches* g = f.grilleTouches.get();
            // The grid covers [0, 1) on both axes. Points outside it, or NaN, take the full list,
            // which gives the same weight more slowly.
            if (g != nullptr && x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f) {
                const int col = std::min(int(double(x) * g->g), g->g - 1);
                const int row = std::min(int(double(y) * g->g), g->g - 1);
                const std::size_t k = std::size_t(row) * g->g + col;
                for (uint32_t n = g->debut[k]; n < g->debut[k + 1]; ++n) toucher((*f.dabs)[g->touches[n]]);
            } else {
                for (const auto& dab : *f.dabs) toucher(dab);
            }
            return f.peint ? poidsClamp01(u) : best;
        }
        case LocalMask::Type::Luminance: {
            const float Y = poidsLuma(p);
            // Full weight between the two bounds, with the soft shoulders lying outside them: for
            // 0.3 to 0.7 and a margin of 0.1, a luma of 0.25 gives 0.5.
            return poidsRampe(Y, f.lumBas - f.lumMarge, f.lumBas) * (1.0f - poidsRampe(Y, f.lumHaut, f.lumHaut + f.lumMarge));
        }
        case LocalMask::Type::Color: {
            float sat = 0, hue = 0;
            poidsTsv(p, &sat, &hue);
            float dh = std::fabs(hue - f.teinte);
            // Hue is circular: 350 against 10 differs by 340, which becomes 20.
            if (dh > 180.0f) dh = 360.0f - dh;
            const float th = poidsClamp01(dh / f.plage);
            const float ts = poidsClamp01(sat / f.satMin);
            return (1.0f - poidsS(th)) * poidsS(ts);
        }
        case LocalMask::Type::Raster:
            return f.echantillonneur ? (*f.echantillonneur)(x, y) : sampleRasterMask(*f.raster, x, y);
        default:
            return 0.0f;
    }
}

}  // namespace

PreparationMasque preparerMasque(const LocalMask& mask, int width, int height, const CarteFlou* passee) {
    PreparationMasque p;
    p.forme = poidsPreparerForme(mask);
    p.composants.reserve(mask.components.size());
    for (const auto& c : mask.components) p.composants.push_back(poidsPreparerForme(c));
    p.fenetre = mask.rangeLumMin > 0 || mask.rangeLumMax < 1;
    p.fenetreBas = float(std::clamp(mask.rangeLumMin, 0.0, 1.0));
    p.fenetreHaut = float(std::clamp(mask.rangeLumMax, 0.0, 1.0));
    p.hauteurSurLargeur = width > 0 ? float(height) / float(width) : 1.0f;
    // When components exist, poidsMasque ignores the mask's own shape, so its grid is built only
    // without them.
    if (mask.type == LocalMask::Type::Brush && mask.components.empty())
        p.forme.grilleTouches = poidsGrilleTouches(mask.dabs, p.hauteurSurLargeur);
    for (std::size_t i = 0; i < mask.components.size(); ++i)
        if (mask.components[i].type == LocalMask::Type::Brush)
            p.composants[i].grilleTouches = poidsGrilleTouches(mask.components[i].dabs, p.hauteurSurLargeur);
    if (mask.type != LocalMask::Type::Depth) return p;
    if (carteFlouValide(passee)) {
        // Shares nothing: the caller keeps the map alive for the call.
        p.carte = std::shared_ptr<const CarteFlou>(std::shared_ptr<const CarteFlou>{}, passee);
    } else if (!mask.depth.map.empty()) {
        auto c = chargerCarteFlou(mask.depth.map);
        // A map whose fingerprint differs from the recorded one is dropped. poidsMasque then falls
        // back to poidsForme, which gives 0 for the depth type, before any inversion.
        if (carteFlouValide(c.get()) && (mask.depth.mapHash.empty() || c->empreinte == mask.depth.mapHash))
            p.carte = std::move(c);
    }
    const LocalMask::Depth& d = mask.depth;
    // Bounds given in the wrong order are swapped, so bas never exceeds haut for finite input.
    p.bas = float(std::clamp(std::min(d.min, d.max), 0.0, 1.0));
    p.haut = float(std::clamp(std::max(d.min, d.max), 0.0, 1.0));
    p.marge = float(std::clamp(d.feather, 0.0, 0.5));
    p.volX = float(d.volume.x);
    p.volY = float(d.volume.y);
    p.volR = float(std::clamp(d.volume.radius, 0.0, 2.0));
    const double a = height > 0 && width > 0 ? double(width) / double(height) : 1.0;
    p.aspect = float(a > 0 ? a : 1.0);
    // Picture diagonal with the height as unit. Distances to the volume centre are divided by it,
    // so 1 spans corner to corner whatever the aspect.
    p.diagonale = std::sqrt(p.aspect * p.aspect + 1.0f);
    return p;
}

float poidsMasque(const LocalMask& mask, const PreparationMasque& prep, float x, float y, const float* rgb) {
    float g = 0;
    if (!prep.composants.empty()) {
        // Components are folded in list order from 0, so a leading Sub or Inter has nothing to act
        // on. Adding 0.8 and then subtracting 0.25 gives 0.8 * 0.75 = 0.6. Indices pair each
        // prepared shape with its source component, so both lists must match.
        for (std::size_t i = 0; i < prep.composants.size(); ++i) {
            const auto& c = mask.components[i];
            const float t = poidsForme(prep.composants[i], prep.hauteurSurLargeur, x, y, rgb);
            const float v = c.invert ? 1.0f - t : t;
            switch (c.op) {
                case LocalMask::ComponentOp::Add: g = std::max(g, v); break;
                case LocalMask::ComponentOp::Sub: g = g * (1.0f - v); break;
                case LocalMask::ComponentOp::Inter: g = g * v; break;
            }
        }
        g = poidsClamp01(g);
    } else if (mask.type == LocalMask::Type::Depth && prep.carte) {
        const CarteFlou& c = *prep.carte;
        // Takes the nearest map cell without interpolation. The clamp brings x = 1 back into the
        // last column.
        const int col = std::clamp(int(x * float(c.largeur)), 0, c.largeur - 1);
        const int row = std::clamp(int(y * float(c.hauteur)), 0, c.hauteur - 1);
        const float z = c.profondeurs[std::size_t(row) * std::size_t(c.largeur) + std::size_t(col)];
        // The zero margin has its own branch because poidsRampe with equal bounds already returns
        // 1 at the bound itself, which would exclude a depth equal to haut.
        if (prep.marge > 0)
            g = poidsRampe(z, prep.bas - prep.marge, prep.bas) * (1.0f - poidsRampe(z, prep.haut, prep.haut + prep.marge));
        else
            g = (prep.bas <= z && z <= prep.haut) ? 1.0f : 0.0f;
        if (prep.volR > 0 && g > 0) {
            const float dx = (x - prep.volX) * prep.aspect, dy = y - prep.volY;
            const float dist = std::sqrt(dx * dx + dy * dy) / prep.diagonale;
            g = g * (1.0f - poidsRampe(dist, prep.volR / 2, prep.volR));
        }
    } else {
        g = poidsForme(prep.forme, prep.hauteurSurLargeur, x, y, rgb);
    }
    // The luma window multiplies whatever shape came before, with fixed shoulders of 0.05 outside
    // its bounds. Without pixel data the luma counts as 0.
    if (prep.fenetre) {
        static const float kNoir[3] = {0, 0, 0};
        const float Y = poidsLuma(rgb ? rgb : kNoir);
        g = g * poidsRampe(Y, prep.fenetreBas - 0.05f, prep.fenetreBas) *
            (1.0f - poidsRampe(Y, prep.fenetreHaut, prep.fenetreHaut + 0.05f));
    }
    // Inversion comes last, so an inverted mask has full weight where the luma window shut the
    // shape out.
    return mask.inverted ? 1.0f - g : g;
}

namespace {

// Shapes that depend on the position only, row by row in plain lane-wise
// loops (the vector clones give the bits of the scalar formulas).
__attribute__((target_clones("avx2", "default"))) void poidsLigneRadiale(const FormePrete& f, float fy, float iw,
                                                                        int W, bool inverse, float* out) {
    const float ay = (fy - f.cy) / f.ry;
    const float ay2 = ay * ay;
    // The caller must ensure interieur is below 1, or span would be zero. The arithmetic mirrors
    // the radial case of poidsForme and has to change together with it.
    const float in = f.interieur, span = 1.0f - f.interieur;
    for (int x = 0; x < W; ++x) {
        const float ax = ((float(x) + 0.5f) * iw - f.cx) / f.rx;
        const float d = std::sqrt(ax * ax + ay2);
        const float t = poidsClamp01((d - in) / span);
        const float g = 1.0f - t * t * (3.0f - 2.0f * t);
        out[x] = inverse ? 1.0f - g : g;
    }
}

__attribute__((target_clones("avx2", "default"))) void poidsLigneLineaire(const FormePrete& f, float fy, float iw,
                                                                         int W, bool inverse, float* out) {
    // The vertical part of the projection is constant along a row. The division by l relies on the
    // caller having ruled out a gradient of zero length.
    const float dy = (fy - f.y1) * f.v;
    for (int x = 0; x < W; ++x) {
        const float g = poidsClamp01((((float(x) + 0.5f) * iw - f.x1) * f.u + dy) / f.l);
        out[x] = inverse ? 1.0f - g : g;
    }
}

}  // namespace

void poidsLigne(const LocalMask& mask, const PreparationMasque& prep, int y, int W, int H, const float* rgbRow,
                float* out) {
    const float iw = 1.0f / float(W), ih = 1.0f / float(H);
    // Samples at pixel centres: row 0 of 100 gives 0.005. The column loops use the same half-pixel
    // offset, so the fast and general paths agree on positions.
    const float fy = (float(y) + 0.5f) * ih;
    const FormePrete& f = prep.forme;
    // The tight loops know nothing of components or the luma window, so either one forces the
    // general path. Inversion they handle themselves.
    const bool simple = prep.composants.empty() && !prep.fenetre && mask.type == f.type;
    if (simple && f.type == LocalMask::Type::Radial && f.interieur < 1.0f) {
        poidsLigneRadiale(f, fy, iw, W, mask.inverted, out);
        return;
    }
    if (simple && f.type == LocalMask::Type::Linear && !(f.l < 1e-12f)) {
        poidsLigneLineaire(f, fy, iw, W, mask.inverted, out);
        return;
    }
    if (simple && f.type == LocalMask::Type::Raster && f.echantillonneur) {
        const RasterEchantillonneur& e = *f.echantillonneur;
        for (int x = 0; x < W; ++x) {
            const float g = e((float(x) + 0.5f) * iw, fy);
            out[x] = mask.inverted ? 1.0f - g : g;
        }
        return;
    }
    for (int x = 0; x < W; ++x)
        out[x] = poidsMasque(mask, prep, (float(x) + 0.5f) * iw, fy, rgbRow ? rgbRow + 3 * x : nullptr);
}

int rayonBord(const LocalMask& mask, int width, int height) {
    const double e = mask.edgeAmount;
    if (!std::isfinite(e)) return 0;
    // Edge radius as a share of the shorter side, at most 4%: an amount of 50 on 3000 x 2000 gives
    // 0.02 * 2000 = 40 pixels. The sign is dropped here; affinerPlan reads it to choose between
    // growing and shrinking.
    const double k = std::fabs(e) > 100 ? 0.04 : std::fabs(e) / 100 * 0.04;
    return int(std::lround(k * std::min(width, height)));
}

int rayonFlou(const LocalMask& mask, int width, int height) {
    // NaN is replaced first because clamp would pass it on to lround; infinities are handled by
    // the clamp.
    const double f = std::isnan(mask.featherRadius) ? 0.0 : std::clamp(mask.featherRadius, 0.0, 100.0);
    return int(std::lround(f / 100 * 0.04 * std::min(width, height)));
}

namespace {

// Lines of L lanes stored lane-fastest (element y of lane c at y * L + c):
// L = 1 is one row, L = kPoidsBande a strip of columns, whose lanes the
// compiler processes side by side.
constexpr int kPoidsBande = 16;

// out[k] = max (min) of in[max(0, k - r) .. min(n - 1, k + r)], by the
// van Herk / Gil-Werman scheme on the line padded with r values that never
// win: prefix and suffix extremes over blocks of 2r + 1, three operations
// per value whatever r.
template <bool Grow>
inline float poidsMeilleur(float a, float b) {
    if constexpr (Grow)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

template <int L, bool Grow>
void poidsExtremumLignes(const float* in, float* out, int n, int r, float* ext, float* g, float* h) {
    const float pad = Grow ? -INFINITY : INFINITY;
    // The padded length and the block length. With r = 2, a block holds 5 values, exactly one
    // window.
    const int m = n + 2 * r, k = 2 * r + 1;
    for (int j = 0; j < m; ++j) {
        float* e = ext + std::size_t(j) * L;
        if (j < r || j >= n + r) {
            for (int c = 0; c < L; ++c) e[c] = pad;
        } else {
            const float* s = in + std::size_t(j - r) * L;
            for (int c = 0; c < L; ++c) e[c] = s[c];
        }
    }
    for (int j = 0; j < m; ++j) {
        const float* e = ext + std::size_t(j) * L;
        float* gj = g + std::size_t(j) * L;
        if (j % k == 0) {
            for (int c = 0; c < L; ++c) gj[c] = e[c];
        } else {
            const float* gp = gj - L;
            for (int c = 0; c < L; ++c) gj[c] = poidsMeilleur<Grow>(gp[c], e[c]);
        }
    }
    for (int j = m - 1; j >= 0; --j) {
        const float* e = ext + std::size_t(j) * L;
        float* hj = h + std::size_t(j) * L;
        // The last block may be cut short, so the suffix pass must also restart at the final
        // element, not just at block ends.
        if (j % k == k - 1 || j == m - 1) {
            for (int c = 0; c < L; ++c) hj[c] = e[c];
        } else {
            const float* hn = hj + L;
            for (int c = 0; c < L; ++c) hj[c] = poidsMeilleur<Grow>(hn[c], e[c]);
        }
    }
    // In padded positions the window of output i runs from i to i + 2r. It is as long as a block,
    // so it touches at most two: h covers the part up to the end of the first and g the part from
    // the start of the second.
    for (int i = 0; i < n; ++i) {
        const float* hi = h + std::size_t(i) * L;
        const float* gi = g + std::size_t(i + 2 * r) * L;
        float* o = out + std::size_t(i) * L;
        for (int c = 0; c < L; ++c) o[c] = poidsMeilleur<Grow>(hi[c], gi[c]);
    }
}

// Runs fn along every row, then along every column, in place, sixteen
// lines at a time: the lines are copied into a lane-fastest bundle (element
// i of line c at i * 16 + c), filtered side by side, and copied back, so
// that the plane is read and written row-wise and no second plane is needed.
template <class Fn>
void poidsSepare(float* plane, int W, int H, const CancelToken* cancel, const Fn& fn) {
    constexpr int L = kPoidsBande;
    // Rounds up, so 35 rows make 3 bundles, the last holding 3 rows. Its unused lanes contain
    // zeros or leftovers from an earlier bundle; they are filtered too but never copied back.
    const int paquetsLignes = (H + L - 1) / L;
    parallelForRows(paquetsLignes, [&](int a, int b) {
        std::vector<float> in(std::size_t(W) * L, 0.0f), out(std::size_t(W) * L);
        for (int p = a; p < b; ++p) {
            // Stopping here leaves a mix of filtered and unfiltered lines, so the caller must
            // discard the plane after a cancellation.
            if (cancelRequested(cancel)) return;
            const int y0 = p * L, nb = std::min(L, H - y0);
            for (int c = 0; c < nb; ++c) {
                const float* row = plane + std::size_t(y0 + c) * W;
                for (int x = 0; x < W; ++x) in[std::size_t(x) * L + c] = row[x];
            }
            fn(in.data(), out.data(), W);
            for (int c = 0; c < nb; ++c) {
                float* row = plane + std::size_t(y0 + c) * W;
                for (int x = 0; x < W; ++x) row[x] = out[std::size_t(x) * L + c];
            }
        }
    });
    // The column pass reads what the row pass wrote, so the two cannot be merged or overlapped.
    if (cancelRequested(cancel)) return;
    const int bandes = (W + L - 1) / L;
    parallelForRows(bandes, [&](int a, int b) {
        std::vector<float> in(std::size_t(H) * L, 0.0f), out(std::size_t(H) * L);
        for (int bl = a; bl < b; ++bl) {
            if (cancelRequested(cancel)) return;
            const int x0 = bl * L, nb = std::min(L, W - x0);
            // Adjacent pixels of a row are already in lane order, so a strip of columns can be
            // moved by plain copies, without the transposition the rows need.
            for (int y = 0; y < H; ++y)
                std::memcpy(in.data() + std::size_t(y) * L, plane + std::size_t(y) * W + x0,
                            std::size_t(nb) * sizeof(float));
            fn(in.data(), out.data(), H);
            for (int y = 0; y < H; ++y)
                std::memcpy(plane + std::size_t(y) * W + x0, out.data() + std::size_t(y) * L,
                            std::size_t(nb) * sizeof(float));
        }
    });
}

}  // namespace

void extremumPlane(float* plane, int W, int H, int r, bool grow, const CancelToken* cancel) {
    if (!plane || W < 1 || H < 1 || r < 1) return;
    poidsSepare(plane, W, H, cancel, [&](const float* in, float* out, int n) {
        constexpr int L = kPoidsBande;
        // Scratch kept per thread and only ever enlarged, so bundles do not allocate each time. It
        // holds three arrays of m floats: the padded line, the prefix extremes and the suffix
        // extremes, all rewritten on each call.
        thread_local std::vector<float> travail;
        const std::size_t m = std::size_t(n + 2 * r) * L;
        if (travail.size() < 3 * m) travail.resize(3 * m);
        float* t = travail.data();
        if (grow)
            poidsExtremumLignes<L, true>(in, out, n, r, t, t + m, t + 2 * m);
        else
            poidsExtremumLignes<L, false>(in, out, n, r, t, t + m, t + 2 * m);
    });
}

void boxBlurPlane(float* plane, int W, int H, int r) {
    if (!plane || W < 1 || H < 1 || r < 1) return;
    // No token is passed, so a blur that has begun runs to its end; affinerPlan checks for
    // cancellation afterwards.
    poidsSepare(plane, W, H, nullptr,
                [&](const float* in, float* out, int n) {
                    // Double sums, ends repeated, float(double(1.0f / n) * sum).
                    using Boite = boite::Regle<boite::Cumul::Double, boite::Arrondi::InverseFloat>;
                    boite::bande<Boite, kPoidsBande>(in, out, n, kPoidsBande, boite::Fenetre(r));
                });
}

// Moves the edge before blurring, so the blur softens the edge in its final place. A positive
// amount takes local maxima and widens the mask, a negative one takes minima and narrows it.
// Inversion is already in the weights, so this acts on the inverted mask. False means the plane
// may be half processed.
bool affinerPlan(float* plane, int W, int H, const LocalMask& mask, const CancelToken* cancel) {
    if (cancelRequested(cancel)) return false;
    const int re = rayonBord(mask, W, H);
    if (re > 0) extremumPlane(plane, W, H, re, mask.edgeAmount > 0, cancel);
    if (cancelRequested(cancel)) return false;
    const int rf = rayonFlou(mask, W, H);
    if (rf > 0) boxBlurPlane(plane, W, H, rf);
    return !cancelRequested(cancel);
}

bool localMaskWeightsDans(const LocalMask& mask, int W, int H, const float* rgb, const CancelToken* cancel,
                          const CarteFlou* depthMap, float* out) {
    const auto prep = preparerMasque(mask, W, H, depthMap);
    parallelForRows(H, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            // The remaining rows are skipped and stay unwritten; the check after the loop turns
            // that into a false return before any refinement.
            if (cancelRequested(cancel)) continue;
            poidsLigne(mask, prep, y, W, H, rgb ? rgb + std::size_t(y) * W * 3 : nullptr, out + std::size_t(y) * W);
        }
    });
    if (cancelRequested(cancel)) return false;
    return affinerPlan(out, W, H, mask, cancel);
}

PlanPoids::PlanPoids(std::size_t n) : p_(static_cast<float*>(pageAlignedAlloc(n * sizeof(float)))), n_(n) {}

// The size handed back is recomputed from n_, so n_ must keep the count used for the allocation.
PlanPoids::~PlanPoids() { pageAlignedFree(p_, n_ * sizeof(float)); }

}  // namespace masque_detail

bool refineLocalMaskWeights(std::vector<float>& weights, int W, int H, const LocalMask& mask,
                            const CancelToken* cancel) {
    // The size check protects the filters, which index the plane as W * H without bounds checks.
    if (W < 1 || H < 1 || weights.size() != std::size_t(W) * std::size_t(H)) return false;
    return masque_detail::affinerPlan(weights.data(), W, H, mask, cancel);
}

std::vector<float> localMaskWeights(const LocalMask& mask, int W, int H, const float* rgb,
                                    const CancelToken* cancel, const CarteFlou* depthMap) {
    // An empty vector stands for both invalid dimensions and cancellation, so callers must test
    // for it before indexing.
    if (W < 1 || H < 1 || cancelRequested(cancel)) return {};
    std::vector<float> plane(std::size_t(W) * std::size_t(H));
    if (!masque_detail::localMaskWeightsDans(mask, W, H, rgb, cancel, depthMap, plane.data())) return {};
    return plane;
}

}  // namespace vantorel::engine::ops

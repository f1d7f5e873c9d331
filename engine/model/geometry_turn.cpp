/*
 * Rewrites geometry settings in place so that they follow an image that is turned or mirrored. A
 * turn works out the new stored count first, then repeats one clockwise step on the crop, guides,
 * offsets and matrix. A mirror needs no such step: it changes signs and reflects the guides
 * directly.
 */
#include "engine/model/geometry_turn.h"

#include <array>

namespace vantorel {

namespace {

// One clockwise quarter turn of the output frame, normalised (x right, y
// down): (x, y) -> (1 - y, x). The matrix becomes R.H.R^-1.
void geometrieQuartHoraire(engine::GeometrySettings& g) {
    // All four edges are copied first, because the assignments overwrite values still needed. Crop
    // 0.1, 0.2, 0.9, 0.7 (left, top, right, bottom) becomes 0.3, 0.1, 0.8, 0.9.
    const double l = g.cropLeft, t = g.cropTop, r = g.cropRight, b = g.cropBottom;
    g.cropLeft = 1 - b;
    g.cropTop = l;
    g.cropRight = 1 - t;
    g.cropBottom = r;
    for (auto& guide : g.guides) {
        const auto a = guide;
        guide = {1 - a.y1, a.x1, 1 - a.y2, a.x2};
    }
    const double pv = g.perspVert;
    g.perspVert = g.perspHorz;
    g.perspHorz = -pv;
    const double dx = g.decalageX;
    g.decalageX = g.decalageY;
    g.decalageY = -dx;
    g.aspect = -g.aspect;
    const std::array<double, 9> h = g.uprightH;
    g.uprightH = {h[4], -h[3], -h[5], -h[1], h[0], h[2], -h[7], h[6], h[8]};
}

}  // namespace

bool tournerGeometrieQuartDeTour(engine::GeometrySettings* g, int quarts) {
    if (g == nullptr) return false;
    const bool miroir = g->flipH != g->flipV;
    // Unsigned arithmetic: & 3 is the modulo 4 of a negative count too.
    const unsigned q = static_cast<unsigned>(quarts);
    const unsigned avant = static_cast<unsigned>(g->quarterTurns);
    // With exactly one flip set, a stored 0 turned by 1 becomes 3.
    const int apres = static_cast<int>((miroir ? avant - q : avant + q) & 3u);
    if (apres == g->quarterTurns) return false;
    // The number of steps ignores the flips, which reverse only the stored count; quarts = -1 runs
    // three clockwise steps.
    for (unsigned i = 0; i < (q & 3u); ++i) geometrieQuartHoraire(*g);
    g->quarterTurns = apres;
    return true;
}

void retournerGeometrie(engine::GeometrySettings* g, bool vertical) {
    if (g == nullptr) return;
    auto& h = g->uprightH;
    // Entries 1 and 3 couple x with y, so either mirror negates them; the entries tying the
    // mirrored axis to the third row and column change sign in its own branch.
    h[1] = -h[1];
    h[3] = -h[3];
    g->rotation = -g->rotation;
    g->angleDeg = -g->angleDeg;
    if (vertical) {
        g->flipV = !g->flipV;
        g->perspVert = -g->perspVert;
        h[5] = -h[5];
        h[7] = -h[7];
        g->decalageY = -g->decalageY;
        for (auto& guide : g->guides) {
            guide.y1 = 1 - guide.y1;
            guide.y2 = 1 - guide.y2;
        }
    } else {
        g->flipH = !g->flipH;
        g->perspHorz = -g->perspHorz;
        h[2] = -h[2];
        h[6] = -h[6];
        g->decalageX = -g->decalageX;
        for (auto& guide : g->guides) {
            guide.x1 = 1 - guide.x1;
            guide.x2 = 1 - guide.x2;
        }
    }
}

}  // namespace vantorel

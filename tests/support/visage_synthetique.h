#pragma once
// A hand-made 478-point face for the face-region and portrait-analysis
// tests: oval, eyes, irises, eyebrows and lips laid on ellipses in the mesh
// numbering, optionally turned about the face centre.

#include <cmath>
#include <cstddef>
#include <vector>

#include "ai/face_models.h"

namespace vantorel::tests {

struct FormeVisage {
    float cx = 100;          // face centre, pixels
    float cy = 100;
    float demiLargeur = 40;  // oval half-axes
    float demiHauteur = 55;
    float ouverture = 0.02f;  // inner lip opening / inner mouth width
    float angle = 0;          // turn about the centre, radians (clockwise on screen)
};

inline void poserPointSynthetique(ai::Visage& v, int n, float x, float y) {
    v.points[std::size_t(3 * n)] = x;
    v.points[std::size_t(3 * n + 1)] = y;
}

// Each list goes round an ellipse (ex, ey, rx, ry) starting at angle a0 and
// stepping by pas radians (y grows downwards, so a positive sine is lower).
inline void poserEllipseSynthetique(ai::Visage& v, const std::vector<int>& indices, float ex, float ey, float rx,
                                    float ry, double a0, double pas) {
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const double a = a0 + pas * double(k);
        poserPointSynthetique(v, indices[k], ex + rx * float(std::cos(a)), ey + ry * float(std::sin(a)));
    }
}

inline ai::Visage visageSynthetique(const FormeVisage& f) {
    constexpr double pi = 3.14159265358979323846;
    ai::Visage v;
    const float a = f.demiLargeur, b = f.demiHauteur;
    // Oval clockwise from the top of the forehead (10); the chin (152) is 18th.
    poserEllipseSynthetique(v,
                            {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                             397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                             172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109},
                            f.cx, f.cy, a, b, -pi / 2, 2 * pi / 36);
    // Eyes: the person's right eye on the image's left. Lower lid from the
    // outer to the inner corner, then the upper lid back.
    const float exD = f.cx - 0.4f * a, exG = f.cx + 0.4f * a, ey = f.cy - 0.15f * b;
    const float rxO = 0.22f * a, ryO = 0.09f * b;
    poserEllipseSynthetique(v, {33, 7, 163, 144, 145, 153, 154, 155, 133}, exD, ey, rxO, ryO, pi, -pi / 8);
    poserEllipseSynthetique(v, {173, 157, 158, 159, 160, 161, 246}, exD, ey, rxO, ryO, -pi / 8, -pi / 8);
    poserEllipseSynthetique(v, {263, 249, 390, 373, 374, 380, 381, 382, 362}, exG, ey, rxO, ryO, 0, pi / 8);
    poserEllipseSynthetique(v, {398, 384, 385, 386, 387, 388, 466}, exG, ey, rxO, ryO, pi + pi / 8, pi / 8);
    // Irises: centre, then four points on a circle a little taller than the eye.
    const float ri = 0.11f * b;
    poserPointSynthetique(v, 468, exD, ey);
    poserEllipseSynthetique(v, {469, 470, 471, 472}, exD, ey, ri, ri, 0, pi / 2);
    poserPointSynthetique(v, 473, exG, ey);
    poserEllipseSynthetique(v, {474, 475, 476, 477}, exG, ey, ri, ri, 0, pi / 2);
    // Eyebrows: thin ellipses above the eyes.
    const float by = f.cy - 0.38f * b;
    poserEllipseSynthetique(v, {46, 53, 52, 65, 55, 107, 66, 105, 63, 70}, exD, by, 0.25f * a, 0.04f * b, pi,
                            -2 * pi / 10);
    poserEllipseSynthetique(v, {276, 283, 282, 295, 285, 336, 296, 334, 293, 300}, exG, by, 0.25f * a, 0.04f * b, 0,
                            2 * pi / 10);
    // Lips: outer contour from the right corner (61) along the lower lip;
    // inner contour from 78 with 14 at the bottom and 13 at the top.
    const float mx = f.cx, my = f.cy + 0.5f * b, mw = 0.3f * a;
    poserEllipseSynthetique(v,
                            {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185},
                            mx, my, mw, 0.14f * b, pi, -2 * pi / 20);
    const float mwi = 0.8f * mw, moi = f.ouverture * mwi;  // |P14 - P13| / |P308 - P78| = ouverture
    poserEllipseSynthetique(v,
                            {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191},
                            mx, my, mwi, moi, pi, -2 * pi / 20);
    // The turn: x' = c + R (x - c), clockwise on screen for a positive angle.
    if (f.angle != 0) {
        const float c = std::cos(f.angle), s = std::sin(f.angle);
        for (int n = 0; n < ai::kPointsMaillage; ++n) {
            const float x = v.points[std::size_t(3 * n)] - f.cx, y = v.points[std::size_t(3 * n + 1)] - f.cy;
            poserPointSynthetique(v, n, f.cx + c * x - s * y, f.cy + s * x + c * y);
        }
    }
    return v;
}

}  // namespace vantorel::tests

/*
 * Places a photo's as-shot white on the Camera Raw tint scale. photoContextFromCamera asks for the
 * temperature anchor first and, when it is valid, carries the white through the camera matrix to a
 * chromaticity, which lightroomTintFromXy measures against the nearest point it finds on the
 * Planckian locus.
 */
#include "presets/photo_context.h"

#include <cmath>

namespace vantorel::presets {

namespace {

// Krystek (1985): the Planckian locus in CIE 1960 (u, v) at t kelvins.
void contextLocus(double t, double* u, double* v) {
    *u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    *v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
}

// Squared distance, enough for ranking candidates; mired must be above 0 since the temperature is
// 1000000 / mired.
double contextDistance2(double u, double v, double mired) {
    double ut = 0, vt = 0;
    contextLocus(1000000.0 / mired, &ut, &vt);
    return (u - ut) * (u - ut) + (v - vt) * (v - vt);
}

}  // namespace

double lightroomTintFromXy(double x, double y) {
    const double d = -2 * x + 12 * y + 3;
    if (std::fabs(d) <= 1e-12) return 0;
    const double u = 4 * x / d, v = 6 * y / d;

    double meilleur = 1000000.0 / 6500;
    double meilleurD = contextDistance2(u, v, meilleur);
    // Coarse scan from 15000 K down in steps of one mired; ties keep the
    // earlier (hotter) point.
    const double depart = 1000000.0 / 15000;
    // depart is about 66.67 mired, so the scan ends at k = 933, near 999.67 mired or 1000 K.
    for (int k = 0; depart + k <= 1000; ++k) {
        const double m = depart + k;
        const double dm = contextDistance2(u, v, m);
        if (dm < meilleurD) meilleurD = dm, meilleur = m;
    }
    // Halving refinement around the best point, 0.5 down to 1/8192 mired.
    for (double pas = 0.5; pas > 1e-4; pas /= 2) {
        // Both neighbours are taken from the same b, so one pass moves by at most pas; all passes
        // together shift the scan's result by less than 1 mired.
        const double b = meilleur;
        for (const double m : {b - pas, b + pas}) {
            if (!(m > 0)) continue;
            const double dm = contextDistance2(u, v, m);
            if (dm < meilleurD) meilleurD = dm, meilleur = m;
        }
    }
    double ut = 0, vt = 0;
    contextLocus(1000000.0 / meilleur, &ut, &vt);
    const double distance = 3000 * std::sqrt(meilleurD);
    // A white 0.002 above the locus gives about 6, one 0.002 below about -6.
    return v >= vt ? distance : -distance;
}

PhotoContext photoContextFromCamera(const double (&camToSrgb)[3][3], const double (&asShot)[3],
                                    const double (&daylight)[3], const std::string& make, const std::string& model) {
    PhotoContext c;
    c.anchor = engine::wb::anchorFromCameraWhite(camToSrgb, asShot, daylight, make, model);
    if (!c.anchor.valid) return c;
    double r[3];
    // The as-shot white in daylight-balanced camera RGB: equal multipliers give 1, 1, 1, while a
    // red multiplier of 2.0 in daylight and 2.5 as shot gives 0.8.
    for (int i = 0; i < 3; ++i) r[i] = daylight[i] / asShot[i];
    double lin[3];
    for (int i = 0; i < 3; ++i) lin[i] = camToSrgb[i][0] * r[0] + camToSrgb[i][1] * r[1] + camToSrgb[i][2] * r[2];
    // Linear sRGB to CIE XYZ (D65).
    const double X = 0.4124564 * lin[0] + 0.3575761 * lin[1] + 0.1804375 * lin[2];
    const double Y = 0.2126729 * lin[0] + 0.7151522 * lin[1] + 0.0721750 * lin[2];
    const double Z = 0.0193339 * lin[0] + 0.1191920 * lin[1] + 0.9503041 * lin[2];
    const double S = X + Y + Z;
    if (S > 1e-9) {
        c.tint = lightroomTintFromXy(X / S, Y / S);
        c.hasTint = std::isfinite(c.tint);
    }
    c.make = make;
    c.model = model;
    return c;
}

}  // namespace vantorel::presets

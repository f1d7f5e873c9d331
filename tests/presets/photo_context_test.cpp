#include "presets/photo_context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel::presets {
namespace {

// The locus and the tint as a plain dense search: every 1/32 mired from
// 20000 K to 500 K, then a golden-section polish around the best point.
// Independent of the coarse-then-halving search under test; *mired receives
// where the nearest locus point lies.
void contexteTestLocus(double t, double& u, double& v) {
    u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
}

double contexteTestTeinte(double x, double y, double* mired = nullptr) {
    const double d = -2 * x + 12 * y + 3;
    const double u = 4 * x / d, v = 6 * y / d;
    const auto dist = [&](double m) {
        double ut, vt;
        contexteTestLocus(1e6 / m, ut, vt);
        return std::hypot(u - ut, v - vt);
    };
    double meilleur = 50, meilleureDistance = dist(meilleur);
    for (double m = meilleur; m <= 2000; m += 1.0 / 32)
        if (const double dm = dist(m); dm < meilleureDistance) meilleur = m, meilleureDistance = dm;
    double a = meilleur - 1.0 / 32, b = meilleur + 1.0 / 32;
    for (int i = 0; i < 80; ++i) {
        const double c = b - (b - a) * 0.618033988749895, e = a + (b - a) * 0.618033988749895;
        if (dist(c) < dist(e)) b = e;
        else a = c;
    }
    const double m = (a + b) / 2;
    if (mired) *mired = m;
    double ut, vt;
    contexteTestLocus(1e6 / m, ut, vt);
    return (v >= vt ? 3000 : -3000) * dist(m);
}

// (x, y) of a CIE 1960 (u, v) point.
void contexteTestXy(double u, double v, double& x, double& y) {
    const double d = 2 * u - 8 * v + 4;
    x = 3 * u / d;
    y = 2 * v / d;
}

// Whites a photograph meets: along the locus from 2000 K to 14000 K, up to
// 0.05 above and below it (Camera Raw tints of about +-150).
TEST(PhotoContext, TintMatchesADenseSearchOfTheLocus) {
    int compares = 0;
    for (const double kelvins : {2000.0, 2700.0, 3200.0, 4300.0, 5500.0, 6500.0, 8000.0, 10000.0, 14000.0})
        for (const double dv : {-0.05, -0.02, -0.004, 0.0, 0.004, 0.02, 0.05}) {
            double u, v, x, y;
            contexteTestLocus(kelvins, u, v);
            contexteTestXy(u, v + dv, x, y);
            double mired = 0;
            const double r = contexteTestTeinte(x, y, &mired);
            // The search covers 15000 K to 1000 K: whites whose nearest locus
            // point lies outside are not compared.
            if (mired < 1e6 / 15000 + 1 || mired > 999) continue;
            ++compares;
            // On the locus the distance grows linearly with the search's last
            // step (1/8192 mired); off it, quadratically.
            ASSERT_NEAR(lightroomTintFromXy(x, y), r, 1e-4 + 1e-6 * std::fabs(r)) << kelvins << ", " << dv;
        }
    EXPECT_GE(compares, 50);
}

TEST(PhotoContext, TintSignAndDegenerateChromaticities) {
    double u, v, x, y;
    contexteTestLocus(6500, u, v);
    contexteTestXy(u, v, x, y);
    EXPECT_NEAR(lightroomTintFromXy(x, y), 0, 1e-9);
    for (const double kelvins : {2500.0, 6500.0, 12000.0})
        for (const double dv : {0.002, -0.002}) {
            SCOPED_TRACE(std::to_string(kelvins) + " " + std::to_string(dv));
            contexteTestLocus(kelvins, u, v);
            contexteTestXy(u, v + dv, x, y);
            const double t = lightroomTintFromXy(x, y);
            EXPECT_EQ(t > 0, dv > 0);
            EXPECT_GT(std::fabs(t), 1);   // 3000 x 0.002 at most, less where the locus slopes
            EXPECT_LE(std::fabs(t), 6 + 1e-9);
        }
    EXPECT_EQ(lightroomTintFromXy(0, -0.25), 0);
}

TEST(PhotoContext, FromCamera) {
    const double identite[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double egaux[3] = {2, 1, 1.5};
    const PhotoContext vide = photoContextFromCamera(identite, egaux, egaux, "Sony", "ILCE-7M3");
    EXPECT_FALSE(vide.anchor.valid);
    EXPECT_FALSE(vide.hasTint);
    EXPECT_TRUE(vide.make.empty() && vide.model.empty());
    EXPECT_EQ(vide.orientation, 1);

    const double nan[3] = {std::nan(""), 1, 1};
    EXPECT_FALSE(photoContextFromCamera(identite, nan, egaux, "A", "B").anchor.valid);

    // Daylight white of a camera whose colours are already linear sRGB, shot
    // under a warmer light: the anchor is valid and the tint is the one of
    // the camera's white point.
    const double asShot[3] = {1.0, 1.0, 1.4}, daylight[3] = {1.2, 1.0, 1.2};
    const PhotoContext c = photoContextFromCamera(identite, asShot, daylight, "Canon", "EOS R5");
    ASSERT_TRUE(c.anchor.valid);
    ASSERT_TRUE(c.hasTint);
    EXPECT_EQ(c.make, "Canon");
    EXPECT_EQ(c.model, "EOS R5");
    const double r = 1.2, g = 1.0, b = 1.2 / 1.4;
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    EXPECT_NEAR(c.tint, contexteTestTeinte(X / (X + Y + Z), Y / (X + Y + Z)), 1e-6);
    EXPECT_TRUE(c.lens.empty());
    EXPECT_EQ(c.aspectRatio, 0);
    EXPECT_FALSE(c.forPhoto || c.proprietaryRaw);
}

}  // namespace
}  // namespace vantorel::presets

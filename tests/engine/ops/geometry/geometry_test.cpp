/*
 * Tests the geometry stage as pixels and as point mappings. applyGeometry renders turns, mirrors,
 * warps and crops; the point functions say where a position of the photo (trame) lands in the
 * finished picture (rendu) and back, with source and sortie as the frames on either side of the
 * warp. Numbered images identify which source pixel was fetched, and soft spots reveal where a
 * detail went, so that rendering and mapping are checked against one another. The last group tests
 * the two functions that fit a crop inside the area the warped photo covers.
 */
#include "engine/ops/geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {
namespace {

using Geo = DevelopParams::Geometry;

// Pixel (x, y) holds (x, y, 1 + x + 100 y): every pixel is recognisable.
ImageF32 geoNumbered(int w, int h) {
    ImageF32 im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = im.row(y) + 3 * x;
            p[0] = float(x);
            p[1] = float(y);
            // The added 1 keeps this channel above zero in the photo, apart from the black fill.
            // The number is unique as long as the width is at most 100.
            p[2] = float(1 + x + 100 * y);
        }
    return im;
}

// A soft round spot (Gaussian of sigma 3 px) centred on pixel (px, py).
ImageF32 geoSpot(int w, int h, double px, double py) {
    ImageF32 im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d2 = (x - px) * (x - px) + (y - py) * (y - py);
            // The divisor is 2 * sigma squared, with sigma 3.
            const float v = float(std::exp(-d2 / 18.0));
            float* p = im.row(y) + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    return im;
}

// Centroid of the spot, in edge-normalised coordinates of the image.
bool geoCentroid(const ImageF32& im, double* x, double* y) {
    double s = 0, sx = 0, sy = 0;
    for (int j = 0; j < im.height; ++j)
        for (int i = 0; i < im.width; ++i) {
            const double v = im.row(j)[3 * i];
            // Cuts the faint tail about 7.3 px from the centre, so the weighted mean depends on
            // the spot's core.
            if (v < 0.05) continue;
            s += v;
            // Adding 0.5 moves from pixel index to pixel centre; dividing by the size below then
            // gives 0 at the left edge and 1 at the right edge.
            sx += v * (i + 0.5);
            sy += v * (j + 0.5);
        }
    if (s <= 0) return false;
    *x = sx / s / im.width;
    *y = sy / s / im.height;
    return true;
}

const float* geoPx(const ImageF32& im, int x, int y) { return im.row(y) + 3 * x; }

TEST(Geometry, DefaultAndTinyImagesAreUntouched) {
    ImageF32 im = geoNumbered(8, 6);
    const float* before = im.data.data();
    applyGeometry(im, Geo{});
    // The same data pointer shows that default settings neither copy nor reallocate the image.
    EXPECT_EQ(im.data.data(), before);
    EXPECT_EQ(im.width, 8);

    Geo g;
    g.cropLeft = 0.3;
    g.angleDeg = 10;
    // A picture one pixel thick is returned as it is, even though both a crop and a rotation are
    // set.
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}}) {
        ImageF32 t = geoNumbered(w, h);
        const ImageF32 copy = t;
        applyGeometry(t, g);
        EXPECT_EQ(t.width, w);
        EXPECT_EQ(t.data, copy.data);
    }
}

TEST(Geometry, QuarterTurnsAndMirrors) {
    struct Case {
        int turns;
        bool flipH, flipV;
        int ow, oh;
        int ox, oy;  // output pixel checked
        int sx, sy;  // source pixel it must hold
    };
    // Turns count modulo 4, so 5 acts like 1 and -1 like 3. The last row fixes the order: turning
    // first and mirroring second puts source (0, 0) at the top left, while the reverse order would
    // put (3, 1) there.
    const Case cases[] = {
        {1, false, false, 2, 4, 1, 0, 0, 0},  // top-right takes the source's top-left
        {5, false, false, 2, 4, 1, 0, 0, 0},
        {1, false, false, 2, 4, 0, 3, 3, 1},
        {2, false, false, 4, 2, 0, 0, 3, 1},
        {3, false, false, 2, 4, 0, 0, 3, 0},
        {-1, false, false, 2, 4, 0, 0, 3, 0},
        {0, true, false, 4, 2, 0, 1, 3, 1},
        {0, false, true, 4, 2, 2, 0, 2, 1},
        {1, true, false, 2, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.turns) + (c.flipH ? " H" : "") + (c.flipV ? " V" : ""));
        ImageF32 im = geoNumbered(4, 2);
        Geo g;
        g.quarterTurns = c.turns;
        g.flipH = c.flipH;
        g.flipV = c.flipV;
        applyGeometry(im, g);
        ASSERT_EQ(im.width, c.ow);
        ASSERT_EQ(im.height, c.oh);
        EXPECT_EQ(geoPx(im, c.ox, c.oy)[2], float(1 + c.sx + 100 * c.sy));
    }
}

TEST(Geometry, QuarterTurnOfALargeImageMatchesThePixelRule) {
    for (int q : {1, 3}) {
        SCOPED_TRACE(q);
        ImageF32 im = geoNumbered(37, 53);
        Geo g;
        g.quarterTurns = q;
        applyGeometry(im, g);
        ASSERT_EQ(im.width, 53);
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                // One turn is clockwise: output row y reads source column y, and output column x
                // reads source rows from the bottom up. Three turns reverse both directions.
                const int sx = q == 1 ? y : 37 - 1 - y;
                const int sy = q == 1 ? 53 - 1 - x : x;
                ASSERT_EQ(geoPx(im, x, y)[2], float(1 + sx + 100 * sy)) << x << "," << y;
            }
    }
}

TEST(Geometry, SettingsAreClampedToTheirRanges) {
    struct Case {
        const char* name;
        void (*over)(Geo&);
        void (*edge)(Geo&);
    };
    // Each pair holds a value past the limit and the limit itself. Equal pixels show that the
    // setting was clamped, not ignored or refused. Scale is tested at its lower end, 50.
    const Case cases[] = {
        {"angle", [](Geo& g) { g.angleDeg = 60; }, [](Geo& g) { g.angleDeg = 45; }},
        {"rotation", [](Geo& g) { g.rotation = 20; }, [](Geo& g) { g.rotation = 10; }},
        {"scale", [](Geo& g) { g.echelle = 10; }, [](Geo& g) { g.echelle = 50; }},
        {"keystone", [](Geo& g) { g.perspVert = 300; }, [](Geo& g) { g.perspVert = 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageF32 a = geoNumbered(40, 30), b = geoNumbered(40, 30);
        Geo ga, gb;
        c.over(ga);
        c.edge(gb);
        applyGeometry(a, ga);
        applyGeometry(b, gb);
        EXPECT_EQ(a.data, b.data);
    }
}

TEST(Geometry, CropRoundingMinimumAndOrder) {
    struct Case {
        int w;
        double left, right;
        int expectWidth, expectFirst;
    };
    // Edges are ordered, then rounded to pixels, then widened to at least 16 where the picture
    // allows. In the last row 12.5 becomes 13 and 50 stays, which leaves 37 columns.
    const Case cases[] = {
        {1000, 0.5, 0.501, 16, 500},  // widened to 16 from its left edge
        {10, 0.5, 0.501, 10, 0},      // the whole width when smaller than 16
        {1000, 0.999, 1.0, 16, 984},  // pushed back by the border
        {100, 0.75, 0.25, 50, 25},    // swapped edges
        {100, 0.125, 0.5, 37, 13},    // 12.5 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        ImageF32 im = geoNumbered(c.w, 20);
        Geo g;
        g.cropLeft = c.left;
        g.cropRight = c.right;
        applyGeometry(im, g);
        EXPECT_EQ(im.width, c.expectWidth);
        EXPECT_EQ(im.height, 20);
        // Channel 0 stores the source column, so the first output pixel tells where the crop
        // began.
        EXPECT_EQ(geoPx(im, 0, 0)[0], float(c.expectFirst));
    }
}

TEST(Geometry, StraighteningLeavesBlackCornersAndSingularUprightIsBlack) {
    ImageF32 im = geoSpot(60, 40, 30, 20);
    // Raising the photo to at least 1 means that a 0 in the result can only be the fill outside
    // it.
    for (auto& v : im.data) v += 1.0f;
    Geo g;
    g.angleDeg = 5;
    applyGeometry(im, g);
    EXPECT_EQ(geoPx(im, 0, 0)[0], 0.0f);
    EXPECT_EQ(geoPx(im, 59, 39)[0], 0.0f);
    EXPECT_GT(geoPx(im, 30, 20)[0], 1.0f);

    ImageF32 s = geoNumbered(60, 40);
    Geo z;
    // A matrix without an inverse gives no source for any output pixel, so the picture is black;
    // the crop still sets its width to 60 * 0.5 = 30.
    z.uprightH = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    z.cropLeft = 0.5;
    applyGeometry(s, z);
    EXPECT_EQ(s.width, 30);
    for (float v : s.data) ASSERT_EQ(v, 0.0f);
}

TEST(Geometry, StrongKeystoneBlacksOutBeyondTheVanishingLine) {
    // The inverse's w = 1 - 2 dy / R falls to -1 at the bottom, where the
    // projection would otherwise fetch a mirrored copy of the photo.
    ImageF32 im = geoNumbered(51, 51);
    // The offset separates photo pixels from black in the channel read below, as in the
    // straightening test.
    for (auto& v : im.data) v += 1.0f;
    Geo g;
    g.uprightH = {1, 0, 0, 0, 1, 0, 0, 2, 1};
    applyGeometry(im, g);
    // The centre row is 25, so w reaches 0 between rows 37 and 38. At row 40 it is 1 - 2 * 15 / 25
    // = -0.2 and the pixel must stay black.
    for (int y = 40; y < 51; ++y) EXPECT_EQ(geoPx(im, 25, y)[0], 0.0f) << y;
    // At row 5 w is 2.6, so the source lies about 7.7 rows above the centre, well within the
    // photo.
    EXPECT_GT(geoPx(im, 25, 5)[0], 0.0f);
}

// Every warp path: a detail placed on the photo lands where the point
// mapping says, to within the bilinear sampling.
TEST(Geometry, MappedPointsLandOnTheRenderedDetail) {
    struct Case {
        const char* name;
        Geo g;
    };
    std::vector<Case> cases;
    {
        Geo g;
        g.angleDeg = 7;
        cases.push_back({"straighten", g});
        // Each push_back stores a copy, so the settings pile up on g from case to case without
        // changing the cases already stored.
        g.perspVert = 30;
        g.perspHorz = -20;
        cases.push_back({"keystone", g});
        g.rotation = 3;
        g.echelle = 120;
        g.aspect = 40;
        g.decalageX = 10;
        g.decalageY = -15;
        cases.push_back({"full", g});
        Geo u;
        u.uprightH = {1.02, 0.05, 0.01, -0.03, 0.98, 0.02, 0.08, -0.05, 1};
        u.quarterTurns = 1;
        u.flipH = true;
        u.cropLeft = 0.1;
        u.cropTop = 0.05;
        u.cropRight = 0.9;
        u.cropBottom = 0.8;
        cases.push_back({"upright turned mirrored cropped", u});
        Geo q;
        q.quarterTurns = 3;
        q.flipV = true;
        q.cropLeft = 0.2;
        q.cropBottom = 0.7;
        cases.push_back({"turn and crop", q});
    }
    const int W = 160, H = 110;
    const double spots[][2] = {{0.4, 0.45}, {0.62, 0.35}, {0.5, 0.6}};
    for (const Case& c : cases) {
        for (const auto& s : spots) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(s[0]) + "," + std::to_string(s[1]));
            // The mapping uses fractions of the frame while the spot uses pixel indices, half a
            // pixel apart: 0.4 * 160 - 0.5 = 63.5, whose centre is 64 / 160 = 0.4.
            ImageF32 im = geoSpot(W, H, s[0] * W - 0.5, s[1] * H - 0.5);
            applyGeometry(im, c.g);
            double rx = 0, ry = 0;
            ASSERT_TRUE(pointRenduDepuisTrame(c.g, W, H, s[0], s[1], &rx, &ry));
            double cx = 0, cy = 0;
            ASSERT_TRUE(geoCentroid(im, &cx, &cy));
            // Multiplying by the rendered size puts the error in pixels, whatever the crop. The
            // margin covers resampling and the slight shift a perspective gives to the spot's
            // centroid.
            EXPECT_NEAR(cx * im.width, rx * im.width, 0.35);
            EXPECT_NEAR(cy * im.height, ry * im.height, 0.35);
            double tx = 0, ty = 0;
            ASSERT_TRUE(pointTrameDepuisRendu(c.g, W, H, rx, ry, &tx, &ty));
            // The way back involves no pixels, only the inverse mapping, so it has to return to
            // the start almost exactly.
            EXPECT_NEAR(tx, s[0], 1e-9);
            EXPECT_NEAR(ty, s[1], 1e-9);
        }
    }
}

TEST(Geometry, ParallelRowsGiveTheOneThreadPicture) {
    Geo g;
    g.angleDeg = -3;
    g.perspHorz = 25;
    g.quarterTurns = 1;
    g.cropTop = 0.1;
    Geo f = g;
    f.echelle = 90;
    // Both sets of settings warp, turn and crop; the second also changes the scale. The results
    // must be bit-identical, since rows are computed independently of how they are shared out.
    for (const Geo& geo : {g, f}) {
        ImageF32 a = geoNumbered(97, 61), b = geoNumbered(97, 61);
        {
            // The inner braces end the first pool and its scope before the second pair is created.
            RowPool one(0);
            ScopedRowPool scope(one);
            applyGeometry(a, geo);
        }
        {
            RowPool four(3);
            ScopedRowPool scope(four);
            applyGeometry(b, geo);
        }
        EXPECT_EQ(a.data, b.data);
    }
}

TEST(GeometryPoints, FramesAndFailures) {
    double x = 0, y = 0;
    // Default geometry: identity between trame and rendu.
    EXPECT_TRUE(pointRenduDepuisTrame(Geo{}, 300, 200, 0.3, 0.7, &x, &y));
    EXPECT_NEAR(x, 0.3, 1e-12);
    EXPECT_NEAR(y, 0.7, 1e-12);

    Geo q;
    q.quarterTurns = 1;
    // A clockwise quarter turn sends (u, v) to (1 - v, u), so (0.25, 0.1) becomes (0.9, 0.25); the
    // call after it takes the same point back.
    EXPECT_TRUE(pointRenduDepuisTrame(q, 300, 200, 0.25, 0.1, &x, &y));
    EXPECT_NEAR(x, 0.9, 1e-12);
    EXPECT_NEAR(y, 0.25, 1e-12);
    EXPECT_TRUE(pointTrameDepuisRendu(q, 300, 200, 0.9, 0.25, &x, &y));
    EXPECT_NEAR(x, 0.25, 1e-12);
    EXPECT_NEAR(y, 0.1, 1e-12);

    // A black corner of a straightened picture comes from outside the photo.
    Geo s;
    s.angleDeg = 10;
    x = y = -7;
    EXPECT_FALSE(pointTrameDepuisRendu(s, 300, 200, 0.0, 0.0, &x, &y));
    EXPECT_TRUE(x < 0 || y < 0 || x > 1 || y > 1);

    // Cropped away: free mapping goes outside, bounded refuses.
    Geo c;
    c.cropLeft = 0.5;
    // With the left half removed, x becomes (0.2 - 0.5) / 0.5 = -0.6. The free version reports
    // that position as a success, useful for shapes whose centre is cropped away.
    EXPECT_TRUE(pointRenduDepuisTrameLibre(c, 300, 200, 0.2, 0.5, &x, &y));
    EXPECT_LT(x, 0);
    EXPECT_FALSE(pointRenduDepuisTrame(c, 300, 200, 0.2, 0.5, &x, &y));

    // Behind the keystone's vanishing line: w <= 0 both ways.
    Geo k;
    k.uprightH = {1, 0, 0, 0, 1, 0, 0, 2, 1};
    // Forward, w is 1 + 2 dy / R, negative at the top of the photo and positive at the bottom. The
    // inverse uses 1 - 2 dy / R, which is negative at the bottom of the output, so the same
    // position can succeed one way and fail the other.
    EXPECT_FALSE(pointSortieDepuisSource(k, 300, 200, 0.5, 0.0, &x, &y));
    EXPECT_TRUE(pointSortieDepuisSource(k, 300, 200, 0.5, 1.0, &x, &y));
    EXPECT_FALSE(pointSourceDepuisSortie(k, 300, 200, 0.5, 1.0, &x, &y));
    EXPECT_FALSE(pointRenduDepuisTrame(k, 300, 200, 0.5, 0.0, &x, &y));

    Geo z;
    z.uprightH = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // No inverse exists here, so the function has to report failure instead of dividing by zero.
    EXPECT_FALSE(pointSourceDepuisSortie(z, 300, 200, 0.5, 0.5, &x, &y));

    // Bad input is refused by the return value: a frame one pixel wide, a NaN coordinate and a
    // position outside 0..1.
    EXPECT_FALSE(pointRenduDepuisTrame(Geo{}, 1, 200, 0.5, 0.5, &x, &y));
    EXPECT_FALSE(pointRenduDepuisTrame(Geo{}, 300, 200, NAN, 0.5, &x, &y));
    EXPECT_FALSE(pointTrameDepuisRendu(Geo{}, 300, 200, 1.5, 0.5, &x, &y));
}

TEST(GeometryPoints, CircleRadius) {
    double x = 0, y = 0, r = 0;
    // 0.05 of a 400-pixel width on a picture rendered at 800 x 400: 40 px.
    ASSERT_TRUE(cercleRenduDepuisTrame(Geo{}, 400, 200, 0.5, 0.5, 0.05, 800, 400, &x, &y, &r));
    EXPECT_NEAR(r, 40.0, 1e-6);
    EXPECT_NEAR(x, 0.5, 1e-12);
    // Near the right border only the left and vertical samples count.
    ASSERT_TRUE(cercleRenduDepuisTrame(Geo{}, 400, 200, 0.999, 0.5, 0.05, 400, 200, &x, &y, &r));
    EXPECT_NEAR(r, 20.0, 1e-6);
    // In a corner only one sample survives every pass: its value still counts.
    ASSERT_TRUE(cercleRenduDepuisTrame(Geo{}, 400, 400, 1.0, 1.0, 0.05, 400, 400, &x, &y, &r));
    EXPECT_NEAR(r, 20.0, 1e-6);
    Geo s;
    s.echelle = 150;
    ASSERT_TRUE(cercleRenduDepuisTrame(s, 400, 200, 0.5, 0.5, 0.05, 400, 200, &x, &y, &r));
    // Scale 150 enlarges the 20 px radius by 1.5.
    EXPECT_NEAR(r, 30.0, 0.05);
    // A zero radius or a zero rendered width has no usable answer and returns false.
    EXPECT_FALSE(cercleRenduDepuisTrame(Geo{}, 400, 200, 0.5, 0.5, 0, 400, 200, &x, &y, &r));
    EXPECT_FALSE(cercleRenduDepuisTrame(Geo{}, 400, 200, 0.5, 0.5, 0.1, 0, 200, &x, &y, &r));
}

TEST(CropFit, DefaultAndInsideCropsAreLeftAlone) {
    Geo g;
    g.cropLeft = 0.1;
    g.cropRight = 0.6;
    const Geo before = g;
    // False means that the crop was left as it was, either because it already fits or because no
    // fit is possible, so callers cannot tell the two apart by this value.
    EXPECT_FALSE(limiterCadreALImage(&g, 300, 200));
    EXPECT_FALSE(ajusterCadreALImage(&g, 300, 200));
    EXPECT_EQ(g, before);
    EXPECT_FALSE(limiterCadreALImage(&g, 1, 200));
    EXPECT_FALSE(ajusterCadreALImage(nullptr, 300, 200));
    // Beyond the vanishing line almost nothing maps: no outline, no fit.
    Geo k;
    k.uprightH = {1, 0, 0, 0, 1, 0, 0, 0, -1};
    // Fewer than three points do not enclose an area, and both fitting functions then have to give
    // up.
    EXPECT_LT(contourValide(k, 300, 200).size(), 3u);
    EXPECT_FALSE(limiterCadreALImage(&k, 300, 200));
    EXPECT_FALSE(ajusterCadreALImage(&k, 300, 200));
}

// A point of the sortie frame is covered when the warped picture shows photo
// there: its source lies within the photo.
bool cropCovered(const Geo& g, double w, double h, double u, double v) {
    double su = 0, sv = 0;
    // The mapping comes first in the chain, so su and sv are read only after it succeeded. The
    // tolerance accepts corners that lie exactly on the photo's border.
    return pointSourceDepuisSortie(g, w, h, u, v, &su, &sv) && su >= -1e-6 && sv >= -1e-6 && su <= 1 + 1e-6 &&
           sv <= 1 + 1e-6;
}

TEST(CropFit, StraightenedFullFrameIsFittedInside) {
    const double W = 600, H = 400;
    Geo g;
    g.angleDeg = 10;
    // Two copies of one start, since the functions differ: limiterCadreALImage shrinks the frame
    // about its centre when that centre is usable, while ajusterCadreALImage may also move it to
    // keep more of its size.
    Geo limited = g, adjusted = g;
    ASSERT_TRUE(limiterCadreALImage(&limited, W, H));
    ASSERT_TRUE(ajusterCadreALImage(&adjusted, W, H));
    const double lw = limited.cropRight - limited.cropLeft, lh = limited.cropBottom - limited.cropTop;
    EXPECT_NEAR((limited.cropLeft + limited.cropRight) / 2, 0.5, 1e-6);
    EXPECT_NEAR((limited.cropTop + limited.cropBottom) / 2, 0.5, 1e-6);
    EXPECT_NEAR(lw / lh, 1.0, 1e-6);  // the fractions keep their ratio
    EXPECT_LT(lw, 1.0);
    EXPECT_GT(lw, 0.6);
    const double aw = adjusted.cropRight - adjusted.cropLeft;
    // Free to move the frame, the second function must not end up with a smaller one than the
    // first.
    EXPECT_GE(aw, lw - 1e-6);  // the admissible centres keep a 1e-7 margin
    // Coverage is tested with the uncropped g, because crop edges are fractions of the sortie
    // frame, before the crop is applied.
    for (const Geo& c : {limited, adjusted})
        for (double u : {c.cropLeft, (c.cropLeft + c.cropRight) / 2, c.cropRight})
            for (double v : {c.cropTop, c.cropBottom}) EXPECT_TRUE(cropCovered(g, W, H, u, v)) << u << "," << v;
    // Already inside: nothing more to do.
    EXPECT_FALSE(limiterCadreALImage(&limited, W, H));
}

TEST(CropFit, CentreInABlackCornerAndSwappedEdges) {
    const double W = 600, H = 400;
    Geo g;
    g.angleDeg = 20;
    // The frame is a tenth of the picture wide, in the top left corner, which a 20 degree rotation
    // leaves black. Its centre (0.05, 0.05) shows no photo, so shrinking around it could never
    // succeed.
    g.cropLeft = 0.1;
    g.cropRight = 0.0;  // swapped
    g.cropTop = 0.1;
    g.cropBottom = 0.0;
    Geo l = g;
    ASSERT_TRUE(limiterCadreALImage(&l, W, H));
    // The result comes back with its edges in order although they went in swapped.
    EXPECT_LT(l.cropLeft, l.cropRight);
    EXPECT_LT(l.cropTop, l.cropBottom);
    EXPECT_GT((l.cropLeft + l.cropRight) / 2, 0.05);  // moved towards the centroid
    EXPECT_TRUE(cropCovered(g, W, H, l.cropLeft, l.cropTop));
    Geo a = g;
    ASSERT_TRUE(ajusterCadreALImage(&a, W, H));
    EXPECT_LT(a.cropLeft, a.cropRight);
    // There is room for this small frame elsewhere in the photo, so it moves and keeps its width
    // of 0.1 instead of shrinking.
    EXPECT_NEAR(a.cropRight - a.cropLeft, 0.1, 1e-9);  // slid inside at its size
    for (double u : {a.cropLeft, a.cropRight})
        for (double v : {a.cropTop, a.cropBottom}) EXPECT_TRUE(cropCovered(g, W, H, u, v));
}

}  // namespace
}  // namespace vantorel::engine::ops

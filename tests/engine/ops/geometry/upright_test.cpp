/*
 * Checks the straightening of tilted or converging pictures, from the detection of segments and
 * horizon to the angle or 3 x 3 matrix that corrects them. Synthetic edges and lines of known
 * slope feed the detectors, while the solvers get hand-built segments and guides, so a failure
 * points at one stage. Segment coordinates are normalised, with x running over [-1, 1]. A measured
 * angle is positive going down to the right, and the correction has the opposite sign. Matrices
 * are row-major, so zeros in entries 6 and 7 mean no keystone.
 */
#include "engine/ops/geometry/upright.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace vantorel::engine::ops {
namespace {

constexpr double kUtPi = 3.14159265358979323846;

// Dark above, bright below a straight edge through the centre, tilted by
// `degrees` (positive goes down to the right); the edge pixels carry their
// area coverage so that the edge is straight at every scale.
ImageF32 utEdge(int w, int h, double degrees, double offset = 0) {
    ImageF32 im(w, h);
    const double t = std::tan(degrees * kUtPi / 180), cx = (w - 1) / 2.0, cy = (h - 1) / 2.0 + offset;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double edge = cy + t * (x - cx);
            // Pixel y spans y - 0.5 to y + 0.5, and cover is the part of it below the edge. With
            // the edge at 10.3, row 9 gets 0, row 10 gets 0.2 (grey 0.24) and row 11 gets 1.
            const float cover = float(std::clamp(y + 0.5 - edge, 0.0, 1.0));
            float* p = im.row(y) + 3 * x;
            p[0] = p[1] = p[2] = 0.1f + 0.7f * cover;
        }
    return im;
}

// Thick dark lines on a bright ground from (x1, y1) to (x2, y2), pixels.
ImageF32 utLines(int w, int h, const std::vector<std::array<double, 4>>& lines) {
    ImageF32 im(w, h);
    for (float& v : im.data) v = 0.9f;
    for (const auto& l : lines) {
        const double dx = l[2] - l[0], dy = l[3] - l[1], len = std::hypot(dx, dy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Position of the pixel's projection along the line, 0 at the start and 1 at the
                // end; pixels beyond either end are skipped. The two ends must differ, since len
                // divides here and in d.
                const double t = ((x - l[0]) * dx + (y - l[1]) * dy) / (len * len);
                if (t < 0 || t > 1) continue;
                const double d = std::fabs((x - l[0]) * dy - (y - l[1]) * dx) / len;
                if (d < 2.5) {
                    float* p = im.row(y) + 3 * x;
                    p[0] = p[1] = p[2] = 0.1f;
                }
            }
    }
    return im;
}

// The result depends on which end comes first: the same line gives 3 or -177 degrees. Compare it
// only after folding it into [-90, 90].
double utAngle(const SegmentLigne& s) { return std::atan2(s.y2 - s.y1, s.x2 - s.x1) * 180 / kUtPi; }

TEST(LineDetection, SmallAndUniformImagesGiveNothing) {
    EXPECT_TRUE(detecterSegments(utEdge(31, 2000, 3)).empty());
    EXPECT_TRUE(detecterSegments(utEdge(2000, 47, 3)).empty());  // 23 reduced rows
    EXPECT_FALSE(detecterHorizon(utEdge(400, 63, 0)).trouve);
    ImageF32 flat(300, 200);
    for (float& v : flat.data) v = 0.5f;
    EXPECT_TRUE(detecterSegments(flat).empty());
    EXPECT_FALSE(detecterHorizon(flat).trouve);
    EXPECT_FALSE(autoDeskew(flat).trouve);
    EXPECT_EQ(autoDeskew(flat).angle, 0);
}

TEST(LineDetection, ATiltedEdgeGivesOneSegmentAndTheHorizon) {
    const ImageF32 im = utEdge(1200, 800, 3);
    const auto segs = detecterSegments(im);
    ASSERT_EQ(segs.size(), 1u);
    double a = utAngle(segs[0]);
    if (a > 90) a -= 180;
    if (a < -90) a += 180;
    EXPECT_NEAR(a, 3.0, 0.3);
    // The full width measures 2 in these units, so 1.6 is 80 % of it.
    EXPECT_GT(segs[0].longueur, 1.6);  // most of the [-1, 1] width
    for (const auto& s : segs)
        for (double v : {s.x1, s.x2}) EXPECT_LE(std::fabs(v), 1.0 + 1e-9);
    const CandidatHorizon h = detecterHorizon(im);
    ASSERT_TRUE(h.trouve);
    EXPECT_NEAR(h.angle, 3.0, 0.15);
    EXPECT_GT(h.coherence, 0.95);
    const RedressementAuto r = autoDeskew(im);
    ASSERT_TRUE(r.trouve);
    EXPECT_NEAR(r.angle, -3.0, 0.2);
}

// The centre row is 239.5, so an offset of -239.5 + 10 puts the edge at row 10, inside the
// excluded 14 rows, and + 40 puts it well clear of them.
TEST(LineDetection, AHorizonNearTheTopIsNoCandidate) {
    // 480 x 480: no reduction, N = 14 rows from the edges.
    EXPECT_FALSE(detecterHorizon(utEdge(480, 480, 0, -239.5 + 10)).trouve);
    EXPECT_TRUE(detecterHorizon(utEdge(480, 480, 0, -239.5 + 40)).trouve);
}

TEST(Level, VotesOfSegmentsAndHorizon) {
    // Builds a segment of length len centred on (xm, 0); xm moves it towards the side of the
    // frame.
    auto seg = [](double degrees, double len, double xm = 0) {
        const double t = degrees * kUtPi / 180;
        SegmentLigne s{xm - std::cos(t) * len / 2, -std::sin(t) * len / 2, xm + std::cos(t) * len / 2,
                       std::sin(t) * len / 2, len};
        return s;
    };
    CandidatHorizon h;
    h.trouve = true;
    h.angle = 0.5;
    h.coherence = 1;
    // The expected angle is minus the length-weighted mean of the votes: (2 * 0.5 + 2.1 * 0.7) /
    // 1.2 = 2.0583 for the two agreeing segments. One short segment votes but is not reliable, and
    // its angle stays 0, whereas a coherent horizon is enough alone.
    struct Case {
        const char* name;
        std::vector<SegmentLigne> segs;
        bool withHorizon;
        double coherence;
        int votes;
        bool reliable;
        double angle, confiance;
    };
    const Case cases[] = {
        {"nothing", {}, false, 1, 0, false, 0, 0},
        {"horizon of coherence 0.5 does not vote", {}, true, 0.5, 0, false, 0, 0},
        {"horizon alone", {}, true, 1, 1, true, -0.5, 1},
        {"one short segment", {seg(2, 0.5)}, false, 1, 1, false, 0, 1},
        {"45 degrees casts no vote", {seg(45, 1)}, false, 1, 0, false, 0, 0},
        {"two segments agree", {seg(2, 0.5), seg(2.1, 0.7)}, false, 1, 2, true, -2.0583, 1},
        // A vertical at the frame's edge weighs 0.7 e^-4 of its length.
        {"edge vertical", {seg(1, 1), seg(80, 1, 1.0)}, false, 1, 2, true, -1, 1 / (1 + 0.7 * std::exp(-4.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidatHorizon hz = h;
        hz.coherence = c.coherence;
        const MesureNiveau m = mesurerNiveau(c.segs, c.withHorizon ? &hz : nullptr);
        EXPECT_EQ(m.votes, c.votes);
        EXPECT_EQ(m.fiable, c.reliable);
        EXPECT_NEAR(m.angle, c.angle, 1e-3);
        EXPECT_NEAR(m.confiance, c.confiance, 1e-6);
    }
}

TEST(AutoPerspective, ConvergingVerticalsGiveTheKeystone) {
    EXPECT_FALSE(autoPerspective(utEdge(63, 1000, 0)).trouve);
    const int S = 720;
    const double hs = (S - 1) / 2.0;
    // Lines from the bottom edge to a vanishing point at yn = -4 above.
    std::vector<std::array<double, 4>> lines;
    for (double xb : {-0.8, -0.5, -0.2, 0.2, 0.5, 0.8}) {
        const double x1 = hs + xb * hs, y1 = S - 1;
        const double t = 0.55;  // up to yn = 1 - 5 t
        // A point at t on the way from (xb, 1) to the vanishing point (0, -4) is (xb * (1 - t), 1
        // - 5t). At t = 0.55 that is yn = -1.75, above the top edge at -1, so each line crosses
        // the whole picture; utLines draws only the part inside.
        const double x2 = hs + xb * (1 - t) * hs, y2 = hs + (1 - 5 * t) * hs;
        lines.push_back({x1, y1, x2, y2});
    }
    const PerspectiveAuto p = autoPerspective(utLines(S, S, lines));
    ASSERT_TRUE(p.trouve);
    EXPECT_NEAR(p.verticale, 50, 12);  // -1 / q with q = -4, times 200
    EXPECT_EQ(p.horizontale, 0);
    EXPECT_GT(p.lignes, 0);
}

TEST(UprightSolver, SmallestEigenvector) {
    // A diagonal matrix has the axes as eigenvectors; the smallest value, 1, sits on the second
    // axis. The sign of an eigenvector is free, hence fabs.
    const PointHomogene e = vecteurPropreMinimal({3, 0, 0, 0, 1, 0, 0, 0, 2});
    EXPECT_NEAR(std::fabs(e[1]), 1, 1e-12);
    std::mt19937 rng(3);
    std::normal_distribution<double> n(0, 1);
    for (int k = 0; k < 20; ++k) {
        // A = Q diag(5, 2, 0.5) Q^T: the eigenvector of 0.5 is Q's last column.
        double a[3] = {n(rng), n(rng), n(rng)}, b[3] = {n(rng), n(rng), n(rng)};
        auto norm = [](double* v) {
            const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int i = 0; i < 3; ++i) v[i] /= l;
        };
        norm(a);
        // Removes from b its part along a, then c is the cross product, so a, b and c are
        // orthonormal and m has exactly the eigenvalues 5, 2 and 0.5.
        const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        for (int i = 0; i < 3; ++i) b[i] -= d * a[i];
        norm(b);
        const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        std::array<double, 9> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[std::size_t(i * 3 + j)] = 5 * a[i] * a[j] + 2 * b[i] * b[j] + 0.5 * c[i] * c[j];
        const PointHomogene v = vecteurPropreMinimal(m);
        EXPECT_NEAR(std::fabs(v[0] * c[0] + v[1] * c[1] + v[2] * c[2]), 1, 1e-9);
    }
}

// Maps a direction at a point through a row-major homography.
std::array<double, 2> utMap(const std::array<double, 9>& m, double x, double y) {
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

TEST(UprightSolver, GuidedCorrections) {
    using Guide = DevelopParams::Geometry::Guide;
    const double W = 1501, H = 1001;
    std::array<double, 9> out{};
    // One tilted vertical guide: a pure rotation that makes it vertical.
    ASSERT_TRUE(uprightDepuisGuides({Guide{0.5, 0.2, 0.55, 0.8}}, W, H, &out));
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);
    EXPECT_NEAR(out[0] * out[4] - out[1] * out[3], 1, 1e-9);  // area kept
    // Captures out by reference, so it maps through the latest solution. Both axes are divided by
    // the half width R, which keeps angles true: x spans [-1, 1] and y only about [-0.667, 0.667].
    auto g0 = [&](double x, double y) {
        const double R = (W - 1) / 2;
        return utMap(out, (x * (W - 1) - (W - 1) / 2) / R, (y * (H - 1) - (H - 1) / 2) / R);
    };
    EXPECT_NEAR(g0(0.5, 0.2)[0], g0(0.55, 0.8)[0], 1e-9);

    // A vertical and a horizontal guide: affine, no keystone row.
    ASSERT_TRUE(uprightDepuisGuides({Guide{0.3, 0.2, 0.32, 0.8}, Guide{0.2, 0.5, 0.8, 0.53}}, W, H, &out));
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);

    // Two verticals converging upwards: a keystone row; both come out
    // vertical and the area is kept.
    const std::vector<Guide> up{Guide{0.2, 0.9, 0.3, 0.1}, Guide{0.8, 0.9, 0.7, 0.1}};
    ASSERT_TRUE(uprightDepuisGuides(up, W, H, &out));
    EXPECT_GT(out[7], 0);  // w = 1 + q y shrinks towards the top: the top is widened
    for (const Guide& g : up) EXPECT_NEAR(g0(g.x1, g.y1)[0], g0(g.x2, g.y2)[0], 1e-9);

    // A recognisable filling that shows a failed call leaves the output untouched.
    const std::array<double, 9> keep{9, 9, 9, 9, 9, 9, 9, 9, 9};
    // The short guide spans 0.0002 * 1000 = 0.2 pixel. The crossing guides meet at (0.5, 0.5), in
    // the picture. In the last case the factor 1000 / 1500 undoes the aspect ratio, so the guides
    // really lie at 47 and 40 degrees, on either side of 45.
    std::vector<std::pair<const char*, std::vector<Guide>>> failing{
        {"no guide", {}},
        {"too short", {Guide{0.5, 0.5, 0.5, 0.5002}}},
        {"crossing inside", {Guide{0.3, 0.2, 0.7, 0.8}, Guide{0.7, 0.2, 0.3, 0.8}}},
        {"vertical and horizontal 7 degrees apart", {Guide{0.5, 0.5, 0.5 + 0.2 * std::cos(47 * kUtPi / 180) * 1000 / 1500,
                                                           0.5 + 0.2 * std::sin(47 * kUtPi / 180)},
                                                     Guide{0.2, 0.2, 0.2 + 0.2 * std::cos(40 * kUtPi / 180) * 1000 / 1500,
                                                           0.2 + 0.2 * std::sin(40 * kUtPi / 180)}}},
    };
    for (const auto& [name, guides] : failing) {
        SCOPED_TRACE(name);
        std::array<double, 9> o = keep;
        EXPECT_FALSE(uprightDepuisGuides(guides, W, H, &o));
        EXPECT_EQ(o, keep);
    }
    // A width of 1 leaves a half width of 0 to divide by, so it must be refused.
    EXPECT_FALSE(uprightDepuisGuides(up, 1, H, &out));
    EXPECT_FALSE(homographieUpright(std::nullopt, std::nullopt, 1, 0.66, &out));
}

SegmentLigne utSeg(double x1, double y1, double x2, double y2) {
    return {x1, y1, x2, y2, std::hypot(x2 - x1, y2 - y1)};
}

TEST(UprightAnalysis, ModesFromSegments) {
    const std::array<double, 9> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<SegmentLigne> parallel;
    for (double x : {-0.6, -0.2, 0.3, 0.7}) parallel.push_back(utSeg(x, -0.5, x, 0.5));
    parallel.push_back(utSeg(-0.9, 0.1, 0.9, 0.1));
    // Parallel verticals and a level line: verticals at infinity, mode 4 the identity.
    UprightResult r = uprightDepuisSegments(parallel, 1.5, nullptr);
    EXPECT_EQ(r.verticales, 4);
    ASSERT_TRUE(r.valides[4]);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.matrices[4][std::size_t(i)], id[std::size_t(i)], 1e-9);
    EXPECT_FALSE(r.valides[2]);

    // A single vertical: no vertical point; mode 4 falls back to the level.
    std::vector<SegmentLigne> one{utSeg(0.1, -0.5, 0.12, 0.5), utSeg(-0.9, 0.1, 0.9, 0.13), utSeg(-0.9, 0.3, 0.9, 0.33)};
    r = uprightDepuisSegments(one, 1.5, nullptr);
    EXPECT_EQ(r.verticales, 0);
    ASSERT_TRUE(r.valides[3]);
    // Both near-level segments drop 0.03 over 1.8, about 0.95 degrees, and the level correction
    // turns the other way.
    EXPECT_NEAR(r.angleNiveau, -std::atan2(0.03, 1.8) * 180 / kUtPi, 0.05);
    EXPECT_EQ(r.matrices[4], r.matrices[3]);

    // Verticals all on one narrow object: spread below 0.15, not valid.
    std::vector<SegmentLigne> narrow{utSeg(0.0, -0.5, 0.0, 0.5), utSeg(0.05, -0.5, 0.05, 0.5),
                                     utSeg(0.1, -0.5, 0.1, 0.5)};
    EXPECT_FALSE(pointFuiteDesSegments(narrow, true).valide);
    EXPECT_EQ(pointFuiteDesSegments(narrow, true).segments, 3);

    // Horizontals converging at distance 2: in mode 5, not in mode 1.
    std::vector<SegmentLigne> conv = parallel;
    conv.pop_back();
    // Each line aims at (2, 0): its height at x is y * (2 - x) / 2. For y = 0.4 it goes from 0.56
    // at x = -0.8 to 0.24 at x = 0.8.
    for (double y : {-0.4, 0.0, 0.4}) conv.push_back(utSeg(-0.8, y * (2.0 + 0.8) / 2.0, 0.8, y * (2.0 - 0.8) / 2.0));
    const PointFuite ph = pointFuiteDesSegments(conv, false);
    ASSERT_TRUE(ph.valide);
    // The point is homogeneous, so its position exists only after dividing by w; parallel lines
    // meet at infinity, where w is 0.
    EXPECT_NEAR(ph.x / ph.w, 2.0, 1e-6);
    r = uprightDepuisSegments(conv, 1.5, nullptr);
    ASSERT_TRUE(r.valides[5]);
    ASSERT_TRUE(r.valides[1]);
    EXPECT_NE(r.matrices[5][6], 0);  // the horizontal keystone takes part
    EXPECT_EQ(r.matrices[1][6], 0);

    // Nothing reliable: only mode 0.
    r = uprightDepuisSegments({}, 1.5, nullptr);
    // Mode 0 stays valid even without a single segment, so there is always one usable mode.
    EXPECT_EQ(r.valides, (std::array<bool, 6>{true, false, false, false, false, false}));
    const UprightResult tiny = analyserUpright(utEdge(31, 31, 0));
    EXPECT_EQ(tiny.valides, (std::array<bool, 6>{true, false, false, false, false, false}));
    EXPECT_EQ(tiny.angleNiveau, 0);
}

TEST(UprightAnalysis, ATiltedHorizonGivesTheLevelModes) {
    const UprightResult r = analyserUpright(utEdge(900, 600, -2));
    ASSERT_TRUE(r.valides[3]);
    EXPECT_NEAR(r.angleNiveau, 2.0, 0.2);
    EXPECT_TRUE(r.valides[1]);
    EXPECT_TRUE(r.valides[4]);
}

}  // namespace
}  // namespace vantorel::engine::ops

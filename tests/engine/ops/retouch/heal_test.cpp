/*
 * Runs applyHeal on small synthetic images and compares the pixels with results worked out by hand
 * for its three modes: 0 copies the source, 1 adapts the copy to the level around the spot, and 2
 * fills from the surroundings. The render field selects one of three generations, whose results
 * differ in places. Other tests cover refused spots, distances to a stroke, the trace files that
 * mode 2 writes when a variable asks for them, and autoPickHealSource, which chooses the source
 * offset. Tests that set variables do so through a scope object that must outlive the applyHeal
 * call.
 */
#include "engine/ops/retouch/heal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/support/engine_options_support.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;

// Sets all three channels without clipping; x and y must lie in the image.
void poser(ImageF32& img, int x, int y, float v) {
    for (int c = 0; c < 3; ++c) img.row(y)[3 * x + c] = v;
}

float lire(const ImageF32& img, int x, int y, int c = 0) { return img.row(y)[3 * x + c]; }

// Sets a variable of the engine options for one scope.
struct EnvScope {
    EnvScope(const char* n, const char* v) : variables{{n, v}} {}
    testopt::Variables variables;
};

// cx and cy are fractions of the width and the height, while radius, dx and dy all count in image
// widths. Feather 0 gives a hard edge; the default render is the newest generation used here.
HealSpot spot(int mode, double cx, double cy, double r, double dx, double dy, int render = 2) {
    HealSpot s;
    s.mode = mode;
    s.cx = cx;
    s.cy = cy;
    s.radius = r;
    s.dx = dx;
    s.dy = dy;
    s.feather = 0;
    s.render = render;
    return s;
}

TEST(Heal, CloneCopiesTheSourceWithOpacityAndHardEdge) {
    struct Case {
        double opacity;
        float w;
    };
    // Opacity above 100 acts as 100.
    const Case cases[] = {{100, 1.f}, {150, 1.f}, {50, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        const ImageF32 ref = testimg::rampe(40, 20);
        ImageF32 img = ref;
        // dy is in image widths: 0.1 of 40 is 4 rows down, not 2.
        HealSpot s = spot(0, 0.5, 0.5, 0.1, 0.2, 0.1);
        s.opacity = c.opacity;
        // Spots read and write the same image, so the expected values come from the untouched copy
        // in ref.
        applyHeal(img, {s}, nullptr);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                // Measured from the pixel's centre in radii: the centre is (20, 10) and the radius
                // 0.1 * 40 = 4.
                const double d = std::hypot(x + 0.5 - 20, y + 0.5 - 10) / 4;
                // The clamps just keep this read inside ref for pixels away from the spot. The
                // disc itself, columns 16 to 23 and rows 6 to 13, reads columns 24 to 31 and rows
                // 10 to 17.
                const float src = lire(ref, std::min(x + 8, 39), std::min(y + 4, 19));
                const float attendu = d < 1 ? (1 - c.w) * lire(ref, x, y) + c.w * src : lire(ref, x, y);
                ASSERT_NEAR(lire(img, x, y), attendu, 1e-5) << x << "," << y;
            }
    }
}

TEST(Heal, SoftEdgesMixPlainlyWhereThereIsNoGrainAndForOlderSpots) {
    // The edge weight: 1 to half the radius, then the smooth step down.
    const auto poids = [](double d) {
        // At d = 0.75, t is 0.5 and the weight is 1 - 0.25 * 2 = 0.5.
        const double t = std::clamp((d - 0.5) / 0.5, 0.0, 1.0);
        return d < 1 ? 1 - t * t * (3 - 2 * t) : 0.0;
    };
    // Two even levels, the source on the right; then grain, where only
    // the older generations mix plainly.
    ImageF32 uni = testimg::gris(80, 40, 0.2f);
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x) poser(uni, x, y, 0.6f);
    ImageF32 grain(80, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) poser(grain, x, y, 0.3f + 0.1f * float(((x * 7 + y * 13) % 5) - 2));
    struct Case {
        const ImageF32* ref;
        int render;
        double opacite;
    };
    for (const Case& c : {Case{&uni, 2, 100}, Case{&uni, 2, 60}, Case{&grain, 1, 100}, Case{&grain, 0, 60}}) {
        SCOPED_TRACE(testing::Message() << c.render << " " << c.opacite);
        // On 80 x 40 this is a disc of radius 8 at (20, 20), with its source 40 columns to the
        // right.
        HealSpot s = spot(0, 0.25, 0.5, 0.1, 0.5, 0, c.render);
        s.feather = 0.5;
        s.opacity = c.opacite;
        ImageF32 img = *c.ref;
        applyHeal(img, {s}, nullptr);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                const double w = c.opacite / 100 * poids(std::hypot(x + 0.5 - 20, y + 0.5 - 20) / 8);
                const double attendu = (1 - w) * lire(*c.ref, x, y) + w * lire(*c.ref, x + 40, y);
                ASSERT_NEAR(lire(img, x, y), attendu, 1e-5) << x << "," << y;
            }
    }
}

TEST(Heal, InvalidSpotsAreSkippedAndTinyRadiusCoversHalfAPixel) {
    const ImageF32 ref = testimg::rampe(30, 30);
    HealSpot base = spot(0, 0.5, 0.5, 0.1, 0.2, 0);
    // Each copy breaks one rule, and the whole list must leave the image bit for bit as it was.
    HealSpot zeroOp = base, zeroR = base, nanX = base, infFeather = base;
    zeroOp.opacity = 0;
    zeroR.radius = 0;
    nanX.cx = std::nan("");
    infFeather.feather = INFINITY;
    ImageF32 img = ref;
    applyHeal(img, {zeroOp, zeroR, nanX, infFeather}, nullptr);
    EXPECT_EQ(img.data, ref.data);
    // Centre on pixel (15, 15)'s centre; radius 1e-4 * 30 < 0.5 acts as 0.5.
    HealSpot tiny = spot(0, 15.5 / 30, 15.5 / 30, 1e-4, 0.2, 0);
    applyHeal(img, {tiny}, nullptr);
    // dx 0.2 * 30 = 6 columns, so pixel 15 takes the value of pixel 21. The neighbours below and
    // to the right are a full pixel away, beyond the radius of 0.5, and stay.
    EXPECT_FLOAT_EQ(lire(img, 15, 15), lire(ref, 21, 15));
    EXPECT_FLOAT_EQ(lire(img, 16, 15), lire(ref, 16, 15));
    EXPECT_FLOAT_EQ(lire(img, 15, 16), lire(ref, 15, 16));
    const CancelToken annule(true);
    applyHeal(img, {spot(0, 0.5, 0.5, 0.1, 0.2, 0)}, &annule);
    // Pixel (14, 14) lies well inside the disc of radius 3, so it would change if the cancelled
    // call did any work.
    EXPECT_FLOAT_EQ(lire(img, 14, 14), lire(ref, 14, 14));
}

TEST(Heal, SpotsFarOutsideOrBeyondRangeAreSkippedWithoutThrowing) {
    const ImageF32 ref = testimg::rampe(30, 20);
    // The first stroke point is valid and the second is not: one bad point rejects the whole spot.
    auto trait = [](HealSpot s, double x, double y) {
        s.stroke = {{0.4, 0.5}, {x, y}};
        return s;
    };
    const HealSpot base = spot(1, 0.5, 0.5, 0.05, 0.1, 0);
    struct Case {
        const char* nom;
        HealSpot s;
    } cases[] = {
        {"centre at 1e10", spot(1, 1e10, 0.5, 0.05, 0.1, 0)},
        {"centre at -1e10", spot(0, -1e10, 0.5, 0.05, 0.1, 0)},
        {"row at 1e10", spot(2, 0.5, 1e10, 0.05, 0.1, 0)},
        {"NaN centre", spot(1, std::nan(""), 0.5, 0.05, 0.1, 0)},
        {"radius 1e300", spot(0, 0.5, 0.5, 1e300, 0.1, 0)},
        {"just outside the right edge", spot(0, 1.1, 0.5, 0.05, -0.5, 0)},
        {"stroke point at 1e300", trait(base, 1e300, 0.5)},
        {"stroke point NaN", trait(base, 0.5, std::nan(""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        ImageF32 img = ref;
        ASSERT_NO_THROW(applyHeal(img, {c.s}, nullptr));
        EXPECT_EQ(img.data, ref.data);
        ImageBuffer src;
        src.width = 30, src.height = 20, src.channels = 3;
        src.pixels.assign(30 * 20 * 3, 1000);
        // Starting values that show whether a refused search writes to its outputs.
        double dx = 7, dy = 7;
        EXPECT_FALSE(autoPickHealSource(src, c.s, 0, &dx, &dy));
        EXPECT_EQ(dx, 7);
    }
    // A spot whose disc only reaches into the picture is applied there.
    ImageF32 img = ref;
    // The centre is at column 30.6, outside, but the radius of 3 reaches back to 27.6. Column 29
    // is therefore painted, from 15 columns to the left, and column 20 is not.
    applyHeal(img, {spot(0, 1.02, 0.5, 0.1, -0.5, 0)}, nullptr);
    EXPECT_NE(lire(img, 29, 10), lire(ref, 29, 10));
    EXPECT_EQ(lire(img, 20, 10), lire(ref, 20, 10));
}

TEST(Heal, LongStrokesMeasureOnlyNearbySegmentsToTheSameDistance) {
    // Zigzags, a dense raster and a sparse long diagonal, with radii from a
    // pixel to half the picture: within the reach (two radii, or the 1.6 and
    // 1 that the ring and the inside ask) the distance is the whole scan's to
    // the bit, beyond it stays beyond.
    struct Case {
        const char* nom;
        int points;
        double rayon;
        // Gives the stroke point for an index. The raster uses integer division to make ten lines
        // of 100 points, the sparse line begins and ends outside the picture, and the one spot
        // repeats a point, so its segments have no length.
        std::function<HealStrokePoint(int)> point;
    } cases[] = {
        {"zigzag", 400, 0.01, [](int i) { return HealStrokePoint{0.1 + i * 0.002, 0.5 + 0.2 * std::sin(i * 0.3)}; }},
        {"raster", 1000, 0.5, [](int i) { return HealStrokePoint{(i % 100) / 100.0, (i / 100) * 0.03}; }},
        {"sparse", 40, 0.002, [](int i) { return HealStrokePoint{-0.2 + i * 0.04, -0.1 + i * 0.03}; }},
        {"one spot", 20, 0.05, [](int) { return HealStrokePoint{0.3, 0.3}; }},
    };
    const int W = 120, H = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        HealSpot s = spot(0, 0.5, 0.5, c.rayon, 0.1, 0);
        for (int i = 0; i < c.points; ++i) s.stroke.push_back(c.point(i));
        std::vector<std::pair<float, float>> positions;
        // Pixel centres, with a margin of 10 pixels on every side, so positions outside the
        // picture are measured too.
        for (int y = -10; y < H + 10; ++y)
            for (int x = -10; x < W + 10; ++x) positions.emplace_back(x + 0.5f, y + 0.5f);
        // The reach is counted in radii, as are the distances returned.
        for (const float portee : {2.f, 1.6f, 1.f}) {
            SCOPED_TRACE(portee);
            const auto d = healDistances(s, W, H, positions, portee);
            int proches = 0;
            for (std::size_t i = 0; i < d.size(); ++i) {
                // The first value comes from the search among nearby segments, the second from
                // scanning the whole stroke.
                const auto [parGrille, entiere] = d[i];
                if (entiere <= portee) {
                    ++proches;
                    ASSERT_EQ(parGrille, entiere) << positions[i].first << "," << positions[i].second;
                } else {
                    // Beyond the reach the two may differ, because the nearest segment may not
                    // have been visited. Staying above the reach is what matters: a lower value
                    // would put the pixel inside the spot.
                    ASSERT_GT(parGrille, portee) << positions[i].first << "," << positions[i].second;
                }
            }
            // Without a position in reach, the exact comparison above would never have run.
            EXPECT_GT(proches, 0);
        }
    }
}

TEST(Heal, HealOnFlatAreaComesOutAtTheRingLevelInEveryGeneration) {
    for (int gen : {0, 1, 2}) {
        SCOPED_TRACE(gen);
        ImageF32 img = testimg::gris(80, 60, 0.2f);
        // The source side is twice as bright as the destination, so a plain copy would leave 0.4
        // in the disc instead of 0.2.
        for (int y = 0; y < 60; ++y)
            for (int x = 50; x < 80; ++x) poser(img, x, y, 0.4f);
        HealSpot s = spot(1, 0.25, 0.5, 0.1, 0.5, 0, gen);
        applyHeal(img, {s}, nullptr);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 50; ++x) ASSERT_NEAR(lire(img, x, y), 0.2f, 1e-4) << x << "," << y;
    }
}

TEST(Heal, MembraneIsLogarithmicUnlessTheVariableIsExactlyOne) {
    // Ring 0.2, source surroundings 0.4, source centre 0.8: a ratio gives
    // 0.4, a difference 0.6. A black source centre gives exp(m) * 0.0001.
    struct Case {
        const char* valeur;
        float centre;
        float attendu;
    };
    // Near misses of "1", including a leading zero and a trailing space, must keep the logarithmic
    // form.
    const Case cases[] = {{nullptr, 0.8f, 0.4f}, {"1", 0.8f, 0.6f}, {"true", 0.8f, 0.4f},
                          {"01", 0.8f, 0.4f},    {"1 ", 0.8f, 0.4f}, {nullptr, 0.f, 0.00005f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valeur ? c.valeur : "(absent)");
        // Declared outside the loop so that the variable holds for both generations and ends with
        // the case.
        EnvScope env("ARL_MEMBRANE_LINEAR", c.valeur);
        for (int gen : {1, 2}) {
            ImageF32 img = testimg::gris(80, 60, 0.2f);
            for (int y = 0; y < 60; ++y)
                for (int x = 50; x < 80; ++x) poser(img, x, y, 0.4f);
            // Pixel (60, 30) is the source of the disc's centre pixel (20, 30), since dx is 0.5 *
            // 80 = 40 columns.
            poser(img, 60, 30, c.centre);
            applyHeal(img, {spot(1, 20.5 / 80, 30.5 / 60, 0.1, 0.5, 0, gen)}, nullptr);
            // The tolerance is a thousandth of the expected value; a fixed one would be too loose
            // for 0.00005.
            EXPECT_NEAR(lire(img, 20, 30), c.attendu, c.attendu * 1e-3);
        }
    }
}

TEST(Heal, ResynthesisFillsFlatAreasAndSkipsTinyImages) {
    ImageF32 img = testimg::gris(100, 100, 0.5f);
    for (int y = 45; y < 55; ++y)
        for (int x = 45; x < 55; ++x) poser(img, x, y, 3.f);
    HealSpot s = spot(2, 0.5, 0.5, 0.06, 0, 0);
    for (int gen : {0, 2}) {
        ImageF32 copie = img;
        s.render = gen;
        applyHeal(copie, {s}, nullptr);
        // Both pixels lie within the radius of 6 and held 3. An exact 0.5 means they were filled
        // from the even surroundings.
        EXPECT_FLOAT_EQ(lire(copie, 50, 50), 0.5f);
        EXPECT_FLOAT_EQ(lire(copie, 47, 52), 0.5f);
    }
    ImageF32 petit = testimg::gris(6, 6, 0.5f);
    poser(petit, 3, 3, 2.f);
    // The disc has a radius of 1.2 pixels and includes (3, 3), yet the pixel keeps its 2: a 6 x 6
    // image is too small to fill from.
    applyHeal(petit, {spot(2, 0.5, 0.5, 0.2, 0, 0)}, nullptr);
    EXPECT_FLOAT_EQ(lire(petit, 3, 3), 2.f);
}

// Turns tracing on and sends the files to a folder of its own for one test. It must exist before
// applyHeal runs, and its destructor deletes the folder with everything in it.
struct TraceFolder {
    fs::path dir;
    testopt::Variables trace{{"ARL_HEAL_TRACE", "1"}};
    TraceFolder() {
        // The temporary folder is looked up before TMPDIR is changed. The process number keeps
        // test processes that run at the same time apart.
        dir = fs::temp_directory_path() / ("heal_trace_test_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same number may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TraceFolder() {
        unsetenv("TMPDIR");
        std::error_code ec;
        // The form with an error code does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(dir, ec);
    }
    // A file that is missing or cannot be opened gives an empty string.
    static std::string premiereLigne(const fs::path& p) {
        std::ifstream in(p);
        std::string l;
        std::getline(in, l);
        return l;
    }
};

TEST(Heal, TraceFilesAreNumberedBySynthesisOnly) {
    TraceFolder t;
    ImageF32 img = testimg::rampe(60, 60);
    HealSpot a = spot(2, 0.3, 0.3, 0.05, 0, 0, 0), b = spot(2, 0.7, 0.7, 0.05, 0, 0, 2);
    a.seed = 9;
    // The clone between the two fills takes no number, so b writes file 1 and there is no file 2.
    applyHeal(img, {a, spot(0, 0.5, 0.5, 0.05, 0.1, 0), b}, nullptr);
    EXPECT_EQ(healTracePath(0), (t.dir / "arl_heal_trace_0.txt").string());
    // rfind with position 0 tests for a prefix. Generation 0 writes this header; generation 2
    // writes the one with "vote".
    EXPECT_EQ(TraceFolder::premiereLigne(t.dir / "arl_heal_trace_0.txt").rfind("# resynthese W=60 H=60 seed=9 pixels=", 0), 0u);
    std::ifstream in(t.dir / "arl_heal_trace_1.txt");
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1.rfind("# resynthese vote W=60 H=60 seed=0 pixels=", 0), 0u);
    EXPECT_EQ(l2, "# dx dy n [sx sy poids]*n (reperes pleine image, poids normalises)");
    // First filled pixel of a disc of radius 3 at (42, 42): row 39.
    std::istringstream ls(l3);
    int dx = 0, dy = 0;
    ls >> dx >> dy;
    // Offsets in the trace count from the whole image's corner. Row 39 is the first whose centre,
    // 39.5, lies within 3 of 42.
    EXPECT_EQ(dy, 39);
    EXPECT_FALSE(fs::exists(t.dir / "arl_heal_trace_2.txt"));
}

TEST(Heal, TraceNeverFollowsALinkNorReplacesAnythingButAPlainFile) {
    TraceFolder t;
    const fs::path cible = t.dir / "victime.txt";
    const fs::path trace = t.dir / "arl_heal_trace_0.txt";
    struct Case {
        const char* nom;
        int genre;  // 0 link to a file, 1 dangling link, 2 directory, 3 plain file, 4 second link to a file
        bool remplace;
    };
    const Case cases[] = {{"link", 0, false}, {"dangling link", 1, false}, {"directory", 2, false},
                          {"plain file", 3, true}, {"hard link", 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        // Removes a link itself, not what it points to, and clears the name so that the next case
        // can create its own entry there.
        fs::remove_all(trace);
        fs::remove(cible);
        { std::ofstream(cible) << "precieux"; }
        switch (c.genre) {
            case 0: fs::create_symlink(cible, trace); break;
            case 1: fs::create_symlink(t.dir / "absent.txt", trace); break;
            case 2: fs::create_directory(trace); break;
            case 3: std::ofstream(trace) << "ancienne trace ancienne trace ancienne trace"; break;
            case 4: fs::create_hard_link(cible, trace); break;
        }
        ImageF32 img = testimg::rampe(40, 40);
        // Numbering starts again at 0 with every call, so each case aims at the same file name.
        applyHeal(img, {spot(2, 0.5, 0.5, 0.05, 0, 0)}, nullptr);
        // A write through the symbolic or the hard link would have replaced this text.
        EXPECT_EQ(TraceFolder::premiereLigne(cible), "precieux");
        // Opening the dangling link for writing would have created its target.
        EXPECT_FALSE(fs::exists(t.dir / "absent.txt"));
        if (c.genre == 0 || c.genre == 1) { EXPECT_TRUE(fs::is_symlink(trace)); }
        if (c.remplace) {
            EXPECT_EQ(TraceFolder::premiereLigne(trace).rfind("# resynthese vote W=40", 0), 0u);
        }
    }
}

// Values change along a row and not down a column, so a vertical move matches perfectly. They fit
// in 16 bits up to a width of 656.
ImageBuffer rampeHorizontale16(int w, int h) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    b.channels = 3;
    b.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.pixels[(std::size_t(y) * w + x) * 3 + c] = uint16_t(100 * x + 7 * c);
    return b;
}

TEST(Heal, AutoPickPrefersTheDirectionAlongWhichTheImageDoesNotChange) {
    const ImageBuffer img = rampeHorizontale16(200, 200);
    HealSpot s = spot(1, 0.5, 0.5, 0.02, 0, 0);
    // Bounds at 1.6: 93..107 both ways; B = 4 + 0.5 * hypot(14, 14).
    const double B = 4 + 0.5 * std::hypot(14.0, 14.0);
    // B is 13.9 and 1.15 * B is 15.98, so the step rounds to 16 pixels, or 0.08 image widths.
    const double oy = std::round(1.15 * B);
    struct Case {
        int pick;
        double dy;
    };
    // A pick of 0 looks down and 1 looks up. A negative pick acts as 0, and 48 comes round to the
    // first choice again.
    const Case cases[] = {{0, oy / 200}, {-5, oy / 200}, {48, oy / 200}, {1, -oy / 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        double dx = 9, dy = 9;
        ASSERT_TRUE(autoPickHealSource(img, s, c.pick, &dx, &dy));
        EXPECT_DOUBLE_EQ(dx, 0);
        EXPECT_DOUBLE_EQ(dy, c.dy);
    }
    double dx = 9, dy = 9;
    // Four kinds of refusal around one pair of outputs: a spot in the corner, an image 2 pixels
    // wide, and a missing output pointer leave the 9s in place.
    EXPECT_FALSE(autoPickHealSource(img, spot(1, 0.0, 0.0, 0.01, 0, 0), 0, &dx, &dy));
    EXPECT_FALSE(autoPickHealSource(rampeHorizontale16(2, 200), s, 0, &dx, &dy));
    EXPECT_FALSE(autoPickHealSource(img, s, 0, nullptr, &dy));
    EXPECT_EQ(dx, 9);
    EXPECT_EQ(dy, 9);
}

}  // namespace
}  // namespace vantorel::engine::ops

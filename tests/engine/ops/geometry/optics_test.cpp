/*
 * Checks the lens correction: the search for the largest all-valid frame in a mask, the scale-up
 * of that frame, and the corrections taken from embedded tables or from the lens database. The
 * searches and the scale-up are compared with small, slow reference functions, and the full
 * corrections with stored hashes. Masks are row-major, y * W + x. Tests that vary the thread count
 * install a RowPool through ScopedRowPool around the call and expect exactly the same result. A
 * cancelled call must give a default frame or leave the picture as it was.
 */
#include "engine/ops/geometry/optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {
namespace {

ImageF32 optDegrade(int w, int h) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.row(y) + x * 3;
            p[0] = 0.2f + 0.6f * x / w;
            p[1] = 0.3f + 0.4f * y / h;
            p[2] = 0.5f + 0.2f * ((x / 7 + y / 5) % 2);
        }
    return img;
}

// The best scale and area of any all-valid rectangle of the image's ratio,
// by trying every column range at every bottom row.
std::pair<double, int64_t> optForceBrute(const std::vector<uint8_t>& m, int W, int H) {
    double bestS = -1;
    int64_t bestA = 0;
    std::vector<int> h(W, 0);
    for (int y = 0; y < H; ++y) {
        // h[x] counts the valid pixels going up without a break from row y in column x; an invalid
        // pixel resets it to 0. Columns f to e therefore share a valid block as tall as their
        // smallest h.
        for (int x = 0; x < W; ++x) h[x] = m[y * W + x] ? h[x] + 1 : 0;
        for (int f = 0; f < W; ++f) {
            int g = h[f];
            for (int e = f; e < W && g > 0; ++e) {
                g = std::min(g, h[e]);
                if (g == 0) break;
                const int z = e - f + 1;
                // Scale of the largest frame of ratio W:H that fits in z columns by g rows. With W
                // = 40, H = 10, z = 9 and g = 1 it is min(0.1, 0.225) = 0.1, which gives a frame
                // of 4 x 1.
                const double s = std::min(double(g) / H, double(z) / W);
                const int64_t a = int64_t(std::max(std::min(int(std::floor(s * W)), z), 1)) *
                                  std::max(std::min(int(std::floor(s * H)), g), 1);
                if (s > bestS + 1e-12 || (std::fabs(s - bestS) <= 1e-12 && a > bestA)) bestS = s, bestA = a;
            }
        }
    }
    return {bestS, bestA};
}

// Hand-worked masks. In the tall case the valid block is 27 x 480 in a 30 x 600 image: the scale
// is min(480/600, 27/30) = 0.8, the frame is 24 x 480, and of the 3 spare columns 3 / 2 = 1 goes
// to the left, hence x = 3 + 1 = 4. The two squares tie on scale and area, so only the distance
// decides.
TEST(ValidFrame, EdgeCases) {
    struct Cas {
        const char* nom;
        int W, H;
        std::function<bool(int, int)> valide;
        CadreOptique attendu;
    };
    const Cas cas[] = {
        {"all valid", 40, 30, [](int, int) { return true; }, {0, 0, 40, 30}},
        {"all invalid", 40, 30, [](int, int) { return false; }, {0, 0, 0, 0}},
        // One run of 9 pixels on one row: height 1, width min(floor(W/H), 9) centred in it.
        {"single run", 40, 10, [](int x, int y) { return y == 4 && x >= 20 && x < 29; }, {22, 4, 4, 1}},
        // Two equal squares: the one nearer the centre wins.
        {"nearer wins", 40, 40,
         [](int x, int y) { return (y < 10 && x < 10) || (y >= 20 && y < 30 && x >= 20 && x < 30); }, {20, 20, 10, 10}},
        {"tall banded", 30, 600, [](int x, int y) { return x >= 3 && y >= 60 && y < 540; }, {4, 60, 24, 480}},
    };
    for (const Cas& c : cas) {
        std::vector<uint8_t> m(std::size_t(c.W) * c.H);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) m[y * c.W + x] = c.valide(x, y);
        EXPECT_EQ(plusGrandCadreOptiqueValide(m, c.W, c.H, nullptr), c.attendu) << c.nom;
    }
    EXPECT_EQ(plusGrandCadreOptiqueValide(std::vector<uint8_t>(10, 1), 4, 4, nullptr), CadreOptique{});
    const CancelToken stop(true);
    EXPECT_EQ(plusGrandCadreOptiqueValide(std::vector<uint8_t>(400 * 300, 1), 300, 400, &stop), CadreOptique{});
}

TEST(ValidFrame, BandedSearchMatchesBruteForceOnRandomMasks) {
    RowPool pool(3);
    ScopedRowPool scope(pool);
    std::mt19937 rng(7);
    for (int essai = 0; essai < 6; ++essai) {
        const int W = 40 + essai * 7, H = essai % 2 ? 300 + essai * 50 : 120;
        std::vector<uint8_t> m(std::size_t(W) * H);
        // A warped disc with random holes.
        std::uniform_real_distribution<double> u(0, 1);
        const double ax = 0.4 + 0.2 * u(rng), ay = 0.4 + 0.2 * u(rng);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double dx = (x - W / 2.0) / (W * ax), dy = (y - H / 2.0) / (H * ay);
                // The random draw happens only inside the ellipse because && stops early. Swapping
                // the two conditions would move the holes for the same seed.
                m[y * W + x] = dx * dx + dy * dy < 1 && u(rng) > 0.002;
            }
        const CadreOptique c = plusGrandCadreOptiqueValide(m, W, H, nullptr);
        const auto [s, a] = optForceBrute(m, W, H);
        ASSERT_GT(a, 0);
        // Only the area is compared, since the brute force does not weigh the distance to the
        // centre and cannot say which of several equal frames is right. The loop below checks the
        // position through its pixels.
        EXPECT_EQ(int64_t(c.largeur) * c.hauteur, a) << essai;
        for (int y = c.y; y < c.y + c.hauteur; ++y)
            for (int x = c.x; x < c.x + c.largeur; ++x) ASSERT_TRUE(m[y * W + x]) << essai;
        (void)s;
    }
}

// The plain search: one pass of column heights and a stack over every row,
// each rectangle it closes weighed as the search weighs it (scale, then
// area, then distance of the centred frame to the image centre).
CadreOptique optRechercheSimple(const std::vector<uint8_t>& m, int W, int H) {
    double bs = -1, bd = std::numeric_limits<double>::infinity();
    int64_t ba = 0;
    CadreOptique bc;
    std::vector<int> h(W, 0);
    // Open rectangles as (first column, height), with heights strictly rising from the bottom of
    // the stack to its top.
    std::vector<std::pair<int, int>> pile;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) h[x] = m[std::size_t(y) * W + x] ? h[x] + 1 : 0;
        pile.clear();
        // The extra step i = W acts as a column of height 0 and closes the rectangles still open
        // at the right edge.
        for (int i = 0; i <= W; ++i) {
            const int d = i < W ? h[i] : 0;
            int debut = i;
            while (!pile.empty() && pile.back().second > d) {
                const auto [f, g] = pile.back();
                pile.pop_back();
                const int z = i - f;
                const double s = std::min(double(g) / H, double(z) / W);
                const int u = std::min(int(std::floor(s * W)), z), larg = std::max(u, 1);
                const int v = std::min(int(std::floor(s * H)), g), haut = std::max(v, 1);
                // Centres the frame in its block, whose top row is y - g + 1. For a run on row 4,
                // columns 20 to 28, of a 40 x 10 image: x = 20 + (9 - 4) / 2 = 22 and yy = 4 + 0 -
                // 1 + 1 = 4.
                const int x = f + (z - larg) / 2, yy = y + (g - haut) / 2 - g + 1;
                // Both centres are measured between pixel centres, hence the - 1: a frame 4 wide
                // at x = 22 has its centre at 22 + 3 * 0.5 = 23.5. The max keeps the half-size at
                // 0 when u or v is 0.
                const double dist = std::hypot(x + std::max(u - 1, 0) * 0.5 - (W - 1) * 0.5,
                                               yy + std::max(v - 1, 0) * 0.5 - (H - 1) * 0.5);
                const int64_t a = int64_t(larg) * haut;
                const bool mieux = s > bs + 1e-12 || (std::fabs(s - bs) <= 1e-12 && (a > ba || (a == ba && dist < bd)));
                if (mieux) bs = s, ba = a, bd = dist, bc = {x, yy, larg, haut};
                // The columns from f on are all at least d high, so the lower rectangle opened
                // next starts there and not at i.
                debut = f;
            }
            // A column as high as the top of the stack is not pushed: the open rectangle already
            // runs through it from an earlier start.
            if (pile.empty() || pile.back().second < d) pile.emplace_back(debut, d);
        }
    }
    return bc;
}

// The banded, pruned search finds the very frame of the plain one, ties
// included (symmetric masks, several equal regions, holes), whatever the
// thread count.
TEST(ValidFrame, SameFrameAsThePlainSearchOnAnyThreadCount) {
    struct Masque {
        const char* nom;
        int W, H;
        std::function<bool(int, int, std::mt19937&)> valide;
    };
    const Masque masques[] = {
        {"disc", 301, 517,
         [](int x, int y, std::mt19937&) {
             const double dx = (x - 150.0) / 166, dy = (y - 258.0) / 284;
             return dx * dx + dy * dy < 1;
         }},
        {"disc with holes", 260, 700,
         [](int x, int y, std::mt19937& r) {
             const double dx = (x - 120.0) / 150, dy = (y - 360.0) / 380;
             return dx * dx + dy * dy < 1 && r() % 500 != 0;
         }},
        {"four equal squares", 200, 400,
         [](int x, int y, std::mt19937&) { return (x % 100 >= 10 && x % 100 < 90) && (y % 200 >= 20 && y % 200 < 180); }},
        {"symmetric cross", 333, 333,
         [](int x, int y, std::mt19937&) { return std::abs(x - 166) < 40 || std::abs(y - 166) < 60; }},
        {"wide strips", 640, 300, [](int, int y, std::mt19937&) { return y % 50 != 0; }},
        {"sparse noise", 180, 600, [](int, int, std::mt19937& r) { return r() % 4 != 0; }},
        {"one pixel", 100, 300, [](int x, int y, std::mt19937&) { return x == 71 && y == 290; }},
        {"all valid", 90, 400, [](int, int, std::mt19937&) { return true; }},
        {"nothing", 90, 400, [](int, int, std::mt19937&) { return false; }},
    };
    // The argument counts the workers besides the calling thread, so these pools run on 1, 2 and 8
    // threads.
    RowPool un(0), deux(1), huit(7);
    for (const Masque& c : masques) {
        std::mt19937 rng(11);
        std::vector<uint8_t> m(std::size_t(c.W) * c.H);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) m[std::size_t(y) * c.W + x] = c.valide(x, y, rng);
        const CadreOptique attendu = optRechercheSimple(m, c.W, c.H);
        for (RowPool* pool : {&un, &deux, &huit}) {
            ScopedRowPool s(*pool);
            EXPECT_EQ(plusGrandCadreOptiqueValide(m, c.W, c.H, nullptr), attendu)
                << c.nom << ", " << pool->workerCount() + 1 << " threads";
        }
    }
}

TEST(EmbeddedLens, VignettingDistortionAndRefusals) {
    LensCorrection lens;
    lens.enabled = true;
    lens.embarquee.avecVignetage = true;
    // At radius 1 every power of the radius is 1, so the corner gain is 1 + 0.5 + 0.25 + 0.125 =
    // 1.875 and 0.5 becomes 0.9375.
    lens.embarquee.vignetage = {0.5, 0.25, 0, 0, 0.125};
    ImageF32 img(21, 11);
    std::fill(img.data.begin(), img.data.end(), 0.5f);
    BilanCorrectionOptique b = appliquerCorrectionEmbarquee(img, lens, nullptr);
    EXPECT_EQ(b.embarqueeUtilisee, 1);
    EXPECT_EQ(b.vignetage, 1);
    EXPECT_EQ(b.geometrie, 0);
    EXPECT_FLOAT_EQ(img.row(0)[0], 0.5f * 1.875f);   // a corner: r^2 = 1
    EXPECT_FLOAT_EQ(img.row(5)[10 * 3], 0.5f);        // the centre

    // Identity distortion: the whole frame stays valid.
    LensCorrection id;
    id.enabled = true;
    id.embarquee.avecDistorsion = true;
    id.embarquee.distorsion = {1, 0, 0, 0};
    ImageF32 g = optDegrade(30, 20);
    const ImageF32 g0 = g;
    b = appliquerCorrectionEmbarquee(g, id, nullptr);
    EXPECT_EQ(b.geometrie, 1);
    EXPECT_EQ(b.recadre, 0);
    for (std::size_t i = 0; i < g.data.size(); ++i) ASSERT_NEAR(g.data[i], g0.data[i], 1e-6f);

    // Pin-cushion correction that reaches outside: the frame is cut and scaled up.
    LensCorrection bar = id;
    // At radius 1 the factor is 1 + 0.15 = 1.15, so the corners read outside the source.
    bar.embarquee.distorsion = {1, 0.15, 0, 0};
    ImageF32 blanc(60, 40);
    std::fill(blanc.data.begin(), blanc.data.end(), 1.0f);
    b = appliquerCorrectionEmbarquee(blanc, bar, nullptr);
    EXPECT_EQ(b.recadre, 1);
    EXPECT_EQ(b.geometrie, 1);
    for (float v : blanc.data) ASSERT_GT(v, 0.99f);  // no black corner left

    // A bad centre corrects nothing; a cancelled call leaves the image.
    LensCorrection mauvais = bar;
    mauvais.embarquee.centre = {NAN, 0.5};
    ImageF32 h = optDegrade(30, 20);
    b = appliquerCorrectionEmbarquee(h, mauvais, nullptr);
    // embarqueeUtilisee tells that the embedded tables were the source, not that something
    // changed: it is 1 while the three effects stay 0.
    EXPECT_EQ(b.embarqueeUtilisee, 1);
    EXPECT_EQ(b.recadre + b.geometrie + b.vignetage, 0);
    EXPECT_EQ(h.data, g0.data);
    const CancelToken stop(true);
    b = appliquerCorrectionEmbarquee(h, bar, &stop);
    EXPECT_EQ(h.data, g0.data);

    // Coefficients no lens gives (1e300, or a corner gain of 100) are not
    // applied: the picture is neither white nor folded.
    for (const auto& [k, v] : {std::pair{std::array<double, 4>{1, 1e300, 0, 0}, std::array<double, 5>{}},
                               std::pair{std::array<double, 4>{1, 0, 0, 0}, std::array<double, 5>{1e300, 0, 0, 0, 0}},
                               std::pair{std::array<double, 4>{1, 0, 0, 0}, std::array<double, 5>{99, 0, 0, 0, 0}}}) {
        // One refused table drops both. The last two entries have an identity distortion, which on
        // its own reports geometrie 1 above, yet here the sum of the effects must be 0.
        LensCorrection enorme = bar;
        enorme.embarquee.distorsion = k;
        enorme.embarquee.avecVignetage = true;
        enorme.embarquee.vignetage = v;
        b = appliquerCorrectionEmbarquee(h, enorme, nullptr);
        EXPECT_EQ(b.recadre + b.geometrie + b.vignetage, 0);
        EXPECT_EQ(h.data, g0.data);
    }

    // Switched off, or a single row: nothing at all.
    LensCorrection off = bar;
    off.enabled = false;
    b = applyOpticalCorrection(h, off, nullptr);
    EXPECT_EQ(b.embarqueeUtilisee + b.base, 0);
    EXPECT_EQ(h.data, g0.data);
    ImageF32 ligne(8, 1);
    b = applyOpticalCorrection(ligne, bar, nullptr);
    EXPECT_EQ(b.embarqueeUtilisee + b.base, 0);

    EXPECT_EQ(choisirSourceOptique(true, true), 1);
    EXPECT_EQ(choisirSourceOptique(true, false), 2);
    EXPECT_EQ(choisirSourceOptique(false, false), 0);
}

TEST(LensDatabase, CorrectsARealCameraAndLens) {
    ASSERT_TRUE(baseObjectifsChargee()) << "lens database data not installed (liblensfun-data-v1)";
    LensCorrection lens;
    lens.enabled = true;
    lens.cameraMaker = "Canon";
    lens.cameraModel = "Canon EOS 5D Mark II";
    lens.lensModel = "Canon EF 24-70mm f/2.8L USM";
    lens.focalLen = 24;
    lens.aperture = 2.8;
    lens.embarquee.avecVignetage = true;  // the database wins over the file's tables
    // If applied, this table would give a corner gain of 1 + 5 = 6; embarqueeUtilisee at 0 below
    // shows that it was passed over.
    lens.embarquee.vignetage = {5, 0, 0, 0, 0};

    RowPool un(0), quatre(3);
    ImageF32 seul = optDegrade(300, 200), plusieurs = seul;
    const ImageF32 avant = seul;
    BilanCorrectionOptique b1, b4;
    {
        ScopedRowPool s(un);
        b1 = applyOpticalCorrection(seul, lens, nullptr);
    }
    {
        ScopedRowPool s(quatre);
        b4 = applyOpticalCorrection(plusieurs, lens, nullptr);
    }
    EXPECT_EQ(b1.base, 1);
    EXPECT_EQ(b1.boitierLensfun, 1);
    EXPECT_EQ(b1.objectifLensfun, 1);
    EXPECT_EQ(b1.embarqueeUtilisee, 0);
    EXPECT_EQ(b1.vignetage, 1);
    EXPECT_EQ(b1.geometrie, 1);
    EXPECT_FLOAT_EQ(b1.facteurRecadrage, 1.0f);
    EXPECT_EQ(b1.facteurDeLObjectif, 0);
    EXPECT_NE(seul.data, avant.data);
    // Rows flag the geometry from several threads: the same answer as one.
    EXPECT_EQ(b4.geometrie, 1);
    EXPECT_EQ(b4.recadre, b1.recadre);
    EXPECT_EQ(plusieurs.data, seul.data);
    // The corners brightened by the vignetting correction, none left black.
    for (int k = 0; k < 3; ++k) EXPECT_GT(seul.row(199)[299 * 3 + k], 0.1f);

    // An unknown lens falls back on the embedded tables.
    LensCorrection inconnu = lens;
    // base is still 1 when the lens is not found; objectifLensfun is the field that turns 0. The
    // embedded corner gain of 6 is accepted here, unlike the gain of 100 refused earlier.
    inconnu.lensModel = "Nonexistent 999mm";
    ImageF32 i = optDegrade(40, 30);
    const BilanCorrectionOptique b = applyOpticalCorrection(i, inconnu, nullptr);
    EXPECT_EQ(b.base, 1);
    EXPECT_EQ(b.objectifLensfun, 0);
    EXPECT_EQ(b.embarqueeUtilisee, 1);
    EXPECT_EQ(b.vignetage, 1);
}

// FNV-1a 64 over the samples' bits, in hex.
std::string optEmpreinte(const ImageF32& im) {
    uint64_t h = 1469598103934665603ull;
    for (float v : im.data) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        // Bytes are taken from the lowest up by shifting, so the hash does not depend on the byte
        // order of the machine.
        for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xff)) * 1099511628211ull;
    }
    char t[17];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
    return t;
}

// A noisy picture with edges, of a size no lane width divides.
ImageF32 optTexture(int w, int h) {
    ImageF32 img(w, h);
    uint32_t e = 99u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            // Unsigned 32-bit arithmetic wraps the same way everywhere. The stored hashes depend
            // on these constants and on the order of the loops.
            e = e * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and scale to [0, 1). Noise stays below 0.7 and
            // the diagonal stripes add 0.25 on 9 of every 61 pixels, so samples stay below 0.95. x
            // counts samples, hence x / 3 for the pixel.
            img.row(y)[x] = float(e >> 8) * (1.0f / 16777216.0f) * 0.7f + 0.25f * ((x / 3 + y) % 61 < 9);
        }
    return img;
}

// The corrected pictures keep the bits they had before the correction loops
// were vectorised and split over threads: fixed hashes, on 1, 2 and 8
// threads, for the embedded tables (cut frame, off-centre, vignetting
// alone) and for the lens database (all three corrections, vignetting alone).
TEST(LensCorrection, SameBitsAsTheScalarLoopsOnAnyThreadCount) {
    LensCorrection emb;
    emb.enabled = true;
    emb.embarquee.avecDistorsion = true;
    // At radius 1 the factor is 1 + 0.03 - 0.01 = 1.02, above 1, so the corners read outside and
    // the frame is cut.
    emb.embarquee.distorsion = {1, 0.03, -0.01, 0};
    emb.embarquee.avecVignetage = true;
    emb.embarquee.vignetage = {0.3, 0.1, 0, 0, 0};
    LensCorrection decale = emb;
    decale.embarquee.distorsion = {1.01, -0.05, 0.02, 0.001};
    decale.embarquee.vignetage = {0.2, -0.05, 0.01, 0, 0.002};
    decale.embarquee.centre = {0.46, 0.53};
    decale.embarquee.rayon = 0.9;
    LensCorrection decaleCoupe = decale;
    decaleCoupe.embarquee.distorsion = {1.0, 0.06, -0.01, 0.002};
    decaleCoupe.embarquee.centre = {0.55, 0.42};
    decaleCoupe.embarquee.rayon = 1.1;
    LensCorrection vignetteSeule = emb;
    vignetteSeule.embarquee.avecDistorsion = false;
    LensCorrection base;
    base.enabled = true;
    base.cameraMaker = "Canon";
    base.cameraModel = "Canon EOS 5D Mark II";
    base.lensModel = "Canon EF 24-70mm f/2.8L USM";
    base.focalLen = 24;
    base.aperture = 2.8;
    LensCorrection baseVignette = base;
    baseVignette.distortion = false;
    baseVignette.chromaticAberration = false;
    // embarquee selects the entry point: true calls the embedded correction directly, false goes
    // through applyOpticalCorrection, which chooses the source itself.
    struct Cas {
        const char* nom;
        const LensCorrection* lens;
        bool embarquee;
        const char* attendu;
        int recadre;  // the valid frame was scaled back to the whole picture
    };
    const Cas cas[] = {
        {"embedded", &emb, true, "da9c2c7bf6ab045a", 1},
        {"embedded off-centre", &decale, true, "85a1298398277c8e", 0},
        {"embedded off-centre cut", &decaleCoupe, true, "5f7439de679f0494", 1},
        {"embedded vignetting", &vignetteSeule, true, "618bdba03fa00a53", 0},
        {"database", &base, false, "71c0a6b854f1b1b3", 0},
        {"database vignetting", &baseVignette, false, "78c1770a430c86a9", 0},
    };
    const ImageF32 source = optTexture(517, 343);
    RowPool un(0), deux(1), huit(7);
    for (const Cas& c : cas) {
        for (RowPool* pool : {&un, &deux, &huit}) {
            ScopedRowPool s(*pool);
            ImageF32 img = source;
            const BilanCorrectionOptique b = c.embarquee ? appliquerCorrectionEmbarquee(img, *c.lens, nullptr)
                                                         : applyOpticalCorrection(img, *c.lens, nullptr);
            EXPECT_EQ(optEmpreinte(img), c.attendu) << c.nom << ", " << pool->workerCount() + 1 << " threads";
            EXPECT_EQ(b.recadre, c.recadre) << c.nom;
        }
    }
}

// The scale-up of a frame, pixel by pixel: each output pixel reads the
// source bilinearly at its own position, zero outside the image.
ImageF32 optRecadrageSimple(const ImageF32& im, const CadreOptique& c) {
    const int W = im.width, H = im.height;
    // Source pixels per output pixel, from spans between pixel centres. One ratio serves both axes
    // to keep the shape, and the smaller one keeps the reads inside the frame: {10, 7, 180, 116}
    // in 203 x 131 gives min(115 / 130, 179 / 202) = 0.885. The inner max avoids dividing by 0 for
    // a one-pixel side.
    const double s = std::min(std::max(c.hauteur - 1, 0) / double(std::max(H - 1, 1)),
                              std::max(c.largeur - 1, 0) / double(std::max(W - 1, 1)));
    const double ox = c.x + (c.largeur - 1) * 0.5, oy = c.y + (c.hauteur - 1) * 0.5;
    ImageF32 out(W, H);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const double sx = (j - (W - 1) * 0.5) * s + ox, sy = (i - (H - 1) * 0.5) * s + oy;
            if (!(sx >= 0 && sx <= W - 1 && sy >= 0 && sy <= H - 1)) continue;
            // The position is narrowed to float before its fraction is taken. That order affects
            // the last bits, which the test compares exactly.
            const float x = float(sx), y = float(sy);
            // Stops at the last pixel but one so that x0 + 1 and y0 + 1 exist. At sx = 202 in a
            // width of 203, x0 is 201 and fx is 1, which reads the last column.
            const int x0 = std::min(int(x), W - 2), y0 = std::min(int(y), H - 2);
            const float fx = x - x0, fy = y - y0;
            for (int k = 0; k < 3; ++k) {
                const float* r0 = im.row(y0) + x0 * 3 + k;
                const float* r1 = im.row(y0 + 1) + x0 * 3 + k;
                const float a = r0[0] + (r0[3] - r0[0]) * fx, b = r1[0] + (r1[3] - r1[0]) * fx;
                out.row(i)[j * 3 + k] = a + (b - a) * fy;
            }
        }
    return out;
}

// Rows interpolated once and shared by the output rows that read them give
// the bits of the pixel-by-pixel read, on any thread count; a cancelled
// call leaves the picture.
TEST(ValidFrame, ScaleUpSameBitsAsPixelByPixel) {
    const ImageF32 source = optTexture(203, 131);
    // With {1, 60, 197, 3} the scale is 2 / 130, so all 131 output rows read between source rows
    // 60 and 62. With {190, 0, 13, 131} the reads reach the last column. With {100, 65, 1, 1} the
    // scale is 0 and every output pixel reads pixel (100, 65).
    const CadreOptique cadres[] = {
        {10, 7, 180, 116}, {0, 0, 202, 131}, {50, 30, 40, 26}, {1, 60, 197, 3}, {190, 0, 13, 131}, {100, 65, 1, 1},
    };
    RowPool un(0), huit(7);
    for (const CadreOptique& c : cadres) {
        const ImageF32 attendu = optRecadrageSimple(source, c);
        for (RowPool* pool : {&un, &huit}) {
            ScopedRowPool s(*pool);
            ImageF32 img = source;
            ASSERT_TRUE(recadrerAuCadreValide(img, c, nullptr));
            EXPECT_EQ(img.data, attendu.data) << c.x << "," << c.y << " " << c.largeur << "x" << c.hauteur;
        }
    }
    const CancelToken stop(true);
    ImageF32 img = source;
    EXPECT_FALSE(recadrerAuCadreValide(img, cadres[0], &stop));
    EXPECT_EQ(img.data, source.data);
}

}  // namespace
}  // namespace vantorel::engine::ops

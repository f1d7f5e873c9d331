#include "engine/ops/geometry/optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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
        for (int x = 0; x < W; ++x) h[x] = m[y * W + x] ? h[x] + 1 : 0;
        for (int f = 0; f < W; ++f) {
            int g = h[f];
            for (int e = f; e < W && g > 0; ++e) {
                g = std::min(g, h[e]);
                if (g == 0) break;
                const int z = e - f + 1;
                const double s = std::min(double(g) / H, double(z) / W);
                const int64_t a = int64_t(std::max(std::min(int(std::floor(s * W)), z), 1)) *
                                  std::max(std::min(int(std::floor(s * H)), g), 1);
                if (s > bestS + 1e-12 || (std::fabs(s - bestS) <= 1e-12 && a > bestA)) bestS = s, bestA = a;
            }
        }
    }
    return {bestS, bestA};
}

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
                m[y * W + x] = dx * dx + dy * dy < 1 && u(rng) > 0.002;
            }
        const CadreOptique c = plusGrandCadreOptiqueValide(m, W, H, nullptr);
        const auto [s, a] = optForceBrute(m, W, H);
        ASSERT_GT(a, 0);
        EXPECT_EQ(int64_t(c.largeur) * c.hauteur, a) << essai;
        for (int y = c.y; y < c.y + c.hauteur; ++y)
            for (int x = c.x; x < c.x + c.largeur; ++x) ASSERT_TRUE(m[y * W + x]) << essai;
        (void)s;
    }
}

TEST(EmbeddedLens, VignettingDistortionAndRefusals) {
    LensCorrection lens;
    lens.enabled = true;
    lens.embarquee.avecVignetage = true;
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
    inconnu.lensModel = "Nonexistent 999mm";
    ImageF32 i = optDegrade(40, 30);
    const BilanCorrectionOptique b = applyOpticalCorrection(i, inconnu, nullptr);
    EXPECT_EQ(b.base, 1);
    EXPECT_EQ(b.objectifLensfun, 0);
    EXPECT_EQ(b.embarqueeUtilisee, 1);
    EXPECT_EQ(b.vignetage, 1);
}

}  // namespace
}  // namespace vantorel::engine::ops

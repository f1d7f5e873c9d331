// The program's face detector and mesh on the face graphs the build writes,
// and the real BlazeFace front detector behind its wrapper.

#include "ai/runtime/outil_visage.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::graphe;

constexpr float kPiTest = 3.14159265f;

PlanF32 uni(int w, int h, float v, int canaux = 3) {
    return PlanF32{w, h, canaux, std::vector<float>(std::size_t(w) * h * canaux, v)};
}

// A black plane with a white square [x0, x0 + cote) x [y0, y0 + cote).
PlanF32 carreBlanc(int w, int h, int x0, int y0, int cote) {
    PlanF32 p = uni(w, h, 0.0f);
    for (int y = y0; y < y0 + cote; ++y)
        for (int x = x0; x < x0 + cote; ++x)
            for (int k = 0; k < 3; ++k) p.data[(std::size_t(y) * w + x) * 3 + k] = 1.0f;
    return p;
}

// Centroid (column, row) of the first channel of an NHWC tensor, in
// continuous coordinates (pixel k covers [k, k + 1)), after v -> v * a + b.
std::pair<double, double> centroide(const TensorF32& t, float a, float b) {
    const int h = int(t.forme[1]), w = int(t.forme[2]);
    double s = 0, sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = t.valeurs[(std::size_t(y) * w + x) * 3] * a + b;
            s += v;
            sx += v * (x + 0.5);
            sy += v * (y + 0.5);
        }
    return {sx / s, sy / s};
}

CandidatVisage candidat(float score, float x0, float y0, float x1, float y1) {
    CandidatVisage c;
    c.score = score;
    c.boite = {x0, y0, x1, y1};
    for (int k = 0; k < 6; ++k) {
        c.points[2 * k] = x0 + float(k);
        c.points[2 * k + 1] = y1 - float(k);
    }
    return c;
}

std::unique_ptr<DetecteurVisageOnnx> charger(const char* detecteur, const char* maillage = "visage_maillage.onnx") {
    std::string erreur;
    auto d = DetecteurVisageOnnx::depuisGraphes(graphe(detecteur), graphe(maillage), &erreur);
    EXPECT_NE(d, nullptr) << erreur;
    return d;
}

TEST(Visage, AnchorsCoverTheTwoGridsOnce) {
    const auto& a = ancresBlazeFaceCourtePortee();
    ASSERT_EQ(a.size(), 896u);
    EXPECT_EQ(&a, &ancresBlazeFaceCourtePortee());
    // 16 x 16 cells of 2, then 8 x 8 cells of 6, row by row.
    for (std::size_t j = 0; j < 896; ++j) {
        const bool fin = j < 512;
        const std::size_t cellule = fin ? j / 2 : (j - 512) / 6;
        const int g = fin ? 16 : 8;
        SCOPED_TRACE(j);
        ASSERT_FLOAT_EQ(a[j].first, (float(cellule % g) + 0.5f) / float(g));
        ASSERT_FLOAT_EQ(a[j].second, (float(cellule / g) + 0.5f) / float(g));
    }
}

TEST(Visage, LogisticAndAngleEdges) {
    const struct {
        float x, attendu;
    } logistique[] = {{61.0f, 1.0f}, {60.0f, 1.0f / (1.0f + std::exp(-60.0f))}, {0.0f, 0.5f},
                      {-60.0f, 1.0f / (1.0f + std::exp(60.0f))}, {-61.0f, 8.756511e-27f}, {-1000.0f, 8.756511e-27f}};
    for (const auto& c : logistique) EXPECT_EQ(logistiqueBornee(c.x), c.attendu) << c.x;
    const struct {
        float a, attendu;
    } angles[] = {{0.0f, 0.0f},        {kPiTest, -kPiTest},          {-kPiTest, -kPiTest},
                  {1.5f * kPiTest, -0.5f * kPiTest}, {-1.5f * kPiTest, 0.5f * kPiTest}, {7.0f * kPiTest, -kPiTest}};
    for (const auto& c : angles) EXPECT_NEAR(normaliserRadians(c.a), c.attendu, 2e-6f) << c.a;
    for (float a = -20.0f; a < 20.0f; a += 0.37f) {
        const float n = normaliserRadians(a);
        EXPECT_GE(n, -kPiTest);
        EXPECT_LT(n, kPiTest);
    }
}

TEST(Visage, SuppressionMergesAboveThreeTenthsOnly) {
    // Boxes of areas 8 and 5: the second one starting at x gives IoU
    // (4 - x) 2 / (13 - (4 - x) 2): exactly 0.3 at x = 2.5.
    const struct {
        float x;
        std::size_t detections;
    } cas[] = {{2.5f, 2}, {2.4f, 1}, {4.0f, 2}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.x);
        const auto r = fusionnerCandidatsVisage({candidat(0.9f, 0, 0, 4, 2), candidat(0.6f, c.x, 0, c.x + 2.5f, 2)}, 8);
        ASSERT_EQ(r.size(), c.detections);
        EXPECT_EQ(r[0].score, 0.9f);
    }
    // IoU 0.6: one detection, F's score, the 0.9 / 0.6 weighted box and points.
    const CandidatVisage a = candidat(0.6f, 1, 0, 5, 2), b = candidat(0.9f, 0, 0, 4, 2);
    const auto r = fusionnerCandidatsVisage({a, b}, 8);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].score, 0.9f);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[0].boite[k], (0.9f * b.boite[k] + 0.6f * a.boite[k]) / 1.5f, 1e-6f);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(r[0].points[k], (0.9f * b.points[k] + 0.6f * a.points[k]) / 1.5f, 1e-6f);
    // Equal scores keep their order; a leader without area ends the list;
    // the count is capped.
    const auto egaux = fusionnerCandidatsVisage({candidat(0.7f, 10, 10, 11, 11), candidat(0.7f, 0, 0, 1, 1)}, 8);
    ASSERT_EQ(egaux.size(), 2u);
    EXPECT_EQ(egaux[0].boite[0], 10.0f);
    EXPECT_EQ(fusionnerCandidatsVisage({candidat(0.9f, 0, 0, 0, 0), candidat(0.8f, 5, 5, 6, 6)}, 8).size(), 1u);
    EXPECT_EQ(fusionnerCandidatsVisage({candidat(0.9f, 0, 0, 1, 1), candidat(0.8f, 5, 5, 6, 6)}, 1).size(), 1u);
}

TEST(Visage, DecodingKeepsScoresFromOneHalfAndPlacesBoxesOnTheirAnchors) {
    std::vector<float> reg(896 * 16, 0.0f), logits(896, -100.0f);
    logits[3] = 0.0f;     // score exactly 0.5: kept
    logits[4] = -0.01f;   // just below: dropped
    logits[700] = 61.0f;  // score exactly 1
    float* r = reg.data() + 700 * 16;
    r[0] = 12.8f;  // centre a tenth of the side to the right
    r[2] = 25.6f;  // width a fifth of the side
    r[3] = 12.8f;
    r[4 + 2] = -6.4f;  // left eye x
    const auto c = decoderCandidatsVisage(reg.data(), logits.data());
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].score, 0.5f);
    EXPECT_EQ(c[1].score, 1.0f);
    const auto [ax, ay] = ancresBlazeFaceCourtePortee()[700];
    EXPECT_NEAR(c[1].boite[0], ax + 0.1f - 0.1f, 1e-6f);
    EXPECT_NEAR(c[1].boite[2], ax + 0.1f + 0.1f, 1e-6f);
    EXPECT_NEAR(c[1].boite[1], ay - 0.05f, 1e-6f);
    EXPECT_NEAR(c[1].points[2], ax - 0.05f, 1e-6f);
    EXPECT_NEAR(c[1].points[3], ay, 1e-6f);
}

// A bright square comes back centred where it lies: the letterbox average
// and the mesh crop take each output pixel from its own footprint, not half
// an output pixel early.
TEST(Visage, ResamplingKeepsABrightSquareCentred) {
    const struct {
        int w, h, x0, y0, cote;
    } letterbox[] = {{600, 400, 300, 150, 48}, {400, 600, 20, 500, 60}, {1500, 1000, 600, 250, 75}, {90, 70, 10, 20, 9}};
    for (const auto& c : letterbox) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TensorF32 t;
        entreeDetecteurVisage(carreBlanc(c.w, c.h, c.x0, c.y0, c.cote), &t);
        ASSERT_EQ(t.forme, (std::vector<int64_t>{1, 128, 128, 3}));
        EXPECT_EQ(t.valeurs.front(), -1.0f);
        const double S = std::max(c.w, c.h), s = S / 128;
        const auto [cx, cy] = centroide(t, 0.5f, 0.5f);
        EXPECT_NEAR(cx, (c.x0 + c.cote / 2.0 + (S - c.w) / 2) / s, 0.02);
        EXPECT_NEAR(cy, (c.y0 + c.cote / 2.0 + (S - c.h) / 2) / s, 0.02);
        // Area weights keep the mean: the square's share of the square input.
        double somme = 0;
        for (std::size_t i = 0; i < t.valeurs.size(); i += 3) somme += 0.5 * t.valeurs[i] + 0.5;
        EXPECT_NEAR(somme, double(c.cote) * c.cote / (s * s), 1e-3 * somme);
    }
    // A ramp of its own slope per channel: each output pixel holds the value
    // at the centre of its footprint, channel by channel.
    for (const int w : {1500, 500}) {
        SCOPED_TRACE(w);
        const int h = w * 2 / 3;
        PlanF32 rampe = uni(w, h, 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) rampe.data[(std::size_t(y) * w + x) * 3 + k] = 0.0005f * float(k + 1) * float(x);
        TensorF32 t;
        entreeDetecteurVisage(rampe, &t);
        const double s = w / 128.0, by = (w - h) / 2.0;
        for (int i = 3; i < 125; i += 11) {
            const int ligne = int(by / s) + 5;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(0.5 * t.valeurs[(std::size_t(ligne) * 128 + i) * 3 + k] + 0.5,
                            0.0005 * (k + 1) * ((i + 0.5) * s - 0.5), 2e-5 * w)
                    << i << " " << k;
        }
    }
    // The crop centred on (cx, cy) puts the image point at (cx + dx, cy + dy)
    // at crop pixel 128 + 256 R(-angle) (dx, dy) / side.
    const struct {
        float angle;
        int dx, dy;
    } maillage[] = {{0.0f, 0, 0}, {0.0f, 30, -20}, {0.5f * kPiTest, 30, 0}, {-0.25f * kPiTest, -10, 25}};
    const float cx = 300.0f, cy = 200.0f, L = 200.0f;
    for (const auto& c : maillage) {
        SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        const PlanF32 p = carreBlanc(600, 400, int(cx) + c.dx - 8, int(cy) + c.dy - 8, 16);
        TensorF32 t;
        entreeMaillageVisage(p, cx, cy, L, c.angle, &t);
        ASSERT_EQ(t.forme, (std::vector<int64_t>{1, 256, 256, 3}));
        const auto [u, v] = centroide(t, 1.0f, 0.0f);
        const double co = std::cos(c.angle), si = std::sin(c.angle);
        EXPECT_NEAR(u, 128 + 256.0 * (co * c.dx + si * c.dy) / L, 0.05);
        EXPECT_NEAR(v, 128 + 256.0 * (-si * c.dx + co * c.dy) / L, 0.05);
    }
}

// The crop, however it is computed, is the mean of its sixteen bilinear
// sub-samples per pixel, neighbours outside the image counting 0: checked
// against that sum in double on a smooth plane with a distinct slope per
// channel, crops inside, across the border, turned, larger than the image.
TEST(Visage, MeshCropIsTheMeanOfItsBilinearSubSamples) {
    const int w = 700, h = 460;
    PlanF32 p = uni(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                p.data[(std::size_t(y) * w + x) * 3 + k] =
                    0.5f + 0.45f * std::sin(0.09f * float(x) * float(k + 1) - 0.13f * float(y) + float(k));
    const auto valeur = [&](int x, int y, int k) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : double(p.data[(std::size_t(y) * w + x) * 3 + k]);
    };
    const struct {
        float cx, cy, L, angle;
    } cas[] = {{350, 230, 300, 0.3f},  {350, 230, 417, -2.5f}, {40, 30, 200, 0.0f},
               {690, 450, 120, 1.2f},  {350, 230, 1500, 0.7f}, {350, 230, 256, 0.5f * kPiTest},
               {200.25f, 100.75f, 37, 3.0f}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy) + " L " + std::to_string(c.L) + " a " +
                     std::to_string(c.angle));
        TensorF32 t;
        entreeMaillageVisage(p, c.cx, c.cy, c.L, c.angle, &t);
        ASSERT_EQ(t.valeurs.size(), std::size_t(256) * 256 * 3);
        const double co = std::cos(double(c.angle)), si = std::sin(double(c.angle));
        double ecart = 0;
        for (int r = 0; r < 256; r += 3)
            for (int l = 0; l < 256; l += (r % 2 == 0 ? 1 : 7)) {
                double somme[3] = {0, 0, 0};
                for (int m = 0; m < 4; ++m)
                    for (int q = 0; q < 4; ++q) {
                        const double v = ((m + 0.5) / 4 + r) / 256 - 0.5, u = ((q + 0.5) / 4 + l) / 256 - 0.5;
                        const double X = c.cx + c.L * (u * co - v * si) - 0.5;
                        const double Y = c.cy + c.L * (u * si + v * co) - 0.5;
                        const int x0 = int(std::floor(X)), y0 = int(std::floor(Y));
                        const double fx = X - x0, fy = Y - y0;
                        for (int k = 0; k < 3; ++k)
                            somme[k] += (1 - fy) * ((1 - fx) * valeur(x0, y0, k) + fx * valeur(x0 + 1, y0, k)) +
                                        fy * ((1 - fx) * valeur(x0, y0 + 1, k) + fx * valeur(x0 + 1, y0 + 1, k));
                    }
                for (int k = 0; k < 3; ++k)
                    ecart = std::max(ecart, std::abs(t.valeurs[(std::size_t(r) * 256 + l) * 3 + k] - somme[k] / 16));
            }
        // Float positions against double, on slopes up to 0.12 a pixel: about
        // 1e-5 at most; a sub-sample with another's fraction is off by 1e-3.
        EXPECT_LT(ecart, 5e-5);
    }
}

// The crop is cut into bands for the processors the thread may use: a thread
// held to one processor gives the same bytes.
TEST(Visage, MeshCropDoesNotDependOnTheProcessors) {
    const int w = 900, h = 640;
    PlanF32 p = uni(w, h, 0.0f);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    TensorF32 libre, seul;
    entreeMaillageVisage(p, 450, 300, 700, 0.4f, &libre);
    std::thread fil([&] {
        cpu_set_t jeu;
        CPU_ZERO(&jeu);
        ASSERT_EQ(sched_getaffinity(0, sizeof(jeu), &jeu), 0);
        int premier = 0;
        while (!CPU_ISSET(premier, &jeu)) ++premier;
        CPU_ZERO(&jeu);
        CPU_SET(premier, &jeu);
        ASSERT_EQ(sched_setaffinity(0, sizeof(jeu), &jeu), 0);
        entreeMaillageVisage(p, 450, 300, 700, 0.4f, &seul);
    });
    fil.join();
    ASSERT_EQ(seul.valeurs.size(), libre.valeurs.size());
    EXPECT_EQ(std::memcmp(seul.valeurs.data(), libre.valeurs.data(), libre.valeurs.size() * sizeof(float)), 0);
}

// The detector's and the mesh's inputs at the vector levels and the plain
// one (ctest runs this at each ARL_SIMD level): the bits these hashes hold.
TEST(VisageVoies, InputsKeepTheirBitsAtEveryLevel) {
    const int w = 911, h = 640;
    PlanF32 p = uni(w, h, 0.0f);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    const auto empreinte = [](const TensorF32& t) {
        std::uint64_t e = 1469598103934665603ull;
        const auto* o = reinterpret_cast<const unsigned char*>(t.valeurs.data());
        for (std::size_t i = 0; i < t.valeurs.size() * sizeof(float); ++i) e = (e ^ o[i]) * 1099511628211ull;
        return e;
    };
    TensorF32 t;
    entreeDetecteurVisage(p, &t);
    EXPECT_EQ(empreinte(t), 0x8cf9828eac54b33eull) << std::hex << empreinte(t);
    const struct {
        float cx, cy, L, angle;
        std::uint64_t empreinte;
    } crops[] = {{450, 300, 700, 0.4f, 0x7928b0fa9d8c9a44ull},
                 {120, 90, 260, -1.1f, 0x6d740cde736f6c0eull},
                 {880, 620, 150, 2.0f, 0xfaa27a776def31b3ull}};
    for (const auto& c : crops) {
        entreeMaillageVisage(p, c.cx, c.cy, c.L, c.angle, &t);
        EXPECT_EQ(empreinte(t), c.empreinte) << c.cx << " " << std::hex << empreinte(t);
    }
}

TEST(Visage, DetectsMeshesAndPlacesFacesInImagePixels) {
    struct Cas {
        const char* detecteur;
        int w, h;
        float valeur;
        int maxVisages;
        int visages;
        float gauche, haut, angle, score;
    };
    // The fixture face sits at anchor 272: box 0.40625 .. 0.65625 of the
    // letterboxed side; a second, weaker one at anchor 102 (0.09375 ..
    // 0.34375). The mesh's presence logit is 10 x the crop mean - 5.
    const float sigma10 = 1.0f / (1.0f + std::exp(-10.0f));
    const Cas cas[] = {
        {"visage_detecteur.onnx", 400, 400, 1.0f, 4, 1, 162.5f, 162.5f, 0.0f, sigma10},
        {"visage_detecteur.onnx", 200, 400, 1.0f, 4, 1, 62.5f, 162.5f, 0.0f, sigma10},    // portrait
        {"visage_detecteur.onnx", 400, 200, 1.0f, 4, 1, 162.5f, 62.5f, 0.0f, sigma10},    // landscape
        {"visage_detecteur.onnx", 400, 400, 0.0f, 4, 0, 0, 0, 0, 0},                      // mesh logit -5
        {"visage_detecteur.onnx", 400, 400, 1.0f, 0, 0, 0, 0, 0, 0},
        {"visage_detecteur_noms.onnx", 400, 400, 1.0f, 4, 1, 162.5f, 162.5f, 0.0f, sigma10},
        {"visage_detecteur_tourne.onnx", 400, 400, 1.0f, 4, 1, 162.5f, 162.5f, 0.5f * kPiTest, 1.0f},
        {"visage_detecteur_deux.onnx", 400, 400, 1.0f, 4, 2, 162.5f, 162.5f, 0.0f, sigma10},
        {"visage_detecteur_deux.onnx", 400, 400, 1.0f, 1, 1, 162.5f, 162.5f, 0.0f, sigma10},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.detecteur) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " v" +
                     std::to_string(c.valeur) + " max " + std::to_string(c.maxVisages));
        auto d = charger(c.detecteur);
        ASSERT_NE(d, nullptr);
        std::vector<Visage> v(3);
        std::string erreur;
        ASSERT_TRUE(d->detecter(uni(c.w, c.h, c.valeur), &v, &erreur, c.maxVisages)) << erreur;
        ASSERT_EQ(int(v.size()), c.visages);
        if (v.empty()) continue;
        const Visage& f = v[0];
        EXPECT_EQ(f.score, c.score);
        EXPECT_NEAR(f.scoreMaillage, 1.0f / (1.0f + std::exp(-5.0f)), 1e-4f);
        EXPECT_NEAR(f.gauche, c.gauche, 1e-3f);
        EXPECT_NEAR(f.haut, c.haut, 1e-3f);
        EXPECT_NEAR(f.droite - f.gauche, 100.0f, 1e-3f);
        EXPECT_NEAR(f.cote, 150.0f, 1e-3f);
        EXPECT_NEAR(f.centreX, c.gauche + 50.0f, 1e-3f);
        EXPECT_NEAR(f.angle, c.angle, 1e-6f);
        // Mesh point 0 is at crop pixel (192, 128): a quarter of the side
        // from the centre along the crop's x axis, turned by the angle.
        EXPECT_NEAR(f.points[0], f.centreX + 37.5f * std::cos(c.angle), 1e-3f);
        EXPECT_NEAR(f.points[1], f.centreY + 37.5f * std::sin(c.angle), 1e-3f);
        // Point 477: (20 + 10 x 15, 20 + 10 x 21, 4.77).
        EXPECT_NEAR(f.points[3 * 477 + 2], 150.0f * 4.77f / 256.0f, 1e-3f);
        if (c.visages == 2) {
            EXPECT_LT(v[1].score, f.score);
            EXPECT_NEAR(v[1].gauche, 37.5f, 1e-3f);
        }
    }
}

TEST(Visage, RefusesBadInputsAndForeignGraphs) {
    auto d = charger("visage_detecteur.onnx");
    ASSERT_NE(d, nullptr);
    std::vector<Visage> v(2);
    std::string erreur;
    EXPECT_FALSE(d->detecter(uni(64, 64, 1.0f), nullptr, &erreur, 4));
    EXPECT_EQ(erreur, "sortie nulle");
    PlanF32 court = uni(64, 64, 1.0f);
    court.data.pop_back();
    for (const PlanF32& p : {uni(64, 64, 1.0f, 4), uni(64, 64, 1.0f, 1), court, PlanF32{}}) {
        erreur.clear();
        EXPECT_FALSE(d->detecter(p, &v, &erreur, 4));
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(erreur, "image source incoherente (RGB attendu)");
    }
    const struct {
        const char *detecteur, *maillage, *message;
    } graphes[] = {
        {"visage_detecteur_faux.onnx", "visage_maillage.onnx",
         "le detecteur de visage n'a pas rendu les tenseurs attendus (896 x 16 et 896 x 1)"},
        {"visage_detecteur.onnx", "visage_maillage_faux.onnx",
         "le maillage du visage n'a pas rendu les tenseurs attendus (1434 valeurs et un drapeau)"},
    };
    for (const auto& g : graphes) {
        auto f = charger(g.detecteur, g.maillage);
        ASSERT_NE(f, nullptr);
        erreur.clear();
        EXPECT_FALSE(f->detecter(uni(100, 100, 1.0f), &v, &erreur, 4));
        EXPECT_EQ(erreur, g.message);
    }
    // A graph that is not one: the session's message, no detector.
    erreur.clear();
    EXPECT_EQ(DetecteurVisageOnnx::depuisGraphes(graphe("visage_detecteur.onnx"), graphe("absent.onnx"), &erreur),
              nullptr);
    EXPECT_FALSE(erreur.empty());
}

// The store's two face models give the factory's detector, which the
// program's own detector then runs through the pool.
TEST(Visage, TheFactoryAndTheProgramDetectorUseTheStore) {
    DossierTemporaire dossier("visage");
    essai::Environnement xdg("XDG_DATA_HOME", dossier.chemin().c_str());
    const ModelStore store(ModelStore::racineParDefaut());
    FabriqueOutilsOnnx fabrique;
    installerFabriqueOutilsIA(&fabrique);
    ReserveModeles::instance()->liberer(OutilIA::Visage);
    std::string erreur;
    std::vector<Visage> v;
    EXPECT_EQ(fabrique.detecteurVisage(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModelesVisageAbsents());
    EXPECT_FALSE(detecteurVisageProgramme().detecter(uni(400, 400, 1.0f), &v, &erreur, 4));
    EXPECT_EQ(erreur, messageModelesVisageAbsents());

    essai::copierGraphe("visage_detecteur.onnx", store.cheminAmont(kModeleDetecteurVisage));
    erreur.clear();
    EXPECT_EQ(fabrique.detecteurVisage(store, &erreur, nullptr), nullptr);  // the mesh is still missing
    EXPECT_EQ(erreur, messageModelesVisageAbsents());
    essai::copierGraphe("visage_maillage.onnx", store.cheminAmont(kModeleMaillageVisage));
    EXPECT_NE(fabrique.detecteurVisage(store, &erreur, nullptr), nullptr) << erreur;
    ASSERT_TRUE(detecteurVisageProgramme().detecter(uni(400, 400, 1.0f), &v, &erreur, 4)) << erreur;
    EXPECT_EQ(v.size(), 1u);
    EXPECT_TRUE(ReserveModeles::instance()->pret(OutilIA::Visage, store.racine()));
    ReserveModeles::instance()->liberer(OutilIA::Visage);
    installerFabriqueOutilsIA(nullptr);
}

TEST(Visage, RealBlazeFaceFindsNoFaceWithoutOne) {
    if (!std::filesystem::exists(graphe("blazeface_front_896.onnx")))
        GTEST_SKIP() << "the BlazeFace front graph is not among the test files";
    auto d = charger("blazeface_front_896.onnx");
    ASSERT_NE(d, nullptr);
    // A smooth sky-like gradient and a flat grey: nothing like a face.
    PlanF32 ciel = uni(640, 480, 0.0f);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            float* p = ciel.data.data() + (std::size_t(y) * 640 + x) * 3;
            p[0] = 0.3f + 0.3f * float(y) / 480.0f;
            p[1] = 0.5f + 0.2f * float(y) / 480.0f;
            p[2] = 0.9f - 0.1f * float(x) / 640.0f;
        }
    for (const PlanF32& p : {ciel, uni(300, 500, 0.5f)}) {
        std::vector<Visage> v(1);
        std::string erreur;
        ASSERT_TRUE(d->detecter(p, &v, &erreur, 4)) << erreur;
        EXPECT_TRUE(v.empty());
    }
}

}  // namespace
}  // namespace vantorel::ai

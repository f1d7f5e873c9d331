// The landscape segmenter over the fixture panoptic graphs and the
// analysis built from a graph's outputs: kept and dropped queries, class
// maps and segments, each refusal, and a stop that ends a long run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/analyse_paysage.h"
#include "ai/runtime/restauration.h"
#include "ai/segmenteur_semantique.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::graphe;

// Tests the landscape analysis at two levels. The lower tests feed hand-made logits and masks to
// the function that keeps or drops queries and builds class maps and segments, and compare the
// result with the softmax written out. The upper ones load a fixture graph through the segmenter,
// from the reduction of the photo to the finished analysis. A graph's digest has to be set as the
// reference before a segmenter is created from it, so the tests do that first. Refusals carry a
// message, while a stopped run returns false with an empty one.
constexpr const char* kGraphePaysage = "detr_resnet50_panoptic.onnx";

// Makes this file the accepted landscape model, replacing the previous reference. A failed ASSERT
// returns from the helper only, not from the calling test.
void attendrePaysage(const std::string& fichier) {
    ASSERT_TRUE(poserEmpreintesDeReference({{kGraphePaysage, sha256DuFichier(fichier)}}));
}

// Bright over the top half, dark below.
PlanF32 cielSurArbres(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.data[(std::size_t(y) * w + x) * 3 + c] = y < h / 2 ? 0.95f : 0.05f;
    return p;
}

// Softmax probability of logit `c` among `l`.
double probabiliteSoftmax(const std::vector<float>& l, int c) {
    double m = l[0], s = 0;
    for (float v : l) m = std::max(m, double(v));
    // Subtracting the largest logit first keeps the exponentials at or below 1, so large logits
    // cannot overflow and the ratio is unchanged.
    for (float v : l) s += std::exp(v - m);
    return std::exp(l[std::size_t(c)] - m) / s;
}

// The analysis at the vector levels and the plain one (ctest runs this at
// each ARL_SIMD level): the bits this hash holds, odd mask sizes included.
TEST(PaysageVoies, AnalysisKeepsItsBitsAtEveryLevel) {
    constexpr int kClasses = 251, Q = 4;
    std::vector<float> logits(std::size_t(Q) * kClasses, -4.0f);
    const int categories[Q] = {187, 184, 148, 0};  // sky, tree, river, person
    // A logit of 9 against 250 others at -4 gives a probability of about 0.9994, so the four
    // queries are all kept.
    for (int q = 0; q < Q; ++q) logits[std::size_t(q) * kClasses + std::size_t(categories[q])] = 9.0f;
    const struct {
        int largeur;
        std::uint64_t empreinte;
    } cas[] = {{33, 0xfe820085df716925ull}, {64, 0xc1fec5a9b7241777ull}};
    // At 33 x 17 a mask has 561 cells, an odd number, so a loop over an even vector width leaves a
    // remainder; 64 x 17 covers the regular case.
    for (const auto [largeur, attendue] : cas) {
        const int hauteur = 17;
        const std::size_t K = std::size_t(largeur) * hauteur;
        std::vector<float> masques(Q * K);
        // A fixed scramble spreads the logits between -20 and 20 and gives the same masks on every
        // run.
        for (std::size_t i = 0; i < masques.size(); ++i) masques[i] = float((i * 7919) % 1601) / 40.0f - 20.0f;
        AnalyseSemantique a;
        remplirAnalyseSemantique(logits.data(), masques.data(), Q, largeur, hauteur, 640, 480, &a);
        ASSERT_EQ(a.nombreDetections, Q);
        std::uint64_t e = 1469598103934665603ull;
        const auto ajouter = [&](const void* p, std::size_t n) {
            const auto* o = static_cast<const unsigned char*>(p);
            // The hash depends on the order of the bytes, so the maps must be added in class order
            // and the segments last. A change of one bit in a probability changes the result.
            for (std::size_t i = 0; i < n; ++i) e = (e ^ o[i]) * 1099511628211ull;
        };
        for (const auto& c : a.probabilites) ajouter(c.data(), c.size() * sizeof(float));
        ajouter(a.segments.data(), a.segments.size() * sizeof(int16_t));
        EXPECT_EQ(e, attendue) << largeur << " " << std::hex << e;
    }
}

TEST(Paysage, ReductionParAires) {
    // Against the two-dimensional mean written out: each output pixel the
    // overlap-weighted mean of the source pixels its rectangle covers.
    struct Cas {
        int w, h, c, cote;
    } cas[] = {{37, 23, 3, 10}, {23, 37, 5, 7}, {1000, 3, 1, 9}, {6, 4, 2, 5}};
    // The cases cover landscape, portrait, a very flat image and a small reduction, with one to
    // five channels.
    for (const Cas& k : cas) {
        PlanF32 p{k.w, k.h, k.c, std::vector<float>(std::size_t(k.w) * k.h * k.c)};
        for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 7919) % 101) / 100.0f;
        const PlanF32 r = reduireAuGrandCote(p, k.cote);
        const double s = double(k.cote) / std::max(k.w, k.h);
        // Sides are rounded to the nearest pixel but never below 1: 1000 x 3 reduced to 9 gives a
        // height of 0.027, which rounds to 0 and is raised to 1.
        const int w = std::max(1, int(std::lround(s * k.w))), h = std::max(1, int(std::lround(s * k.h)));
        ASSERT_EQ(r.width, w);
        ASSERT_EQ(r.height, h);
        ASSERT_EQ(r.channels, k.c);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < k.c; ++c) {
                    // The step is the source size over the rounded output size, so the output
                    // pixels cover the source exactly. From 6 to 5 columns, pixel 1 spans 1.2 to
                    // 2.4 and takes 0.8 of column 1 and 0.4 of column 2.
                    const double x0 = double(x) * k.w / w, x1 = double(x + 1) * k.w / w;
                    const double y0 = double(y) * k.h / h, y1 = double(y + 1) * k.h / h;
                    double somme = 0, poids = 0;
                    for (int j = 0; j < k.h; ++j)
                        for (int i = 0; i < k.w; ++i) {
                            // The weight is the overlap in x times the overlap in y; the clamp at
                            // 0 removes source pixels outside the rectangle.
                            const double a = std::max(0.0, std::min(x1, i + 1.0) - std::max(x0, double(i))) *
                                             std::max(0.0, std::min(y1, j + 1.0) - std::max(y0, double(j)));
                            somme += a * p.data[(std::size_t(j) * k.w + i) * k.c + c];
                            poids += a;
                        }
                    // Only the first four channels are averaged, so the fifth channel of the 23 x
                    // 37 case is expected to be 0.
                    const float attendu = c < 4 ? float(somme / poids) : 0.0f;
                    ASSERT_NEAR(r.data[(std::size_t(y) * w + x) * k.c + c], attendu, 1e-6f)
                        << k.w << "x" << k.h << " " << x << "," << y << "," << c;
                }
    }
}

TEST(Paysage, RequetesGardeesOuEcartees) {
    // One query per case on a 1 x 1 grid whose mask logit is 2.
    struct Cas {
        const char* nom;
        int meilleure;     // category of the highest logit
        // With the other logits at -1000, too low to count, the best probability is 1 / (1 +
        // exp(-ecart)). A gap of -ln(3/17) gives 17/20 = 0.85, which is dropped because the
        // threshold is strict; a gap of 5 gives about 0.993.
        float ecart;       // runner-up logit (category 7) below it
        bool gardee;
    } cas[] = {{"sky, clear", 187, 5.0f, true},
               {"no object", 250, 5.0f, false},
               {"exactly 0.85", 187, -float(std::log(3.0 / 17.0)), false},
               {"just above 0.85", 187, -float(std::log(3.0 / 17.0)) + 0.001f, true},
               {"person, no class", 1, 5.0f, true}};
    for (const Cas& c : cas) {
        std::vector<float> l(251, -1000.0f);
        l[std::size_t(c.meilleure)] = 0.0f;
        l[7] = -c.ecart;
        const float masque = 2.0f;
        AnalyseSemantique a;
        remplirAnalyseSemantique(l.data(), &masque, 1, 1, 1, 8, 6, &a);
        ASSERT_TRUE(a.instancesValides()) << c.nom;
        // The width kept is that of the analysed image, 8, and not that of the 1 x 1 mask grid.
        EXPECT_EQ(a.largeur, 8);
        EXPECT_EQ(a.nombreDetections, c.gardee ? 1 : 0) << c.nom;
        ASSERT_EQ(a.instances.size(), c.gardee ? 1u : 0u) << c.nom;
        if (!c.gardee) {
            // A dropped query leaves no trace: the pixel has no category and the class maps stay
            // at zero.
            EXPECT_EQ(a.segments[0], -1) << c.nom;
            for (const auto& p : a.probabilites) EXPECT_EQ(p[0], 0.0f) << c.nom;
            continue;
        }
        EXPECT_EQ(a.instances[0].categorie, c.meilleure);
        EXPECT_EQ(a.instances[0].score, float(probabiliteSoftmax(l, c.meilleure)));
        // The segment map holds the raw category, so the person appears here and among the
        // instances although no class map receives it.
        EXPECT_EQ(a.segments[0], c.meilleure);
        EXPECT_EQ(a.logitsInstances[0][0], 2.0f);
        // A lone detection competes with a background whose logit is 0, so the softmax reduces to
        // a sigmoid: a mask logit of 2 gives about 0.881.
        const float ciel = c.meilleure == 187 ? float(1.0 / (1.0 + std::exp(-2.0))) : 0.0f;
        EXPECT_FLOAT_EQ(a.probabilites[0][0], ciel) << c.nom;
        EXPECT_EQ(a.scores[0], c.meilleure == 187 ? a.instances[0].score : 0.0f);
    }
}

TEST(Paysage, CartesDeClassesEtSegments) {
    // Sky (187), tree (184) and grass (193, vegetation too) on a 3 x 1 grid.
    std::vector<float> l(3 * 251, -1000.0f);
    // Each query owns 251 consecutive logits, so the second and third rows start at 251 and 502.
    l[187] = l[251 + 184] = l[502 + 193] = 0.0f;
    const std::vector<float> masques = {3, -1, -2,    // sky
                                        1, -1, -3,    // tree
                                        1, -1, -4};   // grass
    AnalyseSemantique a;
    remplirAnalyseSemantique(l.data(), masques.data(), 3, 3, 1, 30, 10, &a);
    ASSERT_EQ(a.nombreDetections, 3);
    for (int k = 0; k < 3; ++k) {
        // The zero in the maximum is the logit of the implicit background, which shares the
        // softmax with the detections.
        const double m = std::max({0.0f, masques[k], masques[3 + k], masques[6 + k]});
        const double e0 = std::exp(masques[k] - m), e1 = std::exp(masques[3 + k] - m), e2 = std::exp(masques[6 + k] - m);
        // Pixel 0 has logits 3, 1 and 1 plus the background: 20.09 + 2.72 + 2.72 + 1 = 26.52, so
        // sky gets about 0.757.
        const double n = std::exp(-m) + e0 + e1 + e2;
        EXPECT_FLOAT_EQ(a.probabilites[0][std::size_t(k)], float(e0 / n)) << k;
        // Tree and grass belong to the same class, so their shares add up: about 0.205 for pixel
        // 0.
        EXPECT_FLOAT_EQ(a.probabilites[1][std::size_t(k)], float(e1 / n + e2 / n)) << k;
        EXPECT_EQ(a.probabilites[2][std::size_t(k)], 0.0f);
    }
    // Pixel 0: sky wins; pixel 1 all below the background; pixel 2 too.
    EXPECT_EQ(a.segments, (std::vector<int16_t>{187, -1, -1}));
    // Logits from -40 to 40 over an odd grid: every share as the softmax
    // written out gives it.
    const int K = 101;
    std::vector<float> larges(3 * K);
    for (int i = 0; i < 3 * K; ++i) larges[std::size_t(i)] = float((i * 7919) % 801) / 10.0f - 40.0f;
    // The same object is refilled on a grid of another size, so nothing from the previous analysis
    // may survive.
    remplirAnalyseSemantique(l.data(), larges.data(), 3, K, 1, 30, 10, &a);
    for (int k = 0; k < K; ++k) {
        const double v[3] = {larges[std::size_t(k)], larges[std::size_t(K + k)], larges[std::size_t(2 * K + k)]};
        const double m = std::max({0.0, v[0], v[1], v[2]});
        const double n = std::exp(-m) + std::exp(v[0] - m) + std::exp(v[1] - m) + std::exp(v[2] - m);
        EXPECT_NEAR(a.probabilites[0][std::size_t(k)], std::exp(v[0] - m) / n, 1e-6) << k;
        EXPECT_NEAR(a.probabilites[1][std::size_t(k)], (std::exp(v[1] - m) + std::exp(v[2] - m)) / n, 1e-6) << k;
        // The comparisons accept equality in favour of the earlier query, which is the rule for
        // ties that the last case checks by itself.
        const int gagnant = v[0] >= v[1] && v[0] >= v[2] ? 187 : (v[1] >= v[2] ? 184 : 193);
        // A detection must lie strictly above the background's 0 to claim the pixel; otherwise the
        // segment is -1.
        EXPECT_EQ(a.segments[std::size_t(k)], m > 0 ? gagnant : -1) << k;
    }
    // Equal logits: the first detection wins.
    const std::vector<float> egaux = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    remplirAnalyseSemantique(l.data(), egaux.data(), 3, 3, 1, 30, 10, &a);
    EXPECT_EQ(a.segments[0], 187);
}

TEST(Paysage, TroisRequetesDeBoutEnBout) {
    attendrePaysage(graphe("paysage_trois.onnx"));
    std::string erreur;
    auto segmenteur = SegmenteurSemantique::creerDepuisFichier(graphe("paysage_trois.onnx"), &erreur);
    ASSERT_TRUE(segmenteur) << erreur;
    AnalyseSemantique a;
    std::atomic<int> progression{0};
    // 1200 x 800 is analysed at 1024 x 683, on a 256 x 170 mask grid.
    ASSERT_TRUE(segmenteur->analyser(cielSurArbres(1200, 800), &a, nullptr, &progression, &erreur)) << erreur;
    // The counter ends at 3 for a complete run, and passing null for it is accepted, as in the
    // second analysis below.
    EXPECT_EQ(progression.load(), 3);
    EXPECT_EQ(a.largeur, 1024);
    // The long side is brought from 1200 to 1024, so the height becomes 800 x 1024 / 1200 =
    // 682.67, rounded to 683. The mask grid drops the incomplete cell: 683 / 4 gives 170.
    EXPECT_EQ(a.hauteur, 683);
    EXPECT_EQ(a.largeurMasques, 256);
    EXPECT_EQ(a.hauteurMasques, 170);
    ASSERT_TRUE(a.instancesValides());
    // The graph answers three queries and one is dropped, so instance indexes count the kept
    // queries only.
    ASSERT_EQ(a.nombreDetections, 2);
    EXPECT_EQ(a.instances[0].categorie, 187);
    EXPECT_EQ(a.instances[1].categorie, 184);
    // The scores are sigmoids of 4 and 3, about 0.982 and 0.953, both above the 0.85 threshold.
    EXPECT_EQ(a.instances[0].score, float(1.0 / (1.0 + std::exp(-4.0))));
    EXPECT_EQ(a.instances[1].score, float(1.0 / (1.0 + std::exp(-3.0))));
    EXPECT_EQ(a.scores[0], a.instances[0].score);
    EXPECT_EQ(a.scores[1], a.instances[1].score);
    EXPECT_EQ(a.scores[2], 0.0f);
    EXPECT_GT(a.dureeMs, 0.0);
    // The mask logits are +-4 g, g the normalised grey of each 4 x 4 cell.
    const double gHaut = ((0.95 - 0.485) / 0.229 + (0.95 - 0.456) / 0.224 + (0.95 - 0.406) / 0.225) / 3;
    // Row 10 lies well inside the bright half of the 170 rows and row 160 well inside the dark
    // half, away from the transition.
    const std::size_t haut = 10 * 256 + 100, bas = 160 * 256 + 100;
    EXPECT_NEAR(a.logitsInstances[0][haut], 4 * gHaut, 1e-4);
    EXPECT_NEAR(a.logitsInstances[1][haut], -4 * gHaut, 1e-4);
    EXPECT_EQ(a.segments[haut], 187);
    EXPECT_EQ(a.segments[bas], 184);
    const double m = 4 * gHaut;
    // Sky has logit m, tree -m and background 0. Dividing the softmax by exp(m) gives this form,
    // about 0.99986.
    EXPECT_NEAR(a.probabilites[0][haut], 1.0 / (std::exp(-m) + 1.0 + std::exp(-2 * m)), 1e-5);
    EXPECT_LT(a.probabilites[0][bas], 1e-3);
    EXPECT_GT(a.probabilites[1][bas], 0.99);
    EXPECT_EQ(a.probabilites[6][haut], 0.0f);

    // A photo that fits is analysed at its own size.
    ASSERT_TRUE(segmenteur->analyser(cielSurArbres(64, 48), &a, nullptr, nullptr, &erreur)) << erreur;
    // An image whose long side is already below 1024 is not enlarged; the 4 x 4 cells then give a
    // 16 x 12 grid.
    EXPECT_EQ(a.largeur, 64);
    EXPECT_EQ(a.largeurMasques, 16);
    EXPECT_EQ(a.hauteurMasques, 12);
}

TEST(Paysage, RefusEtErreurs) {
    essai::DossierTemporaire d("paysage");
    std::string erreur;
    const std::string refus = "Le modèle des éléments du paysage est refusé (empreinte inattendue pour " +
                              graphe("paysage_trois.onnx") + "). Réinstallez-le depuis ce menu.";
    ASSERT_TRUE(poserEmpreintesDeReference({}));
    EXPECT_FALSE(SegmenteurSemantique::creerDepuisFichier(graphe("paysage_trois.onnx"), &erreur));
    EXPECT_EQ(erreur, refus);
    // The reference now belongs to another graph, so the same file is refused for a mismatch, with
    // the same message as when no reference was set.
    attendrePaysage(graphe("paysage_lent.onnx"));
    EXPECT_FALSE(SegmenteurSemantique::creerDepuisFichier(graphe("paysage_trois.onnx"), &erreur));
    EXPECT_EQ(erreur, refus);
    EXPECT_FALSE(SegmenteurSemantique::creerDepuisFichier(d / "absent.onnx", &erreur));
    // A missing file gets the message for an absent model, whatever the reference is.
    EXPECT_EQ(erreur, messageModelePaysageAbsent());

    essai::Environnement integres("ARL_MODELES_INTEGRES", "");
    essai::Environnement embarques("ARL_MODELES_EMBARQUES", "");
    const ModelStore magasin(d / "magasin");
    FabriqueOutilsOnnx fabrique;
    EXPECT_FALSE(fabrique.paysage(magasin, &erreur, nullptr));
    EXPECT_EQ(erreur, messageModelePaysageAbsent());
    // The same factory call that failed on the empty store succeeds once the file is at the
    // catalogue's path and its digest is the reference.
    essai::copierGraphe("paysage_trois.onnx", magasin.cheminAmont(kModelePaysage));
    attendrePaysage(graphe("paysage_trois.onnx"));
    EXPECT_TRUE(fabrique.paysage(magasin, &erreur, nullptr)) << erreur;

    attendrePaysage(graphe("paysage_une_entree.onnx"));
    // The digest matches here, so the refusal comes from the shape of the graph itself, which is
    // checked at creation.
    EXPECT_FALSE(SegmenteurSemantique::creerDepuisFichier(graphe("paysage_une_entree.onnx"), &erreur));
    EXPECT_EQ(erreur, "graphe du modèle des éléments du paysage inattendu");
    attendrePaysage(graphe("paysage_logits_250.onnx"));
    auto s250 = SegmenteurSemantique::creerDepuisFichier(graphe("paysage_logits_250.onnx"), &erreur);
    // The wrong number of logits does not prevent loading; it is found when the outputs of a run
    // are examined.
    ASSERT_TRUE(s250) << erreur;
    AnalyseSemantique a;
    // An old value is left in the result on purpose: after a failed run the object must not pass
    // for a valid analysis.
    a.largeur = 5;
    EXPECT_FALSE(s250->analyser(cielSurArbres(64, 48), &a, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sorties du modèle des éléments du paysage inattendues");
    EXPECT_FALSE(a.valide());
    EXPECT_FALSE(s250->analyser(cielSurArbres(8, 8), nullptr, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "sortie nulle");
    // The 64 floats agree with 8 x 8 x 1, so the channel count alone is refused.
    EXPECT_FALSE(s250->analyser(PlanF32{8, 8, 1, std::vector<float>(64)}, &a, nullptr, nullptr, &erreur));
    EXPECT_EQ(erreur, "image incohérente (RGB attendu)");
}

TEST(Paysage, ArretPendantLExecution) {
    attendrePaysage(graphe("paysage_lent.onnx"));
    std::string erreur;
    auto segmenteur = SegmenteurSemantique::creerDepuisFichier(graphe("paysage_lent.onnx"), &erreur);
    ASSERT_TRUE(segmenteur) << erreur;
    const PlanF32 image = cielSurArbres(64, 48);
    using Horloge = std::chrono::steady_clock;
    // The whole chain, warm: the stopped run must end well before it.
    AnalyseSemantique a;
    // The first run absorbs one-time costs, and the second one alone is timed as the reference
    // duration.
    ASSERT_TRUE(segmenteur->analyser(image, &a, nullptr, nullptr, &erreur)) << erreur;
    const Horloge::time_point t0 = Horloge::now();
    ASSERT_TRUE(segmenteur->analyser(image, &a, nullptr, nullptr, &erreur)) << erreur;
    const double complet = std::chrono::duration<double>(Horloge::now() - t0).count();

    // The helper needs the full duration to place its stop within a run, and returns nothing if
    // the runs all ended first; that case is reported separately, since it would prove nothing
    // about stopping.
    const std::optional<essai::RunArretee> r = essai::arreterPendantLExecution<ArretSemantique>(
        complet, [&](ArretSemantique* arret, std::atomic<int>* progression, std::string* message) {
            return segmenteur->analyser(image, &a, arret, progression, message);
        });
    ASSERT_TRUE(r.has_value()) << "every run ended before its stop";
    EXPECT_FALSE(r->ok);
    // The empty message is what lets a caller tell a requested stop from an error.
    EXPECT_EQ(r->message, "");
    // The object held a complete analysis from the timed run; a stopped run must not leave it
    // looking valid.
    EXPECT_FALSE(a.valide());
    EXPECT_LT(r->secondesApresArret, 0.3);
    // The fixed limit alone would mean little if a whole run were short: when a full run takes 0.4
    // s, the stop has to take effect within 0.2 s.
    EXPECT_LT(r->secondesApresArret, complet / 2);
}

}  // namespace
}  // namespace vantorel::ai

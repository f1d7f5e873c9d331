// The point-and-box selector over fixture graphs with the encoder's and the
// decoder's names and shapes: mask k of the decoder is 10 x the encoder's
// mean normalised luminance + (10, -3, 2, -1)[k], its scores are the first
// point's label / 4, x / 1024, y / 1024 and 0.6.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <tuple>

#include "ai/empreintes.h"
#include "ai/runtime/outil_selection.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/selection_test_support.h"

namespace vantorel::ai {
namespace {

using essai::MagasinSelection;
using essai::planUni;
using essai::outil;

// With zero features each mask is flat, so one pixel tells which mask came back: sigmoid(10) is
// 0.99995, sigmoid(-3) 0.047, sigmoid(2) 0.88 and sigmoid(-1) 0.27, far wider apart than the 1e-4
// tolerance used below.
constexpr float kDecalages[4] = {10.0f, -3.0f, 2.0f, -1.0f};

// Worked out in double and narrowed once at the end, so the reference adds no float error of its
// own beyond the last rounding.
float sigmoide(double v) { return float(1.0 / (1.0 + std::exp(-v))); }


// Each case is read through two outputs: the pixel value names the mask chosen, and the score
// names the point that reached the decoder first, since the fixture derives its first three scores
// from that point.
TEST(SelectionOnnx, PromptsReachTheDecoderInOrderAndTheChosenMaskComesBack) {
    MagasinSelection magasin;
    auto s = outil(magasin);
    ASSERT_TRUE(s);
    // A plane at the ImageNet means: the features are 0 and mask k is the
    // constant logit kDecalages[k].
    const int w = 300, h = 200;
    std::string erreur;
    auto e = s->encoder(planUni(w, h, 0.485f, 0.456f, 0.406f), &erreur);
    ASSERT_TRUE(e) << erreur;
    EXPECT_EQ(e->largeurOrigine(), w);
    EXPECT_EQ(e->hauteurOrigine(), h);
    // masque is an index into kDecalages, not a pixel value. Points are given in source pixels as
    // fractions of w and h, so the fraction is also the expected score: 0.75 * h becomes 768 of
    // 1024, which scores 0.75.
    struct Cas {
        const char* nom;
        std::vector<PointDeSelection> points;
        int masque;
        float score;
    } cas[] = {
        // One click: mask 0 never; scores 0.25, 0.75, 0.6 among masks 1-3.
        {"clic inclus", {{0.25f * w, 0.75f * h, true, 0}}, 2, 0.75f},
        // Excluded: label 0; scores 0.9, 0.1, 0.6.
        {"clic exclu", {{0.9f * w, 0.1f * h, false, 0}}, 1, 0.9f},
        // Clicks before the box: the corner goes first (label 2), and with
        // a box the stable mask 0 is kept over higher scores.
        {"clic puis cadre",
         {{0.9f * w, 0.9f * h, true, 0}, {0.95f * w, 0.95f * h, true, 3}, {0.1f * w, 0.2f * h, true, 2}},
         0,
         0.5f},
        {"deux clics", {{0.3f * w, 0.2f * h, false, 0}, {0.6f * w, 0.4f * h, true, 0}}, 0, 0.0f},
    };
    // One encoding serves all the cases, so a prompt must leave nothing behind in it. In the
    // two-click case the first point is excluded, label 0, hence score 0 / 4 = 0; mask 0 is still
    // expected although the others score 0.3, 0.2 and 0.6.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MasqueSelection m;
        ASSERT_TRUE(s->segmenter(*e, c.points, &m, &erreur)) << erreur;
        EXPECT_NEAR(m.score, c.score, 1e-5);
        ASSERT_EQ(m.masque.width, w);
        ASSERT_EQ(m.masque.height, h);
        ASSERT_EQ(m.masque.channels, 1);
        // The expected mask is constant, so its first, middle and last values are enough to show a
        // resize that goes wrong at an edge.
        for (std::size_t i : {std::size_t(0), m.masque.data.size() / 2, m.masque.data.size() - 1})
            EXPECT_NEAR(m.masque.data[i], sigmoide(kDecalages[c.masque]), 1e-4);
    }
}

// Follows one plane through the whole path: stretched to the encoder's square, decoded to 256 x
// 256 logits, then stretched back to 3000 x 2000. An error in either stretch moves the edge away
// from the middle.
TEST(SelectionOnnx, AStretchedPhotoGivesItsMaskAtItsOwnSize) {
    MagasinSelection magasin;
    auto s = outil(magasin);
    ASSERT_TRUE(s);
    // Dark left half, bright right half of a 3000 x 2000 plane: the
    // luminance threshold of mask 2 (one click) must switch at the middle,
    // within one logit cell (3000 / 256 pixels).
    const int w = 3000, h = 2000;
    // Starts black; the loops below turn the columns from w / 2 on to white, in interleaved RGB.
    PlanF32 p = planUni(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.data[(std::size_t(y) * w + x) * 3 + c] = 1.0f;
    std::string erreur;
    auto e = s->encoder(p, &erreur);
    ASSERT_TRUE(e) << erreur;
    MasqueSelection m;
    // The click's y score is 0.95 against 0.9 and 0.6 for masks 1 and 3, so mask 2 wins, whose
    // logit is 10 x luminance + 2.
    ASSERT_TRUE(s->segmenter(*e, {{0.9f * w, 0.95f * h, true, 0}}, &m, &erreur)) << erreur;
    ASSERT_EQ(m.masque.width, w);
    ASSERT_EQ(m.masque.height, h);
    for (int y : {0, h / 3, h - 1}) {
        SCOPED_TRACE(y);
        const float* ligne = m.masque.data.data() + std::size_t(y) * w;
        // -1 stands for no crossing yet. A second upward crossing fails inside the loop, and a row
        // with none fails the EXPECT_NEAR after it, as -1 is far from 1500.
        int bascule = -1;
        for (int x = 1; x < w; ++x)
            if (ligne[x - 1] < 0.5f && ligne[x] >= 0.5f) {
                EXPECT_EQ(bascule, -1) << "second crossing at " << x;
                bascule = x;
            }
        // 12 pixels is one logit cell, 3000 / 256 = 11.7, rounded up.
        EXPECT_NEAR(bascule, w / 2, 12);
        // Black normalises to about -2, so the logit is about -18 and the sigmoid near 2e-8; white
        // gives about 26, within 1e-6 of one.
        EXPECT_LT(ligne[0], 1e-6f);
        EXPECT_GT(ligne[w - 1], 1 - 1e-6f);
    }
}

// Checks the two conversions on either side of the graphs without running a graph, each against a
// slow double-precision version that shares the sampling helper prise.
TEST(SelectionOnnx, ConversionsMatchAPlainReference) {
    // A fixed seed gives the same draws at each run, so a failure can be reproduced.
    std::mt19937 alea(7);
    std::uniform_real_distribution<float> u(-12, 12);
    // Maps output index i of n to two neighbouring source indices of m and the weight of the
    // second, aligning pixel centres. From 256 to 512, i = 1 gives 1.5 / 2 - 0.5 = 0.25: samples 0
    // and 1, weight 0.25. i = 0 gives -0.25, clamped to 0; at the far end both indices are m - 1.
    auto prise = [](int i, int n, int m) {
        const double s = std::clamp((i + 0.5) * m / n - 0.5, 0.0, double(m - 1));
        return std::tuple<int, int, double>{int(s), std::min(int(s) + 1, m - 1), s - int(s)};
    };
    // The mask upsampling against a double-precision lerp and std::exp.
    std::vector<float> logits(256 * 256);
    for (float& v : logits) v = u(alea);
    // 1 x 1 samples position 127.5, halfway between four logits; 7 x 3 skips most of the source;
    // 256 x 256 has zero weights and must return each logit's own sigmoid; 517 x 301 enlarges by
    // uneven steps.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{256, 256}, std::pair{517, 301}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PlanF32 m;
        masqueDepuisLogits(logits.data(), w, h, &m);
        ASSERT_EQ(m.data.size(), std::size_t(w) * h);
        double ecart = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto [y0, y1, fy] = prise(y, h, 256);
                auto [x0, x1, fx] = prise(x, w, 256);
                auto l = [&](int r, int c) { return double(logits[std::size_t(r) * 256 + c]); };
                const double a = l(y0, x0) + fx * (l(y0, x1) - l(y0, x0));
                const double b = l(y1, x0) + fx * (l(y1, x1) - l(y1, x0));
                // The lerp is done on logits and the sigmoid comes last. The other order gives
                // another mask: halfway between logits 0 and 12, sigmoid(6) is 0.998, while the
                // mean of the two sigmoids is 0.75.
                ecart = std::max(ecart, std::abs(double(m.data[std::size_t(y) * w + x]) - sigmoide(a + fy * (b - a))));
            }
        EXPECT_LT(ecart, 2e-6);
    }
    // The encoder's input against a plain stretch and normalisation.
    std::uniform_real_distribution<float> v(0, 1);
    const double moyennes[3] = {0.485, 0.456, 0.406}, ecarts[3] = {0.229, 0.224, 0.225};
    // A single pixel spread over the whole input, an ordinary enlargement, and a plane enlarged in
    // x while it shrinks in y, which shows swapped axes.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{3, 2000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
        for (float& x : p.data) x = v(alea);
        TensorF32 t;
        std::string erreur;
        ASSERT_TRUE(entreeEncodeurSelection(p, &t, &erreur)) << erreur;
        // Planar layout, batch then channel then row then column, whereas the source plane is
        // interleaved.
        ASSERT_EQ(t.forme, (std::vector<int64_t>{1, 3, 1024, 1024}));
        ASSERT_TRUE(t.coherent());
        double ecart = 0;
        // Every row but one column in seven, which still compares 147 columns a row for each
        // channel.
        for (int i = 0; i < 1024; ++i)
            for (int j = 0; j < 1024; j += 7) {
                // Here 1024 is the output size and the plane is the source, the reverse of the
                // mask direction above.
                auto [y0, y1, fy] = prise(i, 1024, h);
                auto [x0, x1, fx] = prise(j, 1024, w);
                for (int c = 0; c < 3; ++c) {
                    auto s = [&](int r, int k) { return double(p.data[(std::size_t(r) * w + k) * 3 + c]); };
                    const double a = s(y0, x0) + fx * (s(y0, x1) - s(y0, x0));
                    const double b = s(y1, x0) + fx * (s(y1, x1) - s(y1, x0));
                    // Normalised after the lerp. Both steps are linear, so doing them in the other
                    // order differs by rounding alone.
                    const double attendu = (a + fy * (b - a) - moyennes[c]) / ecarts[c];
                    ecart = std::max(ecart, std::abs(t.valeurs[(std::size_t(c) * 1024 + i) * 1024 + j] - attendu));
                }
            }
        EXPECT_LT(ecart, 1e-5);
    }
}

TEST(SelectionOnnx, FailuresComeBackAsMessagesAndLeaveTheResultAlone) {
    MagasinSelection magasin;
    auto s = outil(magasin);
    ASSERT_TRUE(s);
    std::string erreur;
    // The 1200 values agree with 40 x 30 x 1, so the channel count alone is at fault.
    PlanF32 gris{40, 30, 1, std::vector<float>(40 * 30, 0.5f)};
    EXPECT_FALSE(s->encoder(gris, &erreur));
    EXPECT_EQ(erreur, "image source incoherente (RGB attendu)");
    // One value short of 3600: the size in the header must match the data.
    PlanF32 tronque = planUni(40, 30, 0.5f, 0.5f, 0.5f);
    tronque.data.pop_back();
    EXPECT_FALSE(s->encoder(tronque, &erreur));
    EXPECT_EQ(erreur, "image source incoherente (RGB attendu)");

    auto e = s->encoder(planUni(40, 30, 0.5f, 0.5f, 0.5f), &erreur);
    ASSERT_TRUE(e) << erreur;
    const ImageEncodee vide;
    struct Cas {
        const char* nom;
        const ImageEncodee* encodage;
        std::vector<PointDeSelection> points;
        bool sortieNulle;
        std::string message;
    } cas[] = {
        {"sortie nulle", e.get(), {{1, 1, true, 0}}, true, "sortie nulle"},
        {"aucun point", e.get(), {}, false, "aucun point de designation"},
        {"coin seul", e.get(), {{1, 1, true, 2}}, false, "un seul cadre par selection, avec ses deux coins"},
        {"genre inconnu", e.get(), {{1, 1, true, 1}}, false, "label de point inconnu : 1"},
        {"encodage vide", &vide, {{1, 1, true, 0}}, false, "l'encodage de l'image est vide"},
    };
    // The score 0.25 is a marker: it must survive each refusal, along with the empty mask, so a
    // caller can keep its earlier result when a call fails.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MasqueSelection m;
        m.score = 0.25f;
        // Emptied so that the message of the case before cannot pass for this one's.
        erreur.clear();
        EXPECT_FALSE(s->segmenter(*c.encodage, c.points, c.sortieNulle ? nullptr : &m, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(m.score, 0.25f);
        EXPECT_TRUE(m.masque.data.empty());
    }

    // An encoder graph with two outputs.
    MagasinSelection deuxSorties("selection_encodeur_deux_sorties.onnx");
    // The store takes its digests from the graph it was given, so this selector is created
    // normally and the wrong output count shows up when an image is encoded.
    auto d = outil(deuxSorties);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->encoder(planUni(40, 30, 0.5f, 0.5f, 0.5f), &erreur));
    EXPECT_EQ(erreur, "l'encodeur a rendu 2 sorties, 3 etaient attendues");
}

// The alterations come after the store has set valid digests, so each case breaks one thing. A
// refusal must name the file concerned, or say that the model is absent.
TEST(SelectionOnnx, OnlyPresentGraphsWithTheirReferenceDigestsAreLoaded) {
    struct Cas {
        const char* nom;
        std::function<void(MagasinSelection&)> alterer;
        // Three meanings: a function returning empty text expects a load, one returning text
        // expects exactly that message, and a null function accepts whatever non-empty reason the
        // engine gives.
        std::function<std::string(const MagasinSelection&)> message;  // empty: loads
    } cas[] = {
        {"intact", [](MagasinSelection&) {}, [](const MagasinSelection&) { return std::string(); }},
        {"decodeur absent", [](MagasinSelection& m) { std::filesystem::remove(m.cheminDecodeur()); },
         [](const MagasinSelection&) { return messageModeleSelectionAbsent(); }},
        {"encodeur altere",
         [](MagasinSelection& m) { std::ofstream(m.cheminEncodeur(), std::ios::app | std::ios::binary) << 'x'; },
         [](const MagasinSelection& m) { return messageModeleSelectionRefuse(m.cheminEncodeur()); }},
        {"decodeur remplace par l'encodeur",
         [](MagasinSelection& m) {
             // The bytes are those of a known graph, but of the other role: each file is held to
             // its own digest.
             std::filesystem::copy_file(m.cheminEncodeur(), m.cheminDecodeur(),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         [](const MagasinSelection& m) { return messageModeleSelectionRefuse(m.cheminDecodeur()); }},
        {"sans reference", [](MagasinSelection&) { poserEmpreintesSelection({}); },
         [](const MagasinSelection& m) { return messageModeleSelectionRefuse(m.cheminEncodeur()); }},
        {"graphe illisible par le moteur",
         [](MagasinSelection& m) {
             // The temporary stream is closed at the end of this statement, so the digest taken
             // below covers the written bytes. With the new digest set, the check passes and the
             // failure has to come from loading the graph.
             std::ofstream(m.cheminDecodeur(), std::ios::trunc | std::ios::binary) << "pas un graphe";
             auto r = empreintesSelection();
             r.decodeur = sha256DuFichier(m.cheminDecodeur());
             poserEmpreintesSelection(r);
         },
         nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A store per case: its destructor forgets the digests, so those altered by one case do
        // not reach the next.
        MagasinSelection m;
        c.alterer(m);
        std::string erreur;
        FabriqueOutilsOnnx fabrique;
        std::shared_ptr<Segmenteur> s = fabrique.segmenteur(m.store(), &erreur, nullptr);
        // The null test comes first because calling an empty std::function throws.
        if (c.message && c.message(m).empty()) {
            ASSERT_TRUE(s) << erreur;
            EXPECT_TRUE(dynamic_cast<SegmenteurOnnx*>(s.get()));
            continue;
        }
        EXPECT_FALSE(s);
        if (c.message)
            EXPECT_EQ(erreur, c.message(m));
        else
            EXPECT_FALSE(erreur.empty());  // the loader's own reason
    }
    // The store is intact, so the flag, raised before the call, is what must stop the creation;
    // the message pointer is null here.
    std::atomic<bool> annule{true};
    MagasinSelection m;
    EXPECT_FALSE(FabriqueOutilsOnnx().segmenteur(m.store(), nullptr, &annule));
}

}  // namespace
}  // namespace vantorel::ai

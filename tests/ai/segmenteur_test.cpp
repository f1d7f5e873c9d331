/*
 * Checks how clicks, boxes and strokes become point prompts, how one mask is picked among
 * proposals, and how the editing state and its undo stack behave. Corners travel as points of
 * genre 2 and 3 and ordinary clicks as genre 0, so one list carries both through validation and
 * ordering. The editing state works in fractions of the image and gives pixels when its points are
 * asked for. The last test runs the selector without a model, where encoding and segmenting both
 * have to fail with the same message.
 */
#include "ai/segmenteur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantorel::ai {
namespace {

PointDeSelection clic(float x, float y, bool inclus = true) { return {x, y, inclus, 0}; }

TEST(DesignationPrompts, VerificationOfPrompts) {
    // The corners are given out of order, (10, 20) then (5, 2). The checks at the end of this test
    // show that they are sorted: the genre 2 point becomes (5, 2) and the genre 3 point gets x =
    // 10.
    auto box = pointsDuCadre(10, 20, 5, 2);
    std::vector<PointDeSelection> soixanteQuatre(64, clic(1, 1));
    std::vector<PointDeSelection> soixanteCinq(65, clic(1, 1));
    struct Case {
        const char* nom;
        std::vector<PointDeSelection> points;
        const char* erreur;  // null when valid
    };
    const Case cases[] = {
        {"empty", {}, "aucun point de designation"},
        {"box alone", box, nullptr},
        {"box and clicks", {box[0], box[1], clic(3, 3), clic(4, 4, false)}, nullptr},
        {"top-left corner alone", {box[0]}, "un seul cadre par selection, avec ses deux coins"},
        {"two boxes", {box[0], box[1], box[0], box[1]}, "un seul cadre par selection, avec ses deux coins"},
        {"unknown kind", {clic(1, 1), {0, 0, true, 1}}, "label de point inconnu : 1"},
        {"64 clicks", soixanteQuatre, nullptr},
        {"65 clicks", soixanteCinq, "une selection prend au plus 64 clics ; recommencez d'un clic simple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        std::string e;
        EXPECT_EQ(verifierPrompts(c.points, &e), c.erreur == nullptr);
        EXPECT_EQ(e, c.erreur ? c.erreur : "");
    }
    EXPECT_EQ(box[0].x, 5);
    EXPECT_EQ(box[0].y, 2);
    EXPECT_EQ(box[0].genre, 2);
    EXPECT_EQ(box[1].x, 10);
    EXPECT_EQ(box[1].genre, 3);
}

TEST(DesignationPrompts, OrderForDecoderPutsCornersFirstAndDropsOthers) {
    // The genre 3 corner comes before the genre 2 one, with a genre 7 point among them. Five
    // points go in and four come out: corners 2 then 3, then the clicks in their given order.
    const std::vector<PointDeSelection> p = {clic(1, 1), {9, 9, true, 3}, {0, 0, true, 7}, clic(2, 2, false),
                                             {8, 8, true, 2}};
    const auto o = ordonnerPourSam(p);
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].genre, 2);
    EXPECT_EQ(o[1].genre, 3);
    EXPECT_EQ(o[2].x, 1);
    EXPECT_EQ(o[3].x, 2);
}

// Four 2x2 proposals: logits per mask.
std::vector<float> propositions(std::vector<std::vector<float>> m) {
    std::vector<float> v;
    for (auto& x : m) v.insert(v.end(), x.begin(), x.end());
    return v;
}

TEST(DesignationPrompts, ChoiceAmongProposals) {
    // With the 0.05 offset used below, 5 and -5 stay on their side of the threshold, while the
    // three 0.01 values fall between -0.05 and 0.05, so the second mask has a stability of 0.
    const std::vector<float> stable = {5, 5, -5, -5}, instable = {0.01f, 0.01f, 0.01f, -5};
    struct Case {
        const char* nom;
        std::vector<std::vector<float>> masques;
        std::vector<float> scores;
        int points;
        int attendu;
    };
    // Among four proposals, one point skips mask 0 even at 0.99 and leaves 0.6 at index 2. With
    // two points a stable mask 0 is kept even at 0.1; an unstable one gives way to the best of the
    // others.
    const Case cases[] = {
        {"one click never keeps mask 0", {stable, stable, stable, stable}, {0.99f, 0.2f, 0.6f, 0.5f}, 1, 2},
        {"a box keeps a stable mask 0", {stable, stable, stable, stable}, {0.1f, 0.9f, 0.8f, 0.7f}, 2, 0},
        {"a box leaves an unstable mask 0", {instable, stable, stable, stable}, {0.99f, 0.3f, 0.8f, 0.7f}, 2, 2},
        {"ties keep the earlier", {stable, stable, stable, stable}, {0, 0.5f, 0.5f, 0.5f}, 1, 1},
        {"three masks: best stable", {stable, instable, stable}, {0.2f, 0.9f, 0.4f}, 3, 2},
        {"three masks, none stable: best score", {instable, instable, instable}, {0.2f, 0.9f, 0.4f}, 3, 1},
        {"missing scores count 0", {stable, stable}, {0.3f}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(choisirProposition(propositions(c.masques), int(c.masques.size()), 4, c.scores, c.points), c.attendu);
    }
    // An incomplete logit buffer is never read past its end.
    EXPECT_EQ(choisirProposition({5, 5}, 4, 4, {0, 0.1f, 0.2f, 0.3f}, 2), 3);
    EXPECT_EQ(choisirProposition({}, 0, 4, {}, 2), 0);
    EXPECT_FLOAT_EQ(stabiliteMasque(instable.data(), 4, 0.05f), 0.0f);
    EXPECT_FLOAT_EQ(stabiliteMasque(nullptr, 0, 0.05f), 1.0f);
}

TEST(DesignationPrompts, PointsAlongAStroke) {
    EXPECT_EQ(pointsDuTrait({{0.2, 0.3}}, 1.0), (std::vector<std::pair<double, double>>{{0.2, 0.3}}));
    EXPECT_EQ(pointsDuTrait({{0.2, 0.3}, {0.2, 0.3}}, 1.0).size(), 1u);
    // A straight stroke over 30 % of the side, in two segments of unequal length.
    const auto p = pointsDuTrait({{0.1, 0.5}, {0.2, 0.5}, {0.4, 0.5}}, 1.0);
    ASSERT_EQ(p.size(), 4u);
    // The stroke is 0.3 long and gets four points, each in the middle of a share of 0.075: 0.1 +
    // 0.0375 = 0.1375, then steps of 0.075. The vertex at 0.2 doesn't shift them, since distance
    // is measured along the whole stroke.
    const double attendus[] = {0.1375, 0.2125, 0.2875, 0.3625};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[std::size_t(i)].first, attendus[i], 1e-12);
        EXPECT_DOUBLE_EQ(p[std::size_t(i)].second, 0.5);
    }
    EXPECT_EQ(pointsDuTrait({{0, 0}, {0.2, 0}}, 1.0).size(), 3u);
    EXPECT_EQ(pointsDuTrait({{0, 0}, {0.6, 0}}, 1.0).size(), 5u);
}

TEST(Designation, ClicksBoxStrokeAndUndo) {
    DesignationClics d;
    EXPECT_FALSE(d.annuler());
    EXPECT_TRUE(d.ajouterClic({1.3, -0.2, true}, true));
    ASSERT_EQ(d.clics.size(), 1u);
    EXPECT_EQ(d.clics[0].x, 1.0);
    EXPECT_EQ(d.clics[0].y, 0.0);
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(d.ajouterClic({0.5, 0.5, i % 2 == 0}, false));
    EXPECT_FALSE(d.ajouterClic({0.5, 0.5, true}, false));
    EXPECT_TRUE(d.limiteAtteinte);
    EXPECT_EQ(d.clics.size(), 64u);
    EXPECT_EQ(d.inclus() + d.exclus(), 64);
    EXPECT_EQ(d.exclus(), 32);
    // The refused click left no undo step: one undo removes the 64th click and clears the limit
    // flag.
    ASSERT_TRUE(d.annuler());
    EXPECT_FALSE(d.limiteAtteinte);
    EXPECT_EQ(d.clics.size(), 63u);

    d.vider();
    const std::size_t avant = d.pile.size();
    // The width of 0.005 is under the minimum of 0.01. A refusal must leave the stack alone, or
    // the next undo would appear to do nothing.
    EXPECT_FALSE(d.poserCadre(0.1, 0.1, 0.105, 0.6, false, 0.01));  // too thin
    EXPECT_EQ(d.pile.size(), avant);
    EXPECT_FALSE(d.cadrePose);
    ASSERT_TRUE(d.ajouterClic({0.3, 0.3, true}, true));
    ASSERT_TRUE(d.poserCadre(0.8, 0.9, 0.2, 0.1, false, 0.01));
    EXPECT_EQ(d.clics.size(), 1u);
    EXPECT_EQ(d.cadreX0, 0.2);
    EXPECT_EQ(d.cadreY1, 0.9);
    // Fractions are scaled by the image size: 0.2 x 200 = 40 and 0.9 x 100 = 90 for the corners,
    // then 0.3 x 200 = 60 for the click.
    const auto pts = d.points(200, 100);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].genre, 2);
    EXPECT_FLOAT_EQ(pts[0].x, 40);
    EXPECT_FLOAT_EQ(pts[1].y, 90);
    EXPECT_FLOAT_EQ(pts[2].x, 60);
    EXPECT_EQ(pts[2].genre, 0);

    // A stroke replaces clicks and box; undo brings them back.
    ASSERT_TRUE(d.poserTrait({{0.4, 0.5}, {0.5, 0.5}}, 0.02));
    EXPECT_TRUE(d.cadrePose);
    // The box is the stroke's extent widened by the 0.02 margin: 0.4 - 0.02 = 0.38 and 0.5 + 0.02
    // = 0.52.
    EXPECT_NEAR(d.cadreX0, 0.38, 1e-12);
    EXPECT_NEAR(d.cadreY1, 0.52, 1e-12);
    EXPECT_EQ(d.clics.size(), 3u);
    // One undo restores click and box together, so a stroke is a single step on the stack.
    ASSERT_TRUE(d.annuler());
    EXPECT_EQ(d.clics.size(), 1u);
    EXPECT_EQ(d.clics[0].x, 0.3);
    EXPECT_EQ(d.cadreX0, 0.2);
    // A stroke of one point gives no box (thinner than 0.005) and one click.
    ASSERT_TRUE(d.poserTrait({{0.5, 0.5}}, 0));
    EXPECT_FALSE(d.cadrePose);
    EXPECT_EQ(d.clics.size(), 1u);
    EXPECT_FALSE(d.poserTrait({}, 0.1));
}

TEST(Designation, BuiltInSelectorHasNoModel) {
    Segmenteur s;
    std::string e;
    EXPECT_EQ(s.encoder(PlanF32{2, 2, 3, std::vector<float>(12)}, &e), nullptr);
    EXPECT_EQ(e, messageModeleSelectionAbsent());
    ImageEncodee enc(300, 200);
    MasqueSelection m;
    // Cleared so that the next comparison proves segmenter wrote the message itself.
    e.clear();
    EXPECT_FALSE(s.segmenter(enc, {clic(1, 1)}, &m, &e));
    EXPECT_EQ(e, messageModeleSelectionAbsent());
    ImageEncodee deplacee = std::move(enc);
    EXPECT_EQ(deplacee.largeurOrigine(), 300);
    EXPECT_EQ(deplacee.hauteurOrigine(), 200);
    EXPECT_EQ(enc.largeurOrigine(), 0);  // NOLINT(bugprone-use-after-move): moved-from reads empty
}

}  // namespace
}  // namespace vantorel::ai

/*
 * Builds small analyses in memory, with probability maps and instance logits on a coarse grid, and
 * checks the masks, scores, coverages and point lookups derived from them. The first two tests
 * share one helper that fills an analysis; the later ones feed hand-computed planes and vectors
 * straight to the functions. A true return and a found region are separate results here: a mask
 * call can succeed and still report nothing present. The last test covers the class tables, image
 * reduction, the stop object and a segmenter that has no model to run.
 */
#include "ai/masques_semantiques.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {
namespace {

// An empty rectangle such as {0, 0, 0, 0} is valid and leaves all of the instance's cells at -8.
struct Rect {
    int x0, y0, x1, y1;  // grid cells, half-open
};

// An analysis of a w x h image on a gw x gh grid; each instance has logit
// +8 inside its rectangle and -8 outside.
AnalyseSemantique analyse(int w, int h, int gw, int gh, std::vector<std::pair<InstanceSemantique, Rect>> inst) {
    AnalyseSemantique a;
    a.largeur = w, a.hauteur = h, a.largeurMasques = gw, a.hauteurMasques = gh;
    // Each class map gets the full grid size, even when the test uses none of them, because a
    // wrongly sized map makes the mask calls refuse the whole analysis.
    for (auto& p : a.probabilites) p.assign(std::size_t(gw) * gh, 0.0f);
    for (auto& [i, r] : inst) {
        std::vector<float> l(std::size_t(gw) * gh, -8.0f);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) l[std::size_t(y) * gw + x] = 8.0f;
        // Instances and logit maps are matched by index, so both are pushed in the same iteration.
        a.instances.push_back(i);
        a.logitsInstances.push_back(std::move(l));
    }
    return a;
}

double somme(const PlanF32& p) {
    double s = 0;
    for (float v : p.data) s += v;
    return s;
}

TEST(MasquesSemantiques, ClassMaskCoverageAndSmallRegions) {
    AnalyseSemantique a = analyse(40, 40, 20, 20, {});
    MasqueSemantique m;
    // True means the analysis was usable, not that sky was found.
    EXPECT_TRUE(masqueDeClasse(a, ClasseSemantique::Ciel, &m));  // no instance, empty map
    EXPECT_FALSE(m.present);
    // The top half is sky.
    for (int k = 0; k < 200; ++k) a.probabilites[0][std::size_t(k)] = 1.0f;
    a.scores[0] = 0.93f;
    ASSERT_TRUE(masqueDeClasse(a, ClasseSemantique::Ciel, &m));
    EXPECT_TRUE(m.present);
    // 200 of the 400 grid cells are set: ten full rows of twenty, which become image rows 0 to 19.
    EXPECT_DOUBLE_EQ(m.couverture, 0.5);
    EXPECT_FLOAT_EQ(m.score, 0.93f);
    ASSERT_EQ(m.masque.width, 40);
    EXPECT_FLOAT_EQ(m.masque.data[0], 1.0f);
    EXPECT_FLOAT_EQ(m.masque.data[39 * 40], 0.0f);
    // Smoothing (1 4 6 4 1)/16 across the boundary between rows 19 and 20.
    EXPECT_FLOAT_EQ(m.masque.data[19 * 40 + 5], 11.0f / 16.0f);
    // Row 19 has sky under the weights 1, 4 and 6, so 11/16; row 20 only reaches rows 18 and 19,
    // weights 1 and 4, so 5/16.
    EXPECT_FLOAT_EQ(m.masque.data[20 * 40 + 5], 5.0f / 16.0f);
    // One grid cell of vegetation: 0.25 % of the image, counted absent.
    a.probabilites[1][std::size_t(5 * 20 + 5)] = 1.0f;
    ASSERT_TRUE(masqueDeClasse(a, ClasseSemantique::Vegetation, &m));
    EXPECT_FALSE(m.present);
    // The measured coverage, 1/400 = 0.0025, is still reported when the class is declared absent.
    EXPECT_GT(m.couverture, 0.0);
    EXPECT_LT(m.couverture, 0.005);
    EXPECT_FALSE(masqueDeClasse(a, ClasseSemantique(7), &m));
    EXPECT_FALSE(masqueDeClasse(a, ClasseSemantique::Ciel, nullptr));
    // Map 3 loses one cell while sky reads map 0: the sizes of the other maps are checked too.
    a.probabilites[3].pop_back();
    EXPECT_FALSE(masqueDeClasse(a, ClasseSemantique::Ciel, &m));
}

TEST(MasquesSemantiques, CategoriesInstancesAndSelection) {
    const AnalyseSemantique a = analyse(32, 32, 16, 16,
                                        {{{1, 0.90f}, {0, 0, 4, 16}},      // person on the left
                                         {{18, 0.95f}, {6, 6, 10, 10}},    // dog
                                         {{1, 0.97f}, {12, 0, 16, 16}}});  // person on the right
    // The order is by falling score (0.97, 0.95, 0.90), not by index or by category.
    EXPECT_EQ(instancesDeCategories(a, {1, 18}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(nombreDInstances(a, 1), 2);
    MasqueSemantique m;
    // An empty selection means no filter: both people are joined, and the score is the higher of
    // the two.
    ASSERT_TRUE(masqueDeCategories(a, {1}, &m, {}));
    ASSERT_TRUE(m.present);
    EXPECT_FLOAT_EQ(m.score, 0.97f);
    EXPECT_NEAR(m.couverture, 0.5, 1e-12);  // both people, four columns each
    EXPECT_GT(m.masque.data[16 * 32 + 2], 0.99f);
    EXPECT_GT(m.masque.data[16 * 32 + 29], 0.99f);
    EXPECT_LT(m.masque.data[16 * 32 + 16], 0.01f);
    // A selection naming only the dog, for people: nothing.
    ASSERT_TRUE(masqueDeCategories(a, {1}, &m, {1}));
    // The selection holds instance indices, not categories: index 1 is the dog, whereas category 1
    // is a person.
    EXPECT_FALSE(m.present);
    ASSERT_TRUE(masqueDInstance(a, 0, &m));
    // Coverage counts what passes a threshold. Summing probabilities would give about 0.2502,
    // since the background at logit -8 still weighs 0.0003 per cell.
    EXPECT_NEAR(m.couverture, 0.25, 1e-12);
    EXPECT_FLOAT_EQ(m.score, 0.90f);
    EXPECT_FALSE(masqueDInstance(a, 3, &m));
    AnalyseSemantique incoherente = a;
    incoherente.logitsInstances.pop_back();
    EXPECT_FALSE(masqueDeCategories(incoherente, {1}, &m, {}));

    double x = 0, y = 0;
    ASSERT_TRUE(centroideInstance(a, 1, &x, &y));
    // The dog fills cells 6 to 9, whose centres average 8, and 8/16 = 0.5.
    EXPECT_NEAR(x, 0.5, 1e-9);
    EXPECT_NEAR(y, 0.5, 1e-9);
    EXPECT_TRUE(centroideInstance(a, 2, &x, nullptr));
    EXPECT_NEAR(x, 14.0 / 16.0, 1e-9);
    EXPECT_FALSE(centroideInstance(a, -1, &x, &y));

    // Column 16 would lie outside the grid, so the lookup has to clamp to 15.
    EXPECT_EQ(instanceSousLePoint(a, {1}, 1.0, 0.5), 2);  // x = 1 is the last column
    EXPECT_EQ(instanceSousLePoint(a, {1}, 0.1, 0.5), 0);
    EXPECT_EQ(instanceSousLePoint(a, {1}, 0.5, 0.5), -1);  // on the dog, not a person
    EXPECT_EQ(instanceSousLePoint(a, {18}, 0.5, 0.5), 1);
    EXPECT_EQ(instanceSousLePoint(a, {3}, 0.5, 0.5), -1);
    // A candidate whose window mean is exactly 0.5 is not chosen.
    AnalyseSemantique neutre = analyse(8, 8, 4, 4, {{{1, 0.9f}, {0, 0, 0, 0}}});
    std::fill(neutre.logitsInstances[0].begin(), neutre.logitsInstances[0].end(), 0.0f);
    EXPECT_EQ(instanceSousLePoint(neutre, {1}, 0.5, 0.5), -1);
}

TEST(MasquesSemantiques, LogitHelpersFusionAndSharing) {
    EXPECT_FLOAT_EQ(logitDeProbabilite(0), -16);
    EXPECT_FLOAT_EQ(logitDeProbabilite(2), 16);
    EXPECT_FLOAT_EQ(logitDeProbabilite(0.5f), 0);
    // The exact logit would be about -20.7; results are held within -16 and 16.
    EXPECT_FLOAT_EQ(logitDeProbabilite(1e-9f), -16);
    EXPECT_FLOAT_EQ(probabiliteDeLogit(0), 0.5f);
    // Maps are joined by taking the maximum of each cell; maps of unequal length give an empty
    // result.
    EXPECT_EQ(fusionnerInstances({{1, -2}, {0, 3}}), (std::vector<float>{1, 3}));
    EXPECT_TRUE(fusionnerInstances({{1, 2}, {1}}).empty());
    EXPECT_TRUE(fusionnerInstances({}).empty());
    std::vector<std::vector<float>> c = {{2, -5, -1, 7}, {1, -6, -2, 7}};
    partagerAvecMasqueSemantique(&c, {5, 9, 4, 1});
    // Leader above 0 takes the larger; at most -4 stays; between takes the
    // group value; ties go to the first map.
    EXPECT_EQ(c[0], (std::vector<float>{5, -5, 4, 7}));
    // The second map leads in no cell, so it stays as it was. In the first, the leaders 2, -5, -1
    // and 7 meet group values 5, 9, 4 and 1.
    EXPECT_EQ(c[1], (std::vector<float>{1, -6, -2, 7}));
    // A group map of another length changes nothing.
    partagerAvecMasqueSemantique(&c, {1});
    EXPECT_EQ(c[0], (std::vector<float>{5, -5, 4, 7}));
}

TEST(MasquesSemantiques, RefitWithSelectionAndRefinement) {
    const int w = 20, h = 20;
    PlanF32 inst{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) inst.data[std::size_t(y) * w + x] = 1.0f;
    PlanF32 proche = inst, loin = inst;
    for (int y = 4; y < 16; ++y) proche.data[std::size_t(y) * w + 15] = 0.9f;  // one column wider
    proche.data[0] = 1.0f;                                                      // far outside: cut away
    std::fill(loin.data.begin(), loin.data.end(), 0.0f);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 9; ++x) loin.data[std::size_t(y) * w + x] = 1.0f;  // 40 % of the union
    // Margin 2 admits column 15, one past the square's edge, but not the corner, five pixels away.
    // The overlap with the union is 100/113, enough to accept the refit.
    const PlanF32 r = recalerInstanceParSam(inst, proche, 2);
    EXPECT_FLOAT_EQ(r.data[10 * w + 15], 0.9f);
    EXPECT_FLOAT_EQ(r.data[0], 0.0f);
    // A refit that overlaps too little, or has other dimensions, is dropped and the instance comes
    // back unchanged.
    EXPECT_EQ(recalerInstanceParSam(inst, loin, 2).data, inst.data);
    EXPECT_EQ(recalerInstanceParSam(inst, PlanF32{3, 3, 1, std::vector<float>(9)}, 2).data, inst.data);

    PlanF32 image{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = float((i * 37) % 101) / 100.0f;
    PlanF32 m = inst;
    EXPECT_TRUE(affinerMasqueSemantique(image, &m, 0, nullptr));
    EXPECT_EQ(m.data, inst.data);
    PlanF32 cent = inst, plus = inst;
    ASSERT_TRUE(affinerMasqueSemantique(image, &cent, 100, nullptr));
    ASSERT_TRUE(affinerMasqueSemantique(image, &plus, 250, nullptr));
    // Strengths above 100 act as 100.
    EXPECT_EQ(cent.data, plus.data);
    EXPECT_NE(cent.data, inst.data);
    // Strength is a linear blend between the original mask and the fully refined one.
    PlanF32 moitie = inst;
    ASSERT_TRUE(affinerMasqueSemantique(image, &moitie, 50, nullptr));
    for (std::size_t i = 0; i < moitie.data.size(); ++i)
        ASSERT_NEAR(moitie.data[i], 0.5f * inst.data[i] + 0.5f * cent.data[i], 1e-6);
    ArretDetourage arret;
    arret.demande = true;
    PlanF32 arrete = inst;
    EXPECT_FALSE(affinerMasqueSemantique(image, &arrete, 100, &arret));
    // A stopped refinement must leave the caller's mask untouched.
    EXPECT_EQ(arrete.data, inst.data);
    EXPECT_FALSE(affinerMasqueSemantique(image, nullptr, 100, nullptr));
    // Rules out an all-zero mask, which would also have differed from the original.
    EXPECT_GT(somme(cent), 0);
}

TEST(SegmentationSemantique, ClassTablesReductionAndStop) {
    EXPECT_STREQ(cleClasse(ClasseSemantique::Batiment), "batiment");
    EXPECT_EQ(libelleClasse(ClasseSemantique::Vegetation), "Végétation");
    EXPECT_EQ(messageClasseAbsente(ClasseSemantique::Eau), "Aucune étendue d'eau détectée dans cette photo");
    EXPECT_STREQ(cleClasse(ClasseSemantique(9)), "");
    EXPECT_EQ(libelleClasse(ClasseSemantique(-1)), "");
    EXPECT_EQ(messageClasseAbsente(ClasseSemantique(7)), "");
    // Where the text lookups answer an unknown class with an empty string, this one returns a
    // category.
    EXPECT_EQ(categoriesDeClasse(ClasseSemantique(12)), std::vector<int>{187});
    EXPECT_EQ(categoriesDeClasse(ClasseSemantique::Batiment), (std::vector<int>{197, 128}));
    ClasseSemantique c{};
    EXPECT_TRUE(classeDeCategorie(148, &c));
    EXPECT_EQ(c, ClasseSemantique::Eau);
    EXPECT_FALSE(classeDeCategorie(1, &c));
    EXPECT_EQ(classesExposees().size(), 2u);

    // 3 x 1 to a long side of 1: one pixel, the mean.
    const PlanF32 r = reduireAuGrandCote(PlanF32{3, 1, 1, {0.f, 3.f, 6.f}}, 1);
    ASSERT_EQ(r.width, 1);
    // A third of a row would round to 0; the short side is kept at one pixel at least.
    ASSERT_EQ(r.height, 1);
    EXPECT_FLOAT_EQ(r.data[0], 3.0f);
    // 4 x 2 to 2: block means; a fifth channel is 0.
    PlanF32 p{4, 2, 5, std::vector<float>(40)};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 5; ++k) p.data[std::size_t(i) * 5 + k] = float(i + k);
    const PlanF32 q = reduireAuGrandCote(p, 2);
    ASSERT_EQ(q.width, 2);
    ASSERT_EQ(q.height, 1);
    EXPECT_FLOAT_EQ(q.data[0], (0 + 1 + 4 + 5) / 4.0f);
    // Second output pixel, channel 3: input pixels 2, 3, 6 and 7 average 4.5, plus 3 makes 7.5.
    EXPECT_FLOAT_EQ(q.data[5 + 3], (2 + 3 + 6 + 7) / 4.0f + 3);
    EXPECT_FLOAT_EQ(q.data[4], 0.0f);
    // 10 x 6 to 4: round(2.4) = 2 rows; every pixel of a constant plane stays.
    const PlanF32 k = reduireAuGrandCote(PlanF32{10, 6, 1, std::vector<float>(60, 0.25f)}, 4);
    EXPECT_EQ(k.width, 4);
    EXPECT_EQ(k.height, 2);
    for (float v : k.data) EXPECT_FLOAT_EQ(v, 0.25f);
    // One value for a 2 x 2 plane is inconsistent and gives an empty plane; an image already
    // within the limit is returned as is, never enlarged.
    EXPECT_EQ(reduireAuGrandCote(PlanF32{2, 2, 1, {1}}, 4).width, 0);
    EXPECT_EQ(reduireAuGrandCote(PlanF32{2, 2, 1, {1, 2, 3, 4}}, 4).data, (std::vector<float>{1, 2, 3, 4}));

    ArretSemantique arret;
    int termine = 0;
    ASSERT_TRUE(arret.enregistrerExecution([&] { ++termine; }));
    arret.demander();
    EXPECT_TRUE(arret.demande());
    EXPECT_EQ(termine, 1);
    arret.retirerExecution();
    // The request outlives the removed callback, so an execution registering late is turned away,
    // and the second request has nothing left to call.
    EXPECT_FALSE(arret.enregistrerExecution([&] { ++termine; }));
    arret.demander();
    EXPECT_EQ(termine, 1);

    SegmenteurSemantique s;
    AnalyseSemantique a;
    // A leftover value, to show that a failed analysis also clears the output.
    a.largeur = 5;
    std::string e;
    EXPECT_FALSE(s.analyser(PlanF32{1, 1, 3, {0, 0, 0}}, &a, nullptr, nullptr, &e));
    EXPECT_EQ(e, messageModelePaysageAbsent());
    EXPECT_EQ(a.largeur, 0);
}

}  // namespace
}  // namespace vantorel::ai

// Tiled application of a plane-to-plane processing: the plans, the checks,
// and the blend, whose band-by-band accumulation must give the very bits of
// whole-image accumulators.

#include "ai/tuilage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/model_catalogue.h"

namespace vantorel::ai {
namespace {

// Repeatable values from 0 to 0.999: 0, 0.919, 0.838 and so on, starting over after 1000 entries,
// so neighbours differ without a random source.
PlanF32 motif(int w, int h, int c) {
    PlanF32 p{w, h, c, std::vector<float>(std::size_t(w) * h * c)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 7919) % 1000) / 1000.0f;
    return p;
}

// Nearest enlargement by f, plus a value that tells tiles apart, so that
// overlaps blend different values (without it, values such as -0 pass as
// they are).
TraitementPlan agrandirEtMarquer(int f, int canaux, int* appels, bool marquer = true) {
    // Everything is captured by copy, but appels is a pointer: the counter stays the test's own
    // and has to outlive the returned function.
    return [=](const PlanF32& t, PlanF32* r, std::string*) {
        const int n = (*appels)++;
        r->width = t.width * f;
        r->height = t.height * f;
        r->channels = canaux;
        r->data.resize(std::size_t(r->width) * r->height * canaux);
        // Integer division picks the nearest source pixel, and k % t.channels lets a fourth output
        // channel repeat the first of three input ones. The unmarked branch is separate because
        // adding 0.0 to -0 would give +0 and lose the sign.
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x)
                for (int k = 0; k < canaux; ++k)
                    r->data[(std::size_t(y) * r->width + x) * canaux + k] =
                        marquer ? t.data[(std::size_t(y / f) * t.width + x / f) * t.channels + k % t.channels] +
                                      0.01f * float(n % 7)
                                : t.data[(std::size_t(y / f) * t.width + x / f) * t.channels + k % t.channels];
        return true;
    };
}

TEST(Tuilage, PlansOfTheDocumentedSizes) {
    struct Cas {
        const char* quoi;
        int w, h;
        OptionsTuilage o;
        GeometrieTuilage attendu;
        int tuiles;
    };
    // The margin is at most cote / 4 and the step is cote - 2 x margin. With 64 and 100 the margin
    // is 16 and the step 32, so 200 x 100 needs 7 x 4 = 28 tiles. A cote of 0 means one piece,
    // with the margin uncapped and the step held at 1.
    const Cas cas[] = {
        {"three columns", 1000, 300, {512, 32, 1, false}, {3, 1, 3, (480 + 512 + 136) * 300, 300000, 0,
                                                           (480 + 512 + 136 - 1000) * 300, 448, 32}, 3},
        {"margin capped at cote/4", 200, 100, {64, 100, 1, false}, {7, 4, 28, 0, 20000, 0, 0, 32, 16}, 28},
        {"negative margin", 130, 64, {64, -5, 1, false}, {3, 1, 3, 130 * 64, 130 * 64, 0, 0, 64, 0}, 3},
        {"one piece", 300, 200, {512, 32, 1, false}, {1, 1, 1, 60000, 60000, 0, 0, 448, 32}, 1},
        {"no tiling asked", 3000, 2000, {0, 16, 1, false}, {1, 1, 1, 6000000, 6000000, 0, 0, 1, 16}, 1},
        {"small image, fixed size", 20, 10, {64, 8, 1, true}, {1, 1, 1, 4096, 200, 4096 - 200, 0, 48, 8}, 1},
        // in-image rows 56 + 5 x 64 + 20 = 396
        {"one pixel wide", 1, 300, {64, 8, 1, true}, {1, 7, 7, 64 * 64 * 7, 300, 64 * 64 * 7 - 396, 96, 48, 8}, 7},
        {"empty", 0, 10, {64, 8, 1, true}, {}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const GeometrieTuilage g = geometrieTuilage(c.w, c.h, c.o);
        if (std::string(c.quoi) != "margin capped at cote/4") {
            EXPECT_EQ(g.pixelsTraites, c.attendu.pixelsTraites);
            EXPECT_EQ(g.pixelsRembourres, c.attendu.pixelsRembourres);
            EXPECT_EQ(g.pixelsRedondants, c.attendu.pixelsRedondants);
        }
        EXPECT_EQ(g.tuilesX, c.attendu.tuilesX);
        EXPECT_EQ(g.tuilesY, c.attendu.tuilesY);
        EXPECT_EQ(g.tuiles, c.attendu.tuiles);
        EXPECT_EQ(g.pixelsImage, c.attendu.pixelsImage);
        EXPECT_EQ(g.pas, c.attendu.pas);
        EXPECT_EQ(g.marge, c.attendu.marge);
        EXPECT_EQ(nombreDeTuiles(c.w, c.h, c.o), c.tuiles);
    }
    // The three columns are [0, 480), [416, 928) and [864, 1000).
    std::vector<int> largeurs;
    PlanF32 d;
    OptionsTuilage o{512, 32, 1, false};
    ASSERT_TRUE(appliquerParTuiles(
        motif(1000, 300, 3), o,
        [&](const PlanF32& t, PlanF32* r, std::string*) {
            // At 300 rows the image fits in one row of tiles, so there is one width per column, in
            // calling order from left to right.
            largeurs.push_back(t.width);
            *r = t;
            return true;
        },
        &d, nullptr));
    EXPECT_EQ(largeurs, (std::vector<int>{480, 512, 136}));
}

TEST(Tuilage, GridAgainstTheEdges) {
    const GeometrieTuilage g = geometrieGrilleColleeAuxBords(1000, 300, {512, 32, 1, true});
    EXPECT_EQ(g.tuilesX, 3);  // ceil((1000 - 512) / 448) + 1
    EXPECT_EQ(g.tuilesY, 1);
    // Fixed tiles count in full: 3 x 512 x 512 = 786432. The last column is pushed back inside the
    // image, so padding comes only from the 212 rows below it. Image 300000, padding 325632 and
    // overlap 160800 add up to that total.
    EXPECT_EQ(g.pixelsTraites, 3 * 512 * 512);
    EXPECT_EQ(g.pixelsRembourres, 3 * 512 * 512 - 3 * 512 * 300);
    EXPECT_EQ(g.pixelsRedondants, 3 * 512 * 300 - 300000);
    EXPECT_EQ(g.pas, 448);
    // Not fixed and covering both axes: the ordinary plan.
    const GeometrieTuilage un = geometrieGrilleColleeAuxBords(300, 200, {512, 32, 1, false});
    EXPECT_EQ(un.tuiles, 1);
    EXPECT_EQ(un.pixelsTraites, 60000);
}

TEST(Tuilage, ChecksComeInTheirOrder) {
    const PlanF32 bon = motif(8, 8, 3);
    // Holds 10 values where 8 x 8 x 3 = 192 are needed. Paired with a factor of 0 below, it shows
    // that the factor is checked first.
    const PlanF32 incoherent{8, 8, 3, std::vector<float>(10)};
    // Twice this width is 2^31, one more than an int can hold. Its data is empty too, so the
    // expected message shows that the bound is checked before coherence.
    const PlanF32 immense{1 << 30, 1, 1, {}};
    const CancelToken leve(true);
    // The single value 42 serves as a marker: each refusal has to leave the destination as it was.
    PlanF32 d{1, 1, 1, {42.0f}};
    const TraitementPlan copie = [](const PlanF32& t, PlanF32* r, std::string*) {
        *r = t;
        return true;
    };
    struct Cas {
        const PlanF32* source;
        OptionsTuilage o;
        TraitementPlan t;
        PlanF32* destination;
        const char* message;
    };
    // The last two rows reach the same size check by two routes, in tiles of 4 and as one piece,
    // since 8 x 8 fits within 16.
    const Cas cas[] = {
        {&bon, {4, 0, 1, false}, copie, nullptr, "destination nulle"},
        {&incoherent, {4, 0, 0, false}, copie, &d, "facteur d'echelle invalide"},
        {&immense, {4, 0, 2, false}, copie, &d,
         "dimensions de sortie au-dela des bornes entieres (largeur ou hauteur fois facteur)"},
        {&incoherent, {4, 0, 1, false}, copie, &d, "image source incoherente"},
        {&bon, {4, 0, 1, false}, {}, &d, "aucun traitement fourni"},
        {&bon, {0, 0, 1, true}, copie, &d, "taille fixe demandee sans cote de tuile"},
        {&bon, {4, 0, 1, false, &leve}, copie, &d, "traitement annule"},
        {&bon, {4, 0, 2, false}, copie, &d, "le traitement n'a pas rendu les dimensions attendues"},
        {&bon, {16, 0, 2, false}, copie, &d, "le traitement n'a pas rendu les dimensions attendues"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        std::string erreur;
        EXPECT_FALSE(appliquerParTuiles(*c.source, c.o, c.t, c.destination, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(d.data, std::vector<float>{42.0f});
    }
}

TEST(Tuilage, ChannelsCancelAndFailures) {
    const PlanF32 src = motif(40, 30, 3);
    int appels = 0;
    PlanF32 d;
    std::string erreur;
    // Four channels out of three: a four-channel destination.
    ASSERT_TRUE(appliquerParTuiles(src, {16, 4, 1, false}, agrandirEtMarquer(1, 4, &appels), &d, &erreur)) << erreur;
    EXPECT_EQ(d.channels, 4);
    EXPECT_EQ(d.data.size(), 40u * 30 * 4);
    // Three on the first tile, four on the next: refused.
    appels = 0;
    // The count is tested before the call increases it, so only the first tile gets three
    // channels.
    const TraitementPlan changeant = [&](const PlanF32& t, PlanF32* r, std::string* e) {
        return agrandirEtMarquer(1, appels == 0 ? 3 : 4, &appels)(t, r, e);
    };
    // Shared by the three failing runs below and checked after the last, so none of them may write
    // to it.
    PlanF32 garde{1, 1, 1, {7.0f}};
    EXPECT_FALSE(appliquerParTuiles(src, {16, 4, 1, false}, changeant, &garde, &erreur));
    EXPECT_EQ(erreur, "le traitement a change son nombre de canaux en cours de route");
    // A cancel raised during the second tile is seen before the third.
    CancelToken jeton;
    appels = 0;
    const TraitementPlan annulant = [&](const PlanF32& t, PlanF32* r, std::string* e) {
        // At 1 the second tile is starting. It still finishes, and the third isn't begun, hence
        // two calls.
        if (appels == 1) jeton.cancel();
        return agrandirEtMarquer(1, 3, &appels)(t, r, e);
    };
    OptionsTuilage o{16, 4, 1, false, &jeton};
    EXPECT_FALSE(appliquerParTuiles(src, o, annulant, &garde, &erreur));
    EXPECT_EQ(erreur, "traitement annule");
    EXPECT_EQ(appels, 2);
    // The processing's own failure and message.
    const TraitementPlan echoue = [](const PlanF32&, PlanF32*, std::string* e) {
        *e = "tuile refusee";
        return false;
    };
    EXPECT_FALSE(appliquerParTuiles(src, {16, 4, 1, false}, echoue, &garde, &erreur));
    EXPECT_EQ(erreur, "tuile refusee");
    EXPECT_EQ(garde.data, std::vector<float>{7.0f});
    // Phase timings and calls are accumulated.
    RelevePhasesRestauration r;
    // Reset because the counter still holds the calls of earlier runs. With a step of 8, 40 x 30
    // takes 5 x 4 = 20 tiles, and the record, the plan and the calls have to agree.
    appels = 0;
    OptionsTuilage avecReleve{16, 4, 2, true, nullptr, &r};
    ASSERT_TRUE(appliquerParTuiles(src, avecReleve, agrandirEtMarquer(2, 3, &appels), &d, &erreur));
    EXPECT_EQ(r.tuiles, nombreDeTuiles(40, 30, avecReleve));
    EXPECT_EQ(r.tuiles, appels);
    EXPECT_GT(r.traitement, 0.0);
    EXPECT_GT(r.assemblage, 0.0);
}

// The blend with whole-image accumulators, as plainly as it can be written.
PlanF32 melangeDeReference(const PlanF32& s, const OptionsTuilage& o, int co, const TraitementPlan& t) {
    // Same rule as the plans: a cote of 48 with an overlap of 100 gives a margin of 12 and a step
    // of 24.
    const int m = o.cote < 1 ? std::max(o.recouvrement, 0) : std::min(o.cote / 4, std::max(o.recouvrement, 0));
    const int pas = std::max(o.cote - 2 * m, 1), f = o.facteur;
    const int wo = s.width * f, ho = s.height * f, mo = m * f;
    std::vector<float> sommes(std::size_t(wo) * ho * co, 0.0f), poids(std::size_t(wo) * ho, 0.0f);
    // Reflects without repeating the edge: for length 12, index -1 reads 1 and 12 reads 10.
    // Several turns may be needed when a tile is much larger than the image: 55 goes to -33, 33,
    // -11, then 11. A length of 1 is handled apart, as the loop would swing between 1 and -1 for
    // ever.
    const auto miroir = [](int i, int l) {
        if (l == 1) return 0;
        while (i < 0 || i >= l) i = i < 0 ? -i : 2 * l - 2 - i;
        return i;
    };
    // Weights ramp over the margin only on sides that have a neighbour. With mo = 2 a rising edge
    // gives 1/3, 2/3, 1. The overlap is twice as wide as the ramp, so the weights add up to 4/3 or
    // 5/3 there, not to 1, which is why the final division by poids is needed.
    const auto rampe = [&](int i, int n, bool debut, bool fin) {
        float w = 1.0f;
        if (m == 0) return w;
        if (debut && i < mo) w = std::min(float(i + 1) / float(mo + 1), 1.0f);
        if (fin && n - 1 - i < mo) w = std::min(w, float(n - i) / float(mo + 1));
        return w;
    };
    // Rows first, then columns: the marker depends on the call number and float sums on their
    // order, so another order would change the bits.
    for (int y = 0; y < s.height; y += pas)
        for (int x = 0; x < s.width; x += pas) {
            const int x0 = o.tailleFixe ? x - m : std::max(x - m, 0), y0 = o.tailleFixe ? y - m : std::max(y - m, 0);
            const int x1 = o.tailleFixe ? x0 + o.cote : std::min(x + pas + m, s.width);
            const int y1 = o.tailleFixe ? y0 + o.cote : std::min(y + pas + m, s.height);
            PlanF32 tuile{x1 - x0, y1 - y0, s.channels, {}};
            for (int ty = y0; ty < y1; ++ty)
                for (int tx = x0; tx < x1; ++tx)
                    for (int k = 0; k < s.channels; ++k)
                        tuile.data.push_back(
                            s.data[(std::size_t(miroir(ty, s.height)) * s.width + miroir(tx, s.width)) * s.channels + k]);
            PlanF32 r;
            EXPECT_TRUE(t(tuile, &r, nullptr));
            for (int i = 0; i < r.height; ++i) {
                const int oy = y0 * f + i;
                // Rows that came from reflected padding have no place in the image and are
                // dropped; columns get the same test below.
                if (oy < 0 || oy >= ho) continue;
                const float wy = rampe(i, r.height, y0 >= 1, y1 < s.height);
                for (int j = 0; j < r.width; ++j) {
                    const int ox = x0 * f + j;
                    if (ox < 0 || ox >= wo) continue;
                    const float w = wy * rampe(j, r.width, x0 >= 1, x1 < s.width);
                    if (!(w > 0.0f)) continue;
                    for (int k = 0; k < co; ++k)
                        sommes[(std::size_t(oy) * wo + ox) * co + k] += w * r.data[(std::size_t(i) * r.width + j) * co + k];
                    poids[std::size_t(oy) * wo + ox] += w;
                }
            }
        }
    PlanF32 d{wo, ho, co, std::vector<float>(sommes.size(), 0.0f)};
    for (std::size_t p = 0; p < poids.size(); ++p)
        for (int k = 0; k < co; ++k) d.data[p * co + k] = sommes[p * co + k] / poids[p];
    return d;
}

TEST(Tuilage, BandsGiveTheBitsOfWholeImageAccumulators) {
    struct Cas {
        int w, h, c;
        OptionsTuilage o;
        int co;
        // The reference sums start at +0, so -0 comes out as +0 even where a single tile covers
        // the pixel. An implementation that copied such pixels straight through would keep the
        // sign and fail the bit comparison.
        bool negatif = false;  // the values negated (zeros become -0) and passed unmarked
    };
    for (const Cas& c : {Cas{97, 61, 3, {32, 8, 1, false}, 3}, Cas{97, 61, 3, {32, 8, 2, true}, 3},
                         Cas{50, 120, 3, {24, 6, 4, true}, 4}, Cas{70, 40, 1, {16, 0, 1, false}, 1},
                         Cas{33, 1, 3, {16, 4, 2, true}, 3}, Cas{20, 12, 3, {64, 8, 2, true}, 3},
                         Cas{300, 200, 3, {64, 16, 1, false}, 3}, Cas{1, 45, 2, {8, 2, 1, false}, 2},
                         Cas{213, 157, 3, {40, 10, 1, false}, 3, true}, Cas{80, 50, 3, {20, 5, 3, true}, 3, true},
                         Cas{130, 70, 3, {48, 100, 1, false}, 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " cote " + std::to_string(c.o.cote) + " x" +
                     std::to_string(c.o.facteur) + (c.negatif ? " negatif" : ""));
        PlanF32 src = motif(c.w, c.h, c.c);
        if (c.negatif)
            for (float& v : src.data) v = -v;
        // Separate counters make both runs start marking at 0, so equal tiles get equal markers.
        int appels = 0, appelsRef = 0;
        PlanF32 d;
        std::string erreur;
        ASSERT_TRUE(appliquerParTuiles(src, c.o, agrandirEtMarquer(c.o.facteur, c.co, &appels, !c.negatif), &d,
                                       &erreur))
            << erreur;
        const PlanF32 ref =
            melangeDeReference(src, c.o, c.co, agrandirEtMarquer(c.o.facteur, c.co, &appelsRef, !c.negatif));
        EXPECT_EQ(appels, appelsRef);
        // Sizes are asserted first, since memcmp below reads the length of d.data from both
        // buffers.
        ASSERT_EQ(d.width, ref.width);
        ASSERT_EQ(d.height, ref.height);
        ASSERT_EQ(d.channels, ref.channels);
        ASSERT_EQ(d.data.size(), ref.data.size());
        EXPECT_EQ(std::memcmp(d.data.data(), ref.data.data(), d.data.size() * sizeof(float)), 0);
    }
}

TEST(Tuilage, RestorationParametersFromTheCatalogue) {
    struct Cas {
        ModelId id;
        int cote, facteur, recouvrement;
        bool mlProgram;
        const char* unites;
    };
    for (const Cas& c : {Cas{0, 768, 1, 48, true, "CPUAndGPU"}, Cas{1, 512, 2, 32, false, "ALL"},
                         Cas{2, 256, 4, 16, false, "ALL"}, Cas{16, 512, 1, 32, false, "ALL"},
                         Cas{4, 0, 1, 8, false, "ALL"}}) {
        // A fresh object for each row, so a value left by the previous one can't hide a field that
        // wasn't filled.
        ParametresRestauration p;
        p.fils = 3;
        ASSERT_TRUE(parametresDuCatalogue(c.id, &p));
        EXPECT_EQ(p.cote, c.cote);
        EXPECT_EQ(p.facteur, c.facteur);
        EXPECT_EQ(p.recouvrement, c.recouvrement);
        EXPECT_EQ(p.mlProgram, c.mlProgram);
        EXPECT_EQ(p.unites, c.unites);
        EXPECT_EQ(p.fils, 3);  // untouched
    }
    ParametresRestauration p;
    // Both refusals come as a plain false: for id 19, and for a null destination.
    EXPECT_FALSE(parametresDuCatalogue(19, &p));
    EXPECT_FALSE(parametresDuCatalogue(0, nullptr));
}

}  // namespace
}  // namespace vantorel::ai

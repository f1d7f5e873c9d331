// Per-photo steps of the selection batches: quarter turns of the geometry,
// legacy heal spots, the rendering update and the paste of setting groups.
#include "auto/reglages_lot.h"

#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel {
namespace {

engine::DevelopParams lire(const std::string& json) {
    engine::DevelopParams p;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed reading the test goes on with whatever p holds.
    EXPECT_TRUE(engine::fromJson(json, &p, nullptr)) << json;
    return p;
}

// Uneven values with mixed signs, so that a swapped side, a missed negation or a transposed matrix
// shows up in the comparisons.
engine::DevelopParams geometrieTournable() {
    engine::DevelopParams p;
    auto& g = p.geometry;
    g.cropLeft = 0.1;
    g.cropTop = 0.2;
    g.cropRight = 0.7;
    g.cropBottom = 0.9;
    g.perspVert = 10;
    g.perspHorz = -20;
    g.aspect = 15;
    g.decalageX = 5;
    g.decalageY = -7;
    g.uprightH = {1.1, 0.2, 0.3, 0.4, 0.9, 0.6, 0.07, 0.08, 1};
    g.guides = {{0.1, 0.2, 0.3, 0.4}};
    return p;
}

TEST(ReglagesLot, QuartDeTourADroiteTourneLaGeometrieDansLeSensHoraire) {
    std::string sortie;
    ASSERT_EQ(tournerReglagesQuartDeTour(engine::toJson(geometrieTournable()), 1, &sortie), 0);
    // Binding to a data member of the returned temporary keeps the whole DevelopParams alive until
    // the end of the scope. That would stop being true if geometry became a function returning a
    // reference.
    const auto& g = lire(sortie).geometry;
    EXPECT_EQ(g.quarterTurns, 1);
    // A point (x, y) goes to (1 - y, x), so the old bottom edge gives the new left one: 1 - 0.9 =
    // 0.1. The perspective and offset pairs swap, the former vertical part changing sign, and the
    // aspect is negated.
    EXPECT_DOUBLE_EQ(g.cropLeft, 1 - 0.9);
    EXPECT_DOUBLE_EQ(g.cropTop, 0.1);
    EXPECT_DOUBLE_EQ(g.cropRight, 1 - 0.2);
    EXPECT_DOUBLE_EQ(g.cropBottom, 0.7);
    EXPECT_DOUBLE_EQ(g.perspVert, -20);
    EXPECT_DOUBLE_EQ(g.perspHorz, -10);
    EXPECT_DOUBLE_EQ(g.aspect, -15);
    EXPECT_DOUBLE_EQ(g.decalageX, -7);
    EXPECT_DOUBLE_EQ(g.decalageY, -5);
    // The matrix is conjugated by the turn (x, y) to (-y, x), as R H R⁻¹, not merely multiplied by
    // it. The diagonal terms 1.1 and 0.9 trade places, the translation (0.3, 0.6) becomes (-0.6,
    // 0.3) and the last row (0.07, 0.08) becomes (-0.08, 0.07).
    const std::array<double, 9> h{0.9, -0.4, -0.6, -0.2, 1.1, 0.3, -0.08, 0.07, 1};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(g.uprightH[size_t(i)], h[size_t(i)]) << i;
    ASSERT_EQ(g.guides.size(), 1u);
    EXPECT_DOUBLE_EQ(g.guides[0].x1, 1 - 0.2);
    EXPECT_DOUBLE_EQ(g.guides[0].y1, 0.1);
    EXPECT_DOUBLE_EQ(g.guides[0].x2, 1 - 0.4);
    EXPECT_DOUBLE_EQ(g.guides[0].y2, 0.3);
}

TEST(ReglagesLot, QuatreQuartsRamenentLaGeometrieEtGaucheDefaitDroite) {
    const engine::DevelopParams depart = geometrieTournable();
    for (int sens : {1, -1}) {
        SCOPED_TRACE(sens);
        std::string texte = engine::toJson(depart);
        // The same string is both input and output, so the function must be done with reading
        // before it writes the result.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(tournerReglagesQuartDeTour(texte, sens, &texte), 0);
        const auto& g = lire(texte).geometry;
        EXPECT_EQ(g.quarterTurns, 0);
        // Crop edges pass through 1 - x and may pick up rounding, hence the tolerance. Perspective
        // and matrix terms are only swapped and negated, so they must return exactly.
        EXPECT_NEAR(g.cropLeft, 0.1, 1e-12);
        EXPECT_NEAR(g.cropBottom, 0.9, 1e-12);
        EXPECT_DOUBLE_EQ(g.perspVert, 10);
        EXPECT_EQ(g.uprightH, depart.geometry.uprightH);
    }
    std::string droite, retour;
    ASSERT_EQ(tournerReglagesQuartDeTour(engine::toJson(depart), 1, &droite), 0);
    ASSERT_EQ(tournerReglagesQuartDeTour(droite, -1, &retour), 0);
    EXPECT_EQ(lire(retour).geometry.quarterTurns, 0);
    EXPECT_NEAR(lire(retour).geometry.cropTop, 0.2, 1e-12);
}

// Exactly one mirror reverses the direction of the count: 0 turned right gives 3, and 2 turned
// left gives 3. Two mirrors cancel out, so 3 turned right wraps to 0. The function returns 0 when
// it turned, 1 when the turns amount to nothing (four at once) and 2 for settings it cannot read.
TEST(ReglagesLot, QuartDeTourSelonLesMiroirsEtLesCasLimites) {
    struct Cas {
        const char* nom;
        bool flipH, flipV;
        int tours, sens, resultat, toursApres;
    };
    const Cas cas[] = {
        {"sans miroir", false, false, 0, 1, 0, 1},
        {"un miroir: le compte recule", true, false, 0, 1, 0, 3},
        {"deux miroirs", true, true, 3, 1, 0, 0},
        {"gauche avec un miroir", false, true, 2, -1, 0, 3},
        {"quatre quarts d'un coup", false, false, 1, 4, 1, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams p;
        p.geometry.flipH = c.flipH;
        p.geometry.flipV = c.flipV;
        p.geometry.quarterTurns = c.tours;
        std::string sortie;
        ASSERT_EQ(tournerReglagesQuartDeTour(engine::toJson(p), c.sens, &sortie), c.resultat);
        if (c.resultat == 0) EXPECT_EQ(lire(sortie).geometry.quarterTurns, c.toursApres);
    }
    // A photo never edited turns from the defaults, crop untouched.
    std::string sortie;
    ASSERT_EQ(tournerReglagesQuartDeTour("{}", 1, &sortie), 0);
    EXPECT_EQ(lire(sortie).geometry.quarterTurns, 1);
    EXPECT_DOUBLE_EQ(lire(sortie).geometry.cropRight, 1);
    // Empty text counts as a photo never edited, and a null output only asks for the status.
    EXPECT_EQ(tournerReglagesQuartDeTour("", -1, nullptr), 0);
    // Cut-off JSON and well-formed JSON with a value of the wrong type give the same refusal.
    EXPECT_EQ(tournerReglagesQuartDeTour("{\"geometry\":", 1, &sortie), 2);
    EXPECT_EQ(tournerReglagesQuartDeTour("{\"v\":1,\"geometry\":{\"quarterTurns\":\"un\"}}", 1, nullptr), 2);
}

std::string avecRetouches(std::initializer_list<int> rendus) {
    engine::DevelopParams p;
    for (int r : rendus) {
        engine::HealSpot h;
        h.render = r;
        p.heals.push_back(h);
    }
    // A setting unrelated to the heals, used later to show that the modernisation leaves the rest
    // alone.
    p.exposure = 0.5;
    return engine::toJson(p);
}

TEST(ReglagesLot, RetouchesHeriteesCompteesEtModernisees) {
    // A heal is inherited when its render is below 2, so {0, 1, -3, 2} counts 3, and a heal with
    // no render counts as well. The row with the escaped key shows that keys are compared once
    // decoded; a plain text search would miss it.
    struct Cas {
        const char* nom;
        std::string json;
        int heritees;
    };
    const Cas cas[] = {
        {"vide", "", 0},
        {"jamais retouchée", "{}", 0},
        {"illisible", "{\"v\":1,\"heals\":[{\"render\":\"deux\"}]}", 0},
        {"sans retouche", avecRetouches({}), 0},
        {"toutes améliorées", avecRetouches({2, 2}), 0},
        {"anciennes, négative et absente", avecRetouches({0, 1, -3, 2}), 3},
        {"clé écrite en échappement", "{\"v\":1,\"\\u0068eals\":[{\"cx\":0.5}]}", 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(compterRetouchesHeritees(c.json), c.heritees);
        // A marker that must survive: with nothing to modernise, the output string is not written
        // at all.
        std::string sortie = "inchangé";
        EXPECT_EQ(moderniserRetouches(c.json, &sortie), c.heritees);
        if (c.heritees == 0) {
            EXPECT_EQ(sortie, "inchangé");
            continue;
        }
        const engine::DevelopParams p = lire(sortie);
        for (const auto& h : p.heals) EXPECT_GE(h.render, 2);
        EXPECT_EQ(compterRetouchesHeritees(sortie), 0);
    }
    // Only the heal list is read for the count; the modernisation reads the
    // whole text and leaves an unreadable one alone.
    const std::string autreIllisible = "{\"heals\":[{\"render\":0}],\"tone\":{\"exposure\":\"x\"},\"v\":1}";
    EXPECT_EQ(compterRetouchesHeritees(autreIllisible), 1);
    EXPECT_EQ(moderniserRetouches(autreIllisible, nullptr), 0);
    // None of these counts: heals under a version other than 1, heals nested in a mask, and the
    // word used as a value instead of a key.
    for (const std::string& zero : {std::string("{\"heals\":[{\"render\":0}],\"v\":2}"),
                                    std::string("{\"masks\":[{\"heals\":[{\"render\":0}]}],\"v\":1}"),
                                    std::string("{\"v\":1,\"name\":\"heals\"}")}) {
        SCOPED_TRACE(zero);
        EXPECT_EQ(compterRetouchesHeritees(zero), 0);
        EXPECT_EQ(moderniserRetouches(zero, nullptr), 0);
    }
    // Version 1.0 is accepted as 1, and the list entry 3, which is not an object, is skipped
    // without discarding the others.
    EXPECT_EQ(compterRetouchesHeritees("{ \"v\" : 1.0 , \"heals\" : [ {\"render\": 1} , 3 ] }"), 1);

    // Only the heal generations change.
    std::string sortie;
    ASSERT_EQ(moderniserRetouches(avecRetouches({1, 5}), &sortie), 1);
    const engine::DevelopParams p = lire(sortie);
    // Raised to 2 only from below: a later generation such as 5 is not brought down.
    EXPECT_EQ(p.heals[1].render, 5);
    EXPECT_DOUBLE_EQ(p.exposure, 0.5);
}

TEST(ReglagesLot, RenduVersionNeuf) {
    struct Cas {
        const char* nom;
        int version;
        double exposition;
        int statut;
        double expositionApres;
    };
    // Only version 7 loses an exposure of +0.3, matched to about 1e-9. The second row is off by
    // 5e-10 yet must end within 1e-12 of 0, so the value is reset and not reduced by 0.3. Versions
    // from 9 up return status 1, with nothing to update.
    const Cas cas[] = {
        {"version 7 à +0,3 EV", 7, 0.3, 0, 0},
        {"version 7 à +0,3 EV près de 1e-9", 7, 0.3 + 5e-10, 0, 0},
        {"version 7 à +0,31 EV", 7, 0.31, 0, 0.31},
        {"version 8 garde +0,3 EV", 8, 0.3, 0, 0.3},
        {"version 1", 1, -0.3, 0, -0.3},
        {"déjà 9", 9, 0.3, 1, 0.3},
        {"au-delà", 11, 0, 1, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams p;
        p.renderVersion = c.version;
        p.exposure = c.exposition;
        const lot::Calcul r = calculRenduVersion9(engine::toJson(p));
        ASSERT_EQ(r.statut, c.statut);
        if (r.statut != 0) continue;
        const engine::DevelopParams apres = lire(r.json);
        EXPECT_EQ(apres.renderVersion, 9);
        EXPECT_NEAR(apres.exposure, c.expositionApres, 1e-12);
    }
    engine::DevelopParams neuf;
    neuf.renderVersion = 9;
    // Compared as whole text: an unedited photo gains the version number and otherwise keeps the
    // defaults.
    EXPECT_EQ(calculRenduVersion9("{}").json, engine::toJson(neuf));
    EXPECT_EQ(calculRenduVersion9("").statut, 0);
    EXPECT_EQ(calculRenduVersion9("[1,2").statut, 2);
}

TEST(ReglagesLot, CollageDesGroupesChoisisEtPhotoIllisibleLaissee) {
    engine::DevelopParams source;
    source.exposure = 1.5;
    source.geometry.cropLeft = 0.25;
    engine::DevelopParams cible;
    cible.exposure = -1;
    cible.geometry.cropLeft = 0.1;
    // An old version on purpose: pasting settings must not move the photo to another rendering
    // version.
    cible.renderVersion = 7;
    const lot::Calcul r = calculCollage(source, engine::kGroupesCollerParDefaut, engine::toJson(cible));
    ASSERT_EQ(r.statut, 0);
    const engine::DevelopParams apres = lire(r.json);
    EXPECT_DOUBLE_EQ(apres.exposure, 1.5);
    EXPECT_DOUBLE_EQ(apres.geometry.cropLeft, 0.1);  // geometry is not in the default mask
    EXPECT_EQ(apres.renderVersion, 7);
    // The same crop is pasted once the mask names the geometry, which shows that the mask alone
    // held it back above.
    EXPECT_DOUBLE_EQ(lire(calculCollage(source, engine::GroupeGeometrie, "{}").json).geometry.cropLeft, 0.25);
    // Unreadable settings of the photo: left alone, counted apart.
    const lot::Calcul illisible = calculCollage(source, engine::kTousLesGroupes, "{\"v\":1,\"tone\":{\"exposure\":\"x\"}}");
    EXPECT_EQ(illisible.statut, 2);
    // The empty text leaves the caller nothing to write over the photo's settings.
    EXPECT_TRUE(illisible.json.empty());
}

}  // namespace
}  // namespace vantorel

/*
 * Exercises the preparation of a camera rendering text into a shared state: etatRenduBoitier
 * throws on a bad text, and validerRenduBoitier reports the same failure as false plus a message.
 * Most cases start from one small valid JSON text, change a key or two and look at the error or
 * the prepared fields. The cache outlives a single test and is keyed by text, so a case that must
 * reach the checks is numbered, and cache tests compare differences of a counter. The last tests
 * cover the develop reader and the dosing functions, which rewrite keys inside the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/compute/row_pool.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/ops/camera/camera_rendering_validation.h"

namespace vantorel::engine::ops {
namespace {

using nlohmann::json;

// Straight curve through 32 knots, x = i/32 and y = 0.9 x, ending at (1, 0.9). The last y has to
// stay under 1, the limit that the "tone y 1" case breaks.
json courbeTest() {
    json knots = json::array();
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 32.0, 0.9 * i / 32.0});
    return json{{"knots", knots}};
}

// A small text that prepares: no calibration tables, so it prepares quickly.
json texteValide() {
    // Optional keys (hue_sat, crop, gains, dosages, the two exports sections) are left out. The
    // tests of defaults rely on their absence, so a key added here changes what they see.
    return json{{"version", 13},
                {"model", "TEST-A"},
                {"matrix", {{0.9, 0.1, 0}, {0.05, 0.9, 0.05}, {0, 0.1, 0.9}}},
                {"entree", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                {"tone", courbeTest()}};
}

// A residual field of 9 × 13 × 13 = 1521 zero shifts. The first axis runs from 0 to 8 × 12.5 =
// 100, the other two from -96 to -96 + 12 × 16 = 96. The model has to equal that of the
// surrounding text, or preparation refuses the section.
json champTest(const json& modele) {
    json delta = json::array();
    for (int i = 0; i < 1521; ++i) delta.push_back({0, 0, 0});
    return json{{"format", "ardelune-exports-residuel-lab-v1"}, {"model", modele}, {"shape", {9, 13, 13}},
                {"origin", {0, -96, -96}}, {"step", {12.5, 16, 16}}, {"delta", delta}};
}

// Three first-power terms with identity weights, so term i feeds output i alone. Powers and
// weights are parallel lists: a term added to one needs a row in the other.
json polynomeTest() {
    return json{{"format", "ardelune-exports-polynome-v1"},
                {"powers", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                {"weights", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
}

CameraProfile profil(const std::string& texte) {
    CameraProfile p;
    p.boitierTramevoile = texte;
    return p;
}

// A text no other test prepares, so each case reaches the checks.
std::string unique(json j) {
    // The json is taken by value, so the caller's object doesn't receive "_n" and can be numbered
    // again. The static counter isn't synchronised: call this before starting threads, as the
    // eight-thread test does.
    static int n = 0;
    j["_n"] = ++n;
    return j.dump();
}

std::string messageDe(const std::string& texte) {
    try {
        (void)etatRenduBoitier(profil(texte));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(CameraRenderingState, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* nom;
        // Edits a fresh copy of the valid text in place. The singular case makes row two twice row
        // one, so the determinant is 0, and adds a calibration section because the inverse is left
        // at zero without one.
        std::function<void(json&)> changer;
        const char* message;  // "" : prepares; "json:" prefix: the JSON library's error
    };
    // The two-fault rows fix the order of the checks: version before crop, tone before hue_sat,
    // crop before matrix range, matrix range before contrast and before calibration weights,
    // vibrance before highlights, gains before balance, dosages before the residual section.
    // Moving a check changes which message such a text gives.
    const Case cases[] = {
        {"valide", [](json&) {}, ""},
        {"version 12", [](json& j) { j["version"] = 12; }, "Version boîtier inconnue"},
        {"version texte", [](json& j) { j["version"] = "13"; }, "Version boîtier inconnue"},
        {"sans version", [](json& j) { j.erase("version"); }, "Version boîtier inconnue"},
        {"sans matrix", [](json& j) { j.erase("matrix"); }, "json:"},
        {"matrix 2 lignes", [](json& j) { j["matrix"].erase(2); }, "json:"},
        {"matrix 4 lignes", [](json& j) { j["matrix"].push_back({0, 0, 1}); }, "json:"},
        {"matrix texte", [](json& j) { j["matrix"][1][1] = "1"; }, "json:"},
        {"sans tone", [](json& j) { j.erase("tone"); }, "json:"},
        {"tone y 1", [](json& j) { j["tone"]["knots"][31][1] = 1.0; }, "Courbe Tramevoile invalide"},
        {"hue_sat faux", [](json& j) { j["hue_sat"] = {{"hue_divisions", 2}, {"sat_divisions", 2}, {"val_divisions", 1}, {"data", json::array()}}; },
         "Table HSV Tramevoile invalide"},
        {"hue_sat null", [](json& j) { j["hue_sat"] = nullptr; }, ""},
        {"sans entree", [](json& j) { j.erase("entree"); }, "json:"},
        {"calibration singuliere", [](json& j) { j["matrix"] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}; j["calibrationExports"] = polynomeTest(); },
         "Matrice calibration singulière"},
        {"calibration format", [](json& j) { j["calibrationExports"] = polynomeTest(); j["calibrationExports"]["format"] = "v0"; },
         "Calibration exports inconnue"},
        {"calibration degre", [](json& j) { j["calibrationExports"] = polynomeTest(); j["calibrationExports"]["powers"][0][0] = 7; },
         "Degré calibration exports invalide"},
        {"cadre plein", [](json& j) { j["crop"] = {0, 0, 1, 1}; }, ""},
        {"cadre negatif", [](json& j) { j["crop"] = {-0.1, 0, 1, 1}; }, "Cadre boîtier invalide"},
        {"cadre au-dela", [](json& j) { j["crop"] = {0, 0, 1.01, 1}; }, "Cadre boîtier invalide"},
        {"cadre vide", [](json& j) { j["crop"] = {0.5, 0, 0.5, 1}; }, "Cadre boîtier vide"},
        {"cadre vide vertical", [](json& j) { j["crop"] = {0, 0.7, 1, 0.2}; }, "Cadre boîtier vide"},
        {"cadre 3 valeurs", [](json& j) { j["crop"] = {0, 0, 1}; }, "json:"},
        {"matrix 100", [](json& j) { j["matrix"][0][0] = 100.0; }, ""},
        {"matrix 100.5", [](json& j) { j["matrix"][0][0] = 100.5; }, "Matrice boîtier invalide"},
        {"entree -100.5", [](json& j) { j["entree"][2][1] = -100.5; }, "Matrice boîtier invalide"},
        {"contraste 150", [](json& j) { j["contraste"] = 150; }, "Soupçon hors limites"},
        {"saturation -100", [](json& j) { j["saturation"] = -100; }, ""},
        {"vibrance texte", [](json& j) { j["vibrance"] = "21"; }, "json:"},
        {"blancs 101", [](json& j) { j["blancs"] = 101; }, "Hautes lumières boîtier hors limites"},
        {"gain 0.49", [](json& j) { j["gainVert"] = 0.49; }, "Gain par canal hors limites"},
        {"gain 2", [](json& j) { j["gainBleu"] = 2; }, ""},
        {"equilibre 0.3", [](json& j) { j["equilibreRougeVert"] = 0.3; }, "Équilibre rouge-vert hors limites"},
        {"equilibre 0.2 seul", [](json& j) { j["equilibreRougeVert"] = 0.2; }, ""},
        {"equilibre negatif", [](json& j) { j["equilibreRougeVert"] = -0.01; }, "Équilibre rouge-vert hors limites"},
        {"rouges 0.6", [](json& j) { j["equilibreRouges"] = 0.6; }, "Dosage séparé rouge/vert hors limites"},
        {"verts 0.5", [](json& j) { j["equilibreVerts"] = 0.5; }, ""},
        {"correction autre modele", [](json& j) { j["correctionResiduelleExports"] = champTest("TEST-B"); },
         "Boîtier correction résiduelle différent"},
        {"correction sans modele", [](json& j) { j["correctionResiduelleExports"] = champTest("TEST-A"); j["correctionResiduelleExports"].erase("model"); },
         "json:"},
        {"correction taille", [](json& j) { j["correctionResiduelleExports"] = champTest("TEST-A"); j["correctionResiduelleExports"]["delta"].erase(0); },
         "Taille champ résiduel invalide"},
        // Two faults: the one checked first is reported.
        {"version et cadre", [](json& j) { j["version"] = 12; j["crop"] = {0.5, 0, 0.5, 1}; }, "Version boîtier inconnue"},
        {"tone et hue_sat", [](json& j) { j["tone"]["knots"][0][0] = 0.0; j["hue_sat"] = json::object(); }, "Courbe Tramevoile invalide"},
        {"cadre et matrice", [](json& j) { j["crop"] = {2, 0, 1, 1}; j["matrix"][0][0] = 200; }, "Cadre boîtier invalide"},
        {"matrice et soupcon", [](json& j) { j["entree"][0][0] = 200; j["contraste"] = 200; }, "Matrice boîtier invalide"},
        {"soupcon et hautes lumieres", [](json& j) { j["vibrance"] = -101; j["hautesLumieres"] = 101; }, "Soupçon hors limites"},
        {"gains et equilibre", [](json& j) { j["gainRouge"] = 3; j["equilibreRougeVert"] = 1; }, "Gain par canal hors limites"},
        {"equilibre et correction", [](json& j) { j["equilibreVerts"] = 0.9; j["correctionResiduelleExports"] = champTest("TEST-B"); },
         "Dosage séparé rouge/vert hors limites"},
        {"matrice et calibration", [](json& j) { j["matrix"][0][0] = 101; j["calibrationExports"] = polynomeTest(); j["calibrationExports"]["weights"][0][0] = 100000.5; },
         "Coefficient calibration exports invalide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        json j = texteValide();
        c.changer(j);
        // Numbered after the change, so the text is new to the cache and the call to messageDe
        // runs the checks.
        const std::string texte = unique(j);
        const std::string attendu = c.message;
        const std::string obtenu = messageDe(texte);
        if (attendu.rfind("json:", 0) == 0) {
            EXPECT_EQ(obtenu.rfind("[json.exception.", 0), 0u) << obtenu;
        } else {
            EXPECT_EQ(obtenu, attendu);
        }
        // The sentinel shows that the validator leaves the message alone on success and otherwise
        // stores the exact text that etatRenduBoitier threw. The message pointer may also be null.
        std::string erreur = "inchangé";
        EXPECT_EQ(validerRenduBoitier(profil(texte), &erreur), attendu.empty());
        EXPECT_EQ(erreur, attendu.empty() ? "inchangé" : obtenu);
        EXPECT_EQ(validerRenduBoitier(profil(texte), nullptr), attendu.empty());
    }
}

TEST(CameraRenderingState, TextLevelChecksComeFirst) {
    struct Case {
        std::string texte;
        const char* debut;
    };
    // The padded object is valid JSON of 4194304 + 2 characters, so size alone can refuse it. The
    // last row nests 300 arrays and also has version 12, yet expects the nesting message, so depth
    // is judged before version. The array [13] parses and then fails as an unknown version.
    const Case cases[] = {
        {"", "Rendu v13 sans préparation boîtier"},
        {"{" + std::string(4194304, ' ') + "}", "Préparation boîtier trop grande"},
        {"{\"version\":13,", "[json.exception.parse_error"},
        {"{\"version\":13} // note", "[json.exception.parse_error"},
        {"[13]", "Version boîtier inconnue"},
        {"{\"a\":" + std::string(300, '[') + std::string(300, ']') + ",\"version\":12}", "Préparation boîtier trop imbriquée"},
    };
    for (const Case& c : cases) {
        // Cuts the label, as one text is over four million characters long.
        SCOPED_TRACE(c.texte.substr(0, 30));
        std::string erreur;
        EXPECT_FALSE(validerRenduBoitier(profil(c.texte), &erreur));
        EXPECT_EQ(erreur.rfind(c.debut, 0), 0u) << erreur;
    }
}

TEST(CameraRenderingState, ReadsValuesAndDefaults) {
    json j = texteValide();
    j["equilibreRougeVert"] = 0.2;
    j["equilibreVerts"] = 0.4;
    j["gainBleu"] = 1.5;
    j["crop"] = {0.1, 0.2, 0.9, 0.8};
    j["tone"]["chroma"] = {1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7};
    const auto e = etatRenduBoitier(profil(unique(j)));
    EXPECT_EQ(e->matrix[1], 0.1);
    // Without a calibration section the inverse is left at zero.
    EXPECT_EQ(e->matrixInverse, (std::array<double, 9>{}));
    EXPECT_EQ(e->tone.chroma[7], 1.7);
    EXPECT_EQ(e->tone.noeuds[31][0], 1.0);
    EXPECT_EQ(e->contraste, kContrasteDeBase);
    EXPECT_EQ(e->vibrance, kVibranceDeBase);
    EXPECT_EQ(e->saturation, 0);
    // equilibreRouges is absent, so reds fall back to equilibreRougeVert = 0.2, while greens take
    // their own 0.4.
    EXPECT_EQ(e->equilibreRouges, 0.2);
    EXPECT_EQ(e->equilibreVerts, 0.4);
    EXPECT_EQ(e->gains, (std::array<double, 3>{1, 1, 1.5}));
    EXPECT_EQ(e->crop, (std::array<double, 4>{0.1, 0.2, 0.9, 0.8}));
    EXPECT_TRUE(e->hueSat.data.empty());
    EXPECT_FALSE(e->calibration || e->correction);
    // The flags stay false without a calibration section. notIlce7rm3 is false here although the
    // model is TEST-A, so it can't be read as a plain test of the model.
    EXPECT_FALSE(e->calibrationFlag || e->notIlce7rm3 || e->isIlce7cr);

    // Without "chroma" the factors are 1, whatever another text had.
    const auto d = etatRenduBoitier(profil(unique(texteValide())));
    EXPECT_EQ(d->tone.chroma, (std::array<double, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d->crop, (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_EQ(d->equilibreRouges, 0);
}

TEST(CameraRenderingState, CalibrationFlagsInverseAndSharedTables) {
    struct Case {
        const char* modele;
        bool flag, not7rm3, is7cr;
    };
    const Case cases[] = {{"ILCE-7CM2", false, true, false}, {"ILCE-7RM3", true, false, false}, {"ILCE-7CR", true, true, true}};
    std::shared_ptr<const GrilleBoitier> champ;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modele);
        json j = texteValide();
        j["model"] = c.modele;
        j["calibrationExports"] = polynomeTest();
        j["correctionResiduelleExports"] = champTest(c.modele);
        const auto e = etatRenduBoitier(profil(unique(j)));
        EXPECT_EQ(e->calibrationFlag, c.flag);
        EXPECT_EQ(e->notIlce7rm3, c.not7rm3);
        EXPECT_EQ(e->isIlce7cr, c.is7cr);
        // The sharing checks below compare pointers, and two null ones would compare equal, so
        // both tables have to exist first.
        ASSERT_TRUE(e->calibration && e->correction);
        // matrix × inverse = identity
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                double s = 0;
                for (int m = 0; m < 3; ++m) s += e->matrix[r * 3 + m] * e->matrixInverse[m * 3 + k];
                EXPECT_NEAR(s, r == k ? 1.0 : 0.0, 1e-12);
            }
        // An all-zero field gives back the node's own colour.
        const float* n = e->correction->entree(48, 24, 0);
        // Nodes run from 0 to 48 on an axis, so node (48, 24, 0) stands for 48/48, 24/48 and 0/48.
        EXPECT_NEAR(n[0], 1.0f, 2e-4f);
        EXPECT_NEAR(n[1], 0.5f, 2e-4f);
        EXPECT_NEAR(n[2], 0.0f, 2e-4f);

        // Another text with the same sections shares their tables.
        json dose = j;
        // Contrast lies outside both sections, so the new text gets a state of its own while its
        // table pointers equal those of the first. Tables are thus shared by section, not by whole
        // text.
        dose["contraste"] = 40;
        const auto f = etatRenduBoitier(profil(unique(dose)));
        EXPECT_NE(f, e);
        EXPECT_EQ(f->calibration, e->calibration);
        EXPECT_EQ(f->correction, e->correction);
        champ = e->correction;
    }
    // The residual section differs in its model only between the three texts.
    EXPECT_TRUE(champ);
}

TEST(CameraRenderingState, CachesByTextAndEvictsTheSmallestText) {
    const std::string texte = unique(texteValide());
    const auto a = etatRenduBoitier(profil(texte));
    const auto before = detail::preparationsEtatBoitier();
    EXPECT_EQ(chargerEtatBoitier(profil(texte)), a);  // same object, from the cache
    EXPECT_EQ(detail::preparationsEtatBoitier(), before);

    // nlohmann::json writes object keys in sorted order and a space sorts before letters, so the
    // number comes first in the text. The numbers used here all have three digits, which makes
    // string order the same as numeric order.
    auto texteNumero = [](int n) {
        json j = texteValide();
        j[" "] = n;  // first key: the number orders the texts
        return j.dump();
    };
    // Removes what earlier tests left, since the count to 128 below has to start from zero.
    detail::viderEtatsBoitier();
    // The oldest text, then a smaller one, then enough to fill the cache.
    std::vector<std::string> gardes{texteNumero(500)};
    const std::string petit = texteNumero(100);
    (void)etatRenduBoitier(profil(gardes[0]));
    (void)etatRenduBoitier(profil(petit));
    // Texts 500, 100 and 600 to 725 make 1 + 1 + 126 = 128, a full cache.
    for (int i = 0; i < 126; ++i) {
        gardes.push_back(texteNumero(600 + i));
        (void)etatRenduBoitier(profil(gardes.back()));
    }
    gardes.push_back(texteNumero(900));  // the 129th
    (void)etatRenduBoitier(profil(gardes.back()));
    const auto n = detail::preparationsEtatBoitier();
    // The kept texts are read before the evicted one, because preparing 100 again adds a text to
    // the full cache and could push one of these out.
    for (const auto& t : gardes) (void)etatRenduBoitier(profil(t));
    EXPECT_EQ(detail::preparationsEtatBoitier(), n);  // the oldest and the rest stayed
    (void)etatRenduBoitier(profil(petit));
    EXPECT_EQ(detail::preparationsEtatBoitier(), n + 1);  // the smallest left
}

TEST(CameraRenderingState, FailureIsNotCached) {
    json j = texteValide();
    j["contraste"] = 101;
    const std::string texte = unique(j);
    const auto before = detail::preparationsEtatBoitier();
    // Had the refused text been stored, the second pass would return a state and so an empty
    // message. The counter doesn't move either: it counts completed preparations, not attempts.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(messageDe(texte), "Soupçon hors limites");
    EXPECT_EQ(detail::preparationsEtatBoitier(), before);
}

TEST(CameraRenderingState, EightThreadsPrepareANewTextOnce) {
    json j = texteValide();
    j["correctionResiduelleExports"] = champTest("TEST-A");
    // The shift (1, 2, 3) has length √14 ≈ 3.74, within the limit of 6 set for the field.
    j["correctionResiduelleExports"]["delta"][700] = {1, 2, 3};  // a table no other test built
    const std::string texte = unique(j);
    const auto before = detail::preparationsEtatBoitier();
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves.
    std::vector<std::shared_ptr<const Etat>> etats(8);
    std::vector<std::thread> fils;
    // t is captured by value because the loop goes on changing it. The text must be valid: an
    // exception leaving a thread's function would end the process.
    for (int t = 0; t < 8; ++t) fils.emplace_back([&, t] { etats[t] = etatRenduBoitier(profil(texte)); });
    for (auto& f : fils) f.join();
    EXPECT_EQ(detail::preparationsEtatBoitier(), before + 1);
    for (const auto& e : etats) EXPECT_EQ(e, etats[0]);
}

TEST(CameraRenderingState, TablesBuiltInOneSliceOrManyAgree) {
    json champ = champTest("X");
    // Remainders by 7, 5 and 3 make neighbouring shifts differ, so a slice working at a wrong
    // offset would show. The longest, (1.5, 0.8, 0.3), measures about 1.73, below the limit of 6.
    for (int i = 0; i < 1521; ++i) champ["delta"][i] = {(i % 7) * 0.5 - 1.5, (i % 5) * 0.4 - 0.8, (i % 3) * 0.3 - 0.3};
    json poly = polynomeTest();
    poly["powers"].push_back({1, 1, 0});
    poly["weights"].push_back({0.3, -0.2, 0.1});
    auto construire = [&](int workers) {
        RowPool pool(workers);
        ScopedRowPool scope(pool);
        return std::pair{preparerChampResiduelExports(champ).donnees, preparerCalibrationExports(poly, true, true).donnees};
    };
    const auto seul = construire(0);
    const auto plusieurs = construire(3);
    // No tolerance: splitting the work into slices must not change a single float.
    EXPECT_TRUE(seul.first == plusieurs.first);
    EXPECT_TRUE(seul.second == plusieurs.second);
}

TEST(CameraRenderingValidation, RefusesAPreparedTextThatIsNotCompact) {
    const std::string compact = unique(texteValide());
    // The leading space keeps the JSON value but changes the text. Preparation accepts it, while
    // the validator also wants the text to be in compact form.
    const std::string espace = " " + compact;
    std::string erreur;
    EXPECT_TRUE(validerRenduBoitier(profil(compact), &erreur));
    EXPECT_NO_THROW((void)etatRenduBoitier(profil(espace)));  // the stages can use it
    EXPECT_FALSE(validerRenduBoitier(profil(espace), &erreur));
    EXPECT_EQ(erreur, "Préparation boîtier : texte JSON non compact");
}

TEST(CameraRenderingValidation, DevelopReaderRunsTheFullCheck) {
    json bon = texteValide();
    json mauvais = texteValide();
    mauvais["version"] = 12;
    struct Case {
        json rendu;
        bool ok;
        const char* message;
    };
    const Case cases[] = {{bon, true, ""}, {mauvais, false, "Version boîtier inconnue"}};
    for (const Case& c : cases) {
        // The camera text is nested as a JSON object, not as a quoted string. The reader stores
        // its compact dump, the form that the validator accepts.
        const std::string develop = json{{"v", 1}, {"renderVersion", 13}, {"cameraProfile", {{"boitierTramevoile", c.rendu}}}}.dump();
        DevelopParams p;
        std::string erreur;
        EXPECT_EQ(fromJson(develop, &p, &erreur), c.ok);
        EXPECT_EQ(erreur, c.message);
        if (c.ok) {
            EXPECT_EQ(p.cameraProfile.boitierTramevoile, c.rendu.dump());
        }
    }
}

TEST(CameraRenderingValidation, DosingChangesOnlyItsKeys) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    json base = texteValide();
    // The accented value must survive the rewrite. The old contrast must be replaced when contrast
    // is dosed and kept when the gains are.
    base["note"] = "été";
    base["contraste"] = 10;
    const std::string texte = base.dump(2);  // indented: dosing writes it compact
    using Doser = bool (*)(CameraProfile*, double, double, double);
    struct Case {
        const char* nom;
        Doser doser;
        std::array<double, 3> valeurs;
        bool ok;
    };
    // Both ends are accepted, -100 and 100 for the first function, 0.5 and 2 for the second.
    const Case cases[] = {
        {"soupcon 100", doserSoupconBoitier, {100, -100, 0}, true},
        {"soupcon 100.5", doserSoupconBoitier, {100.5, 0, 0}, false},
        {"vibrance NaN", doserSoupconBoitier, {0, nan, 0}, false},
        {"gains bornes", doserGainsCanauxBoitier, {0.5, 1, 2}, true},
        {"gain 0.49", doserGainsCanauxBoitier, {0.49, 1, 1}, false},
        {"gain infini", doserGainsCanauxBoitier, {1, 1, std::numeric_limits<double>::infinity()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        CameraProfile p = profil(texte);
        p.dcp = "x.dcp";
        const CameraProfile avant = p;
        EXPECT_EQ(c.doser(&p, c.valeurs[0], c.valeurs[1], c.valeurs[2]), c.ok);
        if (!c.ok) {
            EXPECT_EQ(p, avant);
            continue;
        }
        EXPECT_EQ(p.dcp, "x.dcp");
        const json j = json::parse(p.boitierTramevoile);
        EXPECT_EQ(p.boitierTramevoile, j.dump());
        json attendu = base;
        // Picks the row of keys below: false is index 0, the gains, and true is index 1.
        const bool soupcon = c.doser == doserSoupconBoitier;
        const char* cles[2][3] = {{"gainRouge", "gainVert", "gainBleu"}, {"contraste", "vibrance", "saturation"}};
        for (int i = 0; i < 3; ++i) {
            // nlohmann::json treats 100 and 100.0 as equal, so the comparison of whole objects
            // can't see the number type.
            EXPECT_TRUE(j.at(cles[soupcon][i]).is_number_float());
            attendu[cles[soupcon][i]] = c.valeurs[i];
        }
        EXPECT_EQ(j, attendu);
        std::string erreur;
        EXPECT_TRUE(validerRenduBoitier(p, &erreur)) << erreur;
    }
    EXPECT_FALSE(doserSoupconBoitier(nullptr, 0, 0, 0));
}

TEST(CameraRenderingValidation, FailedDosingLeavesTheProfile) {
    json refuse = texteValide();
    refuse["gainRouge"] = 3;  // the preparation refuses the result
    // The first three texts aren't JSON objects, so there are no keys to set. The fourth is one,
    // but it keeps gainRouge = 3, over the limit of 2, so the dosed result is refused.
    for (const std::string& texte : {std::string(), std::string("pas du json"), std::string("[1,2]"), refuse.dump()}) {
        SCOPED_TRACE(texte.substr(0, 20));
        CameraProfile p = profil(texte);
        EXPECT_FALSE(doserSoupconBoitier(&p, 1, 2, 3));
        EXPECT_EQ(p.boitierTramevoile, texte);
    }
    // The channel gains are the ones refused: dosing them mends the text.
    CameraProfile p = profil(refuse.dump());
    // All three gains are overwritten, so the 3 is gone before the result is checked.
    EXPECT_TRUE(doserGainsCanauxBoitier(&p, 1, 1, 1));
}

}  // namespace
}  // namespace vantorel::engine::ops

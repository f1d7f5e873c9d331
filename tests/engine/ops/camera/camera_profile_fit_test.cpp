/*
 * Pins down how camera profile data is read, written and fitted, with everything built in memory
 * so that no RAW file is needed. The readers get valid JSON or TIFF bytes and then variants
 * changed in one place, which separates input refused with an empty optional from input that
 * throws. The fitting tests generate colour or tone pairs by formula, so the expected direction of
 * each fit is known beforehand. One pair generator feeds both the hue table and the chroma tests,
 * and pairs at indices divisible by three are held out of the fit.
 */
#include "engine/ops/camera/camera_profile_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace vantorel::engine::ops {
namespace {

using json = nlohmann::json;

// Builds h * s * v identical triples, so the data length always agrees with the three division
// counts. Each triple is hue shift, saturation scale, value scale; only the shift may be negative.
json tableJson(int h, int s, int v) {
    json data = json::array();
    for (int i = 0; i < h * s * v; ++i) data.push_back({-2.0, 1.1, 0.9});
    return json{{"hue_divisions", h}, {"sat_divisions", s}, {"val_divisions", v}, {"data", data}};
}

TEST(CameraProfileFit, HueTableReaderLimitsAndRoundTrip) {
    struct Cas {
        const char* quoi;
        std::function<void(json&)> changer;
        bool valide;
    };
    // The single-saturation case rebuilds the whole table, so its 6 triples still match 3 x 1 x 2
    // and the division count alone is at fault.
    const Cas cas[] = {
        {"valid, negative hue shift", [](json&) {}, true},
        {"one saturation node", [](json& t) { t = tableJson(3, 1, 2); }, false},
        {"4097 hues", [](json& t) { t["hue_divisions"] = 4097; }, false},
        {"one triple short", [](json& t) { t["data"].erase(0); }, false},
        {"negative value scale", [](json& t) { t["data"][4][2] = -0.01; }, false},
        {"negative saturation scale", [](json& t) { t["data"][4][1] = -0.01; }, false},
    };
    for (const Cas& c : cas) {
        json t = tableJson(3, 2, 2);
        c.changer(t);
        boitier::Table table;
        std::string message;
        // An accepted table leaves the message empty, so one comparison below covers both outcomes
        // and the exact error text.
        try {
            lireTableTeinte(t, table);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.valide ? "" : "Table HSV Tramevoile invalide") << c.quoi;
    }
    boitier::Table table;
    json t = tableJson(3, 2, 2);
    t["srgb_value"] = true;
    lireTableTeinte(t, table);
    EXPECT_EQ(ecrireTableTeinte(table), t);
    // Absent keys surface as the JSON library's own exception, which is not a std::runtime_error;
    // a caller that catches only the latter would miss it.
    EXPECT_THROW(lireTableTeinte(json{{"hue_divisions", 1}}, table), nlohmann::json::exception);
}

TEST(CameraProfileFit, PerCameraRecord) {
    const json base{{"version", 1}, {"model", "Z 6"}, {"matrix", {{1.2, -0.1, -0.1}, {0, 1, 0}, {0, 0.2, 0.8}}}};
    // Works on a copy of the base record, so no change leaks into the next check.
    auto changer = [&](const char* cle, json v) {
        json o = base;
        o[cle] = std::move(v);
        return o;
    };
    const auto p = lireProfilModele("Z 6", base);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->matrice[0], 1.2);
    EXPECT_EQ(p->modele, "Z 6");
    EXPECT_TRUE(p->table.data.empty());
    EXPECT_FALSE(lireProfilModele("Z 6", changer("version", 2)).has_value());
    EXPECT_FALSE(lireProfilModele("Z 7", base).has_value());
    // A diagonal entry of 8 is refused while 7.5 in the same place passes.
    EXPECT_FALSE(lireProfilModele("Z 6", changer("matrix", {{8, 0, 0}, {0, 1, 0}, {0, 0, 1}})).has_value());
    EXPECT_TRUE(lireProfilModele("Z 6", changer("matrix", {{7.5, 0, 0}, {0, 1, 0}, {0, 0, 1}})).has_value());
    // The second row is twice the first, so the determinant is 0 and the matrix cannot be
    // inverted, although its entries are small.
    EXPECT_FALSE(lireProfilModele("Z 6", changer("matrix", {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}})).has_value());
    json sans = base;
    sans.erase("matrix");
    EXPECT_THROW(lireProfilModele("Z 6", sans), nlohmann::json::exception);
    EXPECT_EQ(lireProfilModele("Z 6", changer("hue_sat", tableJson(2, 2, 1)))->table.data.size(), 4u);
    EXPECT_THROW(lireProfilModele("Z 6", changer("hue_sat", tableJson(2, 1, 1))), std::runtime_error);
}

TEST(CameraProfileFit, IfdEntries) {
    // Little- and big-endian directories with two entries: a SHORT and a LONG.
    for (bool petit : {true, false}) {
        // The entry count sits at byte 8 and the two 12-byte entries at 10 and 22, so the
        // directory's entries end at byte 34 of 40.
        std::string f(40, '\0');
        auto ecrire16 = [&](std::size_t o, unsigned v) {
            f[o + (petit ? 0 : 1)] = static_cast<char>(v & 0xff);
            f[o + (petit ? 1 : 0)] = static_cast<char>(v >> 8);
        };
        auto ecrire32 = [&](std::size_t o, unsigned v) {
            for (int i = 0; i < 4; ++i) f[o + (petit ? i : 3 - i)] = static_cast<char>((v >> (8 * i)) & 0xff);
        };
        ecrire16(8, 2);
        // The SHORT fills just the first two bytes of the four-byte value field. Read as a LONG,
        // the big-endian case would give 6 << 16 = 393216 instead of 6.
        ecrire16(10, 274), ecrire16(12, 3), ecrire32(14, 1), ecrire16(18, 6);
        ecrire16(22, 34665), ecrire16(24, 4), ecrire32(26, 1), ecrire32(30, 0x12345678);
        std::istringstream flux(f);
        ContexteTiff ctx{&flux, f.size(), petit, petit};
        const auto court = trouverEntreeIfd(ctx, 8, 274, f.size());
        ASSERT_TRUE(court.has_value());
        EXPECT_EQ(court->valeur, 6u);
        EXPECT_EQ(trouverEntreeIfd(ctx, 8, 34665, f.size())->valeur, 0x12345678u);
        EXPECT_FALSE(trouverEntreeIfd(ctx, 8, 37500, f.size()).has_value());
        // The limit is 33, one byte before the entries end. The lookup fails even though the
        // wanted entry is complete at byte 22.
        EXPECT_FALSE(trouverEntreeIfd(ctx, 8, 274, 8 + 2 + 23).has_value());  // runs past the limit
        ecrire16(8, 0);
        // The first stream holds its own copy of the bytes, so the zeroed count is visible only
        // through a new stream.
        std::istringstream vide(f);
        ctx.flux = &vide;
        EXPECT_FALSE(trouverEntreeIfd(ctx, 8, 274, f.size()).has_value());
        unsigned char tampon[4];
        // Four bytes from offset 38 would end at 42, past the 40 available.
        EXPECT_FALSE(lireOctetsTiff(ctx, 38, tampon, 4));
    }
}

TEST(CameraProfileFit, CurveFitAndRankCorrelation) {
    std::vector<std::pair<double, double>> paires;
    for (int i = 0; i < 200; ++i) {
        const double x = 0.01 + i * 0.005;
        paires.push_back({x, 0.8 * x / (x + 0.2) + ((i % 2) ? 0.02 : -0.02)});
    }
    const auto quantiles = ajusterCourbeBoitier(paires, false);
    ASSERT_TRUE(quantiles.has_value());
    const auto med = ajusterCourbeBoitier(paires, true);
    ASSERT_TRUE(med.has_value());
    for (int i = 1; i < 32; ++i) EXPECT_GE(med->noeuds[i][1], med->noeuds[i - 1][1]);
    // Decreasing noisy y values pool into a flat curve.
    std::vector<std::pair<double, double>> descente;
    for (int i = 0; i < 160; ++i) descente.push_back({0.1 + i * 0.01, 0.6 - i * 0.001});
    const auto plat = ajusterCourbeBoitier(descente, true);
    ASSERT_TRUE(plat.has_value());
    EXPECT_NEAR(plat->noeuds[0][1], plat->noeuds[31][1], 1e-12);
    std::vector<std::pair<double, double>> peu(paires.begin(), paires.begin() + 127);
    EXPECT_FALSE(ajusterCourbeBoitier(peu, false).has_value());
    // 200 pairs, but x runs only from 1.0 to about 1.18.
    std::vector<std::pair<double, double>> etroit;
    for (int i = 0; i < 200; ++i) etroit.push_back({1.0 + i * 0.0009, 0.5});
    EXPECT_FALSE(ajusterCourbeBoitier(etroit, false).has_value());
    std::vector<std::pair<double, double>> haut = paires;
    // Same x values and count as the accepted set, with outputs now from about 0.52 to 1.19: the
    // output levels alone cause the refusal.
    for (auto& p : haut) p.second += 0.5;
    EXPECT_FALSE(ajusterCourbeBoitier(haut, false).has_value());

    std::vector<std::pair<double, double>> monte, baisse, constant;
    for (int i = 0; i < 10; ++i) {
        monte.push_back({i, i * i});
        baisse.push_back({i, -i});
        constant.push_back({i, 3});
    }
    // Squares are not linear in i but keep its order, so the rank correlation is exactly 1.
    // All-tied values and a single pair have no rank spread and must give 0, not a division by
    // zero.
    EXPECT_DOUBLE_EQ(correlationRangs(monte), 1.0);
    EXPECT_DOUBLE_EQ(correlationRangs(baisse), -1.0);
    EXPECT_DOUBLE_EQ(correlationRangs(constant), 0.0);
    EXPECT_EQ(correlationRangs({{1, 2}}), 0.0);
}

// Saturated colours round the hue circle; references are the same colours
// moved 30 % of the way to the grey of their luminance.
std::vector<PaireCouleur> pairesDelavees(int n, bool garderChecks = true) {
    std::vector<PaireCouleur> p;
    for (int i = 0; i < n; ++i) {
        // Stepping by the golden ratio's fraction spreads hues evenly for whatever n is asked.
        const double t = i * 0.61803398875;
        const double h = (t - std::floor(t)) * 6.28318530718;
        const double v = 0.25 + 0.5 * ((i * 7) % 11) / 10.0;
        Rvb c{v * (0.55 + 0.45 * std::cos(h)), v * (0.55 + 0.45 * std::cos(h - 2.0944)), v * (0.55 + 0.45 * std::cos(h + 2.0944))};
        // The weights sum to 1, so blending towards this grey lowers saturation and leaves
        // luminance unchanged.
        const double m = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
        Rvb r{0.7 * c[0] + 0.3 * m, 0.7 * c[1] + 0.3 * m, 0.7 * c[2] + 0.3 * m};
        // Overwrites the held-out pairs with one vivid colour, which would shift a fit that
        // wrongly used them.
        if (!garderChecks && i % 3 == 0) c = r = Rvb{0.9, 0.01, 0.5};
        p.push_back({c, r});
    }
    return p;
}

TEST(CameraProfileFit, HueTableFit) {
    const std::array<double, 9> identite{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Of 95 pairs, indices 0, 3, ... 93 are held out: 32 pairs, leaving 63. One more pair reaches
    // the minimum of 64.
    EXPECT_TRUE(ajusterTableTeinte(pairesDelavees(95), identite).data.empty());  // 63 fitted pairs
    const boitier::Table t = ajusterTableTeinte(pairesDelavees(96), identite);   // 64
    ASSERT_EQ(t.data.size(), 72u * 5 * 5);
    EXPECT_TRUE(t.srgb_value);
    double plusPetit = 1;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 72; ++j) {
            // Saturation varies fastest, then hue, then value. Node 0 is grey, where hue has no
            // meaning, so it must stay the identity.
            EXPECT_EQ(t.data[static_cast<std::size_t>((i * 72 + j) * 5)], (std::array<double, 3>{0, 1, 1}));
            for (int k = 1; k < 5; ++k) {
                const auto& e = t.data[static_cast<std::size_t>((i * 72 + j) * 5 + k)];
                EXPECT_LT(std::fabs(e[0]), 1.0);
                EXPECT_LE(e[1], 1.0);
                EXPECT_EQ(e[2], 1.0);
                plusPetit = std::min(plusPetit, e[1]);
            }
        }
    EXPECT_LT(plusPetit, 0.95);
    // Checking positions never count.
    EXPECT_EQ(ajusterTableTeinte(pairesDelavees(300, false), identite).data, ajusterTableTeinte(pairesDelavees(300), identite).data);
}

TEST(CameraProfileFit, ChromaRefitLowersHeldOutError) {
    ProfilModele p;
    for (int i = 0; i < 32; ++i) p.courbe.noeuds[static_cast<std::size_t>(i)] = {(i + 1) / 32.0, 0.95 * (i + 1) / 32.0};
    const auto paires = pairesDelavees(400);
    // Measured before the refit, because ajusterChromaCourbe changes the profile in place.
    const double avant = erreurValidation(paires, p, false);
    ProfilModele peu = p;
    ajusterChromaCourbe(pairesDelavees(95), peu);
    EXPECT_EQ(peu.courbe.chroma, p.courbe.chroma);
    ajusterChromaCourbe(paires, p);
    EXPECT_LT(p.courbe.chroma[4], 0.95);
    EXPECT_LT(erreurValidation(paires, p, false), avant);
    EXPECT_GT(erreurValidation(paires, p, true), 0.0);
}

}  // namespace
}  // namespace vantorel::engine::ops

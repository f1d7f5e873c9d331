/*
 * Checks the readers, table builders and pixel steps of the camera rendering, mostly against
 * values recomputed in the tests. The section builders throw fixed messages, so refusal tables
 * compare messages, and some inputs hold two faults to pin the order of the checks. An accepted
 * residual or polynomial section becomes a grid of floats, read by node or through an
 * interpolating lookup. The pixel tests then cover hue tables, red/green balance and the tone
 * curve, and the last one takes the one-pixel curve followed by the balance as reference for the
 * four-pixel form.
 */
#include "engine/ops/camera/camera_rendering_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compute/simd.h"
#include "engine/ops/camera/camera_tone_eval.h"

namespace vantorel::engine::ops {
namespace {

using json = nlohmann::json;

// The knots lie on y = 0.9 x for x from 1/32 to 1, so results can be worked out by hand: a grey of
// 0.4 gives 0.36.
json courbeValide() {
    json noeuds = json::array();
    for (int i = 1; i <= 32; ++i) noeuds.push_back({i / 32.0, 0.9 * i / 32.0});
    return json{{"knots", noeuds}};
}

// Puts the same Lab shift at all 9 × 13 × 13 = 1521 points. Its length must not exceed 6, or the
// builder refuses the field.
json champResiduel(double dl = 0, double da = 0, double db = 0) {
    json delta = json::array();
    for (int i = 0; i < 1521; ++i) delta.push_back({dl, da, db});
    return json{{"format", "ardelune-exports-residuel-lab-v1"},
                {"model", "X"},
                {"shape", {9, 13, 13}},
                {"origin", {0, -96, -96}},
                {"step", {12.5, 16, 16}},
                {"delta", delta}};
}

// P_c = a u_c + b u_c² with u the cube root of the channel.
json polynome(double a, double b) {
    // A row of powers gives the exponents of the three cube roots in one term, and the matching
    // row of weights what that term adds to each output. polynome(2, -2) gives 2u - 2u² per
    // channel, which peaks at 0.5 for u = 0.5.
    return json{{"format", "ardelune-exports-polynome-v1"},
                {"powers", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}},
                {"weights", {{a, 0, 0}, {0, a, 0}, {0, 0, a}, {b, 0, 0}, {0, b, 0}, {0, 0, b}}}};
}

std::string messageDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Expected table value in Rec. 2020 channel ligne for a grey with encoded value e: clamp, sRGB
// decoding, matrix row. As the three channels are equal, the row reduces to its sum, close to 1.
// The f suffixes round the coefficients to single precision first.
double lin2020(double e, int ligne) {
    static const double m[3][3] = {{0.6274039f, 0.3292830f, 0.0433131f},
                                   {0.0690973f, 0.9195404f, 0.0113623f},
                                   {0.0163914f, 0.0880133f, 0.8955953f}};
    const double l = decoderSrgbBoitier(std::clamp(e, 0.0, 1.0));
    return (m[ligne][0] + m[ligne][1] + m[ligne][2]) * l;
}

TEST(CameraRenderingTables, CurveReaderChecks) {
    struct Cas {
        const char* quoi;
        std::function<void(json&)> changer;
        bool valide;
    };
    // x has to rise strictly from above 0, while y may stay level but not fall, and must stay
    // under 1. Chroma factors run from 0 to 4, ends included; -0.0 passes because it compares
    // equal to 0.
    const Cas cas[] = {
        {"valid", [](json&) {}, true},
        {"first x zero", [](json& t) { t["knots"][0][0] = 0.0; }, false},
        {"equal x", [](json& t) { t["knots"][5][0] = t["knots"][4][0]; }, false},
        {"y of one", [](json& t) { t["knots"][31][1] = 1.0; }, false},
        {"equal y", [](json& t) { t["knots"][5][1] = t["knots"][4][1]; }, true},
        {"falling y", [](json& t) { t["knots"][5][1] = 0.0; }, false},
        {"chroma 4", [](json& t) { t["chroma"] = {4, 1, 1, 1, 1, 1, 1, -0.0}; }, true},
        {"chroma above 4", [](json& t) { t["chroma"] = {1, 1, 4.0001, 1, 1, 1, 1, 1}; }, false},
        {"chroma negative", [](json& t) { t["chroma"] = {1, 1, 1, 1, 1, 1, 1, -0.001}; }, false},
    };
    for (const Cas& c : cas) {
        json t = courbeValide();
        c.changer(t);
        CourbeBoitier courbe;
        EXPECT_EQ(messageDe([&] { lireCourbeBoitier(t, courbe); }), c.valide ? "" : "Courbe Tramevoile invalide")
            << c.quoi;
    }
    // Missing keys and short arrays fail through the JSON library.
    json court = courbeValide();
    court["knots"].erase(31);
    CourbeBoitier courbe;
    EXPECT_THROW(lireCourbeBoitier(court, courbe), nlohmann::json::exception);
    // Without "chroma" the caller's factors stay.
    courbe.chroma.fill(2.5);
    // The reader writes into the caller's object and leaves chroma alone when the key is missing,
    // so a reused curve keeps its old factors unless the caller resets them.
    lireCourbeBoitier(courbeValide(), courbe);
    EXPECT_EQ(courbe.chroma[7], 2.5);
    EXPECT_EQ(courbe.noeuds[31][0], 1.0);
}

TEST(CameraRenderingTables, ResidualFieldChecksInOrder) {
    struct Cas {
        const char* quoi;
        std::function<void(json&)> changer;
        const char* message;
    };
    // The origin row also removes an entry and still reports an unknown field: the layout is
    // compared first, and exactly, as a change of 0.0000001 is enough. At the limit, (6, 0, 0) has
    // length 6 and passes, while (6, 0.01, 0) has √36.0001 ≈ 6.000008 and fails. The square of
    // 1e308 overflows to infinity.
    const Cas cas[] = {
        {"format", [](json& s) { s["format"] = "autre"; }, "Champ résiduel exports inconnu"},
        {"origin", [](json& s) { s["origin"][1] = -96.0000001; s["delta"].erase(0); }, "Champ résiduel exports inconnu"},
        {"shape", [](json& s) { s["shape"][0] = 10; }, "Champ résiduel exports inconnu"},
        {"step", [](json& s) { s["step"][0] = 12.25; }, "Champ résiduel exports inconnu"},
        {"size", [](json& s) { s["delta"].erase(0); }, "Taille champ résiduel invalide"},
        {"length six", [](json& s) { s["delta"][7] = {6, 0, 0}; }, ""},
        {"length over six", [](json& s) { s["delta"][7] = {6, 0.01, 0}; }, "Correction résiduelle hors limites"},
        {"not finite", [](json& s) { s["delta"][9] = {1e308, 1e308, 0}; }, "Correction résiduelle hors limites"},
    };
    for (const Cas& c : cas) {
        json s = champResiduel();
        c.changer(s);
        EXPECT_EQ(messageDe([&] { preparerChampResiduelExports(s); }), c.message) << c.quoi;
    }
}

TEST(CameraRenderingTables, ResidualTableFromZeroAndShiftedFields) {
    const GrilleBoitier zero = preparerChampResiduelExports(champResiduel());
    ASSERT_EQ(zero.donnees.size(), GrilleBoitier::kEntrees * 3);
    // Samples 13 × 17 × 10 = 2210 nodes. With a zero field, node i stands for i/48 on its axis, so
    // swapped axes would show.
    for (int i = 0; i < 49; i += 4)
        for (int j = 0; j < 49; j += 3)
            for (int k = 0; k < 49; k += 5) {
                const float* e = zero.entree(i, j, k);
                EXPECT_NEAR(e[0], i / 48.0, 2e-5);
                EXPECT_NEAR(e[1], j / 48.0, 2e-5);
                EXPECT_NEAR(e[2], k / 48.0, 2e-5);
            }
    // +5 L* everywhere lightens a mid grey and keeps it grey; the lookup reads nodes back.
    const GrilleBoitier plus = preparerChampResiduelExports(champResiduel(5, 0, 0));
    const float* g = plus.entree(24, 24, 24);
    EXPECT_GT(g[0], 0.5 + 0.03);
    EXPECT_NEAR(g[0], g[1], 1e-4);
    EXPECT_NEAR(g[2], g[1], 1e-4);
    // 0.5 × 48 = 24 falls exactly on a node, so there is nothing to blend and the stored values
    // must come back.
    const Rvb lu = interpolerGrilleResiduelle(plus, {0.5, 0.5, 0.5});
    EXPECT_NEAR(lu[0], g[0], 1e-7);
    // Out-of-range inputs read the edges; an exact 1 reads node 48.
    const Rvb haut = interpolerGrilleResiduelle(plus, {1.0, 7.0, 1.0});
    EXPECT_NEAR(haut[1], plus.entree(48, 48, 48)[1], 1e-7);
    const Rvb nan{std::nan(""), 0.2, 0.3};
    // A NaN must come out as NaN and not be pulled to an edge as 7.0 is above.
    EXPECT_TRUE(std::isnan(interpolerGrilleResiduelle(plus, nan)[0]));
}

TEST(CameraRenderingTables, PolynomialChecksInOrder) {
    // Builds lists of chosen lengths filled with zeros, so length is the one thing that can be
    // refused.
    auto longueur = [](int termes, int poids) {
        json s{{"format", "ardelune-exports-polynome-v1"}, {"powers", json::array()}, {"weights", json::array()}};
        for (int i = 0; i < termes; ++i) s["powers"].push_back({0, 0, 0});
        for (int i = 0; i < poids; ++i) s["weights"].push_back({0, 0, 0});
        return s;
    };
    struct Cas {
        const char* quoi;
        json section;
        const char* message;
    };
    json format = polynome(1, 0);
    format["format"] = "ardelune-exports-polynome-v2";
    json degre7 = polynome(1, 0), degreNeg = polynome(1, 0), poidsMax = polynome(1, 0), poidsTrop = polynome(1, 0);
    degre7["powers"][2][2] = 7;
    degreNeg["powers"][0][1] = -1;
    degreNeg["weights"][0][0] = 1e9;  // the degree check comes first
    poidsMax["weights"][3][1] = -100000.0;
    poidsTrop["weights"][3][1] = 100000.5;
    // 0 and 85 terms are refused and 84 pass, provided there is one weight row per term. A weight
    // of -100000 passes and 100000.5 doesn't: the limit is on the magnitude and includes its end.
    const Cas cas[] = {
        {"format", format, "Calibration exports inconnue"},
        {"none", longueur(0, 0), "Taille calibration exports invalide"},
        {"85 terms", longueur(85, 85), "Taille calibration exports invalide"},
        {"84 and 83", longueur(84, 83), "Taille calibration exports invalide"},
        {"84 terms", longueur(84, 84), ""},
        {"degree 7", degre7, "Degré calibration exports invalide"},
        {"degree -1", degreNeg, "Degré calibration exports invalide"},
        {"weight 100000", poidsMax, ""},
        {"weight 100000.5", poidsTrop, "Coefficient calibration exports invalide"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(messageDe([&] { preparerCalibrationExports(c.section, true, true); }), c.message) << c.quoi;
}

TEST(CameraRenderingTables, ExportsTableNodesAndRayLimiter) {
    // P = cube root of the channel: each node holds its own encoded value, clamped, in Rec. 2020.
    const GrilleBoitier libre = preparerCalibrationExports(polynome(1, 0), false, false);
    // Nodes are evenly spaced in cube root up to a channel value of 4. Node n stands for 4(n/48)³,
    // whose cube root is ∛4 · n/48; node 24, for example, is 0.5.
    const double r4 = std::cbrt(4.0);
    // ∛4 · n/48 passes 1 between n = 30 and n = 31, so 31, 40 and 48 test the clamp and 0, 7 and
    // 20 the part below it.
    for (int n : {0, 7, 20, 31, 40, 48}) {
        const float* e = libre.entree(n, n, n);
        EXPECT_NEAR(e[0], static_cast<float>(lin2020(r4 * n / 48.0, 0)), 1e-6) << n;
        EXPECT_NEAR(e[2], static_cast<float>(lin2020(r4 * n / 48.0, 2)), 1e-6) << n;
        const double v = 4.0 * std::pow(n / 48.0, 3.0);
        EXPECT_NEAR(interpolerGrilleExports(libre, {v, v, v})[1], e[1], 1e-6) << n;
    }

    // P = 2u - 2u² rises then falls along the ray: nodes below index 32 take the
    // stretched peak sample, nodes at 32 and above are never walked.
    const json chute = polynome(2, -2);
    const GrilleBoitier sans = preparerCalibrationExports(chute, false, false);
    const GrilleBoitier avec = preparerCalibrationExports(chute, true, false);
    for (int n : {32, 40, 48}) EXPECT_EQ(sans.entree(n, n, 10)[0], avec.entree(n, n, 10)[0]);
    // Node 31 is the highest that the limiter walks on this diagonal. Its u0 is about 1.025, where
    // 2u - 2u² ≈ -0.052 clamps to black, so the table without the limiter is dark here.
    const int n = 31;
    const double u0 = r4 * n / 48.0;
    double yPic = -1, sPic = 0;
    // Repeats the walk over 48 scaled copies of the colour, keeping the brightest. Scaling a
    // channel by s scales its cube root by ∛s. At m = 6, s = 0.125 halves u0 to about 0.513, the
    // sample nearest the peak at 0.5, so sPic = 0.125.
    for (int m = 1; m <= 48; ++m) {
        const double u = u0 * std::cbrt(m / 48.0);
        const double e = 2 * u - 2 * u * u;
        const double y = 0.2627 * lin2020(e, 0) + 0.678 * lin2020(e, 1) + 0.0593 * lin2020(e, 2);
        if (y > yPic) {
            yPic = y;
            sPic = m / 48.0;
        }
    }
    const double uPic = u0 * std::cbrt(sPic);
    const double e = 2 * uPic - 2 * uPic * uPic;
    // The peak sample is stretched by 1 / sPic = 8 to make up for the scaling.
    const Rvb attendu = etirerAvecEpaule({lin2020(e, 0), lin2020(e, 1), lin2020(e, 2)}, 1.0 / sPic);
    EXPECT_NEAR(avec.entree(n, n, n)[0], attendu[0], 1e-6);
    EXPECT_NEAR(avec.entree(n, n, n)[2], attendu[2], 1e-6);
    EXPECT_GT(avec.entree(n, n, n)[0], sans.entree(n, n, n)[0] + 0.1f);

    // The saturated-highlight continuation keeps every entry finite and in range.
    json suite = chute;
    suite["continuationHautesLumieresSaturees"] = true;
    const GrilleBoitier cont = preparerCalibrationExports(suite, true, true);
    // NaN makes both comparisons false and an infinity leaves the range, so this covers finiteness
    // too.
    for (float v : cont.donnees) ASSERT_TRUE(v >= -0.1f && v <= 1.1f);
}

// The shoulders run the single-precision exponential, logarithm and cube
// root: neutral at one within float precision.
TEST(CameraRenderingTables, StretchesKeepHueAndAreNeutralAtOneWithinSinglePrecision) {
    const Rvb cas[] = {{0.2, 0.5, 0.9}, {0.7, 0.3, 0.3}, {0.95, 0.95, 0.95}, {0.0, 0.66, 0.8}};
    for (const Rvb& v : cas) {
        for (auto f : {&etirerAvecEpaule, &etirerAvecEpaulePuissance}) {
            const Rvb un = f(v, 1.0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(un[c], v[c], 2e-7);
            const Rvb deux = f(v, 2.0);
            EXPECT_LT(deux[0], 1.0);
            // The middle channel keeps its relative place.
            const double avant = (v[1] - std::min({v[0], v[1], v[2]})) /
                                 std::max(1e-9, std::max({v[0], v[1], v[2]}) - std::min({v[0], v[1], v[2]}));
            // Relative place is (v[1] - min) / (max - min), so 0.3 / 0.7 ≈ 0.43 for the first
            // colour. For the grey, the 1e-9 floor avoids 0/0.
            const double apres = (deux[1] - std::min({deux[0], deux[1], deux[2]})) /
                                 std::max(1e-9, std::max({deux[0], deux[1], deux[2]}) - std::min({deux[0], deux[1], deux[2]}));
            EXPECT_NEAR(avant, apres, 1e-9);
        }
    }
    // The power shoulder leaves 0.65 with slope one: a factor just above one barely moves 0.64.
    EXPECT_NEAR(etirerAvecEpaulePuissance({0.64, 0.64, 0.64}, 1.05)[0], 0.672, 2e-3);
    const Rvb gris = etirerAvecEpaulePuissance({0.8, 0.8, 0.8}, 1.5);
    EXPECT_EQ(gris[0], gris[1]);
    EXPECT_EQ(gris[1], gris[2]);
}

TEST(CameraRenderingTables, CameraCurve) {
    CourbeBoitier courbe;
    lireCourbeBoitier(courbeValide(), courbe);  // y = 0.9 x up to x = 1
    EXPECT_EQ(evaluerCourbeBoitier(courbe, {-1, 0, -2}), (Rvb{0, 0, 0}));
    const Rvb gris = evaluerCourbeBoitier(courbe, {0.4, 0.4, 0.4});
    EXPECT_NEAR(gris[0], 0.36, 1e-12);
    EXPECT_NEAR(gris[2], 0.36, 1e-12);
    // Beyond the last knot: rising, below one.
    double avant = 0.9;
    // avant starts at 0.9, the y of the last knot, so the first step also checks that the
    // extension doesn't drop where it takes over.
    for (double y : {1.01, 1.1, 1.2, 1.5}) {
        const double t = evaluerCourbeBoitier(courbe, {y, y, y})[1];
        EXPECT_GT(t, avant) << y;
        EXPECT_LT(t, 1.0) << y;
        avant = t;
    }
    // Chroma factor scales the distance of each channel to luminance.
    courbe.chroma.fill(2.0);
    // Here y = 0.34661 and t = 0.311949. Red scaled by t / y is 0.45, and factor 2 doubles its
    // distance to t: 0.311949 + 2 × 0.138051 = 0.588051.
    const Rvb c = evaluerCourbeBoitier(courbe, {0.5, 0.3, 0.2});
    const double y = 0.2627 * 0.5 + 0.678 * 0.3 + 0.0593 * 0.2, t = 0.9 * y;
    EXPECT_NEAR(c[0], t + (t * 0.5 / y - t) * 2.0, 1e-12);
    // The weights sum to 1 and one factor applies to all channels, so the weighted distances to t
    // cancel and the luminance stays t.
    EXPECT_NEAR(0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2], t, 1e-12);
}

}  // namespace
}  // namespace vantorel::engine::ops

namespace vantorel::engine::ops {
namespace {

// Fills all nodes with one entry: hue shift, saturation scale, value scale. The result then
// doesn't depend on which nodes are read, and {0, 1, 1} is the identity.
boitier::Table tableUniforme(int teintes, int sats, int vals, std::array<double, 3> e, bool srgb = false) {
    boitier::Table t;
    t.hue_divisions = teintes;
    t.sat_divisions = sats;
    t.val_divisions = vals;
    t.srgb_value = srgb;
    t.data.assign(static_cast<std::size_t>(teintes * sats * vals), e);
    return t;
}

double lumi(const Rvb& v) { return 0.2627 * v[0] + 0.678 * v[1] + 0.0593 * v[2]; }

TEST(CameraRenderingPixels, HueTableNeutralCasesAndLuminance) {
    const Rvb couleur{0.4, 0.25, 0.1};
    // Exact returns: empty table, black, negative maximum, zero luminance.
    const boitier::Table fort = tableUniforme(6, 4, 3, {30, 1.5, 1.2});
    EXPECT_EQ(boitier::teinte(couleur, boitier::Table{}), couleur);
    // The third colour has a positive maximum, but 0.2627 × 0.678 - 0.678 × 0.2627 = 0, so it
    // tests zero luminance and not the negative maximum.
    for (const Rvb& v : {Rvb{0, 0, 0}, Rvb{-0.1, -0.2, -0.3}, Rvb{0.678, -0.2627, 0.0}})
        EXPECT_EQ(boitier::teinte(v, fort), v);
    // Identity entries return the input up to rounding, on both value axes.
    for (bool srgb : {false, true}) {
        const Rvb r = boitier::teinte(couleur, tableUniforme(6, 4, 3, {0, 1, 1}, srgb));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c], couleur[c], 1e-12);
    }
    // A value scale of 0 blacks the colour out: the input comes back.
    EXPECT_EQ(boitier::teinte(couleur, tableUniforme(6, 4, 1, {0, 1, 0})), couleur);
    // A hue shift keeps the luminance and changes the colour.
    const Rvb decale = boitier::teinte(couleur, fort);
    EXPECT_NEAR(lumi(decale), lumi(couleur), 1e-12);
    // Needed because an untouched input would also pass the luminance check.
    EXPECT_GT(std::fabs(decale[2] - couleur[2]), 0.01);
}

TEST(CameraRenderingPixels, HueAxisWrapsRound) {
    // A bluish magenta near 350° in ProPhoto reads the last and the first hue node.
    const Rvb c{0.5, 0.1, 0.16};
    const double m[3][3] = {{0.8351703f, 0.04878922f, 0.1159975f},
                            {0.05401982f, 0.92893374f, 0.01705777f},
                            {-0.00233884f, 0.03632824f, 0.96621823f}};
    Rvb p{};
    for (int l = 0; l < 3; ++l) p[l] = m[l][0] * c[0] + m[l][1] * c[1] + m[l][2] * c[2];
    // The hue formula below holds for red as maximum and green as minimum, so the converted colour
    // has to land there: p ≈ (0.441, 0.123, 0.157).
    ASSERT_GT(p[0], p[2]);
    ASSERT_GT(p[2], p[1]);
    const double w = (p[1] - p[2]) / (p[0] - p[1]);
    // w ≈ -0.108 is negative, and the floor term adds 6, which gives 5.892 and h ≈ 353.5°.
    const double h = 60.0 * (w - 6.0 * std::floor(w / 6.0));
    ASSERT_GT(h, 300.0);
    // Six nodes lie 60° apart, so h is 0.892 of the way from node 5 to node 6, which is node 0
    // again.
    const double fh = h / 60.0 - 5.0;
    boitier::Table bord = tableUniforme(6, 2, 1, {0, 1, 1});
    // With two saturations and one value, entries 0 and 1 belong to hue node 0, and 10 and 11 to
    // hue node 5.
    bord.data[0] = {12, 1, 1};
    bord.data[1] = {12, 1, 1};
    bord.data[10] = {-6, 1, 1};
    bord.data[11] = {-6, 1, 1};
    const Rvb a = boitier::teinte(c, bord);
    // The blended shift is 0.892 × 12 + 0.108 × -6 ≈ 10.05. A uniform table holding it must give
    // the same colour as the two real nodes.
    const Rvb b = boitier::teinte(c, tableUniforme(6, 2, 1, {fh * 12 + (1 - fh) * -6, 1, 1}));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12);
    EXPECT_GT(std::fabs(a[1] - c[1]), 1e-4);
}

TEST(CameraRenderingPixels, SrgbValueAxisOnlyScalesBrightValuesDown) {
    const boitier::Table plus = tableUniforme(6, 2, 2, {0, 1, 1.5}, true);
    const boitier::Table moins = tableUniforme(6, 2, 2, {0, 1, 0.5}, true);
    const Rvb vif{2.0, 1.6, 1.2};
    const Rvb r = boitier::teinte(vif, plus);  // above 1: never up
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c], vif[c], 1e-12);
    EXPECT_LT(boitier::teinte(vif, moins)[0], vif[0]);
}

TEST(CameraRenderingPixels, RedGreenBalance) {
    EXPECT_EQ(boitier::equilibrerRougeVert({0.5, 0.3, 0.3}, 0, 0), (Rvb{0.5, 0.3, 0.3}));
    const Rvb gris = boitier::equilibrerRougeVert({0.4, 0.4, 0.4}, 1, 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(gris[c], 0.4, 1e-12);
    // Reds lose red, greens turn greener; luminance stays.
    struct Cas {
        Rvb entree;
        double rouges, verts;
    };
    // Each colour gets a strength for its own side alone. Red falls in both cases, which is what
    // turns the second one greener.
    for (const Cas& k : {Cas{{0.5, 0.3, 0.3}, 0.6, 0}, Cas{{0.3, 0.5, 0.3}, 0, 0.6}}) {
        const Rvb r = boitier::equilibrerRougeVert(k.entree, k.rouges, k.verts);
        EXPECT_LT(r[0], k.entree[0] - 1e-3);
        EXPECT_NEAR(lumi(r), lumi(k.entree), 2e-4);
    }
    // The strength for the other side does nothing.
    EXPECT_EQ(boitier::equilibrerRougeVert({0.5, 0.3, 0.3}, 0, 1), (Rvb{0.5, 0.3, 0.3}));
    // A fully saturated display red is spared.
    const Rvb rouge{0.6274039, 0.0690973, 0.0163914};
    // The colour is the first column of the matrix in lin2020, pure display red. Both strengths
    // are at full, so its saturation is what keeps it unchanged.
    const Rvb r = boitier::equilibrerRougeVert(rouge, 1, 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c], rouge[c], 1e-6);
}

// The four-pixel tone gives the one-pixel form's floats to the bit, also in
// groups that mix ordinary pixels with ones past the last knot, not finite,
// negative or black, with and without the red/green balance.
TEST(CameraRenderingPixels, CurveFourAtATimeMatchesOnePixel) {
    CourbeBoitier courbe = tonBoitierParDefaut();
    courbe.chroma = {0.6, 0.9, 1.3, 1.1, 0.8, 1.7, 1.2, 0.5};
    ASSERT_TRUE(noeudsCroissants(courbe));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> px;
    // Luminances across every knot, exactly on them and beside them.
    for (const auto& noeud : courbe.noeuds) {
        const float x = static_cast<float>(noeud[0]);
        // The grey pixel has luminance x · f and so meets the knot at f = 1. The coloured one has
        // about 0.975 · x · f and falls a little below.
        for (float f : {0.5f, 0.999f, 1.0f, 1.001f}) {
            px.insert(px.end(), {x * f * 1.3f, x * f * 0.9f, x * f * 0.4f});
            px.insert(px.end(), {x * f, x * f, x * f});
        }
    }
    for (float v = 1e-6f; v < 2.0f; v *= 1.37f) px.insert(px.end(), {v * 0.2f, v, v * 2.5f});
    // Dense luminances up to past the last knot: every cell of the lookup
    // grid, beside a knot or between two.
    const float dernier = static_cast<float>(courbe.noeuds[31][0]);
    // The three factors give a luminance of about 1.056 v, so the sweep ends near 1.27 times the
    // last knot.
    for (int k = 0; k < 30000; ++k) {
        const float v = dernier * 1.2f * float(k) / 30000.0f;
        px.insert(px.end(), {v, v * 1.1f, v * 0.8f});
    }
    // Groups of four holding one special pixel each.
    const std::vector<std::array<float, 3>> speciaux = {
        {0, 0, 0}, {-0.2f, 0.1f, 0.05f}, {-1, -1, -1}, {3, 2, 1}, {inf, 0.1f, 0.1f}, {nan, 0.2f, 0.2f},
        {0.3f, nan, 0.1f}, {1e30f, 1e30f, 1e30f}, {-0.0f, 0.0f, 0.5f}};
    // Adds two ordinary pixels, the special one and another ordinary one. Specials are thus four
    // pixels apart, and no group of four holds two of them, wherever the groups start.
    for (const auto& s : speciaux) {
        px.insert(px.end(), {0.18f, 0.2f, 0.1f, 0.05f, 0.5f, 0.02f});
        px.insert(px.end(), s.begin(), s.end());
        px.insert(px.end(), {0.7f, 0.6f, 0.1f});
    }
    px.insert(px.end(), {0.25f, 0.25f, 0.25f, 0.9f, 0.1f, 0.3f});  // a tail the caller finishes
    const std::size_t n = px.size() / 3;
    for (const auto& [rouges, verts] : {std::pair{0.0, 0.0}, std::pair{0.4, 0.7}}) {
        std::vector<float> attendu = px, obtenu = px;
        // The reference runs curve, then balance, in double precision and rounds to float once at
        // the end. Another order or an extra rounding could change the last bit.
        for (std::size_t i = 0; i < n; ++i) {
            float* p = attendu.data() + 3 * i;
            const Rvb q = boitier::equilibrerRougeVert(evaluerCourbeBoitier(courbe, {p[0], p[1], p[2]}, true),
                                                       rouges, verts);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(q[c]);
        }
        const std::size_t faits = boitier::courbeQuatre(courbe, rouges, verts, obtenu.data(), n);
        EXPECT_EQ(faits % 4, 0u);
        // Below AVX2 the function handles no pixel and returns 0. Otherwise the integer division
        // drops the remainder: 4k + 1 pixels leave one for the caller.
        EXPECT_EQ(faits, simd::niveau() >= simd::Niveau::avx2 ? n / 4 * 4 : 0u);
        // Bytes are compared because == would reject two identical NaNs and accept -0 for 0.
        for (std::size_t i = 0; i < 3 * faits; ++i)
            ASSERT_EQ(std::memcmp(&obtenu[i], &attendu[i], sizeof(float)), 0)
                << "pixel " << i / 3 << " canal " << i % 3 << " : " << obtenu[i] << " au lieu de " << attendu[i]
                << " (equilibre " << rouges << ")";
        // Pixels past faits must still hold their input, so the caller can run them through the
        // one-pixel form.
        for (std::size_t i = 3 * faits; i < px.size(); ++i) EXPECT_EQ(std::memcmp(&obtenu[i], &px[i], sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace vantorel::engine::ops

// The statistics of a preview, the cast search, the neutralising sliders and
// the features, on small built pictures and on the real test photos.
#include "auto/image_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <thread>

#include "engine/ops/tone_color/white_balance.h"
#include "tests/auto/apercus_test_support.h"

namespace vantorel::autoedit {
namespace {

using testauto::Octets;

ImageStats stats(Octets& o) { return computeStats(o.rgb.data(), o.largeur, o.hauteur, 3ul * o.largeur); }

// Every field, the cells included, bit for bit.
bool identiques(const ImageStats& a, const ImageStats& b) {
    const auto memes = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (std::size_t i = 0; i < 9; ++i)
        if (!memes(a.logLumaPercentiles[i], b.logLumaPercentiles[i])) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!memes(a.quadrantLogRedBlue[i], b.quadrantLogRedBlue[i])) return false;
    if (a.cells.size() != b.cells.size()) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (std::memcmp(&a.cells[i], &b.cells[i], sizeof(StatsCell)) != 0) return false;
    return memes(a.meanSaturation, b.meanSaturation) && memes(a.logRedBlue, b.logRedBlue) &&
           memes(a.logGreenMagenta, b.logGreenMagenta) && memes(a.blackFraction, b.blackFraction) &&
           memes(a.whiteFraction, b.whiteFraction) && memes(a.castLogRG, b.castLogRG) &&
           memes(a.castLogBG, b.castLogBG) && memes(a.castDensity, b.castDensity) &&
           memes(a.castCoherence, b.castCoherence) && a.hasCast == b.hasCast && a.valid == b.valid;
}

TEST(ImageStatsTest, EdgePictures) {
    Octets o;
    o.remplir(1, 1, 200, 100, 50);
    ImageStats s = stats(o);
    ASSERT_TRUE(s.valid);
    // The percentile is the log2 of the centre of the histogram bin that the
    // luma falls in (bin 944 of 2048), not of the luma itself (0.46137...):
    // the statistics keep 2048 bins, so that every size costs the same.
    for (double p : s.logLumaPercentiles) EXPECT_DOUBLE_EQ(p, -1.1165930136116302);
    EXPECT_FALSE(s.hasCast);
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.cells[0].count, 1u);

    o.remplir(64, 48, 0, 0, 0);
    s = stats(o);
    ASSERT_TRUE(s.valid);
    for (double p : s.logLumaPercentiles) EXPECT_EQ(p, -11.0);  // log2(0.5 / 2048) = -12, raised
    EXPECT_EQ(s.blackFraction, 1.0);
    EXPECT_EQ(s.meanSaturation, 0.0);
    EXPECT_EQ(s.logRedBlue, 0.0);
    EXPECT_EQ(s.logGreenMagenta, 0.0);
    for (double q : s.quadrantLogRedBlue) EXPECT_EQ(q, 0.0);
    EXPECT_FALSE(s.hasCast);

    o.remplir(64, 48, 255, 255, 255);
    s = stats(o);
    EXPECT_EQ(s.whiteFraction, 1.0);
    EXPECT_FALSE(s.hasCast);  // no chroma point above 0.95

    EXPECT_FALSE(computeStats(nullptr, 4, 4, 12).valid);
    EXPECT_FALSE(computeStats(o.rgb.data(), 0, 4, 12).valid);
    EXPECT_FALSE(computeStats(o.rgb.data(), 4, -1, 12).valid);
    EXPECT_FALSE(computeStats(o.rgb.data(), 64, 48, 63 * 3).valid);  // rows overlap
}

TEST(ImageStatsTest, ACastNeedsTwoHundredChromaPoints) {
    const std::array<float, 256>& lin = tableLineaire();
    for (int points : {199, 200}) {
        SCOPED_TRACE(points);
        Octets o;
        o.remplir(400, 1, 0, 0, 0);  // black: no chroma point
        for (int x = 0; x < points; ++x) {
            uint8_t* p = o.pixel(x, 0);
            p[0] = 150, p[1] = 120, p[2] = 90;
        }
        const ImageStats s = stats(o);
        EXPECT_EQ(s.hasCast, points == 200);
        if (!s.hasCast) {
            EXPECT_EQ(s.castDensity, 0.0);
            continue;
        }
        EXPECT_NEAR(s.castLogRG, std::log2(lin[150] / lin[120]), 1e-6);
        EXPECT_NEAR(s.castLogBG, std::log2(lin[90] / lin[120]), 1e-6);
        EXPECT_EQ(s.castDensity, 1.0);
        EXPECT_EQ(s.castCoherence, 1.0);
    }
}

TEST(ImageStatsTest, TheSamplingStepKeepsAboutOneHundredTwentyThousandSamples) {
    // A quarter of each colour: the quarters and the clipping counts follow
    // the samples, whatever the step.
    for (const auto& [l, h] : {std::pair{400, 300}, std::pair{1344, 896}, std::pair{3000, 2000}}) {
        SCOPED_TRACE(l);
        Octets o;
        o.remplir(l, h, 90, 90, 90);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l; ++x) {
                uint8_t* p = o.pixel(x, y);
                if (x < l / 2 && y < h / 2) p[0] = 140;          // top left warmer
                if (x >= l / 2 && y >= h / 2) p[2] = 140;        // bottom right cooler
                if (x >= l / 2 && y < h / 2) p[0] = p[1] = p[2] = 255;  // top right white
            }
        const ImageStats s = stats(o);
        std::uint64_t n = 0;
        for (const StatsCell& c : s.cells) n += c.count;
        const int pas = std::max(1, int(std::sqrt(double(l) * h / 120000.0)));
        EXPECT_EQ(n, std::uint64_t((l + pas - 1) / pas) * std::uint64_t((h + pas - 1) / pas));
        EXPECT_NEAR(s.whiteFraction, 0.25, 0.01);
        EXPECT_GT(s.quadrantLogRedBlue[0], 0.5);
        EXPECT_EQ(s.quadrantLogRedBlue[1], 0.0);  // white: no mid-tone sample
        EXPECT_EQ(s.quadrantLogRedBlue[2], 0.0);
        EXPECT_LT(s.quadrantLogRedBlue[3], -0.5);
    }
}

TEST(ImageStatsTest, TheCastCentreBreaksDistanceTiesByPointIndex) {
    // Eight points at the same distance from the start: the fifteen percent
    // nearest is one point, the one of lowest index, whatever the order the
    // selection meets them in.
    const std::vector<std::array<float, 2>> points{{0, 1}, {1, 0}, {-1, 0}, {0, -1},
                                                   {0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    std::vector<uint32_t> indices{5, 3, 7, 1, 0, 2, 6, 4};
    for (int ordre = 0; ordre < 2; ++ordre) {
        SCOPED_TRACE(ordre);
        const CentreDominante c = centreDeDominante(points, indices, {0.0, 0.0});
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.x, 0.0);
        EXPECT_EQ(c.y, 1.0);
        EXPECT_DOUBLE_EQ(c.densite, 0.25);
        std::reverse(indices.begin(), indices.end());
    }
}

// The search as its rule reads: six times, sort every point by distance
// (ties by index) and move to the mean of the first k, added in that order.
// Only the first k are put in order: the order by distance then index is
// strict, so they are those of a sort of every point, in the same order.
CentreDominante centreParTriComplet(const std::vector<std::array<float, 2>>& points, std::array<double, 2> depart) {
    const std::size_t n = points.size(), k = std::max<std::size_t>(1, std::size_t(0.15 * double(n)));
    std::vector<std::pair<double, uint32_t>> d(n);
    double cx = depart[0], cy = depart[1];
    for (int passe = 0; passe < 6; ++passe) {
        for (uint32_t i = 0; i < n; ++i) {
            const double dx = points[i][0] - cx, dy = points[i][1] - cy;
            const double d2 = dx * dx + dy * dy;
            d[i] = {std::isnan(d2) ? std::numeric_limits<double>::infinity() : d2, i};
        }
        std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(k - 1), d.end());
        std::sort(d.begin(), d.begin() + std::ptrdiff_t(k));
        double sx = 0, sy = 0;
        for (std::size_t j = 0; j < k; ++j) {
            sx += points[d[j].second][0];
            sy += points[d[j].second][1];
        }
        cx = sx / double(k);
        cy = sy / double(k);
    }
    CentreDominante r;
    std::size_t proches = 0;
    for (const auto& p : points) {
        const double dx = p[0] - cx, dy = p[1] - cy;
        if (dx * dx + dy * dy <= 0.08 * 0.08) ++proches;
    }
    r.x = cx;
    r.y = cy;
    r.densite = double(proches) / double(n);
    r.ok = true;
    return r;
}

TEST(ImageStatsTest, TheCastCentreIsTheTrimmedMeansOfAFullSort) {
    // Clouds as previews give them: a dense cast, a wide spread, points
    // repeated many times (8-bit colours) and symmetric ties about the start;
    // and the chroma points of byte colours, where a search that cut its set
    // for the next centre only lost points the centres after it needed.
    std::mt19937 gen(3);
    std::normal_distribution<float> serre(0.0f, 0.01f), large(0.0f, 0.5f);
    struct Cas {
        std::size_t n;
        double partDense;
        int valeursDistinctes;  // 0: every point its own
        bool octets = false;    // the values: chroma points of byte colours
        std::size_t etranges = 0;  // points set to NaN, infinities or far outliers
    };
    for (const Cas& c : {Cas{250, 0.5, 0}, Cas{5000, 0.3, 0}, Cas{60000, 0.4, 0}, Cas{60000, 0.4, 700},
                         Cas{175000, 0.6, 4000}, Cas{9000, 0.0, 40}, Cas{16439, 0.4, 2850, true},
                         Cas{56414, 0.0, 2076, true}, Cas{29628, 0.0, 1417, true}, Cas{20000, 0.4, 0, false, 40},
                         Cas{29628, 0.0, 1417, true, 25}}) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.partDense << " " << c.valeursDistinctes);
        std::vector<std::array<float, 2>> valeurs;
        const auto tirer = [&] {
            const bool dense = std::uniform_real_distribution<double>(0, 1)(gen) < c.partDense;
            return dense ? std::array<float, 2>{0.12f + serre(gen), -0.07f + serre(gen)}
                         : std::array<float, 2>{large(gen), large(gen)};
        };
        // Byte colours as a preview holds them: many near grey, the rest anywhere.
        const auto tirerOctets = [&] {
            const bool gris = std::uniform_real_distribution<double>(0, 1)(gen) < c.partDense;
            std::uniform_int_distribution<int> partout(1, 255), pres(100, 119);
            const int r = gris ? pres(gen) : partout(gen), g = gris ? pres(gen) : partout(gen),
                      b = gris ? pres(gen) : partout(gen);
            const std::array<float, 256>& lin = tableLineaire();
            return std::array<float, 2>{std::log2(lin[r] / lin[g]), std::log2(lin[b] / lin[g])};
        };
        for (int v = 0; v < c.valeursDistinctes; ++v) valeurs.push_back(c.octets ? tirerOctets() : tirer());
        // Mirror images: equal distances from the origin.
        for (std::size_t v = 0; v + 1 < valeurs.size(); v += 2) valeurs[v + 1] = {valeurs[v][1], valeurs[v][0]};
        std::vector<std::array<float, 2>> points(c.n);
        for (auto& p : points)
            p = valeurs.empty() ? tirer() : valeurs[std::uniform_int_distribution<std::size_t>(0, valeurs.size() - 1)(gen)];
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const std::array<std::array<float, 2>, 5> etranges{{{nan, 0.1f}, {inf, 1.0f}, {0.3f, -inf}, {1e6f, -1e6f}, {-40.0f, 25.0f}}};
        for (std::size_t i = 0; i < c.etranges; ++i) points[(i * 7919) % c.n] = etranges[i % etranges.size()];
        std::vector<uint32_t> indices(c.n);
        std::iota(indices.begin(), indices.end(), 0u);
        double mx = 0, my = 0;
        std::size_t finis = 0;
        for (const auto& p : points)
            if (std::isfinite(p[0]) && std::isfinite(p[1])) {
                mx += p[0];
                my += p[1];
                ++finis;
            }
        for (const std::array<double, 2> depart : {std::array<double, 2>{0, 0}, std::array<double, 2>{mx / double(finis), my / double(finis)}}) {
            const CentreDominante attendu = centreParTriComplet(points, depart);
            const CentreDominante c2 = centreDeDominante(points, indices, depart);
            ASSERT_TRUE(c2.ok);
            // The same points are taken; only the order of the additions differs.
            EXPECT_NEAR(c2.x, attendu.x, 1e-12);
            EXPECT_NEAR(c2.y, attendu.y, 1e-12);
            EXPECT_EQ(c2.densite, attendu.densite);
        }
    }
}

TEST(ImageStatsTest, HueSectorsAreThoseOfTheAngleFormulaOnAndOffTheirEdges) {
    const auto parLaFormule = [](double x, double y) {
        if (std::hypot(x, y) < 0.1) return 0;
        return 1 + std::clamp(int((std::atan2(y, x) + std::numbers::pi) / (2 * std::numbers::pi) * 6.0), 0, 5);
    };
    std::vector<std::array<double, 2>> cas;
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int i = 0; i < 200000; ++i) cas.push_back({u(gen), u(gen)});
    // The rays at every sixth of a turn, the circle of 0.1, the axes and
    // their signed zeros, and the chroma points of the byte table.
    for (int s = 0; s < 12; ++s)
        for (double r : {0.05, 0.1, 0.1000000001, 0.5, 2.0}) {
            const double a = -std::numbers::pi + s * std::numbers::pi / 6;
            cas.push_back({r * std::cos(a), r * std::sin(a)});
            cas.push_back({std::nextafter(r * std::cos(a), 1.0), std::nextafter(r * std::sin(a), -1.0)});
        }
    for (double v : {0.3, -0.3, 0.1, -0.1})
        for (double z : {0.0, -0.0}) {
            cas.push_back({v, z});
            cas.push_back({z, v});
        }
    const std::array<float, 256>& lin = tableLineaire();
    for (int a = 1; a < 256; a += 3)
        for (int g = 1; g < 256; g += 5)
            for (int b = 1; b < 256; b += 7)
                cas.push_back({double(float(std::log2(lin[a] / lin[g]))), double(float(std::log2(lin[b] / lin[g])))});
    for (const auto& [x, y] : cas) ASSERT_EQ(secteurChromatique(x, y), parLaFormule(x, y)) << x << " " << y;
}

TEST(ImageStatsTest, NeutralisingSlidersAgreeWithTheEnginesBalance) {
    // Channel multipliers: the engine's own exact inverse.
    for (const auto& [r, b] : {std::pair{0.65, 0.4}, std::pair{0.45, 0.6}, std::pair{0.52, 0.55}}) {
        double t = 0, n = 0;
        curseursNeutralisants(std::log2(r / 0.5), std::log2(b / 0.5), 1, &t, &n);
        const engine::ops::WhiteBalanceSliders e = engine::ops::whiteBalanceForNeutral(r, 0.5, b);
        ASSERT_TRUE(e.found);
        EXPECT_NEAR(t, e.temperature, 1e-9);
        EXPECT_NEAR(n, e.tint, 1e-9);
    }
    // CAT16: the colour of a scene white the sliders name comes back to
    // those sliders (within the temperatures whose white the engine does
    // not hold at 25000 K).
    for (const auto& [t0, n0] : {std::pair{60.0, 20.0}, std::pair{-120.0, -15.0}, std::pair{0.0, 0.0},
                                 std::pair{100.0, 40.0}, std::pair{-240.0, -60.0}}) {
        SCOPED_TRACE(t0);
        double x = 0, y = 0;
        engine::ops::cat16SceneWhiteXy(t0, n0, &x, &y);
        const double X = x / y, Z = (1 - x - y) / y;
        const double r = 3.2406 * X - 1.5372 - 0.4986 * Z;
        const double g = -0.9689 * X + 1.8758 + 0.0415 * Z;
        const double b = 0.0557 * X - 0.2040 + 1.0570 * Z;
        double t = 0, n = 0;
        curseursNeutralisants(std::log2(r / g), std::log2(b / g), 2, &t, &n);
        EXPECT_NEAR(t, t0, 1.0);
        EXPECT_NEAR(n, n0, 2.0);
    }
    struct Cas {
        double x, y;
        int version;
        double t, n;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Cas cas[] = {{0, 0, 1, 0, 0},      {std::nan(""), 0.2, 1, 0, 0}, {0.1, inf, 2, 0, 0},
                       {-9, 9, 1, 250, 0},   {9, 9, 1, 0, -100},           {9, -9, 1, -250, 0},
                       {-6, 6, 2, 250, -100}};
    for (const Cas& c : cas) {
        double t = 1, n = 1;
        curseursNeutralisants(c.x, c.y, c.version, &t, &n);
        EXPECT_EQ(t, c.t) << c.x << " " << c.y;
        EXPECT_EQ(n, c.n) << c.x << " " << c.y;
    }
}

TEST(ImageStatsTest, DosageAndAutomaticBalance) {
    struct Cas {
        double ecart, coherence, dosage;
    };
    const double nan = std::nan("");
    const Cas cas[] = {{10, 0, 1},  {10, 1, 1},    {50, 0, 0.4}, {50, 1, 0.2},  {50, 3, 0.2},
                       {50, nan, 0.4}, {50, -1, 0.4}, {nan, 1, 1}, {5, 0.5, 1}, {30, 0.5, (10 + 20 * 0.125) / 30}};
    for (const Cas& c : cas) EXPECT_DOUBLE_EQ(dosageBalance(c.ecart, c.coherence), c.dosage) << c.ecart;

    ImageStats s;
    EXPECT_FALSE(balanceAuto(s, 2).valide);
    s.valid = true;
    EXPECT_FALSE(balanceAuto(s, 2).valide);  // no cast
    s.hasCast = true;
    s.castLogRG = 0.4;
    s.castLogBG = -0.4;
    s.castCoherence = 0.7;
    const BalanceAuto b = balanceAuto(s, 1);
    ASSERT_TRUE(b.valide);
    EXPECT_DOUBLE_EQ(b.coherence, 0.5);
    EXPECT_DOUBLE_EQ(b.ecart, std::hypot(b.temperature, b.teinte));
    EXPECT_DOUBLE_EQ(b.dosage, dosageBalance(b.ecart, 0.5));
    EXPECT_DOUBLE_EQ(b.temperatureDosee, b.temperature * b.dosage);
    EXPECT_LT(b.temperature, 0);  // red over blue: cooled
}

TEST(ImageStatsTest, GlobalEditsAndFeatures) {
    engine::DevelopParams p;
    EXPECT_FALSE(hasGlobalEdits(p));
    struct Cas {
        const char* nom;
        void (*poser)(engine::DevelopParams&);
        bool edite;
    };
    const Cas cas[] = {
        {"grain alone", [](engine::DevelopParams& q) { q.grain.amount = 10; }, true},
        {"film look alone", [](engine::DevelopParams& q) { q.filmSim.clut = "portra"; }, true},
        {"tint alone", [](engine::DevelopParams& q) { q.tint = -3; }, true},
        {"texture alone", [](engine::DevelopParams& q) { q.texture = 5; }, true},
        {"dehaze alone", [](engine::DevelopParams& q) { q.dehaze = 30; }, false},
        {"a curve", [](engine::DevelopParams& q) { q.master = {{0, 10}, {255, 255}}; }, false},
        {"grain size only", [](engine::DevelopParams& q) { q.grain.size = 60; }, false},
    };
    for (const Cas& c : cas) {
        engine::DevelopParams q;
        c.poser(q);
        EXPECT_EQ(hasGlobalEdits(q), c.edite) << c.nom;
    }
    p.exposure = 0.5;
    p.texture = 7;
    p.dehaze = 40;
    const std::array<double, 12> g = enTableau(globalAdjustments(p));
    EXPECT_EQ(g[0], 0.5);
    EXPECT_EQ(g[11], 7);

    ImageStats s;
    s.logLumaPercentiles = {-8, -6, -5, -3, -2, -1.5, -1, -0.5, -0.1};
    s.meanSaturation = 0.3;
    s.whiteFraction = 0.02;
    struct Objectif {
        double iso, focale, isoStops, focalStops;
    };
    for (const Objectif& o : {Objectif{0, 0, 0, 0}, Objectif{400, 70, 2, 1}, Objectif{10, 4, -2, std::log2(8.0 / 35)},
                              Objectif{-5, -1, 0, 0}}) {
        const Features f = featuresOf(s, o.iso, o.focale);
        EXPECT_DOUBLE_EQ(f.isoStops, o.isoStops);
        EXPECT_DOUBLE_EQ(f.focalStops, o.focalStops);
        EXPECT_DOUBLE_EQ(f.dynamicRange, 7.9);
        EXPECT_EQ(f.p95, -0.5);
        EXPECT_EQ(f.saturation, 0.3);
    }
}

// The 1024-pixel previews of the test photos in `dossier`, each handed to
// `mesurer` under its file name; how many there were. Each folder's photos
// are rendered once for the suite's tests.
int pourChaqueApercu(const std::filesystem::path& dossier,
                     const std::function<void(const engine::RenderOutput&)>& mesurer) {
    struct Apercu {
        std::string nom, erreur;
        engine::RenderOutput rendu;
    };
    static std::map<std::filesystem::path, std::vector<Apercu>> rendus;
    auto [place, nouveau] = rendus.try_emplace(dossier);
    if (nouveau)
        for (const auto& entree : std::filesystem::directory_iterator(dossier)) {
            if (entree.path().extension() == ".md") continue;
            Apercu a;
            a.nom = entree.path().filename().string();
            a.rendu = testauto::apercuRendu(entree.path(), 1024, &a.erreur);
            place->second.push_back(std::move(a));
        }
    int n = 0;
    for (const Apercu& a : place->second) {
        SCOPED_TRACE(a.nom);
        const engine::RenderOutput& r = a.rendu;
        EXPECT_TRUE(r.error.empty() && r.width > 0) << a.erreur << r.error;
        if (!r.error.empty() || r.width <= 0) continue;
        mesurer(r);
        ++n;
    }
    return n;
}

TEST(ImageStatsTest, ThePhotosCastIsThatOfTheFullSortsFromTheOriginAndTheMean) {
    // The kept chroma points taken again from the samples, as the rule reads;
    // the denser of the two full-sort searches and the share of points on its
    // side: the grid's whole-cell counts and sums must give the same.
    const std::filesystem::path dossier = testauto::kDossierTests / "jpeg";
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "test photos absent: " << dossier;
    const std::array<float, 256>& lin = tableLineaire();
    EXPECT_EQ(pourChaqueApercu(dossier, [&](const engine::RenderOutput& r) {
        const int pas = std::max(1, int(std::floor(std::sqrt(double(r.width) * double(r.height) / 120000.0))));
        std::vector<std::array<float, 2>> points;
        double mx = 0, my = 0;
        for (int y = 0; y < r.height; y += pas)
            for (int x = 0; x < r.width; x += pas) {
                const uint8_t* p = r.rgb.data() + (std::size_t(y) * std::size_t(r.width) + std::size_t(x)) * 3;
                const double luma = 0.2126 * (p[0] / 255.0) + 0.7152 * (p[1] / 255.0) + 0.0722 * (p[2] / 255.0);
                if (luma < 0.06 || std::max({p[0], p[1], p[2]}) / 255.0 > 0.95 || std::min({p[0], p[1], p[2]}) == 0)
                    continue;
                points.push_back({std::log2(lin[p[0]] / lin[p[1]]), std::log2(lin[p[2]] / lin[p[1]])});
                mx += points.back()[0];
                my += points.back()[1];
            }
        ASSERT_GE(points.size(), 200u);
        const double n = double(points.size());
        const CentreDominante depuisOrigine = centreParTriComplet(points, {0, 0});
        const CentreDominante depuisMoyenne = centreParTriComplet(points, {mx / n, my / n});
        const CentreDominante& attendu = depuisMoyenne.densite > depuisOrigine.densite ? depuisMoyenne : depuisOrigine;
        std::size_t deCote = 0;
        for (const auto& p : points) deCote += p[0] * attendu.x + p[1] * attendu.y > 0 ? 1 : 0;

        const ImageStats s = computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width);
        ASSERT_TRUE(s.hasCast);
        EXPECT_DOUBLE_EQ(s.castLogRG, attendu.x);
        EXPECT_DOUBLE_EQ(s.castLogBG, attendu.y);
        EXPECT_EQ(s.castDensity, attendu.densite);
        EXPECT_EQ(s.castCoherence, double(deCote) / n);
        // Neither trivially all nor none on the cast's side.
        EXPECT_GT(deCote, 0u);
    }), 8);
}

// The mean saturation as the rule reads: each sample's (max - min) / max
// over its bytes / 255 (max at least 0.04), summed in sample order over the
// samples whose max is above 0.04.
double saturationMoyenneAttendue(const uint8_t* rgb, int largeur, int hauteur) {
    const int pas = std::max(1, int(std::floor(std::sqrt(double(largeur) * double(hauteur) / 120000.0))));
    double somme = 0;
    std::size_t comptes = 0;
    for (int y = 0; y < hauteur; y += pas)
        for (int x = 0; x < largeur; x += pas) {
            const uint8_t* p = rgb + (std::size_t(y) * std::size_t(largeur) + std::size_t(x)) * 3;
            const double mx = std::max({p[0], p[1], p[2]}) / 255.0, mn = std::min({p[0], p[1], p[2]}) / 255.0;
            if (!(mx > 0.04)) continue;
            somme += (mx - mn) / std::max(mx, 0.04);
            ++comptes;
        }
    return comptes > 0 ? somme / double(comptes) : 0.0;
}

TEST(ImageStatsTest, TheMeanSaturationIsTheFormulasInSampleOrder) {
    // Every pair of max and min bytes once (one sample a pixel), then the
    // test photos.
    Octets toutes;
    toutes.remplir(256, 256, 0, 0, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = toutes.rgb.data() + (std::size_t(y) * 256 + std::size_t(x)) * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(std::min(x, y));
        }
    EXPECT_EQ(stats(toutes).meanSaturation, saturationMoyenneAttendue(toutes.rgb.data(), 256, 256));
    const std::filesystem::path dossier = testauto::kDossierTests / "jpeg";
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "test photos absent: " << dossier;
    EXPECT_EQ(pourChaqueApercu(dossier, [&](const engine::RenderOutput& r) {
        const double attendue = saturationMoyenneAttendue(r.rgb.data(), r.width, r.height);
        EXPECT_GT(attendue, 0.0);
        EXPECT_EQ(computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width).meanSaturation, attendue);
    }), 8);
}

TEST(ImageStatsTest, TheTestPhotosMeasureTheSameTwiceAndOnTwoThreads) {
    const std::filesystem::path dossier = testauto::kDossierTests / "jpeg";
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "test photos absent: " << dossier;
    EXPECT_EQ(pourChaqueApercu(dossier, [&](const engine::RenderOutput& r) {
        EXPECT_EQ(std::max(r.width, r.height), 1024);
        const ImageStats a = computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width);
        const ImageStats b = computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width);
        ImageStats c, d;
        std::thread t1([&] { c = computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width); });
        std::thread t2([&] { d = computeStats(r.rgb.data(), r.width, r.height, 3ul * r.width); });
        t1.join();
        t2.join();
        ASSERT_TRUE(a.valid);
        EXPECT_TRUE(identiques(a, b));
        EXPECT_TRUE(identiques(a, c));
        EXPECT_TRUE(identiques(a, d));
        for (std::size_t i = 1; i < 9; ++i) EXPECT_LE(a.logLumaPercentiles[i - 1], a.logLumaPercentiles[i]);
        EXPECT_GT(a.cells.size(), 20u);
        // Most of these photos show colour charts: colours enough for a cast search.
        EXPECT_TRUE(a.hasCast);
    }), 8);
}

}  // namespace
}  // namespace vantorel::autoedit

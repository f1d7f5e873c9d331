// The display predictors against the engine itself: a grey patch rendered
// whole by the engine and the same grey through the predictors' one pixel
// (or their 1024-pixel strip at version 7).
#include "auto/predicteurs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/color/output_primaries.h"
#include "engine/compute/mat3.h"
#include "engine/render/pipeline.h"
#include "tests/auto/apercus_test_support.h"
#include "tests/engine/ops/camera/dcp_test_support.h"

namespace vantorel::autoedit {
namespace {

struct Reglages {
    double ev, highlights, shadows, whites, blacks;
};

engine::DevelopParams reglagesDe(int version, const Reglages& r) {
    engine::DevelopParams p;
    p.renderVersion = version;
    p.exposure = r.ev;
    p.highlights = r.highlights;
    p.shadows = r.shadows;
    p.whites = r.whites;
    p.blacks = r.blacks;
    return p;
}

// An Adobe Standard profile of a camera whose colours are linear Rec. 2020:
// a grey stays grey through its matrices, so that version 12 renders a grey
// patch through its own tone alone.
std::string profilNeutre() {
    static const std::string chemin = [] {
        const auto inverse = *engine::mat3::inverse(engine::primaires_detail::kRec2020ToXyz);
        std::vector<std::pair<int32_t, int32_t>> m;
        for (double v : inverse) m.push_back({int32_t(std::llround(v * 1e8)), 100000000});
        engine::dcptest::DcpEcrivain e;
        e.texte(0xC614, "Test Camera").texte(0xC6F8, "Neutre").rationnels(0xC621, m).court(0xC65A, 21);
        const std::vector<uint8_t> octets = e.octets();
        const std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("arl-auto-neutre-" + std::to_string(::getpid()) + ".dcp");
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(octets.data()), std::streamsize(octets.size()));
        return f.string();
    }();
    return chemin;
}

// The engine's display value (green, before quantisation) of a uniform
// patch of 16-bit linear value q at the version and sliders. Version 12
// renders with the neutral profile and the 0.35 EV baseline its predictor
// stands for.
bool rendreGris(int version, uint16_t q, const Reglages& r, double* vert) {
    ImageBuffer source;
    source.width = 6;
    source.height = 4;
    source.pixels.assign(std::size_t(6 * 4 * 3), q);
    source.colorState = version >= 2 ? ImageBuffer::LinearRec2020 : ImageBuffer::LinearSRGB;
    engine::DevelopParams p = reglagesDe(version, r);
    if (version == 12) {
        p.cameraProfile.dcp = profilNeutre();
        for (std::size_t i = 0; i < 9; ++i) p.cameraProfile.camToSrgb[i] = engine::kMatRec2020ToSrgb[i];
        p.cameraProfile.baselineExposure = 0.35;
    }
    engine::ContexteRendu contexte;
    std::string message;
    if (!engine::contexteLookRendu(p, engine::PrimairesSortie::Srgb, nullptr, nullptr, contexte, message)) return false;
    if (contexte.effective->renderVersion != p.renderVersion) return false;
    engine::ImageF32 sortie;
    if (!engine::renderFloat(source, contexte, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false,
                             engine::SectionGpu{}, sortie, &message))
        return false;
    *vert = sortie.data[3 * 9 + 1];
    return true;
}

TEST(Predicteurs, OneGreyPixelFollowsTheEnginesRender) {
    const uint16_t gris[] = {0, 40, 500, 3000, 9000, 20000, 40000, 65535};
    const Reglages reglages[] = {{0, 0, 0, 0, 0},       {0.7, -30, 20, 10, -5}, {-1.2, 40, -20, -15, 12},
                                 {2.5, 0, 0, 0, 0},     {-4, 100, 100, 0, 0},   {1, -100, -100, 100, -100},
                                 {0.3, 0, 0, 40, 40}};
    for (int version = 0; version <= 14; ++version) {
        // Version 13 is the camera rendering prepared from each photo's own
        // RAW file, which the engine refuses to render without; its
        // predictor stands in with the DaVinci base of versions 10 and 11.
        if (version == 13) continue;
        for (uint16_t q : gris)
            for (const Reglages& r : reglages) {
                SCOPED_TRACE(testing::Message() << "version " << version << " q " << q << " ev " << r.ev << " h "
                                                << r.highlights);
                double attendu = 0;
                ASSERT_TRUE(rendreGris(version, q, r, &attendu));
                float lineaire;
                engine::toFloatRow(&q, &lineaire, 1);
                EXPECT_NEAR(affichageMoteur(version, lineaire, r.ev, r.highlights, r.shadows, r.whites, r.blacks),
                            attendu, 1e-6);
            }
    }
    for (double lineaire : {0.01, 0.2, 0.9})
        EXPECT_EQ(affichageMoteur(13, lineaire, 0.4, -20, 10, 5, 5), affichageMoteur(11, lineaire, 0.4, -20, 10, 5, 5));
    std::filesystem::remove(profilNeutre());
}

// The engine's display values (green, before quantisation) of a float base
// in linear Rec. 2020 at the version and sliders.
engine::ImageF32 rendreBase(engine::ImageF32 base, int version, const Reglages& r) {
    const engine::DevelopParams p = reglagesDe(version, r);
    engine::ContexteRendu contexte;
    std::string message;
    engine::ImageF32 sortie;
    if (!engine::contexteLookRendu(p, engine::PrimairesSortie::Srgb, nullptr, nullptr, contexte, message) ||
        !engine::renderFloat(std::move(base), ImageBuffer::LinearRec2020, contexte, nullptr, 0.0f,
                             engine::PrimairesSortie::Srgb, false, engine::SectionGpu{}, sortie, &message))
        ADD_FAILURE() << message;
    return sortie;
}

// A gradient with colour: statistics with many cells and a cast.
ImageStats statsDegrade() {
    testauto::Octets o;
    o.remplir(320, 200, 0, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = o.pixel(x, y);
            p[0] = uint8_t(std::min(255, x * 255 / 319 + 10));
            p[1] = uint8_t(x * 235 / 319);
            p[2] = uint8_t(std::min(255, y + x / 4));
        }
    return computeStats(o.rgb.data(), o.largeur, o.hauteur, 3ul * o.largeur);
}

TEST(Predicteurs, TheVersionSevenStripFollowsTheEnginesRenderOfIt) {
    const ImageStats s = statsDegrade();
    ASSERT_TRUE(s.valid);
    const Reglages reglages[] = {{0.4, -35, 25, 0, 0}, {-0.8, 30, -10, 20, -15}, {0, 0, 0, 0, 0}, {1.5, 0, 60, -30, 30}};
    for (const auto& [t, n] : {std::pair{0.0, 0.0}, std::pair{-14.0, 6.0}}) {
        PredicteurPercentiles predicteur(s, t, n, 7);
        const std::vector<float>& bande = predicteur.bande();
        ASSERT_EQ(bande.size(), 1024u);
        EXPECT_TRUE(std::is_sorted(bande.begin(), bande.end()));
        for (const Reglages& r : reglages) {
            engine::ImageF32 base(1024, 1);
            for (std::size_t i = 0; i < 1024; ++i) base.data[3 * i] = base.data[3 * i + 1] = base.data[3 * i + 2] = bande[i];
            const engine::ImageF32 rendu = rendreBase(std::move(base), 7, r);
            ASSERT_EQ(rendu.width, 1024);
            for (int k = 0; k < 9; ++k) {
                const long i = std::lround(kPercentiles[std::size_t(k)] / 100.0 * 1024 - 0.5);
                EXPECT_NEAR(predicteur.predire(k, r.ev, r.highlights, r.shadows, r.whites, r.blacks),
                            rendu.data[std::size_t(3 * i + 1)], 1e-6)
                    << "percentile " << k << " ev " << r.ev;
            }
        }
    }
}

TEST(Predicteurs, ThePreparedPredictorGivesThePublicOnesBitForBit) {
    const ImageStats s = statsDegrade();
    ImageStats invalide = s;
    invalide.valid = false;
    for (int version : {0, 1, 2, 5, 7, 9, 11, 14})
        for (const ImageStats* st : std::initializer_list<const ImageStats*>{&s, &invalide}) {
            PredicteurPercentiles predicteur(*st, 12, -4, version);
            for (int k = -1; k <= 9; ++k) {
                const double a = predicteur.predire(k, 0.3, -20, 15, 5, -5);
                const double b = predirePercentile(*st, 12, -4, k, 0.3, -20, 15, 5, -5, version);
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << version << " " << k;
                EXPECT_EQ(predicteur.apresBalance(k), percentileApresBalance(*st, k, 12, -4, version));
            }
        }
}

TEST(Predicteurs, NeutralCasesAndBounds) {
    EXPECT_EQ(predireAffichage(0.5, 0, 0, 0, 0, 0, 0), 0.5);
    EXPECT_EQ(predireAffichage(0.5, 0, 0, 0, 0, 0, -3), 0.5);
    EXPECT_NEAR(predireAffichage(0.0, 0, 0, 0, 0, 0, 0), 0.0001, 1e-12);
    EXPECT_EQ(toneMaskHi(0.5), 0.0);
    EXPECT_EQ(toneMaskHi(1.0), 1.0);
    EXPECT_EQ(toneMaskHi(0.75), 0.5);
    EXPECT_EQ(toneMaskSh(0.25), 0.5);
    EXPECT_EQ(toneMaskSh(0.9), 0.0);

    ImageStats s = statsDegrade();
    s.logLumaPercentiles[0] = -12.5;  // below 1/2048: returned as it stands without a balance
    EXPECT_EQ(percentileApresBalance(s, 0, 0, 0, 2), std::exp2(-12.5));
    EXPECT_EQ(percentileApresBalance(s, -4, 0, 0, 2), std::exp2(-12.5));  // index clamped
    EXPECT_EQ(percentileApresBalance(s, 4, std::nan(""), 10, 2), std::exp2(s.logLumaPercentiles[4]));
    EXPECT_EQ(percentileApresBalance(s, 0, 20, 0, 2), 1.0 / 2048);
    ImageStats sansCellules = s;
    sansCellules.cells.clear();
    EXPECT_EQ(percentileApresBalance(sansCellules, 0, 20, 0, 2), 1.0 / 2048);
    EXPECT_EQ(percentileApresBalance(sansCellules, 4, 20, 0, 2), std::exp2(s.logLumaPercentiles[4]));
    // Warming lifts the luma of a blue-heavy picture's cells less than it
    // lowers... whatever the direction, a balance moves the percentiles.
    EXPECT_NE(percentileApresBalance(s, 4, 40, 0, 2), std::exp2(s.logLumaPercentiles[4]));

    for (int version : {1, 3, 5, 7, 8, 10, 12, 14})
        for (double d : {0.02, 0.1, 0.33, 0.6, 0.9}) {
            const double lin = lineairePourAffichage(version, d);
            EXPECT_NEAR(affichageMoteur(version, lin, 0, 0, 0, 0, 0), d, 1e-5) << version << " " << d;
        }
    EXPECT_EQ(lineairePourAffichage(1, 0.0), 0.0);
    EXPECT_EQ(lineairePourAffichage(1, -1.0), 0.0);
}

}  // namespace
}  // namespace vantorel::autoedit


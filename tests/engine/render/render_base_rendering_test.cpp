// The camera-profile and base-rendering stages, and the settings a render
// really uses.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/dcp_pixel.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/render/look_table.h"
#include "engine/color/output_primaries.h"
#include "engine/render/pipeline.h"
#include "tests/engine/support/stage_runs.h"
#include "engine/render/stages.h"
#include "tests/engine/ops/camera/dcp_test_support.h"

namespace vantorel::engine {
namespace {

ImageF32 baseStageImage() {
    ImageF32 img(6, 4);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<float>((i * 29) % 97) / 90.0f;
    return img;
}

bool baseStageSame(const ImageF32& a, const ImageF32& b) {
    return a.data.size() == b.data.size() && std::memcmp(a.data.data(), b.data.data(), a.data.size() * 4) == 0;
}

CameraProfile baseStageCamera(const std::string& dcp) {
    CameraProfile c;
    c.dcp = dcp;
    for (int i = 0; i < 9; ++i) c.camToSrgb[std::size_t(i)] = kMatRec2020ToSrgb[std::size_t(i)];
    c.wbMul = {2.1, 1.0, 1.4};
    return c;
}

// A look whose HSV table desaturates by half.
std::shared_ptr<const looks::ProfilLookDonnees> baseStageLook() {
    auto l = std::make_shared<looks::ProfilLookDonnees>();
    l->table.teintes = 2;
    l->table.saturations = 2;
    for (int i = 0; i < 4; ++i) l->table.donnees.insert(l->table.donnees.end(), {0.0f, 0.5f, 1.0f});
    return l;
}

TEST(RenderBaseStages, EachVersionGetsItsBaseRendering) {
    const auto profil = dcp::acquire(dcptest::kProfilDoubleLook);
    ASSERT_NE(profil, nullptr);
    const auto look = baseStageLook();
    looks::PreparationRessources avecLook;
    avecLook.profil = look;
    const looks::ContexteTableLook contexte{look.get(), 0.5f};
    struct Case {
        const char* what;
        Etage stage;
        int rv;
        int mode;  // renderCurveMode
        bool withLook;
        std::function<void(ImageF32&)> expected;  // null: unchanged
    };
    const CameraProfile camera = baseStageCamera(dcptest::kProfilDoubleLook);
    auto renduBase = [&](ops::CourbeRenduBase c, bool l) {
        return [&, c, l](ImageF32& i) {
            ops::applyRenduBase(i, c, l ? looks::rappelTableLook : nullptr, &contexte);
        };
    };
    auto adobe = [&](bool l) {
        return [&, l](ImageF32& i) {
            ops::ReglagesRenduAdobe r = ops::reglagesRenduAdobe(camera, *profil);
            if (l) {
                r.rappelLook = looks::rappelTableLook;
                r.donneesLook = &contexte;
            }
            ops::applyRenduAdobeStandard(i, r);
        };
    };
    auto profilDcp = [&](bool l) { return [&, l](ImageF32& i) { ops::applyCameraProfileDcp(i, camera, *profil, l); }; };
    auto table = [&](ImageF32& i) { looks::appliquerTable(i, *look, 0.5); };
    const Case cases[] = {
        {"v1 none", Etage::CourbeBase, 1, 0, false, nullptr},
        {"v4 none", Etage::CourbeBase, 4, 0, false, nullptr},
        {"v7 none", Etage::CourbeBase, 7, 0, false, nullptr},
        {"v5 base curve", Etage::CourbeBase, 5, 0, false, [](ImageF32& i) { ops::applyBaseCurve(i); }},
        {"v5 sigmoid keeps its base curve", Etage::CourbeBase, 5, 1, false, [](ImageF32& i) { ops::applyBaseCurve(i); }},
        {"v8 standard tone", Etage::CourbeBase, 8, 0, false, renduBase(ops::CourbeRenduStandard, false)},
        {"v9 standard tone", Etage::CourbeBase, 9, 0, false, renduBase(ops::CourbeRenduStandard, false)},
        {"v10 DaVinci", Etage::CourbeBase, 10, 0, false, renduBase(ops::CourbeRenduDaVinci, false)},
        {"v11 DaVinci", Etage::CourbeBase, 11, 0, false, renduBase(ops::CourbeRenduDaVinci, false)},
        {"v14 DaVinci", Etage::CourbeBase, 14, 0, false, renduBase(ops::CourbeRenduDaVinci, false)},
        {"v12 Adobe", Etage::CourbeBase, 12, 0, false, adobe(false)},
        {"v9 sigmoid: none", Etage::CourbeBase, 9, 1, false, nullptr},
        {"v12 sigmoid: none", Etage::CourbeBase, 12, 1, false, nullptr},
        {"v9 look inside", Etage::CourbeBase, 9, 0, true, renduBase(ops::CourbeRenduStandard, true)},
        {"v14 look inside", Etage::CourbeBase, 14, 0, true, renduBase(ops::CourbeRenduDaVinci, true)},
        {"v12 look inside", Etage::CourbeBase, 12, 0, true, adobe(true)},
        {"v3 look alone", Etage::CourbeBase, 3, 0, true, table},
        {"v9 sigmoid look alone", Etage::CourbeBase, 9, 1, true, table},
        {"v5 base curve then look", Etage::CourbeBase, 5, 0, true,
         [&](ImageF32& i) {
             ops::applyBaseCurve(i);
             table(i);
         }},
        {"v1 ignores the look", Etage::CourbeBase, 1, 0, true, nullptr},
        {"profile v1: none", Etage::ProfilAppareil, 1, 0, false, nullptr},
        {"profile v2 with its look table", Etage::ProfilAppareil, 2, 0, false, profilDcp(true)},
        {"profile v12 leaves the look table", Etage::ProfilAppareil, 12, 0, false, profilDcp(false)},
        {"profile v12 sigmoid with its look table", Etage::ProfilAppareil, 12, 1, false, profilDcp(true)},
    };
    const ImageF32 img = baseStageImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        p.renderVersion = c.rv;
        p.renderCurveMode = c.mode;
        p.cameraProfile = camera;
        p.profilLookIntensite = 50;
        ImageF32 got = img, want = img;
        ASSERT_TRUE(applyStage(static_cast<int>(c.stage), got, p, nullptr, 0, PrimairesSortie::Srgb, false,
                               c.withLook ? &avecLook : nullptr));
        if (c.expected) {
            c.expected(want);
            EXPECT_FALSE(baseStageSame(want, img)) << "the expected operation changes nothing";
        }
        EXPECT_TRUE(baseStageSame(got, want));
    }
    // A missing profile file: neither stage touches the image.
    DevelopParams absent;
    absent.renderVersion = 12;
    absent.cameraProfile = baseStageCamera("/nonexistent/profile.dcp");
    for (Etage e : {Etage::ProfilAppareil, Etage::CourbeBase}) {
        ImageF32 got = img;
        applyStage(static_cast<int>(e), got, absent, nullptr, 0, PrimairesSortie::Srgb, false, nullptr);
        EXPECT_TRUE(baseStageSame(got, img));
    }
}

TEST(RenderBaseStages, EffectiveSettingsFallBackToVersion9OncePerPath) {
    const std::string absent1 = "/nonexistent/a-" + std::to_string(::getpid()) + ".dcp";
    const std::string absent2 = "/nonexistent/b-" + std::to_string(::getpid()) + ".dcp";
    DevelopParams copie;
    struct Case {
        const char* what;
        int rv, mode;
        std::string dcp;
        bool camera;
        bool same;          // the source itself is returned
        std::string stderrText;
    } cases[] = {
        {"v9 unchanged", 9, 0, "", false, true, ""},
        {"v12 usable", 12, 0, dcptest::kProfilDouble, true, true, ""},
        {"v12 sigmoid: 9 without a message", 12, 1, absent1, true, false, ""},
        {"v12 missing profile", 12, 0, absent1, true, false,
         "Rendu fidèle à Adobe Standard indisponible : profil DCP introuvable ou illisible (" + absent1 +
             "). Rendu en version 9.\n"},
        {"same path again: silent", 12, 0, absent1, true, false, ""},
        {"another path", 12, 0, absent2, false, false,
         "Rendu fidèle à Adobe Standard indisponible : profil DCP introuvable ou illisible (" + absent2 +
             "). Rendu en version 9.\n"},
        {"no camera matrix, already reported path", 12, 0, dcptest::kProfilDouble, false, false,
         "Rendu fidèle à Adobe Standard indisponible : profil DCP introuvable ou illisible (" + dcptest::kProfilDouble +
             "). Rendu en version 9.\n"},
        // The empty path is reported once per process: before the table if
        // no other test of this binary did.
        {"no path, already reported", 12, 0, "", true, false, ""},
    };
    {
        DevelopParams p;
        p.renderVersion = 12;
        p.cameraProfile = baseStageCamera("");
        testing::internal::CaptureStderr();
        ops::paramsRenduEffectifs(p, copie);
        const std::string premier = testing::internal::GetCapturedStderr();
        if (!premier.empty())
            EXPECT_EQ(premier, "Rendu fidèle à Adobe Standard indisponible : aucun profil DCP Adobe Standard n'est "
                               "posé sur la photo. Rendu en version 9.\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        p.renderVersion = c.rv;
        p.renderCurveMode = c.mode;
        p.exposure = 0.7;
        p.cameraProfile = c.camera ? baseStageCamera(c.dcp) : CameraProfile{};
        p.cameraProfile.dcp = c.dcp;
        EXPECT_EQ(ops::renduAdobeStandardUtilisable(p), c.rv == 12 && c.same);
        testing::internal::CaptureStderr();
        const DevelopParams& e = ops::paramsRenduEffectifs(p, copie);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(&e == &p, c.same);
        if (!c.same) {
            EXPECT_EQ(&e, &copie);
            EXPECT_EQ(e.renderVersion, 9);
            EXPECT_EQ(e.exposure, 0.7);
            EXPECT_EQ(e.cameraProfile, p.cameraProfile);
        }
    }
}

TEST(RenderBaseStages, RunStagesRendersWithTheEffectiveSettings) {
    DevelopParams v12;
    v12.renderVersion = 12;
    v12.cameraProfile = baseStageCamera("/nonexistent/run-" + std::to_string(::getpid()) + ".dcp");
    DevelopParams v9 = v12;
    v9.renderVersion = 9;
    ImageF32 a = baseStageImage(), b = baseStageImage();
    std::string err;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(testrun::etagesSeuls(a, v12, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, nullptr, &err)) << err;
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(testrun::etagesSeuls(b, v9, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, nullptr, &err)) << err;
    EXPECT_TRUE(baseStageSame(a, b));
    // With the profile present, version 12 renders differently from 9.
    DevelopParams reel = v12;
    reel.cameraProfile.dcp = dcptest::kProfilDoubleLook;
    ImageF32 c = baseStageImage();
    ASSERT_TRUE(testrun::etagesSeuls(c, reel, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, nullptr, &err)) << err;
    EXPECT_FALSE(baseStageSame(c, b));
}

TEST(RenderBaseStages, LookTableRowsGiveThePixelByPixelBits) {
    // Rows of 29 pixels (whole groups of eight and a tail), random colours
    // over many octaves and special pixels, through random maps with and
    // without sRGB encoding and value layers, with hue shifts that wrap.
    std::mt19937 gen(77);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), e(-20.0f, 6.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float speciaux[][3] = {{0, 0, 0}, {1, 1, 1}, {4, 2, 1}, {-1, 0.5f, 0.2f}, {nan, 0.1f, 0.1f},
                                 {0.2f, inf, 0}, {1e-40f, 0, 0}, {0.6f, 0.3f, 0.525f}, {2, 1, 1}, {0, 0, -inf}};
    ImageF32 img(29, 6);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = std::exp2(e(gen)) * (u(gen) - 0.05f);
    for (std::size_t k = 0; k < std::size(speciaux); ++k)
        for (int c = 0; c < 3; ++c) img.data[(k * 7 % img.data.size()) / 3 * 3 + std::size_t(c)] = speciaux[k][c];
    struct Cas {
        bool srgb;
        uint32_t valeurs;
        float decalage;
        double intensite;
    };
    const Cas cas[] = {{false, 1, 30, 1.0}, {true, 3, 400, 0.5}, {true, 1, 5000, 1.7}, {false, 2, 10, 0.25}};
    const auto& vers = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    for (const Cas& c : cas) {
        SCOPED_TRACE(&c - cas);
        looks::ProfilLookDonnees look;
        look.table.teintes = 18;
        look.table.saturations = 6;
        look.table.valeurs = c.valeurs;
        look.table.encodageSrgb = c.srgb;
        for (uint32_t i = 0; i < 18 * 6 * c.valeurs; ++i)
            look.table.donnees.insert(look.table.donnees.end(),
                                      {(u(gen) - 0.5f) * 2.0f * c.decalage, u(gen) * 2.0f, u(gen) * 1.5f});
        ImageF32 got = img;
        looks::appliquerTable(got, look, c.intensite);
        const dcp::pixel::TablePrete t = dcp::pixel::preparer(look.table);
        for (std::size_t i = 0; i < img.data.size(); i += 3) {
            const float* q = &img.data[i];
            float p[3], want[3] = {q[0], q[1], q[2]};
            for (int k = 0; k < 3; ++k) p[k] = vers[3 * k] * q[0] + vers[3 * k + 1] * q[1] + vers[3 * k + 2] * q[2];
            if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) {
                dcp::pixel::appliquer(t, float(c.intensite), p);
                for (int k = 0; k < 3; ++k)
                    want[k] = retour[3 * k] * p[0] + retour[3 * k + 1] * p[1] + retour[3 * k + 2] * p[2];
            }
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(got.data[i + std::size_t(k)]), std::bit_cast<uint32_t>(want[k]))
                    << "pixel " << i / 3 << " channel " << k;
        }
        // Row by row, as the camera tone hands its rows on: the same bits.
        ImageF32 lignes = img;
        const looks::LignesTableLook parLigne(look, c.intensite);
        for (int y = 0; y < lignes.height; ++y) looks::LignesTableLook::suite(&parLigne, lignes.row(y), 29);
        EXPECT_EQ(std::memcmp(lignes.data.data(), got.data.data(), got.data.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace vantorel::engine

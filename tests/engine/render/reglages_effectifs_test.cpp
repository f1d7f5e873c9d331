// The settings of a photo without stored settings: what each kind of file
// takes, the render version's variable, camera defaults and presets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "engine/compute/engine_options.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/reglages_effectifs.h"
#include "tests/catalog/resources/resources_fixture.h"

namespace vantorel {
namespace {

// The engine options of an environment whose ARL_RENDU_DEFAUT is `valeur`
// (unset when null), for the life of the object.
class VariableRendu {
public:
    explicit VariableRendu(const char* valeur)
        : options_(engine::readEngineOptions([valeur](const char* nom) -> const char* {
              return std::strcmp(nom, "ARL_RENDU_DEFAUT") == 0 ? valeur : std::getenv(nom);
          })) {}

private:
    engine::ScopedEngineOptions options_;
};

std::string dans(const testres::TempDir& dossier, const std::string& nom) { return (dossier.path() / nom).string(); }

PhotoRecord photoDe(const std::string& chemin, float iso = 100, const std::string& modele = "") {
    PhotoRecord r;
    r.file_path = chemin;
    r.iso = iso;
    r.camera_model = modele;
    return r;
}

const std::string kChart = std::string(ARL_TESTDATA_DIR) + "/raw/colorchart.dng";

TEST(ReglagesEffectifs, RenderVersionOfNewPhotos) {
    const struct {
        const char* valeur;
        int version;
    } cas[] = {{nullptr, 13}, {"9", 9}, {"10", 10}, {"09", 13}, {"13", 13}, {"10 ", 13}, {"", 13}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur ? c.valeur : "(unset)");
        VariableRendu v(c.valeur);
        EXPECT_EQ(versionRenduPourNouveauxImports(), c.version);
    }
}

TEST(ReglagesEffectifs, ARenderedImageRendersAsTheFileIsAndARawTakesTheNewPhotoDefaults) {
    VariableRendu v(nullptr);
    testres::TempDir dossier;
    const std::string fauxBrut = dans(dossier, "vide.dng");
    std::ofstream(fauxBrut) << "pas un capteur";

    EXPECT_EQ(reglagesEffectifsVierges(photoDe(dans(dossier, "a.jpg")), nullptr).params, engine::DevelopParams());

    struct Cas {
        std::string chemin;
        float iso;
        int version;
        double nettete;
        bool avertissement;
    };
    std::vector<Cas> cas = {{fauxBrut, 400, 9, 50, true}, {fauxBrut, 0, 9, 50, true}, {fauxBrut, 250, 9, 100, true}};
    if (std::ifstream(kChart).good()) cas.push_back({kChart, 100, 13, 100, false});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin + " ISO " + std::to_string(c.iso));
        const ReglagesEffectifs e = reglagesEffectifsVierges(photoDe(c.chemin, c.iso), nullptr);
        EXPECT_EQ(e.params.renderVersion, c.version);
        EXPECT_EQ(e.params.cameraProfile.boitierTramevoile.empty(), c.version != 13);
        EXPECT_DOUBLE_EQ(e.params.captureSharpen.amount, c.nettete);
        EXPECT_DOUBLE_EQ(e.params.captureSharpenRadius, 1.0);
        EXPECT_DOUBLE_EQ(e.params.detail.colorNoise, 25);
        // No creative look over the camera's own rendering.
        EXPECT_TRUE(e.params.profilLookId.empty());
        EXPECT_EQ(!e.avertissement.empty(), c.avertissement);
        EXPECT_FALSE(e.defautBoitierApplique);
    }

    // Version 9 asked for: no camera rendering is prepared.
    VariableRendu neuf("9");
    const ReglagesEffectifs e = reglagesEffectifsVierges(photoDe(fauxBrut), nullptr);
    EXPECT_EQ(e.params.renderVersion, 9);
    EXPECT_TRUE(e.avertissement.empty());
}

TEST(ReglagesEffectifs, CameraDefaultsAndPresetsComeOverTheDefaults) {
    VariableRendu v(nullptr);
    testres::TempDir dossier;
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(dans(dossier, "c.vtcat"), &erreur);
    ASSERT_TRUE(c) << erreur;
    engine::DevelopParams defaut;
    defaut.exposure = 0.7;
    defaut.saturation = 30;  // not in the mask
    ASSERT_TRUE(c->setCameraDefault("Boitier X", "", 0, 0, engine::toJson(defaut), engine::GroupeTons));

    for (const char* nom : {"a.jpg", "a.dng"}) {
        SCOPED_TRACE(nom);
        const PhotoRecord r = photoDe(dans(dossier, nom), 100, "Boitier X");
        const ReglagesEffectifs avec = reglagesEffectifsVierges(r, c.get());
        EXPECT_TRUE(avec.defautBoitierApplique);
        EXPECT_DOUBLE_EQ(avec.params.exposure, 0.7);
        EXPECT_DOUBLE_EQ(avec.params.saturation, 0);
        const ReglagesEffectifs sans = reglagesEffectifsVierges(r, nullptr);
        EXPECT_FALSE(sans.defautBoitierApplique);
        EXPECT_DOUBLE_EQ(sans.params.exposure, 0);
    }

    // A preset on a rendered image: its settings, the new-photo render
    // version (9: nothing to prepare a camera rendering from), no look.
    engine::DevelopParams preset;
    preset.exposure = 0.3;
    const ReglagesEffectifs e = reglagesEffectifsVierges(photoDe(dans(dossier, "b.jpg")), nullptr, &preset);
    EXPECT_DOUBLE_EQ(e.params.exposure, 0.3);
    EXPECT_EQ(e.params.renderVersion, 9);
    EXPECT_TRUE(e.params.profilLookId.empty());
    EXPECT_DOUBLE_EQ(e.params.detail.colorNoise, 0);
}

TEST(ReglagesEffectifs, StoredSettingsRenderAsTheyAreAndBlankOnesAreKeyedByTheirRule) {
    PhotoRecord r = photoDe("/x/a.jpg");
    engine::DevelopParams p;
    p.exposure = 1;
    r.develop_params = engine::toJson(p);
    engine::DevelopParams lu;
    ASSERT_TRUE(reglagesPourRendu(r, &lu, nullptr));
    EXPECT_EQ(lu, p);
    r.develop_params = std::string("{pas lisible");
    std::string erreur;
    EXPECT_FALSE(reglagesPourRendu(r, &lu, &erreur));
    EXPECT_FALSE(erreur.empty());

    // Thumbnails of blank settings made under another render version are
    // not taken for today's.
    std::optional<uint64_t> cle;
    {
        VariableRendu v("9");
        cle = empreinteReglages("{}", nullptr);
    }
    VariableRendu v(nullptr);
    EXPECT_NE(empreinteReglages("{}", nullptr), *cle);
}

}  // namespace
}  // namespace vantorel

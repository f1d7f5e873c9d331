#include "engine/preview/faithful_preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "catalog/resources/catalog_resources.h"
#include "engine/preview/city_hash.h"
#include "engine/render/look_context.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

TEST(CityHashTest, PublishedValuesOfVersionOne) {
    struct Case {
        const char* texte;
        uint64_t attendu;
    };
    // Inputs of every length class: 0, 1 to 3, 4 to 8, 9 to 16, 17 to 32,
    // 33 to 64, and over 64 bytes (one and two blocks).
    const Case cases[] = {
        {"", 11160318154034397263ull},
        {"1", 11413460447292444913ull},
        {"12", 12074748272894662792ull},
        {"abc", 4220206313085259313ull},
        {"test", 17703940110308125106ull},
        {"12345678", 7177601938557627951ull},
        {"123456789", 12390271160407166709ull},
        {"1234567890abcdef", 10283158570132023530ull},
        {"4RNfAbDSysH78xK5s", 16686325262955297357ull},
        {"Some string to be hashed", 3122603809047816403ull},
        {"1234567890abcdefghijklmnopqrstuvwxyz", 6062807976406716385ull},
        {"7zxsqkZNsEoNfRz83hct4HH5ytE3SFvx0MX9ACbDDBZhtUcR30pGvmJIPAoXwJCq", 12341453991847893643ull},
        {"DSDXf2J5gvPZWtzo4qdrdbXw6qGKkVuzrV7zEZA3x6xNnGdQdSTr7YocaJWpgDgzq", 12363235829494951337ull},
        {"DMqhuXQxgAmJ9EOkT1n2lpzu7YD6zKc6ESSDWfJfohaQDwu0ba61bfGMiuS5GXpr0bIVcCtLwRtIVGmK", 12512298373611890505ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(cityHash64(c.texte), c.attendu);
    }
    // Without resources the fingerprint is the plain hash of the settings text, the same value as
    // for "abc" in the table.
    EXPECT_EQ(empreinteReglages("abc", nullptr), 4220206313085259313ull);
}

// Thumbnails as binary PPM files, which the image reader opens.
void fpEcrirePpm(const std::string& chemin, int w, int h, uint8_t v) {
    // The cache folder does not exist when a test starts, so it is created before the first write.
    fs::create_directories(fs::path(chemin).parent_path());
    std::string o = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // Every byte has the same value, so reading one byte of a returned image tells which file it
    // came from. The cast to size_t comes first so that the product is not computed in int.
    o.append(size_t(w) * h * 3, char(v));
    testres::writeFile(chemin, o);
}

ImageRgb fpNiveau(int w, int h, uint8_t v) {
    ImageRgb im;
    im.width = w;
    im.height = h;
    im.rgb8.assign(size_t(w) * h * 3, v);
    return im;
}

// The pyramid double: levels per photo path, every question recorded.
struct PyramideDouble : PyramideApercus {
    std::string racine;
    std::map<std::string, ImageRgb> niveaux;
    // Mutable because cachedLevel is const but must still record what it was asked.
    mutable std::vector<std::pair<std::string, int>> questions;
    std::string dossier() const override { return racine; }
    ImageRgb cachedLevel(const std::string& chemin, int longSide) const override {
        questions.emplace_back(chemin, longSide);
        const auto it = niveaux.find(chemin);
        // An unknown photo gives an empty image, which the lookup has to treat as a miss and
        // continue with the thumbnails.
        return it == niveaux.end() ? ImageRgb{} : it->second;
    }
};

// Each test gets its own temporary cache folder. The services write into the members below, so a
// test can see which folders were opened and can reach the pyramid behind each one.
class FaithfulPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        racine = tmp.path() / "cache";
        ServicesApercus s;
        s.pyramide = [this](const std::string& dossier) {
            // Records each creation of a pyramid, not each lookup. The tests use the length of
            // this list to show that pyramids are reused.
            dossiersDemandes.push_back(dossier);
            auto p = std::make_shared<PyramideDouble>();
            p->racine = dossier.empty() ? (racine / "defaut").string() : dossier;
            // The fixture shares ownership, so a test can add levels to a pyramid or read its
            // questions after the lookup has obtained it.
            pyramides[dossier] = p;
            return p;
        };
        // This naming must stay in step with vignette() below. If they differ, the files written
        // by the tests are never found and the lookups return nothing.
        s.cheminVignetteRendue = [](const std::string& dossier, const std::string& chemin, uint64_t cle, int taille) {
            return dossier + "/" + fs::path(chemin).filename().string() + "-" + std::to_string(cle) + "-" +
                   std::to_string(taille) + ".ppm";
        };
        // The visible prefix shows which messages went through the localising service.
        s.localiserDiagnosticRgb = [](const std::string& d) { return "[localisé] " + d; };
        installerServicesApercus(std::move(s));
    }
    // The installed functions capture this fixture, so they must be replaced before it is
    // destroyed.
    void TearDown() override { installerServicesApercus({}); }
    std::string vignette(const std::string& reglages, const std::shared_ptr<const resources::CatalogResources>& r,
                         int taille) const {
        return racine.string() + "/a.nef-" + std::to_string(empreinteReglages(reglages, r)) + "-" +
               std::to_string(taille) + ".ppm";
    }

    // A null value for the folder variable: the environment test expects its first call to find no
    // folder there, whatever the machine running it has set.
    engine::testopt::Variables sansDossier{{"ARL_CACHE_APERCUS", nullptr}};
    testres::TempDir tmp;
    fs::path racine;
    std::vector<std::string> dossiersDemandes;
    std::map<std::string, std::shared_ptr<PyramideDouble>> pyramides;
    const std::string photo = "/Photos/a.nef";
    const std::string reglages = "{\"tone\":{\"exposure\":0.5},\"v\":1}";
};

TEST_F(FaithfulPreviewTest, PyramidFirstThenRenderedThumbnailsLargestFirst) {
    // Both outputs start with leftover values, so the checks after the call prove that a plain
    // miss clears the message and resets the generation.
    std::string err = "stale";
    unsigned long long generation = 99;
    EXPECT_TRUE(apercuFideleEnCache(photo, reglages, 800, racine.string(), &err, nullptr, 5, &generation).isNull());
    EXPECT_EQ(err, "");
    EXPECT_EQ(generation, 0u);
    ASSERT_EQ(pyramides.count(racine.string()), 1u);
    auto& pyramide = *pyramides[racine.string()];
    ASSERT_EQ(pyramide.questions.size(), 1u);
    // The pyramid is asked for the size the caller wanted, unlike the thumbnails, which are tried
    // at their own fixed sizes.
    EXPECT_EQ(pyramide.questions[0], std::make_pair(photo, 800));

    // The 720-pixel thumbnail when the 1,152 one is missing, whatever the size.
    fpEcrirePpm(vignette(reglages, nullptr, 360), 3, 2, 36);
    fpEcrirePpm(vignette(reglages, nullptr, 720), 6, 4, 72);
    fpEcrirePpm(vignette("{\"v\":1}", nullptr, 1152), 9, 6, 115);  // other settings: never matches
    // A size of 100 would fit the 360-pixel file, yet the 720 one must be returned, recognised by
    // its width of 6 and its value of 72.
    ImageRgb im = apercuFideleEnCache(photo, reglages, 100, racine.string(), &err, nullptr, 5, nullptr);
    ASSERT_FALSE(im.isNull());
    EXPECT_EQ(im.width, 6);
    EXPECT_EQ(im.rgb8[0], 72);

    // A cached level wins over thumbnails.
    pyramide.niveaux[photo] = fpNiveau(4, 4, 200);
    im = apercuFideleEnCache(photo, reglages, 100, racine.string(), &err, nullptr, 5, nullptr);
    EXPECT_EQ(im.rgb8[0], 200);
    EXPECT_EQ(dossiersDemandes.size(), 1u);  // one pyramid per folder text

    // The photo record form.
    PhotoRecord rec;
    rec.id = 5;
    rec.file_path = photo;
    rec.develop_params = reglages;
    // The record form must reach the same cached level, taking the path and settings from the
    // record.
    EXPECT_EQ(apercuFideleEnCache(rec, 100, racine.string(), &err).rgb8[0], 200);
    EXPECT_TRUE(apercuFideleEnCache("", reglages, 100, racine.string(), &err, nullptr, 5, nullptr).isNull());
}

TEST_F(FaithfulPreviewTest, FolderFromEnvironmentOrTheEmptyText) {
    apercuFideleEnCache(photo, reglages, 100, "", nullptr, nullptr, 1, nullptr);
    // Lives until the end of the test, so the third call shows that an explicit folder wins over
    // the variable.
    const engine::testopt::Variables dossier{{"ARL_CACHE_APERCUS", (tmp.path() / "env").c_str()}};
    apercuFideleEnCache(photo, reglages, 100, "", nullptr, nullptr, 1, nullptr);
    apercuFideleEnCache(photo, reglages, 100, "/ailleurs", nullptr, nullptr, 1, nullptr);
    // The three calls resolve to three different folder texts, so each one creates a pyramid and
    // appears here in call order.
    EXPECT_EQ(dossiersDemandes, (std::vector<std::string>{"", (tmp.path() / "env").string(), "/ailleurs"}));
}

TEST_F(FaithfulPreviewTest, SettingsThatCannotRenderGiveTheirMessage) {
    // Well-formed settings that name a look by a 64-digit hash, so the failure comes from looking
    // it up in the store and not from parsing.
    const std::string lookAbsent = "{\"profilLook\":{\"id\":\"look-sha256:" + std::string(64, 'e') + "\"},\"v\":1}";
    struct Case {
        std::string reglages, message;
    };
    const Case cases[] = {{"{\"tone\":", "Réglages du profil Look illisibles"},
                          {lookAbsent, "[localisé] Magasin Look immuable absent ou inaccessible"}};
    // Points the look store at a folder that is never created.
    const engine::testopt::Variables magasin{{"ARL_LOOK_STORE_ROOT", (tmp.path() / "sans-magasin").c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reglages);
        // A thumbnail with the matching key is present, so an empty result can only come from the
        // refusal of the settings.
        fpEcrirePpm(vignette(c.reglages, nullptr, 1152), 2, 2, 1);
        std::string err;
        EXPECT_TRUE(apercuFideleEnCache(photo, c.reglages, 100, racine.string(), &err, nullptr, 5, nullptr).isNull());
        EXPECT_EQ(err, c.message);
    }
    // The settings are checked before any pyramid is opened.
    EXPECT_TRUE(dossiersDemandes.empty());
}

TEST_F(FaithfulPreviewTest, BoundResourcesKeyThumbnailsAndSkipThePyramid) {
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string catalogue = (set.dir / "catalogue.vtcat").string(), err;
    const auto ressources = resources::CatalogResources::openForCatalog(&catalogue, &err);
    ASSERT_TRUE(ressources) << err;

    EXPECT_EQ(cleAvecRessources(reglages, nullptr), reglages);
    // The explicit length of 4 keeps the zero byte inside the text. A key treated as a C string
    // would stop after the first letter.
    const std::string binaire("a\0\xff\n", 4);
    EXPECT_EQ(cleAvecRessources(binaire, nullptr), binaire);
    // The key gains a line with the resource root and the generation, which starts at 0.
    EXPECT_EQ(cleAvecRessources("k", ressources), "k\n@resources:" + ressources->root + ":0");

    // Same photo, settings and size, but different keys: the value 50 belongs to the bound
    // resources and 60 to a lookup without them.
    fpEcrirePpm(vignette(reglages, ressources, 1152), 5, 5, 50);
    fpEcrirePpm(vignette(reglages, nullptr, 1152), 5, 5, 60);
    unsigned long long generation = 7;
    ImageRgb im = apercuFideleEnCache(photo, reglages, 100, racine.string(), &err, ressources, 5, &generation);
    ASSERT_FALSE(im.isNull()) << err;
    EXPECT_EQ(im.rgb8[0], 50);
    EXPECT_EQ(generation, 0u);
    // A level is requested by photo and size alone, so it could not tell these resources from
    // others. It must not even be asked.
    EXPECT_TRUE(pyramides[racine.string()]->questions.empty());

    engine::DevelopParams params;
    // The look is prepared while the generation is still 0, so that the end of the test can see it
    // become outdated.
    engine::lierRessourcesCatalogue(&params, ressources, 5, photo);
    const auto prep = engine::looks::preparerLook(params, engine::looks::ProfilLookStore("/nonexistent"), nullptr, {});
    EXPECT_EQ(prep.erreurCourante(), "");

    // A changed resource file moves the generation: old thumbnails no longer
    // match, and a look prepared before says it must be prepared again.
    testres::writeFile(set.dir / "autre", "x");
    resources::StableFile change = resources::readStable(set.dir / "autre", 10);
    // Replacing the identity makes the observed file look changed without touching the catalogue's
    // real resources.
    change.identity = "1:2:3:4:5:6:7";
    ressources->observe(set.dir / "autre", change);
    ASSERT_GT(ressources->generation(), 0u);
    EXPECT_EQ(cleAvecRessources("k", ressources),
              "k\n@resources:" + ressources->root + ":" + std::to_string(ressources->generation()));
    // The files written earlier were keyed with generation 0 and no longer match. This is an
    // ordinary miss, so the message stays empty while the new generation is reported.
    EXPECT_TRUE(apercuFideleEnCache(photo, reglages, 100, racine.string(), &err, ressources, 5, &generation).isNull());
    EXPECT_EQ(err, "");
    EXPECT_EQ(generation, ressources->generation());
    // The same prepared object is asked again: it notices the change on its own, without a new
    // preparation.
    EXPECT_EQ(prep.erreurCourante(), "Ressource restaurée modifiée, nouvelle préparation requise");
}

TEST_F(FaithfulPreviewTest, WithoutThumbnailServicesNothingIsServed) {
    // Replaces the services from SetUp with empty ones. The lookup must then return an empty image
    // without an error instead of calling a function that is not there.
    installerServicesApercus({});
    std::string err;
    EXPECT_TRUE(apercuFideleEnCache(photo, reglages, 100, racine.string(), &err, nullptr, 5, nullptr).isNull());
    EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace vantorel

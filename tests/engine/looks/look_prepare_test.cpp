/*
 * Exercises preparerLook, which turns develop settings and a look source into a LookPrepare
 * holding the loaded profile, the composed settings, the dose and an error text. The look may come
 * from a content-addressed store, a file path or the restored resources bound to the settings, and
 * a bench folder can be passed as well. The RGB tests share a fixture with a fresh store in a
 * temporary folder and the experimental lock closed. Two tests hand the preparation on to render,
 * and the last shows it being refused there once a resource has changed.
 */
#include "engine/looks/look_prepare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/resources/catalog_resources.h"
#include "engine/looks/look_cache.h"
#include "engine/model/develop_json.h"
#include "engine/render/pipeline.h"
#include "tests/engine/support/stage_runs.h"
#include "engine/render/render.h"
#include "engine/render/stages.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/engine/looks/look_test_support.h"

namespace vantorel::engine::looks {
namespace {

namespace fs = std::filesystem;
using testlook::lookRgb;

// None of these cases yields a profile, yet only two are errors. An empty id and an unreadable
// path both leave the preparation usable, so estUtilisable means "no error" and does not promise
// that profil is set.
TEST(LookPreparation, WithoutAStoreLook) {
    struct Case {
        const char* what;
        std::string lookId;
        bool needsResources;
        const char* error;
        bool immutable;
    };
    const Case cases[] = {
        {"no look", "", false, "", false},
        {"a path that is no look", "/nonexistent/generique.json", false, "", false},
        {"content look, no store", "look-sha256:" + std::string(64, 'a'), false,
         "Magasin Look immuable absent ou inaccessible", true},
        {"resources required but unbound", "", true, "Contexte de ressources restaurées obligatoire", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        p.profilLookId = c.lookId;
        p.hasCatalogResources = c.needsResources;
        // A setting moved away from its default makes the two equality checks below meaningful: a
        // preparation that returned freshly built settings instead of the caller's would fail
        // them.
        p.exposure = 0.7;
        const LookPrepare r = preparerLook(p, ProfilLookStore("/nonexistent"), nullptr, {});
        EXPECT_EQ(r.erreur, c.error);
        EXPECT_EQ(r.erreurCourante(), c.error);
        EXPECT_EQ(r.identiteImmuable, c.immutable);
        EXPECT_EQ(r.estUtilisable(), std::string(c.error).empty());
        EXPECT_EQ(r.profil, nullptr);
        EXPECT_TRUE(r.reglagesSource == p);
        EXPECT_TRUE(r.reglagesComposes == p);
    }
}

// The store root is empty and no resources are bound, so this look must resolve from its id alone.
// The look's effect lands in reglagesComposes, here as a contrast of -8.5.
TEST(LookPreparation, HsvLookComposedAtItsAmount) {
    DevelopParams p;
    p.profilLookId = kIdArdelune;
    p.profilLookIntensite = 50;
    const LookPrepare r = preparerLook(p, ProfilLookStore(""), nullptr, {});
    EXPECT_EQ(r.erreur, "");
    ASSERT_NE(r.profil, nullptr);
    EXPECT_EQ(r.reglagesComposes.contrast, -8.5);
    std::string error;
    EXPECT_TRUE(r.conformeAuxRessources(p, &error));
    // A preparation is valid only for the settings it was made from. One changed slider, unrelated
    // to the look, is enough to make conformeAuxRessources refuse.
    DevelopParams moved = p;
    moved.shadows = 1;
    EXPECT_FALSE(r.conformeAuxRessources(moved, &error));
    EXPECT_EQ(error, "Contexte Look préparé pour d'autres réglages");
}

// Member order matters: store is built from tmp.path(), so tmp has to be declared before it, and
// it also outlives it, since members are destroyed in reverse order.
class RgbLookPreparation : public testing::Test {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and do not compile in a
    // function that returns a string. A failed publication is therefore reported and the test goes
    // on.
    std::string publier(const ProfilLookDonnees& d) {
        std::string id, e;
        EXPECT_TRUE(store.publier(d, &id, &e)) << e;
        return id;
    }
    // Version 9 is one the RGB recipes accept, so a test that wants a version refusal has to ask
    // for another one. An empty id gives settings without a look.
    DevelopParams reglages(const std::string& id, int version = 9) {
        DevelopParams p;
        p.renderVersion = version;
        p.profilLookId = id;
        return p;
    }
    testopt::Variables verrouAdobeFerme{{"ARL_RGB_ADOBE_EXPERIMENTAL", nullptr}};
    testres::TempDir tmp;
    ProfilLookStore store{tmp.path() / "store"};
};

// Publishes one look per recipe, then prepares each under settings that are accepted or refused.
// Publishing succeeds even for recipes the preparation refuses: the store checks the record, the
// preparation decides whether it may be rendered.
TEST_F(RgbLookPreparation, RecipesAndVersions) {
    const std::string operateur = publier(lookRgb());
    ProfilLookDonnees transport = lookRgb();
    transport.recette = "rgb-transport-v1";
    const std::string idTransport = publier(transport);
    ProfilLookDonnees experimental = lookRgb();
    experimental.recette = "rgb-experimental-internal-first-v1";
    const std::string idExperimental = publier(experimental);
    ProfilLookDonnees reglees = lookRgb(testlook::tableChaude(), kRecetteRgbReglages);
    reglees.parametresNatifs = R"({"attributs":{"Contrast2012":"20"},"autres":[],"courbes":{}})";
    // The cached settings must equal the translation of the native parameters, otherwise the JSON
    // reader rejects the look. They are derived here rather than typed in, so the two cannot drift
    // apart.
    DevelopParams traduits;
    ASSERT_TRUE(traduireInterieursRgb(reglees.parametresNatifs, &traduits, nullptr));
    reglees.reglagesCaches = toJson(traduits);
    const std::string idReglees = publier(reglees);
    const fs::path fichierRgb = tmp.path() / "rgb.json";
    // The same valid RGB content as the accepted operator look, but reached by path. The refusal
    // can then only come from the missing content id.
    testres::writeFile(fichierRgb, ecrireJsonRgb(lookRgb()));

    DevelopParams sigmoid = reglages(operateur);
    sigmoid.renderCurveMode = 1;
    DevelopParams quatreVingtDixNeuf = reglages(idExperimental);
    quatreVingtDixNeuf.profilLookIntensite = 99;
    struct Case {
        const char* what;
        DevelopParams p;
        const char* error;
    };
    const Case cases[] = {
        {"operator at v9", reglages(operateur), ""},
        {"operator at v10", reglages(operateur, 10), ""},
        {"operator at v7", reglages(operateur, 7), "Recette RGB limitée au rendu v8 ou v9 Standard SDR"},
        {"sigmoid curve", sigmoid, "Recette RGB limitée au rendu v8 ou v9 Standard SDR"},
        {"by file path", reglages(fichierRgb.string()), "Le profil RGB exige une identité immuable par contenu"},
        {"transport", reglages(idTransport), "Composition interne du Look RGB non qualifiée, rendu strict refusé"},
        {"experimental without bench", reglages(idExperimental),
         "Composition expérimentale réservée à une copie de banc vérifiée"},
        {"hidden settings", reglages(idReglees), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LookPrepare r = preparerLook(c.p, store, nullptr, {});
        EXPECT_EQ(r.erreur, c.error);
        // A refused recipe still hands back its loaded profile next to the error. Callers must
        // look at the error, since a non-null profil does not mean the look can be applied.
        ASSERT_NE(r.profil, nullptr);
        EXPECT_EQ(r.profil->typeTable, 1u);
    }
    const LookPrepare r = preparerLook(reglages(idReglees), store, nullptr, {});
    // The native "Contrast2012":"20" travels through the hidden settings into the composed
    // contrast, while the table itself is applied at full dose.
    EXPECT_EQ(r.reglagesComposes.contrast, 20);
    EXPECT_EQ(r.dose.appliquee, 1);

    // A bench folder that verifies nothing keeps its refusal.
    const ContexteBancRgb banc(tmp.path() / "banc");
    // The look exists in store, but with a bench passed the message is the one charger gives for
    // an empty root, so store did not serve as a fallback.
    const LookPrepare b = preparerLook(quatreVingtDixNeuf, store, &banc, {});
    EXPECT_EQ(b.erreur, "Identifiant ou racine de profil immuable invalide");  // it has no store
}

TEST_F(RgbLookPreparation, RenderAppliesTheStoreLook) {
    const std::string id = publier(lookRgb());
    ImageBuffer src;
    src.width = 3;
    src.height = 2;
    // 3 x 2 pixels of 3 channels make 18 samples, all equal. On a neutral image any gap between
    // red and blue in the output must come from the table.
    src.pixels.assign(18, 20000);
    const DevelopParams sans = reglages("");
    DevelopParams avec = reglages(id);
    avec.profilLookIntensite = 100;
    const LookPrepare prep = preparerLook(avec, store, nullptr, {});
    ASSERT_EQ(prep.erreur, "");
    const RenderOutput a = render(src, sans, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    const RenderOutput b = render(src, avec, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &prep);
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(a.rgb[0], a.rgb[2]);
    EXPECT_GT(int(b.rgb[0]), int(b.rgb[2]) + 10);  // the warming table was applied

    // Zero amount still goes through the table (clipping) but changes no grey.
    avec.profilLookIntensite = 0;
    // Prepared again because the amount changed: the earlier preparation belongs to the settings
    // at 100.
    const LookPrepare zero = preparerLook(avec, store, nullptr, {});
    const RenderOutput c = render(src, avec, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &zero);
    ASSERT_EQ(c.error, "");
    EXPECT_NEAR(c.rgb[0], a.rgb[0], 1);
}

TEST_F(RgbLookPreparation, RestoredResourcesServeTheirLookUntilTheyChange) {
    testres::RecoverySet set(tmp.path());
    const std::string id = set.addLook(ecrireJsonRgb(lookRgb()));
    // The look is added before the set is sealed, and the set is sealed before it is opened as
    // resources.
    set.seal();
    std::string catalogue = (set.dir / "catalogue.vtcat").string(), err;
    const auto ressources = resources::CatalogResources::openForCatalog(&catalogue, &err);
    ASSERT_TRUE(ressources) << err;
    DevelopParams p = reglages(id);
    lierRessourcesCatalogue(&p, ressources, 5, "");
    // With an empty store root, the look can only be served by the resources bound to the
    // settings.
    const LookPrepare prep = preparerLook(p, ProfilLookStore(""), nullptr, {});
    ASSERT_EQ(prep.erreur, "");
    ASSERT_NE(prep.profil, nullptr);
    EXPECT_EQ(prep.cleRessources, ressources->manifestSha256 + ":" + std::to_string(prep.generation));
    EXPECT_TRUE(prep.conformeAuxRessources(p, &err)) << err;

    ImageBuffer src;
    src.width = 2;
    src.height = 2;
    src.pixels.assign(12, 20000);
    // Rendering works with this very preparation first, so the refusal below is due to the change
    // alone.
    EXPECT_EQ(render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &prep).error, "");

    // A resource file changes between preparation and render.
    testres::writeFile(set.dir / "autre", "x");
    // The altered file is not the look itself. Overwriting the identity read from disk with a
    // made-up one and reporting it through observe is enough to outdate the preparation.
    resources::StableFile change = resources::readStable(set.dir / "autre", 10);
    change.identity = "1:2:3:4:5:6:7";
    ressources->observe(set.dir / "autre", change);
    const RenderOutput r = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &prep);
    EXPECT_TRUE(r.rgb.empty());
    EXPECT_EQ(r.error, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_FALSE(prep.conformeAuxRessources(p, nullptr));
    ImageF32 image(2, 2);
    // Running the stages directly, without render around them, meets the same check and gives the
    // same message.
    EXPECT_FALSE(testrun::etagesSeuls(image, p, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, &prep, &err));
    EXPECT_EQ(err, "Ressource restaurée modifiée, nouvelle préparation requise");
    // The preparation is const and was free of errors when made, so erreurCourante and
    // estUtilisable have to consult the live resources rather than a stored result.
    std::string courante = prep.erreurCourante();
    EXPECT_EQ(courante, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_FALSE(prep.estUtilisable());
}

}  // namespace
}  // namespace vantorel::engine::looks

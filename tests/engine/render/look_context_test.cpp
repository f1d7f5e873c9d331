/*
 * Prepares look contexts from a few settings and checks the error, the immutable-identity flag and
 * the stored settings that come back. A context is then offered equal and altered settings to see
 * when it may be reused, and the default store directory is followed through changes of the
 * environment.
 */
#include "engine/render/look_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vantorel::engine::looks {
namespace {

TEST(LookContext, PreparationCases) {
    struct Case {
        const char* what;
        std::string lookId;
        bool needsResources;
        const char* error;
        bool immutable;
    };
    const Case cases[] = {
        {"no look", "", false, "", false},
        {"built-in name without a look of that name", "generique", false, "", false},
        {"content look", "look-sha256:" + std::string(64, 'a'), false, "Ressource Look immuable invalide", true},
        {"resources required but unbound", "", true, "Contexte de ressources restaurées obligatoire", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        p.profilLookId = c.lookId;
        p.hasCatalogResources = c.needsResources;
        p.exposure = 0.7;
        // The store directory is one that should not exist, so these cases end with a null
        // profile, while both stored settings still equal the input.
        const LookPrepare r = preparerLook(p, ProfilLookStore("/nonexistent"), nullptr, {});
        EXPECT_EQ(r.erreur, c.error);
        EXPECT_EQ(r.erreurCourante(), c.error);
        EXPECT_EQ(r.identiteImmuable, c.immutable);
        EXPECT_EQ(r.profil, nullptr);
        EXPECT_TRUE(r.reglagesSource == p);
        EXPECT_TRUE(r.reglagesComposes == p);
    }
}

TEST(LookContext, ReuseCheckNeedsTheSameSettings) {
    DevelopParams p;
    const LookPrepare r = preparerLook(p, ProfilLookStore(""), nullptr, {});
    std::string error;
    EXPECT_TRUE(r.conformeAuxRessources(p, &error));
    EXPECT_TRUE(error.empty());
    DevelopParams moved = p;
    // One changed field is enough for a refusal, and the error pointer may be null.
    moved.shadows = 1;
    EXPECT_FALSE(r.conformeAuxRessources(moved, &error));
    EXPECT_EQ(error, "Contexte Look préparé pour d'autres réglages");
    EXPECT_FALSE(r.conformeAuxRessources(moved, nullptr));
}

TEST(LookContext, DefaultStoreRoot) {
    // The value is copied because setenv may invalidate the pointer from getenv; later oldHome
    // serves just as a was-it-set flag.
    const char* oldHome = std::getenv("HOME");
    const std::string home = oldHome ? oldHome : "";
    unsetenv("ARL_LOOK_STORE_ROOT");
    setenv("HOME", "/maison", 1);
    EXPECT_EQ(ProfilLookStore::racineParDefaut(),
              std::filesystem::path("/maison/Library/Application Support/Ardelune Studio/look-store/v2"));
    // HOME is still /maison here, so this shows that the variable wins over it.
    setenv("ARL_LOOK_STORE_ROOT", "/ailleurs/looks", 1);
    EXPECT_EQ(ProfilLookStore::racineParDefaut(), std::filesystem::path("/ailleurs/looks"));
    unsetenv("ARL_LOOK_STORE_ROOT");
    setenv("HOME", "", 1);
    EXPECT_TRUE(ProfilLookStore::racineParDefaut().empty());
    if (oldHome) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace vantorel::engine::looks

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/catalog/resources/test_png.h"

namespace vantorel::resources {
namespace {

namespace fs = std::filesystem;
using testres::RecoverySet;
using testres::TempDir;
using testres::writeFile;

constexpr const char* kUnproven = "Original de la carte modifié ou provenance non prouvée";
constexpr const char* kDepthValue = "/Photos/Lib.vtcat.profondeur/7-0123456789abcdef.png";

void touchLookup(const fs::path& p, long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A set with three colour tables, one depth map owned by photo 7 (whose
// original lives in the test folder) and one look file.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        original = t.path() / "photos" / "a.raw";
        writeFile(original, "raw photo content");
        for (const auto& [value, bytes] : {std::pair<std::string, std::string>{"A", testpng::identityHald(2)},
                                           {"B", testpng::identityHald(2, 0)},
                                           {"C", testpng::identityHald(3)}}) {
            const std::string key = set.addResource("clut", bytes);
            set.addClutUse(key, value);
            clutFiles[value] = set.dir / ("external-resources/clut-" + key.substr(5) + ".png");
        }
        depthBytes = testpng::greyPng16(2, 2, {0, 100, 60000, 65535}, {2});
        const std::string depthKey = set.addResource("depth", depthBytes);
        depthFile = set.dir / ("external-resources/depth-" + depthKey.substr(6) + ".png");
        set.addDepthUse(depthKey, kDepthValue, 7, sha256("raw photo content"));
        set.addDepthUse(depthKey, kDepthValue, 7, sha256("raw photo content"), "/atmosphere/carte");
        lookId = set.addLook("{\"nom\":\"look\"}");
        set.binding["sourceOriginalRoot"] = "/Volumes/Photos";
    }

    std::shared_ptr<const CatalogResources> open() {
        set.seal();
        std::string path = set.dir.string();
        std::string error;
        auto b = CatalogResources::openForCatalog(&path, &error);
        EXPECT_TRUE(b) << error;
        return b;
    }

    TempDir t;
    RecoverySet set{t.path()};
    fs::path original;
    std::map<std::string, fs::path> clutFiles;
    std::string depthBytes;
    fs::path depthFile;
    std::string lookId;
};

TEST_F(LookupTest, ClutIsVerifiedAndCachedForTwoResources) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_FALSE(b->clut("Z", &error));
    EXPECT_EQ(error, "CLUT absente de la fermeture restaurée");

    const auto a1 = b->clut("A", &error);
    ASSERT_TRUE(a1) << error;
    EXPECT_EQ(a1->size, 4u);
    EXPECT_TRUE(b->ownsClut("A", a1));
    EXPECT_FALSE(b->ownsClut("B", a1));
    EXPECT_FALSE(b->ownsClut("A", std::make_shared<engine::Clut3D>(*a1)));  // equal, but not handed out

    const auto bTable = b->clut("B", &error);
    ASSERT_TRUE(bTable) << error;
    EXPECT_EQ(b->clut("A", &error), a1);  // one other resource in between: still cached
    ASSERT_TRUE(b->clut("B", &error));
    ASSERT_TRUE(b->clut("C", &error));
    const auto a2 = b->clut("A", &error);  // two others retained since: decoded again
    ASSERT_TRUE(a2) << error;
    EXPECT_NE(a2, a1);
    EXPECT_EQ(*a2, *a1);
    EXPECT_TRUE(b->ownsClut("A", a1));  // both handed-out tables still alive and confirmed
    EXPECT_TRUE(b->ownsClut("A", a2));

    // Touching the file grows the generation and forgets what was handed out.
    touchLookup(clutFiles["A"], 1000000000);
    EXPECT_EQ(b->generation(), 1u);
    EXPECT_FALSE(b->ownsClut("A", a2));

    // Rewritten with other bytes: refused at the next lookup.
    writeFile(clutFiles["A"], testpng::identityHald(2) + "x");
    EXPECT_FALSE(b->clut("A", &error));
    EXPECT_EQ(error, "Ressource restaurée absente ou altérée");
    fs::remove(clutFiles["A"]);
    EXPECT_FALSE(b->clut("A", &error));
    EXPECT_EQ(error, "Lien ou ressource restaurée absente");
}

TEST_F(LookupTest, RetainKeepsTheTwoMostRecent) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    const auto a = b->clut("A", &error);
    const auto bb = b->clut("B", &error);
    const auto c = b->clut("C", &error);
    ASSERT_TRUE(a && bb && c) << error;
    // A was pushed out by B and C; B and C stay decoded. A hit does not
    // change the order: only retaining does.
    EXPECT_EQ(b->clut("C", &error), c);
    EXPECT_EQ(b->clut("B", &error), bb);
    const auto a2 = b->clut("A", &error);  // decoded and retained: A, C
    EXPECT_NE(a2, a);
    b->retain(b->resolutions.at("clut:C"), CatalogResources::Cached{c, nullptr});  // C, A
    EXPECT_NE(b->clut("B", &error), bb);                                           // B, C
    EXPECT_EQ(b->clut("C", &error), c);
    EXPECT_NE(b->clut("A", &error), a2);
}

TEST_F(LookupTest, DepthIsHandedOutOnlyToItsProvenOwner) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_FALSE(b->depth("/other.png", "", 7, original.string(), &error));
    EXPECT_EQ(error, "Carte absente de la fermeture restaurée");

    struct Case {
        const char* name;
        int64_t photoId;
        std::string original;
        std::string expected;
        const char* message;
    } refusals[] = {
        {"relative original", 7, "photos/a.raw", "", kUnproven},
        {"photo no owner names", 8, original.string(), "", kUnproven},
        {"missing original", 7, (t.path() / "none.raw").string(), "", "Ressource absente ou lien refusé"},
        {"other fingerprint", 7, original.string(), "0000000000000000", "Empreinte de carte restaurée différente"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(b->depth(kDepthValue, c.expected, c.photoId, c.original, &error));
        EXPECT_EQ(error, c.message);
    }

    const std::string withDots = (t.path() / "photos" / "." / "a.raw").string();
    const auto map = b->depth(kDepthValue, fnv64(depthBytes), 7, withDots, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->largeur, 2);
    EXPECT_EQ(map->profondeurs[2], 60000.0f / 65535.0f);
    EXPECT_EQ(map->empreinte, fnv64(depthBytes));
    EXPECT_EQ(b->depth(kDepthValue, "", 7, original.string(), &error), map);  // no fingerprint: not compared

    const uint64_t g = b->generation();
    EXPECT_EQ(b->cachedDepth(kDepthValue, "", 7, original.string()), map);
    EXPECT_EQ(b->cachedDepth(kDepthValue, map->empreinte, 7, withDots), map);
    EXPECT_FALSE(b->cachedDepth(kDepthValue, "ffffffffffffffff", 7, original.string()));
    EXPECT_FALSE(b->cachedDepth(kDepthValue, "", 8, original.string()));
    EXPECT_TRUE(b->ownsDepth(kDepthValue, 7, original.string(), map, g));
    EXPECT_FALSE(b->ownsDepth(kDepthValue, 7, original.string(), map, g + 1));
    EXPECT_FALSE(b->ownsDepth(kDepthValue, 7, original.string(),
                              std::make_shared<engine::ops::CarteFlou>(*map), g));

    // The original is touched: nothing handed out before holds any more.
    touchLookup(original, 1000000000);
    EXPECT_FALSE(b->cachedDepth(kDepthValue, "", 7, original.string()));
    EXPECT_FALSE(b->ownsDepth(kDepthValue, 7, original.string(), map, b->generation()));

    // Same content again: handed out anew. Changed content: refused.
    EXPECT_TRUE(b->depth(kDepthValue, "", 7, original.string(), &error)) << error;
    writeFile(original, "retouched photo content");
    EXPECT_FALSE(b->depth(kDepthValue, "", 7, original.string(), &error));
    EXPECT_EQ(error, kUnproven);
}

TEST_F(LookupTest, DamagedDepthFileIsRefused) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    fs::remove(depthFile);
    fs::create_symlink(t.path() / "elsewhere.png", depthFile);
    writeFile(t.path() / "elsewhere.png", depthBytes);
    EXPECT_FALSE(b->depth(kDepthValue, "", 7, original.string(), &error));
    EXPECT_EQ(error, "Lien ou ressource restaurée absente");
}

TEST_F(LookupTest, SealRefusesChangedIdentityOrGeneration) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    const auto map = b->depth(kDepthValue, "", 7, original.string(), &error);
    ASSERT_TRUE(map) << error;
    const StableFile f = fingerprint(original);
    const uint64_t g = b->generation();
    EXPECT_TRUE(b->sealDepth(kDepthValue, 7, original.string(), f, map, g, &error)) << error;

    StableFile otherIdentity = f;
    otherIdentity.identity = "0:0:0:0:0:0:0";
    EXPECT_FALSE(b->sealDepth(kDepthValue, 7, original.string(), otherIdentity, map, g, &error));
    EXPECT_EQ(error, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_FALSE(b->sealDepth(kDepthValue, 7, original.string(), f, map, g + 1, &error));
    EXPECT_EQ(error, kUnproven);
    EXPECT_FALSE(b->sealDepth(kDepthValue, 7, original.string(), f, nullptr, g, &error));
    EXPECT_EQ(error, kUnproven);
}

TEST_F(LookupTest, ContradictingOwnersProveNothing) {
    set.addDepthUse(set.binding["externalResources"][3]["key"], kDepthValue, 7, std::string(64, 'f'),
                    "/lumiereProfondeur/carte");
    const auto b = open();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->committedOwnerSha256(kDepthValue, 7), "");
    EXPECT_TRUE(b->protectsDepth(kDepthValue, 7));
    std::string error;
    EXPECT_FALSE(b->depth(kDepthValue, "", 7, original.string(), &error));
    EXPECT_EQ(error, kUnproven);
}

TEST_F(LookupTest, CommittedFactsAndPaths) {
    const auto b = open();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->committedOwnerSha256(kDepthValue, 7), sha256("raw photo content"));
    EXPECT_EQ(b->committedOwnerSha256(kDepthValue, 8), "");
    EXPECT_EQ(b->committedOwnerSha256("/x.png", 7), "");
    EXPECT_TRUE(b->protectsDepth(kDepthValue, 7));
    EXPECT_FALSE(b->protectsDepth(kDepthValue, 8));
    EXPECT_EQ(b->committedSha256("depth", kDepthValue), sha256(depthBytes));
    EXPECT_EQ(b->committedSha256("clut", kDepthValue), "");
    EXPECT_EQ(b->resourcePath("depth", kDepthValue), (fs::path(b->root) / depthFile.lexically_relative(set.dir)).string());
    EXPECT_EQ(b->resourcePath("clut", "none"), "");

    struct Case {
        const char* stored;
        const char* resolved;
    } cases[] = {{"photos/a.raw", "/Volumes/Photos/photos/a.raw"},
                 {"/abs/a.raw", "/abs/a.raw"},
                 {"", ""},
                 {"photos/../../etc/passwd", ""},
                 {"./a.raw", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(b->resolveOriginal(c.stored), c.resolved);
    }
}

TEST_F(LookupTest, ResolveOriginalWithoutRootGivesNothing) {
    set.binding["sourceOriginalRoot"] = "";
    const auto b = open();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->resolveOriginal("photos/a.raw"), "");
    EXPECT_EQ(b->resolveOriginal("/abs/a.raw"), "/abs/a.raw");
}

TEST_F(LookupTest, LookFiles) {
    const auto b = open();
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_TRUE(b->containsCommittedLook(lookId));
    EXPECT_FALSE(b->containsCommittedLook("look-sha256:" + std::string(64, '0')));
    EXPECT_TRUE(b->observeLook("ardelune", &error));  // no prefix: nothing read
    EXPECT_TRUE(b->observeLook("look-sha256:short", &error));
    EXPECT_TRUE(b->observeLook(lookId, &error)) << error;

    const fs::path file = set.dir / "look-resources" / (lookId.substr(12) + ".json");
    writeFile(file, "{\"nom\":\"autre\"}");
    EXPECT_FALSE(b->observeLook(lookId, &error));
    EXPECT_EQ(error, "Identité Look restaurée différente");
    EXPECT_GT(b->generation(), 0u);
}

// Lookups from several threads at once: each gets a verified result and the
// shared caches stay consistent (run under the sanitizers too).
TEST_F(LookupTest, ConcurrentLookups) {
    const auto b = open();
    ASSERT_TRUE(b);
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 25; ++k) {
                std::string error;
                const char* value = (k + i) % 3 == 0 ? "A" : ((k + i) % 3 == 1 ? "B" : "C");
                const auto table = b->clut(value, &error);
                const auto map = b->depth(kDepthValue, "", 7, original.string(), &error);
                if (!table || !map || !b->ownsClut(value, table)) ++failures[i];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(failures[i], 0) << i;
    EXPECT_EQ(b->generation(), 0u);
}

}  // namespace
}  // namespace vantorel::resources

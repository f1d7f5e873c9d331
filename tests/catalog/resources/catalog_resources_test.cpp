/*
 * Checks how a restored catalogue set is opened, refused, validated and watched for changes.
 * BindingTest builds a small set in a temporary folder, describes it in a JSON binding and seals
 * it; openSetAt then runs the opening and keeps its three results together. Refusal tests either
 * change files after sealing or change the JSON before it, since sealing makes the marker agree
 * with the binding as it stands at that moment. Exact messages are compared because they tell
 * which check answered. The later tests keep one binding open and alter the set under it.
 */
#include "catalog/resources/catalog_resources.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "tests/catalog/resources/resources_fixture.h"
#include "tests/catalog/resources/test_png.h"

namespace vantorel::resources {
namespace {

namespace fs = std::filesystem;
using testres::json;
using testres::RecoverySet;
using testres::TempDir;
using testres::writeFile;

// Results of one opening. A null binding has two meanings, told apart by error: empty for an
// ordinary catalogue, a message for a refused set. The path is the value after the call, because a
// successful opening rewrites it.
struct OpenedSet {
    std::shared_ptr<const CatalogResources> binding;
    std::string error;
    std::string path;
};

OpenedSet openSetAt(const fs::path& p) {
    OpenedSet o;
    o.path = p.string();
    // The text planted here makes a later comparison with "" meaningful: it holds only if the
    // opening cleared the error itself.
    o.error = "stale";
    o.binding = CatalogResources::openForCatalog(&o.path, &o.error);
    return o;
}

// Sets a file's modification time: its identity changes, its content not.
void touchBinding(const fs::path& p, long seconds) {
    // Access and modification time get the same whole second. A fixed second, not the current
    // time, makes two successive calls differ whatever the clock resolution of the file system.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // ASSERT_EQ leaves only this helper when it fails; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A sealed set with one table and one depth map in use.
class BindingTest : public ::testing::Test {
protected:
    // The order of the calls matters to the tests below: they edit externalResources[0] and
    // occurrences[0] as the table and its use, and occurrences[1] as the depth map's use, the one
    // that carries an owner.
    void SetUp() override {
        clutKey = set.addResource("clut", testpng::identityHald(2));
        set.addClutUse(clutKey, "Fuji Provia");
        depthKey = set.addResource("depth", testpng::greyPng16(2, 1, {0, 65535}));
        set.addDepthUse(depthKey, "/photos/a.vtcat.profondeur/1-00.png", 1, std::string(64, 'e'));
        lookId = set.addLook("{\"look\":1}");
    }

    // Seals the set as it stands and expects the opening to fail with message.
    void expectRefused(const std::string& message) {
        // Sealing comes after the test's edit, so the marker matches the edited binding and the
        // refusal comes from the content check, not from a marker mismatch.
        set.seal();
        const OpenedSet o = openSetAt(set.dir / "catalogue.vtcat");
        EXPECT_FALSE(o.binding);
        EXPECT_EQ(o.error, message);
    }

    // Must stay declared before set, which is built from its path; members are destroyed in
    // reverse order, so the folder also outlives the set.
    TempDir t;
    RecoverySet set{t.path()};
    std::string clutKey, depthKey, lookId;
};

// The innermost folder whose name ends in .ar-recovery wins: of /x.ar-recovery/b.ar-recovery/c the
// result is /x.ar-recovery/b.ar-recovery. A path without such a folder gives an empty path.
TEST(CatalogResourcesFind, RecoverySetOfAPath) {
    EXPECT_EQ(findRecoverySet("/a/Lib.ar-recovery/catalogue.vtcat"), fs::path("/a/Lib.ar-recovery"));
    EXPECT_EQ(findRecoverySet("/a/Lib.ar-recovery"), fs::path("/a/Lib.ar-recovery"));
    EXPECT_EQ(findRecoverySet("/x.ar-recovery/b.ar-recovery/c"), fs::path("/x.ar-recovery/b.ar-recovery"));
    EXPECT_EQ(findRecoverySet("/a/Lib.vtcat"), fs::path());
    EXPECT_EQ(findRecoverySet("rel/a.vtcat"), fs::path());
}

// A path outside any set is not a failure: the binding is null, the error is emptied and the path
// stays as it was given.
TEST(CatalogResourcesOpen, OrdinaryCataloguesYieldNothingWithoutError) {
    TempDir t;
    writeFile(t.path() / "Lib.vtcat", "x");
    OpenedSet o = openSetAt(t.path() / "Lib.vtcat");
    EXPECT_FALSE(o.binding);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.path, (t.path() / "Lib.vtcat").string());

    // Canonicalisation fails on a link loop: still an ordinary path.
    fs::create_symlink("loop", t.path() / "loop");
    o = openSetAt(t.path() / "loop" / "Lib.vtcat");
    EXPECT_FALSE(o.binding);
    EXPECT_EQ(o.error, "");
}

TEST_F(BindingTest, OpensBySetFolderOrItsCatalogue) {
    set.seal();
    // The folder, its catalogue and a spelling with a "." step must all end at the same canonical
    // catalogue path, which replaces the path passed in.
    for (const fs::path& p : {set.dir, set.dir / "catalogue.vtcat", set.dir / "." / "catalogue.vtcat"}) {
        SCOPED_TRACE(p.string());
        const OpenedSet o = openSetAt(p);
        ASSERT_TRUE(o.binding) << o.error;
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.path, (fs::canonical(set.dir) / "catalogue.vtcat").string());
        EXPECT_EQ(o.binding->root, fs::canonical(set.dir).string());
        // Both digests are those of the raw file bytes, so reformatting the JSON without changing
        // its meaning would still change them.
        EXPECT_EQ(o.binding->manifestSha256, sha256(testres::readFile(set.dir / "ressources-liaison.json")));
        EXPECT_EQ(o.binding->completeSha256, sha256(testres::readFile(set.dir / "COMPLETE")));
        EXPECT_EQ(o.binding->entries.size(), 2u);
        // Resolutions are looked up by type and used value, here "clut:Fuji Provia", and give the
        // content key "clut:" plus digest.
        EXPECT_EQ(o.binding->resolutions.at("clut:Fuji Provia"), clutKey);
        EXPECT_EQ(o.binding->owners.at("/photos/a.vtcat.profondeur/1-00.png").at(0).photoId, 1);
        EXPECT_TRUE(o.binding->containsCommittedLook(lookId));
        // Reading the files during the opening counts as no change; counting starts from what was
        // read then.
        EXPECT_EQ(o.binding->generation(), 0u);
    }
}

TEST_F(BindingTest, RefusesIrregularSetsAndNames) {
    set.seal();
    // The file exists inside a properly sealed set, so its name alone is the reason for the
    // refusal.
    writeFile(set.dir / "autre.vtcat", "x");
    OpenedSet o = openSetAt(set.dir / "autre.vtcat");
    EXPECT_FALSE(o.binding);
    EXPECT_EQ(o.error, "Nom de catalogue restauré non reconnu");

    // A link loop inside a set: canonicalisation fails below the set.
    fs::create_symlink("loop", set.dir / "loop");
    // The same loop outside a set is an ordinary path without error. Here the path names a set, so
    // the failure must be reported.
    o = openSetAt(set.dir / "loop" / "catalogue.vtcat");
    EXPECT_FALSE(o.binding);
    EXPECT_EQ(o.error, "Ensemble restauré absent ou irrégulier");

    // A file, not a folder, named like a set.
    writeFile(t.path() / "Faux.ar-recovery", "x");
    o = openSetAt(t.path() / "Faux.ar-recovery");
    EXPECT_FALSE(o.binding);
    EXPECT_EQ(o.error, "Ensemble restauré absent ou irrégulier");
}

// Each case damages a freshly sealed copy, because the damage is done to files and is not undone.
TEST_F(BindingTest, RefusesDamagedMarkerAndBinding) {
    struct Case {
        const char* name;
        std::function<void(RecoverySet&)> damage;
        std::string message;
    } cases[] = {
        {"marker missing", [](RecoverySet& s) { fs::remove(s.dir / "COMPLETE"); },
         "Lien ou ressource restaurée absente"},
        {"marker is a link",
         [](RecoverySet& s) {
             // The link leads to the genuine marker bytes, so the case fails because of the link
             // and not because of the content.
             fs::rename(s.dir / "COMPLETE", s.dir / "COMPLETE.real");
             fs::create_symlink("COMPLETE.real", s.dir / "COMPLETE");
         },
         "Lien ou ressource restaurée absente"},
        {"marker of 4097 bytes", [](RecoverySet& s) { writeFile(s.dir / "COMPLETE", std::string(4097, ' ')); },
         "Ressource irrégulière, trop grande ou modifiée pendant sa lecture"},
        {"binding edited after the marker",
         [](RecoverySet& s) {
             // Changing one letter's case keeps the length and the JSON syntax, so only the digest
             // held by the marker can reveal the edit.
             std::string text = testres::readFile(s.dir / "ressources-liaison.json");
             text[text.find("Fuji Provia")] = 'f';
             writeFile(s.dir / "ressources-liaison.json", text);
         },
         "Contexte restauré incomplet ou incohérent"},
        {"binding missing", [](RecoverySet& s) { fs::remove(s.dir / "ressources-liaison.json"); },
         "Lien ou ressource restaurée absente"},
        {"catalogue missing", [](RecoverySet& s) { fs::remove(s.dir / "catalogue.vtcat"); },
         "Lien ou ressource restaurée absente"},
        {"look file missing",
         [](RecoverySet& s) { fs::remove_all(s.dir / "look-resources"); }, "Ressource absente ou lien refusé"},
        {"marker not JSON", [](RecoverySet& s) { writeFile(s.dir / "COMPLETE", "COMPLETE"); },
         "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
         "invalid literal; last read: 'C'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        RecoverySet s(fresh.path());
        // Copying the JSON is not enough: the files it names must exist in the new set too, or a
        // case could fail for a reason other than its own damage.
        s.binding = set.binding;
        for (const auto& e : set.binding["externalResources"])
            writeFile(s.dir / e["file"].get<std::string>(),
                      testres::readFile(set.dir / e["file"].get<std::string>()));
        // Overwriting keeps the copy from throwing if the fresh set already has a file of the same
        // name.
        fs::copy(set.dir / "look-resources", s.dir / "look-resources", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        s.seal();
        // Damage must follow sealing; done earlier, an edited binding would be sealed as it is and
        // agree with its marker.
        c.damage(s);
        const OpenedSet o = openSetAt(s.dir);
        EXPECT_FALSE(o.binding);
        EXPECT_EQ(o.error, c.message);
    }
}

TEST_F(BindingTest, RefusesInconsistentBindingContent) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::string message;
    } cases[] = {
        {"complete false", [](json& b) { b["complete"] = false; }, "Contexte restauré incomplet ou incohérent"},
        {"other format", [](json& b) { b["format"] = "ardelune-resource-context-v2"; },
         "Contexte restauré incomplet ou incohérent"},
        {"key not type:sha256", [](json& b) { b["externalResources"][0]["key"] = "clut:x"; },
         "Table de ressources restaurées invalide"},
        {"file differs by one character",
         [](json& b) {
             // Turns ".png" into ".pnG". The file name has to be exactly the one that follows from
             // type and digest, letter case included.
             std::string f = b["externalResources"][0]["file"];
             f.back() = 'G';
             b["externalResources"][0]["file"] = f;
         },
         "Table de ressources restaurées invalide"},
        {"unknown type", [](json& b) { b["externalResources"][0]["type"] = "look"; },
         "Table de ressources restaurées invalide"},
        {"bytes above 2 MiB", [](json& b) { b["externalResources"][0]["bytes"] = 2097153; },
         "Table de ressources restaurées invalide"},
        {"duplicate entry", [](json& b) { b["externalResources"].push_back(b["externalResources"][0]); },
         "Table de ressources restaurées invalide"},
        {"bytes as text", [](json& b) { b["externalResources"][0]["bytes"] = "12"; },
         "[json.exception.type_error.302] type must be number, but is string"},
        {"occurrence of no entry", [](json& b) { b["occurrences"][0]["key"] = "clut:" + std::string(64, '0'); },
         "Occurrence restaurée sans contenu"},
        {"unknown pointer", [](json& b) { b["occurrences"][0]["pointer"] = "/grain/clut"; },
         "Pointeur restauré inconnu"},
        {"table used as a depth map", [](json& b) { b["occurrences"][0]["pointer"] = "/atmosphere/carte"; },
         "Type de contenu restauré différent"},
        {"one value, two tables",
         [](json& b) {
             // The added entry is well formed and has an occurrence of its own, so what remains
             // wrong is that "Fuji Provia" now leads to two different keys.
             const std::string sha(64, '1');
             b["externalResources"].push_back({{"key", "clut:" + sha},
                                               {"type", "clut"},
                                               {"sha256", sha},
                                               {"file", "external-resources/clut-" + sha + ".png"},
                                               {"bytes", 10}});
             b["occurrences"].push_back({{"key", "clut:" + sha}, {"pointer", "/filmSim/clut"}, {"value", "Fuji Provia"}});
         },
         "Résolutions restaurées contradictoires"},
        {"entry without occurrence", [](json& b) { b["occurrences"].erase(0); }, "Contenu restauré sans occurrence"},
        {"owner without photoId", [](json& b) { b["occurrences"][1]["owner"].erase("photoId"); },
         "[json.exception.out_of_range.403] key 'photoId' not found"},
        {"relative original root", [](json& b) { b["sourceOriginalRoot"] = "photos"; },
         "Original de la carte modifié ou provenance non prouvée"},
        {"original root not normal", [](json& b) { b["sourceOriginalRoot"] = "/photos//2024"; },
         "Original de la carte modifié ou provenance non prouvée"},
        {"look id leaving its folder",
         [](json& b) {
             // What follows "look-sha256:" becomes a file name under look-resources, so ".." steps
             // in it would lead out of that folder.
             b["archiveProof"]["resources"].push_back(
                 {{"id", "look-sha256:../../../../../../../../../../../../../../../../../../etc/passwd"},
                  {"sha256", "x"}});
         },
         "Chemin relatif de ressource invalide"},
    };
    // Each edit changes set.binding in place, so every case starts again from this copy. One set
    // folder is enough here because expectRefused seals it anew each time.
    const json original = set.binding;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.binding = original;
        c.edit(set.binding);
        expectRefused(c.message);
    }
}

// Counterparts of the refusals above: 2 * 1024 * 1024 = 2097152 bytes pass where 2097153 do not.
// The real table is an 8 x 8 image and far smaller, so opening looks at the declared size without
// comparing it with the file.
TEST_F(BindingTest, AcceptsBoundaryValues) {
    const json original = set.binding;
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
    } cases[] = {
        {"bytes exactly 2 MiB", [](json& b) { b["externalResources"][0]["bytes"] = 2097152; }},
        {"same table used twice", [](json& b) { b["occurrences"].push_back(b["occurrences"][0]); }},
        {"absolute original root", [](json& b) { b["sourceOriginalRoot"] = "/Volumes/Photos"; }},
        {"no original root", [](json& b) { b.erase("sourceOriginalRoot"); }},
        {"built-in look proof", [](json& b) {
             b["archiveProof"]["resources"].push_back({{"id", "ardelune"}, {"sha256", "x"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.binding = original;
        c.edit(set.binding);
        set.seal();
        const OpenedSet o = openSetAt(set.dir);
        EXPECT_TRUE(o.binding) << o.error;
    }
    // Opens the set as the last case sealed it; a case added at the end that sets
    // sourceOriginalRoot would change this result.
    EXPECT_EQ(openSetAt(set.dir).binding->sourceOriginalRoot, "");
}

// The counter moves when generation() is called: it compares the observed files with their last
// known identities, adds one for a difference and takes the new identity as reference. That is why
// a second call without a change returns the same number.
TEST_F(BindingTest, GenerationCountsChangesOfObservedFiles) {
    set.seal();
    const auto b = openSetAt(set.dir).binding;
    ASSERT_TRUE(b);
    // substr(12) drops the 12 characters of "look-sha256:" and leaves the digest that names the
    // file.
    const fs::path look = set.dir / "look-resources" / (lookId.substr(12) + ".json");
    EXPECT_EQ(b->generation(), 0u);
    touchBinding(look, 1000000000);
    EXPECT_EQ(b->generation(), 1u);
    EXPECT_EQ(b->generation(), 1u);
    touchBinding(look, 1000000001);
    EXPECT_EQ(b->generation(), 2u);
    fs::remove(look);  // gone: "absent", one more change
    EXPECT_EQ(b->generation(), 3u);
    // The same bytes as before still count as a change, since the file goes from absent to
    // present.
    writeFile(look, "{\"look\":1}");
    EXPECT_EQ(b->generation(), 4u);

    // A file never read is not tracked; observe() of a new identity counts.
    writeFile(set.dir / "other", "x");
    EXPECT_EQ(b->generation(), 4u);
    // The first observation of a path only records its identity, so the count stays at 4.
    b->observe(set.dir / "other", readStable(set.dir / "other", 10));
    EXPECT_EQ(b->generation(), 4u);
    StableFile changed = readStable(set.dir / "other", 10);
    // An invented identity in the usual form of seven fields, which the real file cannot be
    // expected to have.
    changed.identity = "1:2:3:4:5:6:7";
    b->observe(set.dir / "other", changed);
    // From 4, observing the invented identity gives 5; generation() then finds the real identity
    // on disk, which differs from the invented one, and gives 6.
    EXPECT_EQ(b->generation(), 6u);  // the observe, then the real file differing again
}

TEST_F(BindingTest, ValidatesMetadataAndContents) {
    // The id "ardelune" without a digest prefix stands for the file builtin-ardelune.json, whose
    // content must match the sha256 given here.
    set.binding["archiveProof"]["resources"].push_back({{"id", "ardelune"}, {"sha256", sha256("builtin")}});
    writeFile(set.dir / "look-resources" / "builtin-ardelune.json", "builtin");
    set.seal();
    const auto b = openSetAt(set.dir).binding;
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_TRUE(b->validateMetadata(&error)) << error;
    EXPECT_TRUE(b->validateAllContents(&error)) << error;

    const std::string resource = set.binding["externalResources"][0]["file"];
    const std::string keep = testres::readFile(set.dir / resource);
    writeFile(set.dir / resource, keep + "x");
    EXPECT_FALSE(b->validateAllContents(&error));
    EXPECT_EQ(error, "Ressource restaurée absente ou altérée");
    // The table is put back before the look is changed, so that the next failure has a single
    // cause.
    writeFile(set.dir / resource, keep);

    writeFile(set.dir / "look-resources" / "builtin-ardelune.json", "changed");
    EXPECT_FALSE(b->validateAllContents(&error));
    EXPECT_EQ(error, "Identité Look restaurée différente");

    // A trailing space leaves the JSON valid, so this fails only because the bytes are compared,
    // not the parsed values.
    writeFile(set.dir / "COMPLETE", testres::readFile(set.dir / "COMPLETE") + " ");
    EXPECT_FALSE(b->validateMetadata(&error));
    EXPECT_EQ(error, "Contexte restauré absent ou altéré");
    EXPECT_FALSE(b->validateAllContents(&error));
    // The built-in look is still altered at this point, yet the metadata message appears: the
    // metadata is checked before the contents.
    EXPECT_EQ(error, "Contexte restauré absent ou altéré");
}

TEST_F(BindingTest, WatchedFilesInOrder) {
    set.seal();
    const auto b = openSetAt(set.dir).binding;
    ASSERT_TRUE(b);
    const fs::path root(b->root);
    const std::vector<std::string> w = b->watchedFiles();
    // The list is the entries' files in the order of the entries, then four fixed names, then the
    // observed files sorted by path. The marker and the binding therefore occur twice, and the
    // comparison expects that.
    std::vector<std::string> expected;
    for (const auto& [key, entry] : b->entries) expected.push_back((root / entry.file).string());
    for (const char* name : {"external-resources", "look-resources", "ressources-liaison.json", "COMPLETE"})
        expected.push_back((root / name).string());
    // These three were read while opening. The catalogue and the two images are not among them, so
    // generation() does not follow them until they are observed.
    std::vector<std::string> observed = {(root / "COMPLETE").string(),
                                         (root / "look-resources" / (lookId.substr(12) + ".json")).string(),
                                         (root / "ressources-liaison.json").string()};
    std::sort(observed.begin(), observed.end());
    expected.insert(expected.end(), observed.begin(), observed.end());
    EXPECT_EQ(w, expected);
}

}  // namespace
}  // namespace vantorel::resources

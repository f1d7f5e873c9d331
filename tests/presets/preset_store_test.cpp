/*
 * Runs the preset store against real files in temporary folders and checks what it leaves on disk
 * as closely as what it returns. Two helpers feed the tests: one builds a preset in memory for
 * save and update, the other builds the text of a preset file so that a fixture can be placed
 * under a path the store would not choose. loadAll then lists the folder again, and its presets
 * and messages are compared with what went in. The later tests put the same calls under competing
 * threads and processes, and check the bounded reader of Lightroom files, the cache, long names
 * and a failed save. The camera rendering check is installed outside the store, so a test that
 * swaps it has to put it back.
 */
#include "presets/preset_store.h"
#include "presets/bounded_file.h"
#include "presets/utf8_text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/model/camera_rendering_check.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

namespace fs = std::filesystem;
using testsupport::DossierTemporaire;
using testsupport::ecrireTexte;
using testsupport::entrees;
using testsupport::lireTexte;
using testsupport::messages;

// The exposure doubles as a marker: tests that save the same name and group several times give
// each save its own value, and so can tell which one a file holds.
LightroomPreset storeTestPreset(const std::string& name, const std::string& group, double exposure = 0) {
    LightroomPreset p;
    p.name = name;
    p.group = group;
    p.params.exposure = exposure;
    return p;
}

// A valid preset file as the store writes it, for hand-made fixtures.
std::string storeTestFichier(const std::string& name, const std::string& group, double exposure = 0) {
    engine::DevelopParams params;
    params.exposure = exposure;
    nlohmann::json o;
    o["name"] = name;
    o["group"] = group;
    // The develop text is parsed before it is stored, so "params" becomes a nested object, as in a
    // saved file. Assigning the text itself would give a JSON string instead.
    o["params"] = nlohmann::json::parse(engine::toJson(params));
    return o.dump(2);
}

TEST(PresetStore, MissingRootGivesNothingAndSaveCreatesIt) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin() / "a" / "b");
    // Starts with old text so that the check below proves loadAll clears it. A root that does not
    // exist counts as an empty list, not as a failure.
    std::string erreur = "ancien";
    EXPECT_TRUE(store.loadAll(&erreur).empty());
    EXPECT_EQ(erreur, "");
    EXPECT_TRUE(store.update(storeTestPreset("P", ""), &erreur)) << erreur;
    EXPECT_TRUE(fs::is_regular_file(tmp.chemin() / "a" / "b" / "P.json"));
}

TEST(PresetStore, SanitizeFileName) {
    // Each slash, backslash or control byte (0x00 to 0x1f, and 0x7f) becomes one underscore, and
    // so does a leading dot: ".." gives "_." because only its first dot is replaced. Colons,
    // stars, question marks, spaces and accented letters stay. The case with a final NUL passes
    // its length, 7, because a plain C string would stop before that byte.
    const struct {
        std::string in, out;
    } cas[] = {
        {"", "preset"},
        {".cache", "_cache"},
        {"..", "_."},
        {"a/b\\c", "a_b_c"},
        {std::string("x\x01y\x1f\x7fz\0", 7), "x_y__z_"},
        {"Crépuscule: *?", "Crépuscule: *?"},
        {"  espaces  ", "  espaces  "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PresetStore::sanitizeFileName(c.in), c.out);
    }
}

TEST(PresetStore, FileFormatAndRoundTrip) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    LightroomPreset p = storeTestPreset("Nuit bleue", "Noir et blanc", 0.35);
    p.params.bwEnabled = true;
    p.params.master = {{0, 10}, {128, 140}, {255, 250}};
    p.params.profilLookId = "ardelune";
    p.report.mapped = {"Exposure2012", "Tint"};
    p.report.approximated = {"Look/Name (profil X non appliqué)"};
    p.report.ignored = {"Name"};
    // One entry is put in so that the empty list found after loading shows that the store left it
    // out, and not merely that there was nothing to write.
    p.masquesIAACalculer.push_back({0, 1, 2, 0, 1, 0});
    std::string erreur;
    ASSERT_TRUE(store.save(p, &erreur)) << erreur;

    const fs::path fichier = tmp.chemin() / "Noir et blanc" / "Nuit bleue.json";
    const std::string texte = lireTexte(fichier);
    // rfind with position 0 can only match at the very start, so this is a "starts with" test. It
    // fixes the key order (group, name, params) and the two-space indentation.
    EXPECT_EQ(texte.rfind("{\n  \"group\": \"Noir et blanc\",\n  \"name\": \"Nuit bleue\",\n  \"params\": {\n", 0), 0u)
        << texte;
    EXPECT_NE(texte.find("\"report\": {\n    \"approximated\": [\n      \"Look/Name (profil X non appliqué)\"\n"),
              std::string::npos);
    EXPECT_EQ(texte.back(), '\n');
    EXPECT_EQ(texte.find("\\u"), std::string::npos);  // non-ASCII written as is
    struct stat st {};
    ASSERT_EQ(::stat(fichier.c_str(), &st), 0);
    // The umask can only be read by setting it, so it is changed for a moment and put back on the
    // next line. With a mask of 022 the expected mode is 0644; a file left with the owner-only
    // mode of a private temporary file would fail here.
    const mode_t masque = ::umask(022);
    ::umask(masque);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~masque);

    const auto lus = store.loadAll(&erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].name, p.name);
    EXPECT_EQ(lus[0].group, p.group);
    EXPECT_EQ(lus[0].params, p.params);
    EXPECT_EQ(lus[0].report, p.report);
    EXPECT_TRUE(lus[0].masquesIAACalculer.empty());  // never stored
    EXPECT_EQ(entrees(tmp.chemin()), (std::set<std::string>{"Noir et blanc", "Noir et blanc/Nuit bleue.json"}));
}

// The nesting bound on "params" leaves room for the deepest camera rendering
// the develop text embeds (checked for its structure only here: preparing
// such a rendering is not the point).
TEST(PresetStore, DeepCameraRenderingStillLoads) {
    struct Restaurer {
        // A destructor puts the full check back even when an ASSERT returns early. Without it, the
        // tests that run afterwards in this process would keep the weaker check.
        ~Restaurer() { engine::installerVerificationRenduBoitier(&engine::ops::validerRenduBoitier); }
    } restaurer;
    engine::installerVerificationRenduBoitier(nullptr);
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    LightroomPreset p = storeTestPreset("Profond", "");
    // One object around 126 nested arrays makes 127 levels, before counting the objects of the
    // preset file around them. The text has to come back character for character.
    p.params.cameraProfile.boitierTramevoile = "{\"a\":" + std::string(126, '[') + std::string(126, ']') + "}";
    ASSERT_TRUE(store.save(p));
    std::string erreur;
    const auto lus = store.loadAll(&erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].params.cameraProfile.boitierTramevoile, p.params.cameraProfile.boitierTramevoile);
}

TEST(PresetStore, ListIsSortedByGroupThenNameInByteOrder) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    for (const auto& [n, g] : std::vector<std::pair<std::string, std::string>>{
             {"b", "G"}, {"a", "g"}, {"Éclat", ""}, {"Z", ""}, {"a", ""}, {"A", "G"}})
        ASSERT_TRUE(store.save(storeTestPreset(n, g)));
    std::vector<std::string> ordre;
    for (const LightroomPreset& p : store.loadAll()) ordre.push_back(p.group + "/" + p.name);
    // The empty group comes first, then "G" before "g", since capitals have lower byte values.
    // "Éclat" follows "a" because its first UTF-8 byte is 0xC3, above all ASCII letters. An order
    // that follows a language's rules would fail here.
    EXPECT_EQ(ordre, (std::vector<std::string>{"/Z", "/a", "/Éclat", "G/A", "G/b", "g/a"}));
}

// Names or groups that sanitise alike used to share one file: the second
// preset replaced the first.
TEST(PresetStore, PresetsWhoseNamesSanitiseAlikeKeepTheirOwnFiles) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    // Both groups sanitise to "x_y" and both names to "A_B". The first save takes A_B.json; the
    // second finds that file held by another name and takes (2); the third has the first one's
    // name but another group and takes (3). The fourth matches the first in stored name and group,
    // so it rewrites A_B.json and exposure 4 replaces 1.
    ASSERT_TRUE(store.save(storeTestPreset("A/B", "x/y", 1)));
    ASSERT_TRUE(store.save(storeTestPreset("A\\B", "x/y", 2)));
    ASSERT_TRUE(store.save(storeTestPreset("A/B", "x\\y", 3)));
    ASSERT_TRUE(store.save(storeTestPreset("A/B", "x/y", 4)));  // its own file again
    EXPECT_EQ(entrees(tmp.chemin()),
              (std::set<std::string>{"x_y", "x_y/A_B.json", "x_y/A_B (2).json", "x_y/A_B (3).json"}));

    std::map<std::string, double> expositions;
    for (const LightroomPreset& p : store.loadAll()) expositions[p.group + "|" + p.name] = p.params.exposure;
    EXPECT_EQ(expositions, (std::map<std::string, double>{{"x/y|A/B", 4}, {"x/y|A\\B", 2}, {"x\\y|A/B", 3}}));

    // update finds each by its stored name and group.
    ASSERT_TRUE(store.update(storeTestPreset("A\\B", "x/y", 5)));
    // The JSON writer prints a whole floating-point number with a decimal, hence "5.0" and not "5"
    // in the text searched for.
    EXPECT_NE(lireTexte(tmp.chemin() / "x_y" / "A_B (2).json").find("\"exposure\": 5.0"), std::string::npos);
    EXPECT_EQ(entrees(tmp.chemin()).size(), 4u);
}

TEST(PresetStore, SaveKeepsFoldersAndOddEntriesInItsWay) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    fs::create_directories(tmp.chemin() / "P.json");                // a folder with a preset's file name
    // exists() follows links and would report this name as free. The preset has to go on to "P
    // (3).json", which shows that the entry itself counts as taken, whatever it points to.
    fs::create_symlink(tmp.chemin() / "absent", tmp.chemin() / "P (2).json");  // a dangling link
    ecrireTexte(tmp.chemin() / "Q.json", "pas du JSON");               // a broken file is replaced
    ASSERT_TRUE(store.save(storeTestPreset("P", "")));
    ASSERT_TRUE(store.save(storeTestPreset("Q", "")));
    // symlink_status looks at the entry without following it, so a link to a regular file would
    // not pass for one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp.chemin() / "P (3).json")));
    EXPECT_NE(lireTexte(tmp.chemin() / "Q.json").find("\"name\": \"Q\""), std::string::npos);
}

TEST(PresetStore, BadFilesGiveOneMessageEachAndNothingIsRewritten) {
    DossierTemporaire tmp;
    const fs::path r = tmp.chemin();
    const PresetStore store(r);
    ecrireTexte(r / "bon.json", storeTestFichier("Bon", ""));
    ecrireTexte(r / "G" / "autre.json", storeTestFichier("Autre", "G"));
    ecrireTexte(r / "crochets.json", "[]");
    ecrireTexte(r / "accolade.json", "{");
    ecrireTexte(r / "sans-params.json", R"({"name": "x"})");
    ecrireTexte(r / "nom-nombre.json", R"({"name": 5, "params": {"v": 1}})");
    ecrireTexte(r / "nom-nul.json", R"({"name": null, "params": {"v": 1}})");
    ecrireTexte(r / "version.json", R"({"name": "v", "params": {"v": 2}})");
    ecrireTexte(r / "nom-invalide.json", "{\"name\": \"\xff\xfe\", \"params\": {\"v\": 1}}");
    // Ten thousand nested arrays have to end in an ordinary message instead of exhausting the
    // stack of a recursive reader. The next file hides the same depth under "params", where the
    // refusal comes with the message for invalid parameters.
    ecrireTexte(r / "imbrique.json", std::string(10000, '[') + std::string(10000, ']'));
    ecrireTexte(r / "params-profonds.json",
                R"({"name": "p", "params": {"v": 1, "x": )" + std::string(10000, '[') + std::string(10000, ']') + "}}");
    {
        // 50 MB, mostly a hole: never read whole.
        ecrireTexte(r / "gros.json", R"({"name": "gros", "params": {"v": 1}, "x": ")");
        ASSERT_EQ(::truncate((r / "gros.json").c_str(), 50 << 20), 0);
    }
    ecrireTexte(r / std::string("\xff\xfe nom.json"), storeTestFichier("Octets", ""));  // file name not UTF-8
    // The three links give neither a preset nor a message. /dev/zero never ends, and the two
    // folder links lead above the root and back to it, so a walk that followed them would go round
    // in circles and list presets twice.
    fs::create_symlink("/dev/zero", r / "x.json");
    fs::create_symlink("..", r / "boucle");
    fs::create_symlink(r, r / "G" / "vers-racine");
    // These four hold valid preset text but are passed over in silence because of their names:
    // ".json" is a bare dot name without an extension, two end in ".tmp", and the extension is
    // compared with its case, so ".JSON" does not count.
    ecrireTexte(r / ".json", storeTestFichier("Sans nom", ""));
    ecrireTexte(r / "vieux.json.tmp", storeTestFichier("Temporaire", ""));
    ecrireTexte(r / ".arl-preset-0123456789abcdef.tmp", storeTestFichier("Temporaire", ""));
    ecrireTexte(r / "note.JSON", storeTestFichier("Majuscules", ""));

    // Content and write time of each regular file before the load. Both are compared afterwards,
    // so a rewrite with identical bytes would still show. Links are left out, since reading
    // through the one to /dev/zero would not end, and so is the 50 MB file.
    std::map<fs::path, std::pair<std::string, fs::file_time_type>> avant;
    for (const std::string& e : entrees(r))
        if (fs::is_regular_file(fs::symlink_status(r / e)) && e != "gros.json")
            avant[e] = {lireTexte(r / e), fs::last_write_time(r / e)};

    std::string erreur;
    const auto presets = store.loadAll(&erreur);
    std::vector<std::string> noms;
    for (const LightroomPreset& p : presets) noms.push_back(p.name);
    EXPECT_EQ(noms, (std::vector<std::string>{"Bon", "Octets", "Autre"}));
    // A multiset leaves the order of the messages free but still counts them, so a file reported
    // twice would fail. One bad file must not stop the others: the three good presets are listed
    // all the same.
    EXPECT_EQ(messages(erreur),
              (std::multiset<std::string>{
                  "crochets.json : JSON illisible",
                  "accolade.json : JSON illisible",
                  "sans-params.json : parametres invalides ()",
                  "nom-nombre.json : [json.exception.type_error.302] type must be string, but is number",
                  "nom-nul.json : [json.exception.type_error.302] type must be string, but is null",
                  "version.json : parametres invalides (version de parametres inconnue : 2)",
                  "nom-invalide.json : JSON illisible",
                  "imbrique.json : JSON illisible",
                  "params-profonds.json : parametres invalides (parametres de developpement illisibles : "
                  "imbrication trop profonde)",
                  "gros.json : JSON illisible (plus de 32 Mio)",
              }))
        << erreur;
    for (const auto& [e, contenu] : avant) {
        SCOPED_TRACE(e.string());
        EXPECT_EQ(lireTexte(r / e), contenu.first);
        EXPECT_EQ(fs::last_write_time(r / e), contenu.second);
    }
}

TEST(PresetStore, ReportIsReadLeniently) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    const std::string params = engine::toJson(engine::DevelopParams());
    // A report of the wrong type is taken as empty and the preset still loads. In b.json the
    // damage is smaller: the number and the null are dropped from "mapped" while the string stays,
    // a text in place of the "ignored" list gives an empty list, and the unknown key "autre" does
    // no harm.
    ecrireTexte(tmp.chemin() / "a.json", R"({"name": "a", "params": )" + params + R"(, "report": ["x"]})");
    ecrireTexte(tmp.chemin() / "b.json", R"({"name": "b", "params": )" + params +
                                             R"(, "report": {"mapped": [3, "Exposure2012", null], "ignored": "x"},
                                                  "autre": 1})");
    ecrireTexte(tmp.chemin() / "c.json", R"({"params": )" + params + "}");  // no name, no group
    std::string erreur;
    const auto lus = store.loadAll(&erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(lus.size(), 3u);
    // c.json comes first although it was written last: its missing name and group are read as
    // empty strings, which sort before "a".
    EXPECT_EQ(lus[0].name, "");
    EXPECT_EQ(lus[1].name, "a");
    EXPECT_EQ(lus[1].report, LightroomPreset::Report{});
    EXPECT_EQ(lus[2].report.mapped, std::vector<std::string>{"Exposure2012"});
    EXPECT_TRUE(lus[2].report.ignored.empty());
}

TEST(PresetStore, LegacyLookIsRenamedOrDropped) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    ecrireTexte(tmp.chemin() / "old.json", storeTestFichier("Cinematic - Blue and Yellow - Grainy", "", 1));
    auto lus = store.loadAll();
    ASSERT_EQ(lus.size(), 1u);
    // The new name and group exist only in the returned preset; old.json still holds the former
    // ones. That is why the update below, which searches by stored name and group, has no file to
    // rewrite.
    EXPECT_EQ(lus[0].name, "Ardelune Edit");
    EXPECT_EQ(lus[0].group, "Looks");

    // update of the preset as shown finds no such file: a new file in "Looks",
    // after which the legacy file's preset is dropped from the list.
    ASSERT_TRUE(store.update(lus[0]));
    EXPECT_TRUE(fs::is_regular_file(tmp.chemin() / "Looks" / "Ardelune Edit.json"));
    lus = store.loadAll();
    // Two files now lead to the same name and group, yet the list has one entry. The old file is
    // hidden from the list, not deleted.
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].name, "Ardelune Edit");
    EXPECT_TRUE(fs::is_regular_file(tmp.chemin() / "old.json"));
}

TEST(PresetStore, UpdateRewritesTheStoredFileInPlace) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    // Neither the folder nor the file name follows from the preset's group and name. update
    // therefore has to find the file by what is stored inside it; a path worked out from
    // "Portraits" and "Doux" would create a second file.
    ecrireTexte(tmp.chemin() / "ailleurs" / "nom libre.json", storeTestFichier("Doux", "Portraits", 1));
    std::string erreur;
    ASSERT_TRUE(store.update(storeTestPreset("Doux", "Portraits", 2), &erreur)) << erreur;
    EXPECT_EQ(entrees(tmp.chemin()), (std::set<std::string>{"ailleurs", "ailleurs/nom libre.json"}));
    const auto lus = store.loadAll();
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].params.exposure, 2);

    // Another name: a new file, the former one stays.
    ASSERT_TRUE(store.update(storeTestPreset("Doux 2", "Portraits", 3)));
    EXPECT_TRUE(fs::is_regular_file(tmp.chemin() / "Portraits" / "Doux 2.json"));
    EXPECT_EQ(store.loadAll().size(), 2u);
}

TEST(PresetStore, BlackAndWhiteCompletions) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    ecrireTexte(tmp.chemin() / "nb.json", storeTestFichier("Gris", "Noir et blanc"));
    const std::string avant = lireTexte(tmp.chemin() / "nb.json");
    const auto lus = store.loadAll();
    ASSERT_EQ(lus.size(), 1u);
    // The fixture was written with default parameters, where black and white is off. Belonging to
    // the group "Noir et blanc" turns it on while loading, in memory only: the file keeps its
    // bytes.
    EXPECT_TRUE(lus[0].params.bwEnabled);
    EXPECT_EQ(lireTexte(tmp.chemin() / "nb.json"), avant);

    const std::vector<engine::CurvePoint> cinqPoints{{0, 8}, {64, 62}, {128, 130}, {192, 196}, {255, 248}};
    LightroomPreset rni = storeTestPreset("Ilford Delta 100", "RNI FILMS 5 BW - Demo");
    // A straight line from (0,0) to (255,255) changes nothing, so it counts as having no curve and
    // gives way to the five-point one. The mix is reset to zeros as well. The result tells whether
    // something was changed, so a second call on the same preset gives false.
    rni.params.master = {{0, 0}, {255, 255}};
    rni.params.bwMix = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(PresetStore::completerNoirEtBlanc(&rni));
    EXPECT_EQ(rni.params.master, cinqPoints);
    EXPECT_EQ(rni.params.bwMix, (std::array<double, 8>{}));
    EXPECT_TRUE(rni.params.bwEnabled);
    EXPECT_FALSE(PresetStore::completerNoirEtBlanc(&rni));  // nothing left to do

    LightroomPreset courbe = storeTestPreset("Ilford Delta 100", "RNI FILMS 5 BW - Demo");
    // The middle point at 150 makes this a real curve, and a preset's own curve is kept: it still
    // has three points, not five.
    courbe.params.master = {{0, 0}, {128, 150}, {255, 255}};
    PresetStore::completerNoirEtBlanc(&courbe);
    EXPECT_EQ(courbe.params.master.size(), 3u);

    // The name and group select another completion: the grain goes from 12 to 30 and the mix is
    // cleared, but no curve is supplied, so the master curve stays empty.
    LightroomPreset grain = storeTestPreset("Ilford Delta 100 - grainy", "RNI FILMS 5 BW - Demo (grainy)");
    grain.params.grain.amount = 12;
    grain.params.bwMix[0] = 5;
    EXPECT_TRUE(PresetStore::completerNoirEtBlanc(&grain));
    EXPECT_EQ(grain.params.grain.amount, 30);
    EXPECT_EQ(grain.params.bwMix[0], 0);
    EXPECT_TRUE(grain.params.master.empty());

    LightroomPreset acros = storeTestPreset("Acros", "Fuji Emulations for Sony");
    acros.params.bwMix[2] = 4;
    EXPECT_TRUE(PresetStore::completerNoirEtBlanc(&acros));
    EXPECT_EQ(acros.params.bwMix[2], 4);  // this row keeps the mix
    EXPECT_FALSE(PresetStore::completerNoirEtBlanc(nullptr));
}

TEST(PresetStore, SansEffet) {
    const auto preset = [](std::vector<std::string> mapped, std::vector<std::string> approximated) {
        LightroomPreset p;
        p.report.mapped = std::move(mapped);
        p.report.approximated = std::move(approximated);
        p.report.ignored = {"Name"};
        return p;
    };
    const std::string look = "Look/Name (profil Adobe Color non appliqué)";
    // A preset counts as without effect when nothing was mapped, there is at least one
    // approximated entry, and all of these are looks that were not applied. The "Name" entry that
    // the helper puts in the ignored list has no influence.
    EXPECT_TRUE(PresetStore::sansEffet(preset({}, {look, "Look/Name (profil de base Adobe non appliqué)"})));
    EXPECT_FALSE(PresetStore::sansEffet(preset({}, {})));
    EXPECT_FALSE(PresetStore::sansEffet(preset({"Exposure2012"}, {look})));
    EXPECT_FALSE(PresetStore::sansEffet(preset({}, {look, "Clarity2012"})));
    // Holds both pieces of text the entry is recognised by, but in the wrong order, so finding
    // them anywhere in the text is not enough.
    EXPECT_FALSE(PresetStore::sansEffet(preset({}, {"non appliqué Look/Name ("})));
    LightroomPreset avecLook = preset({}, {look});
    avecLook.params.profilLookId = "ardelune";
    EXPECT_FALSE(PresetStore::sansEffet(avecLook));
    // The group alone is enough, even with black and white still off in the parameters: loading a
    // preset of this group turns it on, so the preset does have an effect.
    LightroomPreset nb = preset({}, {look});
    nb.group = "Noir et blanc";
    EXPECT_FALSE(PresetStore::sansEffet(nb));
    LightroomPreset nbActif = preset({}, {look});
    nbActif.params.bwEnabled = true;
    EXPECT_FALSE(PresetStore::sansEffet(nbActif));
}

TEST(PresetStore, CanonicalName) {
    EXPECT_EQ(PresetStore::canonicalName("NB Flash"), "Doré contrasté");
    // The lookup respects case, so this spelling is treated like an unknown name and comes back
    // unchanged.
    EXPECT_EQ(PresetStore::canonicalName("nb flash"), "nb flash");
    EXPECT_EQ(PresetStore::canonicalName("Cinematic - Blue and Yellow - Grainy"), "Ardelune Edit");
    EXPECT_EQ(PresetStore::canonicalName("N&B Vintage"), "Noir et blanc vintage");
    EXPECT_EQ(PresetStore::canonicalName("Nuit Bleutée 2"), "Nuit teal chaude");
    EXPECT_EQ(PresetStore::canonicalName("Inconnu"), "Inconnu");
}

// Names, groups and report entries from foreign bytes used to make the JSON
// writer throw out of save.
TEST(PresetStore, InvalidUtf8IsWrittenAsReplacementCharacters) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    // 0xE9 announces a longer character but is followed by "t", and the final 0xC3 lacks its
    // second byte, so each becomes one replacement character and the "t" survives. In the report,
    // 0xC0 can never start a character and 0xAF cannot stand alone, which gives two.
    LightroomPreset p = storeTestPreset("Nuit \xE9t\xC3", "Gr\xFFoupe");
    p.report.ignored = {"Cl\xC0\xAF"};
    std::string erreur;
    ASSERT_TRUE(store.save(p, &erreur)) << erreur;
    const auto lus = store.loadAll(&erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].name, "Nuit \xEF\xBF\xBDt\xEF\xBF\xBD");
    EXPECT_EQ(lus[0].group, "Gr\xEF\xBF\xBDoupe");
    EXPECT_EQ(lus[0].report.ignored, std::vector<std::string>{"Cl\xEF\xBF\xBD\xEF\xBF\xBD"});
    // The same foreign preset saved or updated again finds its own file.
    p.params.exposure = 1;
    // The file now holds the repaired name and group, while p still has the raw bytes. The search
    // has to compare the repaired forms, or each save would add another numbered file.
    ASSERT_TRUE(store.save(p));
    p.params.exposure = 2;
    ASSERT_TRUE(store.update(p));
    const auto encore = store.loadAll();
    ASSERT_EQ(encore.size(), 1u);
    EXPECT_EQ(encore[0].params.exposure, 2);
}

TEST(PresetStore, FailuresAreReportedWithTheirPath) {
    DossierTemporaire tmp;
    ecrireTexte(tmp.chemin() / "fichier", "x");
    // The root is a regular file, so no folder can be made at or below it. The message names the
    // folder that was wanted: the group's folder for the first call, the root itself when the
    // group is empty. Loading from such a root gives an empty list without a message.
    const PresetStore surFichier(tmp.chemin() / "fichier");
    std::string erreur;
    EXPECT_FALSE(surFichier.save(storeTestPreset("P", "G"), &erreur));
    EXPECT_EQ(erreur, "creation du dossier impossible : " + (tmp.chemin() / "fichier" / "G").string());
    EXPECT_FALSE(surFichier.update(storeTestPreset("P", ""), &erreur));
    EXPECT_EQ(erreur, "creation du dossier impossible : " + (tmp.chemin() / "fichier").string());
    EXPECT_TRUE(surFichier.loadAll(&erreur).empty());
    EXPECT_EQ(erreur, "");

    // A name too long for the file system: its file name is cut, the name kept.
    const PresetStore store(tmp.chemin() / "ok");
    EXPECT_TRUE(store.save(storeTestPreset(std::string(300, 'n'), ""), &erreur)) << erreur;
    // 200 bytes of the name plus ".json" make 205, which leaves room under the usual limit of 255
    // for a number such as " (2)".
    EXPECT_TRUE(fs::is_regular_file(tmp.chemin() / "ok" / (std::string(200, 'n') + ".json")));
    ASSERT_EQ(store.loadAll().size(), 1u);
    EXPECT_EQ(store.loadAll()[0].name, std::string(300, 'n'));
}

// One preset written by many writers at once: the file is always whole (a
// reader never sees a mixture) and no temporary file is left.
TEST(PresetStore, ConcurrentWritersFromThreadsLeaveACompleteFile) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    constexpr int kFils = 6, kTours = 40;
    std::atomic<bool> fini{false};
    std::atomic<int> lecturesRatees{0};
    std::thread lecteur([&] {
        while (!fini.load()) {
            std::string erreur;
            const auto lus = store.loadAll(&erreur);
            // A file caught half written would show up as a message, and a duplicate as a third
            // preset. Fewer than two presets is no failure, since the reader may look before the
            // first saves are done.
            if (!erreur.empty() || lus.size() > 2) ++lecturesRatees;
        }
    });
    std::vector<std::thread> fils;
    std::atomic<int> echecs{0};
    for (int f = 0; f < kFils; ++f)
        fils.emplace_back([&, f] {
            for (int t = 0; t < kTours; ++t) {
                // Even threads save, odd ones update; two presets whose names
                // sanitise alike race for the same file name.
                const LightroomPreset p = storeTestPreset(f % 3 == 2 ? "Un\\preset" : "Un/preset", "G", f * 1000 + t);
                // Threads 0, 2 and 4 save while 1, 3 and 5 update; threads 2 and 5 use the name
                // with the backslash. Each name is thus written through both methods, and an
                // update that finds no file yet has to create it without clashing with a save
                // doing the same.
                const bool ok = f % 2 ? store.update(p) : store.save(p);
                if (!ok) ++echecs;
            }
        });
    for (std::thread& t : fils) t.join();
    // Set only after the writers are joined, so the reader keeps loading for as long as they
    // write. The reader is joined in turn before its count is read.
    fini = true;
    lecteur.join();
    EXPECT_EQ(echecs.load(), 0);
    EXPECT_EQ(lecturesRatees.load(), 0);
    // Which name gets the unnumbered file depends on who comes first, so only the pair of file
    // names is checked here and the stored names further down. A third file would mean that two
    // writers had each picked a new place for the same preset.
    EXPECT_EQ(entrees(tmp.chemin()), (std::set<std::string>{"G", "G/Un_preset.json", "G/Un_preset (2).json"}));
    std::set<std::string> noms;
    for (const LightroomPreset& p : store.loadAll()) noms.insert(p.name);
    EXPECT_EQ(noms, (std::set<std::string>{"Un/preset", "Un\\preset"}));
}

TEST(PresetStore, ConcurrentWritersFromProcessesLeaveACompleteFile) {
    DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    constexpr int kProcessus = 4, kTours = 40;
    std::vector<pid_t> enfants;
    for (int k = 0; k < kProcessus; ++k) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, which skips the rest of the test and the destructors,
        // among them that of the temporary folder the other processes still use. Its exit status
        // carries the result, because a failed expectation recorded in the child would not reach
        // the parent.
        if (pid == 0) {
            int ratees = 0;
            for (int t = 0; t < kTours; ++t)
                if (!store.save(storeTestPreset("Commun", "", k * 1000 + t))) ++ratees;
            ::_exit(ratees == 0 ? 0 : 1);
        }
        enfants.push_back(pid);
    }
    for (pid_t pid : enfants) {
        int statut = 0;
        ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    }
    EXPECT_EQ(entrees(tmp.chemin()), std::set<std::string>{"Commun.json"});
    std::string erreur;
    const auto lus = store.loadAll(&erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(lus.size(), 1u);
    // The exposure is the process number times 1000 plus the round, so the remainder gives the
    // round: 2039 gives 39, the last of 40. The final write of all is necessarily the last save of
    // its process. This holds while there are fewer than 1000 rounds.
    EXPECT_EQ(int(lus[0].params.exposure) % 1000, kTours - 1);  // some writer's last save
}

}  // namespace
}  // namespace vantorel::presets

namespace vantorel::presets {
namespace {

// Lightroom preset files are read within a bound, whatever their size on
// disk (a sparse file costs no room), and nothing else than regular files.
TEST(PresetFiles, LightroomPresetsBeyondTheBoundAreRefusedUnread) {
    testsupport::DossierTemporaire tmp;
    // Extends an empty file with truncate, so the size is reached with a hole that reads as zeros
    // and takes almost no disk space.
    const auto creux = [&](const char* nom, off_t taille) {
        const fs::path p = tmp.chemin() / nom;
        testsupport::ecrireTexte(p, "");
        EXPECT_EQ(::truncate(p.c_str(), taille), 0);
        return p;
    };
    std::string texte, erreur;
    // The bound itself is still allowed and the file is read whole; one byte more is refused, and
    // the text left by this first call must be emptied.
    EXPECT_TRUE(readLightroomPresetFile(creux("limite.xmp", off_t(kMaxLightroomPresetBytes)), texte, &erreur));
    EXPECT_EQ(texte.size(), kMaxLightroomPresetBytes);
    ASSERT_FALSE(readLightroomPresetFile(creux("audela.xmp", off_t(kMaxLightroomPresetBytes) + 1), texte, &erreur));
    EXPECT_EQ(erreur, "audela.xmp : plus de 16 Mio, non lu");
    EXPECT_TRUE(texte.empty());
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int.
    ASSERT_FALSE(readLightroomPresetFile(creux("trois_gio.xmp", off_t(3) << 30), texte, &erreur));
    EXPECT_EQ(erreur, "trois_gio.xmp : plus de 16 Mio, non lu");
    const fs::path fifo = tmp.chemin() / "fifo.xmp";
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that did not guard against this would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readLightroomPresetFile(fifo, texte, &erreur));  // at once: nobody writes to it
    EXPECT_EQ(erreur, "fifo.xmp : fichier illisible");
}

// A large preset is parsed once while it stays the same file; any change,
// even of the same size, is read again.
TEST(PresetStore, AnUnchangedPresetIsReadFromTheCacheAndAChangedOneAgain) {
    testsupport::DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    const auto fichier = [](const std::string& nom) {
        nlohmann::json o = nlohmann::json::parse(storeTestFichier(nom, ""));
        o["report"]["ignored"] = nlohmann::json::array();
        // 200000 entries make the parse long enough to be measured against a cached load. The
        // names used below, "Gros A" and "Gros B", have the same length, so both versions of the
        // file have the same size.
        for (int i = 0; i < 200000; ++i) o["report"]["ignored"].push_back("Reglage/" + std::to_string(i));
        return o.dump(2);
    };
    const fs::path chemin = tmp.chemin() / "gros.json";
    testsupport::ecrireTexte(chemin, fichier("Gros A"));
    const auto charger = [&](double* secondes) {
        const auto debut = std::chrono::steady_clock::now();
        std::string erreur;
        auto tous = store.loadAll(&erreur);
        *secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        EXPECT_EQ(erreur, "");
        return tous;
    };
    // The second value starts very high because it is lowered to the smallest time measured in the
    // loop.
    double premier = 0, second = 1e9, apres = 0;
    ASSERT_EQ(charger(&premier).size(), 1u);
    // The quickest of a few cached loads: a busy machine may pause any one.
    for (int i = 0; i < 5; ++i) {
        double t = 0;
        const auto encore = charger(&t);
        second = std::min(second, t);
        ASSERT_EQ(encore.size(), 1u);
        EXPECT_EQ(encore[0].name, "Gros A");
        EXPECT_EQ(encore[0].report.ignored.size(), 200000u);
    }
    // A cached load has to be more than ten times quicker than the first: if that took 1 s, the
    // best repeat must stay under 0.1 s. The wide margin keeps a small variation in timing from
    // deciding the result.
    EXPECT_LT(second * 10, premier) << premier << " s, then " << second << " s";
    // The same size, another content: the file's change time tells.
    testsupport::ecrireTexte(chemin, fichier("Gros B"));
    const auto change = charger(&apres);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].name, "Gros B");
}

}  // namespace
}  // namespace vantorel::presets

namespace vantorel::presets {
namespace {

// Names beyond what a file name may hold (255 bytes) are cut for the file,
// kept whole inside; two such names alike in their first bytes keep two files.
TEST(PresetStore, LongNamesAndGroupsAreSavedWhole) {
    testsupport::DossierTemporaire tmp;
    const PresetStore store(tmp.chemin());
    std::string longNom;
    while (longNom.size() < 300) longNom += "\xC3\xA9t\xC3\xA9 ";  // "été ": a cut could fall inside a character
    const std::string groupe = std::string(280, 'G');
    std::string erreur;
    // The text is 50 times six bytes, 300 in all, and the two names differ only in the byte after
    // it. Once cut they give the same file name, so the second save has to recognise from the full
    // stored name that the file belongs to another preset.
    ASSERT_TRUE(store.save(storeTestPreset(longNom + "A", groupe), &erreur)) << erreur;
    ASSERT_TRUE(store.save(storeTestPreset(longNom + "B", groupe), &erreur)) << erreur;
    std::size_t fichiers = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.chemin())) {
        const std::string nom = e.path().filename().string();
        EXPECT_LE(nom.size(), 255u);
        // The text comes back unchanged only if it is valid UTF-8, so this fails when the cut
        // splits an accented letter. The group's folder goes through the same checks as the files.
        EXPECT_EQ(texteUtf8Valide(nom), nom);
        fichiers += e.is_regular_file();
    }
    EXPECT_EQ(fichiers, 2u);
    const auto tous = store.loadAll(&erreur);
    ASSERT_EQ(tous.size(), 2u) << erreur;
    EXPECT_EQ(tous[0].name, longNom + "A");
    EXPECT_EQ(tous[1].name, longNom + "B");
    EXPECT_EQ(tous[0].group, groupe);
    // Updated in place, not saved a third time.
    EXPECT_TRUE(store.update(storeTestPreset(longNom + "B", groupe, 1.5), &erreur)) << erreur;
    EXPECT_EQ(store.loadAll().size(), 2u);
}

// A save that fails after making its group folder (here the file cannot grow
// beyond a few bytes) leaves neither a file nor the folder. In a child
// process, whose file size limit is its own.
TEST(PresetStore, AFailedSaveLeavesNothing) {
    testsupport::DossierTemporaire tmp;
    const fs::path racine = tmp.chemin() / "presets";
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing past 16 bytes now fails with an error that save can report. That depends on
        // ignoring SIGXFSZ first, since the signal would otherwise end the child before save could
        // clean up.
        const struct rlimit limite {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        std::string erreur;
        const bool ecrit = PresetStore(racine).save(storeTestPreset("P", "Groupe"), &erreur);
        ::_exit(!ecrit && !erreur.empty() ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0) << "the save should have failed with a message";
    // The root did not exist before the save either, so both it and the group folder inside it
    // have to be removed again.
    EXPECT_FALSE(fs::exists(racine)) << "left behind: " << racine;
}

}  // namespace
}  // namespace vantorel::presets

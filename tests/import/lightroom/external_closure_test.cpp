/*
 * Checks how the image files that develop states refer to, CLUTs and depth maps, are gathered into
 * a closure and how a stored closure is verified. collectExternalReferences finds the references,
 * prepareExternalClosure reads the files and returns resources, occurrences and bytes, and
 * validateExternalClosure compares a manifest with the current states and the files in a folder.
 * The first fixture builds the source files; the second derives from it and writes a prepared
 * closure to disk. Refusals are matched by their exact message.
 */
#include "import/lightroom/external_closure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/resources/resource_files.h"
#include "tests/import/lightroom/recovery_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace testrec;

// Provides two CLUT roots, an original photo and a depth map, all under one test folder. The CLUT
// is named relative to a root, while the map and the original are given by absolute path and lie
// outside both roots.
class LrExternalClosure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(haldReel())) GTEST_SKIP() << "Hald de test absent";
        vide = d.chemin() / "racine-vide";
        racine = d.chemin() / "racine";
        fs::create_directories(vide);
        fs::create_directories(racine / "films");
        fs::copy_file(haldReel(), racine / "films" / "identite.png");
        hald = testlr::lireOctets(haldReel());
        original = d.chemin() / "photos" / "a.jpg";
        ecrire(original, "octets de l'original");
        carte = d.chemin() / "cartes" / "a.png";
        ecrire(carte, carteProfondeur());
        // The empty root comes first, so finding the CLUT requires the search to go on to the
        // second.
        options.filmSimRoots = {vide, racine};
    }

    // One reference of each kind plus an ordinary setting, which must not show up in the closure.
    json reglages() const {
        return {{"filmSim", {{"clut", "films/identite.png"}}},
                {"flouObjectif", {{"carte", carte.string()}}},
                {"exposition", 0.5}};
    }

    testlr::DossierTest d;
    fs::path vide, racine, original, carte;
    std::string hald;
    // The tests pass this unchanged; no root for original photos is set here, which one refusal
    // relies on.
    ResourceClosureOptions options;
};

// The history state does contain the resource members, yet neither state leads to an entry, an
// occurrence or a file.
TEST_F(LrExternalClosure, StatesWithoutResourcesGiveAnEmptyClosure) {
    const std::vector<Catalog::DevelopState> avant = {
        etat("current", 1, {{"exposition", 1}}, 1, original.string()),
        etat("history", 1, {{"filmSim", {{"clut", ""}}}, {"atmosphere", {{"carte", ""}}}}, 1, original.string())};
    const ExternalClosure c = prepareExternalClosure(avant, {}, options, {});
    EXPECT_TRUE(c.resources.empty());
    EXPECT_TRUE(c.occurrences.empty());
    EXPECT_TRUE(c.files.empty());
}

TEST_F(LrExternalClosure, ReferencesAndTheirRefusals) {
    const auto refs = collectExternalReferences(
        {etat("current", 3, {{"lumiereProfondeur", {{"carte", "/c.png"}, {"empreinteCarte", "ab"}}},
                             {"filmSim", {{"clut", "x.png"}}}},
              7, "a.jpg")},
        true);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].at("pointer"), "/filmSim/clut");  // table order, not document order
    EXPECT_EQ(refs[0].at("empreinteCarte"), "");
    // The digest covers the parameters as serialized JSON, whose object keys are sorted: filmSim
    // comes first in the hashed text although the state was written with lumiereProfondeur first.
    // The incoming flag is the second argument of the call, not something read from the state.
    EXPECT_EQ(refs[1],
              json({{"scope", "current"}, {"id", 3}, {"pointer", "/lumiereProfondeur/carte"}, {"value", "/c.png"},
                    {"paramsSha256", resources::sha256(R"({"filmSim":{"clut":"x.png"},"lumiereProfondeur":{"carte":"/c.png","empreinteCarte":"ab"}})")},
                    {"empreinteCarte", "ab"}, {"incoming", true}, {"owner", {{"photoId", 7}, {"path", "a.jpg"}}}}));

    // A resource member that is not a string is refused rather than skipped. A state is identified
    // by its scope and id, so history 2 may appear only once within a list.
    struct Cas {
        const char* nom;
        std::vector<Catalog::DevelopState> etats;
        const char* attendu;
    } cas[] = {
        {"number", {etat("current", 1, {{"filmSim", {{"clut", 4}}}})}, "Pointeur de ressource externe mal formé"},
        {"object", {etat("current", 1, {{"atmosphere", {{"carte", json::object()}}}})},
         "Pointeur de ressource externe mal formé"},
        {"same key twice", {etat("history", 2, json::object()), etat("history", 2, json::object())},
         "État de fermeture externe dupliqué"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(message([&] { collectExternalReferences(c.etats, false); }), c.attendu);
    }
    // The same pair once in each list is accepted.
    EXPECT_EQ(message([&] {
                  prepareExternalClosure({etat("current", 1, json::object())}, {etat("current", 1, json::object())},
                                         options, {});
              }),
              "");
}

// Three occurrences lead to two resources: the depth map is used by a current and an incoming
// state, through different settings, but is stored once because its key comes from its content.
TEST_F(LrExternalClosure, ClutFromTheSecondRootAndASharedDepthMap) {
    const std::vector<Catalog::DevelopState> avant = {etat("current", 5, reglages(), 9, original.string())};
    // The incoming state has no photo: it takes the one of current state 5.
    const std::vector<Catalog::DevelopState> entrants = {
        etat("incoming", 5, {{"atmosphere", {{"carte", carte.string()}, {"empreinteCarte", resources::fnv64(carteProfondeur())}}}})};
    const ExternalClosure c = prepareExternalClosure(avant, entrants, options, {});

    // A key is the type followed by the SHA-256 of the file's bytes, so the same content gives the
    // same key wherever it was found.
    const std::string cleClut = "clut:" + resources::sha256(hald);
    const std::string cleCarte = "depth:" + resources::sha256(carteProfondeur());
    ASSERT_EQ(c.resources.size(), 2u);
    EXPECT_EQ(c.resources[0].at("key"), cleClut);  // ascending keys
    // Only the current state uses the CLUT, hence before is true and incoming false. The map below
    // has both flags set.
    EXPECT_EQ(c.resources[0],
              json({{"key", cleClut}, {"type", "clut"}, {"sha256", resources::sha256(hald)}, {"bytes", hald.size()},
                    {"format", "hald-png-rgb888-v1"}, {"file", "external-resources/clut-" + resources::sha256(hald) + ".png"},
                    {"width", 1728}, {"height", 1728}, {"bitDepth", 8}, {"colorType", 2}, {"before", true},
                    {"incoming", false}}));
    EXPECT_EQ(c.resources[1].at("format"), "depth-png-gray-v1");
    EXPECT_EQ(c.resources[1].at("before"), true);
    EXPECT_EQ(c.resources[1].at("incoming"), true);
    EXPECT_EQ(c.files.at(cleClut), hald);
    EXPECT_EQ(c.files.at(cleCarte), carteProfondeur());

    // The occurrences of the existing states come before those of the incoming ones, so index 2 is
    // the incoming map.
    ASSERT_EQ(c.occurrences.size(), 3u);
    EXPECT_FALSE(c.occurrences[0].contains("owner"));  // a CLUT has no owner
    const json& proprietaire = c.occurrences[2].at("owner");
    EXPECT_EQ(c.occurrences[2].at("incoming"), true);
    EXPECT_EQ(proprietaire.at("photoId"), 9);
    EXPECT_EQ(proprietaire.at("capturedPath"), original.string());
    // The owner is tied to the bytes of the original photo, not just to its path, so the closure
    // records which file the map belonged to.
    EXPECT_EQ(proprietaire.at("sha256"), resources::sha256("octets de l'original"));
    EXPECT_EQ(proprietaire.at("bytes"), std::string("octets de l'original").size());
    EXPECT_EQ(c.occurrences[2].at("key"), cleCarte);
}

// The path climbing out leads back to the real CLUT, so it is refused for its form and not because
// the file is missing. The link case likewise ends at an existing file. The row with the relative
// photo path holds no reference at all and is still refused: the original is checked for the state
// itself.
TEST_F(LrExternalClosure, PreparationRefusals) {
    fs::create_directories(d.chemin() / "ailleurs");
    fs::copy_file(haldReel(), d.chemin() / "ailleurs" / "lie.png");
    // Makes lien/lie.png reachable below the second root, but only through a symbolic link to a
    // folder outside it.
    fs::create_symlink(d.chemin() / "ailleurs", racine / "lien");
    struct Cas {
        const char* nom;
        std::vector<Catalog::DevelopState> avant, entrants;
        const char* attendu;
    } cas[] = {
        {"link below the root", {etat("current", 1, {{"filmSim", {{"clut", "lien/lie.png"}}}})}, {},
         "Lien dans la première ressource CLUT"},
        {"absent from every root", {etat("current", 1, {{"filmSim", {{"clut", "films/autre.png"}}}})}, {},
         "CLUT absente des racines effectives explicites"},
        {"climbing out", {etat("current", 1, {{"filmSim", {{"clut", "../racine/films/identite.png"}}}})}, {},
         "Identifiant CLUT relatif invalide"},
        {"incoming map without a photo", {}, {etat("incoming", 4, {{"flouObjectif", {{"carte", carte.string()}}}})},
         "Propriétaire photographique de la carte non prouvé"},
        {"fingerprint contradicts the map",
         {etat("current", 1, {{"flouObjectif", {{"carte", carte.string()}, {"empreinteCarte", "0000000000000000"}}}}, 1,
               original.string())},
         {},
         "EmpreinteCarte contradictoire entre les états archivés"},
        {"relative stored path without an originals root",
         {etat("current", 1, json::object(), 1, "photos/a.jpg")}, {},
         "Original de la carte modifié ou provenance non prouvée"},
        {"not a Hald image", {etat("current", 1, {{"filmSim", {{"clut", "films/carte.png"}}}})}, {}, nullptr},
    };
    // A valid PNG that is not a Hald image, written before the loop because the last row refers to
    // it.
    ecrire(racine / "films" / "carte.png", carteProfondeur());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The states are prepared inside the lambda, so that message can turn the refusal into
        // text for comparison.
        const std::string m = message([&] { prepareExternalClosure(c.avant, c.entrants, options, {}); });
        // A null attendu asks only for some refusal and leaves its wording open.
        if (c.attendu) EXPECT_EQ(m, c.attendu);
        else EXPECT_FALSE(m.empty());
    }
    // The callback lets the first poll pass and stops at the second, so the preparation must ask
    // again while it works and not just once at the start.
    int appels = 0;
    EXPECT_EQ(message([&] {
                  prepareExternalClosure({etat("current", 1, reglages(), 1, original.string())}, {}, options,
                                         [&] { return ++appels > 1; });
              }),
              "Fermeture des ressources interrompue");
}

TEST_F(LrExternalClosure, ResourceFilesUpToTwoMebibytes) {
    // A depth map padded with an ancillary chunk to exactly 2 MiB, then one byte more.
    const std::string base = carteProfondeur();
    // The IEND chunk that closes a PNG has no data and takes 12 bytes: length, type and checksum,
    // four each. The padding must go in front of it.
    const std::size_t iend = base.size() - 12;
    const auto padded = [&](std::size_t total) {
        // The added chunk has the same 12 bytes of overhead, so base + 12 + data gives exactly the
        // total asked for.
        const std::size_t data = total - base.size() - 12;
        return base.substr(0, iend) + testpng::chunk("zzZz", std::string(data, 'p')) + base.substr(iend);
    };
    // The limit is inclusive: 2097152 bytes are accepted and 2097153 are refused.
    for (const std::size_t total : {std::size_t(2097152), std::size_t(2097153)}) {
        SCOPED_TRACE(total);
        ecrire(carte, padded(total));
        const std::string m = message([&] {
            prepareExternalClosure({etat("current", 1, {{"flouObjectif", {{"carte", carte.string()}}}}, 1, original.string())},
                                   {}, options, {});
        });
        if (total == 2097152) EXPECT_EQ(m, "");
        else EXPECT_EQ(m, "Ressource irrégulière, trop grande ou modifiée pendant sa lecture");
    }
}

// A set folder holding a prepared closure and its manifest members.
class LrExternalValidation : public LrExternalClosure {
protected:
    void SetUp() override {
        LrExternalClosure::SetUp();
        // The skip in the base SetUp returns only from that function. Without this check the rest
        // would run on paths that were never set.
        if (IsSkipped()) return;
        avant = {etat("current", 5, reglages(), 9, original.string()),
                 etat("history", 2, {{"flouObjectif", {{"carte", carte.string()}}}}, 9, original.string())};
        // Shares its id with the current state 5, from which it takes the photo that its map
        // needs.
        const std::vector<Catalog::DevelopState> entrants = {
            etat("incoming", 5, {{"atmosphere", {{"carte", carte.string()}}}})};
        const ExternalClosure c = prepareExternalClosure(avant, entrants, options, {});
        ensemble = d.chemin() / "ensemble";
        // The file member is a path relative to the set's folder, which is where validation looks
        // for the bytes.
        for (const json& e : c.resources) ecrire(ensemble / e.at("file").get<std::string>(), c.files.at(e.at("key")));
        // The incoming states travel inside the manifest as text with a digest. The existing ones
        // are passed to validation separately, so the two sources can contradict each other.
        manifeste = {{"externalResources", c.resources},
                     {"occurrences", c.occurrences},
                     {"incomingStates", json::array({{{"scope", "incoming"}, {"id", 5},
                                                      {"json", entrants[0].params},
                                                      {"paramsSha256", resources::sha256(entrants[0].params)}}})}};
    }
    // Passes no output closure, as only the refusal text matters here. The states and the folder
    // stay those of SetUp; just the manifest varies.
    std::string refus(const json& m) { return message([&] { validateExternalClosure(m, avant, ensemble, nullptr); }); }

    std::vector<Catalog::DevelopState> avant;
    fs::path ensemble;
    json manifeste;
};

// A closure that passes is also rebuilt for the caller, with the bytes read back from the folder
// under their keys.
TEST_F(LrExternalValidation, AcceptsItsOwnClosureAndFillsIt) {
    ExternalClosure lu;
    validateExternalClosure(manifeste, avant, ensemble, &lu);
    EXPECT_EQ(lu.resources, manifeste.at("externalResources"));
    EXPECT_EQ(lu.occurrences, manifeste.at("occurrences"));
    ASSERT_EQ(lu.files.size(), 2u);
    EXPECT_EQ(lu.files.at("clut:" + resources::sha256(hald)), hald);
}

// Each row damages one aspect of a manifest that is otherwise valid, so the message shows which
// check caught it.
TEST_F(LrExternalValidation, RefusesEveryAlteration) {
    const std::string clut = manifeste["externalResources"][0]["file"];
    struct Cas {
        const char* nom;
        std::function<void(json&)> modifier;
        const char* attendu;
    } cas[] = {
        {"occurrence dropped", [](json& m) { m["occurrences"].erase(1); }, "Occurrence externe retirée ou ajoutée"},
        {"occurrence added", [](json& m) { m["occurrences"].push_back(m["occurrences"][0]); },
         "Occurrence externe retirée ou ajoutée"},
        {"unused entry",
         [&](json& m) {
             // The entry is made consistent in every respect, with matching digest, key, name,
             // size and a real file on disk. What is left to refuse is that no occurrence refers
             // to it.
             json e = m["externalResources"][1];
             const std::string autre = carteProfondeur(3);
             e["sha256"] = resources::sha256(autre);
             e["key"] = "depth:" + resources::sha256(autre);
             e["file"] = "external-resources/depth-" + resources::sha256(autre) + ".png";
             e["bytes"] = autre.size();
             ecrire(ensemble / e["file"].get<std::string>(), autre);
             m["externalResources"].push_back(e);
         },
         "Contenu externe non référencé"},
        {"before flag of an incoming-only use",
         [](json& m) { m["externalResources"][1]["incoming"] = false; },
         "Indicateurs externes de fermeture contradictoires"},
        {"key and file disagree", [](json& m) { m["externalResources"][0]["file"] = "external-resources/x.png"; },
         "Contenu externe d'archive invalide ou dupliqué"},
        {"duplicate entry", [](json& m) { m["externalResources"].push_back(m["externalResources"][0]); },
         "Contenu externe d'archive invalide ou dupliqué"},
        {"size", [](json& m) { m["externalResources"][0]["bytes"] = 12; }, "Empreinte de ressource externe différente"},
        {"PNG header", [](json& m) { m["externalResources"][0]["width"] = 12; }, "Métadonnées PNG de fermeture incohérentes"},
        {"value changed", [](json& m) { m["occurrences"][0]["value"] = "films/autre.png"; },
         "Référence externe d'archive différente du SQLite"},
        {"owner of a CLUT", [](json& m) { m["occurrences"][0]["owner"] = json::object(); }, "Propriétaire inattendu de CLUT"},
        {"owner's photo", [](json& m) { m["occurrences"][1]["owner"]["photoId"] = 8; },
         "Provenance photographique de carte incohérente"},
        {"incoming digest", [](json& m) { m["incomingStates"][0]["paramsSha256"] = std::string(64, '0'); },
         "État entrant externe invalide"},
        {"missing member", [](json& m) { m.erase("occurrences"); }, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Every row starts from a fresh copy, so that alterations do not add up.
        json m = manifeste;
        c.modifier(m);
        if (c.attendu) EXPECT_EQ(refus(m), c.attendu);
        else EXPECT_FALSE(refus(m).empty());
    }

    // The stored file: a byte flipped, then a link in its place.
    const fs::path fichier = ensemble / clut;
    std::string octets = testlr::lireOctets(fichier);
    // One bit changes and the size stays the same, so only the digest can reveal it.
    octets[octets.size() / 2] ^= 1;
    fs::remove(fichier);
    ecrire(fichier, octets);
    EXPECT_EQ(refus(manifeste), "Empreinte de ressource externe différente");
    fs::remove(fichier);
    // The link leads to the very image that was archived, so its content would match. It is
    // refused for being a link.
    fs::create_symlink(haldReel(), fichier);
    EXPECT_EQ(refus(manifeste), "Lien ou ressource restaurée absente");
}

}  // namespace
}  // namespace vantorel::lrcat

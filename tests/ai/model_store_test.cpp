// The model store: the paths of a model's files, the acceptable roots, model
// folders, the memory of failed extractions, which graph is served, presence,
// the derived graph and the package check.

#include "ai/model_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/onnx_reecriture.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/session.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::ai {
namespace {

// A graph's path is the root, then the package name without its extension, then the graph's file
// name. The package itself lies directly under the root.
TEST(ModelStore, PathsOfAModelsFiles) {
    const ModelStore r("/R");
    EXPECT_EQ(r.cheminAmont(2), "/R/upscale-realplksr/model_x4.onnx");
    EXPECT_EQ(r.chemin(2), r.cheminAmont(2));
    // Empty means that the model has no derived graph, in which case chemin has only the upstream
    // path to give.
    EXPECT_EQ(r.cheminDerive(2), "");
    EXPECT_EQ(r.cheminDerive(0), "/R/denoise-nafnet/model-fp16.onnx");
    EXPECT_EQ(r.cheminPaquet(5), "/R/generatif-moebius.dtmodel");
    EXPECT_EQ(r.cheminAmont(16), "/R/deflou-nafnet-gopro/nafnet_gopro.onnx");
    for (ModelId inconnu : {-1, 19}) {
        EXPECT_EQ(r.cheminAmont(inconnu), "");
        EXPECT_EQ(r.cheminPaquet(inconnu), "");
    }
    // Without a root the answer is empty and not "/denoise-nafnet/...", which would point at the
    // top of the file system.
    EXPECT_EQ(ModelStore("").cheminAmont(0), "");
    EXPECT_EQ(ModelStore("").cheminPaquet(0), "");
}

TEST(ModelStore, AcceptableRootsAndModelFolders) {
    struct Racine {
        const char* racine;
        bool acceptable;
        const char* canonique;
    };
    // Only a trailing slash is tolerated. "/a/./b" is refused although its canonical form "/a/b"
    // would be accepted, so the root must be judged as it was given, before it is put into
    // canonical form.
    for (const Racine& c : {Racine{"/a/b/", true, "/a/b"}, Racine{"/a/b", true, "/a/b"},
                            Racine{"/a/./b", false, "/a/b"}, Racine{"/a/../b", false, "/b"},
                            Racine{"relatif/x", false, "relatif/x"}, Racine{"/", false, "/"},
                            Racine{"", false, ""}}) {
        SCOPED_TRACE(c.racine);
        EXPECT_EQ(racineDeMagasinAcceptable(c.racine), c.acceptable);
        EXPECT_EQ(formeCanoniqueDeRacine(c.racine), c.canonique);
    }
    struct Dossier {
        const char* racine;
        const char* nom;
        const char* dossier;
    };
    // The folder name is checked after the extension is removed: "...dtmodel" leaves "..", which
    // would climb out of the root. Separators of both kinds are refused, and so is a root that is
    // relative, is "/" itself or contains "..". A refusal is an empty string.
    for (const Dossier& c : {Dossier{"/tmp/magasin", "denoise-nafnet.dtmodel", "/tmp/magasin/denoise-nafnet"},
                             Dossier{"/tmp/magasin/", "upscale-realplksr.dtmodel", "/tmp/magasin/upscale-realplksr"},
                             Dossier{"/tmp/magasin", "a/b.dtmodel", ""}, Dossier{"/tmp/magasin", "a\\b.dtmodel", ""},
                             Dossier{"/tmp/magasin", "", ""}, Dossier{"/tmp/magasin", "..", ""},
                             Dossier{"/tmp/magasin", "...dtmodel", ""}, Dossier{"magasin", "x.dtmodel", ""},
                             Dossier{"/", "x.dtmodel", ""}, Dossier{"/tmp/../magasin", "x.dtmodel", ""}}) {
        SCOPED_TRACE(std::string(c.racine) + " + " + c.nom);
        EXPECT_EQ(dossierDeModele(c.racine, c.nom), c.dossier);
    }
}

TEST(ModelStore, FailedExtractionsAreRememberedPerCanonicalRoot) {
    EXPECT_FALSE(extractionDejaEchouee("/m", "denoise-nafnet.dtmodel"));
    // Noted with a trailing slash and found without one: the memory is keyed by the canonical root
    // together with the package name, so another package or another root is unaffected.
    noterExtractionEchouee("/m/", "denoise-nafnet.dtmodel");
    EXPECT_TRUE(extractionDejaEchouee("/m", "denoise-nafnet.dtmodel"));
    EXPECT_FALSE(extractionDejaEchouee("/m", "upscale-realplksr.dtmodel"));
    EXPECT_FALSE(extractionDejaEchouee("/n", "denoise-nafnet.dtmodel"));
    // The memory outlives any store object, so a failure stays noted until it is explicitly
    // forgotten.
    oublierExtractionEchouee("/m", "denoise-nafnet.dtmodel");
    EXPECT_FALSE(extractionDejaEchouee("/m/", "denoise-nafnet.dtmodel"));
}

namespace fs = std::filesystem;

// Creates the missing parent folders, which a stream would not do, and replaces an existing file's
// contents.
void magasinEcrire(const std::string& p, const std::string& s) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string magasinLire(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a private folder and resets what the process shares: environment variables,
// reference digests and the installed handlers.
class Magasin : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name, so neither parallel runs nor two tests meet in one folder. As
        // failed extractions are remembered per root, this also keeps one test's failure from
        // reaching another.
        d_ = fs::temp_directory_path() / ("arl-magasin-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an earlier run are removed first.
        fs::remove_all(d_);
        fs::create_directories(d_);
        ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
        ::setenv("ARL_MODELES_EMBARQUES", "", 1);
        ::setenv("ARL_MODELES_INTEGRES", "", 1);
        ::unsetenv("ARL_MODELE_NAFNET");
    }
    // Runs even when an ASSERT ends a test early. The handlers may capture the test's locals by
    // reference, so they must be uninstalled before anything could call them again.
    void TearDown() override {
        for (const char* v : {"ARL_CACHE_MODELES", "ARL_MODELES_EMBARQUES", "ARL_MODELES_INTEGRES", "ARL_MODELE_NAFNET"})
            ::unsetenv(v);
        poserEmpreintesDeReference({});
        installerVerificateurGraphe(nullptr);
        installerExtracteurPaquetEmbarque(nullptr);
        fs::remove_all(d_);
    }
    // The upstream denoise graph (a small real ONNX graph) and the digest
    // its derived graph has.
    std::string installerDebruitage(const ModelStore& m) {
        const std::string source =
            vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/demi_precision.onnx";
        magasinEcrire(m.cheminAmont(0), magasinLire(source));
        const fs::path t = d_ / "attendu.onnx";
        // Derives once outside the store to learn the digest to expect, which relies on the
        // derivation giving the same bytes each time. EXPECT is used because ASSERT cannot return
        // from a function that has a result.
        EXPECT_TRUE(deriverOnnxFp16(source, t.string()));
        return sha256DuFichier(t.string());
    }
    fs::path d_;
};

// Climbs the order of preference one step at a time: upstream graph, then a derived graph that is
// not empty, then the replacement named by the environment.
TEST_F(Magasin, ServedGraph) {
    const ModelStore m((d_ / "racine").string());
    EXPECT_EQ(m.chemin(19), "");
    EXPECT_EQ(m.chemin(0), m.cheminAmont(0));  // nothing installed: the path the open will fail on
    magasinEcrire(m.cheminAmont(0), "amont");
    magasinEcrire(m.cheminDerive(0), "");
    EXPECT_EQ(m.chemin(0), m.cheminAmont(0));  // an empty derived graph is not served
    magasinEcrire(m.cheminDerive(0), "derive");
    EXPECT_EQ(m.chemin(0), m.cheminDerive(0));
    const std::string remplacant = (d_ / "autre.onnx").string();
    magasinEcrire(remplacant, "x");
    ::setenv("ARL_MODELE_NAFNET", remplacant.c_str(), 1);
    // The store was built before the variable was set, so the variable is read at the call and not
    // kept from construction.
    EXPECT_EQ(m.chemin(0), remplacant);
    EXPECT_TRUE(ModelStore("").present(0));  // the replacement serves even without a store
    // There is no reference digest here, which would otherwise make preparing model 0 fail: a
    // replaced graph needs no derived variant.
    EXPECT_TRUE(m.preparer(0));
}

TEST_F(Magasin, PresenceNeverReadsAGraph) {
    // An integrated graph whose manifest digest is wrong: present takes it
    // without hashing, chemin hashes it and refuses it.
    ::setenv("ARL_MODELES_INTEGRES", (d_ / "models").c_str(), 1);
    const std::string paquet(64, 'a');
    ASSERT_TRUE(poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", paquet}}));
    // The package line agrees with the reference table, so the graph's own digest, 64 times 'c',
    // is the only thing that does not match.
    magasinEcrire((d_ / "models" / "upscale-realplksr" / "EMPREINTES.txt").string(),
           "paquet " + paquet + "\n" + std::string(64, 'c') + "  model_x2.onnx\n");
    magasinEcrire((d_ / "models" / "upscale-realplksr" / "model_x2.onnx").string(), "graphe");
    const ModelStore m((d_ / "racine").string());
    EXPECT_TRUE(m.present(1));
    ::testing::internal::CaptureStderr();
    // A refused integrated graph falls back to the upstream path, where nothing is installed.
    EXPECT_EQ(m.chemin(1), m.cheminAmont(1));
    ::testing::internal::GetCapturedStderr();
    // The same question as before has a new answer: present does no hashing but does use what
    // chemin has already found out.
    EXPECT_FALSE(m.present(1));  // its digest is now known
    // The list keeps the caller's order and its duplicates, 3 appearing twice, so a caller that
    // downloads from it must cope with repeats.
    EXPECT_EQ(m.manquants({3, 1, 4, 3}), (std::vector<ModelId>{3, 1, 4, 3}));
    magasinEcrire(m.cheminAmont(4), "decodeur");
    EXPECT_EQ(m.manquants({3, 4, 3}), (std::vector<ModelId>{3, 3}));
}

class FabriqueQuiDitOui final : public FabriqueOutilsIA {
public:
    bool present(const ModelStore&, ModelId id) const override { return id == 8; }
};

TEST_F(Magasin, AnInstalledFactoryMayAddModels) {
    const ModelStore m((d_ / "racine").string());
    FabriqueQuiDitOui f;
    installerFabriqueOutilsIA(&f);
    // No file exists for model 8; the factory's word is enough. For 9 it says no, and the store's
    // own answer stands.
    EXPECT_TRUE(m.present(8));
    EXPECT_FALSE(m.present(9));
    // The factory is a local installed by address, so it is withdrawn before it goes out of scope.
    // The checks above do not stop the test, so this line is reached.
    installerFabriqueOutilsIA(nullptr);
    EXPECT_FALSE(m.present(8));
}

TEST_F(Magasin, AProvidedPackageIsExtractedOnceOrRemembered) {
    ::setenv("ARL_MODELES_EMBARQUES", (d_ / "modeles").c_str(), 1);
    magasinEcrire((d_ / "modeles" / "mask-object-sam21-tiny.dtmodel").string(), "paquet");
    // The reference is computed from the file just written, so the provided package matches
    // although its contents are not an archive.
    ASSERT_TRUE(poserEmpreintesDeReference(
        {{"mask-object-sam21-tiny.dtmodel", sha256DuFichier((d_ / "modeles/mask-object-sam21-tiny.dtmodel").string())}}));
    const ModelStore m((d_ / "racine").string());
    EXPECT_FALSE(ModelStore("relative").present(3));  // no extraction into an unacceptable root
    // Nothing has been extracted yet: a matching package supplied with the application already
    // counts as presence, for both models it holds.
    EXPECT_TRUE(m.present(3));
    EXPECT_TRUE(m.present(4));
    // No installer in this program: chemin reports it once and the package's
    // models are missing from then on.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m.chemin(3), m.cheminAmont(3));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Ardelune : le paquet fourni avec l'application « mask-object-sam21-tiny.dtmodel » n'a pas pu etre "
              "extrait dans " + m.racine() + " : aucun installateur de modeles dans ce programme\n");
    // After the failure the promise is withdrawn: 3 and 4, present a moment ago, are now reported
    // missing.
    EXPECT_EQ(m.manquants({3, 4, 3}), (std::vector<ModelId>{3, 4, 3}));
    ::testing::internal::CaptureStderr();
    // Model 4 was never asked for before, yet nothing is printed, because the failure is
    // remembered for the package and not for the model.
    m.chemin(4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // With one installed, into another root: it runs once and its graph is served.
    int appels = 0;
    // The extractor is asked for one model but unpacks the whole package, so it writes both
    // graphs.
    installerExtracteurPaquetEmbarque([&](const ModelStore& s, ModelId, std::string*) {
        ++appels;
        magasinEcrire(s.cheminAmont(3), "encodeur");
        magasinEcrire(s.cheminAmont(4), "decodeur");
        return true;
    });
    // A new root is needed, since the failure noted for the first one would keep the extractor
    // from running there.
    const ModelStore n((d_ / "autre").string());
    EXPECT_EQ(n.chemin(3), n.cheminAmont(3));
    EXPECT_EQ(n.chemin(4), n.cheminAmont(4));
    // The call for model 3 also put model 4's graph in place, so the second call found its file
    // and had nothing to extract.
    EXPECT_EQ(appels, 1);
    EXPECT_TRUE(n.present(3));
}

TEST_F(Magasin, PreparerRefusals) {
    const ModelStore m((d_ / "racine").string());
    struct Cas {
        ModelStore store;
        ModelId id;
        bool ok;
        std::string message;
    };
    // Model 1 succeeds without being installed because it has no derived graph and so nothing to
    // prepare. Model 0 has one, and needs a known folder and then its upstream graph.
    for (const Cas& c : std::vector<Cas>{
             {m, 1, true, ""},
             {m, 19, false, "modele inconnu du catalogue"},
             {m, 0, false, "le modele « Debruitage RGB (NAFNet) » n'est pas installe"},
             {ModelStore(""), 0, false, "dossier des modeles inconnu"},
         }) {
        SCOPED_TRACE(c.id);
        std::string erreur = "intact";
        EXPECT_EQ(c.store.preparer(c.id, &erreur), c.ok);
        // On success the message is left untouched, so callers must go by the returned value and
        // not by an empty string.
        EXPECT_EQ(erreur, c.ok ? "intact" : c.message);
    }
    magasinEcrire(m.cheminAmont(0), "amont");
    std::string erreur;
    // With the upstream graph in place the next obstacle shows: a derived graph without a
    // reference digest is refused, not accepted unchecked.
    EXPECT_FALSE(m.preparer(0, &erreur));
    EXPECT_EQ(erreur, "aucune empreinte de reference pour la variante derivee de « Debruitage RGB (NAFNet) »");
}

TEST_F(Magasin, PreparerDerivesChecksAndServesTheHalfPrecisionGraph) {
    const ModelStore m((d_ / "racine").string());
    const std::string attendu = installerDebruitage(m);
    // The derived graph is built beside its final path under a name carrying the process id, so an
    // unfinished file is never found under the name that chemin serves.
    const std::string temporaire = m.cheminDerive(0) + ".part-" + std::to_string(::getpid());
    // A wrong reference: the derived graph is removed, the upstream one served.
    const std::string faux(64, 'e');
    ASSERT_TRUE(poserEmpreintesDeReference({{"model-fp16.onnx", faux}}));
    std::string erreur;
    // The message quotes the digest measured, which must equal the one computed outside the store.
    // Neither the final file nor the partial one may remain, or a later call could serve a graph
    // that was refused.
    EXPECT_FALSE(m.preparer(0, &erreur));
    EXPECT_EQ(erreur, "la variante derivee de « Debruitage RGB (NAFNet) » n'a pas l'empreinte attendue (relevee " +
                          attendu + ") : elle n'est pas servie");
    EXPECT_FALSE(fs::exists(m.cheminDerive(0)));
    EXPECT_FALSE(fs::exists(temporaire));
    EXPECT_EQ(m.chemin(0), m.cheminAmont(0));
    // The right one, but a graph that does not open: removed as well.
    ASSERT_TRUE(poserEmpreintesDeReference({{"model-fp16.onnx", attendu}}));
    installerVerificateurGraphe([](const std::string&, std::string* e) {
        *e = "refuse";
        return false;
    });
    // The digest is right this time, so the refusal comes from the verifier, whose own text
    // appears in the brackets.
    EXPECT_FALSE(m.preparer(0, &erreur));
    EXPECT_EQ(erreur, "la variante derivee de « Debruitage RGB (NAFNet) » ne s'ouvre pas (refuse) : elle n'est pas servie");
    EXPECT_FALSE(fs::exists(m.cheminDerive(0)));
    EXPECT_FALSE(fs::exists(temporaire));
    // Two threads at once: one derivation, both served.
    std::atomic<int> ouvertures{0};
    // Accepts only the partial path, which proves that the graph is opened before it gets its
    // final name. Were the rename done first, this would return false and both threads would fail.
    installerVerificateurGraphe([&](const std::string& p, std::string*) {
        ++ouvertures;
        return p == temporaire && fs::file_size(p) > 0;
    });
    // Atomic because both threads add to it.
    std::atomic<int> reussites{0};
    std::thread a([&] { reussites += m.preparer(0) ? 1 : 0; });
    std::thread b([&] { reussites += m.preparer(0) ? 1 : 0; });
    a.join();
    b.join();
    EXPECT_EQ(reussites.load(), 2);
    // Both calls succeed but the verifier ran once: the thread that came second found the work
    // done instead of repeating it.
    EXPECT_EQ(ouvertures.load(), 1);
    EXPECT_EQ(sha256DuFichier(m.cheminDerive(0)), attendu);
    EXPECT_EQ(m.chemin(0), m.cheminDerive(0));
    // A further call finds the derived graph in place and returns without opening it again.
    EXPECT_TRUE(m.preparer(0));
    EXPECT_EQ(ouvertures.load(), 1);
}

TEST_F(Magasin, ADerivedGraphThatDoesNotLoadIsNotServed) {
    const ModelStore m((d_ / "racine").string());
    const std::string source =
        vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/echelles_calculees.onnx";
    magasinEcrire(m.cheminAmont(0), magasinLire(source));
    const fs::path t = d_ / "attendu.onnx";
    // The derivation itself succeeds and its digest is made the reference, so only the attempt to
    // open the graph can fail.
    ASSERT_TRUE(deriverOnnxFp16(source, t.string()));
    ASSERT_TRUE(poserEmpreintesDeReference({{"model-fp16.onnx", sha256DuFichier(t.string())}}));
    // The real check replaces the lambdas used above: the runtime has to open the derived graph on
    // the CPU.
    installerVerificateurGraphe(grapheOuvrableSurCpu);
    std::string erreur;
    EXPECT_FALSE(m.preparer(0, &erreur));
    // rfind with position 0 tests for a prefix. The text after the bracket comes from the runtime
    // and is left unpinned.
    EXPECT_EQ(erreur.rfind("la variante derivee de « Debruitage RGB (NAFNet) » ne s'ouvre pas (", 0), 0u) << erreur;
    EXPECT_FALSE(fs::exists(m.cheminDerive(0)));
    EXPECT_FALSE(fs::exists(m.cheminDerive(0) + ".part-" + std::to_string(::getpid())));
    EXPECT_EQ(m.chemin(0), m.cheminAmont(0));
}

// Goes through the refusals in the order they are met: no file, no reference, wrong digest. A
// missing reference is a failure of its own, not a pass.
TEST_F(Magasin, VerifierPaquet) {
    const ModelStore m((d_ / "racine").string());
    std::string erreur;
    EXPECT_FALSE(m.verifierPaquet(0, &erreur));
    EXPECT_EQ(erreur, "paquet absent : " + m.cheminPaquet(0));
    magasinEcrire(m.cheminPaquet(0), "paquet");
    EXPECT_FALSE(m.verifierPaquet(0, &erreur));
    EXPECT_EQ(erreur, "aucune empreinte de reference pour « denoise-nafnet » : authenticite non verifiable");
    const std::string vrai = sha256DuFichier(m.cheminPaquet(0)), faux(64, 'd');
    ASSERT_TRUE(poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", faux}}));
    EXPECT_FALSE(m.verifierPaquet(0, &erreur));
    // Both digests are quoted, the expected one first.
    EXPECT_EQ(erreur, "empreinte inattendue pour « denoise-nafnet » : attendue " + faux + ", relevee " + vrai);
    ASSERT_TRUE(poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", vrai}}));
    // Reset so that the check below can tell an untouched message from the previous failure's
    // text.
    erreur = "intact";
    EXPECT_TRUE(m.verifierPaquet(0, &erreur));
    EXPECT_EQ(erreur, "intact");
    EXPECT_FALSE(m.verifierPaquet(19, &erreur));
    EXPECT_EQ(erreur, "modele inconnu du catalogue");
}

}  // namespace
}  // namespace vantorel::ai

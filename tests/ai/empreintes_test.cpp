// File digests and their memo, and the models provided with the program:
// packages checked against their reference digest, integrated folders
// against their manifest.

#include "ai/empreintes.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/model_catalogue.h"

namespace vantorel::ai {
namespace {

namespace fs = std::filesystem;

// SHA-256 of zero bytes. An empty file has this digest, whereas an empty string reports a failure.
const char* kVide = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A missing file reads as an empty string, not as an error.
std::string lire(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders and replaces earlier content. The temporary stream closes at the end
// of the statement, so the bytes can be read by the very next line.
void ecrire(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// A final newline adds no empty element, so the size is the number of written lines.
std::vector<std::string> lignes(const fs::path& p) {
    std::vector<std::string> r;
    std::istringstream in(lire(p));
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

// Returns an empty string when the command cannot be started, so callers check the length of what
// they get.
std::string sortieDe(const std::string& cmd) {
    std::string r;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char b[256];
        while (std::fgets(b, sizeof b, p)) r += b;
        ::pclose(p);
    }
    return r;
}

// Gives each test its own folder and memo. The environment variables and reference digests are
// global to the process, so they are cleared after each test to keep one from deciding the next
// one's result.
class Empreintes : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart; the removal below clears what a
        // crashed run with the same id may have left.
        d_ = fs::temp_directory_path() / ("arl-empreintes-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(d_);
        fs::create_directories(d_);
        ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"ARL_CACHE_MODELES", "ARL_MODELES_EMBARQUES", "ARL_MODELES_INTEGRES"}) ::unsetenv(v);
        poserEmpreintesDeReference({});
        fs::remove_all(d_);
    }
    fs::path d_;
};

TEST_F(Empreintes, Sha256OfFiles) {
    ecrire(d_ / "vide", "");
    ecrire(d_ / "abc", "abc");
    std::string erreur;
    EXPECT_EQ(sha256DuFichier((d_ / "vide").string(), &erreur), kVide);
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(sha256DuFichier((d_ / "abc").string()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256DuFichier((d_ / "absent").string(), &erreur), "");
    EXPECT_EQ(erreur, "fichier illisible : " + (d_ / "absent").string());
    // The memoised entry point fails like the direct one: empty digest, and the path in the
    // message.
    EXPECT_EQ(empreinteMemorisee(d_.string(), &erreur), "");  // a folder
    EXPECT_EQ(erreur, "fichier illisible : " + d_.string());
}

TEST_F(Empreintes, Sha256AgreesWithSha256sumOnA300MbFile) {
    const fs::path p = d_ / "gros";
    {
        std::ofstream out(p, std::ios::binary);
        std::string bloc(1 << 20, '\0');
        for (int i = 0; i < 300; ++i) {
            // Changes one byte in every 4096 before each block is written, so neighbouring blocks
            // differ and a repeated or swapped read shows in the digest.
            for (std::size_t k = 0; k < bloc.size(); k += 4096) bloc[k] = char(i * 31 + k / 4096);
            out << bloc;
        }
        out << "fin";  // not a multiple of the read size
    }
    // sha256sum prints the digest before the file name, so the first 64 characters are enough. If
    // the tool is missing the string is empty and the ASSERT stops the test.
    const std::string attendu = sortieDe("sha256sum '" + p.string() + "'").substr(0, 64);
    ASSERT_EQ(attendu.size(), 64u);
    EXPECT_EQ(sha256DuFichier(p.string()), attendu);
}

TEST_F(Empreintes, TheMemoKeepsFilesOf1MibOrMoreAcrossProcesses) {
    const fs::path petit = d_ / "petit", juste = d_ / "juste";
    // The two sizes sit on either side of the limit: 1048575 bytes is hashed but not written to
    // the memo, 1048576 is.
    ecrire(petit, std::string(1048575, 'a'));
    ecrire(juste, std::string(1048576, 'a'));
    const fs::path memo = d_ / "cache" / "empreintes.tsv";
    const std::string dj = empreinteMemorisee(juste.string());
    EXPECT_EQ(empreinteMemorisee(petit.string()), sha256DuFichier(petit.string()));
    EXPECT_EQ(dj, sha256DuFichier(juste.string()));
    std::vector<std::string> l = lignes(memo);
    // Both files have been asked for by now, yet only the larger one left a line.
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], dj + "\t" + cleDeFichier(juste.string()));
    // A new modification time is a new version, hashed and appended again.
    struct timespec t[2] = {{1000, 5}, {1000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, juste.c_str(), t, 0), 0);
    EXPECT_EQ(empreinteMemorisee(juste.string()), dj);
    l = lignes(memo);
    ASSERT_EQ(l.size(), 2u);
    // The key joins path, size and modification time. Nanoseconds are written without padding, so
    // 1000 s and 5 ns give "1000.5".
    EXPECT_EQ(l[1], dj + "\t" + juste.string() + "\t1048576\t1000.5");

    // Another cache folder: its memo file is read, a line whose first tab is
    // not at byte 64 is skipped.
    const std::string faux(64, 'f'), faux2(63, 'e');
    ecrire(d_ / "cache2" / "empreintes.tsv",
           faux + "\t" + cleDeFichier(juste.string()) + "\n" + faux2 + "\t" + cleDeFichier(petit.string()) + "\n");
    ::setenv("ARL_CACHE_MODELES", (d_ / "cache2").c_str(), 1);
    // The planted digest is wrong on purpose: getting it back proves that the memo line was used
    // and the file not hashed. It also shows that digests remembered under the first cache folder
    // do not carry over to the second.
    EXPECT_EQ(empreinteMemorisee(juste.string()), faux);
    EXPECT_EQ(empreinteMemorisee(petit.string()), sha256DuFichier(petit.string()));
}

TEST_F(Empreintes, ProvidedPackages) {
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    // A variable set to an empty value means no package folder, so every id asked is absent rather
    // than damaged.
    for (ModelId id = 0; id < 19; ++id) EXPECT_EQ(paquetEmbarque(id).etat, EtatFourni::Absent);

    ::setenv("ARL_MODELES_EMBARQUES", (d_ / "modeles").c_str(), 1);
    const fs::path p = d_ / "modeles" / "denoise-nafnet.dtmodel";
    ecrire(p, "contenu du paquet");
    const std::string digest = sha256DuFichier(p.string());
    testing::internal::CaptureStderr();
    // Two identical refusals must leave a single line on stderr, while each call still returns the
    // full state and message.
    for (int i = 0; i < 2; ++i) {
        const FichierFourni f = paquetEmbarque(0);
        EXPECT_EQ(f.etat, EtatFourni::Endommage);
        EXPECT_EQ(f.chemin, p.string());
        EXPECT_NE(f.message.find("Réinstallez l'application."), std::string::npos);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ardelune : paquet fourni avec l'application IGNORE, empreinte inattendue : " + p.string() +
                  " (attendue aucune, relevee " + digest + ")\n");
    EXPECT_FALSE(fourniAvecLApplication(0));
    // The file does not change here, only the reference does. The earlier refusal must therefore
    // not be remembered as a verdict on the path.
    ASSERT_TRUE(poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", digest}}));
    EXPECT_EQ(paquetEmbarque(0).etat, EtatFourni::Valide);
    EXPECT_TRUE(fourniAvecLApplication(0));
    EXPECT_EQ(paquetEmbarque(1).etat, EtatFourni::Absent);
    // An id outside the catalogue is answered as absent, so callers need no range check first.
    EXPECT_EQ(paquetEmbarque(-1).etat, EtatFourni::Absent);
    ecrire(p, "");  // empty: nothing provided
    EXPECT_EQ(paquetEmbarque(0).etat, EtatFourni::Absent);
}

TEST_F(Empreintes, IntegratedModelsFollowTheirManifest) {
    ::setenv("ARL_MODELES_INTEGRES", (d_ / "models").c_str(), 1);
    const fs::path f = d_ / "models" / "denoise-nafnet";
    ecrire(f / "model.onnx", "graphe");
    ecrire(f / "model-fp16.onnx", "graphe demi");
    // Real digests of both graphs, to be listed in the manifests below; `paquet` and `autre` are
    // only compared as text, since no package file exists in this test.
    const std::string g = sha256DuFichier((f / "model.onnx").string());
    const std::string h = sha256DuFichier((f / "model-fp16.onnx").string());
    const std::string paquet(64, 'a'), autre(64, 'b');
    // The derived half-precision graph has its own reference digest in addition to the manifest
    // line, under its bare file name.
    ASSERT_TRUE(poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", paquet}, {"model-fp16.onnx", h}}));
    struct Cas {
        const char* quoi;
        std::string manifeste;
        EtatFourni etat;
        std::string fichier;
        std::string raison;  // of the stderr line when refused
    };
    // The package line ties the manifest to the catalogue, and one matching line among several is
    // enough. The half-precision graph is preferred when its digest agrees; when it does not, the
    // choice falls back to model.onnx and stays valid. A fault on model.onnx itself refuses the
    // model.
    for (const Cas& c : std::vector<Cas>{
             {"another package", "paquet " + autre + "\n" + g + "  model.onnx\n", EtatFourni::Endommage,
              "model.onnx", "manifeste d'un autre paquet que celui du catalogue"},
             {"a package line only", "paquet " + paquet + "\n", EtatFourni::Endommage, "model.onnx",
              "manifeste absent ou illisible"},
             {"the derived graph listed", "paquet " + paquet + "\n" + g + "  model.onnx\n" + h + "  model-fp16.onnx\n",
              EtatFourni::Valide, "model-fp16.onnx", ""},
             {"the derived graph with another digest",
              "paquet " + autre + "\npaquet " + paquet + "\n" + g + "  model.onnx\n" + autre + "  model-fp16.onnx\n",
              EtatFourni::Valide, "model.onnx", ""},
             {"the graph not listed", "paquet " + paquet + "\n" + h + "  autre.onnx\n", EtatFourni::Endommage,
              "model.onnx", "fichier absent du manifeste"},
             {"a wrong graph digest", "paquet " + paquet + "\n" + autre + "  model.onnx\n", EtatFourni::Endommage,
              "model.onnx", "empreinte inattendue " + g + ", attendue " + autre},
         }) {
        SCOPED_TRACE(c.quoi);
        ecrire(f / "EMPREINTES.txt", c.manifeste);
        // With UTIME_NOW in the nanoseconds field the seconds are ignored, and both access and
        // modification times of the rewritten manifest become the current time.
        struct timespec t[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        ::utimensat(AT_FDCWD, (f / "EMPREINTES.txt").c_str(), t, 0);
        testing::internal::CaptureStderr();
        // The second argument allows hashing, so digests are compared with the files' real
        // content.
        const FichierFourni r = modeleIntegre(0, true);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.etat, c.etat);
        EXPECT_EQ(r.chemin, (f / c.fichier).string());
        if (c.etat == EtatFourni::Endommage) {
            EXPECT_NE(r.message.find("endommagé"), std::string::npos);
            // once per path in the process: only the first refusal of a path is printed
            if (!err.empty()) EXPECT_EQ(err, "Ardelune : modele integre IGNORE (" + c.raison + ") : " + r.chemin + "\n");
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(Empreintes, WithoutHashingOnlyAMemoisedDigestCounts) {
    ::setenv("ARL_MODELES_INTEGRES", (d_ / "models").c_str(), 1);
    const fs::path f = d_ / "models" / "upscale-realplksr";
    ecrire(f / "model_x2.onnx", "graphe x2");
    // `faux` has the shape of a digest but is not that of the graph, so the result tells whether
    // hashing took place.
    const std::string paquet(64, 'a'), faux(64, 'c');
    ASSERT_TRUE(poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", paquet}}));
    ecrire(f / "EMPREINTES.txt", "paquet " + paquet + "\n" + faux + "  model_x2.onnx\n");
    // The order of these calls matters. Until something hashes the graph, being listed in the
    // manifest is enough; the call with true finds the mismatch, and from then on the cheap call
    // reports it as well. The graph is far below 1 MiB, so the digest is remembered within the
    // process even though the memo file would not hold it.
    EXPECT_EQ(modeleIntegre(1, false).etat, EtatFourni::Valide);  // never hashed
    EXPECT_TRUE(integreALApplication(1));
    EXPECT_EQ(modeleIntegre(1, true).etat, EtatFourni::Endommage);
    EXPECT_EQ(modeleIntegre(1, false).etat, EtatFourni::Endommage);  // now memoised
    EXPECT_EQ(modeleIntegre(2, false).etat, EtatFourni::Endommage);  // model_x4.onnx not listed
    ::setenv("ARL_MODELES_INTEGRES", "", 1);
    EXPECT_EQ(modeleIntegre(1, true).etat, EtatFourni::Absent);
}

TEST_F(Empreintes, FifosAndDevicesAreNeverWaitedOnAsAFileAMemoOrAManifest) {
    // No writer nor reader ever opens the pipes: a reader or a writer that
    // waits on one never ends.
    struct Cas {
        const char* nom;
        int (*faire)(const char* chemin);
    };
    // Opening a FIFO normally blocks until the other end is opened, and /dev/zero never reaches an
    // end of file. Captureless lambdas convert to the plain function pointers stored here.
    const Cas cas[] = {
        {"FIFO", [](const char* c) { return ::mkfifo(c, 0600); }},
        {"link to /dev/zero", [](const char* c) { return ::symlink("/dev/zero", c); }},
    };
    ::setenv("ARL_MODELES_INTEGRES", (d_ / "models").c_str(), 1);
    const std::string paquet(64, 'a');
    ASSERT_TRUE(poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", paquet}}));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // mkfifo and symlink fail when the name is taken, so the second round needs the first
        // one's files gone. Removing a link leaves its target alone.
        fs::remove_all(d_ / "cache");
        fs::remove_all(d_ / "models");
        fs::create_directories(d_ / "cache");
        const fs::path hache = d_ / "hache";
        fs::remove(hache);
        ASSERT_EQ(c.faire(hache.c_str()), 0);
        std::string erreur;
        EXPECT_EQ(sha256DuFichier(hache.string(), &erreur), "");
        EXPECT_EQ(erreur, "fichier illisible : " + hache.string());

        // The memo: neither read nor appended to, the digest still given.
        ASSERT_EQ(c.faire((d_ / "cache" / "empreintes.tsv").c_str()), 0);
        const fs::path gros = d_ / "gros";
        // Exactly 1 MiB, the smallest size for which the memo file is consulted and written; a
        // smaller file would not exercise the pipe.
        ecrire(gros, std::string(1 << 20, 'g'));
        EXPECT_EQ(empreinteMemorisee(gros.string(), &erreur), sha256DuFichier(gros.string()));

        // The manifest: read as absent.
        const fs::path f = d_ / "models" / "denoise-nafnet";
        ecrire(f / "model.onnx", "graphe");
        ASSERT_EQ(c.faire((f / "EMPREINTES.txt").c_str()), 0);
        // The refusal is printed once per path, so only the first round has output. It is captured
        // to keep the log quiet and not compared.
        testing::internal::CaptureStderr();
        const FichierFourni r = modeleIntegre(0, true);
        testing::internal::GetCapturedStderr();
        // The graph is there but cannot be vouched for, hence damaged rather than absent.
        EXPECT_EQ(r.etat, EtatFourni::Endommage);
        EXPECT_EQ(r.chemin, (f / "model.onnx").string());
    }
}

}  // namespace
}  // namespace vantorel::ai

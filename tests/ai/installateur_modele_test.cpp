// The model package installer over scripted transports: rounds, resumption,
// digests, the swap and its rollback, the lock across threads and processes,
// and the journal, recovery and guarded removal it relies on.

#include "ai/installateur_modele.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "ai/empreintes.h"
#include "ai/journal_magasin.h"
#include "tests/support/zip_ecriture.h"

namespace vantorel::ai {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A missing or unreadable file gives an empty string rather than an error. The polling loops below
// rely on this: they read the lock, the partial file and the journal before those may exist.
std::string contenuDe(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The temporary stream is destroyed at the end of the statement, so the bytes are written out
// before the function returns. An existing file is truncated, never appended to.
void deposer(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}
// Every file under a folder, by relative path.
std::map<std::string, std::string> arbre(const fs::path& d) {
    // The map is ordered by path, so two trees compare equal whatever order the disk lists them
    // in. Empty folders leave no trace in it, and a missing root throws instead of giving an empty
    // map.
    std::map<std::string, std::string> a;
    for (const auto& e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file()) a[fs::relative(e.path(), d).string()] = contenuDe(e.path());
    return a;
}

// One scripted answer to one transfer call. The bytes are written first, then the pause runs, then
// the state and message are returned. A default step succeeds at once with no bytes.
struct Pas {
    EtatTransfert etat = EtatTransfert::Termine;
    std::string octets;  // appended from the resume offset (written whole from 0)
    std::string message;
    int pauseMs = 0;
    // When set, the pause ends as soon as this holds (pauseMs still bounds it).
    std::function<bool()> jusqua = {};
};

// Plays its steps in order (the last one again once they run out) and
// records every call.
class TransportScripte : public TransportPaquet {
public:
    explicit TransportScripte(std::vector<Pas> pas) : pas_(std::move(pas)) {}
    // Fails on every call, so this double can deliver bytes only through transferer.
    bool transfererComplet(const std::string&, const std::string&, const std::function<void(long long, long long)>&,
                           const std::function<bool()>&, std::string* message) override {
        if (message) *message = "non";
        return false;
    }
    ResultatTransfert transferer(const std::string& source, const std::string& destination, long long depuis,
                                 const std::function<void(long long, long long)>& progression,
                                 const std::function<bool()>& annuler) override {
        // Recorded before the step is chosen, so the index of the current call is the size minus
        // one. The vector has no lock: read it once the transfers are over. The atomic counters
        // are there for looking in from another thread meanwhile.
        appels.push_back({source, depuis});
        ++nombre;
        // The index stops at the last step: with a one-step script, calls 0 to 7 all play step 0.
        // The script must hold at least one step, since size minus one would wrap around on an
        // empty one.
        const Pas p = pas_[std::min(appels.size() - 1, pas_.size() - 1)];
        {
            // Offset 0 truncates whatever was there; a positive offset appends at the end of the
            // file, which matches the offset as long as it is the file's size. The inner block
            // closes the stream, so other threads and processes can see the bytes during the
            // pause.
            std::ofstream f(destination, depuis > 0 ? std::ios::binary | std::ios::app : std::ios::binary);
            f << p.octets;
        }
        // The total is passed as -1, so the caller has to cope with a source that does not tell
        // its size.
        if (progression) progression(depuis + static_cast<long long>(p.octets.size()), -1);
        // Counts in a destructor so that every way out below, cancelled or not, adds one to finis
        // after the result has been built.
        struct Fin {
            std::atomic<int>& finis;
            ~Fin() { ++finis; }
        } fin{finis};
        for (int t = 0; t < p.pauseMs; t += 10) {
            // A cancel overrides the scripted state, but the bytes already written stay in the
            // destination.
            if (annuler && annuler()) return {EtatTransfert::Annule, {}};
            // Ending the pause early still returns the step's own state and message, as if the
            // full time had passed.
            if (p.jusqua && p.jusqua()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {p.etat, p.message};
    }
    std::vector<std::pair<std::string, long long>> appels;
    std::atomic<int> nombre{0};
    std::atomic<int> finis{0};  // transfers returned

private:
    std::vector<Pas> pas_;
};

// Gives each test its own folder with a store path, a small valid package and a model description
// whose digest matches it. Tests change info_ or paquet_ to create their case; state passes from
// one installation to the next only through the disk.
class Installateur : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side apart. The
        // folder is wiped first in case a stopped run with the same id left one behind.
        d_ = fs::temp_directory_path() /
             ("arl-installateur-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(d_);
        fs::create_directories(d_);
        ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
        ::setenv("ARL_MODELES_EMBARQUES", "", 1);
        ::setenv("ARL_DELAIS_ESSAIS_MS", "10,10,10", 1);
        // Only the path is set; the store folder is not created. A test that puts something there
        // first must create it, and one test checks that a refusal leaves it absent.
        racine_ = d_ / "magasin";
        // Holds a folder entry, the two files to install (27 and 8 bytes) and one file outside the
        // model folder, which must not be installed.
        paquet_ = arl_test::zipStocke({{"essai-modele/", ""},
                                       {"essai-modele/model.onnx", "graphe du modele, version 2"},
                                       {"essai-modele/config.json", "{\"v\": 2}"},
                                       {"LISEZMOI.txt", "hors du dossier du modele"}});
        info_.id = 0;
        info_.cle = "essai-modele";
        info_.paquet = "essai-modele.dtmodel";
        info_.fichier = "model.onnx";
        info_.titre = "Essai";
        info_.adresses = {"http://a.test/essai-modele.dtmodel", "http://b.test/essai-modele.dtmodel"};
        // Computed from the bytes just built. A test that serves another package must set this
        // again, or the installer refuses it as a mismatch before reaching the behaviour under
        // test.
        info_.empreintePaquet = empreinteDe(paquet_);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so values left here would leak into the
        // tests that run next.
        for (const char* v : {"ARL_CACHE_MODELES", "ARL_MODELES_EMBARQUES", "ARL_DELAIS_ESSAIS_MS"}) ::unsetenv(v);
        fs::remove_all(d_);
    }
    // The digest function reads a file, so the bytes go through a temporary one. It sits beside
    // the store, not in it, so that restes never lists it.
    std::string empreinteDe(const std::string& octets) {
        const fs::path p = d_ / "empreinte.tmp";
        deposer(p, octets);
        std::string e = sha256DuFichier(p.string());
        fs::remove(p);
        return e;
    }
    ModelStore magasin() const { return ModelStore(racine_.string()); }
    std::string journal() const { return contenuDe(racine_ / kFichierJournalMagasin); }
    // An installation has written that it waits for the lock.
    bool attendAuVerrou() const {
        // Stays true once the line is in the journal, so it tells that someone has waited since
        // the store was created, not that someone is waiting now. The test must start from a fresh
        // store to use it as a signal.
        return journal().find("attente : une autre installation de « essai-modele » est en cours") != std::string::npos;
    }
    fs::path dossier() const { return racine_ / "essai-modele"; }
    fs::path partiel() const { return racine_ / "essai-modele.dtmodel.partiel"; }
    // Builds a new installer for each call, so a second call can know about the first only from
    // the files in the store. The transport is borrowed and must outlive the call.
    RapportInstallation installer(TransportPaquet& t, const std::function<bool()>& annuler = {},
                                  std::vector<std::tuple<PhaseInstallation, long long, long long>>* phases = nullptr) {
        const InstallateurModele inst(magasin(), &t);
        return inst.installerPaquet(
            info_,
            [&](PhaseInstallation p, long long a, long long b) {
                if (phases) phases->emplace_back(p, a, b);
            },
            annuler);
    }
    // Entries of the store root other than the model, its package, the
    // journal and the witness.
    std::vector<std::string> restes() const {
        // Whatever is listed here is temporary: a lock, a partial download, a staging folder or a
        // set-aside version. An empty result therefore means the installation cleaned up after
        // itself. The store folder must exist, or the iteration throws.
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(racine_)) {
            const std::string n = e.path().filename().string();
            if (n != "essai-modele" && n != "essai-modele.dtmodel" && n != kFichierJournalMagasin &&
                n != kFichierTemoinMagasin)
                r.push_back(n);
        }
        return r;
    }

    // d_ encloses racine_, so decoys and provided packages can be placed in d_ without counting as
    // store entries.
    fs::path d_, racine_;
    std::string paquet_;
    ModelInfo info_;
};

TEST_F(Installateur, ResumesACutDownloadAndInstallsOnlyTheModelFolder) {
    // The first step delivers bytes 0 to moitie - 1 and the second the rest, so the digest can
    // match only if the second transfer is appended at exactly that offset.
    const size_t moitie = paquet_.size() / 2;
    TransportScripte t({{EtatTransfert::Coupure, paquet_.substr(0, moitie), "connexion coupée"},
                        {EtatTransfert::Termine, paquet_.substr(moitie), ""}});
    std::vector<std::tuple<PhaseInstallation, long long, long long>> phases;
    const RapportInstallation r = installer(t, {}, &phases);
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.essais, 2);  // a, cut; b, resumed from the half and complete
    // Stops the test here when the count is wrong, because the next lines index the vector.
    ASSERT_EQ(t.appels.size(), 2u);
    EXPECT_EQ(t.appels[0], std::make_pair(info_.adresses[0], 0LL));
    EXPECT_EQ(t.appels[1], std::make_pair(info_.adresses[1], static_cast<long long>(moitie)));
    // LISEZMOI.txt is in the package but absent from this map, and the folder prefix has been
    // stripped from the two files that are there.
    EXPECT_EQ(arbre(dossier()), (std::map<std::string, std::string>{{"config.json", "{\"v\": 2}"},
                                                                     {"model.onnx", "graphe du modele, version 2"}}));
    EXPECT_EQ(contenuDe(racine_ / "essai-modele.dtmodel"), paquet_);
    EXPECT_TRUE(restes().empty());
    const std::string j = journal();
    EXPECT_THAT(j, HasSubstr("  coupure de « http://a.test/essai-modele.dtmodel » : connexion coupée\n"));
    EXPECT_THAT(j, HasSubstr("  reprise de « essai-modele » a " + std::to_string(moitie) +
                                 " octets (http://b.test/essai-modele.dtmodel)\n"));
    EXPECT_THAT(j, HasSubstr("  installation de « essai-modele » terminee\n"));
    EXPECT_THAT(j, HasSubstr("  pid " + std::to_string(::getpid()) + "  "));
    EXPECT_THAT(contenuDe(racine_ / kFichierTemoinMagasin),
                HasSubstr("\nAbsent ou dossier vide sans que vous l'ayez efface vous-meme : notez ici la date, "
                          "l'heure et ce qui tournait.\n"));
    // Phases in order, the extraction counting the two files of the folder.
    const long long total = 27 + 8;
    EXPECT_EQ(phases.front(), std::make_tuple(PhaseInstallation::Telechargement, 0LL, 0LL));
    // Searched for rather than expected at a fixed position, since the number of progress calls
    // per phase is not part of what is checked.
    EXPECT_NE(std::find(phases.begin(), phases.end(), std::make_tuple(PhaseInstallation::Verification, 1LL, 1LL)),
              phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), std::make_tuple(PhaseInstallation::Installation, total, total)),
              phases.end());
}

// The three delays set in SetUp separate four rounds, and each round asks both sources: 4 x 2 = 8
// attempts before the installer gives up.
TEST_F(Installateur, FourRoundsOverTwoSourcesThenTheNextInstallationResumes) {
    // The single step is replayed for every call and adds one byte each time, so call number i
    // must resume from offset i and the partial file ends at 8 bytes.
    TransportScripte t({{EtatTransfert::Coupure, "x", "connexion coupée"}});
    RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::SourceIndisponible);
    EXPECT_EQ(r.essais, 8);
    EXPECT_EQ(t.appels.size(), 8u);
    EXPECT_EQ(r.message, "Le téléchargement de « Essai » s'est interrompu après 8 essais (connexion coupée). "
                         "Vérifiez la connexion puis réessayez\u00a0: il reprendra là où il s'est arrêté.");
    // Each call resumed from what the cuts before it kept.
    for (size_t i = 0; i < t.appels.size(); ++i) EXPECT_EQ(t.appels[i].second, static_cast<long long>(i));
    EXPECT_EQ(contenuDe(partiel()), "xxxxxxxx");
    // The fourth round is announced and no fifth one is, which ties the number of rounds to the
    // number of delays plus one.
    EXPECT_THAT(journal(), HasSubstr("nouvel essai 4 pour « essai-modele »"));
    EXPECT_THAT(journal(), Not(HasSubstr("nouvel essai 5")));

    // The partial file is what the next installation starts from.
    TransportScripte suite({{EtatTransfert::Termine, paquet_.substr(1), ""}});
    // The eight bytes kept above are not the beginning of the package, so resuming from them would
    // fail the digest. They are replaced by the package's real first byte, and the transport
    // supplies the rest.
    deposer(partiel(), paquet_.substr(0, 1));
    r = installer(suite);
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    ASSERT_EQ(suite.appels.size(), 1u);
    EXPECT_EQ(suite.appels[0].second, 1);
    EXPECT_THAT(journal(), HasSubstr("reprise de « essai-modele » a 1 octets (http://a.test/essai-modele.dtmodel)"));
}

TEST_F(Installateur, RefusalsAndDigests) {
    // One row of the table: the scripted answers, then the state, the number of attempts, the
    // exact calls with their offsets and the message they must lead to.
    struct Cas {
        const char* nom;
        std::vector<std::string> sources;
        std::vector<Pas> pas;
        EtatInstallation etat;
        int essais;
        std::vector<std::pair<std::string, long long>> appels;
        std::string message;
    };
    const std::string a = "http://a.test/p", b = "http://b.test/p";
    const std::string mauvais = "pas le bon paquet";
    // The first row traces as follows: round one asks a, which refuses, then b, which is cut;
    // round two skips a and asks b, which delivers. That makes 3 attempts. A refusal drops a
    // source for good, while a cut keeps it for the next round.
    for (const Cas& c : std::vector<Cas>{
             // a refuses in the first round and is not asked again.
             {"one refusal", {a, b}, {{EtatTransfert::Refus, "", "la source répond 404"},
                                      {EtatTransfert::Coupure, "", "délai dépassé"},
                                      {EtatTransfert::Termine, paquet_, ""}},
              EtatInstallation::Installe, 3, {{a, 0}, {b, 0}, {b, 0}}, ""},
             {"all refuse", {a, b}, {{EtatTransfert::Refus, "", "la source répond 410"}},
              EtatInstallation::SourceIndisponible, 2, {{a, 0}, {b, 0}},
              "Aucune source ne sert « Essai » pour l'instant (la source répond 410). Réessayez plus tard\u00a0; "
              "si l'échec se répète, c'est la source amont qu'il faut vérifier."},
             // The first mismatch asks the same source again at once, from 0.
             {"one mismatch", {a, b}, {{EtatTransfert::Termine, mauvais, ""}, {EtatTransfert::Termine, paquet_, ""}},
              EtatInstallation::Installe, 2, {{a, 0}, {a, 0}}, ""},
             {"two mismatches", {a, b}, {{EtatTransfert::Termine, mauvais, ""}},
              EtatInstallation::EmpreinteInattendue, 2, {{a, 0}, {a, 0}},
              "Le fichier reçu ne correspond pas à ce qui était attendu : il a été supprimé, rien n'a été installé. "
              "Réessayez ; si l'échec se répète, c'est la source amont qu'il faut vérifier."},
         }) {
        SCOPED_TRACE(c.nom);
        // Each case starts without a store, otherwise a partial file or an installed model from
        // the previous row would change the offsets or remove the need to transfer.
        fs::remove_all(racine_);
        info_.adresses = c.sources;
        TransportScripte t(c.pas);
        const auto debut = std::chrono::steady_clock::now();
        const RapportInstallation r = installer(t);
        EXPECT_EQ(r.etat, c.etat);
        EXPECT_EQ(r.essais, c.essais);
        EXPECT_EQ(t.appels, c.appels);
        EXPECT_EQ(r.message, c.message);
        // Bytes with the wrong digest cannot be resumed from, so the partial file must be gone.
        // After a cut it is kept instead.
        if (c.etat == EtatInstallation::EmpreinteInattendue) {
            EXPECT_FALSE(fs::exists(partiel()));
            EXPECT_THAT(journal(), HasSubstr("empreinte inattendue pour « essai-modele » (" + empreinteDe(mauvais) +
                                             "), fichier supprime"));
        }
        if (c.etat == EtatInstallation::SourceIndisponible) {  // no wait after a round where all refused
            EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
        }
        if (c.etat == EtatInstallation::Installe) {
            EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
        }
    }
}

// The transport would refuse if asked, and its call list is checked once at the end, so that one
// check covers both installations.
TEST_F(Installateur, WorkAlreadyDoneNeedsNoTransfer) {
    TransportScripte t({{EtatTransfert::Refus, "", "jamais"}});
    // A whole and conforming partial file.
    deposer(partiel(), paquet_);
    RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    EXPECT_EQ(r.essais, 0);
    EXPECT_THAT(journal(), HasSubstr("partiel de « essai-modele » deja entier et conforme : range sans requete"));
    // A package file whose model folder lost its graph.
    fs::remove(dossier() / "model.onnx");
    r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    EXPECT_TRUE(t.appels.empty());
    EXPECT_THAT(journal(), HasSubstr("paquet complet deja present pour « essai-modele », repris comme reprise : fait"));
    EXPECT_EQ(contenuDe(dossier() / "model.onnx"), "graphe du modele, version 2");
}

TEST_F(Installateur, RefusesBeforeTouchingTheStore) {
    TransportScripte t({Pas{}});
    // Without a reference digest nothing received could be verified, so the refusal has to come
    // before any request or write.
    info_.empreintePaquet.clear();
    RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::AuthenticiteInverifiable);
    EXPECT_EQ(r.message, "Aucune empreinte de référence pour « Essai »\u00a0: son authenticité ne peut pas être "
                         "vérifiée, l'installation est refusée.");
    // Not even the journal or the lock was created, since either would have needed the store
    // folder.
    EXPECT_FALSE(fs::exists(racine_));
    EXPECT_TRUE(t.appels.empty());

    const InstallateurModele sans(magasin(), nullptr);
    // info_ still has no digest here, so this message shows that a missing transport is reported
    // ahead of a missing digest.
    EXPECT_EQ(sans.installerPaquet(info_, {}, {}).message, "Aucun moyen de récupérer le modèle.");
    EXPECT_EQ(sans.installer(99, {}, {}).etat, EtatInstallation::ModeleInconnu);
    EXPECT_EQ(sans.extraireDuPaquetEmbarque(info_).etat, EtatInstallation::SourceIndisponible);
}

TEST_F(Installateur, AnEntryLeavingTheFolderRefusesThePackage) {
    // The first entry is valid and comes before the bad one. A single refused path must reject the
    // whole package, not just be skipped.
    paquet_ = arl_test::zipStocke({{"essai-modele/model.onnx", "graphe"}, {"essai-modele/../evil", "dehors"}});
    // The digest matches the package, so the refusal can come only from the check on entry paths.
    info_.empreintePaquet = empreinteDe(paquet_);
    TransportScripte t({{EtatTransfert::Termine, paquet_, ""}});
    const RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::PaquetInvalide);
    EXPECT_EQ(r.message, "Le paquet contient un chemin refusé\u00a0: « essai-modele/../evil ».");
    // From the staging or model folder the entry would land in the store root; one level higher is
    // looked at too.
    EXPECT_FALSE(fs::exists(racine_ / "evil"));
    EXPECT_FALSE(fs::exists(d_ / "evil"));
    EXPECT_FALSE(fs::exists(dossier()));
    EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
}

TEST_F(Installateur, AFailedReinstallKeepsThePreviousVersion) {
    TransportScripte premier({{EtatTransfert::Termine, paquet_, ""}});
    ASSERT_EQ(installer(premier).etat, EtatInstallation::Installe);
    const auto avant = arbre(racine_ / "essai-modele");
    const std::string paquetAvant = contenuDe(racine_ / "essai-modele.dtmodel");

    // A new package without its graph.
    const std::string sansGraphe =
        arl_test::zipStocke({{"essai-modele/autre.onnx", "autre"}, {"essai-modele/config.json", "{}"}});
    // The expected digest has to change with the package; with the old one, the package already in
    // the store would conform and the new one would not be fetched.
    info_.empreintePaquet = empreinteDe(sansGraphe);
    TransportScripte t({{EtatTransfert::Termine, sansGraphe, ""}});
    RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::PaquetInvalide);
    EXPECT_EQ(r.message, "Le paquet ne contenait pas le fichier attendu (« model.onnx »).");
    EXPECT_EQ(arbre(dossier()), avant);

    // A rename into place that fails puts the set-aside version back.
    const std::string nouveau = arl_test::zipStocke({{"essai-modele/model.onnx", "graphe 3"}});
    info_.empreintePaquet = empreinteDe(nouveau);
    TransportScripte t3({{EtatTransfert::Termine, nouveau, ""}});
    InstallateurModele inst(magasin(), &t3);
    // Replaces the installer's rename step so that one move fails without any real disk error. The
    // others go through normally, so the old version does get set aside first.
    inst.renommer = [&](const fs::path& de, const fs::path& vers, std::error_code& ec) {
        // Every move to the model folder through this hook fails, including a second one. Putting
        // the old version back therefore cannot depend on the hook.
        if (vers == dossier()) ec = std::make_error_code(std::errc::io_error);
        else fs::rename(de, vers, ec);
    };
    r = inst.installerPaquet(info_, {}, {});
    EXPECT_EQ(r.etat, EtatInstallation::EcritureImpossible);
    EXPECT_EQ(r.message, "Impossible d'installer le modèle dans son dossier\u00a0: la version précédente a été "
                         "remise en place.");
    EXPECT_EQ(arbre(dossier()), avant);
    // The folder and the package file must stay a pair: the new package may not remain beside the
    // old model.
    EXPECT_EQ(contenuDe(racine_ / "essai-modele.dtmodel"), paquetAvant);
    EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
    EXPECT_THAT(journal(), HasSubstr("restauration de la version precedente de « essai-modele » : faite"));
}

TEST_F(Installateur, ACancelBetweenRoundsIsSeenWithinAStep) {
    ::setenv("ARL_DELAIS_ESSAIS_MS", "30000", 1);
    // Both sources are cut in the first round, each adding 5 bytes. The installer then enters the
    // 30-second wait, which is where the cancel must reach it.
    TransportScripte t({{EtatTransfert::Coupure, "debut", "connexion coupée"}});
    std::atomic<bool> arret{false};
    std::atomic<long long> vu{0};
    std::thread arreteur([&] {
        // The second round has returned: the installer waits for the next.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The count reaches 2 when both sources have answered. The time limit keeps this thread
        // from looping forever if the transfers never take place.
        while (t.finis < 2 && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The time is taken before the flag is raised, so the measured delay can only be
        // overestimated, never cut short.
        vu = std::chrono::steady_clock::now().time_since_epoch().count();
        arret = true;
    });
    const RapportInstallation r = installer(t, [&] { return arret.load(); });
    const auto fin = std::chrono::steady_clock::now().time_since_epoch().count();
    arreteur.join();
    EXPECT_EQ(r.etat, EtatInstallation::Annule);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.essais, 2);
    // Seen at the next 20 ms step; the bound is generous for a loaded machine.
    EXPECT_LT(std::chrono::nanoseconds(fin - vu.load()), std::chrono::seconds(2));
    // A cancel during the wait keeps what was downloaded, 5 + 5 bytes, so a later installation can
    // resume from it.
    EXPECT_EQ(contenuDe(partiel()), "debutdebut");
}

// A cancel during the extraction of a reinstall: the installed version is
// untouched, and the staging folder and the downloaded package, removed on
// a background thread, are gone once the removals are waited for.
TEST_F(Installateur, ACancelDuringExtractionKeepsTheInstalledVersionAndLeavesNothing) {
    TransportScripte premier({{EtatTransfert::Termine, paquet_, ""}});
    ASSERT_EQ(installer(premier).etat, EtatInstallation::Installe);
    const auto avant = arbre(dossier());
    const std::string paquetAvant = contenuDe(racine_ / "essai-modele.dtmodel");

    const std::string nouveau = arl_test::zipStocke(
        {{"essai-modele/model.onnx", std::string(1 << 20, 'g')}, {"essai-modele/config.json", "{\"v\": 3}"}});
    info_.empreintePaquet = empreinteDe(nouveau);
    TransportScripte t({{EtatTransfert::Termine, nouveau, ""}});
    bool arret = false;
    const InstallateurModele inst(magasin(), &t);
    const RapportInstallation r = inst.installerPaquet(
        info_,
        [&](PhaseInstallation p, long long fait, long long) {
            // A report of 0 bytes is ignored, so the cancel arrives with one file already in the
            // staging folder and others still to extract. That is the state whose cleanup is
            // tested.
            if (p == PhaseInstallation::Installation && fait > 0) arret = true;  // after the first entry
        },
        [&] { return arret; });
    EXPECT_EQ(r.etat, EtatInstallation::Annule);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(arbre(dossier()), avant);
    attendreSuppressionsDifferees();
    EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
    EXPECT_EQ(contenuDe(racine_ / "essai-modele.dtmodel"), paquetAvant);
    // The name is matched only up to its prefix because the suffix differs from one installation
    // to the next.
    EXPECT_THAT(journal(), HasSubstr("suppression du dossier de modele « essai-modele.part-"));

    // The next installation goes through.
    TransportScripte t2({{EtatTransfert::Termine, nouveau, ""}});
    ASSERT_EQ(installer(t2).etat, EtatInstallation::Installe);
    EXPECT_EQ(contenuDe(dossier() / "config.json"), "{\"v\": 3}");
    EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
}

TEST_F(Installateur, ASymbolicLinkAtTheLockIsNotFollowed) {
    fs::create_directories(racine_);
    const fs::path victime = d_ / "victime.txt";
    deposer(victime, "a garder");
    // If the installer opened the lock through this link, it would write its process id into the
    // target file. The target's unchanged content is checked below.
    fs::create_symlink(victime, racine_ / "essai-modele.lock");
    TransportScripte t({{EtatTransfert::Termine, paquet_, ""}});
    const RapportInstallation r = installer(t);
    EXPECT_EQ(r.etat, EtatInstallation::EcritureImpossible);
    EXPECT_EQ(r.message, "Le dossier des modèles refuse le verrou d'installation\u00a0: rien n'a été installé ni "
                         "supprimé.");
    EXPECT_EQ(contenuDe(victime), "a garder");
    // The lock is taken before any request, so a refused lock costs no download.
    EXPECT_TRUE(t.appels.empty());
}

// Two threads installing one model: one transfer in all.
TEST_F(Installateur, TheSecondThreadWaitsThenFindsTheModelInstalled) {
    // The first transfer ends once the second installation says it waits.
    TransportScripte lent({{EtatTransfert::Termine, paquet_, "", 30000, [&] { return attendAuVerrou(); }}});
    TransportScripte jamais({{EtatTransfert::Refus, "", "jamais"}});
    RapportInstallation premier, second;
    std::thread a([&] { premier = installer(lent); });
    // Waits for the text in the lock, not just for the file. Once it is there the first thread
    // surely holds the lock, so the second cannot get in first, and the process id it must quote
    // in the journal is readable.
    while (contenuDe(racine_ / "essai-modele.lock").find("pid ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::thread b([&] { second = installer(jamais); });
    a.join();
    b.join();
    EXPECT_EQ(premier.etat, EtatInstallation::Installe);
    EXPECT_EQ(second.etat, EtatInstallation::Installe);
    // The sum is checked rather than one list alone: between them, the two installers may fetch
    // the package just once.
    EXPECT_EQ(lent.appels.size() + jamais.appels.size(), 1u);
    const std::string j = journal();
    // The lock's lines are joined with commas when quoted in the journal, hence the comma before
    // the start mark.
    EXPECT_THAT(j, HasSubstr("attente : une autre installation de « essai-modele » est en cours (pid " +
                             std::to_string(::getpid()) + ",debut "));
    EXPECT_THAT(j, HasSubstr("« essai-modele » deja installe et conforme apres attente : rien n'est reecrit"));
    EXPECT_FALSE(fs::exists(racine_ / "essai-modele.lock"));
}

// Two processes: a child that holds the lock, first living, then killed.
TEST_F(Installateur, AcrossProcessesTheLockWaitsAndAKilledHolderIsTakenOver) {
    // The child installs until the parent says it waits; the parent waits for
    // it and transfers nothing.
    fs::create_directories(racine_);
    pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        TransportScripte lent({{EtatTransfert::Termine, paquet_, "", 30000, [&] { return attendAuVerrou(); }}});
        // _exit skips destructors and the test framework's own ending. With a normal exit path the
        // child could run TearDown and delete the folder the parent is still using.
        _exit(installer(lent).etat == EtatInstallation::Installe ? 0 : 1);
    }
    // Looks for the child's own id, so the parent starts only once the child is the holder.
    while (contenuDe(racine_ / "essai-modele.lock").find("pid " + std::to_string(enfant)) == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    TransportScripte jamais({{EtatTransfert::Refus, "", "jamais"}});
    EXPECT_EQ(installer(jamais).etat, EtatInstallation::Installe);
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    EXPECT_TRUE(jamais.appels.empty());
    // The parent's id at the head of the line proves that the parent, not the child, found the
    // model already installed.
    EXPECT_THAT(journal(), HasSubstr("pid " + std::to_string(::getpid()) +
                                     "  « essai-modele » deja installe et conforme apres attente"));

    // A holder killed in the middle of its download.
    fs::remove_all(racine_);
    fs::create_directories(racine_);
    const fs::path restePreparation = racine_ / "essai-modele.part-1-2-3";
    // Mimics a staging folder left by an earlier installation that died; the takeover below must
    // remove it as well.
    deposer(restePreparation / "model.onnx", "reste");
    enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Writes 10 bytes and then pauses for up to ten minutes, so the kill falls inside the
        // download with the lock held and the partial file on disk.
        TransportScripte bloque({{EtatTransfert::Termine, paquet_.substr(0, 10), "", 600000}});
        installer(bloque);
        _exit(1);
    }
    while (contenuDe(partiel()).size() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Read before the kill, since the next installation will replace the lock. The text is put in
    // the journal's one-line form: "pid 7" and "debut 9" on two lines become "pid 7,debut 9".
    const std::string texteVerrou = [&] {
        std::string s = contenuDe(racine_ / "essai-modele.lock");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        std::replace(s.begin(), s.end(), '\n', ',');
        return s;
    }();
    ::kill(enfant, SIGKILL);
    // The child must be reaped before the next installation. Until then it remains a zombie whose
    // process id still exists, so it could pass for a living holder.
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    TransportScripte suite({{EtatTransfert::Termine, paquet_.substr(10), ""}});
    const RapportInstallation r = installer(suite);
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    ASSERT_EQ(suite.appels.size(), 1u);
    EXPECT_EQ(suite.appels[0].second, 10);
    const std::string j = journal();
    EXPECT_THAT(j, HasSubstr("verrou perime de « essai-modele » repris, son proprietaire est mort (" + texteVerrou +
                             ")"));
    EXPECT_THAT(texteVerrou, HasSubstr("pid " + std::to_string(enfant) + ",debut "));
    // The count includes the folder itself: the folder and its one file make 2.
    EXPECT_THAT(j, HasSubstr("suppression du dossier de modele « essai-modele.part-1-2-3 » : 2 entrees"));
    EXPECT_FALSE(fs::exists(restePreparation));
    EXPECT_TRUE(restes().empty()) << ::testing::PrintToString(restes());
}

TEST_F(Installateur, ProvidedPackageWinsOverTheTransport) {
    const fs::path fournis = d_ / "fournis";
    deposer(fournis / "essai-modele.dtmodel", paquet_);
    ::setenv("ARL_MODELES_EMBARQUES", fournis.c_str(), 1);
    TransportScripte t({{EtatTransfert::Refus, "", "jamais"}});
    EXPECT_EQ(installer(t).etat, EtatInstallation::Installe);
    EXPECT_TRUE(t.appels.empty());
    EXPECT_THAT(journal(), HasSubstr("installation de « essai-modele » terminee (paquet fourni avec l'application)\n"));
    // Extracting it again rewrites nothing.
    const auto temps = fs::last_write_time(dossier() / "model.onnx");
    // Works with no transport at all, because the provided package is read from its folder. The
    // unchanged modification time below shows that a conforming model is left alone.
    const RapportInstallation r = InstallateurModele(magasin(), nullptr).extraireDuPaquetEmbarque(info_);
    EXPECT_EQ(r.etat, EtatInstallation::Installe);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(fs::last_write_time(dossier() / "model.onnx"), temps);
}

// The default transferer of a transport that cannot resume.
// A FIFO or a link put at the checked package's name before its extraction
// is refused at once, never waited on nor read through; so is a FIFO named
// as the package provided with the program.
TEST_F(Installateur, APackageSwappedBeforeItsExtractionIsRefusedAtOnce) {
    // The decoy is an exact copy of the right package. Its content would pass any check, so the
    // refusal must come from the link itself.
    const fs::path leurre = d_ / "leurre.dtmodel";
    deposer(leurre, paquet_);
    for (const std::string quoi : {"fifo", "lien"}) {
        SCOPED_TRACE(quoi);
        TransportScripte t({{EtatTransfert::Termine, paquet_}});
        const InstallateurModele inst(magasin(), &t);
        bool echange = false;
        const RapportInstallation r = inst.installerPaquet(
            info_,
            [&](PhaseInstallation p, long long, long long) {
                // The first installation report comes after the digest check and before the
                // package is read for extraction. Swapping at that moment tests the gap between
                // the two; the flag limits it to one swap.
                if (p != PhaseInstallation::Installation || echange) return;
                for (const auto& e : fs::directory_iterator(racine_)) {
                    if (e.path().filename().string().rfind("essai-modele.dtmodel.part-", 0) != 0) continue;
                    echange = true;
                    fs::remove(e.path());
                    // ASSERT_EQ returns from the enclosing function, here the lambda, which is
                    // allowed because the lambda returns nothing.
                    if (quoi == "fifo") ASSERT_EQ(::mkfifo(e.path().c_str(), 0600), 0);
                    else fs::create_symlink(leurre, e.path());
                }
            },
            {});
        // Guards the test itself: if the temporary package were named differently, no swap would
        // take place.
        EXPECT_TRUE(echange);
        EXPECT_EQ(r.etat, EtatInstallation::PaquetInvalide);
        EXPECT_EQ(r.message, "Le paquet téléchargé est illisible.");
        EXPECT_FALSE(fs::exists(dossier() / "model.onnx"));
    }
    EXPECT_EQ(contenuDe(leurre), paquet_);

    const fs::path fifo = d_ / "fourni.dtmodel";
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a plain open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TransportEmbarque fourni(fifo.string());
    std::string message;
    EXPECT_FALSE(fourni.transfererComplet("", (d_ / "copie").string(), {}, {}, &message));
    EXPECT_EQ(message, "Le modèle fourni avec l'application est illisible.");
}

TEST(TransportParDefaut, CopiesWholeAndClassifies) {
    // Implements only the whole transfer and inherits transferer, which is the method under test.
    // It always writes the file and a reason, even when it reports failure, and it needs a
    // non-null message pointer.
    struct Copie : TransportPaquet {
        bool reussit;
        bool annule;
        explicit Copie(bool r, bool a) : reussit(r), annule(a) {}
        bool transfererComplet(const std::string&, const std::string& destination,
                               const std::function<void(long long, long long)>&, const std::function<bool()>&,
                               std::string* message) override {
            std::ofstream(destination, std::ios::binary) << "entier";
            *message = "raison";
            return reussit;
        }
    };
    const fs::path p = fs::temp_directory_path() / ("arl-transport-" + std::to_string(::getpid()));
    // The rows show that the reason survives only for a plain failure: success clears it, and a
    // failure while the cancel callback returns true counts as a cancel with no message.
    for (auto [reussit, annule, etat, message] :
         std::vector<std::tuple<bool, bool, EtatTransfert, std::string>>{
             {true, false, EtatTransfert::Termine, ""},
             {false, false, EtatTransfert::Refus, "raison"},
             {false, true, EtatTransfert::Annule, ""}}) {
        // The old content is 14 bytes and the requested offset is 5, yet the result must be just
        // "entier". Without resumption the inherited method starts over and ignores the offset.
        deposer(p, "ancien contenu");
        Copie c(reussit, annule);
        // A structured binding cannot be captured by a lambda in C++17, hence the copy.
        const bool a = annule;
        const ResultatTransfert r = c.transferer("s", p.string(), 5, {}, [a] { return a; });
        EXPECT_EQ(r.etat, etat);
        EXPECT_EQ(r.message, message);
        EXPECT_EQ(contenuDe(p), "entier");
    }
    fs::remove(p);
}

TEST(JournalMagasin, LeftoverNamesAndGuardedRemoval) {
    const std::string p = "upscale-realplksr.part-";
    // A leftover name is the prefix followed by exactly three groups of digits joined by hyphens.
    // The rejected names have two groups, an empty middle group, a letter at the end, another
    // suffix, or nothing after the prefix.
    for (auto [nom, attendu] : std::vector<std::pair<std::string, bool>>{{p + "812-1767322800000000-1", true},
                                                                         {p + "812-1767322800000000", false},
                                                                         {p + "812--1", false},
                                                                         {p + "812-17-1a", false},
                                                                         {"upscale-realplksr.partiel", false},
                                                                         {p, false}})
        EXPECT_EQ(estResteTemporaire(nom, p), attendu) << nom;

    const fs::path r = fs::temp_directory_path() / ("arl-journal-" + std::to_string(::getpid()));
    fs::remove_all(r);
    const ModelStore m(r.string());
    deposer(r / "modele" / "a" / "b.onnx", "x");
    deposer(r / "modele" / "c", "y");
    // Only a direct child of the store root may be removed. These are the root itself, a nested
    // folder, two spellings that resolve to the root, and a folder outside the store.
    for (const fs::path& refuse : {r, r / "modele" / "a", r / "modele" / "..", r / ".", fs::path("/tmp")}) {
        std::error_code ec;
        EXPECT_FALSE(supprimerDossierDeModele(m, refuse, &ec)) << refuse;
        EXPECT_EQ(ec, std::error_code(EPERM, std::generic_category()));
    }
    EXPECT_TRUE(fs::exists(r / "modele" / "a" / "b.onnx"));
    std::error_code ec;
    EXPECT_TRUE(supprimerDossierDeModele(m, r / "modele", &ec));
    EXPECT_FALSE(fs::exists(r / "modele"));
    const std::string j = contenuDe(r / kFichierJournalMagasin);
    EXPECT_THAT(j, HasSubstr("REFUS de supprimer « " + (r / "modele" / "a").string() +
                             " » : ce n'est pas le dossier d'un seul modele\n"));
    // Counts the folder as well: modele, a, a/b.onnx and c make 4.
    EXPECT_THAT(j, HasSubstr("suppression du dossier de modele « modele » : 4 entrees\n"));

    // Two set-aside versions: the first in name order comes back.
    deposer(r / "modele.precedent-1-2-3" / "model.onnx", "premier");
    deposer(r / "modele.precedent-1-2-4" / "model.onnx", "second");
    deposer(r / "modele.dtmodel.part-1-2-5", "paquet");
    // The model folder was removed above, so the cleanup has to restore a set-aside version before
    // discarding the rest. Deleting first would lose the last usable copy.
    nettoyerRestes(m, r / "modele", "modele.dtmodel");
    EXPECT_EQ(contenuDe(r / "modele" / "model.onnx"), "premier");
    EXPECT_FALSE(fs::exists(r / "modele.precedent-1-2-4"));
    EXPECT_FALSE(fs::exists(r / "modele.dtmodel.part-1-2-5"));
    EXPECT_THAT(contenuDe(r / kFichierJournalMagasin),
                HasSubstr("suppression du telechargement interrompu « modele.dtmodel.part-1-2-5 »"));
    // With the model present, set-aside versions are removed.
    deposer(r / "modele.precedent-1-2-6" / "model.onnx", "vieux");
    nettoyerRestes(m, r / "modele", "modele.dtmodel");
    EXPECT_EQ(contenuDe(r / "modele" / "model.onnx"), "premier");
    EXPECT_FALSE(fs::exists(r / "modele.precedent-1-2-6"));

    // The witness is written once.
    poserTemoinMagasin(m);
    // Empties the witness to stand for content changed by the user. The second call must leave it
    // empty, so the file's existence alone decides, and notes written in it survive.
    deposer(r / kFichierTemoinMagasin, "");
    poserTemoinMagasin(m);
    EXPECT_EQ(contenuDe(r / kFichierTemoinMagasin), "");
    // Nothing is journaled under an unacceptable root.
    journaliserMagasin(ModelStore("relatif"), "rien");
    // A relative root would be resolved against the current folder, so the journal would land
    // wherever the program was started.
    EXPECT_FALSE(fs::exists(fs::path("relatif") / kFichierJournalMagasin));
    fs::remove_all(r);
}

}  // namespace
}  // namespace vantorel::ai

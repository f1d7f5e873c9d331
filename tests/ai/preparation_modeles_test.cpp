// Background preparation: its order, signatures, journal, estimates and
// states, with the program's factory on the graphs the build writes and with
// a preparer and a clock of the test's own.

#include "ai/runtime/preparation_modeles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ai/detoureur.h"
#include "ai/model_catalogue.h"
#include "ai/modeles_prepares.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

std::string lire(const std::string& chemin) {
    std::ifstream f(chemin);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> v;
    std::istringstream s(texte);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
}

TEST(Preparation, KeysOrderAndSignatureTexts) {
    // 11 stands for no known tool, which gives the key "?" and a default estimate of 30 s.
    EXPECT_STREQ(cleDeLOutil(static_cast<OutilIA>(11)), "?");
    EXPECT_STREQ(cleDeLOutil(OutilIA::Agrandissement), "agrandissement");
    EXPECT_EQ(estimationParDefaut(static_cast<OutilIA>(11)), 30);
    EXPECT_EQ(estimationParDefaut(OutilIA::Detourage), 1800);
    const std::vector<int> ordre = {3, 5, 4, 8, 0, 6, 2, 7, 10, 1};
    ASSERT_EQ(ordreDePreparation().size(), ordre.size());
    for (std::size_t i = 0; i < ordre.size(); ++i) EXPECT_EQ(static_cast<int>(ordreDePreparation()[i]), ordre[i]);
    EXPECT_FALSE(identifiantMachine().empty());
    EXPECT_EQ(identifiantMachine(), identifiantMachine());

    // The last folder and the file name are kept, so moving the store elsewhere does not change
    // the identifier.
    EXPECT_EQ(identifiantStableDuModele("/x/models/denoise-nafnet/model.onnx"), "denoise-nafnet/model.onnx");
    EXPECT_EQ(identifiantStableDuModele("model.onnx"), "model.onnx");

    const std::string stable = "denoise-nafnet/model.onnx|10|5|1|1|1|ALL;1.31.1|cpu|rq-l5-1";
    const std::string complet = "/home/u/.m/denoise-nafnet/model.onnx|10|5|1|1|1|ALL;1.31.1|cpu|rq-l5-1";
    EXPECT_EQ(signatureCanonique(complet), stable);
    // The text is split at semicolons, and the path ahead of a part's first bar is cut to its last
    // two names: a/b/c gives b/c. x/y is already short, and the empty part and fin, which hold no
    // path, stay as they are.
    EXPECT_EQ(signatureCanonique("a/b/c|1;;x/y|2;fin"), "b/c|1;;x/y|2;fin");
    // Texts are compared once reduced: the full path matches the short one, while a changed number
    // or another parent folder does not. Two empty texts are equal; an empty one and a full one
    // are not.
    const struct {
        std::string a, b;
        bool equivalentes;
    } cas[] = {
        {"", "", true},
        {"", stable, false},
        {complet, stable, true},
        {stable, "denoise-nafnet/model.onnx|11|5|1|1|1|ALL;1.31.1|cpu|rq-l5-1", false},
        {"/autre/dossier/model.onnx|10|5|1|1|1|ALL;1.31.1|cpu|rq-l5-1", stable, false},
    };
    for (const auto& c : cas) EXPECT_EQ(signaturesEquivalentes(c.a, c.b), c.equivalentes) << c.a << " / " << c.b;
}

// The default preparer through the pool and the program's factory, on a
// store holding the denoise and upscale graphs.
class PreparationReelle : public testing::Test {
protected:
    void SetUp() override {
        installerFabriqueOutilsIA(&fabrique_);
        essai::copierGraphe("plus_un_64.onnx", store_.cheminAmont(kModeleDebruitage));
        essai::copierGraphe("plus_proche_x2_512.onnx", store_.cheminAmont(kModeleAgrandissement2x));
        essai::copierGraphe("plus_proche_x4_256.onnx", store_.cheminAmont(kModeleAgrandissement4x));
    }
    // The pool is emptied while the factory still exists, then the factory is withdrawn, because
    // it is a member about to be destroyed and the installed pointer would outlive it. The
    // prepared flag is shared by the process and goes back to true for the tests that follow.
    void TearDown() override {
        ReserveModeles::instance()->liberer();
        installerFabriqueOutilsIA(nullptr);
        marquerModelesPrepares(true);
    }
    FabriqueOutilsOnnx fabrique_;
    essai::DossierTemporaire magasin_{"preparation"};
    essai::DossierTemporaire cache_{"preparation-cache"};
    const ModelStore store_{magasin_.chemin().string()};
    // The folder "sous" does not exist, so writing the journal has to create it.
    const std::string journal_ = cache_ / "sous/preparation.tsv";
};

TEST_F(PreparationReelle, PreparesWhatChangedAndRemembersIt) {
    essai::Environnement sansDeflou("ARL_MODELE_DEFLOU", nullptr);
    {
        PreparationModeles p(store_.racine(), journal_);
        // A new object knows nothing until evaluer compares the installed graphs with the journal;
        // here there is no journal, so both installed tools are due.
        EXPECT_FALSE(p.evalue());
        EXPECT_EQ(p.etat(OutilIA::Debruitage), EtatPreparation::Inconnu);
        p.evaluer();
        EXPECT_TRUE(p.evalue());
        EXPECT_EQ(p.etat(OutilIA::Debruitage), EtatPreparation::APreparer);
        EXPECT_EQ(p.etat(OutilIA::Agrandissement), EtatPreparation::APreparer);
        EXPECT_EQ(p.etat(OutilIA::Visage), EtatPreparation::Absent);
        EXPECT_EQ(p.etat(OutilIA::Visuel), EtatPreparation::Inconnu);  // never prepared here
        EXPECT_EQ(p.aPreparer(), 2);
        EXPECT_TRUE(p.aFaire());
        EXPECT_FALSE(modelesPrepares());
        EXPECT_DOUBLE_EQ(p.secondesRestantes(), 3 + 37);
        testing::internal::CaptureStderr();
        p.executer(nullptr);
        const std::string sortie = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(modelesPrepares());
        EXPECT_EQ(p.prets(), 2);
        EXPECT_DOUBLE_EQ(p.progression(), 1.0);
        EXPECT_FALSE(ReserveModeles::instance()->pret(OutilIA::Debruitage, store_.racine()));  // released after
        const std::vector<std::string> l = lignes(sortie);
        ASSERT_EQ(l.size(), 2u) << sortie;
        EXPECT_EQ(l[0].rfind("[preparation] débruitage pret en ", 0), 0u) << l[0];
        EXPECT_EQ(l[1].rfind("[preparation] agrandissement pret en ", 0), 0u) << l[1];
        EXPECT_EQ(l[1].substr(l[1].size() - 2), " s");
    }
    // Sorted by key, each signature stable, of the runtime and this machine.
    const std::vector<std::string> j = lignes(lire(journal_));
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].rfind("agrandissement\tupscale-realplksr/model_x2.onnx|", 0), 0u) << j[0];
    EXPECT_EQ(j[1].rfind("debruitage\tdenoise-nafnet/model.onnx|", 0), 0u) << j[1];
    // The two upscale graphs share one signature, joined by a semicolon, so a change in either
    // makes the tool due again.
    EXPECT_NE(j[0].find(";upscale-realplksr/model_x4.onnx|"), std::string::npos) << j[0];
    for (const std::string& ligne : j) {
        const std::size_t t2 = ligne.rfind('\t');
        EXPECT_EQ(ligne.substr(t2 - 8, 8), "|rq-l5-1") << ligne;
        EXPECT_NE(ligne.find(";" + versionOrt() + "|" + identifiantMachine() + "|"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(journal_ + ".partiel"));

    // The journal written with full graph paths still matches: nothing to do.
    std::string complet;
    {
        for (const std::string& ligne : j) {
            const std::size_t t1 = ligne.find('\t');
            // Only the first path of the line becomes absolute; signatures are compared in reduced
            // form, so the second, still short, matches too.
            complet += ligne.substr(0, t1 + 1) + store_.racine() + "/" + ligne.substr(t1 + 1) + "\n";
        }
        std::ofstream(journal_, std::ios::trunc) << complet << "ligne sans tabulation\n";
    }
    {
        PreparationModeles p(store_.racine(), journal_);
        p.evaluer();
        EXPECT_EQ(p.etat(OutilIA::Debruitage), EtatPreparation::Pret);
        EXPECT_EQ(p.etat(OutilIA::Agrandissement), EtatPreparation::Pret);
        EXPECT_FALSE(p.aFaire());
        EXPECT_TRUE(modelesPrepares());
    }
    // A changed graph file is prepared again; this one no longer opens:
    // reported, failed, the journal kept.
    std::ofstream(store_.cheminAmont(kModeleAgrandissement4x), std::ios::trunc) << "pas un graphe";
    PreparationModeles p(store_.racine(), journal_);
    p.evaluer();
    EXPECT_EQ(p.etat(OutilIA::Debruitage), EtatPreparation::Pret);
    EXPECT_EQ(p.etat(OutilIA::Agrandissement), EtatPreparation::APreparer);
    EXPECT_FALSE(modelesPrepares());
    testing::internal::CaptureStderr();
    p.executer(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[preparation] agrandissement : ", 0), 0u);
    EXPECT_EQ(p.etat(OutilIA::Agrandissement), EtatPreparation::Echec);
    // Upscaling's old entry stays despite the failure. As its signature no longer matches the
    // file, a later start finds the tool due again.
    EXPECT_EQ(lire(journal_), complet + "ligne sans tabulation\n");
}

TEST_F(PreparationReelle, TheCutOutIsSignedForTheModelItPrepares) {
    EXPECT_EQ(signatureDeLOutil(store_, OutilIA::Detourage), "");
    // Only the light cut-out model is installed: it is the one prepared, and signed.
    const std::filesystem::path leger = store_.cheminAmont(kModeleDetourageLeger);
    std::filesystem::create_directories(leger.parent_path());
    // Six bytes of text, not a graph that could load: signing does not need one, and the size
    // shows up as |6| after the identifier.
    std::ofstream(leger) << "graphe";
    const std::string s = signatureDeLOutil(store_, OutilIA::Detourage);
    EXPECT_EQ(s.rfind(identifiantStableDuModele(leger.string()) + "|6|", 0), 0u) << s;
}

// A clock the test moves, and a preparer that waits for the test.
class PreparationHorloge : public testing::Test {
protected:
    using Instant = std::chrono::steady_clock::time_point;

    // The replacements share m_, as the test and executer run on different threads. No graph is
    // loaded and no time passes by itself, so the seconds a test expects are exact. A tool outside
    // presents gets an empty signature, which stands for not installed.
    void installer(PreparationModeles& p, std::vector<OutilIA> presents) {
        p.remplacerHorloge([this] {
            std::lock_guard<std::mutex> l(m_);
            return maintenant_;
        });
        p.remplacerSignature([presents](const ModelStore&, OutilIA outil) {
            return std::find(presents.begin(), presents.end(), outil) != presents.end()
                       ? std::string("d/s-") + cleDeLOutil(outil) + "|rq-l5-1"
                       : std::string();
        });
        p.remplacerPreparateur([this](OutilIA outil, const ModelStore&, const std::atomic<bool>*, std::string* e) {
            // Announces its tool, then sleeps until lacher gives a permit. The wait frees m_, so
            // meanwhile the test can move the clock and query estimates. The duration is added to
            // the clock before returning, so executer measures it as the tool's time.
            std::unique_lock<std::mutex> l(m_);
            enCours_ = outil;
            ++entrees_;
            cv_.notify_all();
            cv_.wait(l, [&] { return lache_ > 0; });
            --lache_;
            maintenant_ += duree_;
            if (echouer_ == outil) {
                *e = "graphe illisible";
                return false;
            }
            // Returned even after a cancel, as the cancel flag is not looked at here; executer has
            // to check it by itself.
            return true;
        });
    }
    void avancer(double secondes) {
        std::lock_guard<std::mutex> l(m_);
        maintenant_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(secondes));
    }
    void attendreEntree(int n) {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return entrees_ >= n; });
    }
    // Permits add up and may be given before the preparer arrives. duree_ is a single value taken
    // from the latest call, so a second call made before the first permit is used would change
    // that tool's time.
    void lacher(int n, double duree) {
        std::lock_guard<std::mutex> l(m_);
        lache_ += n;
        duree_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(duree));
        cv_.notify_all();
    }
    int entrees() {
        std::lock_guard<std::mutex> l(m_);
        return entrees_;
    }
    OutilIA enCours() {
        std::lock_guard<std::mutex> l(m_);
        return enCours_;
    }
    void journal(const std::string& texte) { std::ofstream(chemin_, std::ios::trunc) << texte; }

    std::mutex m_;
    std::condition_variable cv_;
    Instant maintenant_ = std::chrono::steady_clock::time_point{} + std::chrono::hours(1000);
    std::chrono::steady_clock::duration duree_{};
    int entrees_ = 0, lache_ = 0;
    OutilIA enCours_{}, echouer_ = static_cast<OutilIA>(11);
    essai::DossierTemporaire dossier_{"preparation-horloge"};
    const std::string chemin_ = dossier_ / "preparation.tsv";
};

TEST_F(PreparationHorloge, TheToolUnderWayCountsDownThenGrowsWithItsOverrun) {
    // Three columns split by tabs: key, signature, milliseconds. The old signature makes the tool
    // due, yet its time still serves as the estimate.
    journal("visage\tancienne\t100000\n");  // estimate 100 s, another signature
    PreparationModeles p("/m", chemin_);
    installer(p, {OutilIA::Visage, OutilIA::Paysage, OutilIA::Detourage});
    p.evaluer();
    EXPECT_DOUBLE_EQ(p.secondesAvantPret(OutilIA::Paysage), 101);
    std::thread t([&] { p.executer(nullptr); });
    attendreEntree(1);
    EXPECT_EQ(p.etat(OutilIA::Visage), EtatPreparation::EnCours);
    // The time left is the estimate less the time spent, but no lower than a quarter of the time
    // spent: 100 - 50 = 50, then 95 / 4 = 23.75 as 5 is lower, then 200 / 4 = 50. It therefore
    // grows once a tool overruns, instead of reaching zero.
    const std::pair<double, double> cas[] = {{50, 50}, {45, 23.75}, {105, 50}};  // at 50, 95 and 200 s
    for (const auto& [pas, reste] : cas) {
        avancer(pas);
        EXPECT_NEAR(p.secondesAvantPret(OutilIA::Visage), reste, 1e-9);
        EXPECT_NEAR(p.secondesAvantPret(OutilIA::Paysage), reste + 1, 1e-9);
    }
    // Asked first: the cut-out goes next, the tool under way is not stopped.
    p.prioriser(OutilIA::Detourage);
    EXPECT_DOUBLE_EQ(p.secondesAvantPret(OutilIA::Detourage), 1800);
    // Asking for a tool that is not to be prepared changes nothing: the cut-out still comes next.
    p.prioriser(OutilIA::Visuel);
    lacher(1, 0);
    attendreEntree(2);
    EXPECT_EQ(enCours(), OutilIA::Detourage);
    // 100 s estimated took 200: later estimates doubled.
    EXPECT_DOUBLE_EQ(p.secondesAvantPret(OutilIA::Paysage), 3600 + 2);
    lacher(2, 0);
    t.join();
    EXPECT_EQ(p.prets(), 3);
    EXPECT_EQ(p.secondesRestantes(), 0);
    const std::vector<std::string> j = lignes(lire(chemin_));
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0], "detourage\td/s-detourage|rq-l5-1\t0");
    EXPECT_EQ(j[1], "paysage\td/s-paysage|rq-l5-1\t0");
    EXPECT_EQ(j[2], "visage\td/s-visage|rq-l5-1\t200000");
}

TEST_F(PreparationHorloge, AJournalThatIsNoRegularFileWithinItsBoundIsReadAsEmptyAtOnce) {
    struct Cas {
        const char* nom;
        bool (*faire)(const char* chemin);
    };
    const Cas cas[] = {
        // No writer ever opens the pipe: a reader that waits on it never ends.
        {"FIFO", [](const char* c) { return ::mkfifo(c, 0600) == 0; }},
        {"2 MB", [](const char* c) {
             // If it were read, this line would make Visage ready; the state APreparer below shows
             // that the oversized file was set aside whole.
             std::ofstream(c, std::ios::trunc) << "visage\td/s-visage|rq-l5-1\t1000\n";
             return ::truncate(c, off_t(2) << 20) == 0;  // a known line, then zeros
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The path is reused, and the FIFO has to go before the next case opens it for writing, or
        // that open would block.
        std::filesystem::remove(chemin_);
        ASSERT_TRUE(c.faire(chemin_.c_str()));
        PreparationModeles p("/m", chemin_);
        installer(p, {OutilIA::Visage});
        p.evaluer();
        EXPECT_TRUE(p.evalue());
        EXPECT_EQ(p.etat(OutilIA::Visage), EtatPreparation::APreparer);
    }
}

TEST_F(PreparationHorloge, TheCorrectionFactorIsBounded) {
    // Estimated and measured seconds of the first tool; the factor then
    // applied to the next tool's estimate.
    const struct {
        // The factor is measured over estimated, held between 0.25 and 4: 150 / 30 = 5 becomes 4,
        // 20 / 100 = 0.2 becomes 0.25, and 60 / 40 = 1.5 stands. With an estimate of 10 s it stays
        // 1 although the ratio is 15.
        int estimees, reelles;
        double facteur;
    } cas[] = {{30, 150, 4}, {10, 150, 1}, {100, 20, 0.25}, {40, 60, 1.5}};
    for (const auto& c : cas) {
        journal("visage\tancienne\t" + std::to_string(c.estimees * 1000) + "\n");
        PreparationModeles p("/m", chemin_);
        installer(p, {OutilIA::Visage, OutilIA::Paysage});
        p.evaluer();
        // The counter carries over from the earlier rounds, so the wait below is for two entries
        // more than now.
        const int avant = entrees();
        std::thread t([&] { p.executer(nullptr); });
        lacher(1, c.reelles);
        attendreEntree(avant + 2);
        // Paysage's default is 1 s and it has only just begun, so its remaining time reads as the
        // factor itself.
        EXPECT_DOUBLE_EQ(p.secondesAvantPret(OutilIA::Paysage), c.facteur) << c.estimees << " " << c.reelles;
        lacher(1, 0);
        t.join();
    }
}

TEST_F(PreparationHorloge, FailuresAndCancelsAreCountedApart) {
    // Three signatures match, counting the one under a full path. Visage has another signature and
    // Paysage's line lacks its third column, so these two are due.
    journal("agrandissement\td/s-agrandissement|rq-l5-1\t5000\n"
            "debruitage\td/s-debruitage|rq-l5-1\t3000\n"
            "objet\t/m/vieux/d/s-objet|rq-l5-1\t1\n"  // the same, under a full path
            "visage\tautre|rq-l5-1\t0\n"
            "paysage\tcourt\n");
    PreparationModeles p("/m", chemin_);
    installer(p, {OutilIA::Agrandissement, OutilIA::Debruitage, OutilIA::Objet, OutilIA::Visage, OutilIA::Paysage});
    p.evaluer();
    EXPECT_EQ(p.prets(), 3);
    EXPECT_EQ(p.etat(OutilIA::Objet), EtatPreparation::Pret);
    EXPECT_EQ(p.etat(OutilIA::Visage), EtatPreparation::APreparer);
    EXPECT_EQ(p.aPreparer(), 5);
    const std::string avant = lire(chemin_);
    echouer_ = OutilIA::Visage;
    std::atomic<bool> annulation{false};
    testing::internal::CaptureStderr();
    std::thread t([&] { p.executer(&annulation); });
    lacher(1, 1);  // visage fails
    attendreEntree(2);
    EXPECT_EQ(enCours(), OutilIA::Paysage);
    // Set before the permit is given, so Paysage ends with the flag already up: its success is not
    // counted and it goes back to APreparer, not to Echec.
    annulation = true;
    lacher(1, 1);
    t.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[preparation] repères du visage : graphe illisible\n");
    EXPECT_EQ(p.etat(OutilIA::Visage), EtatPreparation::Echec);
    EXPECT_EQ(p.etat(OutilIA::Paysage), EtatPreparation::APreparer);
    EXPECT_DOUBLE_EQ(p.progression(), 0.8);  // 3 ready and 1 failed of 5
    EXPECT_EQ(lire(chemin_), avant);         // nothing written
    EXPECT_FALSE(modelesPrepares());
    // Puts back the shared flag by hand; this fixture has no TearDown to do it.
    marquerModelesPrepares(true);
}

}  // namespace
}  // namespace vantorel::ai

// The automatic installation queue: the chosen packages, the plan and its
// order, the tracking records, failures counted in the settings, stopping,
// and a real installation from a server of the test.

#include "ai/installation/service_installation.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "ai/empreintes.h"
#include "ai/installation/model_installer.h"
#include "ai/installation/transport_reseau_qt.h"
#include "ai/model_catalogue.h"
#include "tests/ai/installation/application_essai.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/installation_pilotee.h"
#include "tests/support/zip_ecriture.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using Etat = ServiceInstallation::Etat;

// The tests fetch the queue anew at each use and rely on getting the same object: a signal spied
// through one call is raised by a run started through another.
ServiceInstallation* file() { return ServiceInstallation::instance(); }

// Gives each test its own settings, store and cache, so that the queue neither reads nor alters
// what the user of the machine has.
class FileInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        arl_test::applicationEssai();
        // QSettings without arguments takes its location from this name, so it must be set before
        // the first use below. The process number keeps test processes running side by side out of
        // each other's keys.
        QCoreApplication::setOrganizationName(QStringLiteral("arl-essai-file-") + QString::number(::getpid()));
        QSettings().clear();
        ASSERT_TRUE(dossier_.isValid());
        ::setenv("ARL_MODELES_EMBARQUES", "", 1);
        ::setenv("ARL_CACHE_MODELES", chemin("cache").c_str(), 1);
    }
    void TearDown() override {
        QSettings().clear();
        ::unsetenv("ARL_MODELES_EMBARQUES");
        ::unsetenv("ARL_CACHE_MODELES");
        // Done after each test because the network and stop tests put their own reference digests
        // in place.
        ai::poserEmpreintesDeReference({});
    }
    std::string chemin(const char* nom) const { return (fs::path(dossier_.path().toStdString()) / nom).string(); }
    // Must name the same folder as the one rendrePresent() opens, otherwise a model made present
    // there would be unknown to the queue.
    QString racine() const { return QString::fromStdString(chemin("magasin")); }
    // Writes a placeholder where the store expects the model's file. The parent folders come
    // first, since an ofstream does not create them. The plan test relies on such a file being
    // enough for the package to be left out.
    void rendrePresent(ai::ModelId id) {
        const ai::ModelStore m(chemin("magasin"));
        const fs::path p = m.cheminAmont(id);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "graphe";
    }
    // Runs the queue over the packages and waits for its end.
    void executer(const QStringList& paquets) {
        // The spy must exist before the start. Its wait() accepts only a signal that arrives while
        // it is waiting, so terminee has to come through the event loop after the start has
        // returned, even when there is nothing to install.
        QSignalSpy fin(file(), &ServiceInstallation::terminee);
        // The assertion that follows leaves this helper only: after a timeout the calling test
        // still goes on to its own checks.
        file()->demarrerSansGarde(racine(), paquets);
        ASSERT_TRUE(fin.wait(20000));
    }
    // A new fixture is built for each test, so this folder starts empty, and it is deleted with
    // its content when the fixture goes.
    QTemporaryDir dossier_;
};

const QString kDebruitage = QStringLiteral("denoise-nafnet.dtmodel");
const QString kAgrandissement = QStringLiteral("upscale-realplksr.dtmodel");
const QString kVisages = QStringLiteral("face-embedding-sface.dtmodel");

// Succeeds at once without touching the store: a report left at its default values counts as an
// installation that went well.
ai::RapportInstallation reussite(ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&,
                                 const std::function<bool()>&) {
    return {};
}

TEST_F(FileInstallation, TheChosenPackagesFromTheSetting) {
    const QStringList defauts = ModelInstaller::clesInstallation();
    EXPECT_EQ(ServiceInstallation::paquetsChoisis(), defauts) << "no setting: every installable package";
    // Each case saves `enregistre` and expects `choisis`. A saved empty list must stay empty,
    // unlike an absent setting, which gives the defaults. In the last case five saved entries
    // leave two: the unknown name, the second kVisages and the complete cut-out package are
    // dropped.
    const struct {
        const char* nom;
        QStringList enregistre, choisis;
    } cas[] = {
        {"empty", {}, {}},
        {"the light cut-out taken as the general one",
         {QStringLiteral("detourage-birefnet-lite.dtmodel"), kDebruitage},
         {QStringLiteral("detourage-isnet-general.dtmodel"), kDebruitage}},
        {"saved order, unknown and duplicates dropped",
         {kVisages, QStringLiteral("nouveau.dtmodel"), kDebruitage, kVisages,
          QStringLiteral("detourage-birefnet-complet.dtmodel")},
         {kVisages, kDebruitage}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QSettings().setValue(ServiceInstallation::kClePaquetsChoisis, c.enregistre);
        EXPECT_EQ(ServiceInstallation::paquetsChoisis(), c.choisis);
    }
    EXPECT_EQ(ServiceInstallation::cleEchecs(kDebruitage), QStringLiteral("installation/automatique/echecs/denoise-nafnet"));
    EXPECT_EQ(ServiceInstallation::cleMotif(kDebruitage), QStringLiteral("installation/automatique/motif/denoise-nafnet"));
    // The extension is removed from the key only in lower case; this name keeps its own.
    EXPECT_EQ(ServiceInstallation::cleMotif(QStringLiteral("a.DTMODEL")), QStringLiteral("installation/automatique/motif/a.DTMODEL"));
}

TEST_F(FileInstallation, AnEmptySavedChoicePlansNothingAndEndsAtOnce) {
    QSettings().setValue(ServiceInstallation::kClePaquetsChoisis, QStringList{});
    // If a package were planned by mistake, this would finish it without a download and the count
    // below would show it.
    file()->remplacerInstallateur(reussite);
    executer({});
    EXPECT_EQ(file()->aInstaller(), 0);
    EXPECT_FALSE(file()->enCours());
}

TEST_F(FileInstallation, KnownSizesFirstSmallestFirstThenTheUnknownInCatalogueOrder) {
    using P = ServiceInstallation::Paquet;
    // Covers both marks of an unknown size, 0 and -1, which a plain ascending sort would put
    // first, and two equal sizes whose names are in reverse alphabetical order.
    std::vector<P> plan = {{QStringLiteral("inconnu-a"), {}, 0},      {QStringLiteral("c120"), {}, 120000000},
                           {QStringLiteral("inconnu-b"), {}, -1},     {QStringLiteral("a40"), {}, 40000000},
                           {QStringLiteral("b120"), {}, 120000000}};
    // The sort has to be stable: c120 stays before b120, and inconnu-a before inconnu-b although 0
    // is greater than -1.
    ServiceInstallation::trierParTaille(plan);
    QStringList ordre;
    for (const P& p : plan) ordre << p.cle;
    EXPECT_EQ(ordre, (QStringList{QStringLiteral("a40"), QStringLiteral("c120"), QStringLiteral("b120"),
                                  QStringLiteral("inconnu-a"), QStringLiteral("inconnu-b")}));
}

// Three packages: the smallest first whatever the catalogue order, the
// present one left out, and the places in the queue as they move.
TEST_F(FileInstallation, ThePlanAndThePlacesInTheQueue) {
    rendrePresent(ai::kModeleDeflou);
    // Lets the test decide when each installation ends, so that the waiting and downloading states
    // can be told apart.
    arl_test::InstallationPilotee pilote;
    file()->remplacerInstallateur(pilote.fonction());
    std::vector<std::vector<std::pair<int, int>>> etats;  // (state, place) of the three, at each change
    // The order expected from the sizes; the list given to the queue below is in another order, so
    // the result cannot come from the request itself.
    const QStringList ordre = {kVisages, kAgrandissement, kDebruitage};
    QObject::connect(file(), &ServiceInstallation::avancement, [&] {
        // Notices sent while the plan does not yet hold its three packages are left out of the
        // history.
        if (file()->aInstaller() != 3) return;
        std::vector<std::pair<int, int>> e;
        for (const QString& c : ordre) e.emplace_back(file()->suiviDuPaquet(c).etat, file()->suiviDuPaquet(c).rang);
        // Several notices may carry the same states, as progress does, so a row is kept only when
        // it differs from the last one.
        if (etats.empty() || etats.back() != e) etats.push_back(e);
    });
    QSignalSpy fin(file(), &ServiceInstallation::terminee);
    file()->demarrerSansGarde(racine(), {kDebruitage, QStringLiteral("deflou-nafnet-gopro.dtmodel"), kAgrandissement, kVisages});
    // The number of calls is cumulative: the second is awaited only after the first installation
    // was released.
    for (size_t k = 1; k <= 3; ++k) {
        ASSERT_TRUE(pilote.attendreAppels(k));
        pilote.finir(ai::EtatInstallation::Installe);
    }
    ASSERT_TRUE(fin.wait(5000));
    // One call per package, not per model: the package with the two upscaling models is asked for
    // once, under its 2x model.
    EXPECT_EQ(pilote.modeles(), (std::vector<ai::ModelId>{10, ai::kModeleAgrandissement2x, ai::kModeleDebruitage}));
    EXPECT_EQ(file()->suivi(ai::kModeleDeflou).etat, ServiceInstallation::Absent) << "present: not planned";
    // Columns follow `ordre`. The place counts the unfinished packages ahead, the one downloading
    // included: the second package stays at 1 while the first downloads and moves to 0 once it is
    // installed. Packages downloading or installed show 0.
    const std::vector<std::vector<std::pair<int, int>>> attendus = {
        {{Etat::EnAttente, 0}, {Etat::EnAttente, 1}, {Etat::EnAttente, 2}},
        {{Etat::Telechargement, 0}, {Etat::EnAttente, 1}, {Etat::EnAttente, 2}},
        {{Etat::Installe, 0}, {Etat::EnAttente, 0}, {Etat::EnAttente, 1}},
        {{Etat::Installe, 0}, {Etat::Telechargement, 0}, {Etat::EnAttente, 1}},
        {{Etat::Installe, 0}, {Etat::Installe, 0}, {Etat::EnAttente, 0}},
        {{Etat::Installe, 0}, {Etat::Installe, 0}, {Etat::Telechargement, 0}},
        {{Etat::Installe, 0}, {Etat::Installe, 0}, {Etat::Installe, 0}},
    };
    EXPECT_EQ(etats, attendus);
    EXPECT_EQ(file()->installes(), 3);
    // An installed model is no longer in the queue's charge, whereas one whose installation failed
    // still is, as the failure test checks.
    EXPECT_FALSE(file()->priseEnCharge(ai::kModeleDebruitage));
}

// Failures counted across runs: the third turns the state to repeated; a
// success removes both keys.
TEST_F(FileInstallation, FailuresAreCountedAcrossRunsAndASuccessForgetsThem) {
    // Atomic because the test changes it while the installer that reads it runs on the queue's
    // worker.
    std::atomic<bool> echoue{true};
    file()->remplacerInstallateur([&](ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&,
                                      const std::function<bool()>&) {
        ai::RapportInstallation r;
        if (echoue) {
            r.etat = ai::EtatInstallation::SourceIndisponible;
            r.message = "la source répond 503";
        }
        return r;
    });
    // Kept open over all the runs: QSettings objects on the same location share their values
    // within a process, so this one sees what the queue writes.
    QSettings reglages;
    // Each row is a complete new run of the same package, and the count climbs by one each time;
    // at 3 the state becomes EchecRepete.
    const struct {
        int echecs;
        Etat etat;
    } attendus[] = {{1, Etat::Echec}, {2, Etat::Echec}, {3, Etat::EchecRepete}};
    for (const auto& a : attendus) {
        SCOPED_TRACE(a.echecs);
        testing::internal::CaptureStderr();
        executer({kDebruitage});
        const std::string erreur = testing::internal::GetCapturedStderr();
        const ServiceInstallation::Suivi s = file()->suiviDuPaquet(kDebruitage);
        EXPECT_EQ(s.etat, a.etat);
        EXPECT_EQ(s.echecs, a.echecs);
        EXPECT_EQ(s.motif, QString::fromUtf8("la source répond 503"));
        EXPECT_EQ(reglages.value(ServiceInstallation::cleEchecs(kDebruitage)).toInt(), a.echecs);
        EXPECT_EQ(reglages.value(ServiceInstallation::cleMotif(kDebruitage)).toString(), s.motif);
        // The name is followed by a no-break space before the colon, so an ordinary space here
        // would not match.
        EXPECT_NE(erreur.find("[installation] denoise-nafnet.dtmodel\u00a0: échec " + std::to_string(a.echecs) +
                              " (la source répond 503)\n"),
                  std::string::npos)
            << erreur;
        EXPECT_TRUE(file()->priseEnCharge(ai::kModeleDebruitage));
    }
    echoue = false;
    QSignalSpy annonces(file(), &ServiceInstallation::modeleInstalle);
    testing::internal::CaptureStderr();
    executer({kDebruitage});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[installation] denoise-nafnet.dtmodel installé\n"),
              std::string::npos);
    EXPECT_EQ(file()->suiviDuPaquet(kDebruitage).etat, Etat::Installe);
    // Both keys must be gone, not merely set to zero or emptied: a later failure then starts again
    // from 1.
    EXPECT_FALSE(reglages.contains(ServiceInstallation::cleEchecs(kDebruitage)));
    EXPECT_FALSE(reglages.contains(ServiceInstallation::cleMotif(kDebruitage)));
    ASSERT_EQ(annonces.count(), 1);
    EXPECT_EQ(annonces.at(0).at(0).value<ai::ModelId>(), ai::kModeleDebruitage);
}

TEST_F(FileInstallation, OneRunAtATimeNoneWithoutPermissionNoneAfterTheStop) {
    arl_test::InstallationPilotee pilote;
    file()->remplacerInstallateur(pilote.fonction());
    // Shows that demarrer() asks for permission first. The other tests use demarrerSansGarde() and
    // do not depend on this variable.
    qunsetenv("ARL_INSTALLATION_MODELES");  // offscreen: not allowed
    file()->demarrer(racine(), {kDebruitage});
    EXPECT_FALSE(file()->enCours());
    qputenv("ARL_INSTALLATION_MODELES", "1");
    QSignalSpy fin(file(), &ServiceInstallation::terminee);
    file()->demarrer(racine(), {kDebruitage});
    // Comes while the first run is still held by the pilot and must be dropped, not queued: the
    // pilot's list below holds the first package's model alone.
    file()->demarrer(racine(), {kAgrandissement});
    ASSERT_TRUE(pilote.attendreAppels(1));
    pilote.finir(ai::EtatInstallation::Installe);
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_EQ(pilote.modeles(), std::vector<ai::ModelId>{ai::kModeleDebruitage});
    // The stop is lasting, even with no run in progress: afterwards neither way of starting has
    // any effect, although the variable still gives permission.
    file()->arreter();
    file()->demarrer(racine(), {kAgrandissement});
    file()->demarrerSansGarde(racine(), {kAgrandissement});
    EXPECT_FALSE(file()->enCours());
    qunsetenv("ARL_INSTALLATION_MODELES");
}

TEST_F(FileInstallation, APackageMarkedInstalledOutsideThePlanAnnouncesAllItsModels) {
    QSignalSpy annonces(file(), &ServiceInstallation::modeleInstalle);
    // An earlier count of failures, set so that the test can see marquerInstalle() remove it as a
    // successful run does.
    QSettings().setValue(ServiceInstallation::cleEchecs(kAgrandissement), 2);
    // Named by its 4x model, yet the whole package is marked: both models are announced, the 2x
    // one first, without any run.
    file()->marquerInstalle(ai::kModeleAgrandissement4x);
    ASSERT_EQ(annonces.count(), 2);
    EXPECT_EQ(annonces.at(0).at(0).value<ai::ModelId>(), ai::kModeleAgrandissement2x);
    EXPECT_EQ(annonces.at(1).at(0).value<ai::ModelId>(), ai::kModeleAgrandissement4x);
    EXPECT_EQ(file()->suivi(ai::kModeleAgrandissement2x).etat, Etat::Installe);
    EXPECT_FALSE(QSettings().contains(ServiceInstallation::cleEchecs(kAgrandissement)));
    file()->marquerInstalle(999);  // unknown: nothing
    EXPECT_EQ(annonces.count(), 2);
    EXPECT_EQ(file()->suivi(999).etat, Etat::Absent);
    EXPECT_EQ(file()->suivi(999).taille, 0);
    // A known package outside any plan still gets a record with its key and its announced size;
    // the unknown model above gets a size of 0.
    const ServiceInstallation::Suivi absent = file()->suiviDuPaquet(kVisages);
    EXPECT_EQ(absent.etat, Etat::Absent);
    EXPECT_EQ(absent.cle, kVisages);
    EXPECT_EQ(absent.taille, ai::tailleAnnonceeDuPaquet(kVisages.toStdString()));
}

// The real chain: a package made here, served on the loopback, installed by
// the queue's own installation into a store of the test, and announced.
class FileReseau : public FileInstallation {
protected:
    // Makes `paquet` the file the queue will download. `nom` must be the package's key, since the
    // reference digest is stored under it. The server comes before the variable because its port
    // is part of the address.
    void servir(const std::string& paquet, const char* nom) {
        const std::string f = chemin("paquet");
        // The unnamed stream is closed at the end of this statement, so the digest computed next
        // reads the complete file.
        std::ofstream(f, std::ios::binary) << paquet;
        ASSERT_TRUE(ai::poserEmpreintesDeReference({{nom, ai::sha256DuFichier(f)}}));
        serveur_ = std::make_unique<arl_test::ServeurHttp>(paquet);
        ::setenv("ARL_SOURCE_MODELES", serveur_->url("/paquets/").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ARL_SOURCE_MODELES");
        // Destroying the server joins its threads, so none of them is still running when the base
        // class cleans up.
        serveur_.reset();
        FileInstallation::TearDown();
    }
    // Empty until servir() or the stop test creates it.
    std::unique_ptr<arl_test::ServeurHttp> serveur_;
};

TEST_F(FileReseau, APackageFromTheLoopbackIsInstalledAndAnnounced) {
    servir(arl_test::zipStocke({{"upscale-realplksr/model_x2.onnx", "graphe x2"},
                                {"upscale-realplksr/model_x4.onnx", "graphe x4"}}),
           "upscale-realplksr.dtmodel");
    QSignalSpy annonces(file(), &ServiceInstallation::modeleInstalle);
    executer({kAgrandissement});
    EXPECT_EQ(file()->suiviDuPaquet(kAgrandissement).etat, Etat::Installe) << file()->suiviDuPaquet(kAgrandissement).motif.toStdString();
    ASSERT_EQ(annonces.count(), 2);
    const ai::ModelStore m(chemin("magasin"));
    EXPECT_TRUE(m.present(ai::kModeleAgrandissement2x));
    EXPECT_TRUE(m.present(ai::kModeleAgrandissement4x));
}

// A 100 MB package reaches the interface thread at most once per 512 KiB,
// per phase change and at the ends.
TEST_F(FileReseau, ProgressReachesTheInterfaceThreadAtMostOncePerHalfMebibyte) {
    std::string graphe(100000000, '\0');
    // The fixed seed gives the same package, and so the same digest, at each run.
    std::mt19937 g(5);
    for (size_t i = 0; i < graphe.size(); i += 4096) graphe[i] = char(g());
    servir(arl_test::zipStocke({{"denoise-nafnet/model.onnx", graphe}}), "denoise-nafnet.dtmodel");
    graphe.clear();
    // The counter is not reset between runs, so the test measures the difference.
    const qint64 avant = file()->envoisDuFil();
    QElapsedTimer t;
    t.start();
    executer({kDebruitage});
    const qint64 envois = file()->envoisDuFil() - avant;
    // Checked before the bound, because a run that failed early would send few notices and pass it
    // without proving anything.
    ASSERT_EQ(file()->suiviDuPaquet(kDebruitage).etat, Etat::Installe) << file()->suiviDuPaquet(kDebruitage).motif.toStdString();
    // The plan, the start and the end, the phase changes, one per 512 KiB.
    const qint64 borne = 100000000 / 524288 + 3 + 3;
    std::printf("[figure] 100 MB package: %lld posts to the interface thread (bound %lld), %lld ms\n",
                static_cast<long long>(envois), static_cast<long long>(borne), static_cast<long long>(t.elapsed()));
    // The bound is 196 here: 100000000 / 524288 is cut to 190, then 3 and 3 are added.
    EXPECT_LE(envois, borne);
}

// Stopping during each phase returns with the worker finished: the download
// (a server gone silent), the digest of a 1 GiB package, the extraction.
enum class PhaseArret { Telechargement, Empreinte, Extraction };

// Hands the package installer a file made here instead of a download.
class TransportFichier final : public ai::TransportPaquet {
public:
    // `poser` receives the destination path and creates the file there; its result becomes the
    // result of the transfer.
    explicit TransportFichier(std::function<bool(const std::string&)> poser) : poser_(std::move(poser)) {}
    bool transfererComplet(const std::string&, const std::string& destination,
                           const std::function<void(long long, long long)>&, const std::function<bool()>&,
                           std::string*) override {
        std::error_code e;
        // A file left at the destination would make the hard link of the extraction case fail.
        // With the error code, a file that does not exist raises nothing.
        fs::remove(destination, e);
        return poser_(destination);
    }

private:
    std::function<bool(const std::string&)> poser_;
};

// Joins the network fixture to a parameter, so that the same test body runs once per phase.
class ArretFile : public FileReseau, public ::testing::WithParamInterface<PhaseArret> {};

TEST_P(ArretFile, StoppingReturnsWithTheWorkerFinished) {
    // Left empty for the download case, which then goes through the real network installer; the
    // two others put a file in place of the download.
    std::function<bool(const std::string&)> poser;
    // Has the length of a SHA-256 in hexadecimal but is no real digest. It serves the download and
    // digest cases, where the stop comes before any comparison; the extraction case replaces it.
    std::string empreinte(64, 'a');
    // The phase text to wait for, which must match the wording in the queue's record letter for
    // letter.
    QString mot;
    const char* nom = "";
    // Under /moitie/ the server sends 1 MiB of these 2 MiB and then goes silent, so the download
    // cannot end on its own before the stop.
    serveur_ = std::make_unique<arl_test::ServeurHttp>(std::string(2 << 20, 'x'));
    ::setenv("ARL_SOURCE_MODELES", serveur_->url("/moitie").c_str(), 1);
    switch (GetParam()) {
    case PhaseArret::Telechargement:
        nom = "download";
        mot = QString::fromUtf8("téléchargement");
        break;
    case PhaseArret::Empreinte:
        nom = "digest of 1 GiB";
        mot = QString::fromUtf8("vérification de l'empreinte");
        poser = [](const std::string& d) {  // sparse: the digest still reads every byte
            // Setting the length without writing gives a file of 1 GiB that takes almost no disk
            // space and no time to create.
            const int fd = ::open(d.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            const bool ok = fd >= 0 && ::ftruncate(fd, off_t(1) << 30) == 0;
            if (fd >= 0) ::close(fd);
            return ok;
        };
        break;
    case PhaseArret::Extraction: {
        nom = "extraction";
        mot = QString::fromUtf8("installation");
        const std::string archive = chemin("archive.zip");
        {  // long enough to copy that the stop comes in the middle of it
            std::string graphe(64 << 20, '\0');
            for (size_t i = 0; i < graphe.size(); i += 4096) graphe[i] = char(i / 4096);
            std::ofstream(archive, std::ios::binary) << arl_test::zipStocke({{"denoise-nafnet/model.onnx", graphe}});
        }
        // Extraction begins only once the digest has been accepted, so this case needs the true
        // one.
        empreinte = ai::sha256DuFichier(archive);
        // The path is captured by value because the worker calls this after the case's block, and
        // `archive` with it, has ended.
        poser = [archive](const std::string& d) {
            std::error_code e;
            // A link puts the 64 MiB in place without copying them, and the archive keeps its own
            // name whatever happens to the linked one. Both names must be on one file system.
            fs::create_hard_link(archive, d, e);
            return !e;
        };
        break;
    }
    }
    ASSERT_TRUE(ai::poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", empreinte}}));
    file()->remplacerInstallateur([poser](ai::ModelId id, const ai::ModelStore& magasin,
                                          const ai::ProgressionInstallation& p, const std::function<bool()>& a) {
        if (!poser) return installerParReseau(id, magasin, p, a);
        TransportFichier transport(poser);
        return ai::InstallateurModele(magasin, &transport).installer(id, p, a);
    });
    QSignalSpy fin(file(), &ServiceInstallation::terminee);
    file()->demarrerSansGarde(racine(), {kDebruitage});
    const auto atteinte = [&] {
        const ServiceInstallation::Suivi s = file()->suiviDuPaquet(kDebruitage);
        // The download must also have received something; otherwise the stop could come before the
        // first byte and not during the transfer.
        return s.phase == mot && (GetParam() != PhaseArret::Telechargement || s.recus > 0);
    };
    // The record changes through events handled on this thread, so they are processed here rather
    // than slept through. A run that ends early also leaves the loop, and the next assertion then
    // reports the phase that was reached.
    const QDeadlineTimer limite(30000);
    while (!atteinte() && fin.isEmpty() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_TRUE(atteinte()) << file()->suiviDuPaquet(kDebruitage).phase.toStdString();
    testing::internal::CaptureStderr();
    QElapsedTimer t;
    t.start();
    file()->arreter();
    const qint64 duree = t.elapsed();
    const std::string erreur = testing::internal::GetCapturedStderr();
    std::printf("[figure] stop during the %s: %lld ms\n", nom, static_cast<long long>(duree));
    // Must hold as soon as arreter() returns, with no events processed in between.
    EXPECT_TRUE(file()->filTermine());
    EXPECT_LT(duree, 3000);
    EXPECT_EQ(erreur.find("transfert encore en cours"), std::string::npos) << erreur;
    // The end of the run is still announced after the stop, through the event loop.
    ASSERT_TRUE(fin.wait(5000));
    // The record keeps this state in all three cases, since the digest and the extraction are
    // phases within Etat::Telechargement.
    EXPECT_EQ(file()->suiviDuPaquet(kDebruitage).etat, Etat::Telechargement) << "no record changes after the stop";
}

// Without this the parameterised test would have no cases to run.
INSTANTIATE_TEST_SUITE_P(Phases, ArretFile,
                         ::testing::Values(PhaseArret::Telechargement, PhaseArret::Empreinte, PhaseArret::Extraction));

// A worker that outlives the wait: the message, and its thread object stays
// alive until it ends on its own.
TEST_F(FileInstallation, AWorkerStillRunningAfterTheWaitIsLeftAliveWithTheMessage) {
    // The worker uses these three locals by reference, so the test must not return before it has
    // ended; the last wait on `fin` sees to that.
    std::mutex m;
    std::condition_variable cv;
    bool liberer = false;
    file()->remplacerInstallateur([&](ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation& p,
                                      const std::function<bool()>&) {
        // Reports one byte of two, which the loop below watches for as proof that the worker is
        // inside the installer before the stop.
        p(ai::PhaseInstallation::Telechargement, 1, 2);
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return liberer; });  // deaf to the cancel flag
        return ai::RapportInstallation{};
    });
    QSignalSpy fin(file(), &ServiceInstallation::terminee);
    file()->demarrerSansGarde(racine(), {kDebruitage});
    const QDeadlineTimer limite(5000);
    while (file()->suiviDuPaquet(kDebruitage).recus != 1 && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    testing::internal::CaptureStderr();
    // Returns although the worker is still blocked, since its wait has a limit; the message and
    // filTermine() below tell this from a stop that succeeded.
    file()->arreter();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "[installation] transfert encore en cours à la fermeture ; reprise au prochain lancement\n"),
              std::string::npos);
    EXPECT_FALSE(file()->filTermine());
    {
        std::lock_guard<std::mutex> l(m);
        // Changed under the mutex so that the worker cannot test the old value and then miss the
        // notification.
        liberer = true;
    }
    cv.notify_all();
    ASSERT_TRUE(fin.wait(5000));
    // The installer did report success in the end, but after the stop, so the package is not
    // marked as installed.
    EXPECT_EQ(file()->suiviDuPaquet(kDebruitage).etat, Etat::Telechargement) << "no record changes after the stop";
}

}  // namespace
}  // namespace vantorel

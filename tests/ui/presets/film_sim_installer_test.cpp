// The film-simulation collection installer on its own: refused starts, the
// folder, refused and cancelled runs each followed by another start, and a
// destruction during a stalled download that returns at once.

#include "ui/presets/film_sim_installer.h"
#include "tests/support/application_essai.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/ai/installation/serveur_http.h"

namespace vantorel::installateur_films_test {
namespace {

// Points the data folder at a temporary one for each test, and puts the default catalogue back
// afterwards. gtest calls TearDown even when a test stops on an ASSERT, so a replaced catalogue
// never carries over to the next test.
class InstallateurFilms : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(maison_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path()));
    }
    void TearDown() override { FilmSimInstaller::remplacerCatalogue(nullptr); }
    QTemporaryDir maison_;
};

TEST_F(InstallateurFilms, TheFolderAndTheCollectionOffered) {
    EXPECT_EQ(FilmSimInstaller::racineDesSimulations(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/filmsim"));
    ASSERT_NE(FilmSimInstaller::collectionProposee(), nullptr);
    EXPECT_EQ(FilmSimInstaller::collectionProposee(), &simulations::catalogue().front());
    EXPECT_EQ(FilmSimInstaller::tailleAnnoncee(), simulations::catalogue().front().tailleAnnoncee);
    const std::vector<simulations::CollectionInfo> aucune;
    // An empty catalogue means nothing to offer: a null collection, a size of 0, and a start that
    // is refused by its return value alone, without a termine signal.
    FilmSimInstaller::remplacerCatalogue(&aucune);
    EXPECT_EQ(FilmSimInstaller::collectionProposee(), nullptr);
    EXPECT_EQ(FilmSimInstaller::tailleAnnoncee(), 0);
    FilmSimInstaller installateur;
    QSignalSpy fin(&installateur, &FilmSimInstaller::termine);
    installateur.demanderAnnulation();  // nothing before a start
    EXPECT_FALSE(installateur.annulationDemandee());
    EXPECT_FALSE(installateur.lancer());
    EXPECT_FALSE(installateur.enCours());
    // Gives a queued termine the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fin.isEmpty());
}

// A refused download, and a stalled one cancelled halfway, report their
// failure on the interface thread (a cancellation without a message), each
// run freeing the installer for the next start.
TEST_F(InstallateurFilms, RefusedOrCancelledRunsReportAndTheNextStartRunsAgain) {
    arl_test::ServeurHttp serveur(std::string(4 << 20, 'h'));
    struct Cas {
        const char* chemin;
        bool annuler;  // once half the collection came
    };
    // A refusal, a cancellation, then a refusal again on the same installer, so a start is tried
    // after each kind of ending.
    const Cas cas[] = {{"/absent", false}, {"/moitie/collection.zip", true}, {"/absent", false}};
    FilmSimInstaller installateur;
    QSignalSpy fin(&installateur, &FilmSimInstaller::termine);
    QSignalSpy progres(&installateur, &FilmSimInstaller::progression);
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.chemin);
        simulations::CollectionInfo c;
        c.cle = "essai";
        c.adresse = serveur.url(k.chemin);
        c.titre = "Collection d'essai";
        c.empreinteSha256 = std::string(64, 'a');
        c.tailleAnnoncee = 4 << 20;
        // This list lives for one turn of the loop, so the default catalogue is put back at the
        // end of the turn, before the list is destroyed.
        const std::vector<simulations::CollectionInfo> catalogue{c};
        FilmSimInstaller::remplacerCatalogue(&catalogue);
        fin.clear();
        progres.clear();
        ASSERT_TRUE(installateur.lancer());
        EXPECT_TRUE(installateur.enCours());
        if (k.annuler) {
            const QDeadlineTimer limite(10000);
            // The second argument of progression is the number of bytes received; the loop waits
            // for 2 << 20, or 2097152, half of the 4 MiB body. Each wait(50) runs the event loop
            // so that progress can arrive, and the deadline ends the loop if it stops short.
            while ((progres.isEmpty() || progres.last().at(1).toLongLong() < (2 << 20)) && !limite.hasExpired())
                progres.wait(50);
            ASSERT_FALSE(progres.isEmpty());
            ASSERT_EQ(progres.last().at(1).toLongLong(), 2 << 20) << "stalled halfway";
            EXPECT_TRUE(fin.isEmpty());
            installateur.demanderAnnulation();
            EXPECT_TRUE(installateur.annulationDemandee());
        }
        // QSignalSpy::wait() succeeds only for a signal emitted during the wait, so termine must
        // come through the event loop and not from inside lancer() or demanderAnnulation().
        ASSERT_TRUE(fin.wait(10000));
        ASSERT_EQ(fin.size(), 1);
        EXPECT_FALSE(fin.front().at(0).toBool());
        // The message must be empty exactly when the run was cancelled; a refused download has to
        // give its reason.
        EXPECT_EQ(fin.front().at(1).toString().isEmpty(), k.annuler) << fin.front().at(1).toString().toStdString();
        EXPECT_FALSE(installateur.enCours());
        FilmSimInstaller::remplacerCatalogue(nullptr);
    }
}

// The panel goes during a download from a server gone silent: the destructor
// returns within 300 ms and nothing reaches the destroyed installer.
TEST_F(InstallateurFilms, DestroyedDuringAStalledDownloadItReturnsAtOnce) {
    arl_test::ServeurHttp serveur(std::string(4 << 20, 'h'));
    simulations::CollectionInfo c;
    c.cle = "essai";
    c.adresse = serveur.url("/moitie/collection.zip");
    c.titre = "Collection d'essai";
    c.empreinteSha256 = std::string(64, 'a');
    c.tailleAnnoncee = 4 << 20;
    const std::vector<simulations::CollectionInfo> catalogue{c};
    FilmSimInstaller::remplacerCatalogue(&catalogue);
    QObject panneau;
    auto* installateur = new FilmSimInstaller(&panneau);
    QSignalSpy progres(installateur, &FilmSimInstaller::progression);
    bool fini = false;
    // The lambda is connected without a context object and sets a local flag, which stays valid
    // until the end of the test, after the installer has gone.
    QObject::connect(installateur, &FilmSimInstaller::termine, [&fini] { fini = true; });
    ASSERT_TRUE(installateur->lancer());
    // A second start during a run is refused, and the first download goes on, as the progress
    // awaited below shows.
    EXPECT_FALSE(installateur->lancer()) << "one at a time";
    const QDeadlineTimer limite(10000);
    while ((progres.isEmpty() || progres.last().at(1).toLongLong() < (2 << 20)) && !limite.hasExpired())
        progres.wait(50);
    ASSERT_EQ(progres.last().at(1).toLongLong(), 2 << 20) << "stalled halfway";
    EXPECT_EQ(progres.last().at(0).toString(), QString::fromUtf8("Téléchargement"));
    QElapsedTimer t;
    t.start();
    // Deleted directly, which also detaches it from panneau, so the parent does not delete it
    // again at the end of the test. Only this call is timed.
    delete installateur;
    const qint64 duree = t.elapsed();
    std::printf("[figure] film installer destroyed during a stalled download: %lld ms\n",
                static_cast<long long>(duree));
    EXPECT_LT(duree, 300);
    // Delivers whatever is still queued, so a late end report would show up in fini.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fini);
}

}  // namespace
}  // namespace vantorel::installateur_films_test

// The automatic mode's thumbnail reader: deliveries only to living
// receivers, the replacement reader, errors and rebound resources, two
// reads at once in the order asked, the wait and the counters.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/support/attente_gtest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "auto/vues/autovignettes.h"
#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/resources/resources_fixture.h"

namespace vantorel::essaisautovignettes {
namespace {

using autovignettes::CompteursVignettes;

// The counters run on for the whole process, so a test takes a snapshot and looks at the
// difference: 7 launches before and 10 now count as 3. The values are filled in by position and
// must follow the order launched, delivered, dropped.
CompteursVignettes ecart(const CompteursVignettes& avant) {
    const CompteursVignettes apres = autovignettes::compteurs();
    return {apres.lancees - avant.lancees, apres.livrees - avant.livrees, apres.abandonnees - avant.abandonnees};
}

// Works that wait for tokens the test hands out one by one.
struct Portillon {
    std::mutex m;
    std::condition_variable cv;
    // Tokens not yet used. They may be handed out ahead of time and stay until a work takes them.
    int jetons = 0;
    int enCours = 0;
    // The highest number of works seen inside at the same moment.
    int maxEnsemble = 0;
    // Numbers of the works in the order they entered, not the order they finished.
    std::vector<int> ordre;

    // The returned work keeps a pointer to this object, which must therefore outlive each work
    // made from it; the tests wait with attendreFin before leaving.
    std::function<QImage()> travail(int n) {
        return [this, n] {
            std::unique_lock<std::mutex> v(m);
            ordre.push_back(n);
            // Raised before the comparison, so a work counts itself: with one already inside, the
            // second records 2.
            maxEnsemble = std::max(maxEnsemble, ++enCours);
            cv.notify_all();
            // Waiting releases the mutex, which lets a second work enter. The time limit keeps a
            // failed test from blocking a thread for good.
            cv.wait_for(v, std::chrono::seconds(20), [this] { return jetons > 0; });
            // The wait may have ended on its time limit with no token there, so the count is
            // tested again and cannot fall below zero.
            if (jetons > 0) --jetons;
            --enCours;
            return QImage(4, 4, QImage::Format_RGB32);
        };
    }
    void donner(int n) {
        std::lock_guard<std::mutex> v(m);
        jetons += n;
        // Wakes all the waiting works; each checks the count again under the lock, so n tokens let
        // n of them through.
        cv.notify_all();
    }
    int commences() {
        std::lock_guard<std::mutex> v(m);
        return int(ordre.size());
    }
};

class AutoVignettesTest : public ::testing::Test {
protected:
    // Reads left by an earlier test are finished first, then their queued deliveries are run, so
    // that neither can move the counters after a test takes its snapshot.
    void SetUp() override {
        essaispanneau::preparer();
        ASSERT_TRUE(autovignettes::attendreFin(20000));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // Replacement readers capture the test's local variables by reference, so none may stay
        // installed once the body has ended, even when an assertion ended it early.
        autovignettes::remplacerLecteur({});
        autovignettes::attendreFin(20000);
        QCoreApplication::processEvents();
    }
};

TEST_F(AutoVignettesTest, AReceiverGoneBeforeTheResultGetsNothing) {
    const CompteursVignettes avant = autovignettes::compteurs();
    Portillon p;
    auto* receveur = new QObject;
    bool appele = false;
    autovignettes::lancer(receveur, p.travail(0), [&appele](const QImage&) { appele = true; });
    // The receiver is deleted while the work is known to be running, neither before its start nor
    // after its delivery.
    QTRY_COMPARE(p.commences(), 1);
    delete receveur;
    p.donner(1);
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    // The end of the read is not the end of its delivery; the drop is polled so that the event
    // loop can get to it.
    QTRY_COMPARE(ecart(avant).abandonnees, 1);
    EXPECT_FALSE(appele);
    EXPECT_EQ(ecart(avant).livrees, 0);
}

TEST_F(AutoVignettesTest, EmptyWorkDeliversANullImage) {
    const CompteursVignettes avant = autovignettes::compteurs();
    QObject receveur;
    int livraisons = 0;
    // Starts as a real image, so a null one at the end can only have come from the delivery.
    QImage recue(2, 2, QImage::Format_RGB32);
    autovignettes::lancer(&receveur, {}, [&](const QImage& i) {
        ++livraisons;
        recue = i;
    });
    QTRY_COMPARE(livraisons, 1);
    EXPECT_TRUE(recue.isNull());
    EXPECT_EQ(ecart(avant).livrees, 1);
}

TEST_F(AutoVignettesTest, ReadsWithoutResourcesGoToTheReplacementReaderWhileOneIsSet) {
    QObject receveur;
    struct Appel {
        QString chemin;
        std::string reglages;
        int taille = 0;
    };
    // The replacement reader may run on another thread than the test, so the list of calls is
    // locked.
    std::mutex m;
    std::vector<Appel> appels;
    int erreurs = 0;
    std::vector<QImage> recues;
    // The same request is sent three times, before, during and after the replacement, so a change
    // in the answer comes from the reader alone.
    const auto lancer = [&] {
        autovignettes::lancerLecture(
            &receveur, QStringLiteral("/absent/vue.jpg"), "{\"exposure\":1}", 256,
            [&recues](const QImage& i) { recues.push_back(i); }, nullptr, 12,
            [&erreurs](const QString&) { ++erreurs; });
    };
    // Nothing cached: a null image, no error.
    lancer();
    QTRY_COMPARE(recues.size(), size_t(1));
    EXPECT_TRUE(recues[0].isNull());

    QImage rouge(8, 6, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    autovignettes::remplacerLecteur([&](const QString& c, const std::string& r, int t) {
        std::lock_guard<std::mutex> v(m);
        appels.push_back({c, r, t});
        return rouge;
    });
    lancer();
    QTRY_COMPARE(recues.size(), size_t(2));
    EXPECT_EQ(recues[1], rouge);
    {
        std::lock_guard<std::mutex> v(m);
        ASSERT_EQ(appels.size(), 1u);
        EXPECT_EQ(appels[0].chemin, QStringLiteral("/absent/vue.jpg"));
        EXPECT_EQ(appels[0].reglages, "{\"exposure\":1}");
        EXPECT_EQ(appels[0].taille, 256);
    }
    autovignettes::remplacerLecteur({});
    lancer();
    QTRY_COMPARE(recues.size(), size_t(3));
    EXPECT_TRUE(recues[2].isNull());
    EXPECT_EQ(appels.size(), 1u);
    EXPECT_EQ(erreurs, 0);
}

TEST_F(AutoVignettesTest, ResourcesChangedAfterTheReadAskForANewPreparation) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    bool lecteurAppele = false;
    // Installed to prove that it is bypassed: reads that come with resources must not go to it.
    autovignettes::remplacerLecteur([&lecteurAppele](const QString&, const std::string&, int) {
        lecteurAppele = true;
        return QImage(4, 4, QImage::Format_RGB32);
    });

    QObject receveur;
    QStringList erreurs;
    int livraisons = 0;
    const auto lancer = [&] {
        autovignettes::lancerLecture(
            &receveur, QStringLiteral("/absent/lie.jpg"), "{}", 256, [&livraisons](const QImage&) { ++livraisons; },
            ressources, 3, [&erreurs](const QString& e) { erreurs << e; });
    };
    // Unchanged resources, nothing cached: a null image is delivered.
    lancer();
    QTRY_COMPARE(livraisons, 1);
    EXPECT_TRUE(erreurs.isEmpty());

    // The read ends, then a bound file is replaced before the delivery runs.
    lancer();
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    // Taken after the read has ended and before the file changes, so the difference below is due
    // to the replacement.
    const uint64_t avant = ressources->generation();
    const std::filesystem::path liaison = set.dir / "ressources-liaison.json";
    const std::filesystem::path copie = set.dir / "ressources-liaison.json.nouveau";
    // The added space changes the file's bytes but not its JSON content, so a mere change of the
    // file is enough to trigger the refusal.
    testres::writeFile(copie, testres::readFile(liaison) + " ");
    // Both names lie in the same folder, so rename swaps the file in one step and no reader can
    // find it half written.
    ASSERT_EQ(::rename(copie.c_str(), liaison.c_str()), 0);
    ASSERT_NE(ressources->generation(), avant);
    QTRY_COMPARE(erreurs.size(), 1);
    EXPECT_EQ(erreurs[0], QStringLiteral("Ressource restaurée modifiée, nouvelle préparation requise"));
    // Still 1, from the first request: the second one ended in the error and did not deliver an
    // image as well.
    EXPECT_EQ(livraisons, 1);
    EXPECT_FALSE(lecteurAppele);
}

TEST_F(AutoVignettesTest, FiveReadsRunTwoAtATimeInTheOrderAsked) {
    Portillon p;
    QObject receveur;
    std::vector<int> livrees;
    for (int i = 0; i < 5; ++i)
        autovignettes::lancer(&receveur, p.travail(i), [&livrees, i](const QImage&) { livrees.push_back(i); });
    // No token has been given, so the two works that started are both held and the other three
    // must queue.
    QTRY_COMPARE(p.commences(), 2);
    // A zero delay asks without waiting: false while works remain, true at the end of the test.
    EXPECT_FALSE(autovignettes::attendreFin(0));
    for (int n = 3; n <= 5; ++n) {
        // One token ends one work, which frees one lane for the next: the started count goes to 3,
        // 4, then 5. Three tokens are then spent and two works remain, hence the donner(2) that
        // follows.
        p.donner(1);
        QTRY_COMPARE(p.commences(), n);
    }
    p.donner(2);
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    QTRY_COMPARE(livrees.size(), size_t(5));
    EXPECT_EQ(p.maxEnsemble, 2);
    // The first two leave together on two threads and may record either
    // way round; every later one starts only when a lane frees, in turn.
    ASSERT_EQ(p.ordre.size(), 5u);
    std::vector<int> ordre = p.ordre;
    std::sort(ordre.begin(), ordre.begin() + 2);
    EXPECT_EQ(ordre, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(autovignettes::attendreFin(0));
}

TEST_F(AutoVignettesTest, CountersFollowLaunchesDeliveriesAndDrops) {
    const CompteursVignettes avant = autovignettes::compteurs();
    Portillon p;
    QObject garde;
    auto* perdu = new QObject;
    int livraisons = 0;
    const auto livrer = [&livraisons](const QImage&) { ++livraisons; };
    autovignettes::lancer(&garde, p.travail(0), livrer);
    autovignettes::lancer(perdu, p.travail(1), livrer);
    autovignettes::lancer(&garde, p.travail(2), livrer);
    // Deleted before any token is given, so its read cannot have been delivered already.
    delete perdu;
    p.donner(3);
    ASSERT_TRUE(autovignettes::attendreFin(20000));
    // Waits for the sum of both outcomes, so the separate counts are read once the three launches
    // are settled.
    QTRY_COMPARE(ecart(avant).livrees + ecart(avant).abandonnees, 3);
    const CompteursVignettes d = ecart(avant);
    EXPECT_EQ(d.lancees, 3);
    EXPECT_EQ(d.livrees, 2);
    EXPECT_EQ(d.abandonnees, 1);
    EXPECT_EQ(livraisons, 2);
}

}  // namespace
}  // namespace vantorel::essaisautovignettes

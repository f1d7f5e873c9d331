// The dynamic-preview builder: what the job covers, its progress and result
// lines, failures (one quoted), previews kept up to date, cancelling between
// items, an item that throws, and real builds of colorchart.dng beside a
// missing file through the active proxy store.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/proxy/proxy_store.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filmstrip_view.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::PanneauTest;

// A gate the worker waits at before item `index` until the test opens it.
struct BarriereApercus {
    // Guards atteint and ouverte, which the worker and the test thread both use.
    std::mutex m;
    std::condition_variable cv;
    // Stays at -1 until an item has reached the gate.
    int atteint = -1;
    bool ouverte = false;
    // Runs on the worker: it publishes the item reached, then sleeps until the gate opens. The
    // predicate covers a gate opened before the wait begins, and once open the gate never closes
    // again, so later calls pass straight through.
    void attendre(int index) {
        std::unique_lock l(m);
        atteint = index;
        cv.notify_all();
        cv.wait(l, [this] { return ouverte; });
    }
    // Runs on the test's side and returns false after 20 seconds, so a job that never arrives
    // fails the assertion instead of hanging the test.
    bool atteinte(int index) {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return atteint == index; });
    }
    void ouvrir() {
        std::lock_guard l(m);
        ouverte = true;
        cv.notify_all();
    }
};

// Replaces the page's construireApercu with a lambda in most tests, so that the job's counting,
// texts and cancelling are exercised without decoding a file. The button starts the job and, while
// it runs, cancels it; the tests then follow the job through fini() and etat().
class ApercusDynamiques : public PanneauTest {
protected:
    // The history page's controls, the tool pages made first.
    ControlesHistorique& pg() {
        // Called for its effect: the pages must exist before page() is asked for its controls.
        vue->pagesOutils();
        return vue->outil<OutilHistorique>().page();
    }
    // Both conditions are needed. The button stays enabled during a run, where it serves to
    // cancel, so its state alone would look finished; the cancel token is what tells a running job
    // from an idle page.
    bool fini() { return !pg().annulationApercus && pg().boutonApercus->isEnabled(); }
    QString etat() { return pg().etatApercus->text(); }
    // Photos a1..an selected in the filmstrip, in order.
    std::vector<qint64> selectionner(int n) {
        // Builds a small model in place of the library's, carrying the ids under the role the view
        // reads. n must be at least 1, since the selection runs from row 0 to row n - 1.
        modele = std::make_unique<QStandardItemModel>();
        std::vector<qint64> ids;
        for (int i = 1; i <= n; ++i) {
            const PhotoRecord p = photo(*c, dossier.file("p" + std::to_string(i) + ".dng"));
            auto* item = new QStandardItem(QString::number(p.id));
            item->setData(QVariant::fromValue<qint64>(p.id), LibraryModel::IdRole);
            modele->appendRow(item);
            ids.push_back(p.id);
        }
        // The model goes in before the selection is made, because a Qt item view gets a new
        // selection model along with a new model.
        vue->setFilmstripModel(modele.get());
        QListView* liste = vue->filmstrip()->liste();
        liste->selectionModel()->select(
            QItemSelection(modele->index(0, 0), modele->index(n - 1, 0)), QItemSelectionModel::Select);
        return ids;
    }
    std::unique_ptr<QStandardItemModel> modele;
};

TEST_F(ApercusDynamiques, WithoutSelectionTheShownPhotoIsBuilt) {
    // Filled by the job and read only after fini(), so it needs no lock.
    std::vector<qint64> vus;
    pg().construireApercu = [&vus](const apercus::Article& a, QString*, bool* construit) {
        vus.push_back(a.photoId);
        *construit = true;
        return true;
    };
    pg().boutonApercus->click();
    EXPECT_EQ(pg().boutonApercus->text(), QStringLiteral("Annuler"));
    EXPECT_TRUE(pg().boutonApercus->property("arAnnuler").toBool());
    // Read straight after the click, before any event is processed, so the count is still 0 even
    // if the item is already built.
    EXPECT_EQ(etat(), QStringLiteral("Construction des aperçus dynamiques\u00a0: 0 sur 1…"));
    ASSERT_TRUE(attendre([&] { return fini(); }));
    EXPECT_EQ(vus, std::vector<qint64>{r.id});
    // The status counts take the singular for 0 and 1 and the plural from 2, as the other tests
    // show. Only the start is compared, leaving room for text after the totals.
    EXPECT_TRUE(etat().startsWith(QStringLiteral("1 aperçu construit, 0 déjà à jour.")));
    EXPECT_EQ(pg().boutonApercus->text(), QStringLiteral("Construire les aperçus dynamiques"));
    EXPECT_FALSE(pg().boutonApercus->property("arAnnuler").toBool());
}

TEST_F(ApercusDynamiques, FailuresAndUpToDatePreviewsAreCountedApart) {
    const std::vector<qint64> ids = selectionner(5);
    // Five photos, four outcomes: the first and third are built, the second throws, the fourth
    // returns false with an error and the fifth succeeds without building. That gives 2 built, 1
    // up to date and 2 failures, with only the first failure, p2.dng, quoted. An exception counts
    // as the failure of its item and does not end the job.
    pg().construireApercu = [&ids](const apercus::Article& a, QString* erreur, bool* construit) {
        if (a.photoId == ids[1]) throw std::runtime_error("mémoire épuisée");
        if (a.photoId == ids[3]) {
            *erreur = QStringLiteral("original <b>illisible</b>");
            return false;
        }
        *construit = a.photoId != ids[4];
        return true;
    };
    pg().boutonApercus->click();
    ASSERT_TRUE(attendre([&] { return fini(); }));
    EXPECT_TRUE(etat().startsWith(
        QStringLiteral("2 aperçus construits, 1 déjà à jour, 2 échecs (p2.dng\u00a0: mémoire épuisée).")))
        << etat().toStdString();
    // File names and errors are shown as they are.
    EXPECT_EQ(pg().etatApercus->textFormat(), Qt::PlainText);
    EXPECT_TRUE(pg().boutonApercus->isEnabled());
}

TEST_F(ApercusDynamiques, CancellingStopsBetweenItems) {
    selectionner(10);
    BarriereApercus barriere;
    auto n = std::make_shared<int>(0);
    pg().construireApercu = [&barriere, n](const apercus::Article&, QString*, bool* construit) {
        // Calls 0 and 1 pass, and the third one stops at the gate.
        if ((*n)++ == 2) barriere.attendre(2);
        *construit = true;
        return true;
    };
    pg().boutonApercus->click();
    // The second click must land while the third item is being built; without this wait the cancel
    // could come earlier and change the count.
    ASSERT_TRUE(barriere.atteinte(2));
    pg().boutonApercus->click();
    EXPECT_FALSE(pg().boutonApercus->isEnabled());
    EXPECT_EQ(etat(), QStringLiteral("Annulation en cours…"));
    barriere.ouvrir();
    ASSERT_TRUE(attendre([&] { return fini(); }));
    // The item held at the gate is finished and counted, so items 0, 1 and 2 make 3, and the other
    // seven are never started.
    EXPECT_TRUE(etat().startsWith(QStringLiteral("3 aperçus construits, 0 déjà à jour, construction arrêtée.")))
        << etat().toStdString();
    // A new job may start again.
    pg().construireApercu = [](const apercus::Article&, QString*, bool*) { return true; };
    pg().boutonApercus->click();
    // This builder leaves its last argument untouched, and all ten items count as up to date: an
    // item is taken as not built unless the builder says so.
    ASSERT_TRUE(attendre([&] { return fini(); }));
    EXPECT_TRUE(etat().startsWith(QStringLiteral("0 aperçu construit, 10 déjà à jour.")));
}

TEST_F(ApercusDynamiques, ClosingTheViewCancelsAndWaitsForTheJob) {
    selectionner(4);
    // Shared ownership, since the builder, the opening thread and the test each hold the gate and
    // the counter while the view that stores the builder is destroyed.
    auto barriere = std::make_shared<BarriereApercus>();
    auto traites = std::make_shared<std::atomic<int>>(0);
    pg().construireApercu = [barriere, traites](const apercus::Article&, QString*, bool*) {
        if (traites->fetch_add(1) == 0) barriere->attendre(0);
        return true;
    };
    pg().boutonApercus->click();
    ASSERT_TRUE(barriere->atteinte(0));
    // Destroying the view blocks until the job ends, and the job is held at the gate, so another
    // thread has to open it. The delay gives the destructor time to ask for the cancel before the
    // first item is released.
    std::thread ouvreur([barriere] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        barriere->ouvrir();
    });
    vue.reset();
    ouvreur.join();
    // Only the item already under way was handled; the other three were cancelled before they
    // began.
    EXPECT_EQ(traites->load(), 1);
}

TEST_F(ApercusDynamiques, RealFilesThroughTheProxyStore) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    const PhotoRecord vraie = photo(*c, colorchart);
    const PhotoRecord absente = photo(*c, dossier.file("absente.dng"));
    modele = std::make_unique<QStandardItemModel>();
    for (const PhotoRecord& p : {vraie, absente}) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue<qint64>(p.id), LibraryModel::IdRole);
        modele->appendRow(item);
    }
    vue->setFilmstripModel(modele.get());
    vue->filmstrip()->liste()->selectionModel()->select(QItemSelection(modele->index(0, 0), modele->index(1, 0)),
                                                        QItemSelectionModel::Select);
    // The same selection is built twice. The first round makes the preview, the second finds it in
    // the store, and the missing file fails both times. The text is compared up to the colon, as
    // the error itself comes from the reader.
    for (const char* attendu : {"1 aperçu construit, 0 déjà à jour, 1 échec (absente.dng\u00a0: ",
                                "0 aperçu construit, 1 déjà à jour, 1 échec (absente.dng\u00a0: "}) {
        pg().boutonApercus->click();
        // A longer limit than in the other tests, because a real file is decoded here.
        ASSERT_TRUE(attendre([&] { return fini(); }, 60000));
        EXPECT_TRUE(etat().startsWith(QString::fromUtf8(attendu))) << etat().toStdString();
    }
}

TEST_F(ApercusDynamiques, TheJobKeepsTheStoreItStartedWith) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    const std::string premier = dossier.file("premier.vtcat"), second = dossier.file("second.vtcat");
    proxy::definirMagasinActif(premier);
    // The builder takes its store now. Changing the active store before the call below checks that
    // it does not look it up again, which would put a running job's previews in another
    // catalogue's store.
    const apercus::Construction construire = apercus::constructionParMagasin(proxy::magasinActif());
    proxy::definirMagasinActif(second);
    QString erreur;
    bool construit = false;
    ASSERT_TRUE(construire({42, QString::fromStdString(colorchart), 1}, &erreur, &construit)) << erreur.toStdString();
    EXPECT_TRUE(construit);
    EXPECT_TRUE(proxy::magasinPourCatalogue(premier)->trouverParId(42));
    EXPECT_FALSE(proxy::magasinPourCatalogue(second)->trouverParId(42));
    // Without a store the builder can still be called: it refuses with an error rather than being
    // an empty function.
    EXPECT_FALSE(apercus::constructionParMagasin(nullptr)({42, QString::fromStdString(colorchart), 1}, &erreur,
                                                          &construit));
    EXPECT_FALSE(erreur.isEmpty());
}

TEST_F(ApercusDynamiques, TheImportSwitchIsStoredAtOnce) {
    EXPECT_FALSE(pg().apercusALImport->isChecked());
    pg().apercusALImport->setChecked(true);
    // Read through a separate QSettings object and without closing the page, so the change must
    // have been stored by the toggle itself.
    EXPECT_TRUE(QSettings().value("import/apercusDynamiques").toBool());
    EXPECT_EQ(pg().boutonApercus->toolTip(),
              QStringLiteral("Prépare une copie des photos choisies réduite à 2\u00a0560\u00a0px, pour les retoucher "
                             "sans l'original."));
}

}  // namespace
}  // namespace vantorel

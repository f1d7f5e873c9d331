/*
 * Drives the folder panel through its background load and checks the tree it builds, the missing
 * folders it reports and the merging of overlapping loads. Most tests hand the panel a catalogue
 * with setCatalog, then wait until the load has ended before reading the tree; one calls
 * rebuildTree directly with results made by hand. SondeRetenue takes the place of the existence
 * test, so a load can be frozen while the test refreshes, switches or destroys the panel. A frozen
 * load has to be released before the panel can finish it, so the order is freeze, act, release,
 * then check.
 */
#include "ui/library/views/folders_panel.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTreeWidget>

#include <atomic>
#include <thread>

#include "tests/ui/library/views/volets_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "diag/passage.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_volets::attendre;
using arl_volets::CatalogueDeTest;

// Holds every existence test of a load until released; counts the loads.
struct SondeRetenue {
    // Starts with no permit, so the first existence test blocks.
    std::shared_ptr<QSemaphore> feu = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<int>> appels = std::make_shared<std::atomic<int>>(0);
    std::function<bool(const QString&)> sonde() {
        // The lambda copies the shared pointers instead of capturing this, so the load thread can
        // go on using them even if the struct is gone.
        return [feu = feu, appels = appels](const QString&) {
            // Counted before the wait: a count of 1 tells the test that the load is now blocked
            // here. It equals the number of loads because the catalogues used with this probe hold
            // a single folder.
            ++*appels;
            feu->acquire();
            // Giving the permit back leaves the gate open, so one lacher() also lets the later
            // loads through.
            feu->release();
            return true;
        };
    }
    void lacher() { feu->release(); }
};

QStringList dossiersCles(const QTreeWidget* arbre) {
    QStringList cles;
    // The iterator only accepts a non-const tree; the cast changes nothing, as the items are only
    // read.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(arbre)); *it; ++it)
        cles << (*it)->data(0, rolesvolet::Id).toString();
    return cles;
}

class FoldersPanelTest : public VuesTest {
protected:
    // Passages are kept only while the marker is armed (the watchdog arms it).
    void SetUp() override {
        VuesTest::SetUp();
        // The marker is set through a free function and outlives the fixture, so TearDown has to
        // disarm it for the next test.
        diag::armerSentinelle(true);
    }
    void TearDown() override {
        diag::armerSentinelle(false);
        VuesTest::TearDown();
    }
    // A fixture member outlives the catalogue and the panel, which are locals of the test bodies.
    testsupport::TempDir dir;
};

TEST_F(FoldersPanelTest, TreeOfARealCatalogueWithAMissingFolder) {
    const QString present = QString::fromStdString(dir.path().string()) + "/Photos/";
    // Only this folder is created on disk. "/Disparu/" exists in the catalogue alone, which is
    // what makes it missing.
    ASSERT_TRUE(QDir().mkpath(present));
    CatalogueDeTest c(dir);
    c.photo(present.toStdString());
    c.photo(present.toStdString());
    c.photo(dir.path().string() + "/Disparu/");
    FoldersPanel panneau;
    // Connected before setCatalog, so the signal of the first load cannot be missed.
    QSignalSpy relus(&panneau, &FoldersPanel::dossiersIntrouvablesRelus);
    panneau.selectFolder(present);  // before the first load: applied once built
    panneau.setCatalog(c.catalogue);
    ASSERT_TRUE(attendre([&] { return !panneau.chargementEnCours() && relus.count() > 0; }));
    QTreeWidget* arbre = panneau.arbre();
    ASSERT_EQ(arbre->topLevelItemCount(), 2);
    QTreeWidgetItem* tous = arbre->topLevelItem(0);
    EXPECT_EQ(tous->text(0), "Tous les dossiers");
    EXPECT_EQ(tous->data(0, rolesvolet::Compte).toLongLong(), 3);
    EXPECT_FALSE(tous->data(0, rolesvolet::Attention).toBool());
    QTreeWidgetItem* racine = arbre->topLevelItem(1);
    // The chain of parents with a single child is folded into one item that carries the whole path
    // of the temporary folder.
    EXPECT_EQ(racine->text(0), QString::fromStdString(dir.path().string()) + "/");
    ASSERT_EQ(racine->childCount(), 2);
    QTreeWidgetItem* disparu = racine->child(0);
    EXPECT_EQ(disparu->text(0), "Disparu");
    EXPECT_TRUE(disparu->data(0, rolesvolet::Attention).toBool());
    EXPECT_TRUE(disparu->toolTip(0).startsWith("Ce dossier a été déplacé ou supprimé."));
    // The warning stays on the missing folder and does not climb to its parent.
    EXPECT_FALSE(racine->data(0, rolesvolet::Attention).toBool());
    EXPECT_EQ(racine->child(1)->toolTip(0), present);
    EXPECT_EQ(arbre->currentItem(), racine->child(1));
    ASSERT_EQ(panneau.dossiersIntrouvables().size(), 1u);
    EXPECT_EQ(panneau.dossiersIntrouvables()[0].count, 1);

    QSignalSpy choix(&panneau, &FoldersPanel::folderSelected);
    emit arbre->itemClicked(tous, 0);
    ASSERT_EQ(choix.count(), 1);
    EXPECT_EQ(choix.at(0).at(0).toString(), "");
    EXPECT_STREQ(diag::dernierPassage(), "dossiers\u00a0: reconstruction de l'arbre (fil UI)");

    // No catalogue: nothing at all, not even "Tous les dossiers".
    panneau.setCatalog(nullptr);
    // Read without waiting: a null catalogue has to empty the panel before setCatalog returns.
    EXPECT_EQ(arbre->topLevelItemCount(), 0);
    EXPECT_TRUE(panneau.dossiersIntrouvables().empty());
}

// Every item's text, roles, tooltip, depth and expansion, in tree order.
QStringList dossiersArbreComplet(QTreeWidget* arbre) {
    QStringList lignes;
    for (QTreeWidgetItemIterator it(arbre); *it; ++it) {
        int profondeur = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++profondeur;
        // Each arg() call fills the lowest marker left, so the calls must keep the order of the
        // fields; the two-string form fills %2 and %3 together.
        lignes << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(profondeur)
                      .arg((*it)->text(0), (*it)->data(0, rolesvolet::Id).toString())
                      .arg((*it)->data(0, rolesvolet::Compte).toLongLong())
                      .arg((*it)->data(0, rolesvolet::Attention).toBool())
                      .arg((*it)->toolTip(0))
                      .arg((*it)->isExpanded());
    }
    return lignes;
}

// The items a load prepares make the tree the rebuild would make from the
// folders alone; a result shown twice shows the whole tree twice.
TEST_F(FoldersPanelTest, PreparedItemsGiveTheSameTreeEveryTime) {
    FoldersPanel::LoadResult seul;
    for (const char* d : {"/Volumes/A/2020/01/", "/Volumes/A/2020/02/", "/Volumes/A/2021/", "/Volumes/B/x/"})
        seul.folders.push_back({d, 3});
    // Parallel to folders by index: the second and fourth are missing, so entry [1] of
    // dossiersIntrouvables() is "/Volumes/B/x/".
    seul.missing = {false, true, false, true};
    FoldersPanel panneau;
    panneau.rebuildTree(seul);
    const QStringList attendu = dossiersArbreComplet(panneau.arbre());
    // Keeps two empty trees from passing as equal.
    ASSERT_GT(attendu.size(), 6);

    FoldersPanel::LoadResult prepare = seul;
    FoldersPanel::preparerArbre(prepare);
    ASSERT_TRUE(prepare.arbre);
    // A tree widget owns the items put in it, so the second round fails if the first one used up
    // the items of the result.
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        panneau.rebuildTree(prepare);
        EXPECT_EQ(dossiersArbreComplet(panneau.arbre()), attendu);
        ASSERT_EQ(panneau.dossiersIntrouvables().size(), 2u);
        EXPECT_EQ(panneau.dossiersIntrouvables()[1].dir_path, "/Volumes/B/x/");
    }
    // A prepared result never shown frees its items with it (checked by the sanitizer builds).
    FoldersPanel::LoadResult jamais = seul;
    FoldersPanel::preparerArbre(jamais);
}

TEST_F(FoldersPanelTest, RefreshesDuringALoadGiveOneMoreLoad) {
    CatalogueDeTest c(dir);
    c.photo("/Volumes/A/2023/");
    FoldersPanel panneau;
    SondeRetenue sonde;
    panneau.poserSondeExistence(sonde.sonde());
    panneau.setCatalog(c.catalogue);
    // The refreshes must fall inside the first load, so wait until it is blocked in the probe.
    ASSERT_TRUE(attendre([&] { return *sonde.appels == 1; }));
    panneau.refresh();
    panneau.refresh();
    panneau.refresh();
    EXPECT_STREQ(diag::dernierPassage(), "dossiers\u00a0: relecture coalescée");
    sonde.lacher();
    ASSERT_TRUE(attendre([&] { return !panneau.chargementEnCours() && *sonde.appels == 2; }));
    ASSERT_TRUE(attendre([&] { return !panneau.chargementEnCours(); }));
    // Lets a third load start if one was wrongly queued. Three refreshes during one load must give
    // 2 loads in all, not 4.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(*sonde.appels, 2);
    EXPECT_EQ(dossiersCles(panneau.arbre()), (QStringList{"", "/Volumes/A/2023/"}));
}

TEST_F(FoldersPanelTest, ASwitchDuringALoadNeverShowsTheOldCatalogue) {
    testsupport::TempDir autre;
    auto a = std::make_unique<CatalogueDeTest>(dir);
    a->photo("/Ancien/");
    CatalogueDeTest b(autre);
    b.photo("/Nouveau/");
    FoldersPanel panneau;
    SondeRetenue sonde;
    panneau.poserSondeExistence(sonde.sonde());
    QStringList vus;
    // Records the tree at each announced reread, so an old tree shown only for a moment is caught
    // too.
    QObject::connect(&panneau, &FoldersPanel::dossiersIntrouvablesRelus, &panneau,
                     [&] { vus << dossiersCles(panneau.arbre()).join(','); });
    panneau.setCatalog(a->catalogue);
    ASSERT_TRUE(attendre([&] { return *sonde.appels == 1; }));
    panneau.setCatalog(b.catalogue);
    a.reset();  // the load thread keeps its own handle on the old catalogue
    sonde.lacher();
    // Two calls are expected: the old load that was frozen, then the one for the new catalogue.
    ASSERT_TRUE(attendre([&] { return !panneau.chargementEnCours() && *sonde.appels == 2 && !vus.isEmpty(); }));
    for (const QString& v : vus) EXPECT_FALSE(v.contains("Ancien")) << v.toStdString();
    EXPECT_EQ(dossiersCles(panneau.arbre()), (QStringList{"", "/Nouveau/"}));
}

TEST_F(FoldersPanelTest, TheDestructorWaitsForTheLoad) {
    CatalogueDeTest c(dir);
    c.photo("/x/");
    SondeRetenue sonde;
    auto panneau = std::make_unique<FoldersPanel>();
    panneau->poserSondeExistence(sonde.sonde());
    panneau->setCatalog(c.catalogue);
    ASSERT_TRUE(attendre([&] { return *sonde.appels == 1; }));
    // The release has to come from another thread, because reset() blocks this one. The pause
    // gives the destructor time to start waiting.
    std::thread lacheur([&sonde] {
        QThread::msleep(50);
        sonde.lacher();
    });
    panneau.reset();
    lacheur.join();
    // Delivers whatever the load may have queued for the destroyed panel; getting through without
    // a crash is the check.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    SUCCEED();
}

}  // namespace
}  // namespace vantorel

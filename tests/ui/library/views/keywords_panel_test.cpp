/*
 * Drives a KeywordsPanel against a real catalogue file in a temporary directory and checks both
 * what the panel shows and which rows end up in the database. Selections of up to 500 photos are
 * handled within the call, while larger ones go to the background, so the tests act, wait in
 * attendreLibre until readings and writes have drained, and then compare. Several tests hold a
 * write on a semaphore to fix the moment at which another write, a panel's destruction or a change
 * of selection happens. Signals are counted with spies created after the setup steps, so that only
 * the tested action is counted.
 */
#include "ui/library/views/keywords_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <mutex>
#include <thread>

#include "tests/catalog/catalog_test_access.h"
#include "tests/ui/library/views/volets_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_volets::attendre;
using arl_volets::CatalogueDeTest;

class MotsClesTest : public VuesTest {
protected:
    // The base class goes first because the panel is a widget and is built on what the base
    // prepares. The catalogue is created before the panel that receives a shared pointer to it.
    void SetUp() override {
        VuesTest::SetUp();
        c = std::make_unique<CatalogueDeTest>(dir);
        panneau = std::make_unique<KeywordsPanel>();
        panneau->setCatalog(c->catalogue);
    }
    // The panel goes before the base class tears down its environment. A test may already have
    // reset it, and a second reset of an empty pointer does nothing.
    void TearDown() override {
        panneau.reset();
        VuesTest::TearDown();
    }
    // Only the id is filled in, so a test using these records relies on the panel looking keywords
    // up by id and not on names or paths in the record.
    QList<PhotoRecord> selection(const std::vector<std::int64_t>& ids) {
        QList<PhotoRecord> p;
        for (auto id : ids) {
            PhotoRecord r;
            r.id = id;
            p.append(r);
        }
        return p;
    }
    // Flattens the shown rows into strings so that order, path and partial state are compared at
    // once: a keyword carried by two of three selected photos reads "Lieux/France (partiel)".
    QStringList lignes() const {
        QStringList l;
        for (const auto& a : panneau->lignesAffichees()) l << a.path + (a.partial ? " (partiel)" : "");
        return l;
    }
    // Reads from the catalogue, not from the panel, so a test can tell a stored change from one
    // that is only displayed.
    std::vector<std::string> chemins(std::int64_t photo) { return c->catalogue->keywordPathsForPhoto(photo); }
    // Both conditions are needed: busy() can be false while writes are still queued, as happens
    // when a small selection follows a large one. The result must be asserted, since a false
    // return means the wait gave up.
    bool attendreLibre() {
        return attendre([&] { return !panneau->busy() && panneau->ecrituresEnCours() == 0; });
    }
    // The rows built last (the former ones are deleted later).
    QLabel* texteListe() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panneau->liste()->findChild<QLabel*>("motsClesVide");
    }
    // Rows replaced by a reload stay children of the list until their deferred deletion runs.
    // Without the flush, their labels would be found too and the count would be too high.
    int partiels() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(panneau->liste()->findChildren<QLabel*>("motsClesPartiel").size());
    }

    // Members are destroyed in reverse order, so the panel goes first, then the catalogue, then
    // the directory holding its file. Keep this declaration order.
    testsupport::TempDir dir;
    std::unique_ptr<CatalogueDeTest> c;
    std::unique_ptr<KeywordsPanel> panneau;
};

TEST_F(MotsClesTest, TypedPathsAreNormalisedAndAssigned) {
    const auto ids = c->photos(3);
    panneau->setPhotos(selection(ids));
    QSignalSpy changes(panneau.get(), &KeywordsPanel::keywordsChanged);
    QSignalSpy messages(panneau.get(), &KeywordsPanel::statusMessage);
    // Both '|' and '/' separate levels, spaces around a level are trimmed and empty levels are
    // dropped: the pieces "Lieux", "France", "" and "Paris" become Lieux/France/Paris.
    panneau->champ()->setText(" Lieux | France // Paris  ");
    emit panneau->champ()->returnPressed();
    ASSERT_TRUE(attendreLibre());
    EXPECT_TRUE(panneau->champ()->text().isEmpty());
    for (auto id : ids) EXPECT_EQ(chemins(id), std::vector<std::string>{"Lieux/France/Paris"});
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "«\u00a0Lieux/France/Paris\u00a0» ajouté à la sélection.");
    EXPECT_EQ(lignes(), QStringList{"Lieux/France/Paris"});

    // Each level here is empty once trimmed, so there is no path to assign. The text stays in the
    // field and no change is announced, which leaves the spy at the 1 counted above.
    panneau->champ()->setText(" / | //  | ");
    emit panneau->champ()->returnPressed();
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(panneau->champ()->text(), " / | //  | ");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MotsClesTest, TheAssignedListAndItsStates) {
    EXPECT_EQ(panneau->statut()->text(), "Aucune photo sélectionnée");
    EXPECT_FALSE(panneau->champ()->isEnabled());
    ASSERT_NE(texteListe(), nullptr);
    EXPECT_EQ(texteListe()->text(), "Sélectionnez des photos pour gérer leurs mots-clés.");
    const auto ids = c->photos(3);
    panneau->setPhotos(selection(ids));
    EXPECT_EQ(panneau->statut()->text(), "3 photos sélectionnées");
    EXPECT_TRUE(panneau->champ()->isEnabled());
    ASSERT_NE(texteListe(), nullptr);
    EXPECT_EQ(texteListe()->text(), "Aucun mot-clé sur la sélection.");

    // Four keywords go on two of the three photos and two on all three, which gives four partial
    // rows out of six.
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch({ids[0], ids[1]}, {"Lieux/France", "zèbre", "été", "<b>gras</b>"}));
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch({ids[0], ids[1], ids[2]}, {"Zoo", "abeille"}));
    panneau->reloadAssigned();
    // The order is that of the raw characters, not of a dictionary: '<' comes before capitals,
    // capitals before small letters, and "été" after "zèbre" because é lies beyond z.
    EXPECT_EQ(lignes(), (QStringList{"<b>gras</b> (partiel)", "Lieux/France (partiel)", "Zoo", "abeille",
                                     "zèbre (partiel)", "été (partiel)"}));
    // Names are shown as written, never as markup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QLabel*> libelles = panneau->liste()->findChildren<QLabel*>("motsClesChemin");
    ASSERT_FALSE(libelles.isEmpty());
    EXPECT_EQ(libelles[0]->text(), "<b>gras</b>");
    EXPECT_EQ(libelles[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(partiels(), 4);
    // With a single photo selected a keyword is either on it or absent, so no row can be partial
    // even though the same six keywords are shown.
    panneau->setPhotos(selection({ids[0]}));
    EXPECT_EQ(panneau->statut()->text(), "1 photo sélectionnée");
    EXPECT_EQ(partiels(), 0);
}

TEST_F(MotsClesTest, TreeCompleterAndToggle) {
    const auto ids = c->photos(2);
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch({ids[0]}, {"Lieux/France/Paris", "animaux", "Zoo"}));
    // A keyword whose parent is missing and two whose parents loop.
    c->db.exec("INSERT INTO keywords(id, parent_id, name) VALUES(50, 999, 'Orphelin'), (60, 61, 'Boucle'), "
               "(61, 60, 'Retour'), (62, 60, 'Sous-boucle');");
    panneau->reloadAll();
    QTreeWidget* arbre = panneau->arbre();
    QStringList hauts;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) hauts << arbre->topLevelItem(i)->text(0);
    // The orphan and both members of the loop become top-level items, so nothing is lost and
    // walking up the parents ends. This list sorts capitals before small letters, hence "animaux"
    // last.
    EXPECT_EQ(hauts, (QStringList{"Boucle", "Lieux", "Orphelin", "Retour", "Zoo", "animaux"}));
    // Completions are full paths sorted without regard to case, so "animaux" leads here. The loop
    // is cut at each of its members: "Retour" stands alone and is not written below "Boucle".
    EXPECT_EQ(panneau->completions(), (QStringList{"animaux", "Boucle", "Boucle/Sous-boucle", "Lieux", "Lieux/France",
                                                   "Lieux/France/Paris", "Orphelin", "Retour", "Zoo"}));
    QTreeWidgetItem* paris = arbre->findItems("Paris", Qt::MatchRecursive | Qt::MatchExactly).value(0);
    ASSERT_NE(paris, nullptr);
    EXPECT_EQ(paris->toolTip(0), "Lieux/France/Paris");
    panneau->setPhotos(selection({ids[1]}));
    // A double click must assign the item's whole path. Using the visible text alone would create
    // a new top-level "Paris" and fail the comparison below.
    emit arbre->itemDoubleClicked(paris, 0);
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(chemins(ids[1]), std::vector<std::string>{"Lieux/France/Paris"});

    EXPECT_TRUE(arbre->isHidden());
    EXPECT_EQ(panneau->basculeArbre()->arrowType(), Qt::RightArrow);
    panneau->basculeArbre()->click();
    EXPECT_FALSE(arbre->isHidden());
    EXPECT_EQ(panneau->basculeArbre()->arrowType(), Qt::DownArrow);
    poserTheme(1);
    // Setting the theme is not enough for a widget already built; the refresh makes the button
    // swap its arrow for an icon, and the toggle must still work afterwards.
    theme::rafraichirApparence(false);
    EXPECT_EQ(panneau->basculeArbre()->arrowType(), Qt::NoArrow);
    EXPECT_FALSE(panneau->basculeArbre()->icon().isNull());
    panneau->basculeArbre()->click();
    EXPECT_TRUE(arbre->isHidden());
}

TEST_F(MotsClesTest, WritesOnThePhotosThatCarryOrNot) {
    const auto ids = c->photos(3);
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch({ids[0]}, {"Lieux/France", "Lieux/France/Paris"}));
    panneau->setPhotos(selection(ids));
    // One of the three photos already carries the keyword. The count of exactly 3 below shows that
    // the two missing links were added and the existing one was not doubled.
    panneau->assignPaths({"Lieux/France"}, "ajouté");
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id "
                            "WHERE k.name = 'France';"),
              3);
    EXPECT_TRUE(lignes().contains("Lieux/France"));
    // Removing a parent leaves its sub-keyword on the photos.
    panneau->removeKeyword("Lieux/France");
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(chemins(ids[0]), std::vector<std::string>{"Lieux/France/Paris"});
    EXPECT_TRUE(chemins(ids[1]).empty());
    EXPECT_EQ(lignes(), QStringList{"Lieux/France/Paris (partiel)"});

    // A path the catalogue does not hold: nothing created, nothing removed.
    const auto avant = c->db.integer("SELECT COUNT(*) FROM keywords;");
    QSignalSpy messages(panneau.get(), &KeywordsPanel::statusMessage);
    // Removing an unknown path still counts as a success and is announced like one, but it must
    // not create the levels on its way: the number of keywords stays at the value read before.
    panneau->removeKeyword("Lieux/Espagne/Madrid");
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM keywords;"), avant);
    EXPECT_EQ(messages.last().at(0).toString(), "«\u00a0Lieux/Espagne/Madrid\u00a0» retiré de la sélection.");

    // A refused write says why and changes nothing.
    QSignalSpy changes(panneau.get(), &KeywordsPanel::keywordsChanged);
    CatalogTestAccess::suspendre(*c->catalogue);
    panneau->assignPaths({"Nouveau"}, "«\u00a0Nouveau\u00a0» ajouté à la sélection.");
    ASSERT_TRUE(attendreLibre());
    panneau->removeKeyword("Lieux/France/Paris");
    ASSERT_TRUE(attendreLibre());
    CatalogTestAccess::reprendre(*c->catalogue);
    EXPECT_EQ(changes.count(), 0);
    // One message comes from the Madrid removal and one from each refusal, which makes at least
    // three. The refusals are therefore the last two, and indexing from the end is valid.
    ASSERT_GE(messages.count(), 3);
    EXPECT_EQ(messages.at(messages.count() - 2).at(0).toString(),
              QString("Mots-clés non modifiés\u00a0: ") + kRefusImportSuspendu);
    EXPECT_EQ(messages.last().at(0).toString(), QString("Mots-clés non modifiés\u00a0: ") + kRefusImportSuspendu);
    EXPECT_EQ(chemins(ids[0]), std::vector<std::string>{"Lieux/France/Paris"});
}

TEST_F(MotsClesTest, LargeSelectionsAreReadInTheBackground) {
    const auto ids = c->photos(601);
    // Photos 0 to 499 carry A, 500 to 599 carry nothing and 600 carries B. Each range chosen below
    // gives a different list, so a result from the wrong selection is noticed.
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch(std::vector<std::int64_t>(ids.begin(), ids.begin() + 500), {"A"}));
    ASSERT_TRUE(c->catalogue->assignKeywordsBatch({ids[600]}, {"B"}));
    // A child widget reports itself visible only when its parents are shown, so the checks on the
    // waiting indicator need the panel on screen.
    panneau->show();
    panneau->setPhotos(selection(std::vector<std::int64_t>(ids.begin(), ids.begin() + 500)));
    EXPECT_FALSE(panneau->busy());  // 500: here
    EXPECT_FALSE(panneau->attente()->isVisible());
    EXPECT_EQ(lignes(), QStringList{"A"});

    // One photo more than the limit sends the reading to the background. That extra photo has no
    // keyword, so A turns partial: 500 photos out of 501.
    panneau->setPhotos(selection(std::vector<std::int64_t>(ids.begin(), ids.begin() + 501)));
    EXPECT_TRUE(panneau->busy());
    EXPECT_TRUE(panneau->attente()->isVisible());
    EXPECT_EQ(panneau->attente()->toolTip(), "Mise à jour des mots-clés");
    EXPECT_EQ(panneau->statut()->text(), "Mise à jour…");
    EXPECT_FALSE(panneau->champ()->isEnabled());
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(lignes(), QStringList{"A (partiel)"});

    // Two large selections in a row: only the second is shown.
    panneau->setPhotos(selection(std::vector<std::int64_t>(ids.begin(), ids.begin() + 600)));
    // This range drops photo 0 and adds photo 600, so A is on 499 of 600 and B on one. The answer
    // for the previous range would show A alone.
    panneau->setPhotos(selection(std::vector<std::int64_t>(ids.begin() + 1, ids.end())));
    EXPECT_TRUE(panneau->busy());
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(lignes(), (QStringList{"A (partiel)", "B (partiel)"}));

    // From a busy large selection to a small one: free at once.
    panneau->setPhotos(selection(std::vector<std::int64_t>(ids.begin(), ids.begin() + 600)));
    EXPECT_TRUE(panneau->busy());
    panneau->setPhotos(selection({ids[600]}));
    EXPECT_FALSE(panneau->busy());
    EXPECT_EQ(lignes(), QStringList{"B"});
    // Gives the abandoned reading time to deliver its answer. If that answer were accepted, the
    // list would change from "B" to "A (partiel)".
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(lignes(), QStringList{"B"});
}

TEST_F(MotsClesTest, LargeWritesInTheBackgroundAnnounceOnce) {
    const auto ids = c->photos(501);
    panneau->setPhotos(selection(ids));
    // The selection itself is large and is read in the background. Waiting here keeps that reading
    // out of the busy state and the signals checked below.
    ASSERT_TRUE(attendreLibre());
    QSignalSpy messages(panneau.get(), &KeywordsPanel::statusMessage);
    QSignalSpy changes(panneau.get(), &KeywordsPanel::keywordsChanged);
    panneau->champ()->setText("Nouveau");
    emit panneau->champ()->returnPressed();
    EXPECT_TRUE(panneau->busy());
    EXPECT_FALSE(panneau->champ()->isEnabled());
    EXPECT_FALSE(panneau->arbre()->isEnabled());
    EXPECT_EQ(panneau->statut()->text(), "Mise à jour…");
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(lignes(), QStringList{"Nouveau"});
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM photo_keywords;"), 501);
}

TEST_F(MotsClesTest, WritesReachTheCatalogueInTheOrderAsked) {
    const auto ids = c->photos(601);
    panneau->setPhotos(selection(ids));
    ASSERT_TRUE(attendreLibre());
    // The semaphore starts at zero and keeps the first write blocked until the test releases it.
    // The state is shared by pointer and captured by value, so it stays valid for as long as a
    // task holds it.
    auto feu = std::make_shared<QSemaphore>(0);
    auto ordre = std::make_shared<std::vector<int>>();
    auto verrou = std::make_shared<std::mutex>();
    // A write returns an empty string for success or the reason for a refusal. This one stands in
    // the queue while the selection changes.
    panneau->performWrite(
        [feu, ordre, verrou] {
            feu->acquire();
            std::lock_guard l(*verrou);
            ordre->push_back(1);
            return QString();
        },
        "premier");
    // A small selection now: its write must still come after the first.
    panneau->setPhotos(selection({ids[0]}));
    EXPECT_FALSE(panneau->busy());
    panneau->performWrite(
        [ordre, verrou] {
            std::lock_guard l(*verrou);
            ordre->push_back(2);
            return QString();
        },
        "second");
    // Both writes are still pending because the semaphore has not been released. Had the second
    // one run directly for its small selection, the count would be 1 and the order would start
    // with 2.
    EXPECT_EQ(panneau->ecrituresEnCours(), 2);
    feu->release();
    ASSERT_TRUE(attendreLibre());
    EXPECT_EQ(*ordre, (std::vector<int>{1, 2}));
}

TEST_F(MotsClesTest, ADestroyedPanelAnnouncesNothing) {
    const auto ids = c->photos(501);
    panneau->setPhotos(selection(ids));
    ASSERT_TRUE(attendreLibre());
    QSignalSpy messages(panneau.get(), &KeywordsPanel::statusMessage);
    auto feu = std::make_shared<QSemaphore>(0);
    std::shared_ptr<Catalog> catalogue = c->catalogue;
    std::vector<std::int64_t> tous(ids.begin(), ids.end());
    panneau->performWrite(
        [feu, catalogue, tous] {
            feu->acquire();
            return catalogue->assignKeywordsBatch(tous, {"Tard"}) ? QString() : QString("refus");
        },
        "tard");
    // The release has to come from another thread: the reset below blocks this one until the write
    // ends, so releasing after it would wait forever. The short sleep lets the destruction begin
    // first.
    std::thread lacheur([feu] {
        QThread::msleep(30);
        feu->release();
    });
    panneau.reset();  // waits for the queued write
    lacheur.join();
    // An answer posted by the finished write would be delivered here. None may reach the spy,
    // while the 501 rows show that the write itself was completed.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM photo_keywords;"), 501);
}

// A write still waiting behind the running one when the panel goes reaches
// the catalogue too: the panel's teardown drops answers, never writes.
TEST_F(MotsClesTest, AWriteQueuedWhenThePanelGoesStillReachesTheCatalogue) {
    const auto ids = c->photos(501);
    panneau->setPhotos(selection(ids));
    ASSERT_TRUE(attendreLibre());
    auto feu = std::make_shared<QSemaphore>(0);
    std::shared_ptr<Catalog> catalogue = c->catalogue;
    std::vector<std::int64_t> tous(ids.begin(), ids.end());
    panneau->performWrite(
        [feu, catalogue, tous] {
            feu->acquire();
            return catalogue->assignKeywordsBatch(tous, {"Premier"}) ? QString() : QString("refus");
        },
        "premier");
    // Stays behind the first write, which is blocked on the semaphore, so it has not started when
    // the panel is destroyed.
    panneau->performWrite(
        [catalogue, tous] {
            return catalogue->assignKeywordsBatch(tous, {"Second"}) ? QString() : QString("refus");
        },
        "second");
    std::thread lacheur([feu] {
        QThread::msleep(30);
        feu->release();
    });
    panneau.reset();
    lacheur.join();
    // Two keywords on 501 photos make 1002 links. A result of 501 would mean that the waiting
    // write had been dropped.
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM photo_keywords;"), 1002);
}

TEST_F(MotsClesTest, CatalogueSwitchedDuringBackgroundWork) {
    // A second catalogue in the same directory needs its own file name. Its 700 photos exceed the
    // limit of 500, so both the reading and the write go to the background.
    auto ancien = std::make_unique<CatalogueDeTest>(dir, "ancien.vtcat");
    const auto ids = ancien->photos(700);
    ASSERT_TRUE(ancien->catalogue->assignKeywordsBatch(std::vector<std::int64_t>(ids.begin(), ids.end()), {"Ancien"}));
    c->photos(2);
    panneau->setCatalog(ancien->catalogue);
    panneau->setPhotos(selection(ids));  // a reading in the background
    panneau->assignPaths({"Ecrit"}, "écrit");  // queued behind nothing, on the old catalogue
    const std::string chemin = ancien->chemin;
    // A weak pointer observes the old catalogue without prolonging its life, and the path is
    // copied because the object holding it is destroyed below.
    const std::weak_ptr<Catalog> temoin = ancien->catalogue;
    panneau->setCatalog(c->catalogue);
    ancien.reset();  // the tasks keep the old catalogue alive
    ASSERT_TRUE(attendreLibre());
    // ...and let it go once they are done; only then can another connection read it.
    ASSERT_TRUE(attendre([&] { return temoin.expired(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // The reading of the old catalogue would have listed "Ancien". An empty list shows that its
    // late answer was not applied after the switch.
    EXPECT_TRUE(panneau->lignesAffichees().empty());
    EXPECT_FALSE(panneau->busy());
    // The write reached the old catalogue's file (read once its last holder closed it).
    int ecrites = -1;
    // Polls with a fresh connection on each try, and keeps the last count outside the lambda so
    // that a failure reports the number actually found.
    EXPECT_TRUE(attendre([&] {
        testsupport::RawDb relu(chemin);
        ecrites = int(relu.integer("SELECT COUNT(*) FROM photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id "
                                   "WHERE k.name = 'Ecrit';"));
        return ecrites == 700;
    }));
    EXPECT_EQ(ecrites, 700);
}

}  // namespace
}  // namespace vantorel

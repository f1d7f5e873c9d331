// The duplicate review dialog offscreen: its texts and cards, thumbnails
// from the preview cache (served by a double of the cache's pyramid), the
// stacking of a whole group in a real catalogue and its refusal, the
// withdrawal of thumbnails bound to restored resources that change, and its
// closing while previews render.
#include "ui/auto/duplicate_dialog.h"

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/preview/faithful_preview.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/support/catalog_generator.h"
#include "ui/tasks/taches.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

// Creates the one QApplication the widgets need, unless another test of the same program already
// made it. The platform is chosen before the construction, because Qt reads QT_QPA_PLATFORM there;
// a value set from outside is kept. The object is never deleted, so later tests find it through
// instance().
void dialogueApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication takes argc by reference and keeps using argc and argv for as
    // long as it lives.
    static int argc = 1;
    static char nom[] = "vt_ui_auto_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
}

// The preview cache's pyramid and rendered thumbnails, served in memory: a
// 300 × 200 picture for every photo; photos whose path holds "lent" wait
// until released (at most 5 s) and are counted while they do.
struct CacheDouble {
    // Guards the counters and the release flag, which previews touch while the test thread reads
    // them through lire().
    std::mutex verrou;
    std::condition_variable reveil;
    bool libere = false;
    // Only paths holding "lent" move these: calls held now, the highest number held at once, calls
    // entered, calls left.
    int enCours = 0, plusEnCours = 0, commences = 0, finis = 0;
    std::chrono::milliseconds tenue{5000};  // how long a slow preview is held unless released
    // Read without the lock, so a test sets it before building its dialog.
    std::string vignetteRendue;  // the file served as rendered thumbnail

    ImageRgb servir(const std::string& chemin) {
        if (chemin.find("lent") != std::string::npos) {
            std::unique_lock<std::mutex> l(verrou);
            ++commences;
            // Both steps happen under the lock, so the peak is exact: a second call entering while
            // the first is held makes it 2.
            plusEnCours = std::max(plusEnCours, ++enCours);
            // The wait gives the lock up, so other slow calls can enter and be counted meanwhile.
            // It returns at once if the release already came, and a timeout goes on to serve the
            // picture just as a release does.
            reveil.wait_for(l, tenue, [this] { return libere; });
            --enCours;
            ++finis;
        }
        ImageRgb im;
        im.width = 300;
        im.height = 200;
        // 180000 bytes of one even grey. The 3:2 shape is what the thumbnail size checks rely on.
        im.rgb8.assign(300 * 200 * 3, 180);
        return im;
    }
    void liberer() {
        std::lock_guard<std::mutex> l(verrou);
        // Never set back to false: after one release, later slow previews pass straight through.
        libere = true;
        reveil.notify_all();
    }
    // The pointer to member lets one locked reader serve every int counter, as in
    // lire(&CacheDouble::finis).
    int lire(int CacheDouble::*champ) {
        std::lock_guard<std::mutex> l(verrou);
        return this->*champ;
    }
};

// Passes each request on to the shared CacheDouble. It holds a reference only, so the fixture's
// cache must outlive the previews that use it.
class PyramideDouble : public PyramideApercus {
public:
    explicit PyramideDouble(CacheDouble& cache) : cache_(cache) {}
    std::string dossier() const override { return "/cache-double"; }
    // The level asked for is ignored: the same 300 × 200 picture answers all of them.
    ImageRgb cachedLevel(const std::string& chemin, int) const override { return cache_.servir(chemin); }

private:
    CacheDouble& cache_;
};

// Installs the doubles before each test and takes them out afterwards. Both service lambdas
// capture the fixture, which is why the teardown lets no thumbnail task outlive it.
class DuplicateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogueApplication();
        ServicesApercus services;
        // A new pyramid per call, but all on the same cache, so the counters add up over the whole
        // dialog.
        services.pyramide = [this](const std::string&) { return std::make_shared<PyramideDouble>(cache); };
        // With resources bound the pyramid is not asked: the rendered
        // thumbnail is, a real file read back.
        services.cheminVignetteRendue = [this](const std::string&, const std::string& chemin, uint64_t, int) {
            // Called only for its hold and its counters; the picture it returns is dropped, since
            // the answer here is a file path.
            if (chemin.find("lent") != std::string::npos) cache.servir(chemin);
            return cache.vignetteRendue;
        };
        installerServicesApercus(std::move(services));
    }
    void TearDown() override {
        // The order matters: releasing first keeps the wait below from sitting out the hold of
        // slow previews, and the pool must be empty before the services and the cache they point
        // to go away.
        cache.liberer();
        taches::pool(taches::Pool::Vignettes).waitForDone();
        installerServicesApercus({});
    }

    CacheDouble cache;
};

// Without an explicit name, the file name is what follows the last slash: "/photos/c.jpg" gives
// "c.jpg". Resources stay unset, so the thumbnail comes from the pyramid.
DuplicatePhotoView dialoguePhoto(std::int64_t id, const QString& chemin, const QString& nom = {}) {
    DuplicatePhotoView p;
    p.id = id;
    p.filePath = chemin;
    p.fileName = nom.isEmpty() ? chemin.section('/', -1) : nom;
    return p;
}

// Collects the thumbnails of all cards in widget order. Tests index the list across groups: with
// two photos in the first group, v[2] is the first photo of the second.
std::vector<QLabel*> dialogueVignettes(const QWidget& w) {
    std::vector<QLabel*> l;
    for (QLabel* v : w.findChildren<QLabel*>(QStringLiteral("vignetteDoublon"))) l.push_back(v);
    return l;
}

// No catalogue is needed, since there is no group to stack.
TEST_F(DuplicateDialogTest, WithoutGroupsOnlyTheEmptyResultAndTheCloseButton) {
    DuplicateDialog dialogue(nullptr, {});
    EXPECT_EQ(dialogue.windowTitle(), "Doublons par contenu");
    EXPECT_EQ(dialogue.size(), QSize(720, 560));
    auto* entete = dialogue.findChild<QLabel*>(QStringLiteral("enteteDoublons"));
    ASSERT_NE(entete, nullptr);
    // The no-break space before the colon is part of the expected text; an ordinary space would
    // fail the comparison.
    EXPECT_EQ(entete->text(), "Aucun doublon proposé\u00a0: les photos analysées sont toutes distinctes (ou la "
                              "sélection est trop petite).");
    EXPECT_TRUE(dialogue.findChildren<QGroupBox*>().isEmpty());
    EXPECT_NE(dialogue.findChild<QScrollArea*>(), nullptr);
    const QList<QPushButton*> boutons = dialogue.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>();
    ASSERT_EQ(boutons.size(), 1);
    EXPECT_EQ(boutons[0]->text(), "Fermer");
    dialogue.show();
    QTest::mouseClick(boutons[0], Qt::LeftButton);
    // Closing counts as accepting, even with nothing to review.
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    EXPECT_FALSE(dialogue.isVisible());
}

// The middle group is slow and the other two are not, so one dialog shows finished thumbnails and
// placeholders side by side.
TEST_F(DuplicateDialogTest, HeaderCardsPlaceholdersAndThumbnails) {
    std::vector<DuplicateGroupView> groupes(3);
    groupes[0].photos = {dialoguePhoto(1, "/photos/IMG_0001.arw"), dialoguePhoto(2, "/photos/IMG_0001-2.arw")};
    groupes[1].photos = {dialoguePhoto(3, "/photos/lent-a.jpg"), dialoguePhoto(4, "/photos/lent-b.jpg")};
    groupes[2].photos = {dialoguePhoto(5, "/photos/c.jpg"), dialoguePhoto(6, "/photos/d.jpg"),
                         dialoguePhoto(7, "/photos/e.jpg")};
    DuplicateDialog dialogue(nullptr, std::move(groupes));
    auto* entete = dialogue.findChild<QLabel*>(QStringLiteral("enteteDoublons"));
    EXPECT_EQ(entete->text(), "3 groupes de doublons proposés.");
    EXPECT_EQ(entete->toolTip(), "Validez chaque groupe pour l'empiler, ou ignorez-le.");
    const QList<QGroupBox*> cartes = dialogue.findChildren<QGroupBox*>(QStringLiteral("carteDoublons"));
    ASSERT_EQ(cartes.size(), 3);
    EXPECT_EQ(cartes[0]->title(), "Groupe 1, 2 photos");
    EXPECT_EQ(cartes[2]->title(), "Groupe 3, 3 photos");

    const std::vector<QLabel*> v = dialogueVignettes(dialogue);
    // 2 + 2 + 3 photos, all below the number a card can show.
    ASSERT_EQ(v.size(), 7u);
    // The slow previews hold the placeholder: the name cut at ten characters, whole in the tooltip.
    EXPECT_EQ(v[2]->text(), "lent-a.jpg");
    // The macro keeps events running while it waits, which the finished thumbnails need to reach
    // their labels.
    QTRY_VERIFY_WITH_TIMEOUT(!v[0]->pixmap().isNull(), 10000);
    EXPECT_TRUE(v[0]->text().isEmpty());
    EXPECT_EQ(v[1]->toolTip(), "IMG_0001-2.arw");
    EXPECT_EQ(v[0]->size(), QSize(104, 104));
    // 300 × 200 fitted into a width of 104: 104 × 200 / 300 = 69.3, hence 69.
    EXPECT_EQ(v[0]->pixmap().size(), QSize(104, 69));
    // Both slow previews must have entered the cache first; the empty pixmap checked next then
    // belongs to a preview that is truly under way.
    QTRY_VERIFY_WITH_TIMEOUT(cache.lire(&CacheDouble::commences) == 2, 10000);
    EXPECT_TRUE(v[2]->pixmap().isNull());
    cache.liberer();
    QTRY_VERIFY_WITH_TIMEOUT(!v[3]->pixmap().isNull(), 10000);
}

// Here it is the folder that holds "lent", so the previews are held while the file names stay free
// to test the cut: the first ten characters of "IMG_0001-2.arw" are "IMG_0001-2".
TEST_F(DuplicateDialogTest, APlaceholderIsTheNameCutAtTenCharacters) {
    std::vector<DuplicateGroupView> groupes(1);
    groupes[0].photos = {dialoguePhoto(1, "/photos/lent/IMG_0001-2.arw"), dialoguePhoto(2, "/photos/lent/x.arw")};
    DuplicateDialog dialogue(nullptr, std::move(groupes));
    const std::vector<QLabel*> v = dialogueVignettes(dialogue);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->text(), "IMG_0001-2");
    EXPECT_EQ(v[0]->toolTip(), "IMG_0001-2.arw");
    // Releases before the dialog is destroyed, because its destructor waits for running previews
    // and would otherwise last as long as the hold.
    cache.liberer();
}

// A catalogue file of n photos that need not exist on disk.
struct CataloguePiles {
    // Declared first: the path below is built from it, and members are destroyed in reverse order,
    // so the catalogue is let go before its folder.
    testsupport::TempDir dossier;
    std::string chemin = dossier.file("piles.vtcat");
    std::shared_ptr<Catalog> catalogue;
    std::vector<std::int64_t> ids;

    // Uses EXPECT because ASSERT macros return from the function, which a constructor does not
    // allow.
    explicit CataloguePiles(int n) {
        std::string erreur;
        catalogue = Catalog::open(chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        const auto r = catalogue->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, "/absent/p", 7), &erreur);
        EXPECT_TRUE(r.ok) << erreur;
        for (const auto& item : r.items) ids.push_back(item.id);
    }
    // One group of all the photos in insertion order. The paths are invented, as the cache double
    // never opens them.
    DuplicateGroupView groupe() const {
        DuplicateGroupView g;
        for (std::int64_t id : ids) g.photos.push_back(dialoguePhoto(id, QStringLiteral("/absent/p%1.jpg").arg(id)));
        return g;
    }
};

// The card shows a part of the group, but stacking must take the whole group and not just the
// visible thumbnails.
TEST_F(DuplicateDialogTest, ElevenPhotosShowEightAndStackAllEleven) {
    CataloguePiles c(11);
    ASSERT_EQ(c.ids.size(), 11u);
    DuplicateDialog dialogue(c.catalogue.get(), {c.groupe()});
    const std::vector<QLabel*> v = dialogueVignettes(dialogue);
    EXPECT_EQ(v.size(), 8u);
    for (QLabel* l : v) EXPECT_EQ(l->size(), QSize(104, 104));
    auto* plus = dialogue.findChild<QLabel*>(QStringLiteral("plusDoublons"));
    ASSERT_NE(plus, nullptr);
    // 11 photos less the 8 shown leaves 3.
    EXPECT_EQ(plus->text(), "+3…");

    auto* empiler = dialogue.findChild<QPushButton*>(QStringLiteral("empilerGroupe"));
    auto* ignorer = dialogue.findChild<QPushButton*>(QStringLiteral("ignorerGroupe"));
    auto* etat = dialogue.findChild<QLabel*>(QStringLiteral("etatGroupe"));
    EXPECT_EQ(empiler->text(), "Empiler (valider)");
    EXPECT_TRUE(etat->text().isEmpty());
    // Return, even on a card's focused button, closes the dialog and touches no group.
    dialogue.show();
    // Focus goes to the button that would write "Ignoré", so a Return that reached it would show
    // in the status text.
    ignorer->setFocus();
    QTest::keyClick(ignorer, Qt::Key_Return);
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_TRUE(etat->text().isEmpty());
    // The dialog is closed but still exists, so its card can be used and must not have been
    // altered by the closing.
    QTest::mouseClick(empiler, Qt::LeftButton);
    EXPECT_EQ(etat->text(), "Empilées");
    EXPECT_FALSE(empiler->isEnabled());
    EXPECT_FALSE(ignorer->isEnabled());
    EXPECT_EQ(dialogue.stacksCreated(), 1);

    // Reads the stack back from the catalogue instead of trusting the dialog's text: the first
    // photo gives the stack, whose members must come in the order of the group.
    const auto premiere = c.catalogue->photoById(c.ids[0]);
    ASSERT_TRUE(premiere);
    ASSERT_GT(premiere->stack_id, 0);
    const std::vector<PhotoRecord> membres = c.catalogue->stackMembers(premiere->stack_id);
    ASSERT_EQ(membres.size(), 11u);
    for (std::size_t i = 0; i < membres.size(); ++i) EXPECT_EQ(membres[i].id, c.ids[i]);
}

TEST_F(DuplicateDialogTest, ARefusedStackSaysWhyAndCanBeTriedAgainIgnoringWritesNothing) {
    CataloguePiles c(4);
    // Closes the writable catalogue before the same file is opened read-only; the temporary folder
    // stays with c.
    c.catalogue.reset();
    std::string erreur;
    std::unique_ptr<Catalog> lecture = Catalog::openReadOnly(c.chemin, &erreur);
    ASSERT_TRUE(lecture) << erreur;
    std::string attendu;
    // Provokes the same refusal directly to learn its reason, so the test compares the dialog with
    // the catalogue's own wording and does not fix that wording.
    ASSERT_FALSE(lecture->createStack({c.ids[0], c.ids[1]}, &attendu));

    DuplicateGroupView deux, autres;
    deux.photos = {dialoguePhoto(c.ids[0], "/absent/a.jpg"), dialoguePhoto(c.ids[1], "/absent/b.jpg")};
    autres.photos = {dialoguePhoto(c.ids[2], "/absent/c.jpg"), dialoguePhoto(c.ids[3], "/absent/d.jpg")};
    DuplicateDialog dialogue(lecture.get(), {deux, autres});
    const QList<QPushButton*> empiler = dialogue.findChildren<QPushButton*>(QStringLiteral("empilerGroupe"));
    const QList<QPushButton*> ignorer = dialogue.findChildren<QPushButton*>(QStringLiteral("ignorerGroupe"));
    const QList<QLabel*> etats = dialogue.findChildren<QLabel*>(QStringLiteral("etatGroupe"));
    ASSERT_EQ(empiler.size(), 2);
    QTest::mouseClick(empiler[0], Qt::LeftButton);
    EXPECT_EQ(etats[0]->text(), QString::fromUtf8("Échec\u00a0: ") + QString::fromStdString(attendu));
    // A refusal leaves both buttons live, unlike a success or an ignored group, which disable
    // them.
    EXPECT_TRUE(empiler[0]->isEnabled());
    EXPECT_TRUE(ignorer[0]->isEnabled());
    EXPECT_EQ(dialogue.stacksCreated(), 0);

    // Acts on the second group, after the first was refused: each card keeps its own state.
    QTest::mouseClick(ignorer[1], Qt::LeftButton);
    EXPECT_EQ(etats[1]->text(), "Ignoré");
    EXPECT_FALSE(empiler[1]->isEnabled());
    EXPECT_FALSE(ignorer[1]->isEnabled());
    // The dialog was given a plain pointer to this catalogue, so no stacking button may be clicked
    // from here on.
    lecture.reset();
    // Looks into the file itself: neither the refusal nor the ignored group may have left a
    // stack_id.
    testsupport::RawDb db(c.chemin, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM photos WHERE stack_id IS NOT NULL"), 0);
}

TEST_F(DuplicateDialogTest, TheDemonstrationStacksNothing) {
    // demo() hands over a dialog allocated on the heap; the unique_ptr deletes it.
    std::unique_ptr<DuplicateDialog> demo(DuplicateDialog::demo());
    const QList<QGroupBox*> cartes = demo->findChildren<QGroupBox*>(QStringLiteral("carteDoublons"));
    ASSERT_EQ(cartes.size(), 2);
    auto* empiler = cartes[0]->findChild<QPushButton*>(QStringLiteral("empilerGroupe"));
    auto* etat = cartes[0]->findChild<QLabel*>(QStringLiteral("etatGroupe"));
    QTest::mouseClick(empiler, Qt::LeftButton);
    EXPECT_EQ(etat->text(), "Démonstration\u00a0: mise en pile inactive");
    // Unlike a real stacking, the click only changes the status text and the button stays usable.
    EXPECT_TRUE(empiler->isEnabled());
    EXPECT_EQ(demo->stacksCreated(), 0);
}

// Three photos cover three cases: one without resources, one bound and already shown, one bound
// and still rendering, since "lente.jpg" holds "lent".
TEST_F(DuplicateDialogTest, AChangedResourceWithdrawsTheBoundThumbnails) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    // The rendered thumbnail the cache serves, and the photos' files.
    QImage rendue(360, 240, QImage::Format_RGB32);
    rendue.fill(qRgb(40, 120, 200));
    cache.vignetteRendue = (tmp.path() / "rendue.jpg").string();
    ASSERT_TRUE(rendue.save(QString::fromStdString(cache.vignetteRendue), "JPEG"));
    for (const char* nom : {"libre.jpg", "liee.jpg", "lente.jpg"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(cache.vignetteRendue),
                                QString::fromStdString((tmp.path() / nom).string())));
    const QString dossier = QString::fromStdString(tmp.path().string()) + '/';

    DuplicateGroupView g;
    g.photos = {dialoguePhoto(1, dossier + "libre.jpg"), dialoguePhoto(2, dossier + "liee.jpg"),
                dialoguePhoto(3, dossier + "lente.jpg")};
    // Only the last two photos are bound, both to the same resources; the first serves as the
    // control.
    g.photos[1].resources = ressources;
    g.photos[2].resources = ressources;
    DuplicateDialog dialogue(nullptr, {g});
    const std::vector<QLabel*> v = dialogueVignettes(dialogue);
    ASSERT_EQ(v.size(), 3u);
    // The two waits settle the starting point: two thumbnails shown, the third held in the cache.
    QTRY_VERIFY_WITH_TIMEOUT(!v[0]->pixmap().isNull() && !v[1]->pixmap().isNull(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(cache.lire(&CacheDouble::commences) == 1, 10000);

    {
        // One more byte is enough to change the file, and the block closes it so that the write
        // reaches the disk. Only this file is touched, yet both bound photos are expected to lose
        // their thumbnail.
        QFile f(dossier + "liee.jpg");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
    }
    const QString texte = "Ressource restaurée modifiée, nouvelle préparation requise";
    QTRY_VERIFY_WITH_TIMEOUT(v[1]->text() == "Rendu indisponible" && v[2]->text() == "Rendu indisponible", 10000);
    for (QLabel* l : {v[1], v[2]}) {
        EXPECT_TRUE(l->pixmap().isNull());
        EXPECT_EQ(l->toolTip(), texte);
    }
    // The photo without resources keeps its picture and its tooltip.
    EXPECT_FALSE(v[0]->pixmap().isNull());
    EXPECT_EQ(v[0]->toolTip(), "libre.jpg");

    // The preview still rendering comes back later: dropped.
    cache.liberer();
    QTRY_VERIFY_WITH_TIMEOUT(cache.lire(&CacheDouble::finis) == 1, 10000);
    // The counter moves before the task has ended. Waiting for the pool and then delivering posted
    // events gives a late picture every chance to arrive; without these steps the checks below
    // could pass too early.
    taches::pool(taches::Pool::Vignettes).waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(v[2]->pixmap().isNull());
    EXPECT_EQ(v[2]->text(), "Rendu indisponible");
}

// 10 groups of 4 make 40 slow previews, of which two run at a time and 38 wait in the queue.
TEST_F(DuplicateDialogTest, ClosingWaitsForTheTwoRunningPreviewsAndDropsTheQueuedOnes) {
    std::vector<DuplicateGroupView> groupes(10);
    std::int64_t id = 0;
    for (DuplicateGroupView& g : groupes)
        for (int i = 0; i < 4; ++i) {
            ++id;
            g.photos.push_back(dialoguePhoto(id, QStringLiteral("/photos/lent-%1.jpg").arg(id)));
        }
    // Held a second, never released: a destructor that does not wait for
    // them finds them still running.
    cache.tenue = std::chrono::milliseconds(1000);
    // Allocated by hand so that the test picks the moment of destruction.
    auto* dialogue = new DuplicateDialog(nullptr, std::move(groupes));
    QTRY_VERIFY_WITH_TIMEOUT(cache.lire(&CacheDouble::commences) == 2, 10000);
    // Neither released nor done: the destructor must wait for both.
    delete dialogue;
    // Read straight after the delete: nothing held and two finished means the destructor waited.
    EXPECT_EQ(cache.lire(&CacheDouble::enCours), 0);
    EXPECT_EQ(cache.lire(&CacheDouble::finis), 2);
    // A queued preview that had survived would run now and raise the count above 2.
    taches::pool(taches::Pool::Vignettes).waitForDone();
    EXPECT_EQ(cache.lire(&CacheDouble::commences), 2);
    EXPECT_EQ(cache.lire(&CacheDouble::plusEnCours), 2);
}

}  // namespace
}  // namespace vantorel

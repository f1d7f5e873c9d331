// The develop page of the main window: the develop view on it, opening,
// stepping and leaving photos, neighbours, catalogue switches and the
// start-up openings on the first photo.
#include "tests/support/jpegs_reduits.h"
#include "tests/ui/shell/main_window/options_support.h"
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "presets/preset_store.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/tasks/porte_ecrivain.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_lots.h"
#include "ui/shell/main_window_p.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "tests/support/chemin_construction.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

QApplication& applicationDeveloppement() { return testsfenetre::application(); }

// Drives a real MainWindow on catalogues written to a temporary folder. A test makes the
// catalogue, opens it by its path, waits until the model has its rows, then acts through
// espaceDeveloppement() or by emitting the view's own signals. Results are read from the view's
// session, from the model's rows or from the catalogue itself. Commits are stored later by a
// writer, so a test that reads them back first waits for ecrituresEnAttente() to reach 0, except
// where that waiting is what it tests.
class PageDeveloppementTest : public ::testing::Test {
protected:
    void SetUp() override {
        applicationDeveloppement();
        QSettings().clear();
    }
    // A catalogue of `n` photos (files that do not exist).
    QString catalogue(const char* nom, int n) {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        std::string erreur;
        // EXPECT instead of ASSERT, because this function returns a value. The catalogue is closed
        // on return, and with n at 0 it stays an empty but valid file.
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        EXPECT_TRUE(c) << erreur;
        if (c && n > 0)
            EXPECT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3),
                                          &erreur)
                            .ok)
                << erreur;
        return chemin;
    }
    // Destroyed after the test body, so windows local to a test are gone before their catalogue
    // files are removed.
    QTemporaryDir dossier;
};

// The window paints without the develop view; the view follows its first
// paint in the develop page's place, the page shown unchanged, and a photo
// opened before that builds it at once.
TEST_F(PageDeveloppementTest, TheDevelopViewIsBuiltAfterTheFirstPaintOrOnFirstNeed) {
    {
        MainWindow f;
        // findChild only looks the view up and cannot cause it to be built, which is why it is
        // used for these checks.
        EXPECT_EQ(f.findChild<DevelopView*>(), nullptr);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f.findChild<DevelopView*>() != nullptr; }, 10000));
        QStackedWidget* pile = f.pileDePages();
        EXPECT_EQ(pile->widget(MainWindow::PageDeveloppement), f.findChild<DevelopView*>());
        // Putting the view in its place in the stack must not move the user to the develop page.
        EXPECT_NE(pile->currentIndex(), MainWindow::PageDeveloppement);
        EXPECT_NE(f.espaceDeveloppement().barreFilmstrip(), nullptr);
    }
    const QString chemin = catalogue("tot.vtcat", 2);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 2; }, 10000));
    // This window is never shown, so no first paint can have built the view, even with the rows
    // loaded.
    EXPECT_EQ(f.findChild<DevelopView*>(), nullptr);
    f.espaceDeveloppement().showDetailForRow(1);
    // No event loop runs between the call and this check: the view has to be built within
    // showDetailForRow itself.
    ASSERT_NE(f.findChild<DevelopView*>(), nullptr);
    EXPECT_EQ(f.findChild<DevelopView*>()->idPhotoAffichee(), f.modele()->recordAt(1)->id);
}

// Without the print and book services, the export page's buttons for them
// are disabled and say why; the digital export stays.
TEST_F(PageDeveloppementTest, PrintAndBookButtonsSayWhyTheyAreDisabled) {
    MainWindow f;
    f.show();
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    auto bouton = [&](const char* nom) { return vue->findChild<QPushButton*>(QString::fromLatin1(nom)); };
    // Its pages are made in steps once it shows.
    f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
    // The lookup gives null until the button is made, and the loop below uses its results
    // directly, so it has to wait for the page.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return bouton("exportLivreBtn") != nullptr; }, 20000));
    const struct {
        const char* nom;
        const char* raison;
    } cas[] = {{"exportImprimerBtn", "L'impression n'est pas encore disponible dans cette version."},
               {"exportImpressionLibreBtn", "L'impression n'est pas encore disponible dans cette version."},
               {"exportLivreBtn", "Le livre photo n'est pas encore disponible dans cette version."}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_FALSE(bouton(c.nom)->isEnabled());
        EXPECT_EQ(bouton(c.nom)->toolTip(), QString::fromUtf8(c.raison));
    }
    // Guards against the whole page being disabled instead of the three entries.
    EXPECT_TRUE(bouton("exportNumeriqueBtn")->isEnabled());
}

TEST_F(PageDeveloppementTest, TheWindowOpensStepsAndLeavesPhotosInTheView) {
    const QString chemin = catalogue("a.vtcat", 6);
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 6; }, 5000));
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(f.pileDePages()->widget(MainWindow::PageDeveloppement), vue);
    EXPECT_EQ(vue->session().catalog(), f.catalogue());

    // Reads the path from the model at each call, so the expected neighbours follow the list's own
    // order.
    auto chemin_ = [&](int ligne) { return QString::fromStdString(f.modele()->recordAt(ligne)->file_path.str()); };
    f.espaceDeveloppement().showDetailForRow(3);
    EXPECT_EQ(f.pileDePages()->currentWidget(), vue);
    EXPECT_EQ(vue->idPhotoAffichee(), f.modele()->recordAt(3)->id);
    EXPECT_EQ(vue->filmstrip()->currentRow(), 3);
    // Row 3 has its neighbours fetched with the previous one first: rows 2 and 4.
    EXPECT_EQ(vue->scheduler().prefetch().chemins, (QList<QString>{chemin_(2), chemin_(4)}));

    // Keys of the view step through the list; the ends have one neighbour.
    emit vue->photoChangeRequested(1);
    // From row 3 two steps lead to row 5, the last of six, which leaves row 4 as its only
    // neighbour.
    emit vue->photoChangeRequested(1);
    EXPECT_EQ(vue->idPhotoAffichee(), f.modele()->recordAt(5)->id);
    EXPECT_EQ(vue->scheduler().prefetch().chemins, QList<QString>{chemin_(4)});
    // A step past the end keeps the photo; the list does not wrap round to row 0.
    emit vue->photoChangeRequested(1);
    EXPECT_EQ(vue->idPhotoAffichee(), f.modele()->recordAt(5)->id);

    // A click in the filmstrip opens that row; back leaves to the grid on the photo.
    emit vue->filmstripActivated(0);
    EXPECT_EQ(vue->idPhotoAffichee(), f.modele()->recordAt(0)->id);
    EXPECT_EQ(vue->scheduler().prefetch().chemins, QList<QString>{chemin_(1)});
    emit vue->backRequested();
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_EQ(f.grille()->currentIndex().row(), 0);

    // A commit of the view shows in the photo's row of the library.
    f.espaceDeveloppement().showDetailForRow(2);
    engine::DevelopParams p = vue->session().params();
    p.exposure = 1.25;
    // Changes the session's values in place. They go to the catalogue only through
    // onParamsCommitted below, so the values have to be set before that call.
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();  // as an edit made outside the rows does
    vue->onParamsCommitted(QStringLiteral("Exposition"));
    // The row follows once the catalogue's writer stored the commit.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue->session().ecrituresEnAttente() == 0; }, 30000));
    engine::DevelopParams ligne;
    // Read from the model's row and not from the session, which already held 1.25 before anything
    // was stored.
    ASSERT_TRUE(engine::fromJson(f.modele()->recordAt(2)->develop_params.str(), &ligne, nullptr));
    EXPECT_DOUBLE_EQ(ligne.exposure, 1.25);

    // Another catalogue: the view takes it and has no photo left.
    const QString autre = catalogue("b.vtcat", 2);
    // Opens a photo first, so that the switch has one to let go of.
    f.espaceDeveloppement().showDetailForRow(1);
    ASSERT_TRUE(f.openCatalogPath(autre));
    EXPECT_EQ(vue->session().catalog(), f.catalogue());
    EXPECT_FALSE(vue->idPhotoAffichee());
}

// Photos stepped through in the develop view (their masters loaded, their
// neighbours fetched) leave nothing holding their catalogue once another is
// open: the first closes, its write-ahead log goes with it.
TEST_F(PageDeveloppementTest, AnotherCatalogueClosesTheFirstAfterPhotosWereStepped) {
    const char* const jpegs[] = {"Olympus_C-5050_PB180005.JPG", "Canon_EOS_RP__MG_0633.JPG", "Nikon_D90_DSC_0010.JPG",
                                 "Canon_EOS5D-MIII__K6A7944.JPG"};
    const QString chemin = dossier.filePath(QStringLiteral("pas.vtcat"));
    {
        // Takes synthetic records for the remaining fields and points each at a real file, so that
        // there is an image to load. The number of records has to match the number of names in
        // jpegs, which is indexed by the same i.
        std::vector<PhotoRecord> photos = testsupport::syntheticPhotoRecords(4, 0, dossier.path().toStdString() + "/p", 3);
        for (size_t i = 0; i < photos.size(); ++i) {
            const QString source = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + QString::fromLatin1(jpegs[i]);
            if (!QFile::exists(source)) GTEST_SKIP() << "missing " << source.toStdString();
            // Camera files at a long side of 1024: loaded and fetched as the full-size ones.
            const QString reduit = testsupport::jpegReduit(source);
            ASSERT_FALSE(reduit.isEmpty());
            const QString copie = dossier.filePath(QStringLiteral("p%1.jpg").arg(i));
            ASSERT_TRUE(QFile::copy(reduit, copie));
            // QFile::copy carries the source's permissions over, so a read-only original would
            // give a read-only copy.
            QFile(copie).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            photos[i].file_path = copie.toStdString();
            photos[i].file_name = QStringLiteral("p%1.jpg").arg(i).toStdString();
            photos[i].ext = std::string("jpg");
            photos[i].develop_params = std::string("{}");
        }
        std::string erreur;
        // Closed at the end of the block, so that the test itself holds nothing of this catalogue
        // when the window opens it.
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch(photos, &erreur).ok) << erreur;
    }
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 4; }, 5000));
    // A weak pointer watches the catalogue without holding it; a shared one would keep it open and
    // the wait at the end could not succeed.
    std::weak_ptr<Catalog> premier = f.catalogue();
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    // Set up before the first photo is opened, so that its first image cannot be missed.
    QSignalSpy affichee(vue, &DevelopView::displayImageChanged);
    f.espaceDeveloppement().showDetailForRow(0);
    // Waits for an image of the current photo before stepping on, so that loads really take place.
    // The count is cleared before the step and then covers only the next photo. Three passes lead
    // from row 0 to row 3, whose own image is awaited after the loop.
    for (int pas = 0; pas < 3; ++pas) {
        ASSERT_TRUE(arl_attente::attendreQue([&] { return affichee.count() > 0; }, 30000)) << pas;
        affichee.clear();
        emit vue->photoChangeRequested(1);
    }
    ASSERT_TRUE(arl_attente::attendreQue([&] { return affichee.count() > 0; }, 30000));

    ASSERT_TRUE(f.openCatalogPath(catalogue("autre.vtcat", 2)));
    // Waited for and not checked at once, since work still running in the background may hold the
    // catalogue a little longer.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return premier.expired(); }, 10000)) << premier.use_count() << " holders";
    // SQLite removes the write-ahead log when the last connection closes in good order, so a file
    // left here means a connection is still open.
    EXPECT_FALSE(QFile::exists(chemin + QStringLiteral("-wal")));
}

TEST_F(PageDeveloppementTest, TheViewHoldsTheFilmstripBarAndAnswersTheWindowsUndoAndBatchRefresh) {
    const QString chemin = catalogue("a.vtcat", 4);
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 4; }, 5000));
    DevelopView* vue = f.vueDeveloppement();
    BarreFilmstrip* barre = f.espaceDeveloppement().barreFilmstrip();
    ASSERT_NE(barre, nullptr);
    EXPECT_TRUE(vue->isAncestorOf(barre));

    // The bar's toggle goes through the view, whose answer the bar shows.
    const bool visible = barre->bandeVisible();
    // Compared with the state read just before, so the test holds whether the strip starts shown
    // or hidden. The second toggle must bring that state back.
    emit barre->basculeBandeDemandee();
    EXPECT_NE(barre->bandeVisible(), visible);
    emit barre->basculeBandeDemandee();
    EXPECT_EQ(barre->bandeVisible(), visible);

    // The window's undo and redo reach the view's own gestures.
    f.espaceDeveloppement().showDetailForRow(1);
    const qint64 id = *vue->idPhotoAffichee();
    engine::DevelopParams p = vue->session().params();
    p.exposure = 0.7;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    vue->onParamsCommitted(QStringLiteral("Exposition"));
    // Called straight after the commit, with no wait for the writer: the exposure goes from 0.7 to
    // 0.0 and back to 0.7 in the session at once.
    f.menus().annuler();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.0);
    f.menus().retablir();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.7);
    // The writer has to be done before the batch below writes to the same photo; a commit still
    // queued could otherwise be stored over its 1.5.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue->session().ecrituresEnAttente() == 0; }, 30000));

    // A batch that wrote the shown photo brings its settings into the view;
    // one that did not leaves the view alone.
    engine::DevelopParams lot;
    lot.exposure = 1.5;
    // Written to the catalogue past the view, whose session keeps 0.7 until it reads the photo
    // again.
    ASSERT_TRUE(f.catalogue()->setDevelopParams(id, engine::toJson(lot)));
    QSignalSpy relue(&vue->session(), &DevelopSession::photoRelue);
    // The batch without the shown photo comes first. Had it caused a reading too, the count below
    // would be 2 and not 1.
    f.espaceLots().finDeLotDeveloppement({id + 1000});
    f.espaceLots().finDeLotDeveloppement({id});
    // Read behind the catalogue's writes: the first batch re-read nothing.
    ASSERT_TRUE(relue.wait(30000));
    EXPECT_EQ(relue.count(), 1);
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.5);
}

// On the develop page the turn and mirror entries turn and mirror the open
// photo's crop, each as its own history step; on the grid the selection turns.
TEST_F(PageDeveloppementTest, TurnAndMirrorEntriesTurnTheOpenPhotoOnTheDevelopPage) {
    const QString chemin = catalogue("a.vtcat", 2);
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    f.activateWindow();
    // Shortcuts are only carried out in the active window, so the key presses below depend on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 2; }, 5000));
    ASSERT_TRUE(f.vueDeveloppement()->outil<OutilRecadrage>().pivotMiroirDisponible());

    // The expected values add up from one entry to the next, so the order matters: right gives one
    // quarter turn, left takes it back to 0, the horizontal mirror sets flipH, and the vertical
    // one sets flipV with flipH still on.
    const struct {
        const char* texte;
        QKeyCombination touche;
        int tours;
        bool flipH, flipV;
    } entrees[] = {{"Pivoter à droite", Qt::CTRL | Qt::SHIFT | Qt::Key_Right, 1, false, false},
                   {"Pivoter à gauche", Qt::CTRL | Qt::SHIFT | Qt::Key_Left, 0, false, false},
                   {"Miroir horizontal", Qt::CTRL | Qt::SHIFT | Qt::Key_H, 0, true, false},
                   {"Miroir vertical", Qt::CTRL | Qt::SHIFT | Qt::Key_Up, 0, true, true}};
    auto action = [&](const char* texte) -> QAction* {
        // Passes over actions of the same text that have no shortcut, so that the one found is the
        // one the keys can reach.
        for (QAction* a : f.findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(texte) && !a->shortcut().isEmpty()) return a;
        return nullptr;
    };

    f.espaceDeveloppement().showDetailForRow(0);
    ASSERT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    const DevelopView* vue = f.vueDeveloppement();
    for (const auto& e : entrees) {
        SCOPED_TRACE(e.texte);
        QAction* a = action(e.texte);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), QKeySequence(e.touche));
        EXPECT_TRUE(a->isEnabled());
        QSignalSpy declenchee(a, &QAction::triggered);
        // Sent to the window as a key press, so that the shortcut itself is tested. The spy wants
        // exactly one trigger; Qt does not trigger an action whose shortcut is ambiguous.
        QTest::keyClick(&f, e.touche.key(), e.touche.keyboardModifiers());
        EXPECT_EQ(declenchee.count(), 1);
        const auto& g = vue->session().params().geometry;
        EXPECT_EQ(g.quarterTurns, e.tours);
        EXPECT_EQ(g.flipH, e.flipH);
        EXPECT_EQ(g.flipV, e.flipV);
    }
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue->session().ecrituresEnAttente() == 0; }, 30000));
    // The newest step comes first: index 0 is the vertical mirror, done last, and index 3 the turn
    // to the right, done first. The labels of the history need not be the menu's texts, as the
    // vertical mirror shows.
    const auto historique = f.catalogue()->developHistory(*vue->idPhotoAffichee(), 10);
    ASSERT_GE(historique.size(), 4u);
    EXPECT_EQ(historique[0].label, "Retourner verticalement");
    EXPECT_EQ(historique[3].label, "Pivoter à droite");

    emit f.vueDeveloppement()->backRequested();
    ASSERT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    // Turning applies to the grid's selection too and stays enabled, while the mirror needs the
    // develop page.
    EXPECT_TRUE(action("Pivoter à gauche")->isEnabled());
    EXPECT_TRUE(action("Pivoter à droite")->isEnabled());
    EXPECT_FALSE(action("Miroir horizontal")->isEnabled());
}

using testsecrivain::PorteEcrivain;

// The develop view writes through the window's writer of the open
// catalogue; a catalogue switch and the window's end wait for the writes
// still queued, which the catalogue that goes then holds.
TEST_F(PageDeveloppementTest, TheWindowsWriterIsDrainedAtASwitchAndAtTheEnd) {
    const QString chemin = catalogue("a.vtcat", 2);
    const QString autre = catalogue("b.vtcat", 1);
    std::string erreur;
    // The test's own handle on the first catalogue, opened outside the window, so that the history
    // can still be read once the window has switched or is gone.
    const auto c = Catalog::open(chemin.toStdString(), &erreur);
    ASSERT_TRUE(c) << erreur;
    for (const bool fermer : {false, true}) {
        SCOPED_TRACE(fermer ? "end" : "switch");
        qint64 id = -1;
        std::size_t avant = 0;
        {
            // Held by pointer so that the window can be destroyed in the middle of the block,
            // while the checks after it still run.
            auto f = std::make_unique<MainWindow>();
            ASSERT_TRUE(f->openCatalogPath(chemin));
            ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == 2; }, 10000));
            f->espaceDeveloppement().showDetailForRow(0);
            DevelopView* vue = f->vueDeveloppement();
            ASSERT_TRUE(vue->session().ecrivain());
            EXPECT_EQ(vue->session().ecrivain(), prive(*f).ecrivain);
            id = *vue->idPhotoAffichee();
            // The second pass finds the five steps of the first already there, so the test
            // compares with the number at its start.
            avant = c->developHistory(id, -1).size();
            // Holds the writer back until ouvrir() is called, so that the five commits are still
            // queued when the switch or the end begins.
            PorteEcrivain porte(*vue->session().ecrivain());
            for (int i = 1; i <= 5; ++i) {
                // The last commit gives 0.25 * 5 = 1.25 for the switch and 2.25 for the end, so
                // the second pass cannot succeed on the value left by the first.
                vue->session().params().exposure = 0.25 * i + (fermer ? 1 : 0);
                vue->onParamsCommitted(QStringLiteral("Vidage"));
            }
            // The gate is opened from another thread because this one is about to wait inside the
            // switch or the destructor. Opened here beforehand, it could let the queue empty too
            // early; opened only afterwards, the wait would have nothing to end it.
            std::thread ouvreur([&porte] { porte.ouvrir(); });
            if (fermer)
                f.reset();
            else
                ASSERT_TRUE(f->openCatalogPath(autre));
            // Joined before the gate it refers to goes out of scope, and because destroying a
            // thread that is still joinable ends the program.
            ouvreur.join();
            // Nothing waited here: the switch or the end did.
            EXPECT_EQ(c->developHistory(id, -1).size(), avant + 5);
            engine::DevelopParams lu;
            ASSERT_TRUE(engine::fromJson(c->photoById(id)->develop_params.str(), &lu, nullptr));
            EXPECT_DOUBLE_EQ(lu.exposure, 1.25 + (fermer ? 1 : 0));
            // After a switch the view must have a writer again, for the new catalogue; after the
            // end there is no window left to ask.
            if (f) EXPECT_NE(f->vueDeveloppement()->session().ecrivain(), nullptr);
        }
    }
}

TEST_F(PageDeveloppementTest, StartupOpeningsOnTheFirstPhoto) {
    MainWindow f;
    f.resize(1200, 800);
    // Without a catalogue both openings answer false, and an empty one below is refused in the
    // same way, with no photo shown.
    EXPECT_FALSE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QString()));
    EXPECT_FALSE(f.espaceDeveloppement().openDetailOnFirstPhoto());
    ASSERT_TRUE(f.openCatalogPath(catalogue("vide.vtcat", 0)));
    EXPECT_FALSE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QString()));
    EXPECT_FALSE(f.vueDeveloppement()->idPhotoAffichee());

    const QString chemin = catalogue("a.vtcat", 3);
    std::string erreur;
    // A separate handle, to read what the window has really stored.
    const auto c = Catalog::open(chemin.toStdString(), &erreur);
    ASSERT_TRUE(f.openCatalogPath(chemin));
    // Straight after the opening, before any list arrived.
    ASSERT_TRUE(f.espaceDeveloppement().openDetailOnFirstPhoto());
    const qint64 premier = f.modele()->recordAt(0)->id;
    EXPECT_EQ(f.vueDeveloppement()->idPhotoAffichee(), premier);
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));

    // A preset of the store, by its name.
    QTemporaryDir magasin;
    // Saved to a store in a temporary folder whose path is handed to the opening, so the user's
    // own presets play no part.
    presets::LightroomPreset preset;
    preset.name = "Chaud";
    preset.params.exposure = 0.6;
    preset.params.temperature = 20;
    ASSERT_TRUE(presets::PresetStore(magasin.path().toStdString()).save(preset, &erreur)) << erreur;
    ASSERT_TRUE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QStringLiteral("Chaud"), magasin.path()));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.vueDeveloppement()->session().ecrituresEnAttente() == 0; }, 30000));
    engine::DevelopParams lu;
    ASSERT_TRUE(engine::fromJson(c->photoById(premier)->develop_params.str(), &lu, nullptr));
    EXPECT_DOUBLE_EQ(lu.exposure, 0.6);
    // The label has a no-break space before the colon; an ordinary one would not compare equal.
    EXPECT_EQ(c->developHistory(premier, 1).front().label, "Preset\u00a0: Chaud");
    // A name the store does not hold is refused, even though the first photo could be opened.
    EXPECT_FALSE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QStringLiteral("Inconnu"), magasin.path()));

    // The settings file of ARL_DEVELOP_JSON, or a refusal when it is unusable.
    const QString json = magasin.filePath(QStringLiteral("r.json"));
    QFile fichier(json);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    engine::DevelopParams p;
    p.contrast = 33;
    fichier.write(QByteArray::fromStdString(engine::toJson(p)));
    // Closed before it is used, so that the buffered text is in the file when the opening reads
    // it.
    fichier.close();
    qputenv("ARL_DEVELOP_JSON", QFile::encodeName(json));
    testsfenetre::relireOptionsFenetre();
    EXPECT_TRUE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QString()));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.vueDeveloppement()->session().ecrituresEnAttente() == 0; }, 30000));
    // The label tells this step from the preset's, so the settings came from the file and were
    // committed as a step of their own.
    EXPECT_EQ(c->developHistory(premier, 1).front().label, "Preuve");
    // The variable is set but its file does not exist: the opening answers false and does not go
    // on as if it were unset.
    qputenv("ARL_DEVELOP_JSON", QFile::encodeName(magasin.filePath(QStringLiteral("absent.json"))));
    testsfenetre::relireOptionsFenetre();
    EXPECT_FALSE(f.espaceDeveloppement().openDevelopOnFirstPhoto(QString()));
    // Removed and read again, so that later tests in this process do not start with these
    // settings.
    qunsetenv("ARL_DEVELOP_JSON");
    testsfenetre::relireOptionsFenetre();
}

// The option is followed directly by --snapshot, with no name between them. It must neither be
// reported as lacking a value nor take --snapshot as its name: the picture on disk at the end
// shows that the second option was still read.
TEST_F(PageDeveloppementTest, DevelopFirstWithoutAPresetNameStartsTheProgram) {
    const QString vide = catalogue("vide.vtcat", 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
            {QStringLiteral("--catalog"), vide, QStringLiteral("--develop-first"), QStringLiteral("--snapshot"),
             dossier.filePath(QStringLiteral("x.png"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("Missing value"))) << err.toStdString();
    // The empty catalogue has no first photo, so the program says that the option is ignored and
    // still goes on to the picture.
    EXPECT_TRUE(err.contains(QStringLiteral("--develop-first ignore (catalogue vide ?)"))) << err.toStdString();
    EXPECT_TRUE(QFile::exists(dossier.filePath(QStringLiteral("x.png")))) << err.toStdString();
}

}  // namespace
}  // namespace vantorel

// The culling dock and the Auto panel, offscreen, with a double of their
// service: the contexts the window hands them, the review bar's place, the
// dock's visibility on the top bar's button, and the review cycle that saves
// the library state and restores it, only once and only in its catalogue.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include "auto/vues/panneau_auto.h"
#include "ui/library/views/sources_panel.h"
#include "tests/ui/shell/main_window/commandes_acces.h"
#include "tests/ui/shell/main_window/docks_auto_double.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "ui/shell/widgets/bouton_auto.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;
using testsfenetre::DocksDouble;

// Gives the window a double of the docks service and reads results through the contexts the window
// handed to it. double_ keeps the service reachable after the window has been built.
class AutoDocksTest : public testsfusions::FenetreCatalogue {
protected:
    void SetUp() override {
        FenetreCatalogue::SetUp();
        double_ = std::make_shared<DocksDouble>();
        // Set before a test calls ouvrir, since the window takes its services when it is built.
        services.docksAuto = double_;
    }
    // Destroys the window while double_ is still there. Members of this class go before those of
    // its base, so the window would otherwise outlive the fixture's hold on the service.
    void TearDown() override { f.reset(); }
    // Rows are read from the current listing, so ids have to be taken before a restriction changes
    // which photos the rows stand for.
    QList<qint64> idsLignes(std::initializer_list<int> lignes) {
        QList<qint64> ids;
        for (int l : lignes) ids << ligne(l).id;
        return ids;
    }
    QList<qint64> idsChoisis() { return double_->contexte.selection(); }
    // For comparisons in which the order of the selection does not count.
    QSet<qint64> ensembleChoisi() {
        const QList<qint64> ids = idsChoisis();
        return QSet<qint64>(ids.begin(), ids.end());
    }
    std::shared_ptr<DocksDouble> double_;
};

TEST_F(AutoDocksTest, TheProgramsPanelOpensFromTheAutoMenuAndRecountsOnSelection) {
    // Must come before ouvrir, so that the window is built with a real PanneauAuto to look up.
    double_->panneauReel = true;
    ouvrir(5);
    auto* panneau = f->findChild<PanneauAuto*>(QStringLiteral("dockAuto"));
    ASSERT_NE(panneau, nullptr);
    QAction* entree = f->espaceModeAuto().menuAuto()->findChild<QAction*>(QStringLiteral("autoPanneau"));
    ASSERT_NE(entree, nullptr);
    EXPECT_TRUE(entree->isEnabled());
    // isHidden tells whether the panel itself was hidden, whereas isVisible also needs its parents
    // on screen. The first fits until the window is shown below.
    ASSERT_TRUE(panneau->isHidden());
    entree->trigger();
    EXPECT_FALSE(panneau->isHidden());
    EXPECT_EQ(panneau->modeCourant(), PanneauAuto::Culling);
    // Shown, it counts its scope again as the grid's selection changes.
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    ASSERT_TRUE(panneau->isVisible());
    auto* appliquer = panneau->findChild<QPushButton*>(QStringLiteral("autoAppliquerLot"));
    ASSERT_NE(appliquer, nullptr);
    choisir({0, 1, 2});
    // The count is read from the button's text: three chosen rows, then one, without any call to
    // the panel in between.
    EXPECT_TRUE(appliquer->text().contains(QStringLiteral("3"))) << appliquer->text().toStdString();
    choisir({4});
    EXPECT_TRUE(appliquer->text().contains(QStringLiteral("1"))) << appliquer->text().toStdString();
}

// The preferences' requests reach the window: the library page's analyse
// button turns the Auto panel to culling and opens it; clearing the preview
// cache and the RAW + JPEG stacking switch show in the window.
TEST_F(AutoDocksTest, ThePreferencesRequestsReachThePanelAndTheWindow) {
    double_->panneauReel = true;
    ouvrir(5);
    auto* panneau = f->findChild<PanneauAuto*>(QStringLiteral("dockAuto"));
    ASSERT_NE(panneau, nullptr);
    // Starts in the other mode, so that ending in Culling can only come from the request.
    panneau->choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(panneau->isHidden());
    QAction* empiler = prive(*f).coquille.empilerRawJpegAction;
    ASSERT_NE(empiler, nullptr);
    const bool empileAvant = empiler->isChecked();
    QString etatApresVidage;
    bool vu = false;
    // openPreferences returns only once the modal dialog has closed, so the dialog has to be
    // worked from inside its event loop. The timer looks for it every 10 ms.
    QTimer sonde;
    sonde.setInterval(10);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        auto* d = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        // Stopped before anything else, as the steps below could let the timer fire again.
        sonde.stop();
        vu = true;
        emit d->previewCacheCleared();
        // Read at once, because a later message could replace this one.
        etatApresVidage = CommandesTestAccess::etat(*f);
        emit d->stackRawJpegChanged(!empileAvant);
        QPushButton* analyser = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("Analyser les photos…")) analyser = b;
        // Either way the dialog must close, or openPreferences would not return. Rejecting it when
        // the button is missing makes the test fail below and not hang.
        if (analyser != nullptr) analyser->click();
        else d->reject();
    });
    sonde.start();
    f->openPreferences();
    // Without this, a dialog that never appeared would show only as confusing failures further
    // down.
    ASSERT_TRUE(vu);
    EXPECT_TRUE(etatApresVidage.contains(QString::fromUtf8("Cache d'aperçus vidé"))) << etatApresVidage.toStdString();
    EXPECT_EQ(empiler->isChecked(), !empileAvant);
    EXPECT_FALSE(panneau->isHidden());
    EXPECT_EQ(panneau->modeCourant(), PanneauAuto::Culling);
}

TEST_F(AutoDocksTest, ContextsAnswerFromTheWindowAndTheReviewBarSitsAboveThePages) {
    ouvrir(5);
    // Both show/hide entries in the Photo menu, the panel's under its name.
    QStringList entrees;
    // A std::function because the lambda calls itself for submenus, so an entry is found at
    // whatever depth it stands.
    std::function<void(QMenu*)> parcourir = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu() != nullptr) parcourir(a->menu());
            entrees << a->text();
        }
    };
    for (QAction* a : f->menuBar()->actions())
        if (a->text() == QStringLiteral("Photo")) parcourir(a->menu());
    EXPECT_TRUE(entrees.contains(QStringLiteral("Panneau Auto")));
    EXPECT_TRUE(entrees.contains(QStringLiteral("Tri assisté")));

    auto* disposition = qobject_cast<QBoxLayout*>(f->pileDePages()->parentWidget()->layout());
    ASSERT_NE(disposition, nullptr);
    // The bar comes directly before the page stack in the same layout, with nothing between them.
    EXPECT_EQ(disposition->indexOf(double_->barre) + 1, disposition->indexOf(f->pileDePages()));
    EXPECT_TRUE(double_->barre->isHidden());

    EXPECT_EQ(double_->contexte.catalogue(), f->catalogue().get());
    EXPECT_EQ(double_->tri.catalogue(), f->catalogue());
    choisir({3, 1});
    // Both contexts must give the same order. Which order that is stays open, so the next check
    // compares sets.
    EXPECT_EQ(double_->contexte.selection(), double_->tri.selection());
    EXPECT_EQ(ensembleChoisi(), QSet<qint64>({ligne(1).id, ligne(3).id}));
    // Every listed photo in grid order, whatever is selected.
    EXPECT_EQ(double_->contexte.photosListees(), idsLignes({0, 1, 2, 3, 4}));
    EXPECT_TRUE(double_->contexte.dernierImport().isEmpty());
    EXPECT_FALSE(double_->contexte.ouvrirReglages) << "left empty";

    // Flags written behind the model reach its rows through the dock's call.
    ASSERT_TRUE(f->catalogue()->setFlag(ligne(2).id, -1));
    double_->tri.drapeauxModifies(idsLignes({2}));
    EXPECT_EQ(ligne(2).flag, -1);
    double_->contexte.message(QStringLiteral("Tri terminé"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Tri terminé"));
}

TEST_F(AutoDocksTest, DockVisibilityChecksTheTopBarButton) {
    ouvrir(1);
    QDockWidget* dock = FA::dockAuto(*f);
    ASSERT_NE(dock, nullptr);
    auto* bouton = f->findChild<BoutonAuto*>(QStringLiteral("topRetoucheAuto"));
    ASSERT_NE(bouton, nullptr);
    // The button is never clicked here: its check mark has to follow the dock, also when the dock
    // is closed by its own means.
    dock->show();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return dock->isVisible(); }, 2000));
    EXPECT_TRUE(bouton->isChecked());
    dock->close();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !dock->isVisible(); }, 2000));
    EXPECT_FALSE(bouton->isChecked());
}

TEST_F(AutoDocksTest, ReviewShowsItsPhotosThenRestoresTheLibraryOnce) {
    // Enough photos for the grid to scroll, so that the saved position can be told from the top.
    ouvrir(60);
    choisir({1, 3, 40});
    // Kept as ids, because the review changes which photo each row holds.
    const QSet<qint64> selectionAvant = ensembleChoisi();
    f->grille()->verticalScrollBar()->setValue(f->grille()->verticalScrollBar()->maximum() / 2);
    const int defilement = f->grille()->verticalScrollBar()->value();

    double_->reponses.revueDemandee();
    EXPECT_TRUE(f->revueAutoEnCours());
    // The ids are taken while all 60 photos are still listed; afterwards the listing shrinks to
    // these two.
    double_->contexte.montrerPhotos(idsLignes({0, 5}));
    attendreLignes(2);
    ASSERT_NE(FA::restriction(*f), nullptr);
    EXPECT_EQ(FA::restriction(*f)->genre, 6);
    EXPECT_EQ(FA::restriction(*f)->libelle, QStringLiteral("Relecture Auto"));
    // A second request during the review keeps the first saved state.
    f->grille()->selectionModel()->clearSelection();
    double_->reponses.revueDemandee();

    double_->reponses.revueQuittee();
    EXPECT_FALSE(f->revueAutoEnCours());
    attendreLignes(60);
    // The selection can return only after the 60 rows are listed again, and may come later than
    // the rows, so it gets a wait of its own.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !idsChoisis().isEmpty(); }, 5000));
    EXPECT_EQ(ensembleChoisi(), selectionAvant);
    // The restriction is back to the kind without a filter, and the old scroll position and the
    // grid page return with it.
    EXPECT_EQ(FA::restriction(*f)->genre, 0);
    EXPECT_EQ(f->grille()->verticalScrollBar()->value(), defilement);
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));

    // Ending again, or without a start, changes nothing.
    choisir({7});
    double_->reponses.revueQuittee();
    // No review to end: nothing queued, no listing started.
    QCoreApplication::processEvents();
    EXPECT_EQ(f->listeur()->enCours(), 0);
    EXPECT_EQ(idsChoisis(), idsLignes({7}));
}

TEST_F(AutoDocksTest, EndingAReviewAfterACatalogueSwitchChangesNothing) {
    ouvrir(4);
    choisir({0, 1});
    double_->reponses.revueDemandee();
    double_->contexte.montrerPhotos(idsLignes({2}));
    attendreLignes(1);
    // Opens a second catalogue while the review is running. The saved selection and scroll
    // position belong to the first and must not be applied here.
    ouvrir(3, QStringLiteral("autre.vtcat"));
    EXPECT_FALSE(f->revueAutoEnCours()) << "a catalogue switch drops the review";
    choisir({2});
    double_->reponses.revueQuittee();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->listeur()->enCours(), 0) << "no listing started";
    // All three photos of the new catalogue stay listed, and the selection made after the switch
    // is untouched.
    EXPECT_EQ(f->modele()->rowCount(), 3);
    EXPECT_EQ(idsChoisis(), idsLignes({2}));
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

// The people page as the library shows it on a catalogue without faces,
// saved for the review of the empty state.
TEST_F(AutoDocksTest, PeoplePageOfACatalogueWithoutFacesIsGrabbed) {
    ouvrir(3);
    auto* sources = f->findChild<SourcesPanel*>();
    ASSERT_NE(sources, nullptr);
    f->espaceDeveloppement().demandeBibliotheque(QStringLiteral("personnes"));
    // The page opens first and its listing finishes later. Both waits and the last round of events
    // come before the grab, so the picture shows the settled page.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return sources->personnesOuvertes(); }, 3000));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->listeur()->enCours() == 0; }, 5000));
    QCoreApplication::processEvents();
    // Saving a picture does not create missing folders.
    QDir().mkpath(QStringLiteral("/tmp/i57shots"));
    // Checks that the picture could be written, not what it shows.
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/i57shots/personnes_etat_vide.png")));
}

}  // namespace
}  // namespace vantorel

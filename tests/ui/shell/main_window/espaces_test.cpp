// Workspaces, density, full screen and the sort menu of the main window,
// offscreen: layouts captured and applied (the thumbnail size as a slider
// move), the "Espaces de travail" sub-menu and its boxes, the density
// entries, stored sort keys out of range, and the sort-menu snapshot.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "tests/ui/shell/main_window/commandes_acces.h"

#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/commands/workspace_manager.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "tests/support/chemin_construction.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using CE = CommandesTestAccess;

// Drives a real MainWindow through its menus controller and compares the places that must agree
// after a change: the widgets, the QSettings keys, the filter and the announced message. The
// fixture empties the settings before each test, and keys a window should read at start are
// written before it is built. Modal dialogs block the call that opens them, so a timer-driven
// responder is filled with answers beforehand and replies from inside the dialog's event loop.
// CommandesTestAccess reaches private parts and swaps in actions and menus that the tests own and
// can watch. The last test runs the built program as a child process and judges the picture it
// writes.
QApplication& espacesApplication() { return testsfenetre::application(); }

// Answers the modal dialogs as they come, in order.
class EspUtilisateur : public QObject {
public:
    // Each entry receives the active modal widget and returns true once it has answered it.
    // Returning false keeps the entry at the front, to be tried again at the next tick, for
    // instance while another kind of dialog is up. An entry has to be queued before the call that
    // opens its dialog, because that call does not return until the dialog is answered.
    std::deque<std::function<bool(QWidget*)>> reponses;
    // Title and text of each message box answered, joined as "title / text", in order of arrival.
    // Name prompts add nothing here, so indexes count message boxes only.
    QStringList boites;
    EspUtilisateur() {
        // The timer keeps firing every 5 ms inside a dialog's nested event loop, which is how an
        // answer gets in while the test itself is still waiting for the call to return.
        minuterie_.setInterval(5);
        connect(&minuterie_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // An answered dialog can remain the active modal widget for a moment while it closes;
            // comparing with traite_ keeps the next entry from being spent on it. A dialog that is
            // not yet visible is left for a later tick.
            if (w == nullptr || w == traite_ || reponses.empty() || !w->isVisible()) return;
            if (reponses.front()(w)) {
                traite_ = w;
                // Popped only after the call has returned, so the callable is not destroyed while
                // it is still running.
                reponses.pop_front();
            }
        });
        minuterie_.start();
    }
    // Queues an answer for a text prompt. The text is set even when the prompt is then rejected,
    // so a cancelled prompt still holds a usable name and only the cancelling can explain that
    // nothing was saved.
    void nom(const QString& texte, bool accepter = true) {
        reponses.push_back([texte, accepter](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            if (d == nullptr) return false;
            d->setTextValue(texte);
            accepter ? d->accept() : d->reject();
            return true;
        });
    }
    // Queues a click on one standard button, which the box must offer. The text is recorded before
    // the click because the click closes the box.
    void boite(QMessageBox::StandardButton bouton) {
        reponses.push_back([this, bouton](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (b == nullptr) return false;
            boites << b->windowTitle() + QStringLiteral(" / ") + b->text();
            b->button(bouton)->click();
            return true;
        });
    }

private:
    QTimer minuterie_;
    // Becomes null when the dialog is destroyed, so a later dialog allocated at the same address
    // is not taken for the one already answered.
    QPointer<QWidget> traite_;
};

// Flattens a menu into its texts, with "--" for a separator, so that one list comparison covers
// wording, order and grouping.
QStringList espTextes(const QMenu* menu) {
    QStringList textes;
    for (QAction* a : menu->actions()) textes << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return textes;
}

// Returns the first action whose text matches exactly, or null. Callers use the result directly,
// so they look up entries they expect to exist, and they look them up again after a change because
// saving or removing a workspace alters the menu.
QAction* espEntree(const QMenu* menu, const QString& texte) {
    for (QAction* a : menu->actions())
        if (a->text() == texte) return a;
    return nullptr;
}

class EspacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application comes first: a QSettings built without arguments takes its organisation
        // and application names from it.
        espacesApplication();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    }
    void TearDown() override {
        // The application's style follows the stored density: back to normal
        // for the tests that come after.
        QSettings().clear();
        theme::rafraichirApparence(false);
    }
};

// The cases run one after the other on a single window, so each starts from the density the
// previous one left. One call to applyDensity has to store the key, change the interface density,
// move the check mark and announce the key.
TEST_F(EspacesTest, DensityIsStoredCheckedWithoutSignalsAndAnnounced) {
    MainWindow f;
    auto* groupe = new QActionGroup(&f);
    int declenchees = 0;
    for (const char* libelle : {"Compacte", "Normale", "Confortable"}) {
        QAction* a = groupe->addAction(QString::fromUtf8(libelle));
        a->setCheckable(true);
        // triggered() comes from a user's activation or from trigger(), not from setChecked(). The
        // count therefore stays at zero as long as the window moves the check mark itself instead
        // of activating the entry.
        QObject::connect(a, &QAction::triggered, &f, [&] { ++declenchees; });
    }
    CE::groupeDensite(f, groupe);
    // An unknown key such as "géante" is stored and announced as given, yet yields density 1 and
    // checks Normale. It follows "compact", which leaves density 0, so the expected 1 cannot be a
    // leftover.
    const struct {
        const char* cle;
        int densite;
        const char* cochee;
    } cas[] = {{"compact", 0, "Compacte"},
               {"confortable", 2, "Confortable"},
               {"normale", 1, "Normale"},
               {"compact", 0, "Compacte"},
               {"géante", 1, "Normale"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cle);
        f.menus().applyDensity(QString::fromUtf8(c.cle));
        EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QString::fromUtf8(c.cle));
        EXPECT_EQ(densiteInterface(), c.densite);
        // One entry checked, the group agreeing.
        ASSERT_NE(groupe->checkedAction(), nullptr);
        EXPECT_EQ(groupe->checkedAction()->text(), QString::fromUtf8(c.cochee));
        int cochees = 0;
        for (QAction* a : groupe->actions()) cochees += a->isChecked() ? 1 : 0;
        EXPECT_EQ(cochees, 1);
        EXPECT_EQ(CE::bulle(f), QStringLiteral("Densité de l'interface\u00a0: ") + QString::fromUtf8(c.cle));
    }
    EXPECT_EQ(declenchees, 0);
}

TEST_F(EspacesTest, SortMenuReadsItsStoredKeyAndKeepsMembersAndSettingsInStep) {
    // The menu has four keys, 0 to 3. The values 7 and -1 fall outside, "note" is not a number and
    // the invalid QVariant means that no key is stored; these four cases give 0. The values 2 and
    // 3 are kept, which shows that the fallback spares valid keys.
    const struct {
        QVariant stockee;
        int cle;
        const char* cochee;
    } cas[] = {{7, 0, "Date de prise de vue"},
               {-1, 0, "Date de prise de vue"},
               {QStringLiteral("note"), 0, "Date de prise de vue"},
               {QVariant(), 0, "Date de prise de vue"},
               {2, 2, "Note"},
               {3, 3, "Date d'import"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stockee.toString().toStdString());
        // Cleared in each round, since the case without a stored key would otherwise read the
        // previous one. The key is written before the window is built because the window picks it
        // up at construction.
        QSettings().clear();
        if (c.stockee.isValid()) QSettings().setValue(QStringLiteral("bibliotheque/triCle"), c.stockee);
        MainWindow f;
        QMenu* menu = f.menuTri();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(espTextes(menu),
                  (QStringList{QStringLiteral("Date de prise de vue"), QStringLiteral("Nom de fichier"),
                               QStringLiteral("Note"), QStringLiteral("Date d'import"), QStringLiteral("--"),
                               QStringLiteral("Ordre inversé")}));
        EXPECT_EQ(CE::cleTri(f), c.cle);
        EXPECT_EQ(f.espaceBibliotheque().baseFilter().sortKey, c.cle);
        // "Ordre inversé" can be checked as well, but its setting has just been cleared, so the
        // single check mark counted here belongs to a sort key.
        int cochees = 0;
        for (QAction* a : menu->actions())
            if (a->isChecked()) ++cochees;
        EXPECT_EQ(cochees, 1);
        EXPECT_TRUE(espEntree(menu, QString::fromUtf8(c.cochee))->isChecked());
    }

    QSettings().clear();
    // The direction has a setting of its own. With no stored key the sort starts at 0, which makes
    // the later move to "Nom de fichier" a visible change from 0 to 1.
    QSettings().setValue(QStringLiteral("bibliotheque/triInverse"), true);
    MainWindow f;
    QAction* inverse = espEntree(f.menuTri(), QStringLiteral("Ordre inversé"));
    EXPECT_TRUE(inverse->isChecked());
    EXPECT_EQ(inverse->toolTip(), QStringLiteral("Inverse le sens du tri (croissant / décroissant)"));
    EXPECT_TRUE(f.espaceBibliotheque().baseFilter().sortDescending);
    // trigger() acts as a user's click would and runs the handler, so the setting, the filter and
    // the check marks must move together.
    espEntree(f.menuTri(), QStringLiteral("Nom de fichier"))->trigger();
    EXPECT_EQ(QSettings().value(QStringLiteral("bibliotheque/triCle")).toInt(), 1);
    EXPECT_EQ(f.espaceBibliotheque().baseFilter().sortKey, 1);
    EXPECT_TRUE(espEntree(f.menuTri(), QStringLiteral("Nom de fichier"))->isChecked());
    EXPECT_FALSE(espEntree(f.menuTri(), QStringLiteral("Date de prise de vue"))->isChecked());
    // Triggering a checked entry unchecks it: the direction goes from true to false in the
    // setting, the private member and the filter.
    inverse->trigger();
    EXPECT_FALSE(QSettings().value(QStringLiteral("bibliotheque/triInverse")).toBool());
    EXPECT_FALSE(CE::triInverse(f));
    EXPECT_FALSE(f.espaceBibliotheque().baseFilter().sortDescending);
}

// One window lives through the whole test and each step starts from what the previous one left.
// The size 260 applied first, for example, is what the layout without keys must preserve later, so
// steps cannot be reordered without working out the expected values again.
TEST_F(EspacesTest, LayoutsCaptureAndApplyTheArrangementTheThumbnailSizeAsASliderMove) {
    MainWindow f;
    f.resize(1400, 900);
    f.show();
    // A child's isVisible() is true only when its ancestors are shown too, and the splitter needs
    // a real layout before its sizes mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    auto* plein = new QAction(QStringLiteral("Plein écran"), &f);
    plein->setCheckable(true);
    int basculesPlein = 0;
    // toggled() is emitted by setChecked() as well, unlike triggered(). A count of zero therefore
    // requires the window to silence the action while it brings the check mark in line.
    QObject::connect(plein, &QAction::toggled, &f, [&] { ++basculesPlein; });
    CE::pleinEcran(f, plein);

    const WorkspaceLayout depart = f.menus().captureLayout();
    EXPECT_TRUE(depart.sidebar);
    EXPECT_FALSE(depart.infos);
    EXPECT_FALSE(depart.fullscreen);
    EXPECT_EQ(depart.density, QStringLiteral("normale"));
    EXPECT_EQ(depart.thumb, CE::barre(f)->thumbSize());
    EXPECT_EQ(depart.sizes, CE::separateur(f)->sizes());
    EXPECT_FALSE(depart.geometry.isEmpty());

    // Starts from the captured layout, so the pane sizes stay as recorded. With the geometry
    // emptied, the layout carries no window placement.
    WorkspaceLayout l = depart;
    l.sidebar = false;
    l.infos = true;
    l.density = QStringLiteral("compact");
    l.thumb = 260;
    l.geometry.clear();
    f.menus().applyLayout(l);
    EXPECT_FALSE(CE::volet(f)->isVisible());
    EXPECT_FALSE(CE::actionVolet(f)->isChecked());
    EXPECT_TRUE(CE::infos(f)->isVisible());
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QStringLiteral("compact"));
    // The size has to reach the slider, the grid's row height and the stored setting. Moving the
    // slider without its usual consequences would leave the other two behind.
    EXPECT_EQ(CE::barre(f)->thumbSize(), 260);
    EXPECT_EQ(f.grille()->targetRowHeight(), 260);
    EXPECT_EQ(QSettings().value(QStringLiteral("bibliotheque/tailleVignette")).toInt(), 260);
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espace de travail appliqué"));
    const WorkspaceLayout capture = f.menus().captureLayout();
    EXPECT_FALSE(capture.sidebar);
    EXPECT_TRUE(capture.infos);
    EXPECT_EQ(capture.density, QStringLiteral("compact"));
    EXPECT_EQ(capture.thumb, 260);
    // Captured on a page that hides both panels: the choices are kept.
    f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
    EXPECT_FALSE(CE::infos(f)->isVisible());
    // The panel is hidden at this point and infos still comes back true, so the capture reflects
    // the user's choice and not the widget's current visibility.
    EXPECT_TRUE(f.menus().captureLayout().infos);
    l = WorkspaceManager::fromMap({});
    l.infos = true;
    f.menus().applyLayout(l);  // the develop page keeps its panels hidden
    EXPECT_FALSE(CE::volet(f)->isVisible());
    EXPECT_TRUE(f.menus().captureLayout().sidebar);
    // Returning to the grid brings out the choices that were applied while the develop page kept
    // the panels hidden.
    f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    EXPECT_TRUE(CE::volet(f)->isVisible());
    EXPECT_TRUE(CE::infos(f)->isVisible());

    // A stored layout without its keys: sidebar shown, size and panes left alone.
    f.menus().applyLayout(WorkspaceManager::fromMap({}));
    EXPECT_TRUE(CE::volet(f)->isVisible());
    EXPECT_TRUE(CE::actionVolet(f)->isChecked());
    EXPECT_FALSE(CE::infos(f)->isVisible());
    EXPECT_EQ(CE::barre(f)->thumbSize(), 260);
    // Density, unlike the size, does not stay as it was: it was compact until layouts made from an
    // empty map were applied, and those bring back normale.
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QStringLiteral("normale"));

    // A size out of the slider's range is stored as the slider holds it.
    l = WorkspaceManager::fromMap({});
    l.thumb = 900;
    f.menus().applyLayout(l);
    // Compared with the slider's own value and not with a number, so the slider's range can change
    // freely. The setting and the row height must follow what the slider kept, not the 900
    // requested.
    EXPECT_EQ(QSettings().value(QStringLiteral("bibliotheque/tailleVignette")).toInt(), CE::barre(f)->thumbSize());
    EXPECT_EQ(f.grille()->targetRowHeight(), CE::barre(f)->thumbSize());

    // Splitter panes are restored when recorded.
    QApplication::processEvents();  // the shown sidebar gets its pane
    // Starts from the real sizes and moves 40 pixels from the second pane to the first. The total
    // is unchanged, so the splitter can honour the request exactly; sizes with another total would
    // be redistributed and the equality would fail.
    QList<int> voulues = CE::separateur(f)->sizes();
    ASSERT_GE(voulues.size(), 2);
    voulues[0] += 40;
    voulues[1] -= 40;
    l = WorkspaceManager::fromMap({});
    l.sizes = voulues;
    f.menus().applyLayout(l);
    QApplication::processEvents();
    EXPECT_EQ(CE::separateur(f)->sizes(), voulues);

    // A geometry the window rejects: the rest still applies.
    const QRect avant = f.geometry();
    l = WorkspaceManager::fromMap({});
    l.geometry = QByteArray("illisible");
    // The density is normale at this point, so reading confortable afterwards proves that the
    // layout went on past the refused geometry.
    l.density = QStringLiteral("confortable");
    f.menus().applyLayout(l);
    EXPECT_EQ(f.geometry(), avant);
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QStringLiteral("confortable"));

    // Full screen, the action following without its signal; applying it
    // again while in full screen does not leave it.
    l = WorkspaceManager::fromMap({});
    l.fullscreen = true;
    f.menus().applyLayout(l);
    EXPECT_TRUE(f.isFullScreen());
    EXPECT_TRUE(plein->isChecked());
    int changements = 0;
    // Counts the window's state changes and returns false so that each event still reaches the
    // window. It is installed after the first switch to full screen, which is therefore not
    // counted.
    struct Compteur : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::WindowStateChange) ++*n;
            return false;
        }
    } compteur;
    compteur.n = &changements;
    f.installEventFilter(&compteur);
    f.menus().applyLayout(l);
    // Leaving full screen and entering it again would end in the same state; the event count is
    // what tells that apart from doing nothing.
    EXPECT_EQ(changements, 0);
    EXPECT_TRUE(f.isFullScreen());
    f.removeEventFilter(&compteur);
    f.menus().applyLayout(WorkspaceManager::fromMap({}));
    EXPECT_FALSE(f.isFullScreen());
    EXPECT_FALSE(plein->isChecked());
    // Covers both directions: the action was checked and then unchecked by the layouts without one
    // toggled() signal.
    EXPECT_EQ(basculesPlein, 0);
    f.menus().toggleFullScreen(true);
    EXPECT_TRUE(f.isFullScreen());
    f.menus().toggleFullScreen(false);
    EXPECT_FALSE(f.isFullScreen());
}

TEST_F(EspacesTest, WorkspacesAreSavedAppliedRemovedAndResetThroughTheirSubMenu) {
    MainWindow f;
    auto* menu = new QMenu(&f);
    CE::menuEspaces(f, menu);
    // Called by hand only this once. The later saves and removals must refresh the menu themselves
    // for the lists compared below to match.
    f.menus().rebuildWorkspacesMenu();
    EXPECT_EQ(espTextes(menu), (QStringList{QStringLiteral("Enregistrer la disposition actuelle…"),
                                            QStringLiteral("--"), QStringLiteral("Réinitialiser (tout supprimer)")}));
    EspUtilisateur u;
    // A separate manager opened under the same name, used to read what has been stored without
    // asking the window.
    WorkspaceManager espaces(QStringLiteral("espaces-travail"));

    // Cancelled or blank: nothing stored.
    u.nom(QStringLiteral("Rien"), false);
    espEntree(menu, QStringLiteral("Enregistrer la disposition actuelle…"))->trigger();
    // Accepted this time, but three spaces trim down to nothing, so the result is the same as
    // cancelling.
    u.nom(QStringLiteral("   "));
    f.menus().saveCurrentWorkspace();
    EXPECT_TRUE(espaces.names().isEmpty());

    f.menus().applyDensity(QStringLiteral("compact"));
    // The outer spaces are trimmed and the slash becomes a dash in the stored name, since a slash
    // separates groups in a QSettings key. The message keeps the slash as typed, while the menu
    // lists the stored name.
    u.nom(QStringLiteral("  Atelier/nuit "));
    f.menus().saveCurrentWorkspace();
    EXPECT_EQ(espaces.names(), QStringList{QStringLiteral("Atelier-nuit")});
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espace de travail «\u00a0Atelier/nuit\u00a0» enregistré"));
    EXPECT_EQ(espTextes(menu),
              (QStringList{QStringLiteral("Enregistrer la disposition actuelle…"), QStringLiteral("--"),
                           QStringLiteral("Atelier-nuit"), QStringLiteral("--"), QStringLiteral("Supprimer"),
                           QStringLiteral("--"), QStringLiteral("Réinitialiser (tout supprimer)")}));
    QMenu* supprimer = espEntree(menu, QStringLiteral("Supprimer"))->menu();
    ASSERT_NE(supprimer, nullptr);
    EXPECT_EQ(espTextes(supprimer), QStringList{QStringLiteral("Atelier-nuit")});

    // Saving under the same name replaces it.
    f.menus().applyDensity(QStringLiteral("confortable"));
    // The density has gone from compact to confortable since the first save. Finding one name and
    // the new density shows that the content was overwritten, not kept or duplicated.
    u.nom(QStringLiteral("Atelier-nuit"));
    f.menus().saveCurrentWorkspace();
    EXPECT_EQ(espaces.names().size(), 1);
    EXPECT_EQ(espaces.load(QStringLiteral("Atelier-nuit"))->density, QStringLiteral("confortable"));

    // Applied from its entry.
    f.menus().applyDensity(QStringLiteral("normale"));
    // The density was moved to normale just before, so the confortable read next can only come
    // from the workspace.
    espEntree(menu, QStringLiteral("Atelier-nuit"))->trigger();
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QStringLiteral("confortable"));
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espace de travail «\u00a0Atelier-nuit\u00a0» appliqué"));
    f.menus().applyWorkspaceNamed(QStringLiteral("Disparu"));
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espace de travail introuvable\u00a0: Disparu"));

    // Removal asks first.
    u.boite(QMessageBox::No);
    // Both ways of removing are tried: the sub-menu entry, refused here, and then the direct call,
    // confirmed.
    espEntree(espEntree(menu, QStringLiteral("Supprimer"))->menu(), QStringLiteral("Atelier-nuit"))->trigger();
    EXPECT_EQ(espaces.names().size(), 1);
    u.boite(QMessageBox::Yes);
    f.menus().removeWorkspaceNamed(QStringLiteral("Atelier-nuit"));
    EXPECT_TRUE(espaces.names().isEmpty());
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espace de travail «\u00a0Atelier-nuit\u00a0» supprimé"));
    // Back to the save entry, a separator and the reset entry, as before the first workspace.
    EXPECT_EQ(espTextes(menu).size(), 3);
    // Index 0 is the refused box and index 1 the confirmed one. value() gives an empty string when
    // the box never came, so the comparison fails without reading past the end.
    EXPECT_EQ(u.boites.value(1), QStringLiteral("Supprimer l'espace de travail / Supprimer «\u00a0Atelier-nuit\u00a0»\u00a0?"));

    // Reset removes every workspace and nothing else.
    u.nom(QStringLiteral("Un"));
    f.menus().saveCurrentWorkspace();
    u.nom(QStringLiteral("Deux"));
    f.menus().saveCurrentWorkspace();
    u.boite(QMessageBox::No);
    f.menus().resetWorkspaces();
    EXPECT_EQ(espaces.names().size(), 2);
    u.boite(QMessageBox::Yes);
    espEntree(menu, QStringLiteral("Réinitialiser (tout supprimer)"))->trigger();
    EXPECT_TRUE(espaces.names().isEmpty());
    EXPECT_EQ(CE::bulle(f), QStringLiteral("Espaces de travail réinitialisés"));
    EXPECT_EQ(u.boites.last(), QStringLiteral("Réinitialiser les espaces de travail / Supprimer tous les espaces de "
                                              "travail enregistrés\u00a0?"));
    // This key was written by applyDensity; its survival shows that the reset does not empty the
    // settings as a whole.
    EXPECT_TRUE(QSettings().contains(QStringLiteral("interface/densite")));
    // An answer still queued would mean that an expected dialog never opened.
    EXPECT_TRUE(u.reponses.empty());
}

// The picture goes into a temporary directory that disappears with the test. The outcome is judged
// by the exit code and the picture's size.
TEST_F(EspacesTest, SortMenuSnapshotOfTheProgramShowsTheStoredKey) {
    QTemporaryDir dossier;
    const QString png = dossier.filePath(QStringLiteral("tri.png"));
    QProcess p;
    // Copied from the current environment because setProcessEnvironment replaces the child's whole
    // environment; with the added variables alone, the child would lose paths it may need to
    // start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
    env.insert(QStringLiteral("ARL_SNAP_SORTMENU"), QStringLiteral("1"));
    // Settings are passed as key=value pairs separated by semicolons. The sort key 9 lies outside
    // 0 to 3.
    env.insert(QStringLiteral("ARL_PREUVE_REGLAGES"),
               QStringLiteral("bibliotheque/triCle=9;general/rouvrirDernierCatalogue=false"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), {QStringLiteral("--snapshot"), png});
    // Also false when the program could not be started, so the picture is not examined in that
    // case.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The menu's six rows, not the window.
    EXPECT_LT(image.width(), 600);
    // The upper bounds rule out a picture of the whole window, and the lower one a menu that came
    // out empty or collapsed.
    EXPECT_LT(image.height(), 400);
    EXPECT_GE(image.height(), 100);
}

} // namespace
} // namespace vantorel

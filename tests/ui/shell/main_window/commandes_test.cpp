// The window's commands offscreen: the ids it registers, the palette's list
// and choices, speed edit armed from the palette and its status texts, the
// shortcut editor, and undo and redo routed by gesture numbers.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_zone_etat.h"
#include "tests/ui/shell/main_window/commandes_acces.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/shell/cible_developpement.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/commands/speed_edit.h"
#include "ui/shell/services.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include "tests/support/attente_evenements.h"

namespace vantorel {

namespace {

using CmdT = CommandesTestAccess;

// SetUp calls this before anything else: windows need a living QApplication, and QSettings without
// arguments finds its store through the application's names.
QApplication& commandesApplication() { return testsfenetre::application(); }

// The develop view as the commands see it; every call is written down.
struct FausseVueDeveloppement : CibleDeveloppement {
    // By default a photo is open and there is nothing to undo or redo, 0 standing for no gesture.
    // The tests change these fields directly to set up a case.
    bool photo = true;
    bool local = false;
    qint64 annulable = 0;
    qint64 retablissable = 0;
    // Not owned. The list has to outlive the fake, so the tests declare it before the window and
    // it is destroyed after it.
    QStringList* appels;
    explicit FausseVueDeveloppement(QStringList* journal) : appels(journal) {}
    bool photoOuverte() const override { return photo; }
    bool annulationLocaleEnAttente() const override { return local; }
    qint64 numeroAnnulable() const override { return annulable; }
    qint64 numeroRetablissable() const override { return retablissable; }
    void undo() override { *appels << QStringLiteral("undo"); }
    void redo() override { *appels << QStringLiteral("redo"); }
    // Three fixed decimals make the journal comparable as text: a step of 0.05 on exposure that is
    // not final reads "nudge exposure 0.050 temp".
    void nudgeParam(const QString& s, double d, bool final) override {
        *appels << QStringLiteral("nudge %1 %2 %3").arg(s).arg(d, 0, 'f', 3).arg(final ? "final" : "temp");
    }
    void ouvrirReglage(const QString& cle) override { *appels << QStringLiteral("reglage ") + cle; }
};

// The services of a window whose develop view is the fake, writing into
// `journal`; `*vue` receives the fake once the window is built.
Services cmdAvecVue(QStringList* journal, FausseVueDeveloppement** vue = nullptr) {
    Services s;
    // The factory runs when the develop view is first needed, not when the Services are made. It
    // keeps both pointers, so the test's variables must still exist at that moment.
    s.cibleDeveloppement = [journal, vue](DevelopView*) {
        auto fausse = std::make_unique<FausseVueDeveloppement>(journal);
        // Ownership leaves with the unique_ptr; the test only borrows this pointer and may use it
        // while the window keeps the fake.
        if (vue != nullptr) *vue = fausse.get();
        return fausse;
    };
    return s;
}

// Plays the user in the next command palette: `geste` picks an entry.
void cmdDansLaPalette(std::function<void(CommandPalette*)> geste) {
    // Must be called before the palette is opened, because opening it blocks the test until it
    // closes. The timer then fires inside the palette's own event loop, looking every 5 ms for a
    // visible palette on top.
    auto* minuterie = new QTimer;
    minuterie->setInterval(5);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, geste] {
        auto* palette = qobject_cast<CommandPalette*>(QApplication::activeModalWidget());
        if (palette == nullptr || !palette->isVisible()) return;
        // Stopped before the gesture runs, since events handled during it could otherwise fire the
        // timer again and play it twice. The timer is inside its own signal here, so it is deleted
        // later rather than at once.
        minuterie->stop();
        minuterie->deleteLater();
        geste(palette);
        // A gesture that leaves the palette open would keep the test blocked in it.
        if (palette->isVisible()) palette->reject();
    });
    minuterie->start();
}

// The parent owns the action, but the window only lists it after addAction or addActions, which
// several tests rely on.
QAction* cmdAction(QWidget* parent, const QString& texte, const QString& touche = QString()) {
    auto* a = new QAction(texte, parent);
    if (!touche.isEmpty()) a->setShortcut(QKeySequence(touche));
    return a;
}

class CommandesTest : public ::testing::Test {
protected:
    // Stored shortcuts are read when a window is constructed, so the store is emptied before each
    // test. The flag is written after clear(), which would erase it.
    void SetUp() override {
        commandesApplication();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(CommandesTest, RegisteredIdsFollowMenusWindowActionsTabsAndSpeedEdit) {
    MainWindow f;
    // Menus of their own, beside whatever menus the window has.
    QMenu* fichier = f.menuBar()->addMenu(QStringLiteral("&Essais"));
    QAction* nouveau = fichier->addAction(QStringLiteral("Nouveau catalogue"));
    nouveau->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    fichier->addSeparator();
    // Two entries with the same text would get the same id; the second one receives the suffix
    // "-2".
    QAction* doublon1 = fichier->addAction(QStringLiteral("Doublon"));
    QAction* doublon2 = fichier->addAction(QStringLiteral("Doublon"));
    // The sub-menu's title does not enter the id: "Nouvelle session…" becomes
    // essais.nouvelle-session, after the top-level menu.
    QMenu* sessions = fichier->addMenu(QStringLiteral("Sessions"));
    QAction* session = sessions->addAction(QStringLiteral("Nouvelle session…"));
    QMenu* recents = f.menuCataloguesRecents();
    // The window's own recents menu is placed under the test's menu, where walking the menus would
    // reach it. Its entry must still not become a command.
    fichier->addMenu(recents);
    QAction* recent = recents->addAction(QStringLiteral("/photos/ancien.vtcat"));
    QMenu* espaces = new QMenu(QStringLiteral("Espaces de travail"), &f);
    fichier->addMenu(espaces);
    // Makes this the window's workspaces menu, whose entries are left out in the same way as the
    // recents.
    CmdT::menuEspaces(f, espaces);
    QAction* espace = espaces->addAction(QStringLiteral("Atelier"));
    // Shows how an id is formed: accents are dropped, the apostrophe and the spaces become hyphens
    // and the final ellipsis disappears, giving reglages-d-essai.copier-les-reglages. The category
    // keeps the title as written.
    f.menuBar()->addMenu(QStringLiteral("Réglages d’essai"))->addAction(QStringLiteral("Copier les réglages…"));
    // Nothing is left of this title without its ampersand and spaces, so the id falls back to the
    // prefix "menu" and the category to "Menu".
    f.menuBar()->addMenu(QStringLiteral(" & "))->addAction(QStringLiteral("Sans titre"));

    // An action whose text is only an ampersand has no name to build an id from.
    QAction* esperluette = cmdAction(&f, QStringLiteral("&"));
    f.addAction(esperluette);
    // The window-wide "Comparer" (C) and "Retouche" (Ctrl+2).
    QAction* comparer = CmdT::vue(f, 2);
    QAction* retouche = CmdT::retouche(f);
    ASSERT_NE(comparer, nullptr);
    ASSERT_NE(retouche, nullptr);
    // The develop view's own tab action.
    auto* onglet = f.pileDePages()->widget(MainWindow::PageDeveloppement)->findChild<QAction*>(
        QStringLiteral("actionOngletStandard"));
    ASSERT_NE(onglet, nullptr);

    // The constructor registered its commands before the test's menus existed. A new registry lets
    // the registration run over the present state without meeting the earlier ids.
    CommandRegistry* r = CmdT::nouveauRegistre(f);
    f.menus().registerBuiltinCommands();

    // A null action means that only the id and the category are checked, for entries the test
    // holds no pointer to.
    struct Attendu {
        const char* id;
        QAction* action;
        const char* categorie;
    };
    const Attendu attendus[] = {
        {"essais.nouveau-catalogue", nouveau, "Essais"},
        {"essais.doublon", doublon1, "Essais"},
        {"essais.doublon-2", doublon2, "Essais"},
        {"essais.nouvelle-session", session, "Essais"},
        {"reglages-d-essai.copier-les-reglages", nullptr, "Réglages d’essai"},
        {"menu.sans-titre", nullptr, "Menu"},
        {"bibliotheque.comparer-deux-photos", comparer, "Bibliothèque"},
        {"bibliotheque.mode-details", retouche, "Bibliothèque"},
        {"bibliotheque.pivoter-a-gauche", nullptr, "Bibliothèque"},
        {"bibliotheque.palette-de-commandes", nullptr, "Bibliothèque"},
        {"bibliotheque.drapeau-selectionnee", nullptr, "Bibliothèque"},
        {"edition.onglet-standard", onglet, "Édition"},
    };
    for (const Attendu& a : attendus) {
        SCOPED_TRACE(a.id);
        const CommandRegistry::Command* c = r->find(QString::fromUtf8(a.id));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->category, QString::fromUtf8(a.categorie));
        if (a.action != nullptr) EXPECT_EQ(c->action, a.action);
    }
    // The shortcut an action carries when it is registered becomes the command's default.
    EXPECT_EQ(r->find(QStringLiteral("essais.nouveau-catalogue"))->defaultShortcut,
              QKeySequence(QStringLiteral("Ctrl+N")));
    // Ids in menu order, then the window's.
    QStringList ordre;
    for (const CommandRegistry::Command& c : r->commands()) ordre << c.id;
    // indexOf gives -1 for an absent id, which would pass as "before"; the table above has already
    // shown that these ids exist.
    EXPECT_LT(ordre.indexOf(QStringLiteral("essais.doublon")), ordre.indexOf(QStringLiteral("essais.doublon-2")));
    EXPECT_LT(ordre.indexOf(QStringLiteral("menu.sans-titre")),
              ordre.indexOf(QStringLiteral("bibliotheque.comparer-deux-photos")));
    // Registered once; run-time sub-menus and text-less actions are not commands.
    EXPECT_EQ(r->find(QStringLiteral("bibliotheque.comparer")), nullptr);
    EXPECT_EQ(r->find(QStringLiteral("bibliotheque.retouche")), nullptr);
    for (const CommandRegistry::Command& c : r->commands()) {
        EXPECT_NE(c.action, recent) << c.id.toStdString();
        EXPECT_NE(c.action, espace) << c.id.toStdString();
        EXPECT_NE(c.action, esperluette) << c.id.toStdString();
        // An id ending in a dot would be a category followed by an empty name.
        EXPECT_FALSE(c.id.endsWith(QLatin1Char('.'))) << c.id.toStdString();
    }
    // The four speed-edit commands close the list, in order.
    ASSERT_GE(r->commands().size(), 4);
    const struct {
        const char* id;
        const char* libelle;
        const char* reglage;
        Qt::Key touche;
    } vitesses[] = {{"speededit.exposition", "Exposition", "exposure", Qt::Key_E},
                    {"speededit.contraste", "Contraste", "contrast", Qt::Key_C},
                    {"speededit.saturation", "Saturation", "saturation", Qt::Key_S},
                    {"speededit.temperature", "Température", "temperature", Qt::Key_T}};
    for (int i = 0; i < 4; ++i) {
        // With 10 commands this reads indices 6 to 9, in the order of the table.
        const CommandRegistry::Command& c = r->commands().at(r->commands().size() - 4 + i);
        SCOPED_TRACE(vitesses[i].id);
        EXPECT_EQ(c.id, QString::fromUtf8(vitesses[i].id));
        EXPECT_EQ(c.label, QString::fromUtf8(vitesses[i].libelle));
        // The id, the label and the setting's key are three separate names: speededit.exposition
        // is shown as "Exposition" and adjusts "exposure".
        EXPECT_EQ(c.paramId, QString::fromUtf8(vitesses[i].reglage));
        EXPECT_EQ(c.shortcut, QKeySequence(vitesses[i].touche));
        EXPECT_EQ(c.kind, 1);
    }
}

// The window's own menus, once they are built.
TEST_F(CommandesTest, TheWindowsMenusGiveTheirEntriesIdsUnderTheTopLevelTitle) {
    MainWindow f;
    if (f.menuBar()->actions().isEmpty()) GTEST_SKIP() << "no menus in this build";
    const CommandRegistry* r = f.registreCommandes();
    const struct {
        const char* id;
        const char* texte;
        const char* categorie;
    } cas[] = {{"fichier.nouveau-catalogue", "Nouveau catalogue…", "Fichier"},
               {"fichier.nouvelle-session", "Nouvelle session…", "Fichier"},  // from the "Sessions" sub-menu
               {"photo.copier-les-reglages", "Copier les réglages…", "Photo"},
               {"metadonnees.carte", "Carte…", "Métadonnées"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        const CommandRegistry::Command* commande = r->find(QString::fromUtf8(c.id));
        ASSERT_NE(commande, nullptr);
        EXPECT_EQ(commande->category, QString::fromUtf8(c.categorie));
        ASSERT_NE(commande->action, nullptr);
        // chopped(1) removes the final ellipsis from the expected text, so only the words before
        // it are compared. text() returns a copy, so removing the ampersands does not alter the
        // action.
        EXPECT_TRUE(commande->action->text().remove(QLatin1Char('&')).startsWith(
            QString::fromUtf8(c.texte).chopped(1)))
            << commande->action->text().toStdString();
    }
    // Every registered action is in the palette's list; the entries of the
    // recents and workspaces sub-menus are not commands.
    const QList<QAction*> palette = f.menus().collectCommands();
    QList<QAction*> changeantes = f.menuCataloguesRecents()->actions();
    // The workspaces menu may be absent, in which case only the recents are checked.
    if (QMenu* espaces = CmdT::menuEspaces(f)) changeantes += espaces->actions();
    for (const CommandRegistry::Command& c : r->commands()) {
        // Commands without an action, and the develop view's tabs under "edition.", are not
        // expected in the collected list.
        if (c.action == nullptr || c.id.startsWith(QLatin1String("edition."))) continue;
        EXPECT_TRUE(palette.contains(c.action)) << c.id.toStdString();
        EXPECT_FALSE(changeantes.contains(c.action)) << c.id.toStdString();
    }
}

TEST_F(CommandesTest, ConstructionRegistersAndLoadsTheRegistrysOverrides) {
    // The registry's own "raccourcis/<id>" keys reach the registered actions
    // at construction.
    QSettings().setValue(QStringLiteral("raccourcis/bibliotheque.pivoter-a-gauche"), QStringLiteral("Ctrl+Alt+L"));
    MainWindow f;
    CommandRegistry* r = f.registreCommandes();
    const CommandRegistry::Command* c = r->find(QStringLiteral("bibliotheque.pivoter-a-gauche"));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->action, nullptr);
    EXPECT_EQ(c->action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    // The override changes the action's shortcut but not the default, so the built-in key stays
    // known.
    EXPECT_EQ(c->defaultShortcut, QKeySequence(QStringLiteral("Ctrl+Shift+Left")));
    EXPECT_NE(r->find(QStringLiteral("speededit.temperature")), nullptr);
    ASSERT_NE(CmdT::vitesse(f), nullptr);
    EXPECT_FALSE(CmdT::vitesse(f)->contextActive());  // no develop view
}

TEST_F(CommandesTest, CollectCommandsTakesWindowActionsThenMenusDepthFirstOnce) {
    MainWindow f;
    QAction* fenetre1 = cmdAction(&f, QStringLiteral("Fenêtre un"));
    QAction* partagee = cmdAction(&f, QStringLiteral("Partagée"));
    // `partagee` is reachable twice, here and through the menu below. It is kept once, at its
    // first place.
    f.addActions({fenetre1, partagee});
    QMenu* m = f.menuBar()->addMenu(QStringLiteral("Photo"));
    QAction* m1 = m->addAction(QStringLiteral("Menu un"));
    m->addSeparator();
    QMenu* sous = m->addMenu(QStringLiteral("Sous-menu"));
    QAction* s1 = sous->addAction(QStringLiteral("Sous un"));
    m->addAction(partagee);
    QAction* m2 = m->addAction(QStringLiteral("Menu deux"));

    const QList<QAction*> toutes = f.menus().collectCommands();
    QList<QAction*> notres;
    for (QAction* a : toutes) {
        EXPECT_FALSE(a->isSeparator());
        // The entry that opens a sub-menu is not a command; only the actions inside it are. This
        // holds for the window's own menus as well as the test's.
        EXPECT_EQ(a->menu(), nullptr) << a->text().toStdString();
        if (a == fenetre1 || a == partagee || a == m1 || a == s1 || a == m2) notres << a;
    }
    // The sub-menu is entered where it stands, so "Sous un" comes between "Menu un" and "Menu
    // deux".
    EXPECT_EQ(notres, (QList<QAction*>{fenetre1, partagee, m1, s1, m2}));
    EXPECT_EQ(toutes.count(partagee), 1);
    // Window actions come before every menu entry.
    EXPECT_LT(toutes.indexOf(partagee), toutes.indexOf(m1));
}

TEST_F(CommandesTest, PaletteRunsEnabledActionsOnlyAndOpensSettingsThroughDetails) {
    QTemporaryDir dossier;
    // Declared before the window, so the journal is still there when the fake is destroyed with
    // it.
    QStringList appels;
    MainWindow f(cmdAvecVue(&appels));
    int alpha = 0;
    int beta = 0;
    QAction* a = cmdAction(&f, QStringLiteral("Alpha essai"));
    QAction* b = cmdAction(&f, QStringLiteral("Beta essai"));
    QObject::connect(a, &QAction::triggered, &f, [&] { ++alpha; });
    QObject::connect(b, &QAction::triggered, &f, [&] { ++beta; });
    f.addActions({a, b});

    cmdDansLaPalette([](CommandPalette* p) {
        // The palette mixes actions with settings and speed-edit commands, and the suffix in the
        // label tells the latter two apart.
        EXPECT_TRUE(p->visibleLabels().contains(QStringLiteral("Clarté (réglage)")));
        EXPECT_TRUE(p->visibleLabels().contains(QStringLiteral("Exposition (Édition rapide)")));
        EXPECT_TRUE(p->chooseByLabel(QStringLiteral("Alpha essai")));
    });
    // Returns only once the palette has closed, so the result can be checked on the next line.
    f.menus().openCommandPalette();
    EXPECT_EQ(alpha, 1);

    // Disabled after the list was made: activation still respects it.
    cmdDansLaPalette([b](CommandPalette* p) {
        // The palette is already showing its list, so choosing the entry still succeeds; the
        // disabled action just does not trigger and beta stays 0.
        b->setEnabled(false);
        EXPECT_TRUE(p->chooseByLabel(QStringLiteral("Beta essai")));
    });
    f.menus().openCommandPalette();
    EXPECT_EQ(beta, 0);

    // Cancelled: nothing runs.
    cmdDansLaPalette([](CommandPalette* p) { p->reject(); });
    f.menus().openCommandPalette();
    EXPECT_EQ(alpha, 1);

    // A setting chosen from the grid opens the current photo in Details, then its section.
    const QString chemin = dossier.filePath(QStringLiteral("c.vtcat"));
    {
        std::string erreur;
        // The catalogue lives in an inner scope, so this handle is released before the window
        // opens the same file.
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(3, 0, dossier.path().toStdString() + "/p", 7),
                                      &erreur)
                        .ok);
    }
    ASSERT_TRUE(f.openCatalogPath(chemin));
    // The rows arrive through the event loop, so the test waits for the three photos instead of
    // reading the model straight after opening.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 3; }, 10000));
    // Starts from the grid, so that the page reached below can only come from the chosen setting.
    f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    cmdDansLaPalette([](CommandPalette* p) { EXPECT_TRUE(p->chooseByLabel(QStringLiteral("Clarté (réglage)"))); });
    f.menus().openCommandPalette();
    EXPECT_EQ(f.pileDePages()->currentIndex(), MainWindow::PageDeveloppement);
    // Compares the whole journal: the section was opened once, and nothing else was asked of the
    // develop view.
    EXPECT_EQ(appels, QStringList{QStringLiteral("reglage presence-clarte")});

    // A develop tab picked while the grid shows brings the photo into Details.
    auto* onglet =
        f.pileDePages()->widget(MainWindow::PageDeveloppement)->findChild<QAction*>(QStringLiteral("actionOngletIA"));
    ASSERT_NE(onglet, nullptr);
    // Registers again into an empty registry, so that the tab is found under its id whatever was
    // registered earlier.
    CommandRegistry* r = CmdT::nouveauRegistre(f);
    f.menus().registerBuiltinCommands();
    ASSERT_NE(r->find(QStringLiteral("edition.onglet-ia")), nullptr);
    // Back to the grid first; the page is already Details after the setting above, and the trigger
    // would prove nothing.
    f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    onglet->trigger();
    EXPECT_EQ(f.pileDePages()->currentIndex(), MainWindow::PageDeveloppement);
}

TEST_F(CommandesTest, CtrlKOpensThePaletteOverTheWindowsCommands) {
    MainWindow f;
    f.show();
    QApplication::setActiveWindow(&f);
    // The window must be active for Ctrl+K to be taken as its shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QStringList vus;
    // Only copies the labels and closes; they are checked after the palette is gone. The key press
    // below does not return before that, so `vus` is filled by then.
    cmdDansLaPalette([&](CommandPalette* p) {
        vus = p->visibleLabels();
        p->reject();
    });
    QTest::keyClick(&f, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(vus.contains(QStringLiteral("Mode Grille")));
    EXPECT_TRUE(vus.contains(QStringLiteral("Température (Édition rapide)")));
    EXPECT_TRUE(vus.contains(QStringLiteral("Courbe (réglage)")));
}

TEST_F(CommandesTest, SettingFromThePaletteWithoutAPhotoOpensNothing) {
    QStringList appels;
    MainWindow f(cmdAvecVue(&appels));
    // Called directly, without the palette. The page must not change and the section must not be
    // requested, as there is no photo to show it on.
    f.menus().ouvrirReglageDepuisPalette(QStringLiteral("courbe"));  // no catalogue: Details cannot open
    EXPECT_NE(f.pileDePages()->currentIndex(), MainWindow::PageDeveloppement);
    EXPECT_TRUE(appels.isEmpty());
}

TEST_F(CommandesTest, SpeedEditArmedFromThePaletteDragsThenCommitsOnRelease) {
    QStringList appels;
    FausseVueDeveloppement* vue = nullptr;
    MainWindow f(cmdAvecVue(&appels, &vue));
    // This call runs the factory, which fills `vue`; before it the pointer is still null.
    f.vueDeveloppement();  // built on first need
    ASSERT_NE(vue, nullptr);

    // Outside Details: the explanation, nothing armed.
    f.menus().armSpeedEditCommand(QStringLiteral("speededit.exposition"));
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Speed Edit, Exposition s'utilise dans la vue Détails, sur une photo "
                                           "ouverte\u00a0: maintenez E et glissez horizontalement"));
    EXPECT_FALSE(CmdT::vitesse(f)->dragging());
    // No photo open on the develop page: the same.
    f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
    vue->photo = false;
    // A marker text replaces the previous message, so the next check cannot pass on an old one.
    f.zoneEtat().updateStatus(QStringLiteral("-"));
    f.menus().armSpeedEditCommand(QStringLiteral("speededit.contraste"));
    EXPECT_TRUE(CmdT::bulle(f).startsWith(QStringLiteral("Speed Edit, Contraste s'utilise dans la vue Détails")));
    // An unknown id: nothing, no message.
    f.zoneEtat().updateStatus(QStringLiteral("-"));
    // The marker has to survive: an unknown id returns without touching the status.
    f.menus().armSpeedEditCommand(QStringLiteral("speededit.inconnu"));
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("-"));

    // A photo in Details: armed from the palette.
    vue->photo = true;
    // Arming takes the cursor's position as the start of the drag, so it is read before the
    // palette opens and the movement is counted from it.
    const int x0 = QCursor::pos().x();
    cmdDansLaPalette(
        [](CommandPalette* p) { EXPECT_TRUE(p->chooseByLabel(QStringLiteral("Exposition (Édition rapide)"))); });
    f.menus().openCommandPalette();
    EXPECT_EQ(CmdT::bulle(f),
              QStringLiteral("Speed Edit, Exposition armé\u00a0: glissez horizontalement, puis relâchez E pour valider"));
    ASSERT_TRUE(CmdT::vitesse(f)->dragging());
    // Ten pixels to the right give 0.05 on exposure, that is 0.005 a pixel. The value is sent as
    // temporary and the status marks it as still to be confirmed.
    CmdT::vitesse(f)->mouseMovedTo(x0 + 10);
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Speed Edit, Exposition\u00a0: Δ 0.05 (à valider)"));
    // The command was armed without a key press, yet the release of its key, E, is what ends the
    // drag.
    QTest::keyRelease(&f, Qt::Key_E);
    EXPECT_FALSE(CmdT::vitesse(f)->dragging());
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Speed Edit, Exposition\u00a0: Δ 0.05"));
    // One temporary step, then the same value as final. Arming alone sends nothing to the develop
    // view.
    EXPECT_EQ(appels, (QStringList{QStringLiteral("nudge exposure 0.050 temp"),
                                   QStringLiteral("nudge exposure 0.050 final")}));
}

// The status names the setting as the interface does (the registry's
// translated label), never by its key.
TEST_F(CommandesTest, SpeedEditStatusTexts) {
    MainWindow f;
    // The delta is rounded to two decimals, so 0.004999 reads 0.00, and a minus sign is kept. The
    // "(à valider)" ending appears only while the change is not final.
    const struct {
        const char* reglage;
        double delta;
        bool final;
        const char* texte;
    } cas[] = {
        {"exposure", 0.004999, false, "Speed Edit, Exposition\u00a0: Δ 0.00 (à valider)"},
        {"contrast", -12.5, false, "Speed Edit, Contraste\u00a0: Δ -12.50 (à valider)"},
        {"saturation", -0.25, true, "Speed Edit, Saturation\u00a0: Δ -0.25"},
        {"temperature", 7.0, true, "Speed Edit, Température\u00a0: Δ 7.00"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        // Called directly, so the texts are tested without a drag or an open photo.
        f.menus().applySpeedEditAdjustment(QString::fromUtf8(c.reglage), c.delta, c.final);
        EXPECT_EQ(CmdT::bulle(f), QString::fromUtf8(c.texte));
    }
}

TEST_F(CommandesTest, ShortcutEditorOpensOverTheWindowsRegistry) {
    MainWindow f;
    // Stays at -1 if the dialog is never found, which tells that case from a dialog with no rows
    // (0).
    int lignes = -1;
    QWidget* parent = nullptr;
    // Queued before the editor opens, because openShortcutEditor blocks. The timer fires in the
    // dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<ShortcutEditorDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        parent = d->parentWidget();
        lignes = 0;
        auto* arbre = d->findChild<QTreeWidget*>();
        // Only rows that carry a command id are counted; the others, without one, would make the
        // total larger than the registry.
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (!(*it)->data(0, ShortcutEditorDialog::kRoleId).toString().isEmpty()) ++lignes;
        // Closes the dialog, which lets openShortcutEditor return to the checks below.
        d->reject();
    });
    f.menus().openShortcutEditor();
    EXPECT_EQ(parent, &f);
    EXPECT_EQ(lignes, f.registreCommandes()->commands().size());
}

// ---- undo and redo

TEST(RoutageGestes, LargerGestureNumberGoesFirstAndAPendingLocalChangeBeforeAll) {
    // `d` is the develop view's gesture number and `l` that of the batches, 0 meaning none. With 5
    // against 6 the batch goes first, with 7 against 6 the develop view does; a pending local
    // change wins even against 9.
    const struct {
        qint64 d;
        bool local;
        qint64 l;
        CibleGeste annuler;
    } cas[] = {
        {0, false, 0, CibleGeste::Aucune},        {5, false, 0, CibleGeste::Developpement},
        {0, false, 6, CibleGeste::Lots},          {7, false, 6, CibleGeste::Developpement},
        {5, false, 6, CibleGeste::Lots},          {0, true, 0, CibleGeste::Developpement},
        {5, true, 9, CibleGeste::Developpement},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.local << " " << c.l);
        EXPECT_EQ(cibleAnnulation(c.d, c.local, c.l), c.annuler);
        // Redo has no notion of a pending local change, so those rows are skipped. For the others
        // it picks the same side as undo, by the larger number.
        if (!c.local) EXPECT_EQ(cibleRetablissement(c.d, c.l), c.annuler);
    }
}

TEST_F(CommandesTest, UndoAndRedoReachTheDevelopHistoryOnlyOnTheDevelopPage) {
    QStringList appels;
    FausseVueDeveloppement* vue = nullptr;
    MainWindow f(cmdAvecVue(&appels, &vue));
    f.vueDeveloppement();  // built on first need
    ASSERT_NE(vue, nullptr);
    // With no photo and no catalogue there is nothing to undo on either side.
    vue->photo = false;
    // Nothing anywhere: the status text is kept, the bubble stays hidden.
    f.menus().annuler();
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Rien à annuler"));
    f.menus().retablir();
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Rien à rétablir"));

    vue->photo = true;
    // Undo and redo have separate numbers; either one above 0 is enough for the view to be chosen,
    // as no batch competes here.
    vue->annulable = 5;
    vue->retablissable = 4;
    // Develop view hidden: its numbers do not count.
    f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    f.menus().annuler();
    f.menus().retablir();
    EXPECT_TRUE(appels.isEmpty());
    // The message comes from the last call, retablir. With the develop view left out, both calls
    // find nothing, as they did without a photo.
    EXPECT_EQ(CmdT::bulle(f), QStringLiteral("Rien à rétablir"));

    f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
    f.menus().annuler();
    f.menus().retablir();
    EXPECT_EQ(appels, (QStringList{QStringLiteral("undo"), QStringLiteral("redo")}));
    // Emptied so that the last check sees only the call made after it.
    appels.clear();
    // A pending local change is undone by the view even with nothing numbered.
    vue->annulable = 0;
    // With the number back at 0, only the local flag can lead to the view: the case 0, true, 0 of
    // the routing table.
    vue->local = true;
    f.menus().annuler();
    EXPECT_EQ(appels, QStringList{QStringLiteral("undo")});
}

} // namespace
} // namespace vantorel

// The window's menus offscreen: the trees after grouping (order, separators,
// sub-menus), the sub-menus relaying their parent's opening, shortcuts,
// object names and enabled states, the grouping and cleanup helpers, and the
// ARL_PREUVE_MENUS listing printed by the program.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "tests/support/chemin_construction.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

QApplication& menusApplication() { return testsfenetre::application(); }

// The menu labels are compared as exact text, accents and typography included: "Organisation de
// l’espace" has a curly apostrophe while "Densité de l'interface" has a straight one. A label
// typed with the other apostrophe simply fails to match.
QString menusTexte(const char* utf8) { return QString::fromUtf8(utf8); }

// One line per entry: its text, "—" for a separator, a sub-menu's title
// followed by " >" and its entries indented (the recents, workspaces and sort
// sub-menus, filled at run time, are not descended into).
void menusArbre(const QMenu* menu, const QString& retrait, QStringList* lignes) {
    for (const QAction* a : menu->actions()) {
        // Each action gives exactly one line at its own level, so the list keeps the menu's order
        // and doubled separators stay visible as two "—" lines.
        if (a->isSeparator()) {
            *lignes << retrait + QStringLiteral("—");
        } else if (a->menu() != nullptr) {
            *lignes << retrait + a->text() + QStringLiteral(" >");
            // The title line is already written when the descent is decided, so the three skipped
            // sub-menus still show up as, for example, "Trier par >" with nothing below. The test
            // goes by text at whatever depth: "Espaces de travail" is skipped inside "Organisation
            // de l’espace", whereas "Densité de l'interface" beside it is descended into.
            const QString t = a->text();
            if (t != menusTexte("Ouvrir un catalogue récent") && t != menusTexte("Espaces de travail") &&
                t != menusTexte("Trier par"))
                menusArbre(a->menu(), retrait + QStringLiteral("  "), lignes);
        } else {
            *lignes << retrait + a->text();
        }
    }
}

// Looks only at the bar's own level and returns the first menu whose title matches exactly, or
// nullptr when there is none.
QMenu* menusDeBarre(MainWindow& f, const char* titre) {
    for (QAction* a : f.menuBar()->actions())
        if (a->menu() != nullptr && a->text() == menusTexte(titre)) return a->menu();
    return nullptr;
}

// The entry at the end of a path of texts, from the menu bar down.
QAction* menusEntree(MainWindow& f, std::initializer_list<const char*> chemin) {
    // Points at the list searched for the next text: first the bar's entries, then those of the
    // menu just found. For {"Photo", "Auto"} it is the bar, then Photo's entries, and the result
    // is the action that opens Auto, not the QMenu itself.
    const QList<QAction*>* niveau = nullptr;
    QList<QAction*> barre = f.menuBar()->actions();
    niveau = &barre;
    QAction* trouve = nullptr;
    // Lives outside the loop because niveau still points at it on the next turn; declared inside,
    // it would be destroyed before being searched.
    QList<QAction*> suivant;
    for (const char* texte : chemin) {
        // Reset for each text, so that a match from the level above cannot pass for a match at
        // this one.
        trouve = nullptr;
        // The search does not stop at the first match: with two entries of the same text at one
        // level, the last one is returned.
        for (QAction* a : *niveau)
            if (a->text() == menusTexte(texte)) trouve = a;
        if (trouve == nullptr) return nullptr;
        // Overwrites the list niveau may be pointing at, which is fine here since the search over
        // it has ended. A plain entry gives an empty list, so a path that goes on past it ends in
        // nullptr on the next turn.
        suivant = trouve->menu() != nullptr ? trouve->menu()->actions() : QList<QAction*>();
        niveau = &suivant;
    }
    // An empty path also gives nullptr, the loop never having run.
    return trouve;
}

// Gives each test an application and cleared settings, then clears them again afterwards, so that
// what one test's window stores does not change the start state another test expects.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first: widgets need a live QApplication, and QSettings() without arguments takes
        // its location from the application's identity.
        menusApplication();
        QSettings().clear();
        // Written after clear(), which would erase it, and before the test body builds its
        // MainWindow.
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    }
    // Runs even when a fatal assertion has cut the test body short, so a failed test leaves no
    // settings behind either.
    void TearDown() override { QSettings().clear(); }
};

TEST_F(MenusTest, MenuTreesAfterGrouping) {
    MainWindow f;
    QStringList titres;
    for (QAction* a : f.menuBar()->actions()) titres << a->text();
    // Off macOS an Edit menu holds what the application menu holds there.
    EXPECT_EQ(titres, QStringList({QStringLiteral("Fichier"), menusTexte("Édition"), QStringLiteral("Affichage"),
                                   QStringLiteral("Photo"), menusTexte("Métadonnées"), QStringLiteral("Aide")}));

    // The expected lines follow the format of menusArbre: two spaces per level below the menu, "
    // >" after a sub-menu's title, "—" for a separator. "    Compacte" has four spaces because it
    // sits in Densité de l'interface, itself inside Organisation de l’espace.
    struct Cas {
        const char* menu;
        std::vector<const char*> lignes;
    } cas[] = {
        {"Fichier",
         {"Importer des photos…", "Importer une LUT .cube…", "Capture connectée…", "Dossiers surveillés…", "—",
          "Extensions…", "—", "Ouvrir un catalogue récent >", "—", "Catalogues >",
          "  Nouveau catalogue", "  Ouvrir un catalogue…", "  Importer un catalogue Lightroom…",
          "  Synchroniser le catalogue…", "Sessions >", "  Nouvelle session…", "  Ouvrir une session…",
          "  Importer la session dans le catalogue maître…", "Maintenance >", "  Reconnecter un dossier…",
          "  Réparer le catalogue…", "  Nettoyer les données inutilisées…", "—", "Quitter"}},
        {"Édition", {"Annuler", "Rétablir", "—", "Préférences…"}},
        {"Affichage",
         {"Revenir à la Bibliothèque", "—", "Empiler RAW + JPEG", "—", "Trier par >", "—",
          "Masque de mise au point", "Épreuvage écran", "Réglages d’épreuvage…", "—", "Plein écran", "—",
          "Organisation de l’espace >", "  Seconde fenêtre", "  Déplacer la seconde fenêtre sur l'écran suivant",
          "  Personnaliser le panneau d'édition…", "  Espaces de travail >", "  Densité de l'interface >",
          "    Compacte", "    Normale", "    Confortable", "  Raccourcis clavier…"}},
        {"Photo",
         {"Rechercher les doublons…", "Retirer du catalogue…", "—", "Réglages >",
          "  Copier les réglages…", "  Coller les réglages", "  Coller les réglages de la photo précédente",
          "  Créer une copie virtuelle", "  Enregistrer comme réglages par défaut de l'appareil…",
          "  Synchronisation automatique de la sélection", "  Développement rapide…", "  Corriger la base",
          "  Mettre à jour le rendu (version 9)", "  Moderniser les retouches", "Auto >",
          "  Recadrage automatique…", "  Retouche auto…", "Fusion >", "  Fusionner en HDR…",
          "  Fusionner les séries HDR…", "  Assembler en panorama…", "  Fusion de mise au point…",
          "  Cadre de référence (LCC)…", "Avant/Après >", "  Copier l'état courant vers Avant",
          "  Utiliser comme référence Avant (vue Détails)", "  Permuter Avant/Après", "Livraison >", "  Exporter…",
          "  Modifier dans une autre application…", "  Choisir l'application d'édition externe…", "  Galerie web…",
          "  Rouvrir un ensemble publié…", "  Planche-contact PDF…", "  Imprimer…", "  Livre photo…",
          "  Diaporama…", "  Envoyer cette photo à Ardelune…"}},
        {"Métadonnées",
         {"Écrire les sidecars XMP de la sélection", "Libellé couleur >", "  Rouge", "  Jaune", "  Vert", "  Bleu",
          "  Violet", "  —", "  Aucun", "—", "Synchroniser une trace GPX…",
          "Carte…", "Supprimer les coordonnées GPS"}},
        {"Aide",
         {"Rechercher les mises à jour…", "Rapports de diagnostic…", "—", "À propos de Ardelune Studio",
          "Bien démarrer…"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.menu);
        QMenu* menu = menusDeBarre(f, c.menu);
        // Fatal, because menusArbre goes through the pointer without checking it.
        ASSERT_NE(menu, nullptr);
        QStringList attendu;
        for (const char* l : c.lignes) attendu << menusTexte(l);
        QStringList lignes;
        menusArbre(menu, QString(), &lignes);
        // Whole lists are compared, so an entry that is missing, added, renamed or moved fails the
        // case. The message prints the actual tree, one entry per line, ready to be set against
        // the table.
        EXPECT_EQ(lignes, attendu) << lignes.join(QLatin1Char('\n')).toStdString();
    }

    // Sub-menus made by the grouping show their tooltips and keep their place
    // in every menu bar; the flat Fichier and Affichage menus do not show
    // tooltips, Photo does.
    for (QAction* titre : f.menuBar()->actions())
        for (QAction* a : titre->menu()->actions())
            if (a->menu() != nullptr && a->menuRole() == QAction::NoRole) {
                SCOPED_TRACE(a->text().toStdString());
                // A QMenu hides its tooltips by default, so this holds only where the property was
                // switched on. The NoRole condition picks the sub-menus concerned: the recents
                // sub-menu, whose role is TextHeuristicRole, is left out.
                EXPECT_TRUE(a->menu()->toolTipsVisible());
            }
    EXPECT_FALSE(menusDeBarre(f, "Fichier")->toolTipsVisible());
    EXPECT_FALSE(menusDeBarre(f, "Affichage")->toolTipsVisible());
    EXPECT_TRUE(menusDeBarre(f, "Photo")->toolTipsVisible());
    // The first path spells out its type so that the compiler can deduce the element type of the
    // outer list; the bare braces after it could not supply it.
    for (auto chemin : {std::initializer_list<const char*>{"Fichier", "Catalogues"}, {"Fichier", "Maintenance"},
                        {"Affichage", "Organisation de l’espace"}, {"Photo", "Réglages"}, {"Photo", "Livraison"}})
        EXPECT_EQ(menusEntree(f, chemin)->menuRole(), QAction::NoRole);
    // These four entries need an explicit role: on macOS Qt uses it to move them into the
    // application menu, and without one it would go by the entry's text.
    EXPECT_EQ(menusEntree(f, {"Édition", "Préférences…"})->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(menusEntree(f, {"Fichier", "Quitter"})->menuRole(), QAction::QuitRole);
    EXPECT_EQ(menusEntree(f, {"Aide", "Rechercher les mises à jour…"})->menuRole(), QAction::ApplicationSpecificRole);
    EXPECT_EQ(menusEntree(f, {"Aide", "À propos de Ardelune Studio"})->menuRole(), QAction::AboutRole);
}

// Opens each sub-menu directly, without its parent ever being shown, and counts the parent's
// aboutToShow. Code that refreshes entries when the parent opens thus still runs for entries now
// living in the sub-menu.
TEST_F(MenusTest, SubMenusRelayTheirParentsOpening) {
    MainWindow f;
    struct Cas {
        const char* menu;
        const char* sousMenu;
    } cas[] = {{"Fichier", "Catalogues"},   {"Fichier", "Sessions"},      {"Fichier", "Maintenance"},
               {"Affichage", "Organisation de l’espace"}, {"Photo", "Réglages"}, {"Photo", "Auto"},
               {"Photo", "Fusion"},         {"Photo", "Avant/Après"},     {"Photo", "Livraison"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sousMenu);
        QMenu* parent = menusDeBarre(f, c.menu);
        QAction* entree = menusEntree(f, {c.menu, c.sousMenu});
        ASSERT_NE(entree, nullptr);
        // Made anew for each pair and before the popup, so the count starts at zero even though
        // Fichier and Photo come back several times in the table.
        QSignalSpy ouverture(parent, &QMenu::aboutToShow);
        // popup() emits aboutToShow before it returns and does not block; exec() would wait for
        // the menu to be closed.
        entree->menu()->popup(QPoint(10, 10));
        // Closed straight away so that the next case does not start with a popup still open.
        entree->menu()->hide();
        // Exactly one: zero would mean the opening is not relayed, two that it is relayed twice
        // and the parent's handlers run twice.
        EXPECT_EQ(ouverture.count(), 1);
    }
    // A sub-menu of a sub-menu relays to its own parent only.
    QSignalSpy organisation(menusEntree(f, {"Affichage", "Organisation de l’espace"})->menu(), &QMenu::aboutToShow);
    QMenu* densite = menusEntree(f, {"Affichage", "Organisation de l’espace", "Densité de l'interface"})->menu();
    densite->popup(QPoint(10, 10));
    densite->hide();
    // Unlike the nine pairs above, this nesting expects no signal: popping up Densité de
    // l'interface leaves the aboutToShow of Organisation de l’espace at zero.
    EXPECT_EQ(organisation.count(), 0);
}

TEST_F(MenusTest, ShortcutsObjectNamesAndEnabledStatesAtStart) {
    MainWindow f;
    // The path members only refer to arrays that live as long as the table itself. Rows may be
    // read by reference as below, but a path kept beyond this function would dangle.
    struct Raccourci {
        std::initializer_list<const char*> chemin;
        // Standard keys such as New, Undo or Print are resolved by Qt for the running platform,
        // the others are spelled out. An empty sequence, as for "Carte…", checks that the entry
        // has no shortcut at all.
        QKeySequence touches;
    } raccourcis[] = {
        {{"Fichier", "Catalogues", "Nouveau catalogue"}, QKeySequence(QKeySequence::New)},
        {{"Fichier", "Catalogues", "Ouvrir un catalogue…"}, QKeySequence(QKeySequence::Open)},
        {{"Fichier", "Importer des photos…"}, QKeySequence(QStringLiteral("Ctrl+Shift+I"))},
        {{"Édition", "Préférences…"}, QKeySequence(QStringLiteral("Ctrl+,"))},
        {{"Fichier", "Quitter"}, QKeySequence(QStringLiteral("Ctrl+Q"))},
        {{"Affichage", "Revenir à la Bibliothèque"}, QKeySequence(Qt::Key_Escape)},
        {{"Affichage", "Masque de mise au point"}, QKeySequence(QStringLiteral("Shift+F"))},
        {{"Affichage", "Plein écran"}, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F)},
        {{"Édition", "Annuler"}, QKeySequence(QKeySequence::Undo)},
        {{"Édition", "Rétablir"}, QKeySequence(QKeySequence::Redo)},
        {{"Photo", "Réglages", "Copier les réglages…"}, QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {{"Photo", "Réglages", "Créer une copie virtuelle"}, QKeySequence(QStringLiteral("Ctrl+'"))},
        {{"Photo", "Réglages", "Coller les réglages"}, QKeySequence(QStringLiteral("Ctrl+Shift+V"))},
        {{"Photo", "Réglages", "Coller les réglages de la photo précédente"}, QKeySequence(QStringLiteral("Ctrl+Alt+V"))},
        {{"Photo", "Avant/Après", "Copier l'état courant vers Avant"}, QKeySequence(QStringLiteral("Ctrl+Alt+B"))},
        {{"Photo", "Avant/Après", "Permuter Avant/Après"}, QKeySequence(QStringLiteral("Ctrl+Alt+Shift+B"))},
        {{"Photo", "Livraison", "Exporter…"}, QKeySequence(QStringLiteral("Ctrl+Shift+E"))},
        {{"Photo", "Livraison", "Modifier dans une autre application…"}, QKeySequence(QStringLiteral("Ctrl+E"))},
        {{"Photo", "Livraison", "Imprimer…"}, QKeySequence(QKeySequence::Print)},
        {{"Photo", "Retirer du catalogue…"}, QKeySequence(QStringLiteral("Ctrl+Backspace"))},
        {{"Métadonnées", "Carte…"}, QKeySequence()},
    };
    for (const Raccourci& r : raccourcis) {
        // The last text of the path names the case in a failure message; this requires a path with
        // at least one text.
        SCOPED_TRACE(*(r.chemin.end() - 1));
        QAction* a = menusEntree(f, r.chemin);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), r.touches) << a->shortcut().toString().toStdString();
    }
    // This is why the table gives "Ctrl+," in letters for Préférences…: the standard key resolves
    // to nothing here, and comparing with it would ask for an empty shortcut.
    EXPECT_TRUE(QKeySequence(QKeySequence::Preferences).isEmpty()) << "no preferences key on this platform";

    // Object names are checked apart from the visible texts, since code that looks an action up by
    // name depends on them. "menuRenduHuit" belongs to the entry that reads "version 9": a new
    // label changes the path in this table, not the name.
    struct Nom {
        std::initializer_list<const char*> chemin;
        const char* objet;
    } noms[] = {
        {{"Édition", "Annuler"}, "menuAnnuler"},
        {{"Édition", "Rétablir"}, "menuRetablir"},
        {{"Photo", "Fusion", "Fusionner les séries HDR…"}, "actionFusionSeriesHdr"},
        {{"Photo", "Fusion", "Fusion de mise au point…"}, "actionFusionMiseAuPoint"},
        {{"Photo", "Réglages", "Corriger la base"}, "menuCorrigerBase"},
        {{"Photo", "Réglages", "Mettre à jour le rendu (version 9)"}, "menuRenduHuit"},
        {{"Photo", "Auto", "Recadrage automatique…"}, "menuRecadrageAuto"},
        {{"Fichier", "Importer une LUT .cube…"}, "fichier.importerLutCube"},
        {{"Affichage", "Épreuvage écran"}, "epreuvageAction"},
        {{"Affichage", "Réglages d’épreuvage…"}, "epreuvageReglagesAction"},
    };
    for (const Nom& n : noms) {
        SCOPED_TRACE(n.objet);
        QAction* a = menusEntree(f, n.chemin);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(n.objet));
    }

    // States of a window just built, before this test has opened any menu. Whatever is set only
    // when a menu opens is therefore not what these rows describe.
    struct Etat {
        std::initializer_list<const char*> chemin;
        bool actif;
    } etats[] = {
        {{"Fichier", "Catalogues", "Nouveau catalogue"}, true},
        {{"Fichier", "Sessions", "Nouvelle session…"}, true},
        {{"Fichier", "Sessions", "Importer la session dans le catalogue maître…"}, false},
        {{"Fichier", "Maintenance", "Réparer le catalogue…"}, true},
        {{"Fichier", "Maintenance", "Reconnecter un dossier…"}, true},
        {{"Édition", "Préférences…"}, true},
        {{"Fichier", "Quitter"}, true},
        {{"Affichage", "Revenir à la Bibliothèque"}, false},
        {{"Affichage", "Organisation de l’espace", "Déplacer la seconde fenêtre sur l'écran suivant"}, false},
        {{"Affichage", "Empiler RAW + JPEG"}, true},
        {{"Affichage", "Masque de mise au point"}, true},
        {{"Affichage", "Épreuvage écran"}, true},
        {{"Affichage", "Réglages d’épreuvage…"}, true},
        {{"Édition", "Annuler"}, true},
        {{"Édition", "Rétablir"}, true},
        {{"Photo", "Réglages", "Copier les réglages…"}, true},
        {{"Photo", "Réglages", "Coller les réglages"}, true},
        {{"Photo", "Réglages", "Coller les réglages de la photo précédente"}, true},
        {{"Photo", "Réglages", "Créer une copie virtuelle"}, true},
        {{"Photo", "Réglages", "Mettre à jour le rendu (version 9)"}, true},
        {{"Photo", "Réglages", "Moderniser les retouches"}, false},
        {{"Photo", "Réglages", "Développement rapide…"}, false},
        {{"Photo", "Réglages", "Corriger la base"}, false},
        {{"Photo", "Auto", "Retouche auto…"}, false},
        {{"Affichage", "Plein écran"}, true},
        {{"Affichage", "Trier par"}, true},
        {{"Affichage", "Organisation de l’espace", "Raccourcis clavier…"}, true},
        {{"Photo", "Réglages", "Synchronisation automatique de la sélection"}, true},
        {{"Photo", "Réglages", "Enregistrer comme réglages par défaut de l'appareil…"}, true},
        {{"Photo", "Avant/Après", "Permuter Avant/Après"}, true},
        {{"Photo", "Livraison", "Envoyer cette photo à Ardelune…"}, false},
        {{"Métadonnées", "Carte…"}, true},
        {{"Métadonnées", "Supprimer les coordonnées GPS"}, true},
        {{"Aide", "Rechercher les mises à jour…"}, true},
        {{"Aide", "Rapports de diagnostic…"}, true},
        {{"Aide", "À propos de Ardelune Studio"}, true},
        {{"Aide", "Bien démarrer…"}, true},
    };
    for (const Etat& e : etats) {
        SCOPED_TRACE(*(e.chemin.end() - 1));
        QAction* a = menusEntree(f, e.chemin);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isEnabled(), e.actif);
    }
}

// Entries moved into sub-menus keep their shortcuts live: the key reaches the
// entry through the menu bar of the window, two levels down.
TEST_F(MenusTest, KeysReachEntriesOfSubMenus) {
    MainWindow f;
    f.show();
    // Window shortcuts are matched only while their window is active, so showing it is not enough.
    QApplication::setActiveWindow(&f);
    // Fatal on purpose: in an inactive window no key would trigger anything, and the row that
    // expects zero would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    struct Cas {
        std::initializer_list<const char*> chemin;
        QKeySequence touches;
        // Tells whether the key must trigger the entry in the start state. "Exporter…" owns
        // Ctrl+Shift+E and yet is expected to stay silent here.
        bool declenche;
    } cas[] = {
        {{"Photo", "Avant/Après", "Permuter Avant/Après"}, QKeySequence(QStringLiteral("Ctrl+Alt+Shift+B")), true},
        {{"Affichage", "Masque de mise au point"}, QKeySequence(QStringLiteral("Shift+F")), true},
        {{"Photo", "Livraison", "Exporter…"}, QKeySequence(QStringLiteral("Ctrl+Shift+E")), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(*(c.chemin.end() - 1));
        QAction* a = menusEntree(f, c.chemin);
        ASSERT_NE(a, nullptr);
        QSignalSpy declenchee(a, &QAction::triggered);
        // The keys go to the window and not to the action, so the shortcut dispatch itself is
        // exercised; calling trigger() would bypass it.
        QTest::keySequence(&f, c.touches);
        EXPECT_EQ(declenchee.count(), c.declenche ? 1 : 0);
    }
}

// Qt fires neither of two window shortcuts that share a key: no menu entry
// may share its key with another action of the window.
TEST_F(MenusTest, MenuKeysAreNotSharedWithOtherWindowActions) {
    MainWindow f;
    QList<QAction*> entrees;
    // A std::function rather than auto, because the lambda calls itself through the captured name.
    // Only leaves with a shortcut are collected, at any depth.
    std::function<void(QMenu*)> parcourir = [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->menu() != nullptr)
                parcourir(a->menu());
            else if (!a->isSeparator() && !a->shortcut().isEmpty())
                entrees << a;
    };
    for (QAction* titre : f.menuBar()->actions()) parcourir(titre->menu());
    // Guards the loops below: with no entries collected they would have nothing to compare and the
    // test would pass without checking anything.
    ASSERT_GT(entrees.size(), 15);
    for (QAction* e : entrees)
        for (QAction* autre : f.findChildren<QAction*>()) {
            // Pointers are compared, not texts, so only the entry itself is skipped; another
            // action with the same label and key is still a collision.
            if (autre == e || autre->shortcut().isEmpty()) continue;
            // A WidgetShortcut fires only while its own widget has the focus, so it is left out of
            // the comparison; the wider contexts all count. ADD_FAILURE does not stop the test, so
            // one run lists all collisions, and two menu entries that clash can appear twice, once
            // from each side.
            if (autre->shortcut() == e->shortcut() && autre->shortcutContext() != Qt::WidgetShortcut)
                ADD_FAILURE() << e->text().toStdString() << " and " << autre->text().toStdString() << " share "
                              << e->shortcut().toString().toStdString();
        }
}

TEST_F(MenusTest, GroupingSkipsNullEntriesAndCleanupLeavesNoDoubledSeparator) {
    // Starts as a, separator, b, separator, c. Taking a and b out leaves both separators at the
    // top, which shows that grouping does not tidy up by itself.
    QMenu menu;
    QAction* a = menu.addAction(QStringLiteral("a"));
    menu.addSeparator();
    QAction* b = menu.addAction(QStringLiteral("b"));
    menu.addSeparator();
    QAction* c = menu.addAction(QStringLiteral("c"));
    // The order of the list decides the order in the sub-menu, hence b before a although the menu
    // had a first. Null entries are passed over, so a caller may list an action that does not
    // exist. The sub-menu goes to the end of the menu, after c.
    QMenu* sous = ControleurMenus::regrouperEnSousMenu(&menu, QStringLiteral("S"), {nullptr, b, nullptr, a});
    QStringList lignes;
    menusArbre(&menu, QString(), &lignes);
    EXPECT_EQ(lignes, QStringList({QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("c"),
                                   QStringLiteral("S >"), QStringLiteral("  b"), QStringLiteral("  a")}));
    // The very same QAction objects must be found in the sub-menu, not copies: pointers, shortcuts
    // and connections held elsewhere stay valid after the move.
    EXPECT_EQ(sous->actions(), QList<QAction*>({b, a}));
    EXPECT_EQ(sous->menuAction()->menuRole(), QAction::NoRole);

    // Texts of the entries before and after cleanup; "-" is a separator.
    struct Cas {
        // One character per entry. "--a--b-" becomes "a-b-": the leading separators go, the pair
        // between a and b shrinks to one, and the single trailing one stays. Likewise "ab--" keeps
        // one separator at its end, while "---" has nothing but leading separators and ends up
        // empty.
        const char* avant;
        const char* apres;
    } cas[] = {
        {"--a--b-", "a-b-"}, {"a", "a"}, {"---", ""}, {"a-b", "a-b"}, {"-a", "a"}, {"ab--", "ab-"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.avant);
        QMenu m;
        for (const char* p = k.avant; *p != 0; ++p)
            if (*p == '-')
                m.addSeparator();
            else
                m.addAction(QString(QLatin1Char(*p)));
        // Works on the menu in place; the string is then rebuilt from the actions that remain.
        ControleurMenus::nettoyerSeparateurs(&m);
        QString resultat;
        for (QAction* x : m.actions()) resultat += x->isSeparator() ? QStringLiteral("-") : x->text();
        EXPECT_EQ(resultat, QString::fromLatin1(k.apres));
    }
}

TEST_F(MenusTest, ListingOfTheMenuTree) {
    MainWindow f;
    // Empty parts are dropped so that a final line break does not add a line to the count checked
    // below.
    const QStringList lignes = ControleurMenus::listeDesMenus(f.menuBar()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lignes.isEmpty());
    EXPECT_EQ(lignes.first(), QStringLiteral("[menus] Fichier"));
    // Layout of an entry line: the "[menus]" tag, five spaces, the text padded to 44 characters,
    // the role, and a last mark for sub-menus only. leftJustified pads but does not cut, so a
    // longer text would push the role to the right.
    const QString recents = QStringLiteral("[menus]     ") +
                            menusTexte("Ouvrir un catalogue récent").leftJustified(44) +
                            QStringLiteral(" role=TextHeuristicRole  (sous-menu)");
    EXPECT_TRUE(lignes.contains(recents)) << lignes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lignes.contains(QStringLiteral("[menus]     ") + menusTexte("Préférences…").leftJustified(44) +
                                QStringLiteral(" role=PreferencesRole")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("[menus]     ") + QStringLiteral("Catalogues").leftJustified(44) +
                                QStringLiteral(" role=NoRole  (sous-menu)")));
    // One level only, and no separators.
    EXPECT_FALSE(lignes.join(QLatin1Char('\n')).contains(QStringLiteral("Nouveau catalogue")));
    for (const QString& l : lignes) EXPECT_TRUE(l.startsWith(QStringLiteral("[menus] "))) << l.toStdString();
    // Six titles, then the entries of each menu in bar order with separators left out: 43 lines in
    // all. Fichier counts 10, its three grouped sub-menus being one line each. An entry added at
    // the first level changes this sum as well as the tree in MenuTreesAfterGrouping.
    EXPECT_EQ(lignes.size(), 6 + 10 + 3 + 8 + 7 + 5 + 4);
}

// Runs the built program itself, once with the variable and once without, and reads its standard
// error, since what is checked is the moment of printing and not only the text of the listing.
TEST_F(MenusTest, ProgramPrintsTheListingOnceBeforeBienDemarrerOnlyWhenAsked) {
    for (const bool demande : {true, false}) {
        SCOPED_TRACE(demande);
        // A new directory for each run, declared before the process so that it is destroyed after
        // it and not removed under a program still running.
        QTemporaryDir reglages;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ARL_PREFS_ISOLEES"), QStringLiteral("1"));
        env.insert(QStringLiteral("ARL_FENETRE_FERMER"), QStringLiteral("1"));
        env.insert(QStringLiteral("ARL_LANGUE"), QStringLiteral("fr"));
        // A UTF-8 locale, to go with the decoding of the output as UTF-8 below; the labels looked
        // for contain accents.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // What the program writes under its home directory lands in the temporary directory and
        // disappears with it.
        env.insert(QStringLiteral("HOME"), reglages.path());
        // The environment is copied from the one running the tests. Without this removal, a
        // variable already exported there would make the run without request print the listing
        // too.
        env.remove(QStringLiteral("ARL_PREUVE_MENUS"));
        if (demande) env.insert(QStringLiteral("ARL_PREUVE_MENUS"), QString());
        p.setProcessEnvironment(env);
        p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), {});
        // The program has to end by itself within 60 seconds. A failure to start also gives false,
        // and stopping here avoids judging an output that is empty or cut short.
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Keeps only the tagged lines, so other messages on standard error do not disturb the
        // checks. The brackets are escaped; bare, they would match a single character out of the
        // set.
        const QStringList menus = err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\[menus\\]")));
        if (!demande) {
            EXPECT_TRUE(menus.isEmpty()) << err.toStdString();
            continue;
        }
        // Counts lines equal to the bare title, so a second printing of the listing would give 2.
        EXPECT_EQ(menus.count(QStringLiteral("[menus] Fichier")), 1) << err.toStdString();
        EXPECT_TRUE(menus.contains(QStringLiteral("[menus] ") + menusTexte("Métadonnées")));
        EXPECT_TRUE(menus.contains(QStringLiteral("[menus]     ") + menusTexte("Épreuvage écran").leftJustified(44) +
                                   QStringLiteral(" role=TextHeuristicRole")))
            << err.toStdString();
        // Searched in the whole output rather than in the filtered lines.
        EXPECT_FALSE(err.contains(menusTexte("Bien démarrer")));
        // In the finished window "Bien démarrer…" follows this entry in the Aide menu. The listing
        // ending here shows that it is printed before that entry is added.
        EXPECT_EQ(menus.last(), QStringLiteral("[menus]     ") + menusTexte("À propos de Ardelune Studio").leftJustified(44) +
                                    QStringLiteral(" role=AboutRole"));
    }
}

} // namespace
} // namespace vantorel

/*
 * Static helpers reach through prive() into the window's menu, library, status and shell state, so
 * a test can read it or swap parts of it. The setters overwrite one stored pointer and do nothing
 * else: they neither delete the previous object nor rewire anything. A test therefore puts its
 * replacements in place first, then runs the command that reads them.
 */
#pragma once
// Test access to the window's commands, shortcuts and workspaces.

#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/main_window_p.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>

namespace vantorel {

class CommandesTestAccess {
public:
    // A fresh, empty registry; the old one stays with the window (speed
    // edit keeps it).
    static CommandRegistry* nouveauRegistre(MainWindow& f) {
        // Only the window's pointer changes here; code that copied the earlier pointer goes on
        // using that registry.
        prive(f).commandRegistry = new CommandRegistry(&f);
        return prive(f).commandRegistry;
    }
    // The index goes straight to the subscript, so the caller must keep it within the existing
    // view slots.
    static void vue(MainWindow& f, int i, QAction* a) { prive(f).menus->filmstripViewActions[i] = a; }
    static QAction* vue(MainWindow& f, int i) { return prive(f).menus->filmstripViewActions[i]; }
    static QAction* retouche(MainWindow& f) { return prive(f).menus->retoucheAction; }
    static void menuEspaces(MainWindow& f, QMenu* m) { prive(f).menus->workspacesMenu = m; }
    static QMenu* menuEspaces(MainWindow& f) { return prive(f).menus->workspacesMenu; }
    static SpeedEdit* vitesse(MainWindow& f) { return prive(f).menus->speedEdit; }
    static void brancherVues(MainWindow& f) { f.menus().brancherRaccourcisVues(); }
    static GridToolbar* barre(MainWindow& f) { return prive(f).bibliotheque->gridToolbar; }
    // The status bubble's and the discreet line's texts.
    static QString etat(MainWindow& f) {
        // Bubble first, then discreet line: "A" and "B" give "A|B". With both empty the result is
        // still "|", so test for contained text, not for emptiness.
        return prive(f).etat->statusMessage->text() + QLatin1Char('|') + prive(f).etat->statusDiscret->text();
    }
    static QString bulle(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
    static void groupeDensite(MainWindow& f, QActionGroup* g) { prive(f).menus->densityGroup = g; }
    static void pleinEcran(MainWindow& f, QAction* a) { prive(f).menus->pleinEcranAction = a; }
    static QSplitter* separateur(MainWindow& f) { return prive(f).bibliotheque->gridSplitter; }
    static QWidget* volet(MainWindow& f) { return prive(f).bibliotheque->leftSidebar; }
    static QWidget* infos(MainWindow& f) { return prive(f).bibliotheque->infosPanel; }
    static QAction* actionVolet(MainWindow& f) { return prive(f).coquille.panelAction; }
    static int cleTri(MainWindow& f) { return prive(f).bibliotheque->source.cleTri(); }
    static bool triInverse(MainWindow& f) { return prive(f).bibliotheque->source.inverse(); }
};

} // namespace vantorel

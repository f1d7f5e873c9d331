#pragma once
// Test access to the window's commands, shortcuts and workspaces.

#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"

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
        f.commandRegistry = new CommandRegistry(&f);
        return f.commandRegistry;
    }
    static void vue(MainWindow& f, int i, QAction* a) { f.filmstripViewActions[i] = a; }
    static QAction* vue(MainWindow& f, int i) { return f.filmstripViewActions[i]; }
    static QAction* retouche(MainWindow& f) { return f.retoucheAction; }
    static void menuEspaces(MainWindow& f, QMenu* m) { f.workspacesMenu = m; }
    static QMenu* menuEspaces(MainWindow& f) { return f.workspacesMenu; }
    static SpeedEdit* vitesse(MainWindow& f) { return f.speedEdit; }
    static void brancherVues(MainWindow& f) { f.brancherRaccourcisVues(); }
    static GridToolbar* barre(MainWindow& f) { return f.gridToolbar; }
    // The status bubble's and the discreet line's texts.
    static QString etat(MainWindow& f) { return f.statusMessage->text() + QLatin1Char('|') + f.statusDiscret->text(); }
    static QString bulle(MainWindow& f) { return f.statusMessage->text(); }
    static void groupeDensite(MainWindow& f, QActionGroup* g) { f.densityGroup = g; }
    static void pleinEcran(MainWindow& f, QAction* a) { f.pleinEcranAction = a; }
    static QSplitter* separateur(MainWindow& f) { return f.gridSplitter; }
    static QWidget* volet(MainWindow& f) { return f.leftSidebar; }
    static QWidget* infos(MainWindow& f) { return f.infosPanel; }
    static QAction* actionVolet(MainWindow& f) { return f.panelAction; }
    static int cleTri(MainWindow& f) { return f.triCourant; }
    static bool triInverse(MainWindow& f) { return f.triInverse; }
};

} // namespace vantorel

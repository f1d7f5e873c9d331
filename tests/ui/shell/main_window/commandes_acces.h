#pragma once
// Test access to the window's commands, shortcuts and workspaces.

#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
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
        f.d->commandRegistry = new CommandRegistry(&f);
        return f.d->commandRegistry;
    }
    static void vue(MainWindow& f, int i, QAction* a) { f.d->filmstripViewActions[i] = a; }
    static QAction* vue(MainWindow& f, int i) { return f.d->filmstripViewActions[i]; }
    static QAction* retouche(MainWindow& f) { return f.d->retoucheAction; }
    static void menuEspaces(MainWindow& f, QMenu* m) { f.d->workspacesMenu = m; }
    static QMenu* menuEspaces(MainWindow& f) { return f.d->workspacesMenu; }
    static SpeedEdit* vitesse(MainWindow& f) { return f.d->speedEdit; }
    static void brancherVues(MainWindow& f) { f.brancherRaccourcisVues(); }
    static GridToolbar* barre(MainWindow& f) { return f.d->gridToolbar; }
    // The status bubble's and the discreet line's texts.
    static QString etat(MainWindow& f) { return f.d->statusMessage->text() + QLatin1Char('|') + f.d->statusDiscret->text(); }
    static QString bulle(MainWindow& f) { return f.d->statusMessage->text(); }
    static void groupeDensite(MainWindow& f, QActionGroup* g) { f.d->densityGroup = g; }
    static void pleinEcran(MainWindow& f, QAction* a) { f.d->pleinEcranAction = a; }
    static QSplitter* separateur(MainWindow& f) { return f.d->gridSplitter; }
    static QWidget* volet(MainWindow& f) { return f.d->leftSidebar; }
    static QWidget* infos(MainWindow& f) { return f.d->infosPanel; }
    static QAction* actionVolet(MainWindow& f) { return f.d->panelAction; }
    static int cleTri(MainWindow& f) { return f.d->bibliotheque.cleTri(); }
    static bool triInverse(MainWindow& f) { return f.d->bibliotheque.inverse(); }
};

} // namespace vantorel

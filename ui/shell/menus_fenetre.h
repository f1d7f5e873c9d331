#pragma once
// The main window's menus and the entries other parts reach, its window-wide
// keys and the workspaces' entries; made by the menus and the keys, null until
// they exist. Owned by the window's private side (main_window_p.h). Interface
// thread only.

#include <QList>

class QAction;
class QActionGroup;
class QMenu;

namespace vantorel {

class SpeedEdit;

struct MenusFenetre {
    // ---- menus
    QMenu* recentsMenu = nullptr;
    QMenu* menuFichier = nullptr;
    QMenu* menuEdition = nullptr;  // undo, redo and the preferences, off macOS
    QMenu* menuAffichage = nullptr;
    QMenu* menuPhoto = nullptr;
    QMenu* menuMetadonnees = nullptr;
    QMenu* menuAide = nullptr;
    QMenu* menuLibelleCouleur = nullptr;
    QMenu* menuFusion = nullptr;
    // ---- entries
    QAction* secondeFenetreAction = nullptr;
    QAction* deplacerSecondeFenetreAction = nullptr;
    QAction* masqueMiseAuPointAction = nullptr;
    QAction* epreuvageAction = nullptr;
    QAction* syncAutoAction = nullptr;
    QAction* envoiArdeluneAction = nullptr;
    QAction* fusionMiseAuPointAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* quitterAction = nullptr;
    QAction* aProposAction = nullptr;
    QList<QAction*> actionsFusion;
    QAction* rechercheDoublonsAction = nullptr;
    QAction* exporterAction = nullptr;
    QAction* livreAction = nullptr;
    QAction* ensemblePublieAction = nullptr;
    QAction* galerieWebAction = nullptr;
    // ---- commands, shortcuts and workspaces
    QMenu* workspacesMenu = nullptr;
    QActionGroup* densityGroup = nullptr;
    QAction* pleinEcranAction = nullptr;
    SpeedEdit* speedEdit = nullptr;
    // ---- selection keys
    QList<QAction*> gridShortcuts;
    QAction* filmstripViewActions[4] = {};
    QAction* retoucheAction = nullptr;
};

}  // namespace vantorel

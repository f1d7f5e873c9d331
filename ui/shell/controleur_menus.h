#pragma once
// The main window's menus, their entries and the window-wide keys; the
// command registry and palette, speed edit, the shortcuts and the
// workspaces. Owned by the window's private side (main_window_p.h).
// Interface thread only.

#include "ui/shell/main_window.h"
#include <QCoreApplication>
#include <QList>

class QAction;
class QActionGroup;
class QMenu;

namespace vantorel {

class SpeedEdit;


class ControleurMenus {
public:
    ControleurMenus(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurMenus(const ControleurMenus&) = delete;
    ControleurMenus& operator=(const ControleurMenus&) = delete;
    using ActionNotification = MainWindow::ActionNotification;
    using ElementEnregistre = MainWindow::ElementEnregistre;
    using EtatBascule = MainWindow::EtatBascule;
    using EtatMenuGrille = MainWindow::EtatMenuGrille;
    using GenreEtat = MainWindow::GenreEtat;
    using GenreLot = MainWindow::GenreLot;
    using LotEnregistre = MainWindow::LotEnregistre;
    using RetouchesHeritees = MainWindow::RetouchesHeritees;
    using enum MainWindow::GenreEtat;
    using enum MainWindow::Page;

    // The window's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::MainWindow)
public:

    // Moves the given entries of menu, in order, into a new sub-menu appended
    // to it; null entries are skipped. The sub-menu re-emits the parent's
    // aboutToShow and shows its tooltips.
    static QMenu* regrouperEnSousMenu(QMenu* menu, const QString& titre, const QList<QAction*>& actions);
    // Removes leading separators and runs of separators; a trailing one stays.
    static void nettoyerSeparateurs(QMenu* menu);
    // One line per top-level menu and one per entry that is not a separator,
    // each beginning with "[menus]".
    static QString listeDesMenus(const QMenuBar* barre);
    void construireMenus();
    void construireMenuFichier(QMenu* menu);
    void construireMenuAffichage(QMenu* menu);
    void construireMenuPhoto(QMenu* menu);
    void construireMenuPhotoReglages(QMenu* menu);
    void construireMenuPhotoAvantApres(QMenu* menu);
    void construireMenuPhotoSorties(QMenu* menu);
    void construireMenuPhotoFin(QMenu* menu);
    void construireMenuMetadonnees(QMenu* menu);
    void construireMenuAide(QMenu* menu);
    void regrouperMenus();
    void enregistrerReglagesParDefautAppareil();
    void afficherCarteSelection();
    // The map of `records`' positions, gathered on a worker; with `memeVide`
    // the map opens even when none has a position.
    void montrerCarte(const QList<PhotoRecord>& records, bool memeVide);
    void supprimerCoordonneesGpsSelection();
    void afficherBienDemarrer();
    // Registers every menu entry (under its top-level menu), the window's own
    // actions, the develop view's two tab actions and the four speed-edit
    // commands in the command registry; once, at the end of construction.
    void registerBuiltinCommands();
    // One menu's entries, recursively, as slug(category) + "." + slug(text);
    // the recents and workspaces sub-menus are left out.
    void registerMenuActions(QMenu* menu, const QString& category);
    // The actions the command palette offers: the window's own, then the menu
    // bar's depth first, each once.
    QList<QAction*> collectCommands() const;
    // Opens the develop section of one setting ("exposure"...), bringing the
    // current photo into the develop page first when needed.
    void ouvrirReglageDepuisPalette(const QString& key);
    // Arms a speed-edit command chosen in the palette, or explains where
    // speed edit works.
    void armSpeedEditCommand(const QString& id);
    // One speed-edit step: the status line, then the develop view's setting.
    void applySpeedEditAdjustment(const QString& setting, double delta, bool final);
    // Records each shortcut-bearing action's default ("defautRaccourci") and
    // applies the user's "raccourcis/<object name or text>" values.
    void appliquerRaccourcisPersonnalises();
    // Shortcut-bearing actions sorted by text (UTF-16 order).
    QList<QAction*> actionsRaccourcis() const;
    // The four view actions' shortcuts to the grid toolbar's tooltips.
    void majRaccourcisVues();
    WorkspaceLayout captureLayout() const;
    void applyLayout(const WorkspaceLayout& layout);
    void applyWorkspaceNamed(const QString& nom);
    void removeWorkspaceNamed(const QString& nom);
    // Refills the "Espaces de travail" sub-menu from the stored workspaces.
    void rebuildWorkspacesMenu();
    // Fills the sort menu from "bibliotheque/triCle" and "bibliotheque/triInverse".
    void buildSortMenu(QMenu* menu);
    void openCommandPalette();
    void saveCurrentWorkspace();
    void resetWorkspaces();
    // "compact", "normale" or "confortable" (any other key reads as normale).
    void applyDensity(const QString& cle);
    void toggleFullScreen(bool plein);
    // Window-wide undo and redo: the develop view's history or the batch
    // history, whichever holds the larger gesture number.
    void annuler();
    void retablir();
    void openShortcutEditor();
    // End of construction: registration, saved overrides, view shortcuts and
    // the speed-edit filter.
    void brancherCommandes();
    // The view actions' changes reach the grid toolbar at once.
    void brancherRaccourcisVues();
    bool developpementAffiche() const;
    bool speedEditActif() const;
    void choisirCleTri(int cle);
    void choisirOrdreInverse(bool inverse);
    // Keeps a text as the status bubble's message without showing it.
    void memoriserMessageEtat(const QString& texte);
    void enregistrerCommandesDeveloppement();
    // ---- state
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

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel

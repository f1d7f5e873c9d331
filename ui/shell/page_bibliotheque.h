#pragma once
// The main window's library page: the grid with its toolbar, header and
// criteria bar, the side column (sources, folders, import, appearance), the
// information column, the filter drawer in its pop-up and the banners; what
// the grid lists (`source`: the album or folder, and the order) and the
// restriction of the sources panel; the hook waiting for a given listing.
// Owned by the window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/controleur_bibliotheque.h"
#include "ui/library/restriction_volet.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class ActiveCriteriaBar;
class FilterDrawer;
class FoldersPanel;
class GridToolbar;
class JustifiedGridView;
class KeywordsPanel;
class MetadataPanel;
class SourcesPanel;

struct PageBibliotheque {
    ControleurBibliotheque source;  // the album or folder listed, and the sort order
    // ---- the grid
    QWidget* gridPage = nullptr;
    JustifiedGridView* grid = nullptr;
    GridToolbar* gridToolbar = nullptr;
    QSplitter* gridSplitter = nullptr;
    QWidget* gridZone = nullptr;
    QWidget* libraryHeader = nullptr;
    QWidget* libraryHeaderZone = nullptr;
    QToolButton* sortButton = nullptr;
    QMenu* sortMenu = nullptr;
    QImage sceneBiblio;
    QString cleSceneBiblio;
    // ---- side column and panels
    QWidget* leftSidebar = nullptr;
    QVBoxLayout* leftSidebarLayout = nullptr;
    SourcesPanel* sourcesPanel = nullptr;
    QPointer<FoldersPanel> foldersPanel;  // may go with the sources panel
    QWidget* sectionSourcesDossiers = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* partagerAlbumButton = nullptr;
    QPushButton* galeriesPublieesButton = nullptr;
    QPushButton* themeButton = nullptr;
    QMenu* themeMenu = nullptr;
    QPushButton* reglagesButton = nullptr;
    KeywordsPanel* keywordsPanel = nullptr;
    MetadataPanel* metadataPanel = nullptr;
    QScrollArea* infosPanel = nullptr;
    // The selection changed while the information column was hidden: its
    // panels read it when the column shows.
    bool infosEnRetard = false;
    // ---- filters
    FilterDrawer* filterDrawer = nullptr;
    QFrame* filterPopup = nullptr;
    QWidget* etatVidePersonnes = nullptr;
    ActiveCriteriaBar* criteriaBar = nullptr;
    // ---- banners
    QLabel* sessionBanner = nullptr;
    QWidget* importErrorsBanner = nullptr;
    QLabel* importErrorsLabel = nullptr;
    // ---- the list
    std::unique_ptr<RestrictionVolet> restrictionVolet;
    bool restrictionEnAttente = false;
    bool applicationRestrictionEnAttente = false;
    // Run once the listing of generation `generationAttendue` has arrived.
    std::function<void()> rappelApresListe;
    quint64 generationAttendue = 0;
};

}  // namespace vantorel

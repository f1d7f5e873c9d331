#pragma once
// The main window's state, apart from its interface: included only by the
// window's own files and by the tests that look inside it.
//
// Members are destroyed in the reverse of their order here, after the
// window's destructor has run and before its child widgets are deleted.

#include "ui/shell/main_window.h"

#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "ui/shell/cible_developpement.h"
#include "ui/shell/controleur_bibliotheque.h"
#include "ui/shell/controleur_developpement.h"
#include "ui/shell/controleur_etat.h"
#include "ui/shell/controleur_imports.h"
#include "ui/shell/controleur_lots.h"
#include "ui/shell/service_auto_edition.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/service_import.h"
#include "ui/shell/services.h"
#include "ui/shell/source_liste.h"
#include "ui/shell/taches_fenetre.h"
#include "ui/tasks/taches.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vantorel {

// The steps of the window's teardown. Each holder acts on a member of
// MainWindow::Private declared before it, which is still alive when the
// holder goes; the holders are declared in the reverse of the order they run
// in, at the end of MainWindow::Private.
namespace fenetre {

template <class T>
T* pointe(T* objet) { return objet; }
template <class T>
T* pointe(const QPointer<T>& objet) { return objet.data(); }

// Deletes the object (its member nulled first).
template <class P>
class Possession {
public:
    explicit Possession(P& objet) : objet_(objet) {}
    Possession(const Possession&) = delete;
    Possession& operator=(const Possession&) = delete;
    ~Possession() {
        auto* objet = pointe(objet_);
        objet_ = nullptr;
        delete objet;
    }

private:
    P& objet_;
};

// Has the object let go of the catalogue.
template <class T>
class Lachage {
public:
    explicit Lachage(T*& objet) : objet_(objet) {}
    Lachage(const Lachage&) = delete;
    Lachage& operator=(const Lachage&) = delete;
    ~Lachage() {
        if (objet_ != nullptr) objet_->setCatalog(nullptr);
    }

private:
    T*& objet_;
};

// Releases the handle.
template <class H>
class Relache {
public:
    explicit Relache(H& tenu) : tenu_(tenu) {}
    Relache(const Relache&) = delete;
    Relache& operator=(const Relache&) = delete;
    ~Relache() { tenu_.reset(); }

private:
    H& tenu_;
};

// Forgets a pointer to a widget that other steps delete.
template <class T>
class Oubli {
public:
    explicit Oubli(T*& objet) : objet_(objet) {}
    Oubli(const Oubli&) = delete;
    Oubli& operator=(const Oubli&) = delete;
    ~Oubli() { objet_ = nullptr; }

private:
    T*& objet_;
};

// Stops the object's signals.
template <class T>
class Silence {
public:
    explicit Silence(T*& objet) : objet_(objet) {}
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    ~Silence() {
        if (objet_ != nullptr) objet_->blockSignals(true);
    }

private:
    T*& objet_;
};

// Runs the window's own step, given once it is built.
class EtapeFin {
public:
    EtapeFin() = default;
    EtapeFin(const EtapeFin&) = delete;
    EtapeFin& operator=(const EtapeFin&) = delete;
    ~EtapeFin() {
        if (etape) etape();
    }
    std::function<void()> etape;
};

} // namespace fenetre

struct MainWindow::Private {
    explicit Private(Services services);
    ~Private();
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;

    // What the program handed the window, for its whole life (destroyed
    // last: what the window made from it goes first).
    const Services services;

    // Quitting during an import: the queued runs are dropped when the running
    // one ends, and the running one is stopped.
    bool viderFileImports = false;
    // ---- catalogue and session commands
    QMenu* recentsMenu = nullptr;
    bool demarrageTraite = false;
    SurveillanceDossiers* surveillanceDossiers = nullptr;
    // ---- menus
    QMenu* menuFichier = nullptr;
    QMenu* menuAffichage = nullptr;
    QMenu* menuPhoto = nullptr;
    QMenu* menuMetadonnees = nullptr;
    QMenu* menuAide = nullptr;
    QMenu* menuLibelleCouleur = nullptr;
    QMenu* menuFusion = nullptr;
    QAction* secondeFenetreAction = nullptr;
    QAction* deplacerSecondeFenetreAction = nullptr;
    QAction* masqueMiseAuPointAction = nullptr;
    QAction* epreuvageAction = nullptr;
    QAction* syncAutoAction = nullptr;
    QAction* envoiArdeluneAction = nullptr;
    QAction* fusionMiseAuPointAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* aProposAction = nullptr;
    // ---- catalogue and shared services
    std::shared_ptr<Catalog> catalog;
    std::shared_ptr<Catalog> catalogueAReparer;
    std::unique_ptr<retrouver::RemplissageEmpreintes> remplissageEmpreintes;
    ThumbnailLoader* thumbLoader = nullptr;
    LibraryModel* libraryModel = nullptr;
    CommandRegistry* commandRegistry = nullptr;
    PilotageLocal* pilotageLocal = nullptr;
    IndicateurPreparation* indicateurPreparation = nullptr;
    ImportTriAssiste* importTriAssiste = nullptr;
    SauvegardeCatalogue* sauvegarde = nullptr;
    QTimer* sauvegardeSessionTimer = nullptr;
    PileTravaux* pileTravaux = nullptr;
    SourceListe* sourceListe = nullptr;
    // ---- pages, views and panels
    QStackedWidget* pageStack = nullptr;
    WelcomeView* welcomeView = nullptr;
    QWidget* gridPage = nullptr;
    JustifiedGridView* grid = nullptr;
    GridToolbar* gridToolbar = nullptr;
    DevelopView* developView = nullptr;
    SurveyView* surveyView = nullptr;
    CompareView* compareView = nullptr;
    CompareView* detailView = nullptr;
    AlbumsPanel* albumsPanel = nullptr;
    GalleriesPanel* galleriesPanel = nullptr;
    PanneauAuto* panneauAuto = nullptr;
    QWidget* leftSidebar = nullptr;
    QVBoxLayout* leftSidebarLayout = nullptr;
    SourcesPanel* sourcesPanel = nullptr;
    QPointer<FoldersPanel> foldersPanel;  // may go with the sources panel
    QWidget* sectionSourcesDossiers = nullptr;
    KeywordsPanel* keywordsPanel = nullptr;
    MetadataPanel* metadataPanel = nullptr;
    QScrollArea* infosPanel = nullptr;
    FilterDrawer* filterDrawer = nullptr;
    QFrame* filterPopup = nullptr;
    QWidget* etatVidePersonnes = nullptr;
    ActiveCriteriaBar* criteriaBar = nullptr;
    // ---- frame, top bar and spaces bar
    QFrame* retoucheToolbar = nullptr;
    QAction* importAction = nullptr;
    QAction* importerSessionAction = nullptr;
    QAction* panelAction = nullptr;
    QAction* revenirBibliothequeAction = nullptr;
    QAction* empilerRawJpegAction = nullptr;
    QAction* masquesAction = nullptr;
    QToolButton* panelButton = nullptr;
    QLineEdit* searchField = nullptr;
    QTimer* searchTimer = nullptr;
    QLabel* countLabel = nullptr;
    ToolCapsule* toolCapsule = nullptr;
    BoutonAuto* retoucheAutoTopButton = nullptr;
    QToolButton* filterButton = nullptr;
    QToolButton* infosButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* partagerAlbumButton = nullptr;
    QPushButton* galeriesPublieesButton = nullptr;
    QPushButton* themeButton = nullptr;
    QMenu* themeMenu = nullptr;
    BoutonRetourBibliotheque* retoucheRetourButton = nullptr;
    QPushButton* reglagesButton = nullptr;
    BoutonAuto* retoucheAutoButton = nullptr;
    QList<QAction*> rotationActions;
    QList<QAction*> actionsDeveloppement;
    QList<QAction*> gridShortcuts;
    QFrame* barreEspaces = nullptr;
    QToolButton* searchToggle = nullptr;
    QFrame* searchPopup = nullptr;
    QComboBox* searchModeCombo = nullptr;
    QLabel* searchVisualStatus = nullptr;
    QPushButton* searchVisualManage = nullptr;
    QString placeholderTexte;
    QString infobulleTexte;
    QToolButton* spaceLibraryButton = nullptr;
    QToolButton* spaceEditButton = nullptr;
    QLabel* sessionBanner = nullptr;
    QWidget* importErrorsBanner = nullptr;
    QLabel* importErrorsLabel = nullptr;
    QSplitter* gridSplitter = nullptr;
    QWidget* gridZone = nullptr;
    QWidget* libraryHeader = nullptr;
    QWidget* libraryHeaderZone = nullptr;
    QToolButton* sortButton = nullptr;
    QMenu* sortMenu = nullptr;
    QWidget* centralWidget_ = nullptr;
    FondVerre* fondVerre = nullptr;
    QImage sceneBiblio;
    QString cleSceneBiblio;
    QElapsedTimer minuterieDoubleClic;
    // ---- status area
    QFrame* statusBubble = nullptr;
    LibelleBulle* statusMessage = nullptr;
    QWidget* statusBubbleActions = nullptr;
    QToolButton* statusBubbleFermer = nullptr;
    QTimer* minuterieBulle = nullptr;
    FonduSurface* fonduBulle = nullptr;
    ControleurEtat etat;  // the bubble's kind, countdown and waiting confirmation
    QLabel* statusDiscret = nullptr;
    FonduSurface* fonduDiscret = nullptr;
    QTimer* minuterieDiscret = nullptr;
    BarreChargement* barreImport = nullptr;
    BarreChargement* statusExportProgression = nullptr;
    BarreChargement* statusGalerieProgression = nullptr;
    BarreChargement* statusConstructionApercus = nullptr;
    BarreChargement* statusEtapeSynchrone = nullptr;
    QTimer* minuterieRetourConstruction = nullptr;
    bool retourConstructionAffiche = false;
    QString libelleExport;
    bool annulationExportDemandee = false;
    QString texteGalerie;
    bool galerieIndeterminee = false;
    bool galerieAnnulee = false;
    QString etapeGalerie;
    QString libelleEtapeSynchrone;
    QString echecSauvegardeTexte;
    // ---- worker threads
    struct Travailleur {
        QThread* thread = nullptr;
        QObject* worker = nullptr;
        std::atomic<bool>* annulation = nullptr;
    };
    Travailleur lotThread_, lrcatThread_, doublonsThread_, autoThread_;
    // Tasks on the global pool (sync, sidecars, merges...): each captures a
    // token in its end handler so that running work is known to the window.
    RegistreTaches tachesFenetre;
    // ---- state
    bool rouvrirDernierCatalogue = false;
    QString dernierCatalogue;
    bool enBascule = false;
    QString phaseTri;
    bool triImportAffiche = false;
    // Import runs: one at a time on its thread, later ones queued.
    QThread* filImport = nullptr;
    ImportWorker* travailleurImport = nullptr;
    ControleurImports imports;  // the series: its queue and the running run's rank
    bool importAnnule = false;
    bool arretImportPossible = false;
    QString texteImport;
    QList<qint64> idsImportes;
    QList<qint64> derniersImportes;
    int nouvellesImport = 0, doublonsImport = 0, problemesImport = 0;
    bool afficherPhotosApresImport = false;
    bool lancerTriApresImport = false;
    bool ouvrirAutoApresImport = false;
    QString carteImport;
    bool ejectionCarteProposee = false;
    QString carteAEjecter;
    QElapsedTimer chronoImport;
    QElapsedTimer chronoGrilleImport;
    int intervalleGrilleImportMs = 120;
    QTimer* minuterieGrilleImport = nullptr;
    QElapsedTimer chronoDossiersImport;
    std::vector<QList<qint64>> triImportsEnAttente;
    QString catalogueTriImport;
    QHash<qint64, int> drapeauxAvantTri;
    QString catalogueReferenceAuto;
    ControleurBibliotheque bibliotheque;  // the album or folder listed, and the sort order
    std::unique_ptr<RestrictionVolet> restrictionVolet;
    bool restrictionEnAttente = false;
    bool applicationRestrictionEnAttente = false;
    QPointer<QWidget> retourEspace;
    bool revueDepuisDeveloppement = false;
    std::function<void()> rappelRevueAuto;
    std::function<void()> rappelApresListe;
    quint64 generationAttendue = 0;
    std::function<void()> retourRevueAuto;
    QString volumeAEjecter;
    ControleurDeveloppement developpement;  // the develop page's photo, kept across the model's resets
    int noteBarre = -1;
    // ---- commands, shortcuts and workspaces, made by the menus; null until they exist
    QMenu* workspacesMenu = nullptr;
    QActionGroup* densityGroup = nullptr;
    QAction* pleinEcranAction = nullptr;
    SpeedEdit* speedEdit = nullptr;
    std::unique_ptr<CibleDeveloppement> cibleDeveloppement;
    // ---- selection batches
    // Rows of written photos wait here for their refresh, done in slices.
    std::vector<qint64> lignesEcrites;
    // Rows of a finished batch read again wherever they are, in slices too.
    std::vector<qint64> lignesEnPlace;
    bool formeChangee = false;  // one of them changed its shape in the grid
    bool rafraichissementPrevu = false;
    bool actionRetouchesAActualiser = false;  // reworded when the rows come back
    QTimer* prechargementTextes = nullptr;
    std::shared_ptr<std::atomic<int>> generationPrechargement;
    ControleurLots lots;  // the batches' undo memory
    QAction* moderniserRetouchesAction = nullptr;
    QProgressDialog* progressionLot = nullptr;  // the running batch's, until its end
    // ---- selection keys, copy and paste
    QAction* filmstripViewActions[4] = {};
    QAction* retoucheAction = nullptr;
    QPointer<BarreFilmstrip> filmstripBar;  // held by the develop view once it takes it in
    QString reglagesCopies;
    quint32 groupesCopies = 0;
    bool barreEnFile = false;  // a refresh of the filmstrip bar is queued
    // ---- merges, duplicates and the Auto docks
    QList<QAction*> actionsFusion;
    QAction* rechercheDoublonsAction = nullptr;
    QDockWidget* dockTriAssiste = nullptr;
    QDockWidget* dockPanneauAuto = nullptr;
    QWidget* barreRevueAuto = nullptr;
    // ---- library entries and export hand-off
    ExportQueue* exportQueue = nullptr;
    QAction* exporterAction = nullptr;
    QString dossierApresExport;
    QString etapeExport;
    QTimer* minuterieBoutonsAuto = nullptr;
    QAction* livreAction = nullptr;
    QAction* ensemblePublieAction = nullptr;
    // ---- auto mode
    QMenu* menuAuto_ = nullptr;
    QPointer<PageModeAuto> pageAuto;
    QProgressDialog* progressionModeAuto = nullptr;  // the running job's, until its end
    QString catalogueCalageAuto;
    std::unique_ptr<AutoDeveloppement> autoDeveloppement;
    // ---- catalogue services, external editing, sidecars and outputs
    struct TacheSidecars {
        QStringList sidecars;
        std::function<void(std::function<void()>)> demarrer;
    };
    std::vector<TacheSidecars> tachesSidecarsEnAttente;
    QHash<QString, int> sidecarsOccupes;  // sidecar path -> running tasks holding it
    QPointer<QProgressDialog> lrcatProgression;
    std::shared_ptr<void> lrcatCopieZip;
    bool lrcatAnnule = false;
    QString lrcatSource;                  // the chosen catalogue or archive
    std::weak_ptr<Catalog> lrcatCatalogue;  // the catalogue the import went into
    bool synchroEnCours = false;
    // Made on first need by the Extensions dialog or an export's last step,
    // and shared with the calls that run in the background.
    std::shared_ptr<HoteExtensions> pluginHost;
    RegistreTaches appelsExtensions;  // post-export runs of the plug-ins
    bool preparationEditionExterne = false;
    QFileSystemWatcher* externalEditWatcher = nullptr;
    QTimer* externalEditTimer = nullptr;
    QString fichierEditionRevenu;
    // ---- second window
    QPointer<SecondeFenetre> secondeFenetre;
    // ---- web galleries and contact sheets
    QAction* galerieWebAction = nullptr;
    quint64 generationGalerie = 0;  // the current gallery run; earlier answers are dropped
    QSet<QString> planchesEnCours;  // folders a contact sheet is being written into

    // ---- teardown
    // These go first, from the last one up: the running import and the
    // worker threads stop, the fingerprint filler is waited for, the list
    // source lets go of the catalogue, the develop view is deleted (it stores
    // what it still holds), the catalogue is backed up, the library model lets
    // go, the side panels are deleted (their count and load threads hold the
    // catalogue; they wait for them), and the window's catalogue handle is
    // released. The members above follow; the other child widgets go after.
    // A stopping worker: its cancel flag raised, its thread quit and waited
    // for, the worker deleted.
    class ArretTravailleur {
    public:
        explicit ArretTravailleur(Travailleur& travailleur) : t(travailleur) {}
        ArretTravailleur(const ArretTravailleur&) = delete;
        ArretTravailleur& operator=(const ArretTravailleur&) = delete;
        ~ArretTravailleur();

    private:
        Travailleur& t;
    };
    // The running import, its queued runs dropped first.
    class ArretImport {
    public:
        explicit ArretImport(Private& prive) : p(prive) {}
        ArretImport(const ArretImport&) = delete;
        ArretImport& operator=(const ArretImport&) = delete;
        ~ArretImport();

    private:
        Private& p;
    };
    fenetre::Relache<std::shared_ptr<Catalog>> finCatalogue{catalog};
    fenetre::Relache<std::shared_ptr<Catalog>> finCatalogueAReparer{catalogueAReparer};
    fenetre::Oubli<QWidget> finSectionVolets{sectionSourcesDossiers};
    // Its queued keyword writes complete with the handle they hold.
    fenetre::Possession<KeywordsPanel*> finMotsCles{keywordsPanel};
    fenetre::Possession<QPointer<FoldersPanel>> finDossiers{foldersPanel};
    fenetre::Possession<SourcesPanel*> finSources{sourcesPanel};
    fenetre::Lachage<LibraryModel> finModele{libraryModel};
    fenetre::EtapeFin sauvegardeALaFermeture;
    fenetre::Possession<DevelopView*> finVueDeveloppement{developView};  // the filmstrip bar goes with it
    fenetre::Silence<QStackedWidget> finPages{pageStack};
    fenetre::Lachage<SourceListe> finListe{sourceListe};
    fenetre::Relache<std::unique_ptr<retrouver::RemplissageEmpreintes>> finEmpreintes{remplissageEmpreintes};
    ArretTravailleur finAuto{autoThread_}, finDoublons{doublonsThread_}, finLrcat{lrcatThread_}, finLot{lotThread_};
    ArretImport finImport{*this};
    // The window's one-shot jobs, one group per named pool, each job holding
    // the catalogue handle (or the extension host) it started with; made
    // with the window, their receiver. A job outlives its window: it ends on
    // its own and tells nobody (the program waits for it at its end).
    std::array<std::unique_ptr<taches::GroupeTaches>, 4> travauxParPool;
    taches::GroupeTaches& travaux(taches::Pool pool) { return *travauxParPool[std::size_t(pool)]; }
};

} // namespace vantorel

#pragma once
// The application's main window: it holds the open catalogue, the shared
// library objects, every page of the central stack, the status surfaces and
// the worker threads of long jobs. Interface thread only.
//
// Catalogue lifetime: the open catalogue is one std::shared_ptr<Catalog>.
// Every view's setCatalog and every background task takes that handle and
// keeps the one it started with; adoptCatalog cancels the window's running
// tasks, detaches the views, then swaps the handle, so the previous catalogue
// closes when its last holder lets go.
//
// Members that later features fill stay null or empty until they land; every
// method tests what it uses.

#include "auto/lot.h"
#include "ui/shell/commands/workspace_manager.h"
#include "ui/shell/widgets/tool_capsule.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The slots' argument types, complete where the meta-object is built.
Q_MOC_INCLUDE("catalog/photo_record.h")
Q_MOC_INCLUDE("ui/shell/service_import.h")
Q_MOC_INCLUDE(<QModelIndex>)

class QAbstractButton;
class QModelIndex;
class QKeySequence;
class QPoint;
class QRect;
class QAction;
class QItemSelection;
class QItemSelectionModel;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QPixmap;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QDialog;
class QFileSystemWatcher;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vantorel {

class ActiveCriteriaBar;
class AutoEditWorker;
class ControleurMenus;
class ControleurZoneEtat;
class ControleurSorties;
class ControleurEspaceBibliotheque;
class ControleurEspaceDeveloppement;
class ControleurEspaceSynchro;
class ControleurEspaceModeAuto;
class ControleurEspaceImports;
class ControleurEspaceLots;
class HoteExtensions;
class ImportWorker;
class PageModeAuto;
class RegistreTaches;
class SourceListe;
struct ImportOptions;
struct ImportRequest;
struct PhotoFilter;
struct PhotoRecord;
struct ReglagesAuto;
namespace import_logic {
struct BilanCarte;
}
class AlbumsPanel;
class BarreFilmstrip;
class BarreChargement;
class BoutonAuto;
class BoutonRetourBibliotheque;
class Catalog;
class CommandRegistry;
class CompareView;
class DevelopView;
class DossiersSurveilles;
class FilterDrawer;
class FoldersPanel;
class FondVerre;
class FonduSurface;
class GalleriesPanel;
class GridToolbar;
class ImportTriAssiste;
class IndicateurPreparation;
class JustifiedGridView;
class KeywordsPanel;
class LibelleBulle;
class LibraryModel;
class MetadataPanel;
class PanneauAuto;
class PileTravaux;
class SecondeFenetre;
struct RepairReport;
struct SessionMergeReport;
struct RestrictionVolet;
class PilotageLocal;
class SauvegardeCatalogue;
class SourcesPanel;
class SpeedEdit;
class SurveillanceDossiers;
class SurveyView;
class ThumbnailLoader;
class ToolCapsule;
class WelcomeView;
struct Services;
enum class ModeFusion;
struct OptionsGaleriePubliee;
// Library entries, export hand-off, start-up options and sorting results
class ExportQueue;
struct FinGalerieWeb;
namespace retrouver {
class RemplissageEmpreintes;
}
namespace engine {
struct DevelopParams;
}
namespace geo {
struct GpxTrack;
struct GpxRefus;
}

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The kind of a status text.
    enum GenreEtat { Ordinaire = 0, Important = 1 };

    // Pages of the central stack, in their fixed order.
    enum Page {
        PageAccueil = 0,
        PageGrille = 1,
        PageDeveloppement = 2,
        PageEnquete = 3,
        PageComparaison = 4,
        PageDetail = 5,
        PageAlbums = 6,
        PageGaleries = 7,
    };

    // One action button of the status bubble; an empty action does nothing.
    struct ActionNotification {
        QString libelle;
        std::function<void()> action;
    };

    // A window without any service: their entries stay disabled.
    MainWindow();
    // A window with the services the program has (services.h); it keeps
    // them for its whole life and hands each part what it needs.
    explicit MainWindow(Services services);
    ~MainWindow() override;

    // The develop view, built on first need (or just after the window's first
    // paint), since the window opens on the library.
    DevelopView* vueDeveloppement() const;

    // ---- catalogue
    // Opens and adopts the catalogue file; false when refused or failed (the
    // user has been told).
    bool openCatalogPath(const QString& path);
    // The corruption dialog; true only when the catalogue was adopted read-only.
    bool handleCorruptCatalog(const QString& path, const QString& reason);
    // Makes `catalog` (not null) the window's catalogue, recorded under `path`.
    void adoptCatalog(std::shared_ptr<Catalog> catalog, const QString& path);
    // The open catalogue's handle (null before the first adoption).
    const std::shared_ptr<Catalog>& catalogue() const;
    bool importEnCours() const;
    // Background tasks of the window still running, by name.
    QStringList tachesEnCours() const;
    // Start-up catalogue: "catalog/last" when reopening is allowed and the
    // file exists, else empty.
    const QString& catalogueDeDemarrage() const;



    void showLibrarySpace();
    void revenirALaBibliotheque();
    void majRevenirBibliotheque();
    void majRetoursEspaces();
    void ouvrirAlbums();
    void ouvrirGaleries();
    void abandonnerRevueAuto();
    bool canEnterReviewView(bool fromDevelop);
    void setGridShortcutsEnabled(bool enabled);
    void enterSurvey(bool fromDevelop);
    void enterCompare(bool fromDevelop);
    void ouvrirConsultation(int offset);
    void leaveReviewView();
    // The map of the selected photos; a status line when none is placed.
    void ouvrirCarte();
    // The first-run dialog when it is to be offered, else the background
    // model installation.
    void proposerAccueil();
    void basculerVue(int view);
    void afficherGrille(bool squareCells);
    void allerALaBibliotheque();
    void ouvrirRecherche();

    // ---- shell and appearance
    void syncRailToStack();
    void construireCapsule();
    void placerCapsule();
    void actualiserReserveTitre();
    void ajusterChassisRetouche();
    void ouvrirSelecteurTheme();
    void choisirFondVolet(const QString& cle);
    void appliquerApparence();
    void actualiserEnteteBibliotheque();
    void updateFilterButton();
    void onThumbSizeChanged(int size);
    void appliquerThemeSysteme(int schema);  // Qt 6.4 has no colour-scheme signal

    // ---- catalogue and session commands, start-up catalogue, upkeep
    // The Fichier sub-menu "Ouvrir un catalogue récent", made on first call;
    // it refills itself before it shows.
    QMenu* menuCataloguesRecents();
    // Refills the recents sub-menu from "catalog/recents" (nothing without it).
    void rebuildRecentsMenu();
    // Records a catalogue as the most recent one and refills the sub-menu.
    void addToRecents(const QString& path);
    void repairCurrentCatalog();
    void vacuumParamBlobsInteractive();
    // Asks for a destination and rebuilds source's file into it in the
    // background, then reports; null does nothing.
    void repairCatalogInteractive(Catalog* source);
    // erreur: the store's reason when the rebuilt file could not be made.
    void showRepairReport(const RepairReport& report, const QString& destination, const QString& erreur = QString());
    void afficherResultatVacuum(qint64 retirees, const std::string& erreur);
    // Opens the start-up catalogue once: the last one, else the default one.
    void ouvrirCatalogueDeDemarrage(bool differer);
    // Runs etape on the interface thread under a busy cursor while the job
    // stack shows libelle; deferred by 120 ms when differer is true.
    void executerEtapeSynchrone(const QString& libelle, std::function<void()> etape, bool differer);
    // "<Pictures or home>/Ardelune Studio/Bibliothèque.vtcat".
    static QString defaultCatalogPath();
    // The "Nouvelle session" dialog, not shown; the caller owns it.
    static QDialog* buildNewSessionDialog(QWidget* parent);
    // The develop view's six cursor tools, as its capsule shows them.
    static QList<ToolCapsule::Tool> outilsCapsule();
    // Replaces the watched-folders service by one for the adopted catalogue.
    void installerSurveillanceDossiers();
    void ouvrirDossiersSurveilles();

    // The sort menu of the sort button (the snapshot shows it on demand).
    QMenu* menuTri() const;

    // The fixed hooks of the widget snapshot and the tests.
    // The page stack, with the develop view built.
    QStackedWidget* pileDePages() const;
    JustifiedGridView* grille() const;
    LibraryModel* modele() const;
    SourceListe* listeur() const;
    PileTravaux* pileDesTravaux() const;
    // The window's spaces, each owning its state and behaviour.
    ControleurMenus& menus() const;
    ControleurZoneEtat& zoneEtat() const;
    ControleurSorties& sorties() const;
    ControleurEspaceBibliotheque& espaceBibliotheque() const;
    ControleurEspaceDeveloppement& espaceDeveloppement() const;
    ControleurEspaceSynchro& espaceSynchro() const;
    ControleurEspaceModeAuto& espaceModeAuto() const;
    ControleurEspaceImports& espaceImports() const;
    ControleurEspaceLots& espaceLots() const;

public slots:
    void signalerFermetureBrutale(const QString& dossier);
    void newCatalog();
    void openCatalog();
    void openDefaultCatalog();
    void newSession();
    void openSession();
    void importSessionIntoMaster();
    void importFolder();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void memoriserGeometrie();
    void restaurerGeometrie();

public:
    // The window's size and position, kept under this key when it closes and
    // given back when it is built.
    static constexpr const char* kCleGeometrie = "fenetre/geometrie";

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Window events and LUT drops
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // The local paths of the dragged files when every one is a regular file
    // ending in ".cube" (any case); empty otherwise, and for null data.
    static QStringList lutsCubeDeposees(const QMimeData* donnees);
    // Files the LUTs into the film simulations and shows the summary.
    void importerLutsCube(const QStringList& fichiers);
    // Switches between light and dark once (switch `numero` of a run) and
    // prints on standard error how long applying, the first paint and the
    // hidden widgets took (ARL_MESURE_THEME runs it after the first show).
    void mesurerBasculeTheme(int numero);

private:
    void choisirLutsCube();

private:
    friend class ControleurMenus;
    friend class ControleurZoneEtat;
    friend class ControleurSorties;
    friend class ControleurEspaceBibliotheque;
    friend class ControleurEspaceDeveloppement;
    friend class ControleurEspaceSynchro;
    friend class ControleurEspaceModeAuto;
    friend class ControleurEspaceImports;
    friend class ControleurEspaceLots;

    // construction
    void buildUi();
    void construireBarreRetouche();
    void construireColonneGauche();
    void construireInfos();
    void construirePages();
    // Connects the survey, compare, detail and welcome views and the
    // metadata panel to the catalogue and the navigation.
    void brancherVuesRevue();
    void noterDepuisRevue(qint64 photoId, int note);
    void marquerDepuisRevue(qint64 photoId, int drapeau);
    void actualiserVuesRevue(qint64 photoId);
    void construireBandeaux();
    void construirePageGrille();
    QWidget* construireEnteteBibliotheque(QWidget* contenu);
    QToolButton* construireBoutonTri(QWidget* parent);
    void construireMenuTri();
    QFrame* construireBarreEspaces();
    void presentationRecherche();
    void construireCadre();
    FondVerre* construireCoquille();
    void brancherSauvegarde();
    void tourSauvegardeSession();
    void backupCatalogOnClose();
    void arreterTachesCatalogue();
    void surPageChangee();
    void majEtatVidePersonnes();
    void suivreRechercheVisuelle(bool visuelle, const QString& description);
    void basculerPleinEcranParLaBarre();

    // ---- catalogue and session commands, start-up catalogue, upkeep
    void ouvrirCatalogueDeDemarrageMaintenant();
    bool catalogueDeDemarrageEnAttente() const;
    // The "Travail en cours" refusal of a catalogue switch; true when refused.
    bool refuserBasculeCatalogue();
    // Stops the window's background work on the open catalogue before a switch.
    void arreterTachesAvantBascule();

public:
    // The text of the "Session importée" box.
    static QString resumeFusionSession(const SessionMergeReport& rapport);

    // Commands, shortcuts and workspaces
public:
    // After the preferences: the registry's overrides read again, the page's
    // choices put back on the actions, and the registry's records given the
    // shortcuts the actions now carry, so the palette and the editor agree.
    void reprendreRaccourcisApresPreferences();
    CommandRegistry* registreCommandes() const;

public slots:
    // "Préférences…": the preferences dialog over the window's actions, run modally.
    void openPreferences();
    // "Réglages d’épreuvage…": the dialog reduced to soft proofing, for the develop view.
    void ouvrirReglagesEpreuvage();
    // "Quitter": closes the window (asking what its close asks) and, when it
    // closed, ends the program.
    void quitter();

private:
    // The view actions' shortcuts to the grid toolbar's tooltips; a member of
    // the window so that their connections stay unique.
    void majRaccourcisVues();

    // Selection batches
    // Every command that rewrites the develop settings of many photos runs
    // as one batch on a thread of its own (BatchDevelopWorker), one batch at
    // a time; finished batches are kept for undo and redo, ordered against
    // the develop view's undo by gesture numbers (lot::prochainNumeroGeste).
public:
    // One photo of a recorded batch: its text before ("{}" for an empty one)
    // and the text the batch wrote.
    struct ElementEnregistre {
        qint64 id = -1;
        std::string avant;
        std::string apres;
    };
    // What a recorded batch changed: develop settings (the elements hold
    // their JSON texts) or one library mark (the elements hold its values:
    // the rating or flag number, the colour label key).
    enum class GenreLot { Reglages, Note, Drapeau, Libelle };
    // One recorded batch, tied to the catalogue it ran on.
    struct LotEnregistre {
        QString libelle;
        std::vector<ElementEnregistre> elements;
        qint64 numero = 0;
        std::weak_ptr<Catalog> catalogue;
        GenreLot genre = GenreLot::Reglages;
    };
    // Legacy heal spots of the selection.
    struct RetouchesHeritees {
        quint32 photos = 0;     // selected photos with at least one
        quint32 retouches = 0;  // legacy spots among them
    };
    // Longest undo memory of batches.
    static constexpr int kLotsMemorises = 50;

    // False, with the read-only message, when the open catalogue refuses
    // writes; true otherwise (also without a catalogue).
    bool ensureWritable();
    // A batch runs (from its start until its thread has finished).
    bool lotEnCours() const;
    // A catalogue write the window queued, or a read behind one, whose end
    // is not back on this thread yet.
    bool ecrituresEnCours() const;
    // Queues `ecriture` on the open catalogue's writer, behind every write
    // asked before it: it runs on the writer's thread and returns the French
    // reason of a refusal, empty when stored. `fin` runs here once it ended,
    // unless another catalogue was opened meanwhile. Nothing without a
    // catalogue.
    void ecrireAuCatalogue(std::function<std::string(Catalog&)> ecriture,
                           std::function<void(const QString& refus)> fin = {});
    // Runs `action` here once every write queued so far ended (same catalogue).
    void apresEcritures(std::function<void()> action);
    // The running batch's progress dialog, null without one.
    QProgressDialog* dialogueProgressionLot() const;
    // Gesture numbers of the newest undoable and redoable batch, 0 for none.
    qint64 numeroLotAnnulable() const;
    qint64 numeroLotRetablissable() const;
    const std::vector<LotEnregistre>& lotsAAnnuler() const;
    const std::vector<LotEnregistre>& lotsARetablir() const;
    // The Photo menu's "Moderniser les retouches" (made with the window).
    QAction* actionModerniserRetouches() const;

private:
    // Largest batch whose rows are read again in place at its end.
    static constexpr int kLotRafraichiEnPlace = 2000;
    // The counts and the listing asked by changed flags, once the window's
    // queued writes are all back.
    void relisterSiEcrit();
    // A rating or flag from the review views: shown there at once, then as stored.
    void marquerDansRevue(GenreLot genre, qint64 photoId, const std::string& valeur, const QString& echec);

    // Selection keys, copy and paste

private:
    QAction* ajouterRaccourciFenetre(const QKeySequence& touche, const QString& texte, std::function<void()> action);
    void ajouterRaccourciFenetreMaj(Qt::Key touche, const QString& texte, std::function<void()> action);
    void construireRaccourcis();

    // Merges, removal and duplicates, colour labels, gallery selections,
    // published sets and the Auto docks
public:
    bool revueAutoEnCours() const;

private:
    // Library entries, export hand-off, start-up options and sorting results
public:
    ExportQueue* fileExport() const;
    const QString& libelleCarteExport() const;
    // With "xmp/ecritureAuto" on: the sidecars of the selection, or of the
    // given photos.
    void maybeAutoWriteXmp();
    void maybeAutoWriteXmp(const QList<qint64>& ids);
    // Start-up: every "*.xmp" preset of `dossier` into the store at
    // `dossierPresets`; the number stored. Presets without effect are named
    // on standard error.
    int importPresetsFromDir(const QString& dossier, const QString& dossierPresets);
    // A photo book of the selection, or of the whole grid when fewer than
    // two photos are selected.
    void livreSelection();
    // Offers the catalogue's published sets and reopens the chosen one in
    // the gallery wizard.
    void openPublishedSet();
    // The Auto button: shows or hides the Auto panel, or says that a
    // catalogue is needed.
    void cliquerAuto();
    // Texts of both Auto buttons; while an Auto run goes on or the panel is
    // shown they are refreshed every 120 ms.
    void majBoutonsAuto();


private:
    // The library's and the develop view's requests reach the entries.
    void brancherEntrees();
    // Writes the photos' sidecars on the global pool, with the catalogue
    // handle of the moment, and reports the counts.
    void ecrireSidecarsXmp(const QList<PhotoRecord>& photos);
    // Auto mode: the Auto menu, auto-mode batches and their return, the
    // auto-edit page and the base correction, through the automatic-editing
    // service (without it nothing of it is offered).
public:
    bool modeAutoEnCours() const;
    PageModeAuto* pageModeAuto() const;
    QProgressDialog* dialogueProgressionModeAuto() const;

private:
    // Catalogue services, external editing, sidecars and outputs


private:
    // Second window
public:
    // Opens the second library window (true), or shows the open one; false
    // forgets and closes it. The move entry follows either way.
    void setSecondScreenEnabled(bool active);
    SecondeFenetre* secondeFenetreOuverte() const;

private:
    // The two menu entries' connections and the move entry's screen rule.
    void brancherSecondeFenetre();
    void majDeplacerSecondeFenetre();
public:
    // The hooks that write the catalogue act only when start-up allows them
    // (proof runs, isolated settings); off by default.
    static void autoriserCrochetsEcriture(bool autorises);
    static bool crochetsEcritureAutorises();

Q_SIGNALS:
    // A catalogue was adopted: its grid asked for its rows.
    void catalogueAdopte();

    // Grid context menu: the menu of the grid and of the develop view's
    // filmstrip, with its album, album-cover and stack actions.
public:
    // What the menu shows for a list of photos.
    struct EtatMenuGrille {
        qint32 nombre = 0;                       // photos of the list
        bool nonVide = false;
        bool dansAlbum = false;                  // the library shows a collection
        bool reglagesCopiesDisponibles = false;  // copied settings here or from an earlier run
        bool retouchesAModerniser = false;       // the selection holds legacy heal spots
        qint32 taillePilePremiere = 0;           // stack size of the first photo, 0 outside one
    };

private:
    // Live interface-language switch
public:
    struct FiltreBascule;
    // What the user was looking at, carried from the replaced window to the new one.
    struct EtatBascule {
        QString cheminCatalogue;      // empty without a catalogue
        int espace = 0;               // 0 grid (or any other page), 1 develop, 2 review, 3 compare, 4 survey, 5 welcome
        qint64 photoDeveloppement = -1;
        qint64 photoCourante = -1;
        QList<qint64> selection;
        int defilement = 0;
        qint64 collection = -1;
        QString texteCollection;      // the folder the library shows
        QString recherche;
        bool grilleAvecInfos = false;
        bool secondeFenetreOuverte = false;
        WorkspaceLayout espaceTravail;
        std::shared_ptr<const FiltreBascule> filtre;  // drawer criteria and side-panel restriction
        // The open catalogue's handle, handed over so that the new window
        // adopts it instead of reading the whole file again; null: reopened.
        std::shared_ptr<Catalog> catalogueOuvert;
    };
    // Fills (holder) or empties (null) the process-wide switch hook; the hook
    // posts the switch to the event loop. Every window the switch builds gets
    // the services of the one it replaces.
    static void brancherBasculeLangue(std::unique_ptr<MainWindow>* porteur);
    // Why a switch cannot happen now; empty when nothing blocks it.
    QString obstacleBascule() const;
    EtatBascule etatPourBascule() const;
    void restaurerApresBascule(const EtatBascule& etat);
    // Replaces the held window by a new one in `code`; false, with the reason
    // in the status line (and in *raison), when refused.
    static bool basculerLangue(std::unique_ptr<MainWindow>& fenetre, const QString& code, QString* raison = nullptr);
    // The preferences' language change: live when possible, else at the next launch.
    void demanderLangue(const QString& code);

private:
    static void etapeBascule(std::unique_ptr<MainWindow>* porteur, const QString& code, int essai);
    void reprendreApresListe(const EtatBascule& etat);
    // Merges, web galleries, external editing and contact sheets: background
    // hand-offs

private:

    // Screen review: the parts the tour reaches, each null when the window
    // has none; for the tour only.
public:
    Catalog* cataloguePourRevue() const;
    QMenu* menuApparencePourRevue() const;  // made by the first ouvrirSelecteurTheme
    QMenu* menuTriPourRevue() const;
    SourcesPanel* panneauSourcesPourRevue() const;
    QWidget* popupFiltresPourRevue() const;
    FilterDrawer* tiroirFiltresPourRevue() const;
    QWidget* voletInfosPourRevue() const;
    QWidget* pageAlbumsPourRevue() const;
    PanneauAuto* panneauAutoPourRevue() const;
    JustifiedGridView* grillePourRevue() const;
    QItemSelectionModel* selectionGrillePourRevue() const;
    LibraryModel* modelePourRevue() const;
    CommandRegistry* registreCommandesPourRevue() const;
    DossiersSurveilles* dossiersSurveillesPourRevue() const;
    // The automatic-editing page for `photos` photos of the open catalogue
    // (parent: the window, not shown); null without the service or a catalogue.
    QDialog* creerPageAutoPourRevue(int photos);

public:
    // The window's state (main_window_p.h): each space's widgets, actions,
    // timers and flags in a room of its own. Only the window's own files and
    // the tests that look inside it complete it.
    struct Private;

private:
    const std::unique_ptr<Private> d;
};

} // namespace vantorel

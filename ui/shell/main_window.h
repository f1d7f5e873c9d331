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
class QThread;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vantorel {

class ActiveCriteriaBar;
class AutoEditWorker;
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

    // Develop view
    // The develop page: the view with the develop toolbar over its canvas and
    // the library model in its filmstrip, connected to the window.
    QWidget* construireVueDeveloppement();
    // Once the filmstrip bar and the commands exist: the bar goes into the
    // view, the view's requests reach the window's handlers, and the window's
    // undo routing and speed edit reach the view.
    void brancherVueDeveloppement();
    // The window's Auto commands reach the open photo through the view (or
    // the services' own, when given).
    void poserAutoDeveloppement();
    // The develop view, built on first need (or just after the window's first
    // paint), since the window opens on the library.
    DevelopView* vueDeveloppement() const;
    DevelopView* assurerVueDeveloppement();
    // Develop view overlays: the focus-mask entry drives the view's focus overlay.
    void brancherCalquesDeveloppement();
    // Start-up: the develop view on the first listed photo, with the preset of
    // that name (exact, then canonical) from the store at `dossierPresets`, or
    // the settings file ARL_DEVELOP_JSON names; false on an empty catalogue or
    // a preset or file that cannot be used (said on standard error).
    bool openDevelopOnFirstPhoto(const QString& preset, const QString& dossierPresets = QString());
    // Start-up: the develop page on the first listed photo; false when empty.
    bool openDetailOnFirstPhoto();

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

    // ---- status
    void updateStatus(const QString& text, GenreEtat genre = Ordinaire);
    void montrerConfirmation(const QString& texte, const QList<ActionNotification>& actions, bool forcer);
    void montrerErreur(const QString& texte, const QString& titreDetails, const QList<QString>& details,
                       const QList<ActionNotification>& actions);
    void montrerEtatDiscret(const QString& texte, int dureeMs);
    void montrerMessageEtat(const QString& texte);
    void montrerConfirmationEnAttente();
    void majVisibiliteBulle();
    bool bulleDeDemandeAffichee() const;
    // The status bubble on screen and not fading out.
    bool bulleEtatPresente() const;
    void positionnerBulleEtat();
    void positionnerEtatDiscret();
    QList<QRect> ilotsDeCommandes() const;
    bool relayerBulleInfo(QWidget* source, const QString& texte, int dureeMs);
    static BarreChargement* creerBarrePassagere(QWidget* fenetre, const QString& texte, const QString& nom);

    // ---- library list
    PhotoFilter baseFilter() const;
    bool restrictionVoletActive() const;
    // Says so when the filter's search text is too long to be compared.
    void signalerRechercheRefusee(const PhotoFilter& f);
    void appliquerRestrictionVolet();
    // Sources and folders panels: the source the grid lists.
    void brancherVolets();
    void surCollectionChoisie(qint64 id);
    void surRestrictionChoisie(const RestrictionVolet& restriction);
    void surRestrictionRecomptee(const RestrictionVolet& restriction);
    void surDossierChoisi(const QString& chemin);
    void updateGridToolbarSelection();
    QList<int> targetRows() const;
    QList<PhotoRecord> selectedRecords() const;
    // The ids of targetRows(), in their order, without copying the records.
    QList<qint64> selectedIds() const;
    // The information column's panels take the selection, or, while the
    // column is hidden, once it shows.
    void suivreSelectionInfos();
    // Rows premiere..derniere read again: the Infos summary follows when it
    // shows one of them.
    void suivreLignesInfos(int premiere, int derniere);

    // ---- navigation
    void openDetailCurrent();
    void showDetailForRow(int row);
    void navigateDetail(int delta);
    void setDetailNeighbors();
    void resynchroniserPhotoDeveloppement();
    void leaveDetail();
    void rechargerGrilleEnGardantEtat();
    void showLibrarySpace();
    void revenirALaBibliotheque();
    void majRevenirBibliotheque();
    void majRetoursEspaces();
    void ouvrirAlbums();
    void ouvrirGaleries();
    void abandonnerRevueAuto();
    void showFilterPopup();
    void hideFilterPopup();
    void togglePanel();
    void setInfosOpen(bool open);
    void applyFilters();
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
    void signalerFinLotSurveillance(int importees, int deja);
    void ouvrirDossiersSurveilles();
    // A memory card that arrives is announced with an import and an eject.
    void ecouterCartes();
    void ejecterCarte(const QString& racine);

    // The sort menu of the sort button (the snapshot shows it on demand).
    QMenu* menuTri() const;

    // The fixed hooks of the widget snapshot and the tests.
    // The page stack, with the develop view built.
    QStackedWidget* pileDePages() const;
    JustifiedGridView* grille() const;
    LibraryModel* modele() const;
    SourceListe* listeur() const;
    PileTravaux* pileDesTravaux() const;

public slots:
    void signalerFermetureBrutale(const QString& dossier);
    void newCatalog();
    void openCatalog();
    void openDefaultCatalog();
    void newSession();
    void openSession();
    void importSessionIntoMaster();
    void importFolder();
    // The relink dialog over the open catalogue; the views reload on its
    // relinks and its summary goes to the status line.
    void reconnecterDossier();
    void onImportProgress(int done, int total);
    void onImportBatchCommitted(int ajouteesEnTout);
    void synchroniserGrillePendantImport();
    void onImportCancelRequested();
    void onImportErrors(const QList<QString>& messages);
    void onCopyReport(int copied, int checksumOk, int checksumFailed);
    void onImportFinished(int importees, int dejaAuCatalogue, int fichiers);
    // Import runs
    void startImport(const vantorel::ImportRequest& demande);
    void runImport(const vantorel::ImportOptions& options);
    void importFolderPath(const QString& dossier);
    void mettreAJourProgressionImport(const QString& texte, bool montrer, bool arretPossible);
    void noterBilanCarte(const vantorel::import_logic::BilanCarte& bilan);
    void afficherBilanImport(int importees, int = 0, int = 0);
    void positionnerProgressionImport();
    void enterDetail(const QModelIndex& index);
    void leaveDetailSlot() { leaveDetail(); }
    void navigateDetailSlot(int delta) { navigateDetail(delta); }
    void maybeAdvanceAfterRating();
    void applyFiltersNow();
    void fermerNotification();
    void rafraichirRetourConstruction();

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

private:
    void choisirLutsCube();
    void mesurerBasculeTheme(int numero);
    // ARL_MESURE_THEME read as a count above 0; 0 for anything else.
    static int mesuresThemeDemandees();
    friend class EvenementsTestAccess;

private:
    friend class MainWindowTestAccess;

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
    void construireZoneEtat();
    void brancherListe();
    void construirePageGrille();
    QWidget* construireEnteteBibliotheque(QWidget* contenu);
    QToolButton* construireBoutonTri(QWidget* parent);
    void construireMenuTri();
    QFrame* construireBarreEspaces();
    void presentationRecherche();
    void construireCadre();
    FondVerre* construireCoquille();
    void majSceneBiblio();
    void peindreFondVerreBiblio(QPainter& painter, QWidget* widget);
    void brancherSauvegarde();
    void tourSauvegardeSession();
    void backupCatalogOnClose();
    void arreterTachesCatalogue();
    void surListePrete(quint64 generation, const PhotoFilter& filter,
                       std::shared_ptr<const std::vector<PhotoRecord>> rows);
    void surSelectionGrille();
    // The grid rows of these photos (those listed), as ranges of neighbours.
    QItemSelection selectionDesIds(const QList<qint64>& ids) const;
    void surPageChangee();
    void majCompte();
    void majEtatVidePersonnes();
    void appliquerBulleExpiree();
    void reconstruireActionsBulle(const QList<ActionNotification>& actions);
    void gererPauseBulle(QObject* objet, QEvent* evenement);
    void majRejeteesParLeTri();
    void brancherTiroir();
    void suivreRechercheVisuelle(bool visuelle, const QString& description);
    void basculerPleinEcranParLaBarre();

    // ---- catalogue and session commands, start-up catalogue, upkeep
    friend class CatalogueCommandesTestAccess;
    void ouvrirCatalogueDeDemarrageMaintenant();
    bool catalogueDeDemarrageEnAttente() const;
    // The "Travail en cours" refusal of a catalogue switch; true when refused.
    bool refuserBasculeCatalogue();
    // Stops the window's background work on the open catalogue before a switch.
    void arreterTachesAvantBascule();
    // The text of the "Session importée" box.
    static QString resumeFusionSession(const SessionMergeReport& rapport);

    // ---- Menus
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

private:
    friend class MenusTestAccess;
    void construireMenus();
    void construireMenuFichier(QMenu* menu);
    void construireMenuAffichage(QMenu* menu);
    void construireMenuPhoto(QMenu* menu);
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






    void finFilImport();
    void progressionApercusImport(int fait, int total);
    // Assisted sorting of an import's new photos, one analysis at a time.
    void creerTriAssiste();
    void phaseTriImport(const QString& phase);
    void premierPassageTriImport(const QList<qint64>& ids);
    void lancerTriImport(const QList<qint64>& ids);
    void declencherTriSuivant();
    friend class ImportsTestAccess;

    // Commands, shortcuts and workspaces
public:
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
    // After the preferences: the registry's overrides read again, the page's
    // choices put back on the actions, and the registry's records given the
    // shortcuts the actions now carry, so the palette and the editor agree.
    void reprendreRaccourcisApresPreferences();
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
    CommandRegistry* registreCommandes() const;

public slots:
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
    // "Préférences…": the preferences dialog over the window's actions, run modally.
    void openPreferences();
    // "Réglages d’épreuvage…": the dialog reduced to soft proofing, for the develop view.
    void ouvrirReglagesEpreuvage();
    // "Quitter": closes the window (asking what its close asks) and, when it
    // closed, ends the program.
    void quitter();

private:
    friend class CommandesTestAccess;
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
    // One element per selected record, in order: id and the row's develop text.
    std::vector<lot::Element> elementsDeLaSelection() const;
    // Runs calcul over the elements on the batch thread, each written photo
    // getting a history step named libelle; fin runs once on this thread
    // with the outcome (after enregistrerLot under titre when enregistrer is
    // set). progression: a window-modal dialog shown after 150 ms with a
    // cancel button. Refused, with "Une commande de lot est déjà en cours…",
    // while a batch runs; silent without a catalogue, elements, calcul or fin.
    void lancerLotDeveloppement(const QString& titre, const QString& libelle, std::vector<lot::Element> elements,
                                lot::FonctionCalcul calcul, std::function<void(const lot::Bilan&)> fin,
                                bool enregistrer, bool progression);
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
    // Records a finished batch for undo (nothing for an outcome without
    // written photos or with lists of different lengths).
    void enregistrerLot(const QString& libelle, const lot::Bilan& bilan);
    // Undoes (true) or redoes the most recent recorded batch as a new batch;
    // photos whose settings changed since are left alone.
    void restaurerLot(bool annuler);
    // Gesture numbers of the newest undoable and redoable batch, 0 for none.
    qint64 numeroLotAnnulable() const;
    qint64 numeroLotRetablissable() const;
    const std::vector<LotEnregistre>& lotsAAnnuler() const;
    const std::vector<LotEnregistre>& lotsARetablir() const;
    // Both lists emptied: the window adopts another catalogue.
    void oublierLots();
    // Quarter turn of the selection: negative sens to the left, else right.
    void rotateSelection(int sens);
    RetouchesHeritees modernizeHealsLot() const;
    // The end of a batch summary: photos left for unreadable settings (when
    // avecEcartees), photos edited since, failed writes, then the cancel.
    static QString finDeResume(const lot::Bilan& bilan, bool avecEcartees);
    // Reload, deferred recount and develop resynchronisation after a batch.
    // enPlace false: the library is always listed again (new rows, or
    // turns that change every cell's shape).
    void finDeLotDeveloppement(const std::vector<int64_t>& ids, bool enPlace = true);
    void pasteSettingsFromPreviousPhoto();
    void mettreAJourLeRendu();
    void modernizeHealsOnSelection();
    void updateModernizeHealsAction();
    void createVirtualCopiesOnSelection();
    // The Photo menu's "Moderniser les retouches" (made with the window).
    QAction* actionModerniserRetouches() const;

private:
    void construireActionsLots();
    // Largest batch whose rows are read again in place at its end.
    static constexpr int kLotRafraichiEnPlace = 2000;
    // The grid's listing depends on develop settings (a criterion reads them).
    bool listeSuitLesReglages() const;
    // Its gesture number, 0 when nothing was recorded.
    qint64 enregistrerElements(const QString& libelle, std::vector<ElementEnregistre> elements,
                               GenreLot genre = GenreLot::Reglages);
    // A rating, flag or label change of the target photos: shown at once,
    // recorded for undo and queued as one transaction; a refusal says
    // `echec`, puts the rows back and forgets the undo step.
    void ecrireMarque(GenreLot genre, const QString& libelle, const std::vector<std::int64_t>& ids,
                      const std::string& valeur, const QString& echec);
    // Undo (true) or redo of a recorded mark change: only the photos whose
    // mark is still the one the change left (or found) are written.
    void restaurerMarques(LotEnregistre lot, bool annuler);
    // The toolbar after marks changed; for flags, the counts and the listing
    // once the writes queued meanwhile are stored.
    void apresMarques(GenreLot genre);
    // The counts and the listing asked by changed flags, once the window's
    // queued writes are all back.
    void relisterSiEcrit();
    // A rating or flag from the review views: shown there at once, then as stored.
    void marquerDansRevue(GenreLot genre, qint64 photoId, const std::string& valeur, const QString& echec);
    // A stack write queued; the library listed again once it ended, `fait`
    // said when stored, `echec` (with %1, the reason) when refused.
    void ecrirePiles(std::function<std::string(Catalog&)> ecriture, const QString& fait, const QString& echec);
    // Shows the marks in their rows and keeps them shown over listings until
    // lacherMarques(the number returned): their write ended.
    std::uint64_t montrerMarques(GenreLot genre, std::vector<std::pair<qint64, std::string>> valeurs);
    void lacherMarques(std::uint64_t numero);
    // The marks still queued shown again over rows just listed.
    void reposerMarques();
    // Shows `valeur` as the photo's mark in its row, when it is listed.
    void afficherMarque(GenreLot genre, qint64 id, const std::string& valeur);
    // Rows of written photos wait here for their refresh, done in slices.
    void rafraichirLignesEcrites();
    // The develop texts of a new selection that its listing still owes are
    // read in the background, so that the Photo menu's count finds them.
    void prechargerTextesSelection();

    // Selection keys, copy and paste
public:
    // Rating 0..5 (0 removes it) on the targets, then maybe the next photo.
    void setRatingOnSelection(int note);
    // Pick flag on the targets: 1 picked, -1 rejected, 0 none.
    void setFlagOnSelection(int drapeau);
    // Writes the rating on each target row; avancer: may show the next photo.
    void appliquerNote(int note, bool avancer);
    // Colour label key on the targets ("red"…, empty for none).
    void setColorLabelOnSelection(const QString& libelle);
    static QString styleProfilePathFor(const QString& cheminCatalogue);
    QString styleProfilePath() const;
    void copySettingsFromSelection();
    void pasteSettingsOnSelection();
    // Enabled, checked and star states of the filmstrip bar from the targets.
    void actualiserBarreFilmstrip();
    BarreFilmstrip* barreFilmstrip() const;
    // The develop view's requests. A committed edit of photo `id`: its row is
    // refreshed, then, with automatic synchronisation on and several photos
    // selected, the edit goes to the others (`avant`: the photo's settings
    // before the commit; `pipetteBalance`: the commit was a white-balance pick).
    void apresValidationDeveloppement(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance);
    // "tri", "auto", "personnes", "recherche", "mise-au-point"; any other name
    // only goes back to the library.
    void demandeBibliotheque(const QString& nom);
    void apresRemplissageGeneratif(qint64 id);
    // K: the develop view's masks, opening the current photo first.
    void commandeMasques();

private:
    QAction* ajouterRaccourciFenetre(const QKeySequence& touche, const QString& texte, std::function<void()> action);
    void ajouterRaccourciFenetreMaj(Qt::Key touche, const QString& texte, std::function<void()> action);
    void construireRaccourcis();
    void construireBarreFilmstrip();
    // What the window connects to the develop view once it is built.
    void brancherVueDeveloppementFenetre();
    void enregistrerCommandesDeveloppement();
    // After the window's first paint, the develop view is built in turn.
    void construireVueApresPremierePeinture();
    void synchroniserSelection(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance);
    // The target rows that still have a record, with their photo ids.
    std::pair<QList<int>, std::vector<std::int64_t>> lignesEtIdsCibles() const;
    QString texteEcartees(int ecartees) const;

    // Merges, removal and duplicates, colour labels, gallery selections,
    // published sets and the Auto docks
public:
    // Merge of the selection through the merge dialog (mode: its start).
    void mergePhotos(ModeFusion mode);
    void mergeHdrSeries();
    void mergeFocusStack();
    // Adds a merged file to the open catalogue, stacked first with its sources.
    void importMergedDng(const QString& path, const QList<PhotoRecord>& sources);
    // "-HDR", "-Pano" or "-HDR-Pano".
    static QString suffixeFusion(ModeFusion mode);
    // The record a merged file gets: its file facts, the metadata read from
    // it, else the first source's capture time.
    static PhotoRecord enregistrementFusion(const QString& chemin, const QList<PhotoRecord>& sources);
    // After a confirmation: the selection leaves the catalogue with its proxies.
    void removeSelectionFromCatalog();
    // The ids whose proxies a removal drops: the given ones, then the copies
    // of those that are masters, each once.
    static std::vector<qint64> proxysARetirer(Catalog& catalogue, const std::vector<qint64>& ids);
    void findDuplicates();
    // "Doublons : 3 groupes proposés (120 empreintes calculées)".
    static QString resumeDoublons(int groupes, int empreintes);
    // Five colour labels with their swatches, a separator and "Aucun".
    void addLabelActions(QMenu* menu);
    static QPixmap pastilleEtiquette(const QString& cle);
    // Asks for a client's selection file and applies it.
    void importGallerySelection();
    // The same on a chosen file.
    void importerSelectionGalerie(const QString& chemin);
    // The Albums and Galeries spaces' signals, and their refresh after a
    // change of collections or published sets.
    void brancherEspacesGaleries();
    void rafraichirEspacesGaleries();
    // Deletes a published set after the user's confirmation, on the catalogue's writer.
    void supprimerEnsemblePublie(qint64 id);
    // Records a gallery published at `adresse` as a published set.
    void recordPublishedSet(const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                            const QString& adresse);
    // The Auto panel's answers (also reached through its context).
    void photosModifieesParAuto(const QList<qint64>& ids, bool resynchroniser);
    void actualiserListesAuto();
    void montrerPhotosPourRevue(const QList<qint64>& ids);
    void surRevueDemandee();
    void surRevueQuittee();
    bool revueAutoEnCours() const;

private:
    void construireDocksAuto(QMenu* menu);
    void importerFusionDans(const std::shared_ptr<Catalog>& catalogue, const QString& path,
                            const QList<PhotoRecord>& sources);
    // Library entries, export hand-off, start-up options and sorting results
public:
    // The library's export command: the selection, without enlargement.
    void exportSelection();
    // Sets the export up in the dialog, offers to resume an interrupted
    // batch, and hands the job to the window's one export queue.
    void exporterPhotos(const QList<PhotoRecord>& photos, bool ouvrirAgrandissement);
    // Resets and shows job card 2 for a batch of `total` photos.
    void armerProgressionExport(int total);
    // Calls every enabled "export-post" plug-in once per written file, in
    // the background; the summary goes to the status line.
    void runExportPostPlugins(const QList<QString>& fichiers);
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

public slots:
    // Assisted sorting of an import: progress on job card 1, then the
    // proposed flags, never over a flag changed while it ran.
    void onImportTriProgression(int fait, int total);
    void onImportTriTermine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus,
                            const QList<qint64>& idsRejetes);

private:
    friend class EntreesTestAccess;
    // The library's and the develop view's requests reach the entries.
    void brancherEntrees();
    void surProgressionExport(int fait, int total, const QString& nom);
    void surEtapeExport(const QString& nom, int etape);
    void surAvertissementsExport(const QList<QString>& lignes);
    void surFinExport(int ecrits, int sautes, const QList<QString>& erreurs);
    void annulerExport();
    // Writes the photos' sidecars on the global pool, with the catalogue
    // handle of the moment, and reports the counts.
    void ecrireSidecarsXmp(const QList<PhotoRecord>& photos);
    void majProgressionTri(const QString& texte);
    // Auto mode: the Auto menu, auto-mode batches and their return, the
    // auto-edit page and the base correction, through the automatic-editing
    // service (without it nothing of it is offered).
public:
    // The Auto menu, built on the first call, refreshed at every call.
    QMenu* menuAuto();
    void majMenuAuto();
    void ouvrirPanneauAuto();
    void calerAutoSurPhoto();
    void revenirAutoParDefaut();
    void appliquerModeAutoAppris();
    void appliquerAutoALaSelection();
    void corrigerLaBase();
    void autoEditSelection();
    // Starts a batch on the open catalogue; silent without ids, catalogue,
    // service or while an auto-mode job runs.
    void lancerLotModeAuto(const std::vector<int64_t>& ids, const QString& profilJson, bool includeEdited,
                           const QString& libelleCouleur, bool baseSeule, const ReglagesAuto* reglages);
    // Puts a batch's photos back to their settings from before it.
    void lancerRetourModeAuto(const QList<qint64>& ids, const QList<QString>& avant, const QList<QString>& ecrits);
    void brancherFinModeAuto(QThread* fil);
    void libererModeAutoMaintenant();
    // The job's phase and progress on its dialog, and the dialog's cancel on the job.
    void brancherProgressionModeAuto(AutoEditWorker* ouvrier, QProgressDialog* dialogue);
    bool modeAutoEnCours() const;
    PageModeAuto* pageModeAuto() const;
    QProgressDialog* dialogueProgressionModeAuto() const;

private:
    bool photoDeveloppementOuverte() const;
    bool autoEcrivable() const;
    QString lireProfilStyle() const;
    void lancerRetourModeAutoSur(std::shared_ptr<Catalog> cible, const QList<qint64>& ids,
                                 const QList<QString>& avant, const QList<QString>& ecrits);
    QProgressDialog* creerProgressionModeAuto(const QString& libelle, int n);
    void reconstruireListePresetsAuto(const ReglagesAuto& reglages);
    // Catalogue services, external editing, sidecars and outputs
public slots:
    // Lightroom import, catalogue sync, plug-ins and GPX geotagging.
    void importLightroomCatalog();
    void syncCatalog();
    void openPluginsDialog();
    void syncGpxTrack();
    // Reads the track at `chemin` on a worker, then offers to place `photos`
    // on it; the window stays free while the file is read.
    void lireTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos);
    // The first selected photo as a TIFF with its settings, opened in the
    // chosen outside application; its saves come back to the library.
    void editInExternalApp();
    // Asks for the outside application (a desktop entry or an executable),
    // stores and returns it; empty when cancelled.
    QString pickExternalEditor();
    // The first selected photo's file in the file manager.
    void revealSelectionInFinder();
    void writeXmpSidecarsForSelection();
    // Outputs: the selection from two photos on, else every row of the grid.
    void makeContactSheet();
    void diaporamaSelection();
    void ouvrirImpression(bool libre);
    void declencherEnvoiArdelune();

public:
    // Watches a TIFF handed to an outside application (once per path).
    void watchExternalEdit(const QString& chemin);
    // Writes the photos' sidecars in the background; a job sharing a sidecar
    // with one that runs or waits starts after it.
    void writeXmpSidecarsFor(const QList<PhotoRecord>& photos);
    // The photos of the contact sheet, slideshow and print commands.
    QList<PhotoRecord> photosDesSorties() const;

private:
    void onLrcatImportFinished();
    void surFichierEditionChange(const QString& chemin);
    void surRetourEdition();
    // Runs demarrer now, or once no task that runs or waits holds one of
    // its sidecars; demarrer hands its end callback to the task's end.
    void lancerTacheSidecars(const QStringList& sidecars, std::function<void(std::function<void()>)> demarrer);
    void demarrerTachesSidecarsPretes();
    // The track read (or its error): the offset asked, then the sidecars
    // written when the user agrees.
    void proposerTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos, std::optional<geo::GpxTrack> trace,
                          const std::string& erreur);
    static QString texteRefusGpx(const geo::GpxRefus& refus);
    // The report dialog's restore action: into a new catalogue, or in place
    // into the catalogue the import went into.
    bool restaurerApresLightroom(const QString& archive, QString* erreur, bool nouveauCatalogue,
                                 const std::weak_ptr<Catalog>& cible);
    // The sync's end: the grid listed again when the catalogue is still the
    // one synchronised, then the text.
    void finirSynchro(const std::shared_ptr<Catalog>& tenu, const QString& texte);
    // A job the user started threw: its name and the reason on the status
    // line and in a box.
    void signalerEchecTache(const QString& tache, const std::exception& e);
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
    // Library hooks and proof runs (PreuvesFenetre, preuves_fenetre.h)
public:
    // The library hooks of the environment (ARL_SET_LABEL, ARL_GRID_*...),
    // applied once the adopted catalogue's listing has arrived; nothing when
    // none is set or no catalogue is open.
    void applyLibraryEnvHooks();
    // Writes sample settings on row 0, pastes them from there onto rows 1 and
    // on in the develop view, and saves the view before and after as
    // prefixe + "-avant.png" and prefixe + "-apres.png".
    void lancerPreuveLot(const QString& prefixe);
    // Fills the job stack and the status surfaces with sample jobs chosen by
    // the words of `scenario`, then prints their layout on standard error.
    void preuvePassagers(const QString& scenario);
    // The hooks that write the catalogue act only when start-up allows them
    // (proof runs, isolated settings); off by default.
    static void autoriserCrochetsEcriture(bool autorises);
    static bool crochetsEcritureAutorises();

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
    // photos null: `position` is in the grid viewport and the menu is the
    // grid's selection's (a right-click on an unselected cell selects it
    // first); otherwise `position` is global and the list gives the photos.
    void showGridContextMenu(const QPoint& position, const QList<PhotoRecord>* photos);
    // Cheap: no develop text is read but those of the selection that the
    // catalogue finds holding heal spots.
    EtatMenuGrille etatMenuGrille(const QList<PhotoRecord>& photos) const;
    // The menu of the photos, not shown; the caller owns it. depuisFilmstrip
    // adds the filmstrip's EXIF toggle at the end.
    QMenu* construireMenuGrille(const QList<PhotoRecord>& photos, bool depuisFilmstrip);

private:
    // The grid's and the filmstrip's requests reach the menu.
    void brancherMenuGrille();
    void surMenuFilmstrip(const QPoint& positionGlobale, const QList<qint64>& ids);
    // Legacy heal spots of the selection; premiereSuffit stops at the first
    // photo that has some. Texts a listing still owes are read only for the
    // photos whose stored text can hold one.
    RetouchesHeritees compterRetouchesSelection(bool premiereSuffit) const;
    void nouvelAlbumDepuisSelection(int nombre);
    void ajouterSelectionAAlbum(qint64 album, const QString& nom);
    void definirCouvertureAlbum(const PhotoRecord& premiere);
    void empilerPhotos(const QList<PhotoRecord>& photos);
    void replierPile(qint64 pile, bool replier);
    void definirCouverturePile(const PhotoRecord& premiere);
    void retirerDesPiles(const QList<PhotoRecord>& photos);
    void dissoudrePile(qint64 pile);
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
public:
    // A web gallery of the selection, or of the whole grid, followed on job
    // card 3.
    void publishGallery();

private:
    friend class SuitesTestAccess;
    // Lists the library again, in the background when the window lists that
    // way, keeping the selection, the current photo and the scroll position.
    void relisterBibliotheque();
    void arreterGalerie();
    void surProgressionGalerie(const QString& phase, int fait, int total);
    void surFinGalerie(const FinGalerieWeb& fin, const std::shared_ptr<Catalog>& catalogue, qint64 collection,
                       const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos);
    void enregistrerEnsemblePublie(const std::shared_ptr<Catalog>& cible, qint64 collection,
                                   const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                   const QString& adresse);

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

#pragma once
// The develop view: one widget that owns the open photo, its live develop
// settings, every background job that renders or analyses it, the canvas the
// result is painted on and the side pages of editing tools.
//
// Threads: every member function runs on the UI thread, except the static
// prefetch store functions and EtatChargement::publier. Jobs never touch the
// view: they receive shared copies of their inputs and output slots and the
// counters they started under; a result whose counters changed is dropped.

#include <QBrush>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/develop/etapes_construction.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "engine/color/soft_proof.h"
#include "engine/model/cancel_token.h"
#include "engine/model/depth_map.h"
#include "engine/model/develop_params.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/effects/match_look.h"
#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/tone_color/white_balance.h"
#include "ai/segmenteur_semantique.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/epreuvage.h"
#include "ui/develop/develop_view_calques.h"
#include "ui/develop/develop_view_masques.h"
#include "ui/shell/widgets/ecretage.h"
#include "ui/develop/rendu_avant.h"
#include "ui/develop/tools/outil_epreuvage.h"
#include "ui/tasks/taches.h"

class QAbstractButton;
class QBoxLayout;
class QEvent;
class QAbstractItemModel;
class QAbstractSlider;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vantorel {

class BulleInfo;
class EtatBalanceAuto;
class EtatAutoVue;
struct ResultatAnalyseAccent;
struct ResultatReglagesAuto;
struct ResultatTacheAuto;
namespace taches {
class EcrivainCatalogue;
}
namespace autoedit {
struct StyleProfile;
}
class CalquesDeveloppement;
class CarteIA;
class Catalog;
class EtatProfondeur;
class EtatPortrait;
struct ResultatAnalysePortrait;
class EtatLcc;
class EtatHarmonisation;
struct ComposanteDefaut;
class DesignationDetourage;
struct EtatDetourage;
struct DetourageResult;
struct EtatMasquesIA;
struct EtatModelesIA;
struct EtatScene;
class ControlesEdr;
class DiagnosticsRendu;
struct DispositionDeveloppement;
class EpreuvageEcran;
class FilmstripView;
class OutilAnnotations;
class OutilApercusIA;
class OutilAvantApres;
class OutilBalanceBlancs;
class OutilCorrecteur;
class EtatApercusIaVue;
class EtatRemplissageVue;
class OutilHistorique;
class OutilMasques;
class OutilPipettes;
class OutilRecadrage;
struct EtatGeometrie;
class OutilRemplissageGeneratif;
class OutilSelectionsIA;
class HistogramPanel;
class IndicateurChargement;
class RenderScheduler;
struct VerdictApercu;
struct SortieRendu;
class SliderRow;
class ToolRail;
struct PanneauEdition;
struct PagesOutils;
namespace toile {
struct EtatAide;
}
namespace engine {
struct ImageF32;
}

namespace resources {
class CatalogResources;
}
namespace ai {
class EstimateurProfondeur;
class Detoureur;
class ImageEncodee;
class DetecteurVisage;
class Segmenteur;
}

// The preference of the blurred window background ("apparence/fondFlouRetouche").
bool fondFlouRetoucheRegle();

class DevelopView : public QWidget {
    Q_OBJECT

public:
    // ---- Nested types

    // Loading stages of one opened photo, shared with its background jobs.
    using EtatChargement = vantorel::EtatChargement;

    // Result of the quick preview and of the before and reference renders.
    using ResultatImageLook = vantorel::ResultatImageLook;

    // One state of the undo lists (the session's).
    using EntreeAnnulation = DevelopSession::EntreeAnnulation;

    // Split of the before/after display: 0 none, 1 left/right, 2 top/bottom.
    using Split = int;
    // Targeted-adjustment tool: 0 none, 1 tone curve, 2 HSL.
    using TargetTool = int;

    // Cache of the blurred window background, and a reduced copy of a
    // displayed image for painting at a smaller size (the canvas's).
    using CacheFondFlou = vantorel::CacheFondFlou;
    using CacheMiniature = vantorel::CacheMiniature;

    // A recently proofed image, the options of the current soft-proofing
    // target and whether its profile supports paper simulation.
    using ImageEpreuvee = OutilEpreuvage::ImageEpreuvee;
    using ReglagesCibleEpreuvage = epreuvage::ReglagesCible;
    using CapacitePapierEpreuvage = OutilEpreuvage::CapacitePapier;

    explicit DevelopView(QWidget* parent = nullptr);
    ~DevelopView() override;

    // ---- Catalogue and photo

    // Closes the open photo into the catalogue it was opened from, then takes
    // `catalog` (may be null) with the writer of its writes (the window's for
    // that catalogue; null: the session makes its own) and makes its proxy
    // store the active one.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    // The export page's print buttons (both) and book button disabled with
    // the reason given as their help, or left as they are when it is empty;
    // kept for a page built later.
    void poserSortiesIndisponibles(const QString& impression, const QString& livre);
    const std::shared_ptr<Catalog>& catalog() const { return session_.catalog(); }
    // The open photo, its settings, commits and undo lists.
    DevelopSession& session() { return session_; }
    const DevelopSession& session() const { return session_; }
    // The history steps and snapshots of the open photo.
    OutilHistorique& historique() { return *historique_; }
    // The tools of the masks, generative fill, AI selections, AI previews
    // and white-balance estimate.
    OutilMasques& masques() { return *masques_; }
    const OutilMasques& masques() const { return *masques_; }
    OutilRemplissageGeneratif& remplissageGeneratif() { return *remplissage_; }
    const OutilRemplissageGeneratif& remplissageGeneratif() const { return *remplissage_; }
    OutilSelectionsIA& selectionsIA() { return *selectionsIA_; }
    const OutilSelectionsIA& selectionsIA() const { return *selectionsIA_; }
    OutilApercusIA& apercusIA() { return *apercusIA_; }
    const OutilApercusIA& apercusIA() const { return *apercusIA_; }
    OutilBalanceBlancs& balanceBlancs() { return *balanceBlancs_; }
    const OutilBalanceBlancs& balanceBlancs() const { return *balanceBlancs_; }
    void setPhoto(const PhotoRecord& photo);
    void clearPhoto();
    // Re-reads the open photo's settings behind the catalogue's writes
    // (after a batch); the controls follow once they are read.
    void resynchroniserDepuisCatalogue();
    std::optional<qint64> idPhotoAffichee() const;
    // The image on display (what displayImageChanged last carried).
    const QImage& imageAffichee() const;
    // The live develop settings of the open photo.
    const engine::DevelopParams& reglagesEnCours() const { return session_.params(); }
    void masquerLoupeImage();
    // The settings every render of the view draws now.
    engine::DevelopParams effectiveRenderParams() const;

    // ---- Commit, undo and redo
    void onParamsEdited();
    void onParamsCommitted(const QString& label);
    void recordUndoPoint(const std::string& json);
    void undo();
    void redo();
    void applyUndoRedoState(const QString& json, const QString& label);
    // Gesture numbers of the last undo and redo entries, 0 when none.
    qint64 numeroAnnulable() const;
    qint64 numeroRetablissable() const;
    bool annulationLocaleEnAttente() const;

    // ---- Renders (preview, gesture, 1:1, prefetch)
    // The background renders and their rules: what runs, which result shows.
    RenderScheduler& scheduler() { return *rendus_; }
    const RenderScheduler& scheduler() const { return *rendus_; }
    // Requests of the live settings, forwarded to the scheduler with their
    // reason (an edit, a gesture, the master, the 1:1 render, the prefetch).
    void scheduleRender();
    void scheduleDragPreview();
    void ensureFullMaster();
    void scheduleFullRender();
    void setNeighbors(const QList<PhotoRecord>& voisins);
    void lancerPrefetchVoisins();

    // ---- Zoom, pan and canvas coordinates
    // The canvas state: zoom, focus, the zoom tile and 1:1 render on display.
    DevelopCanvas& canvas() { return toile_; }
    const DevelopCanvas& canvas() const { return toile_; }
    QRect imageZone() const;
    // What a new gesture preview repaints.
    QRect zoneApercuGeste() const;
    QRect zoneLibre() const;
    // Where the zoomed image shows: the image zone, under floating glass too
    // (it ends where the filmstrip starts).
    QRect zoneZoom() const;
    bool pleineResAuCadre() const;
    QSize referenceFullOutSize() const;
    double fitFactor() const;
    double zoomFactor() const;
    bool zoomActive() const;
    QString zoomLabel() const;
    // Normalised point (x, y) and displayed size (w, h) under a widget point.
    std::array<double, 4> imagePointAtDev(const QPointF& point) const;
    QRect annotTargetRect() const;
    QRectF zoomDisplayRect() const;
    void setZoom(int niveau, const QPointF* ancre = nullptr);
    void setZoomContinuous(double facteur, const QPointF* ancre = nullptr);
    void zoomBy(double ratio);
    void clampFocus();
    void synchroniserCurseurZoom();
    void alignerPanneauImage();
    void relayerZoneImage();

    // ---- Canvas
    QString badgeText() const;
    QString aideCanevas() const;
    bool cadrePortrait() const;
    QRectF cropRectOnScreen() const;
    QPoint decalageImageGlisser(const QRect& cadre) const;
    int largeurEpreuvage() const;
    const QImage& minifieeEnAire(const QImage& image, const QSize& cible) const;
    void peindreLegendeAvant(QPainter& p, const QRectF& rectImage);
    void paintAnnotOverlay(QPainter& p, const QRectF& rectImage) const;
    QString texteInfoOptique() const;
    QString texteInfoNegatif() const;
    QString texteInfoLcc() const;
    QStringList sectionIdsInOrder() const;

    // ---- Loading stages, status relay and render refusal
    static QString libelleEtapeChargement(int etape);
    void publierChargement(int piste, int etape);
    void armerMinuteurChargement();
    void majZoneChargement();
    void placerIndicateurChargement();
    bool chargementEnCours() const;
    void relayerStatut();
    void afficherRefusRendu(const std::string& raison);
    static QString texteInstallation(const QString& libelle, qint64 recus, qint64 total);
    static void poserAvancementInstallation(QProgressBar* barre, qint64 recus, qint64 total);
    void peindreRondCalculBouton(QAbstractButton* bouton);

    // ---- Layout shell
    void installerBarreOutils(QWidget* barre);
    void installerBarreFilmstrip(QWidget* barre);
    bool filmstripVisible() const;
    void setFilmstripModel(QAbstractItemModel* modele);
    void setFilmstripCurrentRow(int ligne);
    QList<int> filmstripSelectedRows() const;
    QList<qint64> filmstripSelectedIds() const;
    void ajouterBasculeExifFilmstrip(QMenu* menu);
    void setMargeInterieure(int marge);
    void setFondFlouActif(bool actif);
    bool fondFlouActif() const { return toile_.fondFlouActif(); }
    bool peindreFondFenetre(QPainter& painter, const QWidget* cible);
    // The blurred, veiled background of a window of tw x th device pixels
    // made from `source` (RGB32; null for a null source or an empty size).
    static QImage flouFondFenetre(const QImage& source, int tw, int th, double dpr);
    FilmstripView* filmstrip() const;
    // Ids of the tool rail's entries in display order, from the stored order
    // ("railOutils/ordre"), which it may rewrite once.
    static QStringList ordreRail();

    // ---- Edit panel: pages, sections and their controls
    // Builds the edit page (once) and returns its scroll area.
    QWidget* buildEditPanel();
    // Builds the masks page into `hote`, the masks page's layout, in steps.
    EtapesConstruction buildMasksPanel(QVBoxLayout* hote);
    // The atmosphere rows' help of the masks page: what they do, or that
    // the photo has no depth map yet.
    void majAideAtmosphereMasque(bool carteDisponible);
    // Copies the masks page's controls into the selected mask (part of
    // collectParamsFromSliders); nothing without a selected mask.
    void collecterMasqueSelectionne();
    // The edit panel's state: its sections, groups and controls.
    PanneauEdition& panneauEdition() const { return *panneau_; }
    // The widget of the first registered section with that id, or null.
    QWidget* sectionWidget(const QString& id) const;
    // A slider row of the edit page under construction: it re-reads the
    // controls and renders while it moves, and commits on release under the
    // title of the section being built now.
    SliderRow* creerLigneEdition(const QString& label, double min, double max, double defaut, double pas);
    // Makes, fills and registers a section of the edit page.
    void ajouterSectionEdition(const QString& id, const QString& titre, const QList<QWidget*>& widgets);
    // Speed-edit nudges of "temperature", "exposure", "contrast" and
    // "saturation": delta from the value at the start of the gesture.
    void nudgeParam(const QString& id, double delta, bool commit);
    double paramValue(const QString& id) const;
    SliderRow* sliderForParamId(const QString& id) const;
    void majEtatNoirEtBlanc();
    // Page of the tool stack for a tool id (unknown ids: the edit page).
    int pageForTool(const QString& id) const;
    void basculerColonnePresets();
    void quitterModeMain();
    QMargins margesBandeau() const;
    QMargins margesRangeeHaut() const;
    // Opens the tool, section and control of a setting name; false for an unknown id.
    bool ouvrirReglage(const QString& id);
    // The tool rail above the pages ("barreModules").
    ToolRail* railOutils() const;
    // A tool chosen while a geometry change settles in crop mode ("" for none).
    const QString& outilEnAttente() const;
    // Section order, groups and the customisation dialog.
    void applyPanelLayout();
    void openPanelCustomize();
    void appliquerModeInterface();
    static QStringList ordreSectionsParDefaut();
    static QList<std::pair<QString, QStringList>> groupesSectionsParDefaut();
    static QStringList sectionsReserveesOngletIA();
    static QStringList sectionsFinDePanneau();
    static QStringList regrouperOrdre(QStringList ordre);
    static void adopterOrdreLightroom();
    static bool sectionDeBase(const QString& id);
    static bool modeEssentielSections();
    // A compute button shown busy (disabled, turning ring) or idle again.
    void marquerBoutonCalcul(QPushButton* bouton, bool occupe);
    bool boutonCalculOccupe(const QPushButton* bouton) const;
    // The base-settings tooltip as last built.
    const QString& infobulleBase() const;
    // Operations of the white-balance, profile, accent and base-settings
    // controls, filled by their own tools; the edit page wires them now.
    void autoWhiteBalance();
    void onAutoWhiteBalanceReady(const engine::ops::WhiteBalanceSliders& resultat);
    bool balanceAutoEnCoursPourTest() const;
    // The track colours of a hue slider: the complement, grey, the hue.
    static QGradientStops degradeSaturationTeinte(double teinteDegres);
    void appliquerSaisieKelvins(double kelvins);
    void reglagesDeLaBase();
    void configurerCurseurAccent(SliderRow* curseur);
    void synchroniserProfilLook();
    void majIntensiteProfil();

    // ---- The sections after presence, and the edit page's two tabs
    // Builders of the edit page, called once by buildEditPanel in its order.
    // The negative's rows, in the order of its section.
    QList<QWidget*> construireLignesNegatif();
    void enregistrerSectionNegatif();
    void construireSectionDetail();
    // The tones, presence and detail rows, in their sections' order.
    QList<QWidget*> construireLignesTons();
    QList<QWidget*> construireLignesPresence();
    QList<QWidget*> construireLignesDetail();
    // Shows the session in the rows of edit section `id` made after a sync.
    void synchroniserLignesSection(const QString& id);
    // The grain and vignetting rows, in their sections' order.
    QList<QWidget*> construireLignesGrain();
    QList<QWidget*> construireLignesVignettage();
    void construireSectionsIA();
    void construireSectionOptique();
    void construireNoirEtBlanc();
    void construireSectionCourbe();
    void construireSectionVersionRendu();
    void construireSectionsCouleur();
    // The targeted colour and harmonisation rows, and what shows the session in them.
    QList<QWidget*> construireLignesCiblees();
    void apresLignesCiblees();
    QList<QWidget*> construireLignesHarmonisation();
    void apresLignesHarmonisation();
    void construireSectionsFilm();
    // The relay of the filters the depth, portrait and landscape sections put
    // on the view; then the sections, a block per step, in `hote` (the masks
    // page, at the start of its build).
    void preparerSectionsProfondeur();
    EtapesConstruction construireSectionsProfondeur(QWidget* hote);
    // Negative: the mode combo's choice (0 positive, 1 colour, 2 black and
    // white); the film base is estimated from the base image when unset.
    void choisirModeNegatif(int index);
    void updateNegativeInfo();
    // Noise mode: the camera profile stored for index 2, cleared otherwise.
    void choisirModeBruit(int index);
    void majEtatModeProfil();
    // Grain: the combo follows the five rows; a preset row applied; the
    // preset matched to the chosen black-and-white film offered.
    void syncGrainPresetCombo();
    void updateGrainSuggestion();
    void applyGrainPreset(int index);
    // Film choice of the film-simulation panel (empty: the look removed).
    void choisirFilm(const QString& id);
    // Settings rendered instead of the live ones until called with nothing.
    void previewParams(const std::optional<engine::DevelopParams>& params);
    // A hidden, checkable before/after button 22 px high.
    QPushButton* creerBoutonVoirAvant(QWidget* parent, const QString& nom);
    // Sensor chromatic aberration: the demosaic text follows the box.
    void applyDemosaicChoice(const QString& label);
    // Targeted colour: the list, the selected entry and its isolation.
    void reloadTargetedList();
    void syncTargetedControls();
    void syncTargetedIsolation();
    void collectTargetedFromControls();
    void deleteSelectedTargeted();
    int cibleeSelectionnee() const;
    // Operations of later tools the sections are wired to (faces for the
    // micro-contrast, AI denoise and deblur, lens and camera profiles,
    // flat field, harmonisation, depth, portrait, landscape).
    void assurerVisagesPourRelief();
    void majEtatRelief();
    void appliquerDebruitageIa();
    void annulerDebruitageIa();
    void installerModeleDebruitage();
    void appliquerDeflou();
    void annulerDeflou();
    void installerModeleDeflou();
    void majProgressionDeflou();
    void majInfoOptique();
    void buildLccDialog();
    void chooseDcpProfile();
    void clearDcpProfile();
    void updateDcpInfo();
    void applyNormalizeToCurrent();
    void memorizeMatchModel();
    void applyMatchToCurrent();
    void clearMatchLook();
    void updateHarmonizeInfo();
    QWidget* construireSectionFlouObjectif(QWidget* page);
    QList<QWidget*> construireBlocsProfondeurCreative(QWidget* page);
    QWidget* construireSectionPortrait(QWidget* page);
    QWidget* construireSectionPaysage(QWidget* page);
    void majEtatProfondeurCreative();
    void majEtatPortrait();
    void majEtatPaysage();
    // The tab header above the tool pages ("Standard" and "Effets"), the
    // choice of tab (kept under "develop/ongletEdition") and the effects tab.
    QWidget* construireEnteteOnglets(QWidget* parent);
    void choisirOngletEdition(bool effets);
    void majEnteteOnglets();
    void construireOngletIA(QWidget* racine);
    void ordonnerCartesIA();
    void ajouterCarteAtmosphere();
    CarteIA* carteAtmosphere();
    // The Effects tab's card that borrows the rows of section `id`, once
    // they are made after the tab: in its place and tab order.
    void ajouterCarteLignes(const QString& id);
    bool ongletEffetsChoisi() const;

    // ---- Editing tools reached by the core (pages are filled by the tools)
    void syncSlidersFromParams();
    void collectParamsFromSliders();
    void updateSectionActivity();
    void selectToolUi(const QString& id);
    void onToolRailSelected(const QString& id);
    void afficherColonnePresets(bool visible);
    void toggleFilmstrip();
    void poserFlecheBandeau(bool visible);
    void rafraichirInfobulleBase();
    void reloadHistoryList();
    void reloadSnapshotList();
    void loadAnnotations();
    void syncAnnotToolButtons();
    void reloadMaskList();
    void syncMaskControls();
    void reloadHealList();
    void syncHealControls();
    void oublierDosagePreset();
    void leaveCropMode(bool appliquer);
    bool appliquerDematricageDesPreferences();
    void invaliderApercuDebruitageIa();
    void majEtatDebruitageIa();
    void majEtatDeflou();
    void majEtatFlouObjectif();
    void majEtatPoussieres();
    void updateKelvinDisplay();
    void updateLccInfo();
    void masquerZone(bool immediat);
    void desarmerSegDesignation();
    void sortirDesignationDetourage();
    void annulerPointageMasque();
    void majPointageMasque();
    void annulerTirageDegrade(bool garder);
    void terminerTransitionGeometrieSiPrete();
    void majRatioActuelLabel();
    void launchDefectsView();
    // Applies whole settings to the open photo as one committed step
    // "Preset : <nom>".
    void applyPreset(const engine::DevelopParams& params, const QString& nom);
    // Pending delayed commits of the slider rows: stored now, or dropped.
    void flushPendingCommits();
    void cancelPendingCommits();

    // ---- Before/after comparison and reference photo (the tool's work; these forward to it)
    OutilAvantApres& avantApres() const { return *avantApres_; }
    // Toggles the full-canvas before display.
    void basculerAvantApres();
    // 0 ends the side-by-side comparison, 1 left/right, 2 top/bottom.
    void setBeforeSplit(Split s);
    bool beforeSplitActive() const;
    // The two halves, their captions and the divider, into `r`.
    void paintBeforeAfterSplit(QPainter& p, const QRect& r) const;
    void renderBeforeReference();
    void copyCurrentToBefore();
    void swapBeforeAfter();
    // Another photo, developed with its own stored settings, as the before image.
    void setReferencePhoto(const PhotoRecord& record);
    void recevoirReference(const ResultatImageLook& r, quint64 serie,
                           const std::shared_ptr<const resources::CatalogResources>& ressources, quint64 generation,
                           const QString& libelle, bool reference);
    bool gardeAnnexeCourante(const ResultatImageLook& r) const;
    Split modeAvantApres() const;
    bool avantApresActif() const;

    // ---- Soft proofing (the tool's work; these forward to it)
    OutilEpreuvage& epreuvage() { return *epreuvage_; }
    const OutilEpreuvage& epreuvage() const { return *epreuvage_; }
    bool choisirCibleEpreuvage(epreuvage::Cible cible, QString* erreur = nullptr);
    bool choisirFichierIccEpreuvage(const QString& chemin, QString* erreur = nullptr);
    void reglerIntentionEpreuvage(int intention);
    void reglerAlerteGamut(bool alerte);
    void reglerSimulationPapier(bool papier);
    void sauverReglagesEpreuvage() const;
    // The options the transform of the current target is built from.
    EpreuvageEcran::Options optionsEpreuvage() const;
    // The image to paint for `image`: its proofed copy once made (off the
    // paint), else the image itself. `mesurer`: a whole-image source whose
    // out-of-gamut share the button shows.
    QImage versEcran(const QImage& image, bool mesurer) const;
    bool epreuvageActif() const { return epreuvage_ != nullptr && epreuvage_->actif(); }
    epreuvage::Cible cibleEpreuvage() const { return epreuvage_ != nullptr ? epreuvage_->cible() : 0; }
    // The displayed render (the quick preview without one) as it goes to the screen.
    QImage imageEcranPourTest() const;
    // ---- Clipping, focus and defect overlays, EDR display
    // J and the histogram's request: flips the clipping overlay, remembered
    // in "affichage/ecretage".
    void toggleClipping();
    bool ecretageActif() const;
    void setFocusMaskEnabled(bool actif);
    bool focusMaskEnabled() const;
    // The overlays: their state, tasks and fades.
    CalquesDeveloppement& calques() { return *calques_; }
    // The sharpness map the focus overlay lays over the photo (null: none,
    // the overlay stays empty); the next overlay computed uses it.
    void poserCarteNettete(calques::CarteNettete carte);
    // Start the overlay's background task on the displayed render (or clear
    // the overlay when it is off or nothing is displayed).
    void launchClipMask();
    void launchFocusMask();
    // Side of the threshold view while a tone slider is dragged.
    void majApercuEcretageGeste(ecretage::Cote cote);
    // The threshold view of the displayed render for the current side,
    // cached on the render and the side; null without side or render.
    const QImage& masqueGesteCourant();
    bool edrActif() const;
    void updateEdrControls();
    void activerAffichageEdrNatif();
    // The EDR check box's handler: the state is taken, then refused again.
    void basculerEdr(bool actif);
    // The edit panel hands its EDR controls over (any may be null).
    void poserControlesEdr(QCheckBox* caseEdr, QLabel* note);
    // The EDR controls and their state.
    ControlesEdr& edr() { return *edr_; }

    // ---- Floating glass scene and overlay stacking
    // After the photo is drawn: rebuilds and publishes the blurred scene
    // behind the floating panels when glass is on and something changed.
    void majSceneVerre(const QImage& image, const QRectF& cible, const QRectF& source);
    // The appearance changed: glass spacing, filmstrip margins, scene.
    void actualiserVerre();
    // Keeps the tool bar, the proofing button and the loading indicator on
    // top of the other children, in that order.
    void ordonnerSurcouches();

    // ---- Dynamic-preview banner
    // Shows the banner when a base is loaded from the proxy of a missing
    // original, places it, and describes the proxy in the history panel.
    void majBandeauApercuDynamique();

    // ---- Accessors for automated checks (never used by the program)
    bool minuteurChargementActifPourTest() const;
    void intervalleMinuteurChargementPourTest(int ms);
    QPoint decalageImagePourTest() const;
    QRect rectImagePourTest() const;
    // Canvas
    // One pointer move of a pan drag (widget pixels, rounded).
    void deplacerPan(const QPoint& pointeur);
    // Shows `image` as the finished render (no photo needed).
    void poserImageAfficheePourTest(const QImage& image);
    // The loading indicator (a child of the view).
    IndicateurChargement* indicateurChargement() const { return indicateur_; }
    // The settings the last commit replaced, and whether a white-balance
    // pick led to it (what the window's settings synchronisation reads).
    const engine::DevelopParams& reglagesAvantCommit() const { return session_.reglagesAvantCommit(); }
    bool balanceMesureeAuCommit() const { return session_.balanceMesureeAuCommit(); }
    // A recorded batch is the newest gesture: nothing of the view redoes past it.
    void oublierRetablissements() { session_.oublierRetablissements(); }
    // The view's undo and redo actions give up their keys to the window's
    // entries, the keys' only owners then.
    void confierRaccourcisAnnulerALaFenetre();
    // The tool page shown ("edit", "crop", "masks"...).
    const QString& moduleActif() const;
    void poserImagePourTest(const QImage& image, quint64 revisionRendue, quint64 revisionAffichee);
    // Renders

    // ---- Canvas input, cursor tools and pipettes
    // The pickers, the targeted-adjustment tool and the colour loupe.
    OutilPipettes& pipettes() const { return *pipettes_; }
    // Cursor tool ids: "hand", "crop", "heal", "pipette"; any other id selects.
    void setCursorTool(const QString& id);
    QString cursorTool() const;
    void announceCursorTool();
    // Picker kinds: "harmonisation", "negatif", "tsl"; anything else is white balance.
    void armPipette(const QString& kind);
    void desarmerToutesPipettes();
    void toggleWbPicker();
    void toggleTargetedPicker();
    void toggleNormalizePicker();
    void toggleNegativePicker();
    void armTargetTool(TargetTool t);
    // A picker is effectively armed: outside crop, mask and heal modes.
    bool pipetteArmee() const;
    // ---- Colour and tone tools: the temperature anchor
    // Starts the anchor of the open photo over its base image.
    void lancerCalculTemperature();
    // Takes the anchor of the open photo and refreshes the Kelvin field.
    void onTemperatureAnchorReady();
    // The defects map replaces the photo on the canvas.
    bool defectsVisible() const;
    // ---- End of the colour and tone tools
    void leaveMaskMode();
    void enterAnnotMode();
    void majLoupeImage(const QPointF& p);
    bool appuiSurSurcouche(const QPointF& p) const;
    bool pointeurSurPanneau(const QPointF& p) const;
    // Commits the straightening of wheel notches not yet stored.
    void poserRedressementMoletteEnAttente();
    // Mask, heal and annotation modes set with none of the switches' effects.
    void poserModesPourTest(bool masque, bool correcteur, bool annotation);

    // ---- Operations of the editing tools that the canvas input hands events
    // to. Crop, masks, heal, generative fill, annotations and the pickers'
    // sampling live with those tools; until a tool is there its operation
    // refuses (returns false, an empty rectangle, part 0) and changes nothing.
    // Crop and straighten; heal; annotations.
    OutilRecadrage& recadrage() const { return *recadrage_; }
    OutilCorrecteur& correcteur() const { return *correcteur_; }
    OutilAnnotations& annotations() const { return *annotations_; }
    void enterCropMode();
    // Whether rotateCrop and flipCropAxis do their work. The window's turn
    // and mirror entries and their shortcuts are enabled on this page only
    // when it says so; it answers false while those two do nothing.
    bool pivotMiroirDisponible() const;
    void flipCropAxis(bool vertical);
    void cycleCropOverlay();
    void cyclerFormatRecadrage();
    void rotateCrop(int sens);
    void reinitialiserGeometrie();
    int hitTestCrop(const QPointF& p) const;
    void dragCropTo(const QPointF& p);
    void limiterCadreSiDemande();
    void applyRulerSegment(const QPointF& debut, const QPointF& fin);
    int guideSousPointeur(const QPointF& p, int* extremite) const;
    void ajouterGuideUpright(const QPointF& debut, const QPointF& fin);
    void recalculerUprightGuide(bool relancer);
    void pointerMasque(const QPointF& p);
    void clicDesignation(const QPointF& p, bool ajout);
    bool degradeArmeEffectif() const;
    bool commencerTirageDegrade(const QPointF& p);
    void tirerDegradeVers(const QPointF& p);
    void terminerTirageDegrade(const QPointF& p);
    int hitTestMask(const QPointF& p) const;
    void dragMaskTo(const QPointF& p);
    bool commencerPoseLineaire(const QPointF& p);
    void annulerPoseLineaire();
    void terminerTraitMasque();
    void pulseMaskField();
    void toggleMaskMode();
    void cocherPointageMasque();
    void pickTargetedColorAt(const QPointF& p);
    void pickNormalizeAt(const QPointF& p);
    void pickNegativeBaseAt(const QPointF& p);
    void pickWhiteBalanceAt(const QPointF& p);
    bool targetToolPressAt(const QPointF& p);
    void targetToolDragTo(const QPointF& p);
    void targetToolRelease();
    QRectF genFillTargetRect() const;
    void genFillBeginStroke(const QPointF& normalise);
    void genFillExtendStroke(const QPointF& p);
    void genFillEndStroke();
    void genFillMolette(int sens);
    bool genFillCalculVisible() const;
    bool genFillMasquePeint() const;
    void genFillAnnuler();
    void genFillEffacerMasque();
    void leaveGenFillMode();
    void toggleGenFillMode();
    bool basculerPoussiereAuPoint(const QPointF& p);
    int hitTestHeal(const QPointF& p, int* index) const;
    QRectF healTargetRect() const;
    bool pointCorrecteurDepuisEcran(const QPointF& p, QPointF* q) const;
    QPointF pointEcranDepuisCorrecteur(const QPointF& q) const;
    void dragHealTo(const QPointF& p);
    void addHealStroke(const QList<QPointF>& points);
    void addHealSpot(const QPointF& point);
    void deleteSelectedHeal();
    void enterHealMode();
    void leaveHealMode();
    void ouvrirCorrecteur();
    // ---- Heal tool and sensor dust. Screen: widget pixels; render: 0..1
    // over the rendered image; base: 0..1 over the develop base image,
    // before geometry, where spots and dust candidates live. The mappings
    // fail (false) without a base image or for points outside the image.
    bool pointCorrecteurDepuisRendu(const QPointF& rendu, QPointF* base) const;
    bool pointRenduDepuisCorrecteur(const QPointF& base, QPointF* rendu) const;
    bool pointEcranDepuisCorrecteur(const QPointF& base, QPointF* ecran) const;
    bool cercleCorrecteurDepuisTrame(const QPointF& centre, double rayon, QPointF* centreEcran,
                                     double* rayonEcran) const;
    // Radii of new spots and of the mask brush (fractions of the width), the
    // heal aim's screen radius (0: none shown) and the aim itself.
    double healToolRadius() const;
    double brushToolRadius() const;
    double healAimRadiusOnScreen() const;
    void paintToolAim(QPainter& p, const QRect& zone) const;
    // Spots, sources, links, dust circles and the stroke being painted.
    void paintHealOverlay(QPainter& p, const QRect& zone) const;
    void selectHeal(int index);
    void toggleHealMode();
    // Spots made before the current rendering (render below 2).
    int healsHeritees() const;
    // Dust: a detection of the open photo in the background, its candidates
    // kept or dropped by a click, the kept ones added as spots in one step.
    void detecterPoussieres();
    void appliquerPoussieres();
    bool detectionPoussieresEnCours() const;
    const std::vector<engine::HealSpot>& poussieresCandidates() const;
    // Whether each candidate is kept, in list order.
    std::vector<bool> poussieresGardees() const;
    // The detection run by detecterPoussieres on its own thread; the engine's
    // by default.
    using DetecteurPoussieres = std::function<std::vector<engine::HealSpot>(std::shared_ptr<ImageBuffer>)>;
    void poserDetecteurPoussieres(DetecteurPoussieres detecteur);
    // Candidates received for the open photo as a detection's result, and
    // the text the dust section shows.
    void poserPoussieresPourTest(const std::vector<engine::HealSpot>& candidats);
    QString textePoussieresPourTest() const;

    // ---- AI denoise and deblur previews. The AI preview cache (the image,
    // the effective settings it was made for, its photo generation and
    // refusal epoch) stands in for the displayed render while it is current.
    bool cacheDebruitageIaValide() const;
    void onDebruitageIaReady();
    void onDeflouApercuRapide(const QImage& image, quint64 generationPhoto, quint64 generationRefus,
                              std::shared_ptr<const resources::CatalogResources> ressources,
                              quint64 generationRessources);
    void onDeflouReady();
    EtatApercusIaVue& etatApercusIa() const;
    // ---- Generative fill: the mode, the runs from the displayed image and
    // the painted zone, the panel of the heal page and the model. The two
    // seams replace the model's fill and preparation when set.
    void enterGenFillMode();
    void paintGenFillOverlay(QPainter& painter, const QRect& cible) const;
    void genFillLancer();
    void onGenFillPret();
    // Stores the fill of a run on the photo it was made for, no longer open,
    // through the writer of its catalogue; says how it went once stored.
    void genFillRangerSurAutrePhoto(const engine::DevelopParams::GenFill& fill, double duree);
    bool genFillPhotoAffichee() const;
    void genFillDireDansLaBarre(const QString& texte);
    void genFillRetirerDernier();
    QString genFillMentionEtiquette() const;
    void majBandeauGeneratif();
    void genFillMajEtat();
    bool genFillPoidsPresents() const;
    void genFillOublierEtatPoids();
    void genFillPreparerModele();
    void onGenFillPrepaFinie();
    bool genFillAttenteModeleVisible() const;
    void genFillInstallerModeles();
    double genFillRayonPourTest() const;
    QString genFillMessagePourTest() const;
    EtatRemplissageVue& etatRemplissage() const;
    std::function<bool(const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
                       const CancelToken* annulation, std::atomic<int>* avancement)>
        genFillMoteur;
    std::function<bool(const CancelToken* annulation)> genFillPreparateur;
    // ---- Heal tool choice: a valid spot is selected; the checked tool
    // button (-1 when none).
    bool healSelValid() const;
    int outilCorrecteurPourTest() const;
    QRect carreVignetteRetouchePourTest(int index, const QSize& image) const {
        return carreVignetteRetouche(index, image);
    }

private:
    // A spot's line in the heal list, and its thumbnail's square in an image.
    QString texteRetoucheListe(int index) const;
    QRect carreVignetteRetouche(int index, const QSize& image) const;
    void montrerApercuIaSiValide();
    void majBoutonVoirAvant(const QString& nom, bool visible, bool occupe);
    void genFillPoserMessage(const QString& texte);
    void genFillEffacerStatut();
    mutable EtatApercusIaVue* etatApercusIa_ = nullptr;
    mutable EtatRemplissageVue* etatRemplissage_ = nullptr;

private:
    // A new retouch appended, selected and committed; `apercu` also asks the
    // gesture preview (a stroke's source may have moved).
    void poserNouvelleRetouche(engine::HealSpot s, bool apercu);
    struct RepereCorrecteur;
    mutable class EtatCorrecteurVue* etatCorrecteur_ = nullptr;
    EtatCorrecteurVue& etatCorrecteur() const;
    RepereCorrecteur repereCorrecteur() const;
    void relierOperationsCorrecteur();

public:
    void leaveAnnotMode(bool enregistrer);
    void saveAnnotations();
    void importerFichiersPresets(const QStringList& chemins);

    // ---- Crop, heal, history and export pages, and the presets column
    // Each builds its page once and returns it in its scroll area; the crop
    // page is made in two steps and put in `hote` at its end.
    EtapesConstruction buildCropPanel(QVBoxLayout* hote);
    QWidget* buildHealPanel();
    QWidget* buildHistoryPanel();
    QWidget* buildExportPanel();
    void appliquerSortiesIndisponibles();
    QWidget* construireEnteteColonnePresets();
    QWidget* buildPresetsPanel();
    // Their controls, state, prompts and the dynamic-preview job; the pages
    // are made first when they wait for the deferred build.
    PagesOutils& pagesOutils() const;
    // Commits the crop draft under `libelle` when crop mode is on, a photo
    // is open and the draft differs from the settings.
    void validerGesteGeometrie(const QString& libelle);
    // The draft and the page state written into the crop page's controls.
    void syncCropControlsFromDraft();
    void majUprightUi();
    // ---- Crop frame: ratio, orientation and the canvas mappings
    // The ratio (width over height) the frame must keep, 0 for none: a
    // chosen format (following the frame's orientation), else the ratio
    // captured by the lock.
    double lockedCropRatio() const;
    void majEtatVerrouRapport();
    // The format combo's texts follow the frame's orientation.
    void majLibellesFormat();
    // The source size as turned (the record's until the base is decoded).
    QSizeF tailleOrienteeCadre() const;
    // Pixel size the normalised frame refers to: the displayed image's when
    // its ratio agrees within one and a half pixels, else the oriented size.
    QSize tailleRepereRecadrage() const;
    // Where an image of `taille` is drawn, fitted in the free canvas area.
    QRect imageTargetRect(const QSize& taille) const;
    // Canvas point to normalised source point (as turned and mirrored) through
    // the draft geometry, and back; false when the mapping fails.
    bool pointEcranVersSource(const QPointF& p, double* sx, double* sy) const;
    bool pointSourceVersEcran(double sx, double sy, QPointF* sortie) const;
    // ---- Straightening and upright from the photo's lines
    // A producer, run on a worker, of the reduced render the analyses read:
    // the settings without their crop, straightening, perspective, masks
    // and costly effects, turned and mirrored as the draft (its upright
    // matrix kept when `avecUpright`); empty without a base or on failure.
    std::function<engine::ImageF32()> preparerImageAnalyse(bool avecUpright) const;
    std::shared_ptr<const resources::CatalogResources> contexteRessources() const;
    void runAutoDeskew();
    void onAutoDeskewReady();
    void onUprightPret();
    void appliquerUpright(int mode);
    bool loupeGuideVisible() const;
    QRect rectLoupeGuide() const;
    void dessinerLoupeGuide(QPainter& p, const QImage& image, const QRect& cible);
    QString texteEtatUprightPourTest() const;
    // ---- Demosaicing and camera profiles
    // The live demosaic name without its "-ca" suffix; whether it is Menon.
    std::string voieDeBaseCourante() const;
    bool voieBayerCourante() const;
    // ---- Defects view
    // The image the defects are computed from (the full-resolution one when
    // zoomed in, outside crop mode and the before/after view) and its key.
    QImage defectsSource(bool* pleineResolution, quint64* cle) const;
    // ---- The lens line
    // What the lens database gave for the photo's lens settings.
    struct InfoOptique {
        bool baseObjectifs = false;      // the database is there
        bool boitierConnu = false;       // it knows the camera
        bool objectifConnu = false;      // it knows the lens
        bool correctionBoitier = false;  // the camera's recorded correction applies instead
        bool operator==(const InfoOptique&) const = default;
    };
    static QString libelleInfoOptique(const QString& objectif, const InfoOptique& info);
    void onInfoOptiquePrete();
    int recherchesOptiquePourTest() const;
    const EtatGeometrie& etatGeometrie() const;

private:
    void lierOutilRecadrage();
    void connecterAnalysesGeometrie();
    void peindreLoupeGuide(QPainter& p);
    std::unique_ptr<EtatGeometrie> geometrie_;

public:
    // Heal page: the tool chosen (0 corriger, 1 cloner, 2 resynthese, 3
    // generer) and the page shown for it; another variant of the selected
    // resynthesis spot.
    void choisirOutilCorrecteur(int id);
    void majOutilsCorrecteur();
    // The heal page's tool as last used (settings).
    void reprendreOutilCorrecteur();
    void autreProposition();
    // Snapshots: created from the live settings under a name asked for,
    // restored as one history step.
    void creerInstantane();
    void restaurerInstantane(int ligne);
    // Hover preview of a history step (previewParams with its settings).
    void previewParamsJson(const QString& json);
    // The dynamic-preview build of the chosen photos: starts, or cancels the
    // running job; the page's poll.
    void construireApercusDynamiques();
    void sonderApercusDynamiques();
    // ---- Crop frame on the canvas
    // The draft's width over its height in pixels of the oriented image, 0
    // when it has no height.
    double rapportDuCadre() const;
    // The veil's opacity around the crop frame (of 255).
    static constexpr int kVoileRecadrage = 150;

private:
    // `image` under the crop veil, kept for the image it was made from.
    const QImage& imageVoilee(const QImage& image) const;
    mutable QImage imageVoilee_;
    mutable qint64 cleImageVoilee_ = 0;
    // This paint drew the image veiled already.
    bool voileDessine_ = false;

public:

    // Operations the pages are wired to, done by the tools that own them.
    void appliquerRapportAuCadre();
    void lancerUpright(int mode);
    void refreshHealSource();
    void proposeRevealedDefects();
    void modernizeHeals();
    // Restores the stored step `id` of the open photo, read behind the
    // catalogue's writes, as one committed edit.
    void restoreHistoryEntry(qint64 id);
    void exportAnnotatedPsd();
    // ---- Presets: hovered, laid over the settings, applied whole, dosed
    void survolerPreset(const engine::DevelopParams& params);
    void appliquerPresetSuperpose(const engine::DevelopParams& params, const QString& nom);
    void doserPresetChoisi(double pourcent, bool valider);
    // The live settings without the last preset laid on this photo.
    engine::DevelopParams baseSansDernierPreset() const;
    // Whole settings applied as one committed step under `libelle`; false,
    // nothing stored, without a photo or when the catalogue refuses writes.
    bool appliquerReglages(const engine::DevelopParams& params, const QString& libelle);
    void reloadPresets();
    void rechargerSimulations();
    void reloadFilmSims();
    const std::optional<engine::DevelopParams>& reglagesSurvolPourTest() const { return session_.paramsApercu(); }
    bool dosagePresetActifPourTest() const { return session_.dosagePresetActif(); }
    // The scripted audit of the HSL mixer and curve sections: real widgets
    // driven by synthetic events, what it sees on standard error, pictures
    // of the curve under ARL_PREUVE_AUDIT_A_DIR, then what the catalogue stored.
    void preuveAuditA();
    // The generative tool's warning sentence; the generative-fill content,
    // the sensor-dust block of the heal page and the annotations panel.
    QString phraseOutilGeneratif() const;
    QWidget* buildGenFillPanel();
    void construirePoussieresCorrecteur(QWidget* parent, QVBoxLayout* layout);
    QWidget* buildAnnotationsContent(QWidget* parent);
    // The export button's help text (the export dialog's seven format names).
    static QString aideExportNumerique();
    // Where the presets import dialog opens, and the dialog.
    static QString dossierImportPresets();
    void ouvrirImportPresets();

    // ---- Scenarios run when a photo is opened, diagnostics and proof hooks
    // The scenarios of the environment (ScenariosOuverture) on the open photo.
    void lancerScenariosOuverture();
    // What those scenarios set of the view itself: the mask field shown at
    // once, a control set without the edit it would make, the defect view's
    // threshold (0 to 100) and whether it shows.
    void montrerChampMasque();
    void reglerSansEdition(QAbstractSlider* curseur, int valeur);
    void poserSeuilDefauts(int seuil);
    void poserDefautsActifs(bool actifs);
    void lancerEtapesPreuve();
    void diagDemandeRendu();
    void diagRevisionAffichee(const char* libelle);
    void diagLancerScenario();
    void effacerStatutApresRendu();
    void retourApercuInitialPourTest(const QImage& image, quint64 etiquette);
    void retourPleinPourTest(const QImage& image, quint64 etiquette);
    // The render traces, paint rate and proof state.
    const DiagnosticsRendu& diagnostics() const { return *diag_; }

signals:
    void colonnePresetsVisibleChange(bool visible);
    void messageModeAuto(const QString& message);
    void referenceAutoCalee(const QJsonObject& reference);
    void messageRetoucheGenerative(const QString& message);
    void remplissageGeneratifApplique(qint64 photoId);
    void cursorToolChanged(const QString& outil);
    void zoneImageChangee();
    void zoomChange();
    void fondFenetreChange();
    void gesteAnnulableEnregistre();
    void displayImageChanged(const QImage& image);
    void backRequested();
    void paramsCommitted(qint64 photoId);
    void photoChangeRequested(int delta);
    void filmstripActivated(int ligne);
    void filmstripSelectionChanged();
    void filmstripVisibleChanged(bool visible);
    void menuContextuelFilmstrip(const QPoint& positionGlobale, const QList<qint64>& ids);
    void exportAgrandissementDemande();
    void exportNumeriqueDemande();
    void impressionDemandee();
    void impressionLibreDemandee();
    void livrePhotoDemande();
    void epreuvageActiveChanged(bool actif);
    void bibliothequeDemandee(const QString& cible);

public slots:
    void relayerApresVignettes();
    // Soft proofing
    void relireReglagesEpreuvage();
    void activerEpreuvage(bool actif);

    // ---- keyboard commands
    // The view's single-key commands as actions (made on first call), named
    // "developpement.<id>" and holding their default keys: a registry may
    // change their shortcuts. They run when the view gets their key, so a
    // focused text field keeps its letters, and a key held by crop mode, a
    // pipette or a tool keeps that meaning.
    QList<QAction*> commandesClavier();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* objet, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The keyboard focus is in a value field of the view's panels.
    bool champSaisieAuFocus() const;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // ---- Construction and layout
    void migrerEtatsRepli();
    // Makes the tools of the masks, generative fill, AI selections and
    // previews and white balance, and wires their requests to the view.
    void construireOutils();
    // Makes the before/after, picker, crop, heal and annotation tools and
    // wires their signals.
    void construireOutilsRetouche();
    void buildUi();
    void construireIndicateurChargement();
    void construireBandeauProxy();
    void construireActions();

    // ---- Opening and closing
    // Wires the session's signals to the view.
    void relierSession();
    // The controls, sections and lists after the session re-read the photo.
    void apresRelecture();
    void surveillerRessources();
    void onRessourceModifiee();
    std::shared_ptr<const resources::CatalogResources> ressourcesLiees() const;
    void onBaseLoaded();
    void reinitialiserEtatPhoto();

    // ---- Renders: the scheduler's answers shown on the canvas
    void relierRendus();
    void onRenderFinished(const SortieRendu& sortie, bool perime);
    void montrerApercu(const VerdictApercu& verdict);
    void onFullRenderFinished(const SortieRendu& sortie, bool perime);

    // ---- Loading stages wired by the constructor
    void demanderArretChargement();
    void publierEtapeBase();
    void publierEtapeMaster();


    // ---- Soft proofing
    void construireEpreuvage();
    void placerEpreuvage();

    // ==== Photo, catalogue and settings: the session's.
    DevelopSession session_;
    OutilHistorique* historique_ = nullptr;  // the history page's data, a child of the view
    // The controls are being filled from the settings: no edit nor commit.
    bool synchronisationControles_ = false;

    // ==== Render state
    // The background render jobs, their stamps and debounce delays, the
    // base, master and render on display and what the jobs keep.
    std::unique_ptr<RenderScheduler> rendus_;

    // ==== View, overlays and status
    // Zoom, focus, zoom tile and 1:1 render on display.
    DevelopCanvas toile_;
    // The overlays laid over the photo, their tasks and fades.
    std::unique_ptr<CalquesDeveloppement> calques_;
    // The EDR display controls, the render traces (children of the view,
    // deleted with their members), the loading indicator (a child widget).
    std::unique_ptr<ControlesEdr> edr_;
    std::unique_ptr<DiagnosticsRendu> diag_;
    IndicateurChargement* indicateur_ = nullptr;

    // Tools of the page (children of the view): before/after and reference,
    // pickers and loupe, crop and straighten, heal, annotations.
    OutilAvantApres* avantApres_ = nullptr;
    OutilPipettes* pipettes_ = nullptr;
    OutilRecadrage* recadrage_ = nullptr;
    OutilCorrecteur* correcteur_ = nullptr;
    OutilAnnotations* annotations_ = nullptr;

    // Soft proofing: the tool (a child of the view) and its button.
    OutilEpreuvage* epreuvage_ = nullptr;

    // ==== Layout shell: its widgets and the view's actions.
    std::unique_ptr<DispositionDeveloppement> disposition_;
    // ==== The edit panel: sections, groups, controls and the tool rail.
    std::unique_ptr<PanneauEdition> panneau_;
    void installerRailOutils();
    // The live edit path of every control of the pages.
    void editionEnDirect();
    bool transitionGeometrieEnCours() const;

    // ==== Crop, heal, history and export pages, presets column
    std::unique_ptr<PagesOutils> pages_;
    // The dose of the last laid preset: its base (0 %) and full result
    // (100 %), both without film simulation, its name, the settings' text
    // after the last laying or dose; the import summary's bubble.
    engine::DevelopParams baseDosage_;
    engine::DevelopParams presetDosable_;
    QString nomPresetDose_;
    std::string jsonApresPreset_;
    BulleInfo* bulleImport_ = nullptr;
    // The automatic white balance in progress (made on first use).
    EtatBalanceAuto* balanceAuto_ = nullptr;
    EtatBalanceAuto& etatBalanceAuto();
    void installerPagesOutils();
    void arreterApercusDynamiques();
    void remplirListeInstantanes();
    // The timeline refilled with the open photo's newest stored steps.
    void remplirListeHistorique();

    // ==== Editing tools (their pages and jobs)
    // Masks, gradients (the tool, a child of the view)
    OutilMasques* masques_ = nullptr;
    // Generative fill (the tool, a child of the view)
    OutilRemplissageGeneratif* remplissage_ = nullptr;
    // White-balance estimate, AI selections and previews (the tools,
    // children of the view)
    OutilBalanceBlancs* balanceBlancs_ = nullptr;
    OutilSelectionsIA* selectionsIA_ = nullptr;
    OutilApercusIA* apercusIA_ = nullptr;

    // Canvas
    // Zoomed in with a factor above the fit factor.
    bool zoomeAuDelaAjuste() const;
    // The preview (3 x 2 without one) fitted into the free zone.
    QRect rectAjusteApercu() const;
    // Sets the focus so that image point `a` stays under `ancre` (the free
    // zone's centre without one) at `facteur`.
    void placerFocusAncre(const std::array<double, 4>& a, const QPointF* ancre, double facteur);
    // A zoom beyond fit: the 1:1 render is stale; its timer or the master load starts.
    void demanderPleineResolution();
    void placerBandeauProxy();
    // The before image is shown instead of the render.
    bool montreAvant() const;
    // A loading stage in progress as the status bar sees it.
    bool etapeStatutEnCours() const;
    bool masqueValideSelectionne() const;
    // The crop frame on screen: the displayed image fitted into the free zone.
    QRect cadreRecadrage() const;
    toile::EtatAide etatAide() const;
    void peindreRecadrage(QPainter& p, const QRect& r);
    void peindreZoome(QPainter& p, const QRect& z, bool vueDefauts, bool avant, bool clipDessine);
    void peindreImageAjustee(QPainter& p, const QImage& ecran, bool ecretage, bool masqueGeste, bool focus);
    void peindreStatut(QPainter& p, const QRect& z);

    // ==== Canvas input, cursor tools and pipettes
    void curseurRepos();
    bool outilsArmesSansPipette() const;
    void commencerPan(const QPointF& p);
    double baseZoom() const;
    // Drops the press, stroke or drag in progress (a new photo is opening).
    void oublierGestesEnCours();


    // ==== Local masks: frame, list, folds, components, brush, field,
    // overlay and gradients (develop_view_masques*.cpp)
public:
    using LocalMask = engine::LocalMask;

    // Mask frame: normalised source coordinates before orientation,
    // straightening, perspective and crop, laid out in a target rectangle R
    // that a transform T puts on the photo on screen.
    QRect afficheMasques() const;
    QTransform repereMasquesVersEcran(const QRect& affiche, QRect* cible) const;
    QRect repereMasquesSur(const QRect& affiche) const;
    QRect maskTargetRect() const;
    QTransform maskTransform() const;
    QPointF versRepereMasques(const QPointF& p) const;
    QPointF depuisRepereMasques(const QPointF& p) const;
    // A widget point as clamped normalised mask coordinates; false when R is empty.
    bool pointMasqueNormalise(const QPointF& p, QPointF* uv, bool* dansR = nullptr) const;

    // Selection and mode (positions in the settings' mask list, -1 none).
    int maskSel() const;
    int maskCompSel() const;
    bool maskMode() const;
    bool maskOverlayShown() const;
    bool maskPulse() const;
    int maskDragHandle() const;
    bool maskSelValid() const;
    LocalMask::Component* activeComponent();
    const LocalMask::Component* activeComponent() const;
    void reloadComponentList();
    void selectMask(int index);
    // List operations, each one history step; an invalid index does nothing.
    void addMask(LocalMask::Type type);
    void duplicateMask(int index);
    void deleteSelectedMask();
    void deleteMaskAt(int index);
    void renameMask(int index, const QString& name);
    // order[i]: the old index of the mask that goes to position i; refused
    // (false) unless it names every index exactly once.
    bool reorderMasks(const QList<int>& order);
    void setMaskVisible(int index, bool visible);
    void setMaskInverted(int index, bool inverted);
    void basculerAffichageMasque(int index);
    // Folds of the open photo ("masques/replies/<photo id>").
    void chargerReplisMasques();
    void enregistrerReplisMasques();
    void remapperReplisMasques(const QList<int>& ancienVersNouveau);
    void noterRepliMasque(int index, bool deplie);
    void deplierMasque(int index);
    void majRepliReglagesMasque();
    const QSet<int>& masquesReplies();
    // The masks page's controls (the page sets them as it builds them).
    ControlesMasque& controlesMasque();

    // Components.
    void addMaskComponent(LocalMask::Type type, LocalMask::ComponentOp op);
    void ajouterComposanteAuMasque(int maskIndex, int type, int op);
    void selectMaskComponent(int maskIndex, int componentIndex);
    void setComponentInverted(int maskIndex, int componentIndex, bool inverted);
    void deleteComponentAt(int maskIndex, int componentIndex);
    void deleteSelectedComponent();

    // The brush stroke being painted.
    const TraitPinceau& traitPinceau() const;

    // Field, thumbnails and overlay.
    QImage rasterizeMaskField(const QSize& taille) const;
    quint64 maskFieldFingerprint() const;
    bool maskFieldVisible() const;
    QList<QImage> vignettesMasques();
    void actualiserVignettesMasques();
    void paintMaskOverlay(QPainter& p, const QRect& cible);
    void paintAimCircle(QPainter& p, const QPointF& c, double rayon, double interieur) const;

    // Gradient tool.
    void armerDegrade(LocalMask::Type type, int maskIndex, LocalMask::ComponentOp op);
    void desarmerDegrade();
    bool degradeArme() const;
    bool tirageDegradeEnCours() const;
    // Replays a drag between two normalised points with synthetic mouse events.
    bool tracerDegradePourTest(const QPointF& a, const QPointF& b, bool relacher);
    // Proof scenarios of ARL_PREUVE_DEGRADE_TIRAGE (state lines on standard error).
    void preuveTirageDegrade(const QString& scenario);
    void preuveComposanteDegrade(const QString& scenario);
    void preuveReposeLineaire(const QByteArray& etiquette, const QPointF& point, double deplacement);
    // Runs the environment's scenario once for the open photo (after its
    // first render is shown), where the window's write hooks may act.
    void lancerPreuveDegrade();

private:
    // Canvas events handed to the masks: true when taken.
    bool appuyerMasque(const QPointF& p);
    bool deplacerMasque(const QPointF& p);
    bool relacherMasque(const QPointF& p);
    void commitMasque(const QString& libelle);
    LocalMask* masqueSelectionne();
    // A new photo: no armed gradient, drag, re-placing, stroke or field.
    void oublierMasquesPhoto();
    std::unique_ptr<EtatMasquesVue> masquesVue_;

    // ---- Colour and tone tools, undo state and history restore
    // The normalised point of the base image (before geometry) under the
    // widget point `p`; false outside the displayed picture or the base.
    bool pointBaseSousEcran(const QPointF& p, double* x, double* y) const;
    // What an undo or redo state clears of the tools before it replaces the settings.
    void avantEtatAnnulation(const engine::DevelopParams& restaure);
    // ---- End of the colour and tone tools

    // ==== Depth maps, lens blur and depth view (develop_view_profondeur*.cpp)
public:
    // One estimation's outcome, handed back on the UI thread.
    struct ProfondeurResult {
        std::string chemin;     // the map written; empty unless success
        std::string empreinte;  // fingerprint of that file
        QString erreur;         // empty on success and on cancellation
        bool annulee = false;
        double dureeMs = 0;
        int largeurEntree = 0;
        int hauteurEntree = 0;
        std::shared_ptr<ai::EstimateurProfondeur> estimateur;
    };

    // The open photo's expected map path: "<catalogue>.profondeur/<id>-<photo
    // fingerprint>.png"; empty without a photo, a catalogue or a readable original.
    QString cheminCarteFlouAttendu() const;
    // Fills a path/fingerprint pair with the open photo's map; true when the
    // pair then names a usable map.
    bool poserCarteProfondeur(std::string* chemin, std::string* empreinte) const;
    // The map for display and picking, null when none.
    std::shared_ptr<const engine::ops::CarteFlou> chargerCarteProfondeurUi(const std::string& chemin) const;
    void lancerEstimationProfondeur();
    void onProfondeurPrete();
    void annulerEstimationProfondeur();
    void installerModeleProfondeur();
    bool atmosphereDansOngletEffets() const;

    // Lens blur: an edit of the group, the tools' events, the focus pick and
    // the correction brush (points normalised in the mask frame).
    void modifierFlouObjectif(bool commit, const QString& label);
    bool filtrerEvenementFlouObjectif(QEvent* event);
    void choisirPlanNetFlou(const QPointF& point);
    void peindreCorrectionFlou(const QPointF& point, bool debut);
    void terminerTraitFlou();
    // A view point as normalised mask-frame coordinates, (-1, -1) outside the photo.
    QPointF pointNormaliseFlou(const QPointF& pointVue) const;

    // Depth view: the map in grey in place of the photo (Shift+D, held D, boxes).
    QCheckBox* caseVueProfondeur(QWidget* parent, const char* nom);
    void basculerVueProfondeur(bool on);
    void majVueProfondeur();
    void majMiniatureProfondeur();
    // The AI zones under the sliders, the depth view's shortcut action and
    // the held-D and haze-pipette filters.
    void declarerZonesIA();
    QImage imageVueProfondeurPourTest() const;
    bool vueProfondeurActivePourTest() const;
    // The depth tools' state (created on first use).
    EtatProfondeur& etatProfondeur() const;

private:
    void peindreVueProfondeur(QPainter& p, const QRect& rectImage, bool avant);
    mutable EtatProfondeur* etatProfondeur_ = nullptr;

    // ---- Annotations panel, the layered PSD hand-off and the look-profile row
public:
    // The panel's operations (the tool holds the state; the buttons follow).
    void setAnnotColor(int i);
    void setAnnotWidth(int j);
    void setAnnotErase(bool on);
    void setAnnotationsVisible(bool v);
    void clearAnnotations();
    // The PSD task's end: the status text, the button re-enabled.
    void onPsdExportFinished();
    bool psdExporting() const;
    // The profile row: the combo of looks with its placeholder for an
    // unlisted one; a user's choice is one history step "Profil".
    QWidget* construireSectionProfil(QWidget* parent);
    void remplirProfilsLook();
    void onProfilLookChoisi(int index);

private:
    // The annotations panel's buttons and the PSD task (a child object).
    class EtatAnnotationsProfil;
    EtatAnnotationsProfil& etatAnnotations();
    EtatAnnotationsProfil* etatAnnotations_ = nullptr;
public:
    // ---- Flat field, revealed defects and film base
    // Result of the reference-frame fit task.
    struct LccFitResult {
        bool ok = false;
        QString erreur;
        engine::LccCorrection correction;
        std::vector<engine::ops::PoussiereLcc> poussieres;
        QString nomFichier;
    };
    void openLccDialog();
    // "Mémoriser": fits the open photo's base image as the reference frame in
    // the background; "Appliquer", "Poussières" and "Retirer" use it.
    void fitLccFromCurrent();
    void applyStoredLcc();
    void proposeLccDust();
    void clearLcc();
    // The dialog's widgets (built with the edit page), the memorised frame and
    // the fit's state (created on first use).
    EtatLcc& etatLcc() const;
    // The spot a revealed component of a defects map becomes: its centroid
    // and radius taken from the map's pixels (the map covering `zone`, a
    // normalised rectangle of the displayed picture) to the base image
    // through the geometry; false when the centroid falls off the base.
    bool spotDepuisComposante(const ComposanteDefaut& c, const QSize& carte, const QRectF& zone,
                              engine::HealSpot* spot) const;

    // ---- Normalise to a reference zone and match to a model photo
    // Result of a look-statistics task: the Lab statistics of the rendered
    // photo (count 0 when nothing could be measured), the render's error and
    // the stamps the task started under.
    struct ResultatStatsLook {
        engine::ops::LabStats stats;
        std::string erreur;
        quint64 photoGen = 0;
        quint64 epoque = 0;
        std::shared_ptr<const resources::CatalogResources> ressources;
        quint64 generationRessources = 0;
    };
    // The memorised reference zone and model, kept across photos, and the
    // serials of the statistics requests (created on first use).
    EtatHarmonisation& etatHarmonisation() const;

    // ---- Hint of the HSL target tool beside the pointer: its text (empty
    // when none shows) and its painting over the image area.
    QString etatCibleTslTexte() const;
    void dessineEtatCibleTsl(QPainter& painter, const QRect& zone) const;

    // ---- The delayed check of the "preuve A" diagnostic: the open photo's
    // stored HSL and curves written to standard error.
    void verifierPreuveA();

private:
    void recevoirAjustementLcc(const LccFitResult& r);
    // Appends the spots, selects the first, refreshes the heal tools, the
    // preview and commits `label`.
    void ajouterRetouches(const std::vector<engine::HealSpot>& spots, const QString& label);
    void poserEtiquetteLcc(const QString& texte, bool ajouter);
    mutable EtatLcc* etatLcc_ = nullptr;
    // Starts a statistics task over `reglages` rendered from the open
    // photo's base; `suite` runs on the UI thread with the result.
    void lancerStatsLook(engine::DevelopParams reglages, std::function<void(const ResultatStatsLook&)> suite);
    // Steps shared by both continuations: false when the result is stale or
    // its render was refused (the refusal then shown).
    bool statsLookUtilisables(const ResultatStatsLook& r);
    mutable EtatHarmonisation* etatHarmonisation_ = nullptr;
    // ==== Subject cut-out and its designation (develop_view_detourage*.cpp, develop_view_designation*.cpp)
public:
    // The cut-out section (buttons, status, preparation bar) and the
    // background card; the card takes the section at its top once both exist.
    QWidget* construireSectionDetourage(QWidget* parent);
    QWidget* construireCarteFond();
    void declarerCarteDetourage();
    // Refreshes the section, the card, the designation texts and the hints.
    void majEtatDetourage();
    void majDesignationDetourage();
    // Starts a run on the whole subject, or restricted to a designated zone.
    void lancerDetourage();
    void lancerDetourageZone(const engine::ops::RasterMaskData& zone);
    void onDetouragePret();
    // Cancels the run; while its model still loads the run is detached and
    // its result never placed.
    void annulerDetourage();
    // A background edit: live, and committed as "Fond" with `valider`.
    void modifierFond(bool valider);
    // The main command: enters designation, or cuts out what it designates.
    void actionDetourer();
    // The cut-out of what lies under a click of pointing mode.
    void detourerAuPoint(const QPointF& pointWidget);
    // Arms (or, armed, disarms) the object brush of the designation.
    void armerObjetAuPinceau();
    void installerModeleDetourage();
    // The colour prompt of the background card (empty: the colour dialog).
    void poserInviteCouleurFond(std::function<QColor(const QColor&, QWidget*, const QString&)> invite);
    bool detourageEnCoursPourTest() const;

    // Places a cut-out result as a new raster mask named after the request
    // (background inverted, person, object, subject), also kept as the
    // background group's subject unless it is an object, and commits it.
    void poserSujetDetoure(const engine::ops::RasterMaskData& masque, double part, double dureeMs);
    // A matting model is present in the cut-out's model store.
    bool modeleDetourageInstalle() const;
    // The settings the cut-out tools render the photo with.
    static engine::DevelopParams reglagesPourAnalyse(const engine::DevelopParams& reglages);
    // Designation of what to cut out: clicks, Shift box, object stroke.
    void entrerDesignationDetourage();
    void clicDesignationDetourage(const QPointF& normalise, Qt::KeyboardModifiers mods);
    void poserCadreDetourage(const QRectF& normalise, Qt::KeyboardModifiers mods);
    void poserTraitObjet(const QList<QPointF>& points);
    bool annulerGesteDetourage();
    void relancerDesignationDetourage();
    bool filtrerEvenementDetourage(QEvent* event);
    bool designationActivePourTest() const;
    // The cut-out's status text while it belongs to the open photo, else empty.
    QString texteDetouragePourTest() const;

private:
    DesignationDetourage& designationDetourage();
    EtatDetourage& etatDetourage() const;
    bool designationDetourageActive() const;
    void finDetourageDetache(QFutureWatcher<DetourageResult>* veille, const QString& messageAuMoment);
    void preuveConstructionAnnulee();
    // The last message and the photo generation it was written for.
    void poserMessageDetourage(const QString& texte);
    DesignationDetourage* designationDetourage_ = nullptr;
    mutable std::unique_ptr<EtatDetourage> etatDetourage_;
    // ==== AI masks: waiting row, pointing mode, depth masks, model preload
    // and release (develop_view_ia_*.cpp, develop_view_pointage*.cpp)
public:
    // The target of pointing mode.
    enum PointageMasque : int {
        PointageAucun = 0,
        PointageSujet = 1,
        PointageCiel = 2,
        PointageArrierePlan = 3,  // the subject at the point, everything else masked
        PointagePersonne = 4,
        PointageElementPaysage = 5,
    };
    // What the AI masks are doing, and the models held by the view.
    EtatMasquesIA& masquesIA() const;
    EtatModelesIA& modelesIA() const;

    // The masks page's waiting row and pointing hint.
    void montrerMasqueEnCours(bool montrer);
    void montrerAttenteSeg(bool montrer);
    void annulerAttenteMasque();
    void preuveAttenteMasque(const QString& scenario);

    // Pointing mode: a second press on the armed kind turns it off.
    void armerPointageMasque(PointageMasque kind);
    PointageMasque pointageMasque() const;

    // Depth masks: the volume read back into the depth light, a mask of one
    // depth plane (0 near, 1 middle, 2 far) and the atmosphere's map reference.
    void lireVolumeDepth();
    void ajouterMasqueProfondeur(int plan);
    // A raster mask of one added component, appended, selected and shown in
    // mask mode, then committed under its name; its index.
    int ajouterMasqueRaster(const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse);
    void assurerCarteAtmosphereMasques();

    // Models: a low-priority preload (ARL_PRECHARGEMENT=1), the idle release
    // every 30 s, the release of everything and under memory pressure.
    void lancerPrechargementModeles(bool forcer);
    void armerLiberationInactivite();
    void libererModelesInactifs();
    void libererModelesIA();
    void libererSousPressionMemoire();

    // Click selection of objects: the "Objets" button arms it; each click
    // on the photo (Alt: exclude) decodes every click so far into the
    // raster of one mask, the photo being encoded once.
    struct SegEncodeResult {
        std::shared_ptr<ai::Segmenteur> segmenter;
        std::shared_ptr<ai::ImageEncodee> encoding;
        QString error;
        bool abandoned = false;
    };
    struct SegDecodeResult {
        engine::ops::RasterMaskData mask;
        float score = 0;
        QString error;
    };
    void toggleSegDesignation();
    void lancerEncodageSeg();
    void lancerDecodageSeg();
    void onSegEncodeReady();
    void onSegDecodeReady();

    // Landscape elements: the "Paysage" button, its status row and menu, one
    // analysis per photo and the class at a mask-frame point or asked for.
    struct PaysageResult {
        engine::ops::RasterMaskData mask;
        QString label;
        QString error;
        QString info;
        bool abandoned = false;
        bool analysisReused = false;
        double coverage = 0;
        double elapsedMs = 0;
        std::shared_ptr<ai::SegmenteurSemantique> segmenter;
        std::shared_ptr<ai::AnalyseSemantique> analysis;
    };
    void construireBoutonPaysage(QWidget* parent, QBoxLayout* layout);
    void construireEtatPaysage(QWidget* parent, QBoxLayout* layout);
    void ouvrirMenuPaysage();
    QMenu* construireMenuPaysage();
    static QString libelleClasseTraduit(ai::ClasseSemantique classe);
    void lancerSelectionSemantique(ai::ClasseSemantique classe, bool auPoint, double u, double v);
    void lancerSelectionSemantiqueAuPoint(double u, double v);
    void selectionnerCiel();
    void majEtatSelectionSemantique();
    void annulerSelectionSemantique();
    void installerModelePaysage();
    void onSelectionSemantiquePrete();
    bool selectionSemantiqueEnCours() const;

private:
    void refuserPointage(const QString& texte);
    QFutureWatcher<SegEncodeResult>* segEncodeWatcher_ = nullptr;
    QFutureWatcher<SegDecodeResult>* segDecodeWatcher_ = nullptr;
    QFutureWatcher<PaysageResult>* paysageWatcher_ = nullptr;
    mutable std::unique_ptr<EtatMasquesIA> masquesIA_;
    mutable std::unique_ptr<EtatModelesIA> modelesIA_;

    // ==== Face regions and the person menu of pointing mode
    // (develop_view_visage*.cpp)
public:
    // What a face-region mask holds, and its name.
    enum CibleVisage : int {
        Sourcils = 0,
        Yeux = 1,
        Iris = 2,
        Levres = 3,
        VisageSansCheveux = 4,
        Cheveux = 5,
        SourcilDroit = 6,
        SourcilGauche = 7,
        OeilDroit = 8,
        OeilGauche = 9,
        IrisDroit = 10,
        IrisGauche = 11,
    };
    struct FaceResult {
        engine::ops::RasterMaskData mask;
        QString label;
        QString error;
        bool noFace = false;
        bool abandoned = false;
        float hairScore = 0;
        double elapsedMs = 0;
        std::shared_ptr<ai::DetecteurVisage> detector;
        std::shared_ptr<ai::Segmenteur> segmenter;
        std::shared_ptr<ai::ImageEncodee> encoding;
    };
    // The person menu for a widget point, and its face-region submenu: with
    // a point in the mask frame (0..1), the face under it (else the nearest)
    // is the one masked, else the first one found.
    QMenu* construireMenuPersonne(const QPointF& p);
    QMenu* construireMenuVisage(std::optional<QPointF> point = std::nullopt);
    void lancerMasqueVisage(CibleVisage cible, std::optional<QPointF> point = std::nullopt);
    void majEtatMasqueVisage();
    void annulerMasqueVisage();
    void onMasqueVisagePret(const FaceResult& res);
    bool masqueVisageEnCours() const;
    // The status label, model bar and cancel button of the masks page.
    void construireEtatVisage(QWidget* parent, QBoxLayout* layout);
    // A photo closed or changed: the status goes; a running task's result
    // will be dropped, its models kept.
    void oublierMasqueVisagePhoto();

private:
    std::unique_ptr<taches::DerniereTache> visageTache_;
    QTimer* visageMinuterie_ = nullptr;
    int visageSecondes_ = 0;
    bool cheveuxLongs_ = false;
    std::shared_ptr<std::atomic<bool>> visageArret_;
    std::shared_ptr<std::atomic<int>> visagePhase_;
    quint64 visageGeneration_ = 0;

    // ==== Landscape section of the edit page: sliders and scene analysis,
    // described masks and people masks (develop_view_paysage_section.cpp,
    // develop_view_decrire.cpp)
public:
    EtatScene& etatScene() const;
    void modifierPaysage(bool commit);
    bool modeleScenePresent() const;
    void lancerAnalyseScene();
    void annulerAnalyseScene();
    void onAnalyseScenePrete();
    bool analyseSceneEnCours() const;
    void construireRangeeDecrire(QWidget* parent, QBoxLayout* layout);
    void majEtatDecrire();
    void lancerMasqueDecrit(const QString& texte);
    void lancerCalculSemantique(const QString& libelle, const std::vector<int>& categories, bool auClic, double x,
                                double y, const QString& texte);
    void onMasqueDecritPret();
    void annulerMasqueDecrit();
    void poserCalqueDecrit(const QString& libelle, const engine::ops::RasterMaskData& raster);
    bool masqueDecritEnCours() const;
    QString etatDecrirePourTest() const;
    void lancerMasquePersonnes(bool auClic);
    void clicPointagePersonne(double x, double y);
    bool filtrerEvenementPointagePersonne(QEvent* event);
    void desarmerPointagePersonne();
    // The masks page's analyses: the face, landscape and depth sections moved
    // there and the "Profondeur" and "Visage" buttons.
    EtapesConstruction rangerAnalysesDansMasques(QWidget* page, QVBoxLayout* pageLayout);
    void ouvrirAnalyseMasque(const QString& idSection, bool profondeur);

private:
    void curseurPaysageBouge(double valeur, int champ, bool demandeAnalyse);
    mutable std::unique_ptr<EtatScene> scene_;

    // ==== Auto, learned base and calibration of the Auto on the open photo,
    // and the one-gesture accent's analysis (develop_view_auto_modes.cpp,
    // develop_view_accent.cpp; reglagesDeLaBase and configurerCurseurAccent
    // are declared with the edit page's operations)
public:
    // The style profile learned beside the catalogue, else the factory one.
    autoedit::StyleProfile profilStyleCourant() const;
    static QString cheminProfilStyle(const QString& cheminCatalogue);
    void lancerModeAuto(bool baseSeule);
    void baseAutomatique();
    void appliquerModeAuto();
    void appliquerAuto();
    void calerAutoSurPhoto();
    void onBaseAutomatiqueReady(const ResultatReglagesAuto& resultat);
    void onAutoReady(const ResultatTacheAuto& resultat);
    void onCalageReady(const QJsonObject& reference);
    bool modeAutoEnCours() const;
    bool autoEnCours() const;
    bool calageAutoEnCours() const;
    void lancerAnalyseAccent();
    void onAnalyseAccentPrete(const ResultatAnalyseAccent& resultat);
    bool analyseAccentEnCours() const;

private:
    EtatAutoVue& etatAutoVue() const;
    mutable EtatAutoVue* autoVue_ = nullptr;

    // ==== Portrait analysis and the relief's face protection
    // (develop_view_portrait.cpp, develop_view_relief.cpp)
public:
    void lancerAnalysePortrait();
    void annulerAnalysePortrait();
    void onAnalysePortraitPrete(const ResultatAnalysePortrait& resultat);
    void modifierPortrait(bool commit);
    bool analysePortraitEnCours() const;

private:
    EtatPortrait& etatPortrait() const;
    void curseurPortraitBouge(int champ, double valeur);
    void tickPreuvePortrait();
    mutable EtatPortrait* portrait_ = nullptr;  // a child of the view
    // ==== AI zones under the sliders and the haze colour pipette
    // (develop_view_zones_ia.cpp, develop_view_pipette_voile.cpp)
public:
    // Declares one slider's zone; nothing for a null slider.
    void declarerZoneCurseur(SliderRow* curseur, const QString& nom, std::function<QImage(int, int)> image,
                             bool avis);
    // Shows a zone image tinted red; maintained, no hide delay applies.
    void montrerZone(const QImage& zone, const QString& nom, bool maintenue);
    // Measures the advised zones: under 2 % a slider is disabled and its
    // advice line shown. Never enables a slider.
    void majZonesCurseurs();
    // Zone bytes from the photo's depth map; null without a usable map.
    QImage masqueCarteProfondeur(int largeur, int hauteur,
                                 const std::function<float(float, float, float)>& poids) const;
    // A full-frame image cropped like the displayed photo.
    QImage recadrerPourAffichage(const QImage& image) const;
    // The depth view and the zone overlay into the photo's rectangle.
    void peindreZonesIA(QPainter& p, const QRect& cible);
    double partZonePourTest(const SliderRow* curseur) const;
    const QImage& calqueZonePourTest() const;
    class EtatZonesIA& zonesIA() const;
    // The haze pipette: the view's events while its button is checked, a
    // click mapped to display and photo points, the colour taken there.
    bool filtrerEvenementPipetteVoile(QEvent* event);
    bool pointPipetteVoile(const QPointF& position, QPointF* affiche, QPointF* photo) const;
    void prendreCouleurVoile(const QPointF& affiche, const QPointF* photo);

private:
    // The zones of the sliders that exist, once, and the pipette's filter.
    void declarerTableZones();
    void declarerVueProfondeur(EtatProfondeur& e);
    void montrerZoneDuCurseur(int index);
    mutable EtatZonesIA* zonesIA_ = nullptr;

    // ==== Creative depth: the atmosphere and depth-light blocks and the
    // light's canvas tools (develop_view_profondeur_creative.cpp,
    // develop_view_lumiere.cpp, develop_view_lumiere_peinture.cpp)
public:
    class EtatLumiere& etatLumiere() const;
    void normaliserAtmosphere();
    void majPastilleBrouillard();
    void estimerProfondeurCreative();
    QWidget* construireBlocLumiere(QWidget* parent);
    void ouvrirAvancesLumiere(bool ouvert);
    void normaliserLumiere();
    void couplerMasqueProfondeurLumiere();
    void construirePageMasqueLumiere(QWidget* page);
    void choisirOngletLumiere(bool masque);
    void majOutilsLumiere();
    void terminerTraitLumiere();
    bool filtrerEvenementLumiere(QEvent* event);
    void peindreMasqueLumiere(const QPointF& uv, bool debut);
    int outilLumierePourTest() const;

private:
    mutable EtatLumiere* etatLumiere_ = nullptr;

    // ---- Banded overlays: the crop frame's kept layer (develop_view_toile_peinture.cpp)
public:
    // Device pixels of the crop frame's layer, drawn once (0: drawn straight).
    std::int64_t pixelsCadreRecadragePourTest() const {
        return cadreRecadrage_.peintAuDernier() ? cadreRecadrage_.pixelsGardes() : 0;
    }
    // The same for a linear gradient's lines over the photo.
    std::int64_t pixelsLignesMasquePourTest() const;

private:
    bandes::CalqueBandes cadreRecadrage_;

    // ---- Opaque canvas: the fill under the panels, and a crop drag's
    // repaint of the canvas alone (develop_view_toile_peinture.cpp)
public:
    // The region a frame drag repaints: the canvas, not the panels around it.
    QRegion zoneRepeinteRecadrage() const;

private:
    void repeindreRecadrage();
    void peindreFondSousVue(QPainter& p, const QRegion& zone) const;

    // ---- Mask overlay fills: the field's runs of one tint (develop_view_masques_calque.cpp)
public:
    // Device pixels the last kept field paint filled rather than blended.
    std::int64_t pixelsAplatsMasquePourTest() const;
    // False: those runs are blended like the rest (the reference road).
    void poserAplatsMasquePourTest(bool oui);

    // ---- Deferred build: the colour panel's and the curve editor's contents,
    // the crop, heal, history and export pages and the masks page are made
    // after the first frame, one step per event-loop slice
    // (develop_view_construction.cpp)
public:
    // Makes what is still unbuilt now; every entry point that needs it calls this.
    void terminerConstruction();
    // The tool pages only, for whatever shows or fills one of them.
    void terminerPagesOutils();
    // The rows of edit section `id` when they wait for the first frame; nothing otherwise.
    void terminerLignesDifferees(const QString& id);
    // The stack's pages that terminerPagesOutils makes: crop, heal, history, export.
    static bool estPageOutil(int page) { return page == 1 || page == 2 || page == 4 || page == 6; }
    bool constructionTerminee() const;
    // Widgets each slice of the deferred build made, in order.
    const std::vector<int>& tranchesConstructionPourTest() const { return tranchesConstruction_; }
    // False: views made from now on build everything at construction.
    static void poserConstructionDiffereePourTest(bool differee);

private:
    void programmerTrancheConstruction();
    void trancheConstruction();
    void avancerConstruction(bool jusquAuBout);
    void avancerEtapes(EtapesConstruction& etapes, bool jusquAuBout);
    EtapesConstruction construireContenusCouleur(QPointer<QWidget> avant);
    // The colour panel's contents only, for a press on one of its headers.
    void terminerContenusCouleur();
    void apresConstructionCouleurs();
    // The curve editor's contents, then the render curve's rows in its
    // folding section.
    EtapesConstruction construireContenusCourbe();
    // The curve section's contents only, for whatever opens it.
    void terminerContenusCourbe();
    void apresConstructionCourbe();
    // The render curve's mode, sigmoid rows and on-image adjust button.
    QList<QWidget*> construireReglagesRenduCourbe();
    // The crop, heal, history and export pages, one per step.
    EtapesConstruction construirePagesOutils(QPointer<QWidget> avant);
    void apresConstructionPages();
    // Under `hote`: the combos hand the focus back to the view once used; the
    // sections without a stored state start folded.
    void combosRendentLeFocus(QWidget* hote);
    void replierSectionsSansEtat(QWidget* hote);
    // Both, for a page made after the constructor.
    void commeAuConstructeur(QWidget* page);
    void apresConstructionMasques();
    // An edit section whose rows wait for the first frame while it is
    // closed: `construire` makes them in the section's content and returns
    // them in order, `apres` shows the session in them once made if a sync
    // reached them before.
    struct LignesDifferees {
        QString id;
        QString titre;
        QList<QWidget*> (DevelopView::*construire)() = nullptr;
        std::function<void()> apres;
        QPointer<QWidget> avant;
        QPointer<QObject> filtre;
        bool faites = false;
        bool aSynchroniser = false;
    };
    // A sync that found the rows of section `id` not made yet.
    void lignesASynchroniser(const QString& id);
    // Registers section `id` and makes its rows now (no deferred build, or
    // the section left open), or after the first frame.
    // `avant`: the widget the rows follow in the tab order, when they are not
    // made at the section's place in the build.
    void sectionAuxLignesDifferees(const QString& id, QList<QWidget*> (DevelopView::*construire)(),
                                   std::function<void()> apres, QWidget* avant = nullptr);
    EtapesConstruction construireLignesDifferees();
    void faireLignes(LignesDifferees& lignes);
    static bool constructionDiffereeActive();
    QList<LignesDifferees> lignesDifferees_;
    EtapesConstruction constructionLignes_;
    EtapesConstruction constructionCouleurs_;
    EtapesConstruction constructionCourbe_;
    EtapesConstruction constructionPages_;
    EtapesConstruction constructionMasques_;
    bool vueConstruite_ = false;
    bool constructionEnCours_ = false;
    bool trancheProgrammee_ = false;
    std::vector<int> tranchesConstruction_;

    // ---- Mask overlay coverage blend: the kept field blended one byte a pixel (develop_view_masques_calque.cpp)
public:
    // False: the kept field's blends go through Qt (the reference road).
    void poserCouvertureMasquePourTest(bool oui);
    // True when the last paint blended the kept field by its coverage.
    bool couvertureMasqueAuDernierPourTest() const;
};

}  // namespace vantorel

#pragma once
// The develop view: one widget that owns the open photo, its live develop
// settings, every background job that renders or analyses it, the canvas the
// result is painted on and the side pages of editing tools.
//
// Threads: every member function runs on the UI thread, except the static
// prefetch store functions and EtatChargement::publier. Jobs never touch the
// view: they receive shared copies of their inputs and output slots and the
// counters they started under; a result whose counters changed is dropped.

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/develop/etapes_construction.h"
#include "ui/develop/tools/outil_developpement.h"
#include "engine/model/develop_params.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/chargement_toile.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/rendu_avant.h"
#include "ui/develop/tools/epreuvage/outil_epreuvage.h"

class QEvent;
class QAbstractItemModel;
class QAbstractSlider;
class QAction;
class QMenu;
class QPainter;
class QPushButton;
class QVBoxLayout;

namespace vantorel {

class OutilAuto;
class ElementsPaysage;
namespace taches {
class EcrivainCatalogue;
}
class CalquesDeveloppement;
class Catalog;
class OutilProfondeur;
class OutilProfondeurCreative;
class OutilPortrait;
class OutilDetourage;
class OutilPaysage;
class OutilAidesAffichage;
class ConstructionPanneau;
class DiagnosticsRendu;
struct DispositionDeveloppement;
class FilmstripView;
class OutilAnnotations;
class OutilsCurseur;
class RailOutils;
class OutilApercusIA;
class OutilExport;
class OutilPresets;
class OutilAvantApres;
class OutilBalanceBlancs;
class OutilCorrecteur;
class OutilDetail;
class OutilHistorique;
class OutilMasques;
class OutilOptique;
class OutilCouleur;
class OutilCourbes;
class OutilNegatif;
class OutilPipettes;
class OutilPointage;
class OutilRecadrage;
class OutilRemplissageGeneratif;
class OutilSelectionsIA;
class IndicateurChargement;
class RenderScheduler;
struct VerdictApercu;
struct SortieRendu;
class SliderRow;
class ToolRail;
struct PanneauEdition;
struct PagesOutils;
struct HoteOutils;
namespace toile {
struct EtatAide;
}

namespace resources {
class CatalogResources;
}

class DevelopView : public QWidget {
    Q_OBJECT

public:
    // Loading stages of one opened photo, shared with its background jobs.
    using EtatChargement = vantorel::EtatChargement;

    // Targeted-adjustment tool: 0 none, 1 tone curve, 2 HSL.
    using TargetTool = int;

    explicit DevelopView(QWidget* parent = nullptr);
    ~DevelopView() override;

    // ---- Catalogue and photo

    // Closes the open photo into the catalogue it was opened from, then takes
    // `catalog` (may be null) with the writer of its writes (the window's for
    // that catalogue; null: the session makes its own) and makes its proxy
    // store the active one.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    const std::shared_ptr<Catalog>& catalog() const { return session_.catalog(); }
    // The open photo, its settings, commits and undo lists.
    DevelopSession& session() { return session_; }
    const DevelopSession& session() const { return session_; }
    // The history steps and snapshots of the open photo.
    OutilHistorique& historique() { return *historique_; }
    // The tools of the masks, generative fill, AI selections, AI previews
    // and white-balance estimate.
    OutilMasques& masques() const { return *masques_; }
    OutilRemplissageGeneratif& remplissageGeneratif() const { return *remplissage_; }
    OutilSelectionsIA& selectionsIA() const { return *selectionsIA_; }
    OutilApercusIA& apercusIA() const { return *apercusIA_; }
    OutilPresets& presets() const { return *presets_; }
    OutilExport& exportation() const { return *export_; }
    OutilBalanceBlancs& balanceBlancs() const { return *balanceBlancs_; }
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
    // The settings every render of the view draws now.
    engine::DevelopParams effectiveRenderParams() const;

    // ---- Commit, undo and redo
    void onParamsEdited();
    void onParamsCommitted(const QString& label);
    void undo();
    void redo();

    // ---- Renders (preview, gesture, 1:1, prefetch)
    // The background renders and their rules: what runs, which result shows.
    RenderScheduler& scheduler() const { return *rendus_; }
    // Requests of the live settings, forwarded to the scheduler with their
    // reason (an edit, a gesture, the master, the 1:1 render, the prefetch).
    void scheduleRender();
    void scheduleDragPreview();
    void ensureFullMaster();
    void setNeighbors(const QList<PhotoRecord>& voisins);
    void lancerPrefetchVoisins();

    // ---- Zoom, pan and canvas coordinates
    // The canvas state: zoom, focus, the zoom tile and 1:1 render on display.
    DevelopCanvas& canvas() { return toile_; }
    const DevelopCanvas& canvas() const { return toile_; }
    // Zoom, pan and the canvas's coordinates.
    ZoomToile& zoom() { return zoom_; }
    const ZoomToile& zoom() const { return zoom_; }
    void alignerPanneauImage();
    void relayerZoneImage();

    // ---- Canvas
    QString badgeText() const;
    QString aideCanevas() const;
    QRectF cropRectOnScreen() const;

    // ---- Loading stages, status relay and render refusal
    ChargementToile& chargement() { return chargement_; }
    void relayerStatut();
    void afficherRefusRendu(const std::string& raison);

    // ---- Layout shell
    void installerBarreOutils(QWidget* barre);
    void installerBarreFilmstrip(QWidget* barre);
    bool filmstripVisible() const;
    void setFilmstripModel(QAbstractItemModel* modele);
    void setFilmstripCurrentRow(int ligne);
    QList<qint64> filmstripSelectedIds() const;
    void ajouterBasculeExifFilmstrip(QMenu* menu);
    void setMargeInterieure(int marge);
    void setFondFlouActif(bool actif);
    bool peindreFondFenetre(QPainter& painter, const QWidget* cible);
    FilmstripView* filmstrip() const;

    // ---- Edit panel: pages, sections and their controls
    // Builds the edit page (once) and returns its scroll area.
    QWidget* buildEditPanel();
    // The edit panel's state: its sections, groups and controls.
    PanneauEdition& panneauEdition() const { return *panneau_; }
    // The widget of the first registered section with that id, or null.
    QWidget* sectionWidget(const QString& id) const;
    // Speed-edit nudges of "temperature", "exposure", "contrast" and
    // "saturation": delta from the value at the start of the gesture.
    QMargins margesBandeau() const;
    QMargins margesRangeeHaut() const;
    // Opens the tool, section and control of a setting name; false for an unknown id.
    bool ouvrirReglage(const QString& id);
    // The tool rail above the pages ("barreModules").
    ToolRail* railOutils() const;
    // A tool chosen while a geometry change settles in crop mode ("" for none).
    const QString& outilEnAttente() const;
    // Section order, groups and the customisation dialog.
    void openPanelCustomize();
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
    // The base-settings tooltip as last built.
    const QString& infobulleBase() const;
    // The white-balance tool's automatic balance (the window's menu).
    void autoWhiteBalance();
    // ---- The sections after presence, and the edit page's two tabs
    // Builders of the edit page, called once by buildEditPanel in its order.
    // The profile, white balance, accent, tones and presence sections.
    void construireSectionsDeBase();
    // Operations of later tools the sections are wired to (faces for the
    // micro-contrast, AI denoise and deblur, depth, portrait, landscape).
    // The tab header above the tool pages ("Standard" and "Effets"), the
    // choice of tab (kept under "develop/ongletEdition") and the effects tab.
    QWidget* construireEnteteOnglets(QWidget* parent);
    void choisirOngletEdition(bool effets);
    void majEnteteOnglets();
    void construireOngletIA(QWidget* racine);
    void ordonnerCartesIA();
    bool ongletEffetsChoisi() const;

    // ---- Editing tools reached by the core (pages are filled by the tools)
    void selectToolUi(const QString& id);
    void onToolRailSelected(const QString& id);
    void afficherColonnePresets(bool visible);
    void toggleFilmstrip();
    void poserFlecheBandeau(bool visible);
    void rafraichirInfobulleBase();
    void leaveCropMode(bool appliquer);
    void terminerTransitionGeometrieSiPrete();

    // ---- Before/after comparison and reference photo (the tool)
    OutilAvantApres& avantApres() const { return *avantApres_; }

    // ---- Soft proofing (the tool; versEcran forwards to it)
    OutilEpreuvage& epreuvage() const { return *epreuvage_; }
    // The image to paint for `image`: its proofed copy once made (off the
    // paint), else the image itself. `mesurer`: a whole-image source whose
    // out-of-gamut share the button shows.
    QImage versEcran(const QImage& image, bool mesurer) const {
        return epreuvage_ != nullptr ? epreuvage_->versEcran(image, mesurer) : image;
    }
    bool epreuvageActif() const { return epreuvage_ != nullptr && epreuvage_->actif(); }
    // ---- Clipping, focus and defect overlays, EDR display
    // The overlays: their state, tasks and fades.
    CalquesDeveloppement& calques() { return *calques_; }
    // The display aids: clipping and focus overlays, the threshold view of
    // a tone-slider drag, the EDR switch and its controls.
    OutilAidesAffichage& aidesAffichage() const { return *aides_; }

    // ---- Floating glass scene and overlay stacking
    // The appearance changed: glass spacing, filmstrip margins, scene.
    void actualiserVerre();
    // Keeps the tool bar, the proofing button and the loading indicator on
    // top of the other children, in that order.
    void ordonnerSurcouches();

    // ---- Accessors for automated checks (never used by the program)
    // The view's undo and redo actions give up their keys to the window's
    // entries, the keys' only owners then.
    void confierRaccourcisAnnulerALaFenetre();
    // The tool page shown ("edit", "crop", "masks"...).
    const QString& moduleActif() const;

    // ---- Canvas input, cursor tools and pipettes
    // The pickers, the targeted-adjustment tool and the colour loupe.
    OutilPipettes& pipettes() const { return *pipettes_; }
    // The cursor tools' rules between the pickers, the hand and the modes.
    OutilsCurseur& outilsCurseur() const;
    // The defects map replaces the photo on the canvas.
    bool defectsVisible() const;
    // ---- End of the colour and tone tools
    bool appuiSurSurcouche(const QPointF& p) const;
    bool pointeurSurPanneau(const QPointF& p) const;

    // ---- Operations of the editing tools that the canvas input hands events
    // to. Crop, masks, heal, generative fill, annotations and the pickers'
    // sampling live with those tools; until a tool is there its operation
    // refuses (returns false, an empty rectangle, part 0) and changes nothing.
    // Crop and straighten; heal; annotations.
    OutilRecadrage& recadrage() const { return *recadrage_; }
    OutilCorrecteur& correcteur() const { return *correcteur_; }
    OutilAnnotations& annotations() const { return *annotations_; }
    // Lens corrections, camera profiles and the flat field.
    OutilOptique& optique() const { return *optique_; }
    // Sharpening, noise and the demosaic method.
    OutilDetail& detail() const { return *detail_; }
    // The colour, targeted colour and harmonisation sections.
    OutilCouleur& couleur() const;
    // The negative conversion's section.
    OutilNegatif& negatif() const;
    void pickTargetedColorAt(const QPointF& p);


    // ---- Tool pages and the presets column
    // The presets column's controls and the pages' prompts; the tool pages
    // are made first when they wait for the deferred build.
    PagesOutils& pagesOutils() const;
    // ---- Crop frame: the canvas mappings
    // Where an image of `taille` is drawn, fitted in the free canvas area.
    QRect imageTargetRect(const QSize& taille) const;

    // ---- Presets (the tool does the work). Whole settings applied as one
    // committed step under `libelle`; false, nothing stored, without a photo
    // or when the catalogue refuses writes.
    bool appliquerReglages(const engine::DevelopParams& params, const QString& libelle);

    // ---- Scenarios run when a photo is opened and diagnostics
    // What those scenarios set of the view itself: the mask field shown at
    // once, a control set without the edit it would make, the defect view's
    // threshold (0 to 100) and whether it shows.
    void montrerChampMasque();
    void reglerSansEdition(QAbstractSlider* curseur, int valeur);
    // The render traces, paint rate and proof state.
    DiagnosticsRendu& diagnostics() const { return *diag_; }

signals:
    // A photo was opened: its settings, tools and first preview are in place.
    void photoOuverte();
    // The open photo's base was decoded and its first render asked.
    void basePrete();
    // A half-size refined render of the open photo is on screen.
    void affinageAffiche();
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
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // ---- Construction and layout
    // Makes the tools of the masks, generative fill, AI selections and
    // previews and white balance, and wires their requests to the view.
    void construireOutils();
    // Makes the before/after, picker, crop, heal and annotation tools and
    // wires their signals.
    void construireOutilsRetouche();
    void construireOutilsCurseur();
    void buildUi();
    void construireBandeau(QVBoxLayout* racine);
    void construireIndicateurChargement();
    void construireActions();

    // ---- Opening and closing
    // Wires the session's signals to the view.
    void relierSession();
    void surveillerRessources();
    void reinitialiserEtatPhoto();

    // ---- Renders: the scheduler's answers shown on the canvas
    void relierRendus();
    void onRenderFinished(const SortieRendu& sortie, bool perime);
    void onFullRenderFinished(const SortieRendu& sortie, bool perime);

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
    // The display aids with their EDR controls, the render traces (children
    // of the view, deleted with their members), the loading indicator (a
    // child widget).
    OutilAidesAffichage* aides_ = nullptr;
    std::unique_ptr<DiagnosticsRendu> diag_;

    // Tools of the page (children of the view): before/after and reference,
    // pickers and loupe, crop and straighten, heal, annotations.
    OutilAvantApres* avantApres_ = nullptr;
    OutilPipettes* pipettes_ = nullptr;
    OutilRecadrage* recadrage_ = nullptr;
    OutilCorrecteur* correcteur_ = nullptr;
    OutilAnnotations* annotations_ = nullptr;
    RailOutils* rail_ = nullptr;
    // The tools the view hands its cross-tool events to, in the canvas's order.
    RegistreOutils outils_;

    // Soft proofing: the tool (a child of the view) and its button.
    OutilEpreuvage* epreuvage_ = nullptr;

    // ==== Layout shell: its widgets and the view's actions.
    std::unique_ptr<DispositionDeveloppement> disposition_;
    // Zoom and pan over the canvas, laid out by disposition_.
    ZoomToile zoom_;
    // The loading stages shown on the canvas and its loading indicator.
    ChargementToile chargement_;
    // ==== The edit panel: sections, groups, controls and the tool rail.
    std::unique_ptr<PanneauEdition> panneau_;

    // ==== Crop, heal, history and export pages, presets column
    std::unique_ptr<PagesOutils> pages_;
    std::unique_ptr<ConstructionPanneau> construction_;
    // The tool pages installed in the view's stack, and the presets column.
    void installerPagesOutils();
    // What the view lends its tools: itself as the parent of their dialogs,
    // its edit path, deferred build, zoom, overlays, cursor rules and rail,
    // the filmstrip's choice and its other tools.
    HoteOutils hoteOutils();

    // ==== Editing tools (their pages and jobs)
    // Masks, gradients (the tool, a child of the view)
    OutilMasques* masques_ = nullptr;
    // Generative fill (the tool, a child of the view)
    OutilRemplissageGeneratif* remplissage_ = nullptr;
    // White-balance estimate, AI selections and previews (the tools,
    // children of the view)
    OutilBalanceBlancs* balanceBlancs_ = nullptr;
    OutilOptique* optique_ = nullptr;
    OutilDetail* detail_ = nullptr;
    OutilSelectionsIA* selectionsIA_ = nullptr;
    OutilApercusIA* apercusIA_ = nullptr;
    OutilPresets* presets_ = nullptr;
    OutilExport* export_ = nullptr;

    // Canvas

    // ==== Canvas input, cursor tools and pipettes


    // ==== Depth maps, lens blur and depth view (the depth tool, its lens-blur section)
public:
    // The depth tool (created on first use, bound to the view).
    OutilProfondeur& profondeur() const;

    // The AI zones under the sliders, the depth view's shortcut action and
    // the held-D and haze-pipette filters.
    void declarerZonesIA();

    mutable OutilProfondeur* profondeur_ = nullptr;

    // ==== Subject cut-out (its tool) and the settings its analyses render with
public:
    OutilDetourage& detourage() const { return *detourage_; }
    static engine::DevelopParams reglagesPourAnalyse(const engine::DevelopParams& reglages);

private:
    OutilDetourage* detourage_ = nullptr;
    // ==== AI masks: pointing mode and the links of the AI selections and
    // cut-out tools, depth masks (develop_view_ia_*.cpp, tools/pointage/)
public:
    // The masks page's pointing mode and its waiting row.
    OutilPointage& pointage() const;

    // A raster mask of one added component, appended, selected and shown in
    // mask mode, then committed under its name; its index.

    // Landscape elements: the "Paysage" button of the masks page, its status
    // row, menu and analysis (the landscape elements tool, made on first use).
    ElementsPaysage& elementsPaysage() const;

    // The depth view and the AI zone overlay into the photo's rectangle.
    void peindreZonesIA(QPainter& p, const QRect& cible);

private:
    mutable ElementsPaysage* elementsPaysage_ = nullptr;

    // ==== Landscape section of the edit page, described masks and people
    // masks (the landscape tool)
public:
    // The landscape tool (created on first use, bound to the view).
    OutilPaysage& paysage() const;

private:
    mutable OutilPaysage* paysage_ = nullptr;

    // ==== Auto, learned base and calibration of the Auto on the open photo,
    // and the one-gesture accent's analysis: the Auto tool's (made on first
    // use); the window starts them through it. Whether each runs, without
    // making the tool.
public:
    OutilAuto& automatique() const;
    bool modeAutoEnCours() const;
    bool autoEnCours() const;
    bool calageAutoEnCours() const;

private:
    mutable OutilAuto* automatique_ = nullptr;

    // ==== Portrait analysis and the relief's face protection (the portrait tool)
public:
    // The portrait tool (created on first use, bound to the view).
    OutilPortrait& portrait() const;

private:
    mutable OutilPortrait* portrait_ = nullptr;

    // ==== Creative depth: the atmosphere and depth-light blocks and the
    // light's canvas tools (the creative depth tool)
public:
    OutilProfondeurCreative& profondeurCreative() const;

private:
    mutable OutilProfondeurCreative* profondeurCreative_ = nullptr;

    // ---- Deferred build: the colour panel's and the curve editor's contents,
    // the crop, heal, history and export pages and the masks page are made
    // after the first frame, one step per event-loop slice
    // (develop_view_construction.cpp)
public:
    // Makes what is still unbuilt now; every entry point that needs it calls this.
    void terminerConstruction();
    // The tool pages only, for whatever shows or fills one of them.
    void terminerPagesOutils();
    bool constructionTerminee() const;
    // The deferred build's builders and slices.
    ConstructionPanneau& construction() const { return *construction_; }

private:
    // What the view gives each builder's widgets once it finished.
    void relierConstruction();
    void relierReglages();
    bool vueConstruite_ = false;
};

}  // namespace vantorel

#pragma once
// The develop view: the widget that composes the develop session, the render
// scheduler, the canvas, the edit panel and the tools of the develop page,
// and lays the page out. UI thread only.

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
#include <typeinfo>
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

namespace vantorel {

namespace taches {
class EcrivainCatalogue;
}
class Catalog;
class CalquesDeveloppement;
class ConstructionPanneau;
class DiagnosticsRendu;
class ElementsPaysage;
class FilmstripView;
class OutilAidesAffichage;
class OutilAnnotations;
class OutilAuto;
class OutilAvantApres;
class OutilBalanceBlancs;
class OutilCorrecteur;
class OutilDetail;
class OutilDetourage;
class OutilExport;
class OutilHistorique;
class OutilMasques;
class OutilOptique;
class OutilPaysage;
class OutilPipettes;
class OutilPortrait;
class OutilPresets;
class OutilProfondeur;
class OutilProfondeurCreative;
class OutilRemplissageGeneratif;
class OutilRecadrage;
class OutilSelectionsIA;
class OutilApercusIA;
class OutilsCurseur;
class RailOutils;
class RenderScheduler;
class ToolRail;
struct DispositionDeveloppement;
struct PagesOutils;
struct PanneauEdition;
struct SortieRendu;

class DevelopView : public QWidget {
    Q_OBJECT

public:
    explicit DevelopView(QWidget* parent = nullptr);
    ~DevelopView() override;

    // ---- Catalogue, photo and the parts the view composes
    // Closes the open photo into its catalogue, then takes `catalog` (may be
    // null) with the writer of its writes (null: the session makes its own)
    // and makes its proxy store the active one.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    // The open photo, its settings, commits and undo lists.
    DevelopSession& session() { return session_; }
    const DevelopSession& session() const { return session_; }
    // The page's tool of type T, one of those under ui/develop/tools/ (the
    // depth, creative depth, portrait, landscape, landscape elements and Auto
    // tools are made on first use, bound to the view).
    template <typename T>
    T& outil() const {
        return static_cast<T&>(outilDeType(typeid(T)));
    }
    // The background renders and their rules: what runs, which result shows.
    RenderScheduler& scheduler() const { return *rendus_; }
    // The canvas state: zoom, focus, the zoom tile and 1:1 render on display.
    DevelopCanvas& canvas() { return toile_; }
    const DevelopCanvas& canvas() const { return toile_; }
    // Zoom, pan and the canvas's coordinates.
    ZoomToile& zoom() { return zoom_; }
    const ZoomToile& zoom() const { return zoom_; }
    // The loading stages shown on the canvas and its loading indicator.
    ChargementToile& chargement() { return chargement_; }
    // The overlays laid over the photo: their state, tasks and fades.
    CalquesDeveloppement& calques() { return *calques_; }
    // The edit panel's state: its sections, groups and controls.
    PanneauEdition& panneauEdition() const { return *panneau_; }
    // The deferred build of the colour and curve contents and the tool pages,
    // one step per event-loop slice after the first frame.
    ConstructionPanneau& construction() const { return *construction_; }
    // The render traces, paint rate and proof state.
    DiagnosticsRendu& diagnostics() const { return *diag_; }
    // The cursor tools' rules between the pickers, the hand and the modes.
    OutilsCurseur& outilsCurseur() const;
    // The presets column's controls and the pages' prompts; the tool pages
    // are made first when they wait for the deferred build.
    PagesOutils& pagesOutils() const;

    void setPhoto(const PhotoRecord& photo);
    void clearPhoto();
    // Re-reads the open photo's settings behind the catalogue's writes
    // (after a batch); the controls follow once they are read.
    void resynchroniserDepuisCatalogue();
    std::optional<qint64> idPhotoAffichee() const;
    // The settings every render of the view draws now.
    engine::DevelopParams effectiveRenderParams() const;
    // Whole settings as one committed step under `libelle` (the presets tool's
    // work); false, nothing stored, without a photo or writes.
    bool appliquerReglages(const engine::DevelopParams& params, const QString& libelle);

    // ---- Commit, undo and redo
    void onParamsEdited();
    void onParamsCommitted(const QString& label);
    void undo();
    void redo();

    // ---- Requests of the live settings, forwarded to the scheduler with
    // their reason (an edit, a gesture, the master, the 1:1 render, the prefetch)
    void scheduleRender();
    void scheduleDragPreview();
    void ensureFullMaster();
    void setNeighbors(const QList<PhotoRecord>& voisins);
    void lancerPrefetchVoisins();

    // ---- Canvas: layout, texts, status relay and render refusal
    void alignerPanneauImage();
    void relayerZoneImage();
    QString badgeText() const;
    QString aideCanevas() const;
    // Where an image of `taille` is drawn, fitted in the free canvas area.
    QRect imageTargetRect(const QSize& taille) const;
    void relayerStatut();
    void afficherRefusRendu(const std::string& raison);
    // The image to paint for `image`: its proofed copy once made, else itself;
    // `mesurer`: a whole image whose out-of-gamut share the button shows.
    QImage versEcran(const QImage& image, bool mesurer) const {
        return epreuvage_ != nullptr ? epreuvage_->versEcran(image, mesurer) : image;
    }
    // The depth view and the AI zone overlay into the photo's rectangle.
    void peindreZonesIA(QPainter& p, const QRect& cible);
    // The defects map replaces the photo on the canvas.
    bool defectsVisible() const;
    bool appuiSurSurcouche(const QPointF& p) const;
    bool pointeurSurPanneau(const QPointF& p) const;
    void pickTargetedColorAt(const QPointF& p);
    // The appearance changed: glass spacing, filmstrip margins, scene.
    void actualiserVerre();
    // Keeps the tool bar, the proofing button and the loading indicator on
    // top of the other children, in that order.
    void ordonnerSurcouches();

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
    QMargins margesBandeau() const;
    QMargins margesRangeeHaut() const;

    // ---- Edit panel: pages, sections and their controls
    // Builds the edit page (once) and returns its scroll area.
    QWidget* buildEditPanel();
    // Opens the tool, section and control of a setting name; false for an unknown id.
    bool ouvrirReglage(const QString& id);
    // The tool rail above the pages ("barreModules").
    ToolRail* railOutils() const;
    // A tool chosen while a geometry change settles in crop mode ("" for none).
    const QString& outilEnAttente() const;
    // The tool page shown ("edit", "crop", "masks"...).
    const QString& moduleActif() const;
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
    void rafraichirInfobulleBase();
    // The white-balance tool's automatic balance (the window's menu).
    void autoWhiteBalance();
    // The tab header above the tool pages ("Standard" and "Effets"), the
    // choice of tab (kept under "develop/ongletEdition") and the effects tab.
    QWidget* construireEnteteOnglets(QWidget* parent);
    void choisirOngletEdition(bool effets);
    void majEnteteOnglets();
    void construireOngletIA(QWidget* racine);
    void ordonnerCartesIA();
    bool ongletEffetsChoisi() const;
    // The AI zones under the sliders, the depth view's shortcut action and
    // the held-D and haze-pipette filters.
    void declarerZonesIA();
    static engine::DevelopParams reglagesPourAnalyse(const engine::DevelopParams& reglages);

    // ---- Tools and pages the core switches
    void selectToolUi(const QString& id);
    void onToolRailSelected(const QString& id);
    void afficherColonnePresets(bool visible);
    void toggleFilmstrip();
    void poserFlecheBandeau(bool visible);
    void leaveCropMode(bool appliquer);
    void terminerTransitionGeometrieSiPrete();
    // Whether the Auto tool's edits run, without making the tool.
    bool modeAutoEnCours() const;
    bool autoEnCours() const;
    bool calageAutoEnCours() const;

    // ---- For automated checks (never used by the program)
    // The view's undo and redo actions give up their keys to the window's
    // entries, the keys' only owners then.
    void confierRaccourcisAnnulerALaFenetre();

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

    // The view's single-key commands as actions "developpement.<id>" (made on
    // first call) with their default keys, which a registry may change; they
    // run when the view gets their key (a focused field keeps its letters).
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
    OutilDeveloppement& outilDeType(const std::type_info& type) const;

    // The construction steps that make and link what the view composes.
    friend struct AssemblageVue;

    // ---- Construction: the page laid out
    void buildUi();

    // ---- Opening, closing and renders
    void surveillerRessources();
    void reinitialiserEtatPhoto();
    void onFullRenderFinished(const SortieRendu& sortie, bool perime);

    // The session; the history page's data (a child, as every tool below).
    DevelopSession session_;
    OutilHistorique* historique_ = nullptr;
    // The controls are being filled from the settings: no edit nor commit.
    bool synchronisationControles_ = false;
    // The background render jobs, their stamps and debounce delays, the
    // base, master and render on display and what the jobs keep.
    std::unique_ptr<RenderScheduler> rendus_;
    // Zoom, focus, zoom tile and 1:1 render on display; the overlays.
    DevelopCanvas toile_;
    std::unique_ptr<CalquesDeveloppement> calques_;
    // The display aids with their EDR controls; the render traces.
    OutilAidesAffichage* aides_ = nullptr;
    std::unique_ptr<DiagnosticsRendu> diag_;
    // Before/after, pickers, crop, heal, annotations; the rail; the tools
    // that take canvas events, in the canvas's order; soft proofing.
    OutilAvantApres* avantApres_ = nullptr;
    OutilPipettes* pipettes_ = nullptr;
    OutilRecadrage* recadrage_ = nullptr;
    OutilCorrecteur* correcteur_ = nullptr;
    OutilAnnotations* annotations_ = nullptr;
    RailOutils* rail_ = nullptr;
    RegistreOutils outils_;
    OutilEpreuvage* epreuvage_ = nullptr;
    // The layout shell's widgets, zoom and pan over the canvas laid out by
    // it, the loading stages.
    std::unique_ptr<DispositionDeveloppement> disposition_;
    ZoomToile zoom_;
    ChargementToile chargement_;
    // The edit panel, the tool pages and presets column, the deferred build.
    std::unique_ptr<PanneauEdition> panneau_;
    std::unique_ptr<PagesOutils> pages_;
    std::unique_ptr<ConstructionPanneau> construction_;
    // The tools of the pages and sections.
    OutilMasques* masques_ = nullptr;
    OutilRemplissageGeneratif* remplissage_ = nullptr;
    OutilBalanceBlancs* balanceBlancs_ = nullptr;
    OutilOptique* optique_ = nullptr;
    OutilDetail* detail_ = nullptr;
    OutilSelectionsIA* selectionsIA_ = nullptr;
    OutilApercusIA* apercusIA_ = nullptr;
    OutilPresets* presets_ = nullptr;
    OutilExport* export_ = nullptr;
    // Made on first use (outil<T>()).
    mutable OutilProfondeur* profondeur_ = nullptr;
    OutilDetourage* detourage_ = nullptr;
    mutable ElementsPaysage* elementsPaysage_ = nullptr;
    mutable OutilPaysage* paysage_ = nullptr;
    mutable OutilAuto* automatique_ = nullptr;
    mutable OutilPortrait* portrait_ = nullptr;
    mutable OutilProfondeurCreative* profondeurCreative_ = nullptr;
    bool vueConstruite_ = false;
};

}  // namespace vantorel

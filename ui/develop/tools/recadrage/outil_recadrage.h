#pragma once
// Crop and straighten on the develop page: crop mode and its draft geometry
// (what the canvas shows and renders while the mode is on, committed as
// "Recadrage" when it ends), the straightening ruler, the Upright guides and
// the wheel's straightening, committed as "Redressement" after a pause, and
// the automatic straightening and Upright analyses of the photo's lines.
// The frame's handles and its drag, the crop page's controls, the ratio
// lock and the frame limit, the turns and mirrors, the formats, overlays,
// the ruler's straightening and the reset are the tool's; the pointer's
// place on the source goes through the owner (it needs its canvas). Without
// an owner the frame's gestures refuse (part 0, no guide) and change
// nothing, and without a render scheduler the frame is not limited.
//
// Input comes in widget coordinates from the owner, which answers the
// signals (zoom to fit, page, render, repaint, cursor). UI thread.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "engine/model/develop_params.h"
#include "ui/develop/etapes_construction.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/develop/tools/recadrage/controles_recadrage.h"
#include "ui/shell/widgets/calque_bandes.h"

class QPainter;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class DevelopSession;
struct EtatGeometrie;
namespace engine {
struct ImageF32;
namespace ops {
struct RedressementAuto;
struct UprightResult;
}  // namespace ops
}
namespace resources {
class CatalogResources;
}

class OutilRecadrage : public OutilDeveloppement {
    Q_OBJECT

public:
    using Geometrie = engine::DevelopParams::Geometry;

    // What a key did in crop mode.
    enum class Touche {
        Prise,      // the crop tool took it
        Ignoree,    // no meaning in crop mode: the widget's default handling
        Ordinaire,  // as outside crop mode
    };

    // What the owner answers for the tool.
    struct Liens {
        // Ends crop mode (Return, Escape); quitter when unset.
        std::function<void(bool)> sortir;
        // The crop frame on the canvas.
        std::function<QRect()> cadre;
        // Enters crop mode as the owner does (leaving its other modes);
        // entrer when unset.
        std::function<void()> entrer;
        // Whether the owner is setting its controls (the page's handlers do
        // nothing then).
        std::function<bool()> synchronisationVue;
        // The catalogue's resources the analysis render reads.
        std::function<std::shared_ptr<const resources::CatalogResources>()> ressources;
        // An upright was applied after its analysis: the owner's geometry
        // transition may end.
        std::function<void()> transitionPrete;
        // For the frame's painting and the canvas-source mappings: the
        // canvas's device pixel ratio, where an image of that size is fitted
        // on the canvas, the canvas width.
        std::function<double()> ratioPixels;
        std::function<QRect(QSize)> rectImage;
        std::function<int()> largeurVue;
    };

    explicit OutilRecadrage(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilRecadrage(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilRecadrage() override;

    QString identifiant() const override { return QStringLiteral("crop"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its widget (cursor, repaint, size),
    // rail and cursor rules for entering and leaving the mode, where an
    // image is fitted on its canvas, its resources.
    void relier(const HoteOutils& hote);

    // ---- Mode and draft
    bool actif() const { return actif_; }
    // The geometry shown and rendered while crop mode is on.
    const Geometrie& brouillon() const { return brouillon_; }
    Geometrie& brouillon() { return brouillon_; }
    // The draft's crop rectangle on the canvas, in the frame where the
    // page's image is fitted (empty before the tool is bound to a page).
    QRectF cropRectOnScreen() const {
        return cadreSurEcran(liens_.rectImage ? liens_.rectImage(tailleRepereRecadrage()) : QRect());
    }
    // Sets the mode and the draft without any of their effects.
    void poserEtat(bool actif, const Geometrie& brouillon);
    // The draft differs from the settings: an undo first resets it.
    bool annulationLocaleEnAttente() const;
    // Resets a draft that differs from the settings; false when none did.
    bool annulerBrouillon();

    // Crop mode on, the draft taken from the settings; nothing without a
    // photo or when already on.
    void entrer();
    // Crop mode off: the draft committed when `appliquer` and it differs,
    // else dropped.
    void quitter(bool appliquer);
    // Leaves crop mode as the page does: the pending straightening and the
    // draft committed as "Recadrage" when `valider`, else dropped; the ruler
    // and the guides put down.
    void sortirMode(bool valider);
    // The displayed render is the uncropped crop-mode image: crops it to the
    // settings' frame now rather than wait for the next render (and drops
    // the quick preview); true when it changed.
    bool rognerImageAffichee();

    // ---- The crop page: built in two steps into `hote`, and its controls
    // set from the draft (the settings outside crop mode)
    EtapesConstruction construirePage(QVBoxLayout* hote);
    void syncCropControlsFromDraft();
    void majUprightUi();
    // The straightening slider shows the draft's angle.
    void poserAnglePage();
    // ---- The crop page's controls and the sizes its ratios are measured in
    ControlesRecadrage& page() { return page_; }
    const ControlesRecadrage& page() const { return page_; }
    // The ratio (width over height in pixels) the corners keep: the chosen
    // format in the frame's orientation, else the locked ratio, else 0.
    double lockedCropRatio() const;
    // The frame is taller than wide, in the oriented image.
    bool cadrePortrait() const;
    // The lock button's state and tooltip, the ratio line, the formats'
    // texts in the frame's orientation.
    void majEtatVerrouRapport();
    void majRatioActuelLabel();
    void majLibellesFormat();
    // The oriented source size the frame is limited in (the record's size
    // until the base image is decoded).
    QSizeF tailleOrienteeCadre() const;
    // The oriented image size the frame's ratios are measured in: the
    // displayed render when it has the source's proportions.
    QSize tailleRepereRecadrage() const;

    // ---- The crop tool's operations
    // Whether rotateCrop and flipCropAxis do their work: the window enables
    // its turn and mirror entries and their shortcuts only when it says so.
    bool pivotMiroirDisponible() const;
    // A quarter turn (`quarts` < 0 to the left) or a mirror of the draft,
    // crop mode entered first, committed under its label.
    void flipCropAxis(bool vertical);
    void cycleCropOverlay();
    void cyclerFormatRecadrage();
    void rotateCrop(int quarts);
    void reinitialiserGeometrie();
    // The crop part under `p`: 6 to 9 the corners (top-left, top-right,
    // bottom-left, bottom-right), 2 to 5 the edges (left, right, top,
    // bottom), 1 inside, 0 none.
    int hitTestCrop(const QPointF& p) const;
    // Moves or resizes the draft for the part taken by the press.
    void dragCropTo(const QPointF& p);
    // The frame drag in progress: its part (0 none) and the draft at its press.
    int partieGlissee() const { return partie_; }
    const Geometrie& brouillonAppui() const { return geometrieDepart_; }
    void limiterCadreSiDemande();
    // Commits the draft under `libelle` when crop mode is on, a photo is
    // open and the draft differs from the settings.
    void validerGesteGeometrie(const QString& libelle);
    // The frame's ratio (width over height in the oriented image), and the
    // chosen or locked ratio fitted to the frame around its centre.
    double rapportDuCadre() const;
    void appliquerRapportAuCadre();
    // Straightens the draft so that the line from `debut` to `fin` (canvas
    // points) becomes level or plumb, and commits it.
    void applyRulerSegment(const QPointF& debut, const QPointF& fin);
    // The guide under `p` and the end of it in `extremite`; -1 for none.
    int guideSousPointeur(const QPointF& p, int* extremite) const;
    // Canvas point to normalised source point (as turned and mirrored)
    // through the draft geometry, and back; false when the mapping fails or
    // the owner gave no place for the image.
    bool pointEcranVersSource(const QPointF& p, double* sx, double* sy) const;
    bool pointSourceVersEcran(double sx, double sy, QPointF* sortie) const;
    // A guide drawn from `debut` to `fin` (canvas points), four at most,
    // and the guided upright recomputed from the guides (committed when
    // `valider`).
    void ajouterGuideUpright(const QPointF& debut, const QPointF& fin);
    void recalculerUprightGuide(bool valider);

    // ---- Straightening and upright from the photo's lines
    // The automatic straightening of the draft from an analysis render in
    // the background (crop mode entered); its result is taken when the photo
    // and its re-read are unchanged.
    void runAutoDeskew();
    // Takes a straightening's result: applied while the photo and its
    // re-read generation are those it was started for.
    void recevoirRedressement(const engine::ops::RedressementAuto& r);
    // Upright mode `mode` (0 off, 2 guided, 1 and 3 to 5 automatic): an
    // automatic mode uses the analysis held for the photo and orientation,
    // else starts one in the background and applies the mode after it.
    void lancerUpright(int mode);
    // Applies mode `mode` of the held analysis, the frame kept on the same
    // scene point at the locked ratio; a message when it has no lines.
    void appliquerUpright(int mode);
    // The analyses running and held (the tests read and feed them).
    const EtatGeometrie& etatGeometrie() const { return *geometrie_; }
    EtatGeometrie& etatGeometrie() { return *geometrie_; }

    // ---- The guides' magnifier, beside the pointer while guides are drawn
    bool loupeGuideVisible() const;
    // Its place for a view `largeurVue` wide.
    QRect rectLoupeGuide(int largeurVue) const;
    // Paints it over `image` shown in `cible`, when visible.
    void peindreLoupeGuide(QPainter& p, const QImage& image, const QRect& cible, int largeurVue) const;

    // ---- The frame on the canvas
    // The veil's opacity around the crop frame (of 255).
    static constexpr int kVoileRecadrage = 150;
    // How far an inside drag moved the image under the fixed frame `cadre`
    // (canvas pixels); none for other drags.
    QPoint decalageImageGlisser(const QRect& cadre) const;
    // `image` under the crop veil, kept for the image it was made from, and
    // dropped.
    const QImage& imageVoilee(const QImage& image) const;
    void oublierImageVoilee();

    // ---- Ruler and guides
    bool regleArmee() const { return regleArmee_; }
    bool regleEnTrace() const { return regleEnTrace_; }
    bool outilGuides() const { return outilGuides_; }
    // Guided drawing on or off (the guided upright mode chosen or left).
    void poserOutilGuides(bool actif);
    // A guide being drawn, from its start to the pointer (canvas points).
    bool guideEnCreation() const { return guideEnCreation_; }
    QPointF debutTrace() const { return debutRegle_; }
    QPointF finTrace() const { return finRegle_; }
    int guideSurvole() const { return guideSurvole_; }
    int guideDeplace() const { return guideDeplace_; }

    // ---- Canvas input in crop mode
    // A press: true when the crop tool took it, false lets it go on (to the
    // annotations).
    bool appuyer(const QPointF& p, bool gauche);
    // A move (`bouton`: a button is held): true when the crop tool took it.
    bool deplacer(const QPointF& p, bool bouton);
    // A release: true when it ended a ruler line, a guide or a frame drag.
    bool relacher(bool gauche);
    // A wheel turn of `sens` notches (+1 or -1, `fin` for fine steps)
    // straightens the draft; the commit follows a pause.
    void tournerMolette(int sens, bool fin);
    // Commits the straightening of wheel notches not yet stored.
    void poserRedressementEnAttente();
    // Drops the pending commit of wheel notches (a commit of the whole draft follows).
    void arreterRedressementEnAttente();
    // The straighten tool waits for a line drawn on the image, or stops waiting.
    void armerRegle(bool arme);
    // A key in crop mode (`k` a Qt::Key).
    Touche touche(int k, bool shift);

    // Puts the ruler and the guides tool down and forgets the hovered or
    // dragged guide and the frame drag (crop mode ends).
    void terminerOutils();
    // Drops the press, line or drag in progress and the pending
    // straightening (a new photo is opening).
    void oublierGestes() override;
    // The canvas gestures, offered by the registry.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    // In crop mode every wheel turn straightens (tournerMolette).
    bool tournerToile(int sens, Qt::KeyboardModifiers modificateurs) override;
    // Where the owner drew the fitted photo this paint (moved by an inside
    // drag), and whether it drew it veiled around the frame; forgotten as
    // each paint starts. The frame is painted over it, under every other
    // tool's overlay.
    void poserImagePeinte(const QRect& image, bool voilee);
    void oublierImagePeinte();
    void peindreSurcouche(QPainter& peintre) const override;
    int couchePeinture() const override { return -1; }
    // Device pixels of the frame's kept layer, drawn once (0: drawn straight).
    std::int64_t pixelsCadreGardes() const;

signals:
    // Crop mode needs the fit view.
    void zoomAjusteDemande();
    void pageDemandee(const QString& id);
    void renduDemande();
    void apercuGesteDemande();
    void repeindre();
    // Crop mode went on or off.
    void modeChange(bool actif);
    // The frame limit moved the frame.
    void cadreLimite();
    // A drag moved or resized the frame.
    void cadreDeplace();
    // The ruler or the guides tool was put down: the ruler's button and the cursor follow.
    void outilsDesarmes(bool regle);
    // The pointer's shape for the ruler.
    void curseurDemande(Qt::CursorShape forme);
    // The whole view is repainted (not only the frame's zone).
    void vueARepeindre();

private:
    void entrerParLeProprietaire();
    // The crop page's rows.
    void construireTitre(QWidget* page, QVBoxLayout* l);
    void construireFormat(QWidget* page, QVBoxLayout* l);
    void construireRedressement(QWidget* page, QVBoxLayout* l);
    void construireLimite(QWidget* page, QVBoxLayout* l);
    void construireSuperposition(QWidget* page, QVBoxLayout* l);
    void construirePivots(QWidget* page, QVBoxLayout* l);
    void construireUpright(QWidget* page, QVBoxLayout* l);
    void construireTransformations(QWidget* page, QVBoxLayout* l);
    bool pageEnSynchronisation() const;
    // Follows the session's photo and settings.
    void relierSession();
    // The analyses' state and the delivery of their results.
    void relierAnalyses();
    void recevoirUpright(const engine::ops::UprightResult& r);
    // A reduced render of the photo for the line analyses, made on the
    // calling thread by the function returned (the draft's turns and
    // mirrors, and its upright when `avecUpright`).
    std::function<engine::ImageF32()> preparerImageAnalyse(bool avecUpright) const;
    // The frame on screen in the crop frame `f`; the guides and ruler over it.
    QRectF cadreSurEcran(const QRect& f) const;
    void peindreGuides(QPainter& p, const QColor& trait) const;
    void dessinerLoupeGuide(QPainter& p, const QImage& image, const QRect& cible) const;
    bool baseDecodee() const;
    void commettreRedressement();
    void sortir(bool valider);

    Liens liens_;
    ControlesRecadrage page_;
    mutable QImage imageVoilee_;
    mutable qint64 cleImageVoilee_ = 0;
    bool synchronisation_ = false;  // the page's controls are being set
    bool actif_ = false;
    Geometrie brouillon_;
    int partie_ = 0;  // crop part under a press, 0 none
    QPointF appui_;
    Geometrie geometrieDepart_;
    double rapportAppui_ = 0.0;  // the ratio the corners keep, taken at the press
    bool regleArmee_ = false;
    bool regleEnTrace_ = false;
    QPointF debutRegle_;
    QPointF finRegle_;
    bool outilGuides_ = false;
    bool guideEnCreation_ = false;
    int guideDeplace_ = -1;
    int extremiteGuide_ = 0;
    int guideSurvole_ = -1;
    int extremiteSurvolee_ = 0;
    QTimer* minuteurRedressement_ = nullptr;
    std::unique_ptr<EtatGeometrie> geometrie_;
    std::optional<QRect> imagePeinte_;
    bool voilePeint_ = false;
    mutable bandes::CalqueBandes calqueCadre_;
};

}  // namespace vantorel

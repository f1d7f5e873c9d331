#pragma once
// The local masks of the develop page: the mask mode, the selected mask and
// component, the list operations with their history steps, the folds of the
// photo, the mask frame on the canvas, the field over the photo and its
// thumbnails, the gradient tool, the handle drags and brush strokes, and the
// pointing mode that picks a mask under a click. What it needs of the other
// tools and of the page's layout comes through its links (Liens). The owner
// shows the page named by pageDemandee and repaints on repeindre. UI thread.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>

#include "engine/model/local_mask.h"
#include "ui/develop/tools/masques/etat_masques.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QPainter;
class QWidget;

namespace vantorel {

class CompositionMasques;
struct PanneauEdition;
class FonduSuperposition;

namespace engine::ops {
struct RasterMaskData;
}

class OutilMasques : public OutilDeveloppement {
    Q_OBJECT

public:
    using LocalMask = engine::LocalMask;

    // The handle a press holds: 0 none, 1 and 2 linear ends, 3 radial
    // centre, 4 to 7 radial edges, 8 brush, 9 radial feather.
    enum Partie : int { Aucune = 0, PoseLineaire = 1, Pinceau = 8 };

    // What the tool asks of its owner. Any link may stay unset (it is then
    // skipped, or answers its default).
    struct Liens {
        // An edit of the live settings, its commit as a history step, a
        // render and a drag preview of them.
        std::function<void()> editer;
        std::function<void(const QString&)> valider;
        std::function<void()> rendre;
        std::function<void()> apercuGeste;
        // Raised while the owner fills its controls from the settings; the
        // tool raises it too while it fills the masks page.
        bool* synchronisation = nullptr;
        // Where the photo is drawn on the canvas, whether crop mode is on, and
        // the device pixel ratio of the canvas.
        std::function<QRect()> affiche;
        std::function<bool()> recadrageActif;
        std::function<double()> ratioPixels;
        // The fade the field is painted with.
        std::function<FonduSuperposition*()> fondu;
        // A widget of the page by object name, a section by id.
        std::function<QWidget*(const QString&)> widget;
        std::function<QWidget*(const QString&)> section;
        // Leaves crop and heal modes for a new mask; leaves the modes a
        // gradient excludes (pointing, hand, pickers, designations, crop,
        // heal) before it is armed.
        std::function<void()> quitterPourMasque;
        std::function<void()> quitterPourDegrade;
        // Heal mode off without its effects.
        std::function<void()> couperCorrecteur;
        // Another tool holds the canvas (a gradient cannot be drawn), or one
        // keeps its cursor when the gradient is disarmed.
        std::function<bool()> autreOutilBloque;
        std::function<bool()> autreCurseurArme;
        // The canvas cursor: the cross, the resting one, the one named aloud.
        std::function<void()> curseurCroix;
        std::function<void()> curseurRepos;
        std::function<void()> annoncerCurseur;
        // The depth map of the photo into a depth mask; its volume read back
        // into the depth light.
        std::function<bool(std::string*, std::string*)> carteProfondeur;
        std::function<void()> lireVolumeProfondeur;
        // The mask list was reordered (`table` old index to new, -1 gone).
        std::function<void(const QList<int>&)> remapper;
    };

    explicit OutilMasques(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilMasques(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilMasques() override;

    QString identifiant() const override { return QStringLiteral("masks"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page (its edit path, zoom, overlays,
    // cursor rules, rail and other tools) and its edit panel's sections, for
    // the tool and its composition; commits and renders go through the
    // session and the scheduler.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);
    // The masks page put together with the other tools' rows (a child).
    CompositionMasques& composition() const { return *composition_; }

    // ---- Mode
    bool modeActif() const { return modeActif_; }
    // The mode's flag alone, without page or repaint (a scenario that shows
    // the page itself).
    void poserModeActif(bool actif) { modeActif_ = actif; }
    // On: modeOuvert (the owner leaves the modes it excludes), the "masks"
    // page, a repaint. Off: as quitterMode.
    void basculerMode();
    // Cancels pointing, hides the overlay, drops the
    // press, then the "edit" page and a repaint.
    void quitterMode();

    // ---- Selection (indexes into the session's masks, -1 none)
    int selectionne() const { return selectionne_; }
    void selectionner(int index) { selectionne_ = index; }
    int composantSelectionne() const { return composantSelectionne_; }
    void selectionnerComposant(int index) { composantSelectionne_ = index; }
    // In mask mode with a selection inside the session's mask list.
    bool masqueValideSelectionne() const;
    // A selection inside the session's mask list, in mask mode or not.
    bool selectionValide() const;
    LocalMask* masqueSelectionne();
    LocalMask::Component* activeComponent();
    const LocalMask::Component* activeComponent() const;
    // The shape tool armed on the page, 0 none.
    int outil() const { return outil_; }
    // The drag kind a scenario asked for, 0 none.
    int glissement() const { return glissement_; }
    void poserGlissement(int genre) { glissement_ = genre; }
    // Selects mask `index` (-1 none) and enters mask mode when there is one.
    void selectMask(int index);
    // Shows the overlay of mask `index` (its row's eye), or hides it.
    void basculerAffichageMasque(int index);
    // Highlights the selected mask's field for a moment.
    void pulseMaskField();
    bool pulsation() const { return etat_.pulse; }

    // ---- Overlay of the selected mask
    bool superposition() const { return superposition_; }
    // Flips it when a valid mask is selected; false (and nothing changed) otherwise.
    bool basculerSuperposition();
    void poserSuperposition(bool montree) { superposition_ = montree; }

    // ---- Pointing: the kind of mask a click on the photo makes, 0 off
    bool pointageActif() const { return pointage_ != 0; }
    int pointage() const { return pointage_; }
    void armerPointage(int genre) { pointage_ = genre; }
    // Ends pointing: pointageChange, pointageTermine (the owner puts its
    // cursor back), a repaint; only pointageChange when it was not on.
    void annulerPointage();

    // ---- The handle held by a press on the selected shape
    int partie() const { return partie_; }
    void poserPartie(int partie) { partie_ = partie; }
    // A press on the shape is held (in mask mode).
    bool appuiEnCours() const { return modeActif_ && partie_ != Aucune; }
    // Drops the press in progress (a new photo is opening).
    void oublierGeste();
    void oublierGestes() override { oublierGeste(); }
    // The canvas gestures, offered by the registry.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    // The photo changed: no selection, tool, overlay or press.
    void oublierPhoto();
    // A new photo: no armed gradient, drag, re-placing, stroke or field.
    void oublierMasquesPhoto();

    // ---- List operations, each one history step; an invalid index does nothing.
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
    // A raster mask of one added component, appended, selected and shown in
    // mask mode, then committed under its name; its index.
    int ajouterMasqueRaster(const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse);
    // A click designation's raster: replaces mask `index` when it is a raster
    // mask, else adds one and opens masks mode; one step. Returns the mask.
    int poserMasqueSelection(int index, const engine::ops::RasterMaskData& raster);
    void commitMasque(const QString& libelle);

    // ---- The masks page's list and controls
    void reloadComponentList();
    void reloadMaskList();
    void syncMaskControls();
    // Copies the masks page's controls into the selected mask (part of the
    // owner's collect of its controls); nothing without a selected mask.
    void collecterMasqueSelectionne();
    // The atmosphere rows' help: what they do, or that the photo has no
    // depth map yet.
    void majAideAtmosphereMasque(bool carteDisponible);
    // Raised while the owner or the tool fills controls from the settings.
    bool enSynchronisation() const { return drapeauSync(); }
    // The masks page's controls (the page sets them as it builds them).
    ControlesMasque& controlesMasque() { return etat_.controles; }
    // The whole editing state (the page, the proof scenarios, the canvas).
    EtatMasques& etat() { return etat_; }
    const EtatMasques& etat() const { return etat_; }

    // ---- Folds of the open photo ("masques/replies/<photo id>")
    void chargerReplisMasques();
    void enregistrerReplisMasques();
    void remapperReplisMasques(const QList<int>& ancienVersNouveau);
    void noterRepliMasque(int index, bool deplie);
    void deplierMasque(int index);
    void majRepliReglagesMasque();
    const QSet<int>& masquesReplies();

    // ---- Mask frame: normalised source coordinates before orientation,
    // straightening, perspective and crop, laid out in a target rectangle R
    // that a transform T puts on the photo on screen.
    QRect afficheMasques() const;
    QTransform repereMasquesVersEcran(const QRect& affiche, QRect* cible) const;
    // A point of the frame (0..1 on each side of R) on screen, and a screen
    // point as such a point, (-1, -1) outside the photo.
    QPointF pointEcranMasques(const QPointF& normalise) const;
    QPointF pointNormaliseMasques(const QPointF& pointVue) const;
    QRect repereMasquesSur(const QRect& affiche) const;
    QRect maskTargetRect() const;
    QTransform maskTransform() const;
    QPointF versRepereMasques(const QPointF& p) const;
    QPointF depuisRepereMasques(const QPointF& p) const;
    // A widget point as clamped normalised mask coordinates; false when R is empty.
    bool pointMasqueNormalise(const QPointF& p, QPointF* uv, bool* dansR = nullptr) const;

    // ---- Field, thumbnails and overlay
    QImage rasterizeMaskField(const QSize& taille) const;
    quint64 maskFieldFingerprint() const;
    bool maskFieldVisible() const;
    QList<QImage> vignettesMasques();
    void actualiserVignettesMasques();
    void paintMaskOverlay(QPainter& p, const QRect& cible);
    void paintAimCircle(QPainter& p, const QPointF& c, double rayon, double interieur) const;
    // The brush radius of the page, a fraction of the width; the brush aim's
    // outer and inner (hardness) radii on screen at `pointeur`, false when
    // the selected mask's shape is no brush (or none is selected).
    double brushToolRadius() const;
    bool viseePinceau(const QPointF& pointeur, double* exterieur, double* interieur) const;
    // The handle of the selected shape under a widget point, 0 none.
    int hitTestMask(const QPointF& point) const;

    // ---- Components
    void addMaskComponent(LocalMask::Type type, LocalMask::ComponentOp op);
    void ajouterComposanteAuMasque(int maskIndex, int type, int op);
    void selectMaskComponent(int maskIndex, int componentIndex);
    void setComponentInverted(int maskIndex, int componentIndex, bool inverted);
    void deleteComponentAt(int maskIndex, int componentIndex);
    void deleteSelectedComponent();

    // ---- Gradient tool, handle drags and brush strokes
    void armerDegrade(LocalMask::Type type, int maskIndex, LocalMask::ComponentOp op);
    void desarmerDegrade();
    bool degradeArme() const { return etat_.degradeArme; }
    bool tirageDegradeEnCours() const { return etat_.tirage; }
    // Armed, in mask mode, with no other tool holding the canvas and the
    // target mask still the one armed on.
    bool degradeArmeEffectif() const;
    bool commencerTirageDegrade(const QPointF& p);
    void tirerDegradeVers(const QPointF& p);
    void terminerTirageDegrade(const QPointF& p);
    void annulerTirageDegrade(bool garderArme);
    bool commencerPoseLineaire(const QPointF& p);
    void annulerPoseLineaire();
    void dragMaskTo(const QPointF& p);
    void terminerTraitMasque();
    // The brush stroke being painted.
    const TraitPinceau& traitPinceau() const { return etat_.trait; }
    // Keys held with the last pointer event (Shift: circle, Alt: erase).
    void poserModificateurs(Qt::KeyboardModifiers m) { etat_.modificateurs = m; }

    // ---- Canvas events on the selected shape: true when taken.
    bool appuyerMasque(const QPointF& p);
    bool deplacerMasque(const QPointF& p);
    bool relacherMasque(const QPointF& p);

signals:
    void pageDemandee(const QString& id);
    void repeindre();
    // The mode was switched on: the owner leaves the modes it excludes.
    void modeOuvert();
    void pointageTermine();
    // The page's pointing buttons and hint are to follow the kind.
    void pointageChange();

private:
    // An undo or redo state drops the gradient being drawn and the saved mask.
    void relierSession();
    void rendre() const;
    void valider(const QString& libelle) const;
    // The owner's flag raised while controls are filled, the tool's own without one.
    bool& drapeauSync() const { return liens_.synchronisation ? *liens_.synchronisation : synchroLocale_; }
    QWidget* widget(const QString& nom) const;
    double ratioPixels() const;
    FonduSuperposition* fondu() const;
    void peindreChamp(QPainter& p, const QRect& r);

    Liens liens_;
    CompositionMasques* composition_ = nullptr;
    EtatMasques etat_;
    bool modeActif_ = false;
    int selectionne_ = -1;
    int composantSelectionne_ = -1;
    int outil_ = 0;
    bool superposition_ = false;
    int glissement_ = 0;
    int partie_ = Aucune;
    int pointage_ = 0;
    mutable bool synchroLocale_ = false;
};

}  // namespace vantorel

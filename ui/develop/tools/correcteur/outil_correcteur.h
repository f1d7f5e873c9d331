#pragma once
// Heal on the develop page: heal mode, the selected spot of the settings'
// heal list, the stroke being painted and the grabbed spot, the brush size,
// and the tool pointer a demonstration places. Spots under the pointer and
// their drags are the tool's, on the owner's mapping (an empty one without
// an owner); strokes, new spots and dust candidates are the owner's
// operations (Operations): an operation left unset refuses (part 0, no spot,
// an empty target) and changes nothing.
//
// Input comes in widget coordinates from the owner, which leaves the other
// modes around these switches and answers the signals. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "engine/model/retouch_groups.h"
#include "ui/develop/tools/correcteur/controles_correcteur.h"
#include "ui/develop/tools/correcteur/repere_correcteur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QPainter;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class DevelopSession;
class OutilMasques;
class DefautsCorrecteur;
class PoussieresCorrecteur;
struct PanneauEdition;

class OutilCorrecteur : public OutilDeveloppement {
    Q_OBJECT

public:
    explicit OutilCorrecteur(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilCorrecteur(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilCorrecteur() override;

    QString identifiant() const override { return QStringLiteral("heal"); }

    // The heal page's controls, and its sensor dust.
    ControlesCorrecteur& page() { return page_; }
    PoussieresCorrecteur& poussieres() const { return *poussieres_; }
    // The revealed defects and the spots added in one commit.
    DefautsCorrecteur& defauts() const { return *defauts_; }
    const ControlesCorrecteur& page() const { return page_; }

    // ---- Mode and selection
    bool actif() const { return actif_; }
    // Heal mode on or off, with none of the switches' effects.
    void poserActif(bool actif) { actif_ = actif; }
    // Heal mode on, its page shown.
    void entrer();
    // Heal mode off, the stroke or drag in progress dropped, the edit page shown.
    void quitter();
    // Heal mode off when on; else generative fill flipped when on; else the
    // heal page's tool opened (the owner's).
    void basculerMode();
    // Index of the selected spot in the settings' heal list, -1 for none.
    int selection() const { return selection_; }
    void selectionner(int index) { selection_ = index; }
    // A spot of the heal list is selected.
    bool healSelValid() const;
    // The selection stays inside the heal list, and the heal page's list
    // and controls show the spots and the selected one.
    void reloadHealList();
    void syncHealControls();
    // The heal page's spots: the hint, the list and the selected spot's
    // sliders and source buttons, added to `lc` in `contenu`.
    void construireRetouches(QWidget* contenu, QVBoxLayout* lc);
    // A spot's line in the heal list, and its thumbnail's square in an image.
    QString texteRetoucheListe(int index) const;
    QRect carreVignetteRetouche(int index, const QSize& image) const;
    // The page's tool buttons and contents follow the tool (0 corriger,
    // 1 cloner, 2 resynthese, 3 generer), remembered in the settings; the
    // tool as last used; another variant of the selected resynthesis spot.
    void majOutilsCorrecteur();
    void reprendreOutilCorrecteur();
    void autreProposition();
    // Removes the selected spot and commits "Correcteur"; the spot now at its
    // place (the new last one, none when the list empties) is selected.
    // Nothing without a photo or a selection.
    void deleteSelectedHeal();
    // Selects spot `index` (none when out of the list) and turns heal mode on
    // as a click in the page's list does; the grabbed spot is let go.
    void selectHeal(int index);
    // The heal page in its scroll area, built once; `contenuGeneratif` (the
    // generative fill's content) is shown instead of the retouch content
    // for the generative tool.
    QWidget* construirePage(QWidget* contenuGeneratif);
    // The page's tool chosen (0 corriger, 1 cloner, 2 resynthese, 3
    // generer): the page shown for it, the selected spot's mode changed and
    // committed; ids out of 0..3 do nothing.
    void choisirOutilCorrecteur(int id);
    // The page's checked tool button (-1 when none or no page).
    int outilCoche() const;
    // The generative tool's warning sentence.
    static QString phraseOutilGeneratif();
    // Resizes the selected spot by `pas` (0.001 to 0.25) and commits it;
    // false (nothing changed) without a selection.
    bool redimensionnerSelection(double pas);
    // The radius of new spots (the selected spot's, else the page's size),
    // a fraction of the width; the aim's radius on screen (0: none shown).
    double healToolRadius() const;
    double healAimRadiusOnScreen() const;
    // The aim's outer and inner (feather) radii on screen, at the tool
    // pointer; false when none is shown (a spot grabbed, no radius).
    bool viseeCorrecteur(double* exterieur, double* interieur) const;
    // The tool pointer (the demonstration's, else the canvas's) and whether
    // it is over the canvas.
    QPointF pointeurVisee(bool* surImage) const;
    // The aim of heal mode, else of the masks' brush, in `zone` at the tool
    // pointer; none over no photo or while the aim is hidden.
    void peindreVisee(QPainter& p, const QRect& zone, const OutilMasques& masques) const;
    // The brush size of new spots, 0.001 to 0.25 of the image.
    double taille() const { return taille_; }
    void poserTaille(double taille) { taille_ = taille; }

    // ---- The heal tool's operations
    // Done by the owner, which maps the screen and edits the spots; an
    // operation left unset refuses as above.
    struct Operations {
        // Where the spots are on the canvas, and its target rectangle alone.
        std::function<RepereCorrecteur()> repere;
        std::function<QRectF()> rectCible;
        // The generative fill mode is on.
        std::function<bool()> remplissageActif;
        // The owner is setting the page's controls; a spot chosen in the
        // page's list turns heal mode on as the owner does; a live edit of
        // the selected spot by the page's sliders.
        std::function<bool()> synchronisationVue;
        std::function<void()> activerDepuisListe;
        std::function<void()> editionEnDirect;
        // The crop draft while crop mode is on (null otherwise); the aim
        // hidden (crop mode, the before view).
        std::function<const engine::DevelopParams::Geometry*()> brouillonRecadrage;
        std::function<bool()> viseeCachee;
        // The image zone of the canvas the overlay is clipped to.
        std::function<QRect()> zoneImage;
        // The page's retouch tool chosen: crop left and heal mode on; its
        // generative tool: generative fill on.
        std::function<void()> entrerDepuisPage;
        std::function<void()> entrerRemplissage;
        // Generative fill flipped; the heal page's tool opened (the toggle).
        std::function<void()> basculerRemplissage;
        std::function<void()> ouvrir;
        // The page's defects view: shown or not, its threshold (0 to 100),
        // a spot on each defect revealed.
        std::function<void(bool)> montrerDefauts;
        std::function<void(int)> seuilDefauts;
        std::function<void()> retoucherDefauts;
    };
    void poserOperations(Operations operations) { operations_ = std::move(operations); }
    // Operations and links of the tool, its dust and defects blocks made
    // from the hosting page (its zoom, overlays, cursor rules, rail, crop,
    // masks and fill tools) and its edit panel; commits and renders go
    // through the session and the scheduler.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);
    bool basculerPoussiereAuPoint(const QPointF& p);
    // The part of a spot under `p` (0 none) and that spot in `index`.
    // The owner's mapping; an empty one (every mapping fails) when unset.
    RepereCorrecteur repere() const;
    // The mapping of the picture shown: the base of the scheduler, the
    // settings' geometry (the preview's, none in generative fill, the crop
    // draft uncropped) and the target rectangle.
    RepereCorrecteur repereAffiche() const;
    // The part of a spot under `p` (0 none, 1 inside, 2 its edge, 3 its
    // source) and that spot in `index`; the selected spot is tried first.
    int hitTestHeal(const QPointF& p, int* index) const;
    QRectF healTargetRect() const;
    // Screen, render and base points and circles (see RepereCorrecteur).
    bool pointCorrecteurDepuisEcran(const QPointF& p, QPointF* q) const;
    bool pointCorrecteurDepuisRendu(const QPointF& rendu, QPointF* base) const;
    bool pointRenduDepuisCorrecteur(const QPointF& base, QPointF* rendu) const;
    bool pointEcranDepuisCorrecteur(const QPointF& base, QPointF* ecran) const;
    // The point itself when it does not map.
    QPointF pointEcranDepuisCorrecteur(const QPointF& q) const;
    bool cercleCorrecteurDepuisTrame(const QPointF& centre, double rayon, QPointF* centreEcran,
                                     double* rayonEcran) const;
    // Moves, resizes or moves the source of the grabbed spot (by the part
    // grabbed) to the pointer.
    void dragHealTo(const QPointF& p);
    // ---- New spots and their sources
    // A spot at `point` (base coordinates) or a stroke through `points`,
    // with the page's tool, size, feather and opacity, its source proposed
    // on the base image; appended, selected and committed. Nothing without
    // a photo.
    void addHealStroke(const QList<QPointF>& points);
    void addHealSpot(const QPointF& point);
    // Another source proposal for the selected spot (not for resynthesis).
    void refreshHealSource();
    // The spots of an older render, and all of them brought to the current
    // one in one commit.
    int healsHeritees() const;
    void modernizeHeals();

    // ---- Canvas input in heal mode
    bool traitEnCours() const { return traitEnCours_; }
    // The part of the spot grabbed by the press in progress, 0 for none.
    int partie() const { return partie_; }
    // The spot grabbed by the press in progress, -1 for none.
    int indexGlisse() const { return indexGlisse_; }
    // No spot grabbed any more (the drag is not committed).
    void lacher() {
        partie_ = 0;
        indexGlisse_ = -1;
    }
    // The stroke being painted, in base coordinates.
    const QList<QPointF>& trait() const { return trait_; }
    // A left press: true when it selected a spot or started a stroke.
    bool appuyer(const QPointF& p);
    // A move while a stroke is painted: true when the pointer is where a
    // stroke can go (its point kept once 4 pixels from the last one).
    bool prolongerTrait(const QPointF& p);
    // The stroke ends: a spot for one or two points, a stroke beyond.
    void terminerTrait();
    // The grabbed spot is let go: the drag is committed.
    void terminerGlisse();

    // ---- Overlay: detected dust circles, each spot with its source and link
    // (the selected one outlined, with handles), and the stroke being
    // painted, in `zone` of the canvas.
    void paintHealOverlay(QPainter& p, const QRect& zone) const;

    // ---- Tool pointer drawn over the canvas by a demonstration
    bool pointeurPresent() const { return pointeurPresent_; }
    QPointF pointeur() const { return pointeur_; }
    void poserPointeur(const QPointF& p);

    // Drops the stroke or drag in progress and the tool pointer.
    void oublierGestes() override;
    // The canvas gestures, offered by the registry.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    // Delete and Backspace remove the selected spot.
    bool toucheToile(int touche, Qt::KeyboardModifiers modificateurs) override;
    // The wheel (without Ctrl, which zooms) resizes the selected spot, else
    // the brush; Alt for fine steps.
    bool tournerToile(int sens, Qt::KeyboardModifiers modificateurs) override;
    // The spots and dust circles over the photo, above the pickers' overlay.
    void peindreSurcouche(QPainter& peintre) const override;
    int couchePeinture() const override { return 1; }
    // What a photo opened or closed clears: the gestures, the selection, the
    // tool state of the previous photo. Heal mode and the brush size stay.
    void oublierPhoto();

signals:
    void pageDemandee(const QString& id);
    // A spot changed: the page's controls show it again; the spots were
    // added or removed: the page's list too.
    void controlesASynchroniser();
    void listeARecharger();
    void renduDemande();
    void apercuGesteDemande();
    void repeindre();

private:
    // The page's tool buttons, and its defects view, added to the page.
    void construireRangeeOutils(QWidget* page, QVBoxLayout* l);
    void construireDefauts(QWidget* contenu, QVBoxLayout* lc);
    void poserNouvelleRetouche(engine::HealSpot s, bool apercu);
    // The page's controls are being set (by the tool or the owner): their
    // handlers do nothing.
    bool pageEnSynchronisation() const;
    // Follows the session's photo and settings.
    void relierSession();
    Operations operations_;
    ControlesCorrecteur page_;
    PoussieresCorrecteur* poussieres_ = nullptr;
    std::unique_ptr<DefautsCorrecteur> defauts_;
    // Incremented before each source refresh, reset when a spot is added.
    int essaisSource_ = 0;
    bool synchronisation_ = false;
    int indexGlisse_ = -1;
    bool actif_ = false;
    int selection_ = -1;
    int modeOutil_ = 0;
    double rayonSurvol_ = 0.0;
    bool glisse_ = false;
    QList<QPointF> trait_;
    QList<int> modesCurseur_;
    bool traitEnCours_ = false;
    int partie_ = 0;
    double taille_ = 0.05;
    QPointF pointeur_;
    bool pointeurPresent_ = false;
};

}  // namespace vantorel

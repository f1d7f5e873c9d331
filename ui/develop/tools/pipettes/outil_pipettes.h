#pragma once
// The pickers of the develop page: white balance, targeted colour, normalise
// and negative base; the targeted-adjustment tool (tone curve or HSL) and its
// drag; and the colour loupe, the mean colour of the 5 x 5 pixels an armed
// picker would take. Sampling the photo comes with each picker's panel:
// until it is there a pick changes nothing and the target tool takes no
// press.
//
// Arming one picker disarms the others; the owner does that, and leaves the
// other modes and sets the cursor around these switches. UI thread.

#include <QPointF>
#include <QPoint>
#include <QRgb>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "ui/develop/tools/outil_developpement.h"

class QAbstractButton;
class QImage;
class QPainter;
class QRect;

namespace vantorel {

class ColorLoupe;
class DevelopSession;
class HarmonisationPhotos;
struct HoteOutils;
struct PanneauEdition;

class OutilPipettes : public OutilDeveloppement {
    Q_OBJECT

public:
    // Targeted-adjustment tool: 0 none, 1 tone curve, 2 HSL.
    using TargetTool = int;
    // The four pickers.
    enum class Sorte { Blancs, Ciblee, Harmonisation, Negatif };

    // What the target tool needs of the view; each link may be left empty.
    struct Liens {
        // The normalised point of the displayed picture under a widget point
        // (x, y first; outside 0..1 off the picture).
        std::function<std::array<double, 4>(const QPointF&)> pointImage;
        // A drag of the target tool changed the settings: the curve or the
        // colour panel, the other controls and the render follow.
        std::function<void(TargetTool outil)> cibleModifiee;
        // Another mode owns the canvas (crop, masks, heal, the before image).
        std::function<bool()> autreModeActif;
        // Repaints the view.
        std::function<void()> rafraichir;
        // Crop, masks or heal mode owns the canvas input: no picker or target
        // tool takes a press.
        std::function<bool()> toileOccupee;
        // The pick of the armed picker `sorte` at a widget point.
        std::function<void(Sorte sorte, const QPointF&)> choisir;
        // Flips the picker `sorte` with what goes with it (cursor, the other
        // modes); Escape disarms through it.
        std::function<void(Sorte sorte)> basculer;
        // Arms `t` again (disarms it) with its cursor; Escape disarms through it.
        std::function<void(TargetTool t)> rearmerCible;
        // The image zone of the canvas, where the HSL hint is painted.
        std::function<QRect()> zoneImage;
    };

    explicit OutilPipettes(DevelopSession& session, QObject* parent = nullptr);
    OutilPipettes(const ContexteOutil& contexte, QObject* parent);
    ~OutilPipettes() override;

    QString identifiant() const override { return QStringLiteral("pipettes"); }

    // ---- Canvas input: a left press picks with the armed picker (targeted,
    // normalise, negative, white balance, in that order) or starts the
    // target tool's drag; a move drags it, the release commits it; Escape
    // disarms the target tool, then the armed picker. The overlay is the
    // HSL tool's hint.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    bool toucheToile(int touche, Qt::KeyboardModifiers modificateurs) override;
    void peindreSurcouche(QPainter& peintre) const override;
    // The pointer over the canvas at `p`: with a picker armed (and no other
    // mode owning the canvas) the loupe samples the displayed picture there,
    // beside the pointer; off the image zone, without a photo or a render it
    // hides. A move is offered here first and is never taken.
    void survolerToile(const QPointF& p);
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the pickers to the page's panel, cursor rules and other tools.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);
    // The pick of the picker `sorte` at a widget point, as an armed one takes it.
    void choisir(Sorte sorte, const QPointF& p) {
        if (liens_.choisir) liens_.choisir(sorte, p);
    }

    // ---- Armed pickers and the target tool
    bool blancs() const { return blancs_; }
    bool ciblee() const { return ciblee_; }
    bool harmonisation() const { return harmonisation_; }
    bool negatif() const { return negatif_; }
    TargetTool outilCible() const { return outilCible_; }
    // A press of the target tool is being dragged.
    bool outilCibleGlisse() const { return outilCibleGlisse_; }
    // A picker or the HSL target tool is armed: the cursor tool "pipette".
    bool uneArmee() const { return blancs_ || ciblee_ || harmonisation_ || negatif_ || outilCible_ == 2; }
    // The kind armPipette armed last ("wb" at first), which the cursor tool re-arms.
    const QString& dernierePipette() const { return dernierePipette_; }
    void poserDernierePipette(const QString& sorte) { dernierePipette_ = sorte; }

    // Each flips its picker and its button; returns whether it is now armed.
    bool basculerBlancs();
    bool basculerCiblee();
    bool basculerHarmonisation();
    bool basculerNegatif();
    // The same kind again disarms; another one replaces it. Ends a drag and
    // sets the tools' buttons; returns the tool now armed.
    TargetTool armerOutilCible(TargetTool t);

    // ---- Picks and the target tool's drag (widget coordinates)
    // A press of the target tool at the view point `p` over the colour
    // `rgb` (0..255) shown there; `alt`: the Option (Alt) key is held. The
    // curve mode grabs the master point at the tone the curve takes to that
    // brightness (inserting one when none lies within 10), the HSL mode the
    // nearest hue band (its luminance with `alt`, else its saturation).
    // False when the tool is off.
    bool appuyerOutilCible(const QPointF& p, const double* rgb, bool alt);
    // Moves the grabbed point (up raises it) or band (right raises it);
    // true when the settings changed.
    bool glisserOutilCible(const QPointF& p);
    // Ends the drag: the label to commit, empty when no drag ran.
    QString relacherOutilCible();

    // The target tool on the canvas, in widget coordinates: a press samples
    // the displayed picture there (false off the picture, without a photo or
    // with the tool off), a drag moves what it grabbed, the release commits
    // one history step.
    bool appuyerCibleA(const QPointF& p);
    void glisserCibleVers(const QPointF& p);
    void relacherCible();
    // The HSL tool's hint: the band and what it moves, or how to start;
    // empty when the tool is off, another mode is on, or no photo is open.
    QString texteEtatTsl() const;
    // Paints the hint beside the pointer within `zone` (or at its corner).
    void peindreEtatTsl(QPainter& peintre, const QRect& zone) const;
    // The band being edited (0..7, -1 before the first press) and whether
    // its luminance (else its saturation) moves.
    int bandeCible() const { return bandeCible_; }
    bool luminanceCible() const { return luminanceCible_; }
    // The band whose centre is nearest to the hue (degrees), the lower on a tie.
    static int bandeDeTeinte(double teinte);

    // ---- Picks
    // Adds a targeted colour sampled from the displayed picture at the
    // widget point `p`: its index in the settings, -1 (nothing added) off the
    // picture, without a photo or a render.
    int ajouterCouleurCibleeA(const QPointF& p);
    // Normalising to a reference zone and matching to a model photo.
    HarmonisationPhotos& harmonisationPhotos() const { return *harmonisationPhotos_; }

    // ---- Colour loupe
    // Samples `image` at the normalised point (x, y); outside 0..1 (or on a
    // null image) the loupe hides.
    // With the pointer's global position, the colour-loupe bubble (a child of
    // the widget that owns this object, made on first use) shows the 5 x 5
    // sample beside the pointer.
    void majLoupe(const QImage& image, double x, double y, std::optional<QPoint> pointeurGlobal = std::nullopt);
    void masquerLoupe();
    // The bubble, null until first shown.
    ColorLoupe* bulleLoupe() const { return loupeCouleur_; }
    bool loupeVisible() const { return loupeVisible_; }
    // The sampled pixel, (-1, -1) when hidden, and its neighbourhood's mean.
    QPoint pixelLoupe() const { return pixelLoupe_; }
    QRgb couleurLoupe() const { return couleurLoupe_; }

    // What a photo opened or closed clears: every picker and the target
    // tool disarmed, their buttons unchecked, the loupe hidden. The last
    // kind stays.
    void oublierPhoto();

private:
    Liens liens_;
    HarmonisationPhotos* harmonisationPhotos_ = nullptr;
    bool blancs_ = false;
    QAbstractButton* boutonBlancs_ = nullptr;
    bool ciblee_ = false;
    QAbstractButton* boutonCiblee_ = nullptr;
    bool harmonisation_ = false;
    QAbstractButton* boutonHarmonisation_ = nullptr;
    bool negatif_ = false;
    QAbstractButton* boutonNegatif_ = nullptr;
    int pipetteCible_ = -1;
    TargetTool outilCible_ = 0;
    bool outilCibleGlisse_ = false;
    QPointF appui_;
    int pointCourbe_ = -1;
    double sortieDepart_ = 0;
    int bandeCible_ = -1;
    bool luminanceCible_ = false;
    double valeurDepart_ = 0;
    QAbstractButton* boutonOutilCourbe_ = nullptr;
    QAbstractButton* boutonOutilTsl_ = nullptr;
    QString dernierePipette_ = QStringLiteral("wb");
    ColorLoupe* loupeCouleur_ = nullptr;
    QPoint pixelLoupe_{-1, -1};
    QRgb couleurLoupe_ = 0;
    bool loupeVisible_ = false;
};

}  // namespace vantorel

#pragma once
// State of the masks tool's editing that the mask list, the gradients, the
// brush and the overlay share, and the controls of the masks page they fill.
// The page builds the controls and sets the pointers; any pointer may stay
// null (that control is then skipped). UI thread.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QSize>

#include <cstdint>
#include <optional>

#include "engine/model/local_mask.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "ui/develop/tools/masques/trait_pinceau.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QTimer;
class QWidget;

namespace vantorel {

class CurvePlot;
class MaskLayersPanel;
class SliderRow;

// The widgets of the masks page that the mask operations reach.
struct ControlesMasque {
    MaskLayersPanel* panneau = nullptr;  // the mask list
    QLabel* legendeListe = nullptr;      // caption above the list
    QWidget* aucunMasque = nullptr;      // placeholder shown without a selection
    QWidget* blocSelection = nullptr;    // the selected mask's settings
    QWidget* conteneurReplie = nullptr;  // hidden while the selected mask is folded
    // Shape and range
    QWidget* teteForme = nullptr;
    SliderRow* opacite = nullptr;
    SliderRow* featherRadius = nullptr;
    SliderRow* edgeAmount = nullptr;
    SliderRow* feather = nullptr;  // radial feather, edited on the canvas
    SliderRow* lumMin = nullptr;
    SliderRow* lumMax = nullptr;
    SliderRow* lumFeather = nullptr;
    SliderRow* hueDeg = nullptr;
    SliderRow* hueRange = nullptr;
    SliderRow* satMin = nullptr;
    SliderRow* rangeLumMin = nullptr;
    SliderRow* rangeLumMax = nullptr;
    // Depth
    QWidget* teteProfondeur = nullptr;
    SliderRow* profondeurMin = nullptr;
    SliderRow* profondeurMax = nullptr;
    SliderRow* profondeurFondu = nullptr;
    // Components
    QComboBox* operationComposante = nullptr;
    QWidget* blocComposante = nullptr;
    // Brush
    QWidget* blocPinceau = nullptr;
    SliderRow* taillePinceau = nullptr;
    SliderRow* duretePinceau = nullptr;
    SliderRow* fluxPinceau = nullptr;
    SliderRow* densitePinceau = nullptr;
    QAbstractButton* gommePinceau = nullptr;
    // Adjustments: exposure, contrast, highlights, shadows, saturation,
    // temperature, clarity; targeted hue, range, hue, saturation and
    // luminance shifts; grain amount and size, halation, diffusion,
    // atmosphere density and extent, deblur force.
    SliderRow* exposure = nullptr;
    SliderRow* contrast = nullptr;
    SliderRow* highlights = nullptr;
    SliderRow* shadows = nullptr;
    SliderRow* saturation = nullptr;
    SliderRow* temperature = nullptr;
    SliderRow* clarity = nullptr;
    CurvePlot* courbe = nullptr;
    SliderRow* tcHue = nullptr;
    SliderRow* tcRange = nullptr;
    SliderRow* tcHueShift = nullptr;
    SliderRow* tcSatShift = nullptr;
    SliderRow* tcLumShift = nullptr;
    SliderRow* grainAmount = nullptr;
    SliderRow* grainSize = nullptr;
    SliderRow* halation = nullptr;
    SliderRow* diffusion = nullptr;
    SliderRow* atmosphereDensite = nullptr;
    SliderRow* atmosphereEtendue = nullptr;
    SliderRow* deflou = nullptr;
};

// The masks tool's editing state beyond its selection and mode.
struct EtatMasques {
    ControlesMasque controles;

    // Highlight after an edit.
    bool pulse = false;
    QTimer* minuteurPulse = nullptr;  // child of the tool, made on first use

    // Folds of the open photo.
    QSet<int> replies;
    qint64 repliesPhoto = -1;

    // Gradient tool.
    bool degradeArme = false;
    engine::LocalMask::Type degradeType = engine::LocalMask::Type::Linear;
    engine::LocalMask::ComponentOp degradeOperation = engine::LocalMask::ComponentOp::Add;
    int degradeCible = -1;
    int masquesALArmement = 0;
    bool tirage = false;
    QPointF tirageDepart;
    int selectionAvantTirage = -1;
    int composanteAvantTirage = -1;
    std::optional<engine::LocalMask> masqueAvantTirage;

    // Re-placing a linear gradient by a fresh drag.
    std::optional<engine::LocalMask> poseSauvegarde;
    int poseMasque = -1;
    QPointF poseDepart;
    bool poseDeplacee = false;

    // Brush stroke.
    TraitPinceau trait;
    // Keys held with the last pointer event (Shift: circle, Alt: erase).
    Qt::KeyboardModifiers modificateurs;

    // Field cache of the overlay.
    QImage champ;
    QSize champTaille{-1, -1};
    std::uint64_t champEmpreinte = 0;
    // The field scaled once to the device pixels it covers, made on the
    // first paint that finds the field unchanged (not while it changes).
    QImage champEchelle;
    qint64 champEchelleSource = 0;
    int champEchelleMiroir = 0;  // 1: flipped left to right, 2: top to bottom
    bool champNeuf = false;
    // champEchelle cut into runs of one tint, filled, and the other tinted
    // parts, blended (its pixels); `aplats` false blends the runs too.
    bandes::Decoupe champDecoupe;
    bool aplats = true;
    // champEchelle as its coverage, blended by our own code where the
    // painter allows; `couverture` false blends through Qt.
    bandes::Couverture champCouverture;
    bool couverture = true;
    bool parCouverture = false;  // the last paint's blends went that way
    // Pixels the last paint of the field filled rather than blended.
    std::int64_t pixelsAplats = 0;
    // A radial outline (rings and their shadows, not the handles) and a
    // linear gradient's lines, each drawn into device pixels once it has
    // stayed the same over two paints, then blended through its cells.
    bandes::CalqueBandes contour;
    bandes::CalqueBandes lignes;

    // Thumbnails by field fingerprint (and depth map).
    struct Vignette {
        std::uint64_t empreinte = 0;
        QImage image;
    };
    QList<Vignette> vignettes;

    // The proof scenario ran (or was refused) for this photo.
    bool preuveLancee = false;
};

}  // namespace vantorel

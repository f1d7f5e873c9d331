#pragma once
// What the develop view's creative depth blocks keep: the depth-light block's
// tabs, pages, sliders and pad, its mask page and canvas tool with the
// painting grids of a stroke, and the atmosphere block's controls. Widgets are
// owned by their Qt parents; interface thread only.

#include <QObject>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace vantorel {

class ColorWheel;
class PaveLumiere;
class RangeeIA;
class SegmentOnglet;
class SliderRow;

class EtatLumiere : public QObject {
public:
    explicit EtatLumiere(QObject* parent) : QObject(parent) {}

    // ---- Depth-light block
    QWidget* blocLumiere = nullptr;
    SegmentOnglet* ongletReglages = nullptr;
    SegmentOnglet* ongletMasque = nullptr;
    QWidget* pageReglages = nullptr;
    QWidget* pageMasque = nullptr;
    QLabel* etatLumiere = nullptr;
    QPushButton* estimerLumiere = nullptr;
    SliderRow* intensite = nullptr;
    SliderRow* douceur = nullptr;
    SliderRow* chaleur = nullptr;
    QPushButton* placer = nullptr;
    PaveLumiere* pave = nullptr;
    RangeeIA* rangeeAvances = nullptr;
    QWidget* avances = nullptr;
    SliderRow* porteeImage = nullptr;
    SliderRow* porteeProfondeur = nullptr;
    SliderRow* avantPlan = nullptr;
    SliderRow* arrierePlan = nullptr;
    SliderRow* limitePlans = nullptr;
    SliderRow* fonduPlans = nullptr;
    SliderRow* chaleurAvant = nullptr;

    // ---- Mask page and canvas tool
    QLabel* etatMasque = nullptr;
    QPushButton* ajouter = nullptr;
    QPushButton* retirer = nullptr;
    QPushButton* effacer = nullptr;
    SliderRow* pinceau = nullptr;
    int outil = 0;  // 0 none, 1 add to the mask, 2 remove from it, 3 place the light
    bool traitEnCours = false;
    bool curseurPose = false;  // the cross cursor on the view is this tool's
    int largeurTrait = 0;
    int hauteurTrait = 0;
    std::vector<float> poidsInclus;  // row-major, largeurTrait x hauteurTrait
    std::vector<float> poidsExclus;

    // ---- Atmosphere block
    QWidget* blocAtmosphere = nullptr;
    QLabel* etatAtmosphere = nullptr;
    QPushButton* estimerAtmosphere = nullptr;
    SliderRow* densite = nullptr;
    SliderRow* portee = nullptr;
    QCheckBox* brume = nullptr;
    ColorWheel* roue = nullptr;
    QToolButton* boutonCouleur = nullptr;
    QPushButton* pipette = nullptr;
    QLabel* legende = nullptr;
};

}  // namespace vantorel

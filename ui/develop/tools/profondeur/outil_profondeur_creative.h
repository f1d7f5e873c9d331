#pragma once
// The creative depth tool: the depth-light block (its tabs, settings page
// with the source, reach and plane sliders and the light pad, its mask page
// and canvas tool with the painting grids of a stroke) and the atmosphere
// block (fog sliders, colour wheel and swatch, ground fog), over the depth
// tool's map. Widgets are owned by their Qt parents; interface thread only.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QCheckBox;
class QEvent;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

namespace engine {
struct LocalMask;
}

class ColorWheel;
class OutilMasques;
class OutilProfondeur;
class OutilRecadrage;
class OutilSelectionsIA;
struct PanneauEdition;
class PaveLumiere;
class RangeeIA;
class SegmentOnglet;
class SliderRow;

class OutilProfondeurCreative : public OutilDeveloppement {
public:
    // What the owner answers for the tool.
    struct Liens {
        // The widget whose cursor and events the canvas tools take.
        QWidget* hote = nullptr;
        // A live edit, and a commit under a history label.
        std::function<void()> editer;
        std::function<void(const QString&)> valider;
        // Set while the panel's controls are being set from the settings.
        std::function<bool&()> synchronisation;
        // A canvas point as normalised mask-frame coordinates, (-1, -1) outside the photo.
        std::function<QPointF(const QPointF&)> pointNormalise;
        // The picture on display (the stroke grid's shape without a map).
        std::function<QImage()> imageAffichee;
        // The selected mask (null for none), its field redrawn, and the masks
        // page's atmosphere hint.
        std::function<engine::LocalMask*()> masqueSelectionne;
        std::function<void()> pulserChampMasque;
        std::function<void(bool)> majAideMasque;
        // The AI zones under the sliders follow.
        std::function<void()> majZones;
        // The atmosphere stands in the Effects tab; crop mode is on.
        std::function<bool()> ongletEffets;
        std::function<bool()> recadrageActif;
    };

    OutilProfondeurCreative(const ContexteOutil& contexte, OutilProfondeur& profondeur, QObject* parent = nullptr);
    ~OutilProfondeurCreative() override;
    QString identifiant() const override { return QStringLiteral("creative-depth"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its edit path, commits through the
    // session, the masks tool's frame and selected mask, the AI zones, the
    // panel's effects tab and the crop mode.
    void relier(const HoteOutils& hote, OutilMasques& masques, OutilSelectionsIA& selections, OutilRecadrage& recadrage,
                PanneauEdition& panneau);
    // The texts keep the develop view's translation context.
    static QString tr(const char* texte, const char* precision = nullptr, int n = -1);

    // ---- Blocks: the light and atmosphere blocks with their captions
    // (caption, light, caption, atmosphere), the light block alone (it may
    // be made in a step of its own, just before).
    QList<QWidget*> construireBlocsProfondeurCreative(QWidget* page);
    QWidget* construireBlocLumiere(QWidget* parent);
    // The state both blocks share follows the settings and the map.
    void majEtatProfondeurCreative();
    void estimerProfondeurCreative();
    void normaliserAtmosphere();
    void majPastilleBrouillard();
    void ouvrirAvancesLumiere(bool ouvert);
    void normaliserLumiere();
    // A selected depth mask follows the light's place and reaches, and the
    // light takes them from it.
    void couplerMasqueProfondeurLumiere();
    void lireVolumeDepth();
    // The map reference the atmosphere group keeps while a mask uses fog.
    void assurerCarteAtmosphereMasques();

    // ---- Light mask page and canvas tool
    void construirePageMasqueLumiere(QWidget* page);
    void choisirOngletLumiere(bool masque);
    void majOutilsLumiere();
    bool filtrerEvenementLumiere(QEvent* event);
    void terminerTraitLumiere();
    void peindreMasqueLumiere(const QPointF& uv, bool debut);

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

private:
    bool& synchro();
    void editer();
    void valider(const QString& label);
    QPointF pointNormalise(const QPointF& pointVue) const;
    // The light block's build steps and one of its sliders.
    struct LigneLumiere;
    SliderRow* creerLigneLumiere(const LigneLumiere& ligne, QWidget* parentLigne);
    void construireOngletsLumiere(QVBoxLayout* lb);
    void construireAvancesLumiere(QVBoxLayout* lp, const QList<std::pair<double, QColor>>& degrade);

    OutilProfondeur& profondeur_;
    Liens liens_;
    bool synchronisation_ = false;  // without links
};

}  // namespace vantorel

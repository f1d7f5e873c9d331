#pragma once
// The colour page of the develop view's edit panel: the HSL mixer (eight
// bands, one mode shown at a time), the colour grading (palette schemes,
// four wheels with their loupes and luminance, blending and balance) and the
// calibration (shadow tint and the three primaries). It moves values between
// its controls and the colour groups of the settings; colorEdited() previews,
// colorCommitted() records a step; nothing is emitted while setParams runs.
// Made with deferred contents, it shows its three section headers and the
// mixer's mode row at once, and fills the rest in construireContenus()'s
// steps. Interface thread only.

#include "engine/ops/tone_color/palette.h"
#include "ui/develop/etapes_construction.h"

#include <QWidget>

#include <array>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vantorel {

namespace engine {
struct DevelopParams;
}

class CollapsibleSection;
class ColorLoupe;
class ColorWheel;
class PileReglages;
class SliderRow;

class ColorPanel : public QWidget {
    Q_OBJECT

public:
    explicit ColorPanel(QWidget* parent = nullptr);
    struct ContenusDifferes {};
    ColorPanel(QWidget* parent, ContenusDifferes);

    // The sliders, wheels and calibration rows of a panel made with deferred
    // contents, a few per step; nothing for a panel built whole.
    EtapesConstruction construireContenus();
    bool contenusConstruits() const { return contenusConstruits_; }

    // Loads every control made so far, then the loupes; emits nothing.
    void setParams(const engine::DevelopParams& p);
    // Writes every control made so far into the record; null does nothing.
    void applyTo(engine::DevelopParams* p) const;

    // The colour picker goes first in the mixer's mode row.
    void poserPipetteMelangeur(QWidget* pipette);
    // Takes the calibration section out of the panel's layout for the caller
    // to place; the same pointer on later calls.
    QWidget* detacherEtalonnage();

    void choisirSchemaPalette(int schema);
    // Midtones and highlights wheels from the shadows wheel; false without a
    // scheme. Emits nothing.
    bool recalerPalette();
    void suivrePaletteSi(ColorWheel* roue);
    void rafraichirLoupe(ColorWheel* roue, ColorLoupe* loupe);
    void rafraichirLoupes();
    void redessinerIconesPalette();

    // Read by the tests and the captures.
    int schemaPalette() const { return schemaPalette_; }
    ColorWheel* roue(int i) const { return roues_[std::size_t(i)]; }
    ColorLoupe* loupe(int i) const { return loupes_[std::size_t(i)]; }
    QStackedWidget* pagesMelangeur() const { return pagesMelangeur_; }
    QPushButton* boutonMode(int i) const { return boutonsMode_[std::size_t(i)]; }
    SliderRow* curseurTeinte(int bande) const { return teintes_[std::size_t(bande)]; }
    SliderRow* curseurSaturation(int bande) const { return saturations_[std::size_t(bande)]; }
    SliderRow* curseurLuminance(int bande) const { return luminances_[std::size_t(bande)]; }
    SliderRow* curseurLuminanceGrading(int i) const { return luminancesGrading_[std::size_t(i)]; }
    QButtonGroup* groupePalette() const { return groupePalette_; }
    QLabel* nomPalette() const { return nomPalette_; }
    QComboBox* choixPrimaire() const { return choixPrimaire_; }
    PileReglages* pagesPrimaires() const { return pagesPrimaires_; }

signals:
    void colorEdited();
    void colorCommitted();
    // A press on the header of a section whose content is not made yet.
    void contenusDemandes();

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    SliderRow* makeSlider(const QString& label, double minimum, double maximum, double defaut, double pas,
                          const QString& aide,
                          QWidget* parent = nullptr);
    ColorWheel* makeWheel(const QString& aide);
    void buildUi();
    CollapsibleSection* buildHslSection();
    void remplirPageMelangeur(int page);
    CollapsibleSection* buildGradingSection();
    QWidget* buildPaletteRow(QWidget* parent);
    void remplirColonneGrading(int k);
    CollapsibleSection* buildCalibrationSection();
    void remplirEtalonnage();

    QStackedWidget* pagesMelangeur_ = nullptr;
    QHBoxLayout* rangeeModes_ = nullptr;
    // hue, saturation, luminance
    std::array<QPushButton*, 3> boutonsMode_{};
    std::array<SliderRow*, 8> teintes_{};
    std::array<SliderRow*, 8> saturations_{};
    std::array<SliderRow*, 8> luminances_{};
    QButtonGroup* groupePalette_ = nullptr;
    QLabel* nomPalette_ = nullptr;
    int schemaPalette_ = 0;
    // shadows, midtones, highlights, global
    std::array<ColorWheel*, 4> roues_{};
    std::array<ColorLoupe*, 4> loupes_{};
    std::array<SliderRow*, 4> luminancesGrading_{};
    SliderRow* fusion_ = nullptr;
    SliderRow* equilibre_ = nullptr;
    QWidget* etalonnage_ = nullptr;
    SliderRow* teinteOmbres_ = nullptr;
    // red, green, blue
    std::array<SliderRow*, 3> teintesPrimaires_{};
    std::array<SliderRow*, 3> saturationsPrimaires_{};
    QComboBox* choixPrimaire_ = nullptr;
    PileReglages* pagesPrimaires_ = nullptr;
    QVBoxLayout* disposition_ = nullptr;
    // The three sections and their content columns: mixer, grading, calibration.
    std::array<CollapsibleSection*, 3> sections_{};
    std::array<QVBoxLayout*, 3> colonnes_{};
    bool contenusConstruits_ = false;
    bool synchronisation_ = false;
};

}  // namespace vantorel

#pragma once
// The widgets of the develop view's layout shell, made by DevelopView::buildUi
// (the tool bar, the filmstrip's bar and the pages' contents are installed
// later by their own code), and the view's own actions. The view owns them
// all as its children; this record only points at them. Interface thread only.

#include <QString>

class QAction;
class QHBoxLayout;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace vantorel {

class FilmstripView;
class HistogramPanel;

struct DispositionDeveloppement {
    // The row of the presets host, the canvas space and the panel host.
    QHBoxLayout* rangeeHaut = nullptr;
    QWidget* hotePanneau = nullptr;    // "devPanelHost"
    QWidget* panneauDev = nullptr;     // "devPanel", the right-hand panel
    QWidget* hotePresets = nullptr;    // "devPresetsHost"
    QWidget* colonnePresets = nullptr; // the left presets column
    HistogramPanel* histogramme = nullptr;
    QStackedWidget* pilesModules = nullptr;  // the tool pages, in their fixed order
    QWidget* railOutils = nullptr;  // the tool rail widget, installed by the rail's own code
    QWidget* enteteOnglets = nullptr;
    QWidget* panneauFilmstrip = nullptr;  // "filmstripPanel"
    QToolButton* basculeFilmstrip = nullptr;
    FilmstripView* filmstrip = nullptr;
    QWidget* barreFilmstrip = nullptr;
    QSlider* curseurTaillePhoto = nullptr;  // "zoomPhoto", on the filmstrip's bar
    QWidget* barreOutils = nullptr;         // the floating tool bar
    QLabel* bandeauProxy = nullptr;         // the dynamic-preview banner
    QWidget* panneauPresets = nullptr;      // the presets page, once built
    QWidget* panneauFilmSim = nullptr;      // the film-simulation page, once built
    QToolButton* boutonEpreuvage = nullptr; // the soft-proofing tool's button
    QAction* actionAnnuler = nullptr;
    QAction* actionRetablir = nullptr;
    QAction* actionBaseReglages = nullptr;
    // The tool page shown ("edit", "crop", "masks"...).
    QString moduleActif = QStringLiteral("edit");
};

}  // namespace vantorel

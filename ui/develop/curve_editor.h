#pragma once
// The tone-curve panel of the develop view: the four point curves of the
// settings (master, red, green, blue), one shown at a time in the curve plot
// over its histogram, the colour curves drawn as references while the master
// is shown, the pre-curve and split-tone rows above, and a folding section
// for further tone controls below. The parametric curve is carried through
// unchanged. curvesEdited() previews, curvesCommitted() records a step.
// Made with deferred contents, it keeps the curves and the pre-curve choice
// at once and makes its rows, channel buttons, plot and folding section in
// the steps of avancerContenus(). Interface thread only.

#include "engine/model/tone_groups.h"
#include "engine/ops/tone_color/palette.h"
#include "ui/develop/etapes_construction.h"
#include "ui/develop/histogram_panel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QToolButton;
class QVBoxLayout;

namespace vantorel {

namespace engine {
struct DevelopParams;
}
namespace precourbes {
class Magasin;
struct PreCourbe;
}

class CollapsibleSection;
class CurvePlot;
class SliderRow;

// The segmented button style shared with the colour panel.
QString feuilleStyleSegment(const QString& selecteur, const QString& padding);

class CurveEditor : public QWidget {
    Q_OBJECT

public:
    enum Channel { Master = 0, Red = 1, Green = 2, Blue = 3 };

    explicit CurveEditor(QWidget* parent = nullptr);
    struct ContenusDifferes {};
    CurveEditor(QWidget* parent, ContenusDifferes);
    ~CurveEditor() override;

    // One step of the contents of an editor made with deferred contents;
    // nothing once they are made.
    void avancerContenus();
    // Asks for them (contenusDemandes), then makes what is left.
    void terminerContenus();
    bool contenusConstruits() const { return contenus_.finie(); }
    // A press on the header or chevron of `section` (the editor's own) asks
    // for the contents while they are not made.
    void demanderContenusAvantOuverture(CollapsibleSection* section);

    // Loads the settings; no signal.
    void setParams(const engine::DevelopParams& p);
    // Writes the curves (identity curves as empty lists); null does nothing.
    void applyTo(engine::DevelopParams* p) const;
    // setParams of default settings; no signal.
    void reinitialiser();

    void definirHistogramme(const HistogramPanel::Histogram& h);
    void effacerHistogramme();
    void setChannel(Channel c);
    Channel channel() const { return canal_; }

    // Adding rows or folding the section makes the contents first; before
    // them, the state is the one their section will open with.
    void ajouterReglagesAvances(const QList<QWidget*>& widgets);
    bool reglagesAvancesDeplies() const;
    void setReglagesAvancesDeplies(bool deplies);

    static QColor channelColor(Channel c);
    // Sorted, clustered inputs merged, ends at 0 and 255, at least two points.
    static std::vector<engine::CurvePoint> ensureEditable(const std::vector<engine::CurvePoint>& courbe);
    // Empty for the identity, else a copy.
    static std::vector<engine::CurvePoint> normalizedForStore(const std::vector<engine::CurvePoint>& courbe);

    void loadActiveIntoPlot();
    void storePlotIntoActive();
    void poserHistogrammeDuCanal();
    void poserSuperpositionMaitre();

    // ---- Pre-curves and split tone
    // The store path of editors built from now on (empty: the default).
    static void definirCheminMagasinPreCourbes(const QString& chemin);
    static QString cheminMagasinPreCourbes();

    // The pre-curve and split-tone rows, their menus empty until
    // remplirMenusPreCourbes(bloc) fills them.
    QWidget* construireRangeesPreCourbes();
    void remplirMenusPreCourbes(QWidget* bloc);
    void remplirMenuPreCourbes();
    void selectionnerDansMenu(const QString& id);
    const precourbes::PreCourbe* preCourbeParId(const QString& id) const;
    // Choosing, saving or deleting a set makes the contents first.
    void choisirPreCourbe(const QString& id);
    void appliquerChoixPreCourbe();
    void choisirSplitTone(engine::SchemaPalette schema);
    void definirTeinteSplitTone(double teinte);
    void definirIntensite(double intensite);
    void memoriserPreferencesPreCourbes() const;
    void rafraichirChoixDepuisCourbes();
    void rafraichirEtatPreCourbes();
    // Saves the current curves as a user set; false when nothing was kept.
    bool enregistrerPreCourbe(const QString& nom);
    // Deletes the chosen user set; false when nothing was removed.
    bool supprimerPreCourbeChoisie();

    // Read by the tests and the captures.
    const std::vector<engine::CurvePoint>& courbe(Channel c) const { return courbes_[std::size_t(c)]; }
    const engine::ParametricCurve& courbeParametrique() const { return parametrique_; }
    CurvePlot* plot() const { return plot_; }
    QComboBox* menuPreCourbes() const { return menuPreCourbes_; }
    QComboBox* menuSplitTone() const { return menuSplitTone_; }
    SliderRow* curseurTeinte() const { return curseurTeinte_; }
    SliderRow* curseurIntensite() const { return curseurIntensite_; }
    QToolButton* boutonEnregistrer() const { return boutonEnregistrer_; }
    QToolButton* boutonSupprimer() const { return boutonSupprimer_; }
    const QString& preCourbeChoisie() const { return choisie_; }
    engine::SchemaPalette schemaSplitTone() const { return schema_; }
    double teinteSplitTone() const { return teinte_; }
    double intensite() const { return intensite_; }
    const precourbes::Magasin* magasin() const { return magasin_.get(); }

signals:
    void curvesEdited();
    void curvesCommitted();
    // The contents are needed now: whoever drives the deferred build finishes
    // it; the editor makes them itself when nobody did.
    void contenusDemandes();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    EtapesConstruction construireContenus();
    void construireCanaux();
    void construireSectionAvancee();
    void lirePreferencesPreCourbes();
    void prendreCourbeDuPlot();

    EtapesConstruction contenus_;
    bool contenusEnCours_ = false;
    QVBoxLayout* disposition_ = nullptr;
    CollapsibleSection* sectionOuverture_ = nullptr;

    engine::ParametricCurve parametrique_;
    std::array<std::vector<engine::CurvePoint>, 4> courbes_;
    Channel canal_ = Master;
    std::array<std::vector<float>, 4> histogrammes_;
    QButtonGroup* groupeCanaux_ = nullptr;
    CollapsibleSection* sectionAvancee_ = nullptr;
    QVBoxLayout* dispositionAvancee_ = nullptr;
    QWidget* rangeeCanaux_ = nullptr;
    CurvePlot* plot_ = nullptr;

    std::unique_ptr<precourbes::Magasin> magasin_;
    QString choisie_;
    engine::SchemaPalette schema_ = 0;
    double teinte_ = 210;
    double intensite_ = 100;
    bool remplissage_ = false;
    QComboBox* menuPreCourbes_ = nullptr;
    QToolButton* boutonEnregistrer_ = nullptr;
    QToolButton* boutonSupprimer_ = nullptr;
    QComboBox* menuSplitTone_ = nullptr;
    SliderRow* curseurTeinte_ = nullptr;
    SliderRow* curseurIntensite_ = nullptr;
};

}  // namespace vantorel

#pragma once
// The masks page put together: the masks tool's page (PageMasques) built
// step by step, with the rows of other tools between its steps: the depth,
// portrait and landscape sections, the assisted block and pointing hint of
// the AI masks, the landscape and face states, the cut-out section, the
// in-progress row, the depth feather in the depth-light block, and the AI
// analyses below. A child of the masks tool; UI thread.

#include <QObject>
#include <QString>

#include <functional>

#include "ui/develop/etapes_construction.h"
#include "ui/develop/tools/hote_outils.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class ElementsPaysage;
class OutilDetourage;
class OutilMasques;
class OutilPointage;
class OutilSelectionsIA;
struct PanneauEdition;

class CompositionMasques : public QObject {
public:
    // What the owner gives: the other tools (made on first use), its
    // sections and widgets, and its steps.
    struct Liens {
        std::function<OutilSelectionsIA&()> selections;
        std::function<OutilDetourage&()> detourage;
        std::function<OutilPointage&()> pointage;
        std::function<ElementsPaysage&()> paysage;
        // The depth, portrait and landscape sections, made in `page`.
        std::function<EtapesConstruction(QWidget* page)> sectionsProfondeur;
        // A section of the owner by id; the widget its children are found under.
        std::function<QWidget*(const QString& id)> section;
        std::function<QWidget*()> racine;
        // The depth tool's estimate button (null before its section is made).
        std::function<QPushButton*()> estimerProfondeur;
        // The AI zones declared once the analyses are placed; the owner's
        // deferred building finished now; a live edit of the settings.
        std::function<void()> declarerZonesIA;
        std::function<void()> terminerConstruction;
        std::function<void()> editionEnDirect;
    };

    explicit CompositionMasques(OutilMasques& masques, QObject* parent = nullptr);
    ~CompositionMasques() override;

    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page (its widget, deferred build and
    // tools) and its edit panel (its sections, the depth, portrait and
    // landscape sections made in it, its live edit).
    void relier(const HoteOutils& hote, PanneauEdition& panneau);

    // Builds the page into `hote`, one slice a step.
    EtapesConstruction construire(QVBoxLayout* hote);
    // The analysis section `idSection` opened from its button of the page;
    // `profondeur`: a depth mask is added and its map estimated instead.
    void ouvrirAnalyse(const QString& idSection, bool profondeur);

private:
    void construireAssistees(QWidget* creation, QVBoxLayout* lCreation);
    void construireAttente(QWidget* page, QVBoxLayout* lPage);
    void joindreFonduProfondeur(QVBoxLayout* lSel);
    EtapesConstruction rangerAnalyses(QWidget* page, QVBoxLayout* pageLayout);
    void ajouterBoutonsAnalyse(QWidget* assistees, QVBoxLayout* lAssistees);
    QWidget* racine() const;

    OutilMasques& masques_;
    Liens liens_;
};

}  // namespace vantorel

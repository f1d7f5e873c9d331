#pragma once
// Landscape element masks: the "Paysage" button's status row and menu, the
// model's installation, and the background task that analyses the photo
// once (in the mask frame, like every AI mask) and draws the class asked
// for, or the class under a click, as a raster mask of the masks tool. The
// analysis, the models and the status state are the AI selections tool's;
// the widgets are found by name in the owner's page. UI thread.

#include <QString>

#include <functional>
#include <memory>

#include "ai/segmenteur_semantique.h"
#include "engine/model/raster_mask.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QBoxLayout;
class QMenu;
class QWidget;

namespace vantorel {

class OutilMasques;
class OutilSelectionsIA;

// What one landscape-element task gives.
struct ResultatElementPaysage {
    engine::ops::RasterMaskData mask;
    QString label;
    QString error;
    QString info;
    bool abandoned = false;
    bool analysisReused = false;
    double coverage = 0;
    double elapsedMs = 0;
    std::shared_ptr<ai::SegmenteurSemantique> segmenter;
    std::shared_ptr<ai::AnalyseSemantique> analysis;
};

class ElementsPaysage : public OutilDeveloppement {
    Q_OBJECT

public:
    explicit ElementsPaysage(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~ElementsPaysage() override;

    QString identifiant() const override { return QStringLiteral("landscape-elements"); }

    // The tools it works with and the page it shows in (all set by the owner).
    struct Liens {
        OutilSelectionsIA* selections = nullptr;
        OutilMasques* masques = nullptr;
        // The parent of the menu, and the page's widget of that object name.
        QWidget* hote = nullptr;
        std::function<QWidget*(const QString&)> widget;
        // The "Paysage" button pressed: the owner arms the pointing of an element.
        std::function<void()> armerPointage;
    };
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its widget (the menu's parent, the
    // page's widgets found by name, repainted on repeindre), the AI
    // selections and masks tools; `armerPointage` arms the pointing of an
    // element.
    void relier(const HoteOutils& hote, OutilSelectionsIA& selections, OutilMasques& masques,
                std::function<void()> armerPointage);

    // The masks page's "Paysage" button, and the status row (text, model
    // bar, cancel button), added to `layout`.
    void construireBoutonPaysage(QWidget* parent, QBoxLayout* layout);
    void construireEtatPaysage(QWidget* parent, QBoxLayout* layout);
    // The menu of the classes, or of the model's installation, under the
    // "Paysage" button; the menu itself (the caller owns it).
    void ouvrirMenuPaysage();
    QMenu* construireMenuPaysage();
    static QString libelleClasseTraduit(ai::ClasseSemantique classe);
    // The analysis of the open photo drawing `classe`, or the class at the
    // mask-frame point (u, v); the sky at once when the model is there.
    void lancerSelectionSemantique(ai::ClasseSemantique classe, bool auPoint, double u, double v);
    void lancerSelectionSemantiqueAuPoint(double u, double v);
    void selectionnerCiel();
    void majEtatSelectionSemantique();
    void annulerSelectionSemantique();
    void installerModelePaysage();
    bool selectionSemantiqueEnCours() const;

signals:
    void repeindre();

private:
    void onSelectionSemantiquePrete(const ResultatElementPaysage& res);
    QString& message();
    // No picture on display yet (no scheduler counts as none).
    bool imageAbsente() const;
    template <typename T>
    T* trouver(const QString& nom) const;

    Liens liens_;
    // The analysis: it holds nothing of this object and, like the model's
    // installation, goes on to its end when the view goes.
    taches::DerniereTache selection_{this, taches::Pool::RendusInteractifs};
    QString messageSansRendus_;
};

}  // namespace vantorel

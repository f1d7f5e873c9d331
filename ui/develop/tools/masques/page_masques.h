#pragma once
// The masks page's own widgets, built step by step into the page the owner
// made: the list caption and the "new mask" button, the creation area's
// shape buttons and range menu, the mask list, then the selected mask's
// block (overlay switch, shape header, refinements, component operation,
// ranges, brush, adjustment sections) and what follows each list update. It
// sets the tool's ControlesMasque as it goes; the owner adds its own rows
// (the AI masks, the depth sections) between the steps. A child of the page;
// UI thread.

#include <QObject>
#include <QPushButton>
#include <QString>

#include <functional>
#include <utility>

#include "engine/model/local_mask.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace vantorel {

class CollapsibleSection;
class MaskLayersPanel;
class OutilMasques;
class SliderRow;

// A creation button: its rail icon above a short label, both centred, and
// the accent behind it while checked.
class BoutonCreationMasque : public QPushButton {
public:
    BoutonCreationMasque(const QString& libelleCourt, QWidget* parent);
    ~BoutonCreationMasque() override;

    bool event(QEvent* e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont policeLibelle() const;

    QString libelleCourt_;
};

class PageMasques : public QObject {
public:
    struct Liens {
        // A live edit of the settings while a row moves.
        std::function<void()> editionEnDirect;
        // The object brush of the AI selections.
        std::function<void()> objetAuPinceau;
    };

    // Builds into `page` and its layout.
    PageMasques(OutilMasques& outil, Liens liens, QWidget* page, QVBoxLayout* lPage);
    ~PageMasques() override;

    // The view's strings keep their translation context.
    static QString tr(const char* texte);

    // ---- Steps, in order; the owner's rows go in between.
    // The list caption, the "new mask" button, the creation area with its
    // caption and shape buttons (the owner adds the assisted block after).
    void construireCreation();
    // The range menu; the creation area then joins the page.
    void construirePlage();
    void construireListe();
    // The selected mask's block with its hidden overlay switch.
    void construireBlocSelection();
    void construireForme();
    void construirePlages();
    void construirePinceau();
    void construireLumiere();
    void construireCouleurEtCourbe();
    void construireCorrectionCiblee();
    // "Standard" takes the four sections where "Lumière" stood, one moved a step.
    static const std::vector<const char*>& sousSectionsStandard();
    void commencerStandard();
    void ajouterAuStandard(const char* nom);
    void finirStandard();
    void construireEffets();
    void construireLuminanceAvancee();
    // What follows each list update, and the list's other signals.
    void suivreListe();
    void lierListe();

    QWidget* creation() const { return creation_; }
    QVBoxLayout* lCreation() const { return lCreation_; }
    QWidget* blocSelection() const { return hoteSel_; }
    QVBoxLayout* lBlocSelection() const { return lSel_; }

private:
    int nombreMasques() const;
    bool selectionValide() const;
    // The selected mask's shape type: its selected component's, else its own.
    engine::LocalMask::Type typeForme(const engine::LocalMask& m) const;
    void commitMasque() const;
    void editionEnDirect() const;
    void refleter(bool etat) const;
    SliderRow* lignePlage(const QString& libelle, double min, double max, double defaut);
    SliderRow* ligneReglage(QWidget* hote, const QString& libelle, double min, double max, double defaut,
                            double pas);
    std::pair<CollapsibleSection*, QVBoxLayout*> section(const char* id, const QString& titre, const char* nom);

    OutilMasques& outil_;
    Liens liens_;
    QWidget* page_;
    QVBoxLayout* lPage_;
    QPushButton* creerNouveau_ = nullptr;
    QWidget* creation_ = nullptr;
    QVBoxLayout* lCreation_ = nullptr;
    MaskLayersPanel* panneau_ = nullptr;
    QWidget* hoteSel_ = nullptr;
    QVBoxLayout* lSel_ = nullptr;
    QCheckBox* superposition_ = nullptr;
    QWidget* entete_ = nullptr;
    QLabel* titreForme_ = nullptr;
    QCheckBox* inverser_ = nullptr;
    QLabel* titreReglages_ = nullptr;
    CollapsibleSection* lumiere_ = nullptr;
    CollapsibleSection* standard_ = nullptr;
    QVBoxLayout* lStandard_ = nullptr;
    int indexLumiere_ = -1;
};

}  // namespace vantorel

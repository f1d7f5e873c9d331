#pragma once
// The edit page's tone curve, black-and-white and render sections: the
// black-and-white toggle at the end of the profile row, the curve section
// with the render curve's mode and sigmoid rows and its on-image adjust
// button, and the camera profile and HDR preview section. The widgets live
// in the edit panel; the tool makes them and wires them. UI thread.

#include <QList>
#include <QString>

#include <functional>

#include "ui/develop/tools/outil_developpement.h"

class QCheckBox;
class QLabel;
class QWidget;

namespace vantorel {

class ControlesEdr;
class HistogramPanel;
class SliderRow;
struct HoteOutils;
struct PanneauEdition;

class OutilCourbes : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The edit panel, null until made.
        std::function<PanneauEdition*()> panneau;
        // Set while the controls are being filled from the settings.
        std::function<bool()> synchronisation;
        // A slider row made from the settings table; an edit section made
        // of `widgets`, and the section widget of `id`.
        std::function<SliderRow*(const char*)> creerLigne;
        std::function<void(const QString&, const QString&, const QList<QWidget*>&)> ajouterSection;
        std::function<QWidget*(const QString&)> section;
        // Whether panels wait for the first frame; the curve editor's
        // contents made later.
        std::function<bool()> differee;
        std::function<void()> differerContenus;
        // The settings were edited (a preview) or committed under a label;
        // a render asked.
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        std::function<void()> rendre;
        // The black-and-white state shown across the panel.
        std::function<void()> majNoirEtBlanc;
        // The on-image curve adjust.
        std::function<void()> pipetteCourbe;
        // The histogram the curve shows under it (null without one).
        std::function<HistogramPanel*()> histogramme;
        // Camera profile: choose one, remove it.
        std::function<void()> choisirProfil;
        std::function<void()> retirerProfil;
        // The HDR preview's state, its switch and note placed, and the full
        // resolution asked once its headroom is set.
        std::function<ControlesEdr*()> edr;
        std::function<void(QCheckBox*, QLabel*)> poserControlesEdr;
        std::function<void()> pleineResolution;
    };

    explicit OutilCourbes(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilCourbes() override;

    QString identifiant() const override { return QStringLiteral("courbes"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, pickers, zoom, histogram and
    // the optics and display-aid tools; `differerContenus` as in Liens.
    void relier(const HoteOutils& hote, PanneauEdition& panneau, std::function<void()> differerContenus);

    // ---- The sections, in the page's order.
    void construireNoirEtBlanc();
    void construireSectionCourbe();
    void construireSectionVersionRendu();
    // The render curve's mode, sigmoid rows and on-image adjust button.
    QList<QWidget*> construireReglagesRendu();

private:
    PanneauEdition* panneau() const { return liens_.panneau ? liens_.panneau() : nullptr; }
    bool synchronisation() const { return liens_.synchronisation && liens_.synchronisation(); }
    // An edit of the photo: previewed, then committed under `libelle`.
    void editer(const QString& libelle) const;
    void valider(const QString& libelle) const;
    void rendre() const;
    SliderRow* creerLigne(const char* id) const;
    QWidget* section(const QString& id) const;

    Liens liens_;
};

}  // namespace vantorel

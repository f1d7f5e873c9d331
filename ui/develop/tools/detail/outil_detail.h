#pragma once
// The detail section of the edit page: capture and output sharpening, the
// micro-contrast with its faces spared, the noise reduction and its mode
// (manual, by ISO, or by the camera's measured profile), and the sensor's
// chromatic aberration. UI thread.

#include <QList>
#include <QString>

#include <functional>
#include <string>

#include "ui/develop/tools/outil_developpement.h"

class QWidget;

namespace vantorel {

struct HoteOutils;
class PanneauEdition;
class SliderRow;

class OutilDetail : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool needs of the view; each link may be left empty (the tool
    // then does without it).
    struct Liens {
        // The edit panel, null until made.
        std::function<PanneauEdition*()> panneau;
        // A slider row made from the settings table.
        std::function<SliderRow*(const char*)> creerLigne;
        // Whether the view is copying the settings to its controls.
        std::function<bool()> synchronisationEnCours;
        // The settings were edited (a preview) or committed under a label.
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        // The micro-contrast or its faces option changed: the faces it
        // spares are analysed and its state shown.
        std::function<void()> reliefChange;
        // The optics' base demosaic method now; the deferred rows of edit
        // section `id` made now.
        std::function<std::string()> voieDeBase;
        std::function<void(const QString&)> terminerLignes;
        // The full-resolution master was dropped: the owner decodes it again
        // when it shows it; then repaints.
        std::function<void()> maitreInvalide;
        std::function<void()> repeindre;
        // Edit section `id` whose rows `construire` makes now or after the
        // first frame, and the session shown in its rows once made after a
        // sync.
        std::function<void(const QString&, std::function<QList<QWidget*>()>, std::function<void()>)> sectionDifferee;
        std::function<void(const QString&)> synchroniserSection;
    };

    explicit OutilDetail(const ContexteOutil& contexte, QObject* parent = nullptr);

    QString identifiant() const override { return QStringLiteral("detail"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, deferred build and the optics
    // and portrait tools; `maitreInvalide` as in Liens.
    void relier(const HoteOutils& hote, PanneauEdition& panneau, std::function<void()> maitreInvalide);

    // The section, its rows made now or after the first frame.
    void construireSection();
    // The section's rows, in order (the capture radius made hidden).
    QList<QWidget*> construireLignes();
    // The noise mode chosen (0 manual, 1 by ISO, 2 by the camera's profile,
    // which records the open photo's camera, ISO and size).
    void choisirModeBruit(int index);
    // The profile mode enabled only for a camera with a measured profile,
    // and the combo's tooltip.
    void majEtatModeProfil();
    // The demosaic method from the optics' base and the sensor aberration
    // box, committed under `libelle`: the full-resolution master is decoded
    // again, the half-size preview base kept. Nothing without a photo.
    void appliquerDematricage(const QString& libelle);

private:
    bool synchronisation() const { return liens_.synchronisationEnCours && liens_.synchronisationEnCours(); }
    void modifier() const;
    void valider(const QString& libelle) const;
    void reliefChange() const;

    Liens liens_;
};

}  // namespace vantorel

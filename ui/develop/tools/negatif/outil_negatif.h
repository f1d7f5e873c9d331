#pragma once
// The negative conversion of the edit page: its section (mode, film-base
// picker, film family, the three trims and the film-base line), the mode
// choice that estimates the film base from the base image when unset, and
// the line and rows that follow the session. The widgets live in the edit
// panel; the tool makes them and shows the session in them. UI thread.

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

#include "ui/develop/tools/outil_developpement.h"

class QWidget;

namespace vantorel {

class SliderRow;
struct HoteOutils;
struct PanneauEdition;

class OutilNegatif : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The edit panel, null until made.
        std::function<PanneauEdition*()> panneau;
        // Set while the controls are being filled from the settings.
        std::function<bool()> synchronisation;
        // A slider row made from the settings table; an edit section made
        // of `widgets`; edit section `id` whose rows `construire` makes now
        // or after the first frame, following `avant` in the tab order.
        std::function<SliderRow*(const char*)> creerLigne;
        std::function<void(const QString&, const QString&, const QList<QWidget*>&)> ajouterSection;
        std::function<void(const QString&, std::function<QList<QWidget*>()>, std::function<void()>, QWidget*)>
            sectionDifferee;
        // The session shown in the rows of section `id` made after a sync;
        // the whole panel filled from the settings again.
        std::function<void(const QString&)> synchroniserSection;
        std::function<void()> synchroniser;
        // The settings were edited (a preview), committed under a label.
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        // The film-base picker armed or left, and whether it is armed.
        std::function<void()> pipette;
        std::function<bool()> pipetteActive;
        // The base point (normalised) under a canvas point; false off the image.
        std::function<bool(const QPointF&, double*, double*)> pointBase;
        // A render asked; the view repainted.
        std::function<void()> rendre;
        std::function<void()> rafraichir;
    };

    explicit OutilNegatif(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilNegatif() override;

    QString identifiant() const override { return QStringLiteral("negatif"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, deferred build and pickers.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);

    // The section's rows, in its order (made at once after the white
    // balance's, or later in its section).
    QList<QWidget*> construireLignes();
    // Registers the section, last of the page: with its rows when made,
    // otherwise they wait for the first frame while it is closed.
    void enregistrerSection();
    // The mode combo's choice (0 positive, 1 colour, 2 black and white); the
    // film base is estimated from the base image when unset.
    void choisirMode(int index);
    // The film-base line, the picker and the rows shown for the mode.
    void majInfo();
    // The film base sampled on the base image under canvas point `p` (the
    // conversion switched on if off), one step; nothing off the image or on
    // a black or non-finite sample.
    void poserBaseFilmA(const QPointF& p);

private:
    PanneauEdition* panneau() const { return liens_.panneau ? liens_.panneau() : nullptr; }
    bool synchronisation() const { return liens_.synchronisation && liens_.synchronisation(); }
    void synchroniser() const;
    void editer(const QString& libelle) const;

    Liens liens_;
};

}  // namespace vantorel

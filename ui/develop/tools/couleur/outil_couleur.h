#pragma once
// The edit page's colour sections: the colour panel with its saturation
// picker and the calibration it hands out, the targeted colour corrections
// (their list, the selected one's rows, its isolation) and the
// harmonisation rows with their lines. The widgets live in the edit panel;
// the tool makes them and shows the session in them. UI thread.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "ui/develop/tools/outil_developpement.h"

class QWidget;

namespace vantorel {

class HarmonisationPhotos;
class SliderRow;
struct HoteOutils;
struct PanneauEdition;

class OutilCouleur : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The edit panel, null until made.
        std::function<PanneauEdition*()> panneau;
        // Set while the controls are being filled from the settings; the
        // tool sets it while it fills its own.
        bool* synchronisation = nullptr;
        // A slider row made from the settings table.
        std::function<SliderRow*(const char*)> creerLigne;
        // Edit section `id`, whose rows `construire` makes now or after the
        // first frame; `apres` shows the session in them once made.
        std::function<void(const QString&, std::function<QList<QWidget*>()>, std::function<void()>)> sectionDifferee;
        std::function<QWidget*(const QString&)> section;
        // A sync that found the rows of section `id` not made yet; the rows
        // of section `id` made now.
        std::function<void(const QString&)> lignesASynchroniser;
        std::function<void(const QString&)> terminerLignes;
        // Whether panels wait for the first frame; the colour panel's
        // contents made later, after widget `avant` in the tab order.
        std::function<bool()> differee;
        std::function<void(QPointer<QWidget>)> differerContenus;
        // The settings were edited (a preview) or committed under a label;
        // a render asked.
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        std::function<void()> rendre;
        // The on-image pickers: saturation, targeted colour, normalisation.
        std::function<void()> pipetteTsl;
        std::function<void()> pipetteCiblee;
        std::function<void()> pipetteNormalisation;
        // Normalisation and model match between photos.
        std::function<HarmonisationPhotos*()> harmonisation;
        // The widget the panel lives in.
        std::function<QWidget*()> hote;
    };

    explicit OutilCouleur(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilCouleur() override;

    QString identifiant() const override { return QStringLiteral("couleur"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, deferred build and pickers;
    // `differerContenus` as in Liens.
    void relier(const HoteOutils& hote, PanneauEdition& panneau, std::function<void(QPointer<QWidget>)> differerContenus);

    // ---- The sections: colour, calibration, targeted colour, harmonisation.
    void construireSections();

    // ---- Targeted colour
    // The selected correction (-1: none).
    int cibleeSelectionnee() const;
    // The list from the session, the selected correction's rows, its
    // isolation from the "Isoler la plage" box, and the rows back into it.
    void rechargerListeCiblee();
    void synchroniserCiblee();
    void synchroniserIsolation();
    void collecterCiblee();
    void supprimerCibleeSelectionnee();

    // ---- Harmonisation: the target and model lines, the buttons' states.
    void majInfoHarmonisation();

private:
    QList<QWidget*> construireLignesCiblees();
    void apresLignesCiblees();
    QList<QWidget*> construireLignesHarmonisation();
    void apresLignesHarmonisation();
    PanneauEdition* panneau() const { return liens_.panneau ? liens_.panneau() : nullptr; }
    bool synchronisation() const { return liens_.synchronisation != nullptr && *liens_.synchronisation; }
    // Sets the sync flag, returning what it was.
    bool poserSynchronisation(bool actif) const;
    void modifier() const;
    void valider(const QString& libelle) const;
    void rendre() const;
    SliderRow* creerLigne(const char* id) const;
    void sectionDifferee(const QString& id, std::function<QList<QWidget*>()> construire,
                         std::function<void()> apres) const;
    void aSynchroniser(const QString& id) const;
    void terminerLignes(const QString& id) const;
    HarmonisationPhotos* harmonisation() const { return liens_.harmonisation ? liens_.harmonisation() : nullptr; }

    Liens liens_;
};

}  // namespace vantorel

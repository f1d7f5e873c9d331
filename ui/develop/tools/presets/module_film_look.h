#pragma once
// A section of the edit panel that edits one of the two highlight film
// effects of the develop settings, halation (a red-orange glow around bright
// areas) or diffusion (a soft glow like a diffusion filter): its amount and
// its brightness threshold, 0 to 100 each. A double-click on the title resets
// both as one history step; the section is marked active while the amount is
// above 0. Interface thread only.

#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace engine {
struct DevelopParams;
}

class SliderRow;

class ModuleFilmLook : public CollapsibleSection {
    Q_OBJECT

public:
    enum Effet { EffetDiffusion = 0, EffetHalation = 1 };

    // Any value but EffetDiffusion builds the halation module.
    explicit ModuleFilmLook(Effet effet, QWidget* parent = nullptr);

    // The two rows from the effect's group (no signal); refreshes the mark.
    void poserDepuis(const engine::DevelopParams& params);
    // The two values into the effect's group; null does nothing.
    void lireDans(engine::DevelopParams* params) const;
    // Active exactly while the amount is above 0.
    void majActivite();

    Effet effet() const { return effet_; }
    SliderRow* curseurQuantite() const { return quantite_; }
    SliderRow* curseurSeuil() const { return seuil_; }

signals:
    // A value changed (preview).
    void reglageModifie();
    // An edit ended; `section` is the effect's translated name, the history
    // label.
    void reglageValide(const QString& section);

private:
    void reinitialiser();

    Effet effet_;
    SliderRow* quantite_ = nullptr;
    SliderRow* seuil_ = nullptr;
};

}  // namespace vantorel

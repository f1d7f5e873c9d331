#include "ui/develop/tools/presets/module_film_look.h"

#include "engine/model/develop_params.h"
#include "ui/shell/widgets/slider_row.h"

#include <QVBoxLayout>

namespace vantorel {

ModuleFilmLook::ModuleFilmLook(Effet effet, QWidget* parent)
    : CollapsibleSection(effet != EffetDiffusion ? QStringLiteral("edition-halation") : QStringLiteral("edition-diffusion"),
                         effet != EffetDiffusion ? tr("Halation") : tr("Diffusion"), parent),
      effet_(effet != EffetDiffusion ? EffetHalation : EffetDiffusion) {
    const bool halation = effet_ == EffetHalation;
    const engine::DevelopParams defaut;
    setObjectName(QStringLiteral("section-") + id());
    setHeaderToolTip(halation
                         ? tr("Halation des hautes lumières, appliquée après la simulation de film et avant le grain")
                         : tr("Diffusion des hautes lumières, appliquée après la simulation de film et avant le grain"));
    reinitAuDoubleClic = true;

    // Made in the section: filled, then moved there, it would be restyled whole.
    auto* contenu = new QWidget(this);
    contenu->setObjectName(QStringLiteral("sectionContent-") + id());
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(6);
    quantite_ = new SliderRow(halation ? tr("Halo rouge des lumières") : tr("Diffusion des lumières"), 0, 100, 0, 1,
                              contenu);
    quantite_->setObjectName(halation ? QStringLiteral("cinemaHalation") : QStringLiteral("cinemaDiffusion"));
    quantite_->setToolTip(halation ? tr("Ajoute un halo rouge orangé autour des hautes lumières, comme sur pellicule.")
                                   : tr("Diffuse les hautes lumières, comme un filtre de diffusion devant l'objectif."));
    seuil_ = new SliderRow(halation ? tr("Seuil du halo rouge") : tr("Seuil de diffusion"), 0, 100,
                           halation ? defaut.halation.threshold : defaut.diffusion.threshold, 1, contenu);
    seuil_->setObjectName(halation ? QStringLiteral("cinemaSeuilHalation") : QStringLiteral("cinemaSeuilDiffusion"));
    seuil_->setToolTip(halation ? tr("Fixe la luminosité à partir de laquelle se forme le halo.")
                                : tr("Fixe la luminosité à partir de laquelle la lumière diffuse."));
    l->addWidget(quantite_);
    l->addWidget(seuil_);
    setContent(contenu);

    for (SliderRow* r : {quantite_, seuil_}) {
        connect(r, &SliderRow::valueChanged, this, [this] {
            majActivite();
            emit reglageModifie();
        });
        connect(r, &SliderRow::editingFinished, this, [this] { emit reglageValide(titre()); });
    }
    connect(this, &CollapsibleSection::resetRequested, this, &ModuleFilmLook::reinitialiser);
    majActivite();
}

void ModuleFilmLook::poserDepuis(const engine::DevelopParams& params) {
    const bool halation = effet_ == EffetHalation;
    quantite_->setValue(halation ? params.halation.amount : params.diffusion.amount);
    seuil_->setValue(halation ? params.halation.threshold : params.diffusion.threshold);
    majActivite();
}

void ModuleFilmLook::lireDans(engine::DevelopParams* params) const {
    if (params == nullptr) return;
    if (effet_ == EffetHalation) {
        params->halation.amount = quantite_->value();
        params->halation.threshold = seuil_->value();
    } else {
        params->diffusion.amount = quantite_->value();
        params->diffusion.threshold = seuil_->value();
    }
}

void ModuleFilmLook::majActivite() { setHasActivity(quantite_->value() > 0); }

void ModuleFilmLook::reinitialiser() {
    const engine::DevelopParams defaut;
    quantite_->setValue(0);
    seuil_->setValue(effet_ == EffetHalation ? defaut.halation.threshold : defaut.diffusion.threshold);
    majActivite();
    emit reglageModifie();
    emit reglageValide(titre());
}

}  // namespace vantorel

#include "moc_module_film_look.cpp"

#include "ui/library/views/quick_develop_dialog.h"

#include <algorithm>

#include "engine/model/develop_params.h"

namespace vantorel {

void QuickDevelopDialog::applyTo(engine::DevelopParams* params, const Deltas& d) {
    if (params == nullptr) return;
    auto ajouter = [](double& valeur, double delta, double borne) {
        valeur = std::clamp(valeur + delta, -borne, borne);
    };
    ajouter(params->exposure, d.exposition, 5.0);
    ajouter(params->contrast, d.contraste, 100.0);
    ajouter(params->highlights, d.hautesLumieres, 100.0);
    ajouter(params->shadows, d.ombres, 100.0);
    ajouter(params->clarity, d.clarte, 100.0);
    ajouter(params->vibrance, d.vibrance, 100.0);
}

}  // namespace vantorel

// The settings previewed over the live ones.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"

#include "ui/presets/film_sim_panel.h"

namespace vantorel {

void DevelopView::previewParams(const std::optional<engine::DevelopParams>& params) {
    session_.paramsApercu() = params;
    if (panneau_->film.films != nullptr) panneau_->film.films->differerVignettes(1500);
    scheduleRender();
    scheduleDragPreview();
}

}  // namespace vantorel

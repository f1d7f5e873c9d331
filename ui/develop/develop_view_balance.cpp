// White balance on the develop page: the temperature anchor, the Kelvin
// field and the eyedropper.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"

#include <QDoubleSpinBox>

#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/echantillonnage.h"
#include "ui/develop/tools/outil_balance_blancs.h"

namespace vantorel {

// Keeps the temperature and tint parameters in step with two manual inputs: a typed Kelvin value
// and a click on the photo. Typed Kelvins are converted to slider units through the anchor held by
// balanceBlancs_; a click is mapped back to the base image, averaged there and solved for neutral.
// Both paths write session_.params(), then refresh the sliders, schedule a render and commit one
// named step. Without a photo, these entry points do nothing.
void DevelopView::lancerCalculTemperature() {
    if (!session_.photo() || !rendus_->base()) return;
    balanceBlancs_->lancer(session_.photo()->file_path.str(), rendus_->base());
}

void DevelopView::onTemperatureAnchorReady() {
    if (!session_.photo()) return;
    updateKelvinDisplay();
}

void DevelopView::appliquerSaisieKelvins(double kelvins) {
    const engine::wb::TemperatureAnchor& ancre = balanceBlancs_->ancre();
    QDoubleSpinBox* champ = panneau_ ? panneau_->balance.champKelvins : nullptr;
    // synchronisationControles_ stops a programmatic refresh of the controls from being taken as
    // typed input.
    if (synchronisationControles_ || !session_.photo() || !ancre.valid || champ == nullptr || !champ->isEnabled())
        return;
    const double valeur = std::round(engine::wb::sliderForKelvins(ancre, kelvins));
    // The slider value is rounded, so nearby Kelvin entries can land on the same step: 12.4
    // becomes 12, and if the parameter is already 12 the field is just rewritten, with no render
    // and no commit.
    if (std::fabs(valeur - session_.params().temperature) < 1e-9) {
        updateKelvinDisplay();
        return;
    }
    session_.params().temperature = valeur;
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("Balance des blancs"));
    updateKelvinDisplay();
}

bool DevelopView::pointBaseSousEcran(const QPointF& p, double* x, double* y) const {
    const std::shared_ptr<ImageBuffer>& base = rendus_->base();
    if (!base || base->width < 1 || base->height < 1) return false;
    const std::array<double, 4> a = imagePointAtDev(p);
    // Positions are fractions of the displayed picture, so 0 and 1 are its edges and a click
    // beyond them is refused.
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return false;
    // The displayed picture has the geometry applied, the base has not.
    return engine::ops::pointTrameDepuisRendu(effectiveRenderParams().geometry, base->width, base->height, a[0],
                                              a[1], x, y);
}

void DevelopView::pickWhiteBalanceAt(const QPointF& p) {
    if (!session_.photo() || !rendus_->base()) return;
    double x = 0.0;
    double y = 0.0;
    double rgb[3];
    // The order matters: x and y hold base coordinates only once the first call has succeeded.
    if (!pointBaseSousEcran(p, &x, &y) || !moyenneBoite(*rendus_->base(), x, y, rgb)) return;
    const engine::ops::WhiteBalanceSliders wb =
        balancePourNeutre(rgb, rendus_->base()->colorState, effectiveRenderParams());
    if (!wb.found) {
        rendus_->messageRendu() = tr("Zone illisible pour la balance des blancs (noire ou écrêtée\u00a0?)");
        update();
        return;
    }
    session_.params().temperature = wb.temperature;
    session_.params().tint = wb.tint;
    syncSlidersFromParams();
    scheduleRender();
    // One discrete change: nothing to wait for before its render.
    rendus_->lancerApercuEnAttente();
    session_.noterBalanceMesuree();
    onParamsCommitted(tr("Balance des blancs"));
    update();
}

}  // namespace vantorel

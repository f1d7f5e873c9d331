// The automatic white balance of the open photo, the Kelvin read-out beside
// the Temperature slider, and the colour tracks of the hue sliders.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QPushButton>

#include <cmath>

#include "engine/compute/image_f32.h"
#include "engine/render/pipeline.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"
#include "ui/develop/tools/outil_balance_blancs.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

// The running automatic white balance and the generations it was started under.
class EtatBalanceAuto : public QObject {
public:
    // Runs the automatic white balance as a background task and keeps the Kelvin field in step
    // with the temperature slider. A launch records the session's two generation counters in a
    // small state object owned by the view; the callback restores the button first, then applies
    // the result only if both counters still match. The Kelvin field is rebuilt from the anchor
    // and the current slider position, with its signals blocked. A separate helper computes the
    // gradient of a saturation track for a given hue.
    explicit EtatBalanceAuto(QObject* parent) : QObject(parent), tache(this) {}
    taches::DerniereTache tache;
    bool enCours = false;
    quint64 photoGen = 0;
    quint64 generationRelue = 0;
};

EtatBalanceAuto& DevelopView::etatBalanceAuto() {
    // Created on first use; the view is its QObject parent and so deletes it.
    if (balanceAuto_ == nullptr) balanceAuto_ = new EtatBalanceAuto(this);
    return *balanceAuto_;
}

// Reads the pointer directly, so asking the question does not create the state.
bool DevelopView::balanceAutoEnCoursPourTest() const { return balanceAuto_ != nullptr && balanceAuto_->enCours; }

void DevelopView::autoWhiteBalance() {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    // A black and white development refuses the automatic balance, as does a view with no photo or
    // no base.
    if (!session_.photo() || !base || session_.params().bwEnabled) return;
    EtatBalanceAuto& e = etatBalanceAuto();
    marquerBoutonCalcul(panneau_->balance.autoBlancs, true);
    rendus_->messageRendu() = tr("Balance des blancs auto…");
    update();
    // Both generations are taken before the launch, since the callback compares them with the
    // session's values at that later moment.
    e.photoGen = session_.photoGen();
    e.generationRelue = session_.generationAuto();
    e.enCours = true;
    // The task holds the base: the view may replace its own meanwhile. The
    // grey world works on the base's own linear sRGB (render version 1 keeps it).
    e.tache.lancer(
        [base](const CancelToken&) {
            engine::DevelopParams sansConversion;
            sansConversion.renderVersion = 1;
            // An exception is turned into a default-built result, so the callback still has a
            // value to receive and can take the button out of its busy state.
            try {
                return engine::ops::autoWhiteBalance(engine::toFloat(*base, sansConversion));
            } catch (const std::exception&) {
                return engine::ops::WhiteBalanceSliders{};
            }
        },
        [this](const engine::ops::WhiteBalanceSliders& wb) { onAutoWhiteBalanceReady(wb); });
}

// The busy flag, the button and the message are reset before the result is judged, so a failed or
// outdated computation also leaves the interface idle.
void DevelopView::onAutoWhiteBalanceReady(const engine::ops::WhiteBalanceSliders& wb) {
    EtatBalanceAuto& e = etatBalanceAuto();
    e.enCours = false;
    marquerBoutonCalcul(panneau_->balance.autoBlancs, false);
    majEtatNoirEtBlanc();
    rendus_->messageRendu().clear();
    // With a launch at photo generation 7 and a session now at 8, the values belong to another
    // state and are dropped; a change of generationAuto() discards them in the same way.
    if (wb.found && session_.photo() && e.photoGen == session_.photoGen() &&
        e.generationRelue == session_.generationAuto()) {
        session_.params().temperature = wb.temperature;
        session_.params().tint = wb.tint;
        syncSlidersFromParams();
        scheduleRender();
        session_.noterBalanceMesuree();
        onParamsCommitted(tr("Balance des blancs"));
    }
    update();
}

void DevelopView::updateKelvinDisplay() {
    QDoubleSpinBox* champ = panneau_ ? panneau_->balance.champKelvins : nullptr;
    if (champ == nullptr) return;
    // setRange and setValue can both emit valueChanged; blocking keeps this refresh from reaching
    // the field's listeners as if it were an entry. The earlier blocking state is put back at the
    // end.
    const bool bloque = champ->blockSignals(true);
    const engine::wb::TemperatureAnchor& ancre = balanceBlancs_->ancre();
    const QString nbsp = theme::kNbsp;
    if (session_.photo() && ancre.valid) {
        champ->setEnabled(true);
        // Cleared because a spin box shows its special text at its minimum, which is a real
        // temperature here.
        champ->setSpecialValueText(QString());
        // The range is set before the value, because the spin box clamps to it. Rounding outwards
        // keeps the limits reachable: 2000.4 to 11999.6 gives 2000 to 12000.
        champ->setRange(std::floor(engine::wb::kelvinsMinForAnchor(ancre)),
                        std::ceil(engine::wb::kelvinsMaxForAnchor(ancre)));
        // The slider row's own value comes first; the session parameter serves when the panel has
        // no such row.
        const double t = panneau_->ligne("temperature") != nullptr ? panneau_->ligne("temperature")->value()
                                                          : session_.params().temperature;
        champ->setValue(std::round(engine::wb::kelvinsForSlider(ancre, t)));
        champ->setPrefix(ancre.estimated ? QStringLiteral("≈ ") : QString());
        const QString k = QLocale().toString(qlonglong(std::round(ancre.kelvins)));
        champ->setToolTip(ancre.estimated
                              ? tr("La température est estimée d'après l'image%1: ≈ %2 K avec le curseur à zéro.")
                                    .arg(nbsp, k)
                              : tr("La balance du boîtier indique%1: %2 K à la prise de vue.").arg(nbsp, k));
    } else {
        champ->setEnabled(false);
        champ->setPrefix(QString());
        // With the range reduced to 0..0, the value sits at the minimum and the field shows the
        // dash instead of a number.
        champ->setSpecialValueText(QStringLiteral("-"));
        champ->setRange(0, 0);
        champ->setValue(0);
        if (!session_.photo())
            champ->setToolTip(tr("Température en kelvins%1: aucune photo ouverte").arg(nbsp));
        else if (balanceBlancs_->estimationEnCours())
            champ->setToolTip(tr("Température en kelvins%1: calcul en cours…").arg(nbsp));
        else
            champ->setToolTip(
                tr("La température en kelvins est indisponible ici%1; le curseur Température reste utilisable.")
                    .arg(nbsp));
    }
    champ->blockSignals(bloque);
}

QGradientStops DevelopView::degradeSaturationTeinte(double teinteDegres) {
    // The remainder keeps the sign of the angle, hence the correction below: 370 gives 10, and -30
    // gives 330.
    int h = int(std::lround(teinteDegres)) % 360;
    if (h < 0) h += 360;
    // Adding or subtracting half a turn keeps the result within 0..359: 30 gives 210, 330 gives
    // 150. The track runs from this opposite hue through grey to the hue itself.
    const int complement = h < 180 ? h + 180 : h - 180;
    return {{0.0, QColor::fromHsl(complement, 170, 118, 255)},
            {0.5, QColor::fromHsl(h, 0, 118, 255)},
            {1.0, QColor::fromHsl(h, 170, 118, 255)}};
}

}  // namespace vantorel

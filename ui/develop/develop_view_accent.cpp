// The one-gesture accent: its slider's set-up and the analysis that gives it
// the automatic base's exposure and white balance, once per settings record.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_auto_etat.h"
#include "ui/develop/render_scheduler.h"

#include <exception>

#include "auto/edition_auto.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// A null slider is accepted and leaves nothing connected. Otherwise the slider gets its object
// name and tooltip, and its value changes become the trigger for lancerAnalyseAccent().
void DevelopView::configurerCurseurAccent(SliderRow* curseur) {
    if (curseur == nullptr) return;
    curseur->setObjectName(QStringLiteral("accentRow"));
    curseur->setToolTip(
        tr("Améliore la photo d'un seul geste%1: exposition, balance, tons et couleurs.").arg(theme::kNbsp));
    // Three conditions must hold before an analysis starts: a value above 0, no control
    // synchronisation under way, and a record without accent values yet. Loading settings into the
    // controls therefore does not launch work.
    connect(curseur, &SliderRow::valueChanged, this, [this](double valeur) {
        if (valeur > 0 && !synchronisationControles_ && !session_.params().accent.analyse) lancerAnalyseAccent();
    });
}

// Reads the pointer directly, so a view whose autoVue_ is still null simply answers false.
bool DevelopView::analyseAccentEnCours() const { return autoVue_ != nullptr && autoVue_->analyseAccentEnCours; }

void DevelopView::lancerAnalyseAccent() {
    if (!session_.photo()) return;
    EtatAutoVue& e = etatAutoVue();
    // A drag sends many values: the first one launches the task and the following ones stop here.
    // A failure is remembered by generation, so if generation 7 failed it is refused again, while
    // generation 8 may try.
    if (e.analyseAccentEnCours || e.echecAnalyseAccent == session_.photoGen()) return;
    e.analyseAccentEnCours = true;
    e.generationAnalyseAccent = session_.photoGen();
    const PhotoRecord& photo = *session_.photo();
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    const double focale = photo.focal_len;
    autoedit::StyleProfile profil = profilStyleCourant();
    profil.baseSeule = true;
    // The first lambda captures copies and the worker, not the view. Only the second one uses
    // this, to hand over the result.
    e.tacheAccent.lancer(
        [ouvrier = ouvrierAutoInstalle(), chemin, iso, focale, profil](const CancelToken&) {
            ResultatAnalyseAccent r;
            engine::DevelopParams reglages;
            // An exception gives the same result as a false return, so onAnalyseAccentPrete() has
            // a single failure path.
            try {
                if (ouvrier->baseForPhoto(chemin, iso, focale, profil, &reglages, nullptr)) {
                    r.ok = true;
                    r.exposition = reglages.exposure;
                    r.temperature = reglages.temperature;
                    r.teinte = reglages.tint;
                }
            } catch (const std::exception&) {
                r.ok = false;
            }
            return r;
        },
        [this](const ResultatAnalyseAccent& r) { onAnalyseAccentPrete(r); });
}

void DevelopView::onAnalyseAccentPrete(const ResultatAnalyseAccent& r) {
    EtatAutoVue& e = etatAutoVue();
    // Cleared before the stale test: if a result for a former photo returned with the flag still
    // set, lancerAnalyseAccent() would refuse every later request.
    e.analyseAccentEnCours = false;
    // A result launched at generation 7 is dropped when the session is at 8, and it does not mark
    // 8 as failed either.
    if (!session_.photo() || e.generationAnalyseAccent != session_.photoGen()) return;
    if (!r.ok) {
        // Not retried for this photo; the amount stays without effect.
        e.echecAnalyseAccent = session_.photoGen();
        return;
    }
    auto& accent = session_.params().accent;
    // Setting this flag is what stops the slider from launching the analysis again for this
    // record.
    accent.analyse = true;
    accent.exposition = r.exposition;
    accent.temperature = r.temperature;
    accent.teinte = r.teinte;
    scheduleRender();
    // The slider may have gone back to 0 during the analysis. The values are then kept in the
    // record, but no accent step is committed.
    if (accent.intensite > 0) onParamsCommitted(tr("Accent"));
}

}  // namespace vantorel

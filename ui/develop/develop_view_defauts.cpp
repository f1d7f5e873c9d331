// The defects view's source and its launch: the displayed image, or the
// full-resolution one when zoomed in, keyed so that the same input is never
// computed twice; the map itself is computed off the interface thread.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/render_scheduler.h"

#include <bit>

#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

namespace {

// Folds the bits of a double into the key.
void melanger(quint64& graine, double valeur) {
    const quint64 v = std::bit_cast<quint64>(valeur);
    graine ^= v + 0x9e3779b97f4a7c15ULL + (graine << 6) + (graine >> 2);
}

}  // namespace

QImage DevelopView::defectsSource(bool* pleineResolution, quint64* cle) const {
    const bool zoome = toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0;
    bool pleine = false;
    QImage source = rendus_->image();
    if (zoome && !recadrage_->actif() && toile_.pleineResValide() && !toile_.pleineRes().isNull() && !montreAvant()) {
        source = toile_.pleineRes();
        pleine = true;
    }
    if (pleineResolution != nullptr) *pleineResolution = pleine;
    if (cle != nullptr) {
        quint64 graine = 0x2545f4914f6cdd1dULL;
        melanger(graine, double(rendus_->revisions().affichee));
        melanger(graine, pleine ? 1.0 : 0.0);
        melanger(graine, double(source.width()));
        melanger(graine, double(source.height()));
        melanger(graine, double(calques_->seuilDefauts()));
        *cle = graine;
    }
    return source;
}

void DevelopView::launchDefectsView() {
    if (!calques_->defautsActifs()) {
        calques_->demanderDefauts(0);
        return;
    }
    quint64 cle = 0;
    const QImage source = defectsSource(nullptr, &cle);
    if (source.isNull()) return;
    const qint64 k = qint64(cle);
    const bool enCours = calques_->cleDefautsDemandes() != calques_->cleDefautsAffiches();
    if (k == calques_->cleDefautsAffiches() && !toile_.masqueDefauts().isNull()) return;
    if (k == calques_->cleDefautsDemandes() && enCours) return;
    calques_->demanderDefauts(k);
    calques_->lancerCarteDefauts(source);
}

}  // namespace vantorel

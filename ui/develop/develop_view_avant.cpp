// Before/after comparison: the view's side of the tool (its display switches,
// which move the loading zone) and the forwarders the window calls.

#include "ui/develop/develop_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

void DevelopView::copyCurrentToBefore() { avantApres_->copierCourant(); }

void DevelopView::swapBeforeAfter() { avantApres_->permuter(); }

void DevelopView::setReferencePhoto(const PhotoRecord& record) { avantApres_->poserReference(record); }

void DevelopView::basculerAvantApres() {
    if (!avantApres_->basculer()) return;
    rendus_->messageRendu().clear();
    toile_.poserDernierStatutRelaye(QString());
    majZoneChargement();
    update();
}

void DevelopView::setBeforeSplit(Split s) {
    rendus_->messageRendu() = avantApres_->choisirCoteACote(s, zoomActive());
    majZoneChargement();
    update();
}

}  // namespace vantorel

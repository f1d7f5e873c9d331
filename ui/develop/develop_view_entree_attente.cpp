// The switches behind the before/after and clipping keys, in their plainest
// form: the comparison and the clipping overlay define the full operations
// (messages, renders of the before image, the overlay's computation).

#include "ui/develop/develop_view.h"

namespace vantorel {

void DevelopView::basculerAvantApres() {
    avantApresActif_ = !avantApresActif_;
    update();
}

void DevelopView::setBeforeSplit(Split mode) {
    modeAvantApres_ = mode;
    update();
}

void DevelopView::toggleClipping() {
    ecretageActif_ = !ecretageActif_;
    update();
}

}  // namespace vantorel

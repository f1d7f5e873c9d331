// The develop view's side of the "preuve A" diagnostic.

#include "ui/develop/develop_view.h"

#include <cstdio>

#include "ui/develop/taches_auto.h"

namespace vantorel {

void DevelopView::verifierPreuveA() {
    const std::shared_ptr<Catalog>& catalogue = session_.catalog();
    if (!session_.photo() || !catalogue) return;
    ecrirePreuveA(*catalogue, session_.photo()->id, stderr);
}

}  // namespace vantorel

// The Auto tool of the view, made on first use with its links, and the
// automatic edits the window starts.

#include "ui/develop/develop_view.h"

#include "ui/develop/tools/auto/outil_auto.h"

namespace vantorel {

// Makes the automatic-edit tool at the first call and passes the view's requests on to it. The
// tool borrows the session, the renders and the canvas, reaches the view through the callbacks of
// Liens and answers by signals; later calls return the same object, already linked.
OutilAuto& DevelopView::automatique() const {
    if (automatique_ != nullptr) return *automatique_;
    auto* vue = const_cast<DevelopView*>(this);
    automatique_ = new OutilAuto(ContexteOutil{vue->session_, rendus_.get(), &vue->toile_}, vue);
    OutilAuto::Liens l;
    // The sliders take the new settings and are then read back, so the settings end up as the
    // sliders hold them.
    l.reglagesRemplaces = [vue] {
        vue->syncSlidersFromParams();
        vue->collectParamsFromSliders();
    };
    l.synchronisation = [vue] { return vue->synchronisationControles_; };
    l.hote = [vue]() -> QWidget* { return vue; };
    l.infobulleBase = [vue] { vue->rafraichirInfobulleBase(); };
    automatique_->poserLiens(std::move(l));
    connect(automatique_, &OutilAuto::messageModeAuto, vue, &DevelopView::messageModeAuto);
    connect(automatique_, &OutilAuto::referenceAutoCalee, vue, &DevelopView::referenceAutoCalee);
    connect(automatique_, &OutilAuto::renduDemande, vue, &DevelopView::scheduleRender);
    connect(automatique_, &OutilAuto::repeindre, vue, qOverload<>(&QWidget::update));
    return *automatique_;
}

void DevelopView::baseAutomatique() { automatique().baseAutomatique(); }
void DevelopView::appliquerModeAuto() { automatique().appliquerModeAuto(); }
void DevelopView::appliquerAuto() { automatique().appliquerAuto(); }
void DevelopView::calerAutoSurPhoto() { automatique().calerAutoSurPhoto(); }
// The three state queries answer false before first use instead of creating the tool.
bool DevelopView::modeAutoEnCours() const { return automatique_ != nullptr && automatique_->modeAutoEnCours(); }
bool DevelopView::autoEnCours() const { return automatique_ != nullptr && automatique_->autoEnCours(); }
bool DevelopView::calageAutoEnCours() const { return automatique_ != nullptr && automatique_->calageEnCours(); }

}  // namespace vantorel

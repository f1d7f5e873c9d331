/*
 * Raises a widget's minimum height to its size hint, once at registration and again through a
 * queued call after events that may change the hint. The guard remembers its own last value to
 * tell it from a minimum set by the owner.
 */
#include "ui/shell/widgets/hauteur_contenu.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace vantorel {

namespace theme {

GardeHauteurDuContenu::GardeHauteurDuContenu(QWidget* widget) : QObject(widget), widget_(widget) {}

bool GardeHauteurDuContenu::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet != widget_.data() || enAttente_) return false;
    switch (evenement->type()) {
    case QEvent::Show:
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        enAttente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                enAttente_ = false;
                ajuster();
            },
            Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void GardeHauteurDuContenu::ajuster() {
    if (widget_.isNull()) return;
    const int actuel = widget_->minimumHeight();
    // With an owner's minimum of 20 and a hint of 32, 32 is applied and base_ stays 20; if the
    // hint drops to 24, the minimum can follow down to 24.
    if (actuel != derniere_) base_ = actuel;
    const int voulu = std::max(widget_->sizeHint().height(), base_);
    derniere_ = voulu;
    if (voulu > 0 && voulu != actuel) widget_->setMinimumHeight(voulu);
}

} // namespace theme

void suivreHauteurDuContenu(QWidget* widget) {
    if (widget == nullptr) return;
    if (widget->property("arlHauteurDuContenu").toBool()) return;
    widget->setProperty("arlHauteurDuContenu", true);
    auto* garde = new theme::GardeHauteurDuContenu(widget);
    widget->installEventFilter(garde);
    garde->ajuster();
}

} // namespace vantorel

#include "ui/shell/widgets/feuille_sans_parcours.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QStyle>
#include <QWidget>

#include <utility>

// QWidget::setStyleSheet re-polishes the whole subtree when the widget or one
// of its descendants carries the private polish mark; nothing public stores
// a sheet alone.
#include <QtWidgets/private/qwidget_p.h>

namespace vantorel::theme::detail {

bool feuilleParcourraitDescendants(const QWidget* widget) {
    return widget != nullptr && !widget->styleSheet().isEmpty() && widget->testAttribute(Qt::WA_WState_Polished) &&
           widget->style()->inherits("QStyleSheetStyle");
}

void poserFeuilleSansParcours(QWidget* widget, const QString& feuille) {
    // Qt walks the subtree when the widget or any descendant carries the mark.
    const QList<QWidget*> enfants = widget->findChildren<QWidget*>();
    QList<std::pair<QWidgetPrivate*, const QMetaObject*>> marques;
    marques.reserve(enfants.size() + 1);
    const auto retirer = [&marques](QWidget* w) {
        QWidgetPrivate* d = QWidgetPrivate::get(w);
        marques.append({d, d->polished});
        d->polished = nullptr;
    };
    retirer(widget);
    for (QWidget* enfant : enfants) retirer(enfant);
    widget->setStyleSheet(feuille);
    for (const auto& [d, poli] : marques) d->polished = poli;
    // Unpolishing drops the widget's rules and its parsed sheet, which the
    // descendants' rules are computed from; polishing computes them again.
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    QEvent changement(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changement);
    widget->update();
}

} // namespace vantorel::theme::detail

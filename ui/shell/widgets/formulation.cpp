/*
 * Gives a widget its help text as tooltip and accessible description, and shows the tooltip when
 * the keyboard brings the focus. One FiltreFocus, owned by the application, serves all the widgets
 * registered through poserAideWidget.
 */
#include "ui/shell/widgets/formulation.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace vantorel {

void poserAideWidget(QWidget* widget, const QString& texte) {
    if (widget == nullptr) return;
    widget->setToolTip(texte);
    widget->setAccessibleDescription(texte);
    // Tested after the texts are set, so a repeated call changes the help without installing the
    // filter again.
    if (widget->property("aideSurvol").toBool()) return;
    static QPointer<aide::detail::FiltreFocus> filtre;
    // The QPointer turns null when the application deletes the filter, so a later call creates a
    // new one.
    if (filtre.isNull()) filtre = new aide::detail::FiltreFocus(QCoreApplication::instance());
    widget->installEventFilter(filtre);
    widget->setProperty("aideSurvol", true);
}

namespace aide::detail {

bool FiltreFocus::eventFilter(QObject* objet, QEvent* e) {
    if (!objet->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objet);
    if (e->type() == QEvent::FocusIn) {
        const Qt::FocusReason raison = static_cast<QFocusEvent*>(e)->reason();
        if ((raison == Qt::TabFocusReason || raison == Qt::BacktabFocusReason) && !w->toolTip().isEmpty()) {
            // Shown once the focus change is over: the tooltip closes itself on
            // the focus events that still follow this one.
            QTimer::singleShot(0, w, [w] {
                // Checked again because the focus may have moved or the text been cleared before
                // the timer fired.
                if (w->hasFocus() && !w->toolTip().isEmpty())
                    QToolTip::showText(w->mapToGlobal(w->rect().bottomLeft()), w->toolTip(), w);
            });
        }
    } else if (e->type() == QEvent::FocusOut) {
        QToolTip::hideText();
    }
    return false;
}

} // namespace aide::detail

} // namespace vantorel

#include "moc_formulation.cpp"

#pragma once
// Wording helpers: the counts and agreements of metadata/formulation_comptes.h
// (Qt Core only, offered here to the widgets too) and the help text of a
// widget for the mouse, the keyboard and assistive technologies. Interface
// thread.

#include <QObject>
#include <QString>

#include "metadata/formulation_comptes.h"

class QWidget;

namespace vantorel {

// Tooltip and accessible description; the keyboard-focus help filter is
// installed once per widget. A null widget is ignored.
void poserAideWidget(QWidget* widget, const QString& texte);

namespace aide::detail {

// Shows a widget's tooltip below its bottom-left corner when Tab or Shift+Tab
// brings the focus to it; hides any tooltip when it loses the focus.
class FiltreFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
};

} // namespace aide::detail

} // namespace vantorel

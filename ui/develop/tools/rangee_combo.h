#pragma once
// A panel row of a label and a combo box, shared by the sections.

class QComboBox;
class QString;
class QWidget;

namespace vantorel {

// A label and `combo` (stretch 1) on one row without margins; the row takes
// the combo as its child.
QWidget* rangeeLibelleCombo(const QString& libelle, QComboBox* combo, QWidget* parent);

}  // namespace vantorel

#include "ui/develop/tools/rangee_combo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace vantorel {

QWidget* rangeeLibelleCombo(const QString& libelle, QComboBox* combo, QWidget* parent) {
    auto* rangee = new QWidget(parent);
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(libelle, rangee));
    combo->setParent(rangee);
    l->addWidget(combo, 1);
    return rangee;
}

}  // namespace vantorel

#pragma once
// The controls of one set of automatic-crop settings: frame format, custom
// proportions, orientation, eye placement, margin around faces, least area
// kept and the two switches. Keeps no settings of its own: shows a record and
// emits the edited record on every user change. Interface thread only.

#include <QWidget>

#include "auto/recadrage_auto.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace vantorel {

class ReglagesRecadrageWidget : public QWidget {
    Q_OBJECT

public:
    ReglagesRecadrageWidget(const recadrageauto::Reglages& initial, QWidget* parent);

    // Shows a record without emitting modifie.
    void poserReglages(const recadrageauto::Reglages& reglages);
    // The record the controls show, from the defaults.
    recadrageauto::Reglages reglages() const;
    // The proportions follow the custom format, the eye height the fixed mode.
    void majVisibilite();
    // Emits modifie(reglages()) unless a record is being shown.
    void signaler();

signals:
    void modifie(const recadrageauto::Reglages& reglages);

private:
    bool enChargement = false;
    QComboBox* format = nullptr;
    QWidget* rangeeProportions = nullptr;
    QLabel* libelleProportions = nullptr;
    QDoubleSpinBox* persoL = nullptr;
    QDoubleSpinBox* persoH = nullptr;
    QComboBox* orientation = nullptr;
    QComboBox* modeYeux = nullptr;
    QLabel* libelleYeux = nullptr;
    QSpinBox* yeux = nullptr;
    QSpinBox* marge = nullptr;
    QSpinBox* surface = nullptr;
    QCheckBox* redresser = nullptr;
    QCheckBox* garder = nullptr;
};

// A share shown as a whole percent, halves away from zero; read back over 100.
int versPourcent(double part);

}  // namespace vantorel

#pragma once
// What the develop view keeps for the flat field: the dialog's widgets, the
// memorised reference frame with its dust, and the fit in progress. UI thread.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

#include "ui/develop/develop_view.h"

class QDialog;
class QLabel;
class QPushButton;

namespace vantorel {

class EtatLcc : public QObject {
public:
    explicit EtatLcc(QObject* parent) : QObject(parent) {}

    // ---- The dialog (null until built)
    QPointer<QDialog> dialogue;
    QPointer<QLabel> etat;
    QPointer<QPushButton> memoriser;
    QPointer<QPushButton> appliquer;
    QPointer<QPushButton> poussieres;
    QPointer<QPushButton> retirer;

    // ---- The memorised frame: its correction (refName the reference photo's
    // file name) and its dust spots, strongest first.
    std::optional<engine::LccCorrection> cadre;
    std::vector<engine::ops::PoussiereLcc> poussieresCadre;

    // ---- The fit: at most one at a time.
    bool ajustementEnCours = false;
    QFutureWatcher<DevelopView::LccFitResult> surveillant;
};

}  // namespace vantorel

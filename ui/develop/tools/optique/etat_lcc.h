#pragma once
// The flat field's state: the dialog's widgets, the memorised reference
// frame with its dust, and the fit in progress. UI thread.

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/ops/geometry/flat_field.h"

class QDialog;
class QLabel;
class QPushButton;

namespace vantorel {

// What the reference-frame fit gives back.
struct ResultatAjustementLcc {
    bool ok = false;
    QString erreur;
    engine::LccCorrection correction;
    std::vector<engine::ops::PoussiereLcc> poussieres;
    QString nomFichier;
};

struct EtatLcc {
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
};

}  // namespace vantorel

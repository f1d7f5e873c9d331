#pragma once
// Small pieces shared by the AI tools of the develop view: the bar that waits
// for a model under a tool's status label, the status line of a running
// analysis, the float plane the models read, and the small pipette button.
// Interface thread, except planDepuisImage (any thread).

#include <QString>

#include "ai/image_tools.h"

class QImage;
class QLabel;
class QPushButton;

namespace vantorel {

class BarreChargement;

// The bar's text for a bar of that object name: the model it waits for, and
// loading (models prepared) or first-use preparation wording.
QString texteBarrePreparation(const QString& nomObjet);

// A hidden preparation bar (18 px) inserted right after `label` in the box
// layout of its parent, named `nomObjet`; each start rewords it and sets its
// expected wait (10 s prepared, 90 s otherwise). Null when the label is null,
// has no parent, or does not sit in its parent's box layout.
BarreChargement* barrePreparationModeleSous(QLabel* label, const QString& nomObjet);

// The status line of a running analysis: while waiting for a model (after
// the first second) the model's state alone, else "<label>… <n> s" with the
// step text when not waiting and not empty, the default label otherwise.
QString texteAttenteModele(bool attenteModele, const QString& etape, const QString& defaut, int secondes);

// The picture as an RGB plane of floats in [0, 1], rows from the top; a null
// picture gives an empty plane.
ai::PlanF32 planDepuisImage(const QImage& image);

// Dresses a small checkable pipette button (18 x 18, eyedropper icon, the
// accent behind it when checked) with `texte` as tooltip and accessible
// name. Null ignored.
void poserPetitePipette(QPushButton* bouton, const QString& texte);

}  // namespace vantorel

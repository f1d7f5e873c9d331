#pragma once
// The gradient proof scenarios of ARL_PREUVE_DEGRADE_TIRAGE on the develop
// view: the masks page's buttons and the canvas gestures replayed, each
// state printed on standard error. UI thread.

#include <QByteArray>
#include <QPointF>
#include <QString>

namespace vantorel {

class DevelopView;

// Runs the environment's scenario once for the open photo, where the
// window's write hooks may act; says once a process why not otherwise.
void lancerPreuveDegrade(DevelopView& vue);
// The scenario `scenario` now ("tirer", "radial-echap", "add-linear-tirer"...).
void preuveTirageDegrade(DevelopView& vue, const QString& scenario);
void preuveComposanteDegrade(DevelopView& vue, const QString& scenario);
void preuveReposeLineaire(DevelopView& vue, const QByteArray& etiquette, const QPointF& point, double deplacement);

// Runs lancerPreuveDegrade each time the view shows a photo's first refined render.
void brancherPreuveDegrade(DevelopView& vue);

}  // namespace vantorel

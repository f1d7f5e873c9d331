#pragma once
// The Auto panel's two style sheets, built from the current theme tokens:
// the panel's ("autoPanneau") and the review bar's ("autoRevueBibliotheque").
// Interface thread only.

#include <QString>

namespace vantorel {

// The glass appearance of the panel: floating glass on (studio dark theme,
// glass mode, not opaque).
bool styleVerreActif();
QString feuillePanneauAuto();
QString feuilleRevueAuto();

}  // namespace vantorel

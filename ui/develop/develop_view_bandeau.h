#pragma once
// Texts of the dynamic previews (the reduced proxy copies that stand in for
// a missing original) and the colour-to-style-sheet helper that views share.
// Interface thread only.

#include <QColor>
#include <QString>
#include <QtGlobal>

namespace vantorel {

// "rgb(r,g,b)" for an opaque colour, else "rgba(r,g,b,a)" with a in 0-255.
QString couleurCss(const QColor& couleur);

// One-line description of the photo's proxy in the active proxy store; an
// empty text for a negative id or without active store.
QString texteApercuDynamique(qint64 photoId);

// The description of a proxy of largeur x hauteur pixels built at
// `construitLe` (ISO 8601, UTC), in the default locale.
QString texteApercuDynamique(int largeur, int hauteur, const QString& construitLe);

// The banner's style sheet for the current theme and glass mode.
QString styleBandeauApercuDynamique();

}  // namespace vantorel

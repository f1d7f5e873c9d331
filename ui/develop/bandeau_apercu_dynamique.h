#pragma once
// The banner over a photo developed on its dynamic preview (the reduced
// proxy copy that stands in for a missing original), the proxy texts and the
// colour-to-style-sheet helper that views share. Interface thread only.

#include <QColor>
#include <QString>
#include <QtGlobal>

class QLabel;
class QWidget;

namespace vantorel {

class DevelopSession;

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

// The banner "bandeauApercuDynamique", hidden, a child of `parent`.
QLabel* creerBandeauApercuDynamique(QWidget* parent);

// Under `vue`: shows the banner while the session's photo is developed on its
// dynamic preview once a base is decoded (`baseDecodee`), and writes the proxy
// description into "apercuDynamiqueEtat". True when the banner is shown.
bool majBandeauApercuDynamique(QWidget* vue, const DevelopSession& session, bool baseDecodee);

// The shown banner (null: nothing) at its size, centred near the top of the
// image zone `zone`, over its siblings.
void placerBandeauApercuDynamique(QWidget* bandeau, const QRect& zone);

}  // namespace vantorel

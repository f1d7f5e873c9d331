#pragma once
// Colours of the colour labels for the current theme, wherever labels are
// drawn. Interface thread (reads the theme globals at call time).

#include <QColor>
#include <QString>

namespace vantorel {

// "red", "yellow", "green", "blue" or "purple" (compared with case) in the
// variant of the current theme; any other key, the empty one included, gives
// the theme's secondary text colour (token txtdim).
QColor couleurEtiquette(const QString& cle);

}  // namespace vantorel

#pragma once
// Shown names and icons of the colour-grading palette schemes: each icon
// draws its harmony on a small colour circle (0 deg at the top, clockwise).
// Interface thread; icons follow the theme in force when they are made.

#include "engine/ops/tone_color/palette.h"

#include <QIcon>
#include <QString>

namespace vantorel {

// The translated name of schemes 0..8; a null string for any other value.
QString nomSchemaPalette(engine::SchemaPalette schema);
// 20 x 20 and 40 x 40 pictures of the scheme (the ring alone outside 0..8).
QIcon iconeSchemaPalette(engine::SchemaPalette schema);

}  // namespace vantorel

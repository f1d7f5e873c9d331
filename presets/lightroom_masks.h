#pragma once
// Lightroom's local corrections as local masks of the develop settings: the
// local sliders, the orientation of stored points, and the AI planes that
// are computed on the photo after the translation (lireMasquesLightroom
// itself is declared with the settings tree, camera_raw_tree.h). Pure
// functions of their arguments; any thread, several at once.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/local_mask.h"
#include "engine/model/raster_mask.h"
#include "presets/camera_raw_tree.h"
#include "presets/masque_ia_a_calculer.h"

namespace vantorel::lrcat {

// The mask adjustments of one correction node, from its local sliders
// (LocalExposure2012 x 4 EV, LocalContrast2012 x 100...; of two keys with one
// target the first of the table that reads wins), exposure limited to -4..4,
// the others to -100..100. When ignores is not null, appends the key of every
// leaf field starting with "Local" that holds a number other than its neutral
// value (100 for LocalCurveRefineSaturation, else 0) and has no target, in
// field order, repeats included.
engine::LocalMask::Adjust reglagesLocaux(const NoeudCrs& correction, std::vector<std::string>* ignores);

// True when the key is a local slider that the masks carry (exposure,
// contrast, highlights, shadows, clarity, temperature or saturation).
bool estCurseurLocalRepris(const std::string& cle);

// Maps a point stored in the image's own frame (fractions of width and
// height) to the frame the EXIF orientation displays; 1 and any value
// outside 2..8 leave it as it is.
void orienterPoint(int orientation, double* x, double* y);

// The mask of a depth range on a depth plane (width x height floats, rows
// from the top): weight 1 from bas to haut, smoothstep edges fondu wide on
// both sides (fondu 0 or less: a hard band, both limits included), reduced to
// at most 1024 pixels a side. Empty for a null plane or a size below 1.
engine::ops::RasterMaskData planDePlageProfondeur(const float* profondeur, int largeur, int hauteur, double bas,
                                                   double haut, double fondu);

// Stores plan into the raster component the entry names, in mask offset +
// entry.masque of *reglages. False, *reglages untouched, for a null pointer,
// a plane whose data is not exactly width x height bytes (or a size below
// 1), an index out of range, a component that is not a raster or one already
// filled.
bool rangerPlanIA(engine::DevelopParams* reglages, std::size_t decalage, const MasqueIAACalculer& entree,
                  engine::ops::RasterMaskData plan);

}  // namespace vantorel::lrcat

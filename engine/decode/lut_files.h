#pragma once
// Text codecs of 3D colour look-up table files: .cube and .3dl readers and
// the .cube writer. They work on text already in memory and open no file.
// Pure functions; any thread, several at once.

#include <string>

#include "engine/model/clut3d.h"

namespace vantorel::engine::ops {

// Reads a .cube text (LUT_3D_SIZE 2..128, TITLE ignored, domain [0, 1] only,
// rows red fastest, values kept as written). On failure returns the empty
// record and, when error is not null, replaces *error with the French message
// of the first fault (line numbers count every line from 1); on success
// *error is left alone. Any bytes are accepted: bad content never throws.
Clut3D parseCubeLut(const std::string& text, std::string* error);

// Reads a .3dl text: an input mesh line of 2..65 values (its spacing is not
// used), then n^3 rows of three non-negative numbers, blue fastest. The
// "3DMESH" / "Mesh <in bits> <out bits>" header of grading systems is
// accepted: the size is then 2^in + 1, the mesh line may be left out and
// keyword lines after the complete table ("LUT8", "gamma 1.0") are ignored.
// Values are divided by the table's largest value (with the header, by the
// larger of it and 2^out - 1), so the record lies in [0, 1]. Failure as for
// parseCubeLut.
Clut3D parse3dlLut(const std::string& text, std::string* error);

// The .cube text of a record: the size line, then one "%.9g %.9g %.9g" line
// per whole triple in stored order (nine significant digits read back to the
// same floats). Never fails.
std::string ecrireCubeLut(const Clut3D& lut);

}  // namespace vantorel::engine::ops

#pragma once
// The headless render: one RAW photo with one preset (a preset file, a
// Camera Raw sidecar or a name in the user's store) into a 16-bit PNG,
// with a six-line report on success. Runs on the calling thread before any
// event loop; decoding and rendering use the engine's own pools.

#include <QString>

#include <ostream>

#include "app/options_programme.h"

namespace vantorel::demarrage {

// Exit codes: 0 rendered; 1 no output path, RAW missing or not a RAW,
// decode, render or PNG failure; 2 no preset or a preset that cannot be
// used; 3 the camera rendering of a version-13 render not placed; 6 the
// output check failed. Half size unless `full`; `ia` allows the learned
// stages. The PNG is written beside the output as "<out>.arl-tmp", read
// back, then renamed over it: on any failure nothing is left at `out` and
// a file already there is untouched. Messages on standard error, the report
// on standard output, with the program's switches.
int runRenderHeadless(const QString& photo, const QString& preset, const QString& out, bool full, bool ia);

// The same, writing to the given streams, with the given switches.
int runRenderHeadless(const QString& photo, const QString& preset, const QString& out, bool full, bool ia,
                      std::ostream& sortie, std::ostream& erreurs, const OptionsProgramme& options);

}  // namespace vantorel::demarrage

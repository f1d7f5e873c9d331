#pragma once
// Lightroom's user orientation carried over to our geometry settings: the
// turn and mirror that take the photo as the file shows it to the
// orientation the photographer chose in Lightroom. Pure; any thread.

#include <string>

#include "engine/model/geometry_groups.h"

namespace vantorel::lrcat {

struct CloudOrientationNote {
    std::string faithful;  // the transform applied; empty when none was needed
    std::string ignored;   // why the user orientation could not be carried over
};

// userOrientation and fileOrientation are EXIF values (1..8); the file's is
// the one already applied when the photo is shown. A userOrientation below
// 1 leaves everything as it is; a fileOrientation outside 1..8 leaves the
// settings and explains why in ignored. Positions are fractions 0..1.
CloudOrientationNote transferCloudOrientation(engine::GeometrySettings& g, int userOrientation,
                                              int fileOrientation);

}  // namespace vantorel::lrcat

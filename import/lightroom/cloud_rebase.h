#pragma once
// The base-render pass of the Lightroom cloud import: a photo that receives
// no Lightroom settings is brought to render version 9, unless its settings
// look like the faded preset, which is kept as it is. Pure; any thread.

#include <string>

namespace vantorel::lrcat {

struct CloudRebase {
    bool parsed = false;       // the stored settings could be read
    bool fadedPreset = false;  // saturation -12 and vibrance -10: left alone
    std::string json;          // the rebased settings; empty when nothing changes
};

// From the photo's stored develop settings ("" and "{}" are the defaults).
// Render versions below 8 drop the 0.3 EV exposure they were given by
// default; version 8 keeps it.
CloudRebase rebaseToRenderV9(const std::string& storedJson);

}  // namespace vantorel::lrcat

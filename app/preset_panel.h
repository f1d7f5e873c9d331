#pragma once
// Where the user's develop presets live, as the preset picker and every
// other opener of the preset store (start-up, automation) find them.

#include <QString>

namespace vantorel {

struct PresetPanel {
    // The writable application-data folder followed by "/presets" (no
    // trailing separator; not created here).
    static QString storeDir();
};

}  // namespace vantorel

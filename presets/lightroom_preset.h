#pragma once
// One develop preset in memory: name, group, settings and, for a preset
// converted from another editor, the report of what the conversion carried.

#include <string>
#include <vector>

#include "engine/model/develop_params.h"
#include "presets/masque_ia_a_calculer.h"

namespace vantorel::presets {

struct LightroomPreset {
    // Report entries: a foreign key alone, or the key, a blank and a reason in
    // parentheses ("SharpenEdgeMasking (valeur neutre)"). An approximation
    // that begins with "Look/Name (" and contains "non appliqué" names a look
    // the conversion could not apply.
    struct Report {
        std::vector<std::string> mapped;        // carried over faithfully
        std::vector<std::string> approximated;  // carried over approximately
        std::vector<std::string> ignored;       // not carried over
        bool operator==(const Report&) const = default;
    };

    std::string name;   // display name, UTF-8
    std::string group;  // group (folder), UTF-8; empty for none
    engine::DevelopParams params;
    Report report;
    // AI mask components of params still to compute; preset files never hold
    // them, so presets read from disk have none.
    std::vector<lrcat::MasqueIAACalculer> masquesIAACalculer;
};

}  // namespace vantorel::presets

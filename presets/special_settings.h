#pragma once
// The Camera Raw keys that cannot be copied into one setting on their own
// (white balance, process version, sharpening, lens, fringes, crop, module
// switches), applied once all attributes of a conversion are read.
// Reentrant; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/model/develop_params.h"
#include "presets/photo_context.h"
#include "presets/preset_report.h"

namespace vantorel::presets {

// Key to the last raw value text met, for the keys set aside.
using ValeursSpeciales = std::unordered_map<std::string, std::string>;
// Every key the attribute scan met (views into the converted text).
using ClesRencontrees = std::unordered_set<std::string_view>;

// Empty for an absent key; "True"/"true" 1, "False"/"false" 0, any other text
// lireNombreSouple of it.
std::optional<double> lireValeurSpeciale(const ValeursSpeciales& speciales, const std::string& cle);

// Applies, in this order, process version, old-process keys, white balance,
// sharpening, lens, fringes, crop and module switches to params and reports
// each key met. contexte: the photo (null for a preset): its as-shot anchor
// and tint, orientation, camera and lens. Never fails.
void appliquerReglagesSpeciaux(const ValeursSpeciales& speciales, const ClesRencontrees& cles,
                               const PhotoContext* contexte, engine::DevelopParams& params,
                               RapportSansDoublons& rapport);

}  // namespace vantorel::presets

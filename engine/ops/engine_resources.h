#pragma once
// Data files compiled into the engine (engine/ops/resources/), by file name.

#include <string_view>

namespace vantorel::engine::ops {

// The text of the resource file `nom` ("modeles_boitier.json"...), or an
// empty view when there is none. The text lives as long as the program.
std::string_view ressourceMoteur(std::string_view nom);

}  // namespace vantorel::engine::ops

#pragma once
// The develop JSON text ("v" 1) of a DevelopParams record.

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/model/develop_params.h"

namespace vantorel::engine {

// Compact text, keys in byte order at every depth, doubles in their shortest
// round-trip form. A non-finite number is written as that field's default.
// Text members that are not valid UTF-8 (Linux file names are bytes) are
// written as a NUL character followed by the Base64 of their bytes, and read
// back unchanged. Never fails.
std::string toJson(const DevelopParams& params);

// Replaces the whole of *out on success; on failure *out is untouched and
// *error (when not null) receives the French message.
bool fromJson(const std::string& text, DevelopParams* out, std::string* error);

// The same two on the parsed value, for callers that edit the JSON between
// writing and reading it: no text in between.
nlohmann::json toJsonValue(const DevelopParams& params);
bool fromJsonValue(const nlohmann::json& root, DevelopParams* out, std::string* error);

// Reader for texts taken from the catalogue: "" and "{}" give the default record.
bool fromCatalogJson(const std::string& text, DevelopParams* out, std::string* error);

}  // namespace vantorel::engine

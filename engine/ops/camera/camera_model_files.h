#pragma once
// Per-camera colour models: the version-1 JSON reader, the file of a camera
// under ARL_PROFILS_BOITIER, the models compiled into the program, and the
// tone evaluation of a camera model.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ops/camera/camera_model.h"

namespace vantorel::engine::ops {

// A per-camera model object of format version 1: "version" 1, "model" equal
// to `model` byte for byte, "matrix" (entries finite, |entry| < 8, |det| >=
// 1e-12) and an optional "hue_sat". Anything else gives a model whose valid
// is false. Throws the JSON library's errors for a missing or mistyped
// "version", "model" or "matrix", and "Table HSV Tramevoile invalide" for a
// table out of its limits. The tone stays as built (empty) and origin empty.
ModeleBoitier lireModeleBoitier(const std::string& model, const nlohmann::json& object);

// The file name part of a camera model: every byte that is not an ASCII
// letter or digit, '-' or '_' becomes '_' ("NIKON Z 6_2" -> "NIKON_Z_6_2").
std::string nomFichierModeleBoitier(const std::string& model);

// "<folder>/<name>.json" when the engine options name a camera model folder
// (ARL_PROFILS_BOITIER), else nothing.
std::optional<std::string> cheminModeleBoitier(const std::string& model);

// The per-camera model of a decoder model string: the file under
// ARL_PROFILS_BOITIER when it is a regular file that parses and reads as a
// model (otherwise it is ignored, silently), else the first built-in model
// whose "model" equals the string. valid is false when there is none.
// Throws only for a malformed built-in text. Any thread.
ModeleBoitier trouverModeleBoitier(const std::string& model);

// Tone of a camera model on a linear Rec. 2020 colour: luminance (Rec. 2020)
// through the 32 knots (a straight line from black below the first, an
// exponential approach to 1 above the last), then the chroma factor at the
// output level blends each channel between grey and its ratio to the
// luminance. Negative channels count as 0; a colour without luminance gives
// black.
Rvb appliquerTonModele(const TonBoitier& tone, const Rvb& colour);

}  // namespace vantorel::engine::ops

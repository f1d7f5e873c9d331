#pragma once
// The check the develop JSON reader runs on a record's camera-rendering text.
// The full check prepares the text, which only the engine library can do: it
// installs that check here when it is linked (engine/ops/camera/
// camera_rendering_validation.h); a program built on this library alone gets
// the structural check.

#include <string>

#include "engine/model/look_groups.h"

namespace vantorel::engine {

// Same contract as the engine's validerRenduBoitier: true, or false with the
// French reason in error when error is not null. Must not throw.
using VerificationRenduBoitier = bool (*)(const CameraProfile& profile, std::string* error);

// Installs the check verifierRenduBoitierLu runs (null: the structural
// check). Called once while the program starts; any thread may read it.
void installerVerificationRenduBoitier(VerificationRenduBoitier verification);

// The installed check, else verifierStructureRenduBoitier. Never throws.
bool verifierRenduBoitierLu(const CameraProfile& profile, std::string* error);

// True when the profile's camera-rendering text ("boitierTramevoile") is a
// JSON object held in its compact form (no white space, object keys in byte
// order, numbers in their shortest form), nested no deeper than a prepared
// rendering can be: the form the develop text stores, byte for byte, and by
// which the catalogue finds and fingerprints it. Otherwise false and, when
// error is not null, the French reason ("Rendu v13 sans préparation boîtier"
// for an empty text, the JSON library's message for a text that is not
// JSON). Reads only the text; never throws; any thread.
bool verifierStructureRenduBoitier(const CameraProfile& profile, std::string* error);

}  // namespace vantorel::engine

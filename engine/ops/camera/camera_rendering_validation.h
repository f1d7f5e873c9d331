#pragma once
// Checking and dosing a photo's camera rendering. None of these throws.

#include <string>

#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// True when the profile's camera-rendering text prepares (etatRenduBoitier)
// and is held in its compact JSON form; otherwise false and, when error is
// not null, the French reason: the preparation's message, or
// "Préparation boîtier : texte JSON non compact". A text prepared before
// passes from the cache. The develop JSON reader runs this check too once the
// engine library is linked. Any thread.
bool validerRenduBoitier(const CameraProfile& profile, std::string* error);

// Sets "contraste", "vibrance" and "saturation" (each -100..100) of the
// profile's camera-rendering text, re-serialised compact with keys in byte
// order, and keeps the result only when it prepares. False, with the profile
// unchanged, for a null profile, a value out of range or not finite, a text
// that is not JSON or a result the preparation refuses.
bool doserSoupconBoitier(CameraProfile* profile, double contraste, double vibrance, double saturation);

// Same for "gainRouge", "gainVert" and "gainBleu" (each 0.5..2; neutral 1).
bool doserGainsCanauxBoitier(CameraProfile* profile, double rouge, double vert, double bleu);

}  // namespace vantorel::engine::ops

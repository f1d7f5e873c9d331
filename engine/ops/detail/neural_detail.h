#pragma once
// Neural denoise and deblur: an AI restoration model run over the whole
// working image, its last result kept per operation so that a new render of
// the same input (another strength, a later stage changed) needs no new
// inference, and blended with the input at the chosen strength.

#include <cstdint>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/model/detail_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// One sample: brut + force (traite - brut) when traite is finite, else brut;
// clamped to [0, 1].
float melangeEchantillonDebruite(float brut, float traite, float force);

// Neural denoise at detail.neuralStrength percent (clamped to 0..100). True
// when done or not asked (off, strength <= 0, empty image); false on
// failure or cancellation, with the image unchanged and the message in
// *erreur when not null. Every sample leaves clamped to [0, 1]. Any thread.
bool applyDenoiseNeural(ImageF32& image, const DetailSettings& detail, const CancelToken* annuler,
                        std::string* erreur);
// Neural deblur at detail.neuralDeblurStrength percent; same contract.
bool applyDeblurNeural(ImageF32& image, const DetailSettings& detail, const CancelToken* annuler,
                       std::string* erreur);

// Whether each model is installed in the default model store.
bool modeleDebruitageDisponible();
bool modeleDeflouDisponible();

// Successful model runs (not cache hits) and failures, process-wide; the
// denoise failures of the calling thread only.
uint64_t inferencesDebruitage();
uint64_t inferencesDeflou();
uint64_t echecsDeflou();
uint64_t echecsDebruitageSurCeFil();

// Empty each operation's cached result.
void viderCacheDebruitage();
void viderCacheDeflou();

// The two 64-bit content hashes of the image's floats, in one pass.
struct EmpreintesNeurales {
    uint64_t fnv = 0;
    uint64_t splitmix = 0;
};
EmpreintesNeurales empreintesNeurales(const ImageF32& image);

}  // namespace vantorel::engine::ops

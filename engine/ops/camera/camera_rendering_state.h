#pragma once
// Prepared state of a camera-rendering text: every value of the text read,
// checked against the limits of the prepared format and turned into the
// tables the camera-rendering stages use. States are immutable, shared, and
// cached process-wide by their full text.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/model/look_groups.h"
#include "engine/ops/camera/camera_rendering_tables.h"

namespace vantorel::engine::ops {

// Default residual finishing of a prepared text.
inline constexpr double kContrasteDeBase = 3;
inline constexpr double kVibranceDeBase = 21;

// The camera tone curve: 32 knots and 8 chroma factors.
using TonBoitier = CourbeBoitier;

struct Etat {
    std::array<double, 9> matrix{};         // "matrix", row by row
    std::array<double, 9> matrixInverse{};  // inverse of matrix with "calibrationExports", else zero
    TonBoitier tone;                        // "tone"; chroma factors 1 when "chroma" is absent
    boitier::Table hueSat;                  // "hue_sat"; no data: none
    std::array<double, 9> entree{};         // "entree", row by row
    // Dense tables of "calibrationExports" and "correctionResiduelleExports";
    // null when the section is absent. Shared between states whose sections
    // are equal.
    std::shared_ptr<const GrilleBoitier> calibration;
    std::shared_ptr<const GrilleBoitier> correction;
    bool calibrationFlag = false;  // power shoulder: with a calibration, "model" is not "ILCE-7CM2"
    bool notIlce7rm3 = false;      // highlight desaturation: with a calibration, "model" is not "ILCE-7RM3"
    bool isIlce7cr = false;        // exposure-dependent attenuation: "model" is "ILCE-7CR"
    std::array<double, 4> crop{0, 0, 1, 1};  // left, top, right, bottom fractions
    double contraste = kContrasteDeBase;
    double vibrance = kVibranceDeBase;
    double saturation = 0;
    double hautesLumieres = 0;
    double blancs = 0;
    std::array<double, 3> gains{1, 1, 1};  // red, green, blue
    double equilibreRouges = 0;
    double equilibreVerts = 0;
};

// The prepared state of the profile's camera-rendering text, prepared on
// first use and cached (at most 128 texts, the byte-wise smallest text
// dropped first). Throws std::runtime_error with the French reason (or the
// JSON library's error) when the text cannot be rendered; nothing is cached
// then. Any thread; one process-wide lock, so a new text is prepared once.
std::shared_ptr<const Etat> etatRenduBoitier(const CameraProfile& profile);
// The same function and cache, under the name preparation uses.
std::shared_ptr<const Etat> chargerEtatBoitier(const CameraProfile& profile);

namespace detail {
// True when the profile's text prepares and is its own compact JSON form
// (the form the develop text stores); throws like etatRenduBoitier.
bool etatBoitierCompact(const CameraProfile& profile);
// Number of texts prepared since the process started (cache misses that
// succeeded), for tests.
std::uint64_t preparationsEtatBoitier();
// Empties the cache of prepared states, for tests.
void viderEtatsBoitier();
}  // namespace detail

}  // namespace vantorel::engine::ops

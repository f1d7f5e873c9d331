#pragma once
// Fine calibration of the camera-matched rendering: a shadow tint, hue and
// saturation of the three primaries, and hue, saturation and luminance of six
// hue ranges, held as the "etalonnageFin" object of the camera-rendering text
// and applied on display-encoded pixels.

#include <array>
#include <cstddef>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

inline constexpr const char* kCleEtalonnageFin = "etalonnageFin";
inline constexpr const char* kFormatEtalonnageFin = "ardelune-etalonnage-fin-v1";
inline constexpr std::array<const char*, 3> kNomsPrimaires = {"rouge", "vert", "bleu"};
inline constexpr std::array<const char*, 6> kNomsPlages = {"rouge", "orange", "jaune", "vert", "bleu", "magenta"};

// 25 values, each -100..100 when read: shadow tint; (teinte, saturation) per
// primary; (teinte, saturation, luminance) per hue range.
struct EtalonnageFinBoitier {
    double ombresTeinte = 0;
    std::array<std::array<double, 2>, 3> primaires{};
    std::array<std::array<double, 3>, 6> plages{};
    bool operator==(const EtalonnageFinBoitier&) const = default;
};

// Throws std::runtime_error with the reader's French message.
EtalonnageFinBoitier lireEtalonnageFin(const nlohmann::json& objet);
nlohmann::json ecrireEtalonnageFin(const EtalonnageFinBoitier& e);

class EtalonnageFinPrepare {
public:
    explicit EtalonnageFinPrepare(const EtalonnageFinBoitier& e);
    // One display-encoded RGB colour: the formula in double.
    std::array<double, 3> appliquer(std::array<double, 3> c) const;
    // The same in single precision with the fast transcendentals (within
    // one 16-bit level of appliquer, typically 1e-6), in place.
    void appliquerRapide(float* rgb) const;
    // appliquerRapide on n interleaved pixels, several at a time: the same bits.
    void appliquerLigne(float* rgb, std::size_t n) const;

    EtalonnageFinBoitier valeurs;
    bool neutre = true;
    bool primairesActives = false;
    bool teintesActives = false;
    std::array<double, 9> matricePrimaires{};

private:
    std::array<float, 9> matriceF_{};
    std::array<std::array<float, 3>, 6> plagesF_{};
    float ombresF_ = 0;  // exponent factor of the shadow tint
};

// Applies the profile's fine calibration, if any, to every pixel in place.
void appliquerEtalonnageFinBoitier(ImageF32& image, const CameraProfile& profil);
// The profile's prepared fine calibration (kept for later calls); null when
// it has none or a neutral one. Throws as appliquerEtalonnageFinBoitier.
std::shared_ptr<const EtalonnageFinPrepare> etalonnageFinBoitier(const CameraProfile& profil);

// True when the two profiles differ only in settings applied after the
// base rendering.
bool renduBoitierDiffereSeulementEnAval(const CameraProfile& a, const CameraProfile& b);

}  // namespace vantorel::engine::ops

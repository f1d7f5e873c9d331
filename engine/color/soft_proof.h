#pragma once
// On-screen soft proofing: how an sRGB display picture would look printed or
// shown through a target ICC profile (sRGB -> target -> sRGB), optionally
// with the paper white and ink black simulated and the colours outside the
// target's gamut painted neutral grey and counted. Built once per set of
// options, then immutable and shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/color/color_transform.h"
#include "engine/compute/image_rgb.h"

namespace vantorel {

class EpreuvageEcran {
public:
    struct Options {
        std::vector<uint8_t> profil;  // the target ICC profile
        ColorTransform::IntentionRendu intention = ColorTransform::Perceptuelle;
        bool alerteGamut = false;     // mark out-of-gamut colours
        bool simulerPapier = false;   // simulate paper white and ink black
    };
    enum Predefini : int32_t { Srgb = 0, DisplayP3 = 1, AdobeRgb = 2, ProPhotoRgb = 3 };
    struct CapacitePapier {
        bool possible = false;
        std::string explication;  // French; empty when possible
    };

    // Whether the profile can simulate paper: an output (printer) profile
    // with a media white point and an ink black (tagged or detected).
    static CapacitePapier capacitePapier(const std::vector<uint8_t>& profil);
    // The built-in targets; empty for an unknown value or on failure.
    static std::vector<uint8_t> profilPredefini(Predefini choix);
    // SHA-1 of the profile bytes and the three option letters ('r'/'p',
    // 'g'/'-', 's'/'-'), 40 lower-case hexadecimal characters.
    static std::string cle(const Options& options);
    // Null with a French message on failure. A profile that cannot simulate
    // paper gives a proof without it (and the key of the options without it).
    // Building the gamut table costs 16,777,216 transformed colours.
    static std::shared_ptr<const EpreuvageEcran> construire(const Options& options, std::string* erreur);

    // True when the colour lies outside the target's gamut; false without a table.
    bool horsGamut(uint8_t r, uint8_t g, uint8_t b) const;
    // The proofed 8-bit picture (a 16-bit one is reduced to 8 bits first),
    // dots per metre kept; out-of-gamut input colours become (128, 128, 128)
    // and are counted in *horsGamut (may be null). Null for a null picture.
    ImageRgb appliquer(const ImageRgb& image, long long* horsGamut) const;

    const Options& options() const { return options_; }
    const std::string& cleEpreuve() const { return cle_; }
    bool papierSimule() const { return papierSimule_; }
    // 262,144 words, one bit per 8-bit RGB colour (i = r * 65536 + g * 256 + b
    // is bit i mod 64 of word i / 64); empty without gamut alarm.
    const std::vector<uint64_t>& tableHorsGamut() const { return tableHorsGamut_; }

    ~EpreuvageEcran();
    EpreuvageEcran(const EpreuvageEcran&) = delete;
    EpreuvageEcran& operator=(const EpreuvageEcran&) = delete;

private:
    EpreuvageEcran() = default;

    Options options_;
    std::string cle_;
    bool papierSimule_ = false;
    void* transformation_ = nullptr;  // Little CMS transform, owned
    std::vector<uint64_t> tableHorsGamut_;
};

}  // namespace vantorel

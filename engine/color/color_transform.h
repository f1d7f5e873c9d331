#pragma once
// ICC operations over Little CMS 2: linear decoded images to display sRGB,
// vetting of output and proofing profiles, gamut inclusion between two
// profiles and conversion of a finished picture from one profile to another.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

// Static functions without shared state; any thread, several at once. The
// conversions run their rows on the row pool.
class ColorTransform {
public:
    // 0 perceptual; 1 relative colorimetric with black point compensation
    // (offered as "Colorimétrie relative, compensation du point noir"); any
    // other value relative colorimetric without it.
    enum IntentionRendu : int32_t { Perceptuelle = 0, RelativeCompensee = 1 };

    struct ProfilIcc {
        std::vector<uint8_t> octets;  // the whole file
        std::string description;      // French (France) description, trimmed; may be empty
    };

    // Packed 8-bit display sRGB bytes (relative colorimetric with black point
    // compensation) of a three-channel LinearSRGB image; empty for any other
    // image or on failure.
    static std::vector<uint8_t> linearToDisplaySRGB(const ImageBuffer& image);

    // A display or output RGB profile for export.
    static std::optional<ProfilIcc> lireProfilSortie(const std::string& chemin, std::string* erreur);
    // A display or output RGB, CMYK or grey profile for soft proofing.
    static std::optional<ProfilIcc> lireProfilEpreuve(const std::string& chemin, std::string* erreur);

    // True when the seven full-scale primaries and secondaries and white of
    // the source land within [-tolerance, 1 + tolerance] in the target
    // (relative colorimetric). False for an empty or unreadable profile.
    static bool gamutContenu(const std::vector<uint8_t>& source, const std::vector<uint8_t>& cible,
                             double tolerance);

    // The picture converted from the source profile to the target profile,
    // 16-bit (R, G, B, X) when bits > 15, else 8-bit; dots per metre kept.
    // A null picture and a message on failure.
    static ImageRgb convertirVersProfil(const ImageRgb& image, const std::vector<uint8_t>& source,
                                        const std::vector<uint8_t>& cible, IntentionRendu intention, int bits,
                                        std::string* erreur);
};

}  // namespace vantorel

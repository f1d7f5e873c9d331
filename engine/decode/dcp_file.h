#pragma once
// DNG camera profiles (".dcp" files): reading and a small process-wide cache
// of parsed profiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::engine::dcp {

// A hue/saturation/value map. The triple (hue shift in degrees, saturation
// factor, value factor) of division (v, h, s) starts at float index
// ((v * teintes + h) * saturations + s) * 3. valeurs 0 or 1: one layer.
struct TableHsv {
    uint32_t teintes = 0;
    uint32_t saturations = 0;
    uint32_t valeurs = 0;
    bool encodageSrgb = false;  // indexed and applied on sRGB-encoded values
    std::vector<float> donnees;

    // teintes > 0, saturations >= 2 and exactly teintes x saturations x
    // max(valeurs, 1) x 3 floats (counted without wrap-around).
    bool valide() const;
};

using Mat3d = std::array<double, 9>;  // row-major

// A parsed profile; matrices as stored in the file. Shared profiles handed
// out by acquire are never modified.
struct DcpProfile {
    std::string profileName;
    std::string uniqueCameraModel;
    Mat3d colorMatrix1{}, colorMatrix2{}, forwardMatrix1{}, forwardMatrix2{};
    bool hasColorMatrix1 = false, hasColorMatrix2 = false, hasForwardMatrix1 = false, hasForwardMatrix2 = false;
    uint32_t calibrationIlluminant1 = 0, calibrationIlluminant2 = 0;  // EXIF light-source codes
    TableHsv hueSatMap1, hueSatMap2, lookTable;
    std::vector<float> toneCurve;        // as stored; no stage applies it
    double baselineExposureOffset = 0;   // stops
    uint32_t defaultBlackRender = 0;     // 1: "none"
};

// Largest profile file that load reads; real profiles stay under 2 MB.
inline constexpr std::size_t kTailleMaxFichierDcp = std::size_t(16) << 20;

// Fills profil from the bytes of a profile file. False with the reason in
// erreur (may be null); a null profil fails without a message. Any thread.
bool parse(const uint8_t* data, std::size_t size, DcpProfile* profil, std::string* erreur);

// Reads a regular file of at most kTailleMaxFichierDcp bytes and parses it.
// Anything else (missing, a folder, a device, a FIFO, too large) fails at once.
bool load(const std::string& chemin, DcpProfile* profil, std::string* erreur);

// The parsed profile of a path from the process-wide cache (8 entries, keyed
// by path, modification time and size); null for an empty path, a missing
// file or an unreadable or invalid profile. Any thread.
std::shared_ptr<const DcpProfile> acquire(const std::string& chemin);
// Drops every cached profile; profiles already handed out stay alive.
void clearCache();

}  // namespace vantorel::engine::dcp

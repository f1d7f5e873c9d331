// HEIF pictures from memory through libheif: recognised, read whole and
// reduced, then interpreted with their colour space in sRGB.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode/heif_image.h"
#include "engine/decode/image_file.h"
#include "engine/decode/rendered_image.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({ arl_fuzz::seedTestdata("jpeg", {".heic", ".heif"}, 2 << 20); })

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vantorel::estImageHeif(data, size)) return 0;
    std::string error;
    const auto direct = vantorel::lireImageHeif(data, size, &error);
    if (direct && direct->vide()) __builtin_trap();
    const std::vector<uint8_t> bytes(data, data + size);
    const auto small = vantorel::lireImageMemoire(bytes, &error, 64);
    if (!small) return 0;
    vantorel::interpreterImageRendue(*small, vantorel::engine::PrimairesSortie::Srgb, {}, &error);
    return 0;
}

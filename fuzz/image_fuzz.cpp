// Rendered pictures (JPEG, PNG, TIFF and Qt's built-in formats) from memory,
// read whole and reduced, then interpreted with their ICC profiles into each
// output primaries.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode/image_file.h"
#include "engine/decode/rendered_image.h"
#include "fuzz_support.h"
#include "image_seeds.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("hostile", {".jpg", ".png", ".tif"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantorel::engine::PrimairesSortie;
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    vantorel::lireImageMemoire(bytes, &error, 32);
    const auto image = vantorel::lireImageMemoire(bytes, &error);
    if (!image) return 0;
    vantorel::versRvb8(*image);
    // A reduced copy keeps the interpretation fast on large declared sizes.
    const auto small = vantorel::lireImageMemoire(bytes, &error, 64);
    if (!small) return 0;
    for (PrimairesSortie p : {PrimairesSortie::Srgb, PrimairesSortie::DisplayP3, PrimairesSortie::AdobeRgb,
                              PrimairesSortie::ProPhoto}) {
        vantorel::interpreterImageRendue(*small, p, {}, &error);
        vantorel::OptionsImageRendue half;
        half.demiTaille = true;
        vantorel::interpreterImageRendue(*small, p, half, &error);
    }
    return 0;
}

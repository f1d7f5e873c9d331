// The LinearRaw DNG reader on arbitrary bytes: whatever it accepts is a
// whole three-channel picture of the size it says.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/decode/raw/linear_dng.h"
#include "fuzz_support.h"
#include "merge/dng_fusion.h"

ARL_FUZZ_SEEDS({
    // Float DNGs as the merge writes them: plain and Deflate strips.
    const std::filesystem::path tmp = arl_fuzz::scratchDir() / "seed.dng";
    vantorel::merge::MergeImage m;
    m.width = 24;
    m.height = 16;
    for (int i = 0; i < 24 * 16 * 3; ++i) m.pixels.push_back(float(i % 97) / 80.0f);
    for (bool deflate : {false, true}) {
        vantorel::merge::DngOptions o;
        o.deflate = deflate;
        if (vantorel::merge::writeLinearFloatDng(tmp.string(), m, o, nullptr))
            arl_fuzz::seed(deflate ? "float_deflate" : "float", arl_fuzz::readFile(tmp));
    }
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantorel::DecodeOptions o;
    o.halfSize = (size & 1) != 0;
    std::string erreur;
    if (auto image = vantorel::lireDngLineaireMemoire(data, size, o, &erreur)) {
        if (image->width <= 0 || image->height <= 0 ||
            image->pixels.size() != size_t(image->width) * image->height * 3)
            std::abort();
    }
    return 0;
}

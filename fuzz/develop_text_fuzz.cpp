// The develop JSON text: any bytes read as a record; a text read is written
// again and must read back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/model/develop_json.h"
#include "engine/model/raster_mask.h"
#include "fuzz_support.h"
#include "tests/support/catalog_generator.h"

namespace {

// Reads the input as develop settings, writes them out again and requires the written text to be
// readable. Input refused at the first reading ends the run quietly; only a refusal of our own
// output is fatal. This helper makes the encoded mask that the seeds embed.
std::string developFuzzMaskText(int w, int h) {
    vantorel::engine::ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(size_t(w) * size_t(h));
    // For 24 by 16 the divisor is 384 / 255 + 1 = 2, so weight 73 is 511 / 2 = 255 and weight 74
    // wraps from 259 to 3. The + 1 keeps the divisor above zero for small masks.
    for (size_t i = 0; i < m.weights.size(); ++i) m.weights[i] = uint8_t((i * 7) / (m.weights.size() / 255 + 1));
    return vantorel::engine::ops::encodeRasterMask(m);
}

}  // namespace

// One mask text serves four places: a raster mask, its patch, a subtracting component and the
// cut-out subject.
ARL_FUZZ_SEEDS({
    for (uint32_t s = 1; s <= 4; ++s)
        arl_fuzz::seed("synthetic" + std::to_string(s),
                       vantorel::testsupport::syntheticDevelopText(s, 1500 * s, s % 2 == 0));
    const std::string m = developFuzzMaskText(24, 16);
    arl_fuzz::seed("masks", R"({"v":1,"masks":[{"type":"raster","raster":")" + m +
                                R"(","rustines":[{"rect":[0.1,0.1,0.5,0.5],"plan":")" + m +
                                R"("}],"bord":12},{"type":"radial","components":[{"type":"raster","op":"sub","raster":")" +
                                m + R"("}]}],"detourage":{"sujet":")" + m + R"(","bord":-20}})");
    arl_fuzz::seedTestdata("hostile", {".json"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vantorel::engine::DevelopParams p;
    std::string error;
    if (!vantorel::engine::fromJson(text, &p, &error)) return 0;
    const std::string written = vantorel::engine::toJson(p);
    vantorel::engine::DevelopParams again;
    // The two records are not compared, so a value changed by the round trip goes unnoticed here.
    if (!vantorel::engine::fromJson(written, &again, &error)) std::abort();  // a written text must read back
    return 0;
}

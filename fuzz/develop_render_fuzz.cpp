// Develop texts come from catalogues and sidecars: a text that reads is
// rendered with its own settings on a small picture. The render gives a
// picture of consistent size or a message, never a crash, and the bounds of
// the text keep each run short.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/model/develop_json.h"
#include "engine/model/raster_mask.h"
#include "engine/render/render.h"
#include "fuzz_support.h"
#include "tests/support/catalog_generator.h"

namespace {

// Renders a fixed 48 by 32 picture with whatever settings the input text describes, and checks
// that the output buffer matches its stated size. A text that does not parse ends the run before
// any rendering. The source is built on first use and then shared by reference, so from one run to
// the next only the settings differ. The other helpers build mask and stroke texts for the seeds.
const vantorel::ImageBuffer& renduFuzzSource() {
    static const vantorel::ImageBuffer source = [] {
        vantorel::ImageBuffer s;
        s.width = 48;
        s.height = 32;
        s.channels = 3;
        s.colorState = vantorel::ImageBuffer::LinearSRGB;
        s.pixels.resize(std::size_t(s.width) * s.height * 3);
        // The multiplier scatters the values so that neighbouring samples differ widely, yet each
        // run sees the same picture. Results stay between 900 and 52899, within 16 bits; sample 1
        // gives 900 + 43761 = 44661.
        for (std::size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint16_t(900 + (i * 2654435761u) % 52000);
        return s;
    }();
    return source;
}

// Returns an encoded mask ready to be placed in a JSON string. The weights step by 37 modulo 256,
// so weight 7 is 259 - 256 = 3. As 37 is odd, 256 successive weights take each value once, and the
// 24 by 16 seed mask covers the full range.
std::string renduFuzzMasque(int w, int h) {
    vantorel::engine::ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(std::size_t(w) * h);
    for (std::size_t i = 0; i < m.weights.size(); ++i) m.weights[i] = uint8_t((i * 37) % 256);
    return vantorel::engine::ops::encodeRasterMask(m);
}

// A stroke of n points across the picture, as a JSON array.
std::string renduFuzzTrait(int n) {
    // With n = 40, x runs from 0.1 to 0.88 and y zigzags between 0.3 and 0.42. The product 0.8 * i
    // is already a double, so dividing by n loses nothing, and n = 0 skips the loop and yields an
    // empty array.
    std::string t = "[";
    for (int i = 0; i < n; ++i) {
        char p[64];
        std::snprintf(p, sizeof p, "%s{\"x\":%.4f,\"y\":%.4f}", i ? "," : "", 0.1 + 0.8 * i / n, 0.3 + 0.02 * (i % 7));
        t += p;
    }
    return t + "]";
}

}  // namespace

// The brush dabs form a grid of ten columns by six rows: dab 37 lies at x = 0.7, y = 3 / 6.0 =
// 0.5. Every ninth dab, from dab 0, erases.
ARL_FUZZ_SEEDS({
    for (uint32_t s = 1; s <= 4; ++s)
        arl_fuzz::seed("synthetic" + std::to_string(s),
                       vantorel::testsupport::syntheticDevelopText(s, 1500 * s, s % 2 == 0));
    arl_fuzz::seed("heals", R"({"v":1,"heals":[{"mode":"clone","cx":0.3,"cy":0.4,"radius":0.1,"dx":0.2,"dy":0.05},)"
                            R"({"mode":"heal","cx":0.6,"cy":0.5,"radius":0.15,"dx":-0.2,"render":1},)"
                            R"({"mode":"heal","cx":0.5,"cy":0.5,"radius":0.04,"dx":0.1,"stroke":)" +
                                renduFuzzTrait(40) +
                                R"(},{"mode":"synth","cx":0.7,"cy":0.3,"radius":0.1,"seed":3}]})");
    std::string dabs = "[";
    for (int i = 0; i < 60; ++i)
        dabs += std::string(i ? "," : "") + "{\"x\":" + std::to_string((i % 10) / 10.0) + ",\"y\":" +
                std::to_string((i / 10) / 6.0) + ",\"radius\":0.08,\"flow\":0.6" + (i % 9 == 0 ? ",\"erase\":true" : "") + "}";
    dabs += "]";
    const std::string m = renduFuzzMasque(24, 16);
    arl_fuzz::seed("masks", R"({"v":1,"exposure":0.3,"masks":[{"type":"brush","dabs":)" + dabs +
                                R"(,"adjust":{"exposure":1,"contrast":20}},)"
                                R"({"type":"radial","cx":0.4,"cy":0.5,"featherRadius":20,"edgeAmount":-10,)"
                                R"("effets":{"halation":{"amount":40},"diffusion":{"amount":30},"grain":{"amount":20}},)"
                                R"("adjust":{"saturation":-30,"curve":[[0,0],[128,150],[255,255]]}},)"
                                R"({"type":"raster","raster":")" + m + R"(","bord":12,"adjust":{"temperature":20}},)"
                                R"({"type":"luminance","components":[{"type":"color","op":"inter","hueDeg":30}],)"
                                R"("adjust":{"clarity":30}}]})");
    // The lens correction loads lensfun's database (see develop_render.lsan).
    arl_fuzz::seed("lens", R"({"v":1,"lens":{"enabled":true,"distortion":true,"vignetting":true,)"
                           R"("cameraMaker":"Canon","cameraModel":"Canon EOS 5D Mark II",)"
                           R"("lensModel":"Canon EF 24-105mm f/4L IS USM","focalLen":24,"aperture":4}})");
    arl_fuzz::seedTestdata("hostile", {".json"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vantorel::engine::DevelopParams p;
    std::string error;
    if (!vantorel::engine::fromJson(text, &p, &error)) return 0;
    const vantorel::engine::RenderOutput o = vantorel::engine::render(
        renduFuzzSource(), p, nullptr, 0.0f, vantorel::engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // The signs are tested before the casts, since a negative side would turn into a huge unsigned
    // one. An empty render of size 0 passes only with no samples.
    if (o.width < 0 || o.height < 0 || o.rgb.size() != std::size_t(o.width) * std::size_t(o.height) * 3) std::abort();
    return 0;
}

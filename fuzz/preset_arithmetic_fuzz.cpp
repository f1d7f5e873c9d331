// Preset arithmetic on develop texts: three texts (separated by NUL bytes)
// read as current, before and after settings, combined every way; each
// result must write a text that reads back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/model/develop_json.h"
#include "fuzz_support.h"
#include "presets/preset_arithmetic.h"
#include "tests/support/catalog_generator.h"

// One input carries three develop texts cut at its first two NUL bytes, and its last byte doubles
// as the dosing strength. Seeds join their parts with one-character strings or a char, since a NUL
// written inside a plain literal would end the text there.
ARL_FUZZ_SEEDS({
    using vantorel::testsupport::syntheticDevelopText;
    arl_fuzz::seed("trois", syntheticDevelopText(1, 200, false) + std::string(1, '\0') +
                                syntheticDevelopText(2, 200, true) + std::string(1, '\0') +
                                syntheticDevelopText(3, 200, false));
    arl_fuzz::seed("courbes", std::string(R"({"v":1,"curves":{"master":[[0.0,0.0],[128.0,140.0],[255.0,255.0]]}})") +
                                  '\0' + R"({"v":1,"renderVersion":3,"tone":{"exposure":0.35}})" + '\0' +
                                  R"({"v":1,"masks":[{"type":"radial"},{"type":"brush"}]})");
})

namespace {

vantorel::engine::DevelopParams arithFuzzLire(const std::string& texte) {
    vantorel::engine::DevelopParams p;
    // The result is ignored on purpose: a refused text goes on as whatever p then holds, so the
    // arithmetic runs on every input.
    vantorel::engine::fromJson(texte, &p, nullptr);
    return p;
}

void arithFuzzVerifier(const vantorel::engine::DevelopParams& p) {
    vantorel::engine::DevelopParams relu;
    if (!vantorel::engine::fromJson(vantorel::engine::toJson(p), &relu, nullptr)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string tout(reinterpret_cast<const char*>(data), size);
    const std::size_t a = tout.find('\0');
    const std::size_t b = a == std::string::npos ? a : tout.find('\0', a + 1);
    // Returns an empty text when the start is at or past the end, where substr could throw. For
    // "A", NUL, "B", a is 1 and b is npos, giving "A", "B" and an empty third text.
    const auto morceau = [&](std::size_t debut, std::size_t fin) {
        return debut >= tout.size() ? std::string() : tout.substr(debut, fin == std::string::npos ? fin : fin - debut);
    };
    const auto c = arithFuzzLire(morceau(0, a));
    // npos + 1 wraps to 0, so without this test an input with no NUL would be read again whole as
    // the second text.
    const auto avant = arithFuzzLire(a == std::string::npos ? "" : morceau(a + 1, b));
    const auto apres = arithFuzzLire(b == std::string::npos ? "" : morceau(b + 1, std::string::npos));
    // Runs from -0.1 (byte 0) to 1.175 (byte 255), so strengths on both sides of 0..1 are tried.
    const double force = size ? data[size - 1] / 200.0 - 0.1 : 0.5;

    arithFuzzVerifier(retirerPreset(c, avant, apres));
    arithFuzzVerifier(superposerPreset(c, apres));
    arithFuzzVerifier(doserPreset(avant, apres, force));
    // Laying the default settings changes nothing.
    const auto normal = arithFuzzLire(vantorel::engine::toJson(c));
    // Both sides are compared as text, and normal has already been through one write and read, so
    // only what superposerPreset changes can differ.
    if (vantorel::engine::toJson(superposerPreset(normal, {})) != vantorel::engine::toJson(normal)) std::abort();
    return 0;
}

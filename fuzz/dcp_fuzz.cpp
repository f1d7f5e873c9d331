// DCP profile reader on arbitrary bytes: never crashes or reads outside the
// data; a profile it accepts has a colour matrix and only valid or empty
// maps, and applies to an image with NaN and infinite pixels, leaving those
// pixels as they are.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/ops/camera/dcp_profile.h"

namespace {

bool dcpFuzzCarteSaine(const vantorel::engine::dcp::TableHsv& t) {
    return t.valide() || (t.teintes == 0 && t.saturations == 0 && t.valeurs == 0 && t.donnees.empty());
}

}  // namespace

// Seeds: with ARL_FUZZ_SEED_DIR set, the profiles of the rawtherapee-data
// package (single and dual illuminant, with and without look tables) are
// copied there and the process ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dossier = std::getenv("ARL_FUZZ_SEED_DIR");
    if (dossier == nullptr) return 0;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* nom : {"Nikon D3S.dcp", "Canon EOS 5D Mark II.dcp", "Canon EOS 5D Mark IV.dcp",
                            "Canon EOS 6D Mark II.dcp"})
        fs::copy_file(fs::path("/usr/share/rawtherapee/dcpprofiles") / nom, fs::path(dossier) / nom,
                      fs::copy_options::skip_existing, ec);
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine;
    dcp::DcpProfile p;
    std::string erreur;
    if (!dcp::parse(data, size, &p, &erreur)) {
        if (erreur.empty()) std::abort();
        return 0;
    }
    if (!p.hasColorMatrix1 && !p.hasColorMatrix2) std::abort();
    if (!dcpFuzzCarteSaine(p.hueSatMap1) || !dcpFuzzCarteSaine(p.hueSatMap2) || !dcpFuzzCarteSaine(p.lookTable))
        std::abort();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    ImageF32 img(5, 1);
    const float px[15] = {0.2f, 0.5f, 0.9f, nan, 0.1f, 0.1f, inf, -inf, 0.3f, 4.0f, 2.0f, 1.0f, 1e30f, 0.0f, -1.0f};
    std::memcpy(img.data.data(), px, sizeof px);
    CameraProfile camera;
    camera.dcp = "fuzz.dcp";
    camera.camToSrgb = {1.6, -0.5, -0.1, -0.2, 1.5, -0.3, 0.0, -0.4, 1.4};
    camera.wbMul = {2.0, 1.0, 1.5};
    vantorel::engine::ops::applyCameraProfileDcp(img, camera, p, true);
    if (!std::isnan(img.data[3]) || img.data[6] != inf || img.data[7] != -inf) std::abort();
    float t[3] = {0.3f, 0.6f, 0.1f};
    dcp::appliquerTableHsv(p.lookTable, 0.7f, t);
    return 0;
}

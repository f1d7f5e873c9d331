/*
 * Turns ARL_* environment variables, plus HOME and XDG_DATA_HOME, into one EngineOptions value
 * shared by the whole process. The first call that needs the options reads the environment through
 * readEngineOptions; later reads return the stored value, so a variable changed afterwards has no
 * effect. setEngineOptions replaces that value, and ScopedEngineOptions does so for a scope, then
 * puts the former value back.
 */
#include "engine/compute/engine_options.h"

#include "engine/compute/simd.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vantorel::engine {

namespace {

// Exact match: "true", "01" or "1 " leave the option off, as does an unset variable.
bool optionOnAtOne(const char* v) { return v != nullptr && std::strcmp(v, "1") == 0; }

std::string optionText(const char* v) { return v != nullptr ? std::string(v) : std::string(); }

// Keeps a variable set to "" distinct from an unset one, which optionText merges.
std::optional<std::string> optionIfSet(const char* v) {
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

// A finite number > 0 in the C locale whatever the process's locale.
std::optional<float> optionPositiveNumber(const char* v) {
    if (v == nullptr || v[0] == '\0') return std::nullopt;
    // Created once and kept for the process's life; with it "0.5" parses the same under a locale
    // whose decimal mark is a comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr)) return std::nullopt;
    char* end = nullptr;
    const double x = strtod_l(v, &end, c);
    // end == v means no number was read; !(x > 0.0) turns away zero and negatives.
    if (end == v || !std::isfinite(x) || !(x > 0.0)) return std::nullopt;
    return static_cast<float>(x);
}

EngineOptions& processEngineOptions() {
    static EngineOptions options = readEngineOptions([](const char* name) { return std::getenv(name); });
    return options;
}

}  // namespace

// Takes the lookup as a function, so options can be built from any source of values without
// touching the process's own.
EngineOptions readEngineOptions(const std::function<const char*(const char*)>& variable) {
    EngineOptions o;
    o.timing = optionOnAtOne(variable("ARL_TIMING"));
    o.timingGpu = optionOnAtOne(variable("ARL_TIMING_GPU"));
    o.diagExport = optionOnAtOne(variable("ARL_DIAG_EXPORT"));
    o.diagExportFile = optionText(variable("ARL_DIAG_EXPORT_FICHIER"));

    // An unknown name leaves simdLevel at its default.
    if (const char* niveau = variable("ARL_SIMD")) {
        if (std::strcmp(niveau, "scalaire") == 0) o.simdLevel = simd::Niveau::scalaire;
        else if (std::strcmp(niveau, "sse") == 0) o.simdLevel = simd::Niveau::sse;
        else if (std::strcmp(niveau, "avx2") == 0) o.simdLevel = simd::Niveau::avx2;
    }

    const char* gpu = variable("ARL_GPU");
    // Only "0" vetoes; unset, empty or "1" do not.
    o.gpuVeto = gpu != nullptr && std::strcmp(gpu, "0") == 0;
    o.gpuHorizontalPass = optionIfSet(variable("ARL_GPU5_PASSE_H"));
    o.gpuSegments = optionIfSet(variable("ARL_GPU5_SEGMENTS"));
    o.gpuTranspose = optionIfSet(variable("ARL_P3_TRANSPOSE"));
    o.export16WithoutSection = optionOnAtOne(variable("ARL_EXPORT16_SANS_SECTION"));

    o.detailLuminanceThreshold = optionPositiveNumber(variable("ARL_DETAIL_T_LUM"));
    o.membraneLinear = optionOnAtOne(variable("ARL_MEMBRANE_LINEAR"));
    o.healTrace = optionOnAtOne(variable("ARL_HEAL_TRACE"));

    o.cameraRgbGains = optionText(variable("ARL_GAINS_RVB_BOITIER"));
    o.cameraModelFolder = optionIfSet(variable("ARL_PROFILS_BOITIER"));
    o.calibrationExports = optionIfSet(variable("ARL_CALIBRATION_EXPORTS"));
    // Presence alone counts here: even "0" or an empty value turns it on, unlike the optionOnAtOne
    // flags.
    o.referenceTrameVoile = variable("ARL_REFERENCE_TRAMEVOILE") != nullptr;
    o.cameraLocalField = optionText(variable("ARL_CHAMP_LOCAL_BOITIER"));
    o.cameraOverride = optionText(variable("ARL_SURCHARGE_BOITIER"));
    o.extractProxy = variable("ARL_EXTRAIRE_PROXY") != nullptr;
    o.cameraDiagnostic = variable("ARL_DIAGNOSTIC_BOITIER") != nullptr;

    if (const char* rendu = variable("ARL_RENDU_DEFAUT")) {
        if (std::strcmp(rendu, "10") == 0) o.newPhotoRenderVersion = 10;
        else if (std::strcmp(rendu, "9") == 0) o.newPhotoRenderVersion = 9;
    }

    o.adobeRgbTables = optionOnAtOne(variable("ARL_RGB_ADOBE_EXPERIMENTAL"));
    o.lookStoreRoot = optionText(variable("ARL_LOOK_STORE_ROOT"));

    o.previewCache = optionText(variable("ARL_CACHE_APERCUS"));
    o.home = optionText(variable("HOME"));
    o.xdgDataHome = optionText(variable("XDG_DATA_HOME"));
    return o;
}

const EngineOptions& engineOptions() { return processEngineOptions(); }

// Assigns in place, so references already obtained from engineOptions() see the new values.
void setEngineOptions(const EngineOptions& options) { processEngineOptions() = options; }

// previous_ is taken before the replacement; nested scopes must end in reverse order for the first
// value to come back.
ScopedEngineOptions::ScopedEngineOptions(const EngineOptions& options) : previous_(engineOptions()) {
    setEngineOptions(options);
}

ScopedEngineOptions::~ScopedEngineOptions() { setEngineOptions(previous_); }

}  // namespace vantorel::engine

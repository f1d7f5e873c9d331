#pragma once
// The engine's switches (the ARL_* environment variables and the user
// folders it looks in), read once per process into one record: the engine
// reads the environment nowhere else.

#include <functional>
#include <optional>
#include <string>

namespace vantorel::engine {

namespace simd {
enum class Niveau : int;  // engine/compute/simd.h
}

// One field per switch. A switch "on at 1" is on only for the exact text
// "1"; "set" means present in the environment, whatever its text.
struct EngineOptions {
    // Measures and diagnostics.
    bool timing = false;          // ARL_TIMING on at 1: each render stage's time on standard error
    bool timingGpu = false;       // ARL_TIMING_GPU on at 1: the GPU profile (compute/gpu_profile.h)
    bool diagExport = false;      // ARL_DIAG_EXPORT on at 1: export diagnostics (compute/diag_export.h)
    std::string diagExportFile;   // ARL_DIAG_EXPORT_FICHIER: their log file; empty: standard error

    // Vector level of the CPU kernels: ARL_SIMD exactly "scalaire", "sse" or
    // "avx2"; unset (any other text too): the best the processor has. A level
    // above the processor's is lowered to it (simd::niveau()).
    std::optional<simd::Niveau> simdLevel;

    // GPU backend.
    bool gpuVeto = false;  // ARL_GPU exactly "0": no offload to any compute backend
    // ARL_GPU5_PASSE_H, ARL_GPU5_SEGMENTS and ARL_P3_TRANSPOSE as given
    // (compute::oclHorizontalPassFrom reads them); unset when absent.
    std::optional<std::string> gpuHorizontalPass, gpuSegments, gpuTranspose;
    bool export16WithoutSection = false;  // ARL_EXPORT16_SANS_SECTION on at 1: 16-bit export keeps the GPU residency closed

    // Operations.
    std::optional<float> detailLuminanceThreshold;  // ARL_DETAIL_T_LUM: a finite number > 0 (C locale), else unset
    bool membraneLinear = false;  // ARL_MEMBRANE_LINEAR on at 1: healing membrane solved on linear values
    bool healTrace = false;       // ARL_HEAL_TRACE on at 1: resynthesis traces in the temporary folder

    // Camera-matched rendering (diagnostics and calibration runs).
    std::string cameraRgbGains;                     // ARL_GAINS_RVB_BOITIER as given; empty when unset
    std::optional<std::string> cameraModelFolder;   // ARL_PROFILS_BOITIER: folder of camera model files
    std::optional<std::string> calibrationExports;  // ARL_CALIBRATION_EXPORTS: folder of export calibrations
    bool referenceTrameVoile = false;               // ARL_REFERENCE_TRAMEVOILE set
    std::string cameraLocalField;                   // ARL_CHAMP_LOCAL_BOITIER; empty when unset
    std::string cameraOverride;                     // ARL_SURCHARGE_BOITIER; empty when unset
    bool extractProxy = false;                      // ARL_EXTRAIRE_PROXY set
    bool cameraDiagnostic = false;                  // ARL_DIAGNOSTIC_BOITIER set

    // New photos: the render version a photo without stored settings renders
    // at; ARL_RENDU_DEFAUT exactly "10" or "9", else 13.
    int newPhotoRenderVersion = 13;

    // Looks.
    bool adobeRgbTables = false;  // ARL_RGB_ADOBE_EXPERIMENTAL on at 1: Adobe RGB tables accepted
    std::string lookStoreRoot;    // ARL_LOOK_STORE_ROOT; empty when unset

    // Folders.
    std::string previewCache;  // ARL_CACHE_APERCUS: the preview cache folder; empty when unset
    std::string home;          // HOME; empty when unset
    std::string xdgDataHome;   // XDG_DATA_HOME; empty when unset
};

// Builds the record from `variable`, which gives the text of a variable by
// name or null when it is unset (std::getenv's contract). Pure.
EngineOptions readEngineOptions(const std::function<const char*(const char*)>& variable);

// The process's record. The first call reads the environment (the program
// reads it at start-up, before any other thread starts; tests and benchmarks
// on first use, so ctest's ENVIRONMENT settings apply). Any thread.
const EngineOptions& engineOptions();

// Replaces the process's record; only while no engine work runs (start-up,
// tests, benchmarks).
void setEngineOptions(const EngineOptions& options);

// setEngineOptions(options) until destruction, then the previous record back.
// For tests and benchmarks, under the same condition.
class ScopedEngineOptions {
public:
    explicit ScopedEngineOptions(const EngineOptions& options);
    ~ScopedEngineOptions();
    ScopedEngineOptions(const ScopedEngineOptions&) = delete;
    ScopedEngineOptions& operator=(const ScopedEngineOptions&) = delete;

private:
    EngineOptions previous_;
};

}  // namespace vantorel::engine

#pragma once
// The vocabulary of the inference session (runtime/session.h) that callers
// fill without the runtime: float tensors, backends and per-graph options.

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::ai {

// Dimensions outermost first; values in row-major order of `forme`.
struct TensorF32 {
    std::vector<int64_t> forme;
    std::vector<float> valeurs;

    // The product of the dimensions: 0 as soon as one is below 1, 1 for an
    // empty shape.
    int64_t nombreElements() const {
        int64_t n = 1;
        for (int64_t d : forme) {
            if (d < 1) return 0;
            n *= d;
        }
        return n;
    }
    bool coherent() const { return nombreElements() == static_cast<int64_t>(valeurs.size()); }
};

enum class Backend : int32_t { Cpu = 0, CoreMl = 1 };
// "cpu", "coreml", or "inconnu" for any other value.
const char* nomDuBackend(Backend backend);

// A symbolic dimension of the graph pinned to a value.
struct DimensionLibre {
    std::string nom;
    int64_t valeur = 0;
};

struct OptionsGraphe {
    std::vector<DimensionLibre> dimensionsLibres;
    bool sansQdq = false;  // turns the runtime's quantize/dequantize fusion off

    // "-<nom><valeur>" per pinned dimension, then "-sansqdq": tells variants
    // apart in the session cache and the compile folders.
    std::string suffixe() const;
};

}  // namespace vantorel::ai

#pragma once
// AI image tools: restoration models run over a float plane, through the
// runner the program installs (ai/runtime/restauration.h runs them with ONNX
// Runtime); without one every model is absent and every run fails with the
// not-installed message.

#include <cstdint>
#include <string>
#include <vector>

#include "ai/model_store.h"
#include "engine/model/cancel_token.h"

namespace vantorel::ai {

// width x height pixels of `channels` interleaved floats.
struct PlanF32 {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<float> data;
};

// What runs the models. Implementations are safe for concurrent calls.
class ExecuteurModeles {
public:
    virtual ~ExecuteurModeles() = default;
    virtual bool present(const ModelStore& store, ModelId id) const = 0;
    virtual bool executer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output,
                          std::string* error, const CancelToken* cancel) = 0;
};

// Installs the runner the tools use from then on (not owned; null restores
// the built-in one, which has no model). Any thread.
void installerExecuteurModeles(ExecuteurModeles* runner);

// Runs a restoration model of the catalogue over the plane; false with a
// French message in *error (when not null) on failure or cancellation.
bool restaurer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel);
// Runs the deblur model; same contract.
bool deflouter(const ModelStore& store, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel);
// The deblur model: the regular file named by ARL_MODELE_DEFLOU, else the
// store's path of the model when present, else empty.
std::string cheminModeleDeflou(const ModelStore& store);
bool modeleDeflouPresent(const ModelStore& store);
std::string messageModeleDeflouAbsent();
// The message of a model that is not installed.
std::string messageModeleAbsent();

}  // namespace vantorel::ai

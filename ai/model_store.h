#pragma once
// The AI model store: a value naming the folder where models are installed.

#include <cstdint>
#include <string>

namespace vantorel::ai {

// A model of the catalogue (model_catalogue.h): 0 is the denoise model, 1
// and 2 the x2 and x4 upscale models, 12 and 13 the CLIP image and text
// models of the visual-similarity search, 16 the deblur model.
using ModelId = int32_t;
inline constexpr ModelId kModeleDebruitage = 0;
inline constexpr ModelId kModeleAgrandissement2x = 1;
inline constexpr ModelId kModeleAgrandissement4x = 2;
inline constexpr ModelId kModeleClipImage = 12;
inline constexpr ModelId kModeleClipTexte = 13;
inline constexpr ModelId kModeleDeflou = 16;

class ModelStore {
public:
    // $XDG_DATA_HOME (else ~/.local/share) joined with
    // "Ardelune/Ardelune Studio/Models"; empty without either.
    static std::string racineParDefaut();

    explicit ModelStore(std::string root) : root_(std::move(root)) {}
    const std::string& racine() const { return root_; }

    // True when the installed runner can use the model from this store.
    bool present(ModelId id) const;
    // Path of the model's graph file in the store: "<root>/<package
    // stem>/<file>", or "<root>/<key>.onnx" for a model without a package;
    // empty for an unknown model or an empty root.
    std::string chemin(ModelId id) const;

private:
    std::string root_;
};

}  // namespace vantorel::ai

#include "ai/model_catalogue.h"

#include <array>

namespace vantorel::ai {

const ModelInfo* infoDuModele(ModelId id) {
    static const std::array<ModelInfo, 6> catalogue{{
        {kModeleDebruitage, "denoise-nafnet", "", "", "Debruitage RGB (NAFNet)", 768, 1, 3, 3},
        {kModeleAgrandissement2x, "upscale-realplksr-2x", "upscale-realplksr.dtmodel", "model_x2.onnx",
         "Agrandissement 2x", 512, 2, 3, 3},
        {kModeleAgrandissement4x, "upscale-realplksr-4x", "upscale-realplksr.dtmodel", "model_x4.onnx",
         "Agrandissement 4x", 256, 4, 3, 3},
        // The CLIP pair shares one package; the image model takes a 224-pixel
        // square, the text model 77 tokens; both give 512-float vectors.
        {kModeleClipImage, "visuel-clip-image", "recherche-visuelle-clip.dtmodel", "vision_model_quantized.onnx",
         "Ressemblance visuelle (image)", 224, 1, 3, 512},
        {kModeleClipTexte, "visuel-clip-texte", "recherche-visuelle-clip.dtmodel", "text_model.onnx",
         "Ressemblance visuelle (texte)", 77, 1, 1, 512},
        {kModeleDeflou, "deblur-nafnet", "", "", "Defloutage de mouvement (NAFNet GoPro)", 512, 1, 3, 3},
    }};
    for (const ModelInfo& info : catalogue)
        if (info.id == id) return &info;
    return nullptr;
}

}  // namespace vantorel::ai

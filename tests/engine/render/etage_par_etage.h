#pragma once
// The render tests' reference: each stage on the whole image in turn, no
// stage taken through the rows together, then the quantisation.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/stages.h"

namespace vantorel::engine::essais {

inline RenderOutput etageParEtage(const ImageBuffer& src, const DevelopParams& p) {
    ContexteRendu contexte;
    std::string message;
    EXPECT_TRUE(contexteLookRendu(p, PrimairesSortie::Srgb, nullptr, nullptr, contexte, message)) << message;
    ImageF32 im = toFloat(src, *contexte.params);
    for (int s = 0; s < kNombreEtages; ++s)
        EXPECT_TRUE(applyStage(s, im, *contexte.effective, nullptr, 0, PrimairesSortie::Srgb, false, contexte.look));
    return quantize(im);
}

}  // namespace vantorel::engine::essais

#pragma once
// The local masks in the picture: each visible mask's adjustments through
// its weights (stage "masques"), and the per-mask effects run on a copy and
// blended back through the weights.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/depth_map.h"
#include "engine/model/local_mask.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Applies the masks in list order on display-referred values (the range
// rules of a later mask read what earlier ones left). A mask acts when
// visible, with an opacity above 0 (above 100 acts as 100) and an "adjust"
// group that is not at its defaults. `depthMap`, when valid, is the map of
// every depth mask. Stops before the next mask once `cancel` is set; a mask
// is either applied whole or not at all. Rows run on the row pool.
void applyLocalMasks(ImageF32& image, const std::vector<LocalMask>& masks, const CancelToken* cancel,
                     const CarteFlou* depthMap);
// True when applyLocalMasks leaves every image as it is with these masks.
bool masquesNeutres(const std::vector<LocalMask>& masks);

// The per-mask effect stages and the effect a mask must have switched on to
// take part: halation and diffusion amount > 0, grain amount > 0,
// atmosphere densite > 0, deblur actif with force > 0.
enum class EtageEffetMasque : int32_t { Halation = 0, Diffusion = 1, Grain = 2, Atmosphere = 3, Deflou = 4 };

// For each visible mask with an opacity above 0 that takes part in `stage`:
// runs `effect` on a copy of the image with the mask's "effets", then
// blends the copy back through the mask's weights times its opacity. The
// effect runs on the calling thread. `depthMap` as for applyLocalMasks.
void appliquerEffetsMasques(ImageF32& image, const std::vector<LocalMask>& masks, EtageEffetMasque stage,
                            const std::function<void(ImageF32&, const LocalMask::Effets&)>& effect,
                            const CancelToken* cancel, const CarteFlou* depthMap = nullptr);

}  // namespace vantorel::engine::ops

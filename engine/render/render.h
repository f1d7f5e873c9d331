#pragma once
// The render entry: one decoded source and one develop-settings record to an
// 8-bit RGB picture, through the fixed order of stages (stages.h).

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/look_context.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine {

// Renders `source` (3 channels, 16-bit, colour state LinearSRGB, or
// LinearRec2020 from render version 2 on) with `params`.
// - cancel: raised by another thread to abandon the render (null: never).
// - iso: the photo's ISO, 0 when unknown (automatic noise reduction).
// - primaries: the output primaries.
// - neural: allows the AI detail tools.
// - bench: bench-copy context, required by experimental look compositions.
// - prepared: a look prepared for exactly these settings; null prepares it
//   from the default look store.
// An invalid source or a cancellation gives the empty output without a
// message; a refusal gives the empty output with a French message. Throws
// std::bad_alloc when the working image cannot be allocated. Any thread,
// several at once.
RenderOutput render(const ImageBuffer& source, const DevelopParams& params, const CancelToken* cancel, float iso,
                    PrimairesSortie primaries, bool neural, const looks::ContexteBancRgb* bench,
                    const looks::LookPrepare* prepared);

// The same render from a float base taken over in place of the source
// (pipeline.h, renderFloat): the same bytes when the base holds toFloatRow's
// values of the source's samples in its colour state.
RenderOutput render(ImageF32&& base, ImageBuffer::ColorState state, const DevelopParams& params,
                    const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                    const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared);

}  // namespace vantorel::engine

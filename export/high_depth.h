#pragma once
// The 16-bit render of an export: the engine's render, every stage the same,
// quantised to 16 bits instead of 8, with the checks that an export makes of
// its look context.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/look_context.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"

namespace vantorel::exporter {

// A 16-bit render. No samples and no error: cancelled, or the source was
// unusable. An error (French) never comes with samples.
struct HighDepthOutput {
    int32_t width = 0;
    int32_t height = 0;
    // width * height * 3, R, G, B, rows top to bottom, display-encoded; a
    // block of the engine's cache (a freed plane of the stages when one fits)
    std::vector<uint16_t, engine::PageAlignedAllocator<uint16_t>> samples;
    std::string error;
};

// Renders `source` with `params` as engine::render does (same arguments,
// same stages, same look checks) into 16-bit samples. Besides the engine's
// refusals it fails with the resources diagnostic of "Carte restaurée
// absente de la préparation haute profondeur" when the look context holds
// catalogue resources but lacks a depth map the settings use, and with the
// context's current error when its resources changed during the render.
// The GPU residency of the middle stages is not opened when
// ARL_EXPORT16_SANS_SECTION is exactly "1"; under ARL_TIMING=1 its attempt
// writes "[ARL_TIMING] residence_gpu ouverte|refusee (WxH), export 16 bits,
// etages exposition..texture_clarte" to standard error. Both variables are
// read through the engine options. Throws std::bad_alloc when memory is refused. Any
// thread, several at once.
HighDepthOutput renderHighDepth(const ImageBuffer& source, const engine::DevelopParams& params,
                                const CancelToken* cancel, float iso, engine::PrimairesSortie primaries,
                                bool neural, const engine::looks::ContexteBancRgb* bench,
                                const engine::looks::LookPrepare* prepared);

// renderHighDepth stopped before the quantisation: the display-encoded
// float image, with the same checks and the same errors. No image and no
// error: cancelled, or the source was unusable.
struct HighDepthFloat {
    engine::ImageF32 image;
    std::string error;
};
HighDepthFloat renderHighDepthFloat(const ImageBuffer& source, const engine::DevelopParams& params,
                                    const CancelToken* cancel, float iso, engine::PrimairesSortie primaries,
                                    bool neural, const engine::looks::ContexteBancRgb* bench,
                                    const engine::looks::LookPrepare* prepared);
// The same from a float base taken over in place of the source (see
// engine::renderFloat): the same image when the base holds
// engine::toFloatRow's values of the source's samples in its colour state.
HighDepthFloat renderHighDepthFloat(engine::ImageF32&& base, ImageBuffer::ColorState state,
                                    const engine::DevelopParams& params, const CancelToken* cancel, float iso,
                                    engine::PrimairesSortie primaries, bool neural,
                                    const engine::looks::ContexteBancRgb* bench,
                                    const engine::looks::LookPrepare* prepared);

namespace detail {

// The working image of a source: every sample times 1/65535 (the float
// nearest it), in the source's own primaries. Empty when the source holds
// fewer samples than its size. Rows in parallel.
engine::ImageF32 versFlottant(const ImageBuffer& source);

// The render's display encoding: the 4096-entry sRGB table with linear
// interpolation, on the calling thread's GPU residency when it holds the
// image.
void versAffichage(engine::ImageF32& image);

// The render's curves stage: the parametric curve, then the master, then the
// channel curves of `params`; nothing when all are identities.
void appliquerCourbes(engine::ImageF32& image, const engine::DevelopParams& params);

// Every sample to floor(clamp(x, 0, 1) * 65535 + 0.5); NaN gives 0. Rows in
// parallel.
HighDepthOutput quantifier16(const engine::ImageF32& image);

// The same samples as quantifier16 written as R, G, B, 65535 pixels into
// `dst`, rows `pas` samples apart (at least 4 x width). Rows in parallel.
void quantifier16Rgbx(const engine::ImageF32& image, uint16_t* dst, std::size_t pas);

}  // namespace detail

}  // namespace vantorel::exporter

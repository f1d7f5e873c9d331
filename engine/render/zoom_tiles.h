#pragma once
// Zoom tiles: the visible part of a full-resolution source rendered alone,
// through the stage cache, with the version-7 tone knees of the whole image
// imposed so that tiles match each other and the full render.

#include <cstdint>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/look_context.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_cache.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine {

// A tile context's cache, one per source, owned by the caller.
struct CacheContexteTuile {
    bool valide = false;
    uint64_t signature = 0;
    float iso = 0;
    DevelopParams reglages;
    ContexteTuile contexte;
    uint64_t calculs = 0;  // measurements made
};

// The pixels of the rectangle clipped to the source; 0x0 without samples
// when nothing is left. Channels and colour state are kept.
ImageBuffer cropBuffer(const ImageBuffer& source, int x, int y, int width, int height);

// True when rendering a crop gives the pixels of the same area of the whole
// render: nothing active reads beyond a pixel's neighbourhood-free
// surroundings or the whole image (sharpening, noise reduction, defringe,
// halation, diffusion, local and AI effects, geometry, grain, vignette).
bool tuileFidele(const DevelopParams& params, float iso);

// The version-7 tone knees of the whole source, measured in front of the
// tone stage and cached; the invalid context {false, defaults} for another
// version, a bad source, a cancellation or a failure.
ContexteTuile contexteTuile(const ImageBuffer& source, const DevelopParams& params, float iso,
                            unsigned long long signature, CacheContexteTuile& cache, const CancelToken* cancel);

// The cached render of a tile with the context's knees imposed on its tone
// stage; the knees are mixed into the signature so that another context
// starts a fresh tile stream.
RenderOutput renderTuile(const ImageBuffer& tile, const DevelopParams& params, const ContexteTuile& context,
                         RenderCache& cache, unsigned long long signature, const CancelToken* cancel, float iso,
                         const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared);

// The settings of a zoom-tile preview during a gesture: the groups that read
// beyond the tile or cost most returned to their defaults.
DevelopParams zoomTilePreviewParams(const DevelopParams& params);

}  // namespace vantorel::engine

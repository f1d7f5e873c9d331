#pragma once
// The pieces of the render that its variants (cached, HDR, gesture and tile
// renders, the 16-bit export render) reuse.

#include <functional>
#include <limits>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/look_context.h"
#include "engine/ops/stage_descriptor.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine {

struct RenderCache;

// The tone knees of a tile context, imposed on the tone stage of a tile so
// that it matches the full render; `valide` false imposes nothing.
struct ContexteTuile {
    bool valide = false;
    ops::ToneV7Genoux genoux{};
};

// True when ARL_TIMING=1 (read once per process).
bool timingActif();

// Source check of a render: 3 channels, 16-bit samples matching its size,
// colour state LinearSRGB, or LinearRec2020 from render version 2 on.
bool sourceRenduValide(const ImageBuffer& source, const DevelopParams& params);

// A render's look, checked once, and the settings its stages read, derived
// once from it; every run of its stages (runStages) reads them. Built by
// contexteLookRendu or contexteEtages; points into itself, so it is neither
// copied nor moved.
struct ContexteRendu {
    const DevelopParams* params = nullptr;     // as given: what caches key on
    const looks::LookPrepare* look = nullptr;  // the checked look record
    const DevelopParams* effective = nullptr;  // what the stages read
    ops::TraitsVersion traits{};               // of effective->renderVersion
    looks::LookPrepare local;                  // the look prepared here when none was given
    DevelopParams copie;                       // holds the effective settings when derived anew

    ContexteRendu() = default;
    ContexteRendu(const ContexteRendu&) = delete;
    ContexteRendu& operator=(const ContexteRendu&) = delete;
};

// The look context of a render: checks `prepared` against params, or
// prepares the look into the context from the default store with `bench`,
// then derives the effective settings. False with the refusal's message.
bool contexteLookRendu(const DevelopParams& params, PrimairesSortie primaries, const looks::ContexteBancRgb* bench,
                       const looks::LookPrepare* prepared, ContexteRendu& contexte, std::string& message);

// The context of a run of stages outside a whole render: `prepared` (from
// the default store when null) passes the checks that need neither params
// nor a bench copy, then the effective settings are derived. False with the
// refusal's message in *error (when not null).
bool contexteEtages(const DevelopParams& params, PrimairesSortie primaries, const looks::LookPrepare* prepared,
                    ContexteRendu& contexte, std::string* error);

// The float working image of a valid source: each sample v becomes
// v * (65537 * 2^-32), the float nearest 1/65535. From render version 2 a
// linear sRGB source is converted to linear Rec.2020. Throws
// std::invalid_argument when the source holds fewer samples than its size.
ImageF32 toFloat(const ImageBuffer& source, const DevelopParams& params);

// toFloat's conversion of n 16-bit samples, without its change of
// primaries. Any thread.
void toFloatRow(const uint16_t* src, float* dst, std::size_t n);

// A float base made of toFloatRow's values of a source's samples, in that
// source's colour state, to what toFloat gives for that source: in place,
// the change of primaries of params' render version applied. Any thread.
void finishFloatBase(ImageF32& base, ImageBuffer::ColorState state, const DevelopParams& params);

// sourceRenduValide for such a base: at least 1 x 1, its samples exactly
// width x height x 3, the same colour states allowed.
bool baseRenduValide(const ImageF32& base, ImageBuffer::ColorState state, const DevelopParams& params);

// How a render treats the GPU residency of its middle stages (exposure to
// texture and clarity).
struct SectionGpu {
    bool ouvrir = true;  // false: no residency, every stage runs on the CPU
    // Called once when the residency is tried, with whether it opened and the
    // image size, in place of the engine's own timing line. May be empty.
    std::function<void(bool ouverte, int width, int height)> essai;
};

// One run of a render's stages: [firstStage, endStage) of the checked
// context. With a cache, records the image in front of each of the
// snapshotCount stages of snapshotStages. imposedTone carries a tile
// context's tone knees (null for a whole picture). section: null for the
// engine's own residency rule.
struct PlanRendu {
    const ContexteRendu& contexte;
    int firstStage = 0;
    int endStage = std::numeric_limits<int>::max();  // past the last stage: to the end
    const CancelToken* cancel = nullptr;
    float iso = 0.0f;
    PrimairesSortie primaries = PrimairesSortie::Srgb;
    bool neural = false;
    RenderCache* cache = nullptr;
    const int* snapshotStages = nullptr;
    int snapshotCount = 0;
    const ContexteTuile* imposedTone = nullptr;
    const SectionGpu* section = nullptr;
};

// Runs the stages of a plan in place. False on a refusal (message in
// *error when not null) or a cancellation (no message).
bool runStages(ImageF32& image, const PlanRendu& plan, std::string* error = nullptr);

// render() up to its quantisation: the display-encoded float picture (not
// clamped) that render() turns into bytes, every stage run once in order,
// for a source and a context that the caller checked (sourceRenduValide,
// contexteLookRendu). False on a refusal (message in
// *error when not null), a cancellation or an invalid source (no message).
// Throws std::bad_alloc when the working image cannot be allocated.
bool renderFloat(const ImageBuffer& source, const ContexteRendu& contexte, const CancelToken* cancel, float iso,
                 PrimairesSortie primaries, bool neural, const SectionGpu& section, ImageF32& out, std::string* error);
// The same render from a float base (see finishFloatBase) taken over in
// place of the source: `out` gets its block, the base is left empty. The
// same results as the source's render when the base holds toFloatRow's
// values of its samples.
bool renderFloat(ImageF32&& base, ImageBuffer::ColorState state, const ContexteRendu& contexte,
                 const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                 const SectionGpu& section, ImageF32& out, std::string* error);

// Runs one stage through its descriptor (stages.h), the AI detail tools
// included when neural allows them; false only when the RGB-table look
// refuses the image. A stage number outside 0..30 does nothing and succeeds.
bool applyStage(int stage, ImageF32& image, const DevelopParams& effective, const CancelToken* cancel, float iso,
                PrimairesSortie primaries, bool neural, const looks::PreparationRessources* prepared);

// Linear values to the sRGB transfer encoding through the 4096-entry table,
// with linear interpolation; NaN stays NaN.
void linearToDisplay(ImageF32& image);
// The display encoding of the render: on the calling thread's residency when
// it holds the image and the offload rule allows, else linearToDisplay.
void encoderAffichage(ImageF32& image);
// The 4096-entry display table (built once per process).
const float* tableAffichage();
// linearToDisplay on n samples of a row. Any thread.
void encoderAffichageLigne(float* p, std::size_t n);

// A display-encoded image to 8-bit RGB: (int)(clamp(x, 0, 1) * 255 + 0.5)
// with a fused multiply-add; NaN gives 0.
RenderOutput quantize(const ImageF32& image);
// quantize's operation on n samples. Any thread.
void quantifierLigne8(const float* p, uint8_t* out, std::size_t n);

}  // namespace vantorel::engine

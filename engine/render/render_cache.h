#pragma once
// The cached render: copies of the working image taken in front of chosen
// stages, with the settings that produced them, so that the next render of
// the same source resumes from the latest copy still valid for its settings.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/look_context.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine {

struct ContexteTuile;

// One snapshot: the working image in front of stage `etage` (-1 while being
// filled), taken by a render of `reglages` (the caller's settings) at `iso`.
struct NoeudCache {
    int32_t etage = -1;
    DevelopParams reglages;
    float iso = 0;
    ImageF32 image;
    uint64_t tampon = 0;  // stamp of the last use
};

// A caller-owned cache for one source at a time; not locked: one cache must
// not serve two renders at once.
struct RenderCache {
    static constexpr uint64_t kBudgetParDefaut = 0x30000000;  // 768 MiB of snapshot pixels

    explicit RenderCache(uint64_t budget = kBudgetParDefaut) : budgetOctets(budget) {}

    DevelopParams derniersReglages;  // settings of the last successful render
    bool valide = false;
    ImageF32 image;                  // working image of a resumed render
    std::string cleLook;             // key of the prepared look of the last render
    uint64_t signature = 0;          // caller's identifier of the source
    std::vector<NoeudCache> noeuds;
    uint64_t budgetOctets;
    uint64_t horloge = 0;            // use counter
    uint64_t succes = 0;             // renders resumed from a node
    uint64_t rates = 0;              // renders started from the source
    uint64_t enLignes = 0;           // resumed renders run in one pass over the rows

    // Empties the cache; the hit and miss counts are kept.
    void clear();
    // Pixel bytes held by the snapshots.
    uint64_t octetsNoeuds() const;
};

// First stage (0..30) whose output can differ between a and b; 31 when none:
// the first whose descriptor (stages.h) finds a difference in the settings
// it reads. Decides on what the stages really do: the effective render
// version (a version 12 without a usable profile renders as 9) and, at
// version 12, the tone mapper, which moves the profile's look table from the
// camera profile stage to the base rendering.
int premierEtageAffecte(const DevelopParams& a, const DevelopParams& b);

// The snapshot can serve a render of params at iso.
bool noeudValide(const NoeudCache& node, const DevelopParams& params, float iso);

// Records the working image in front of `stage` (internal to the render):
// stamps a valid node, refreshes a stale one or appends one, then evicts
// the least recently used snapshots beyond the budget.
void enregistrerNoeud(RenderCache& cache, int stage, const ImageF32& image, const DevelopParams& params, float iso);

// The key a cache compares to decide that a prepared look changed.
std::string cleLookPrepare(const looks::LookPrepare& record);

// The cached render: exactly render() with sRGB output and without the AI
// detail tools, resumed from the latest valid snapshot. When every stage
// from there on is pointwise or leaves the image as it is (on the CPU), a
// resumed render takes each row through all of them and its quantisation
// while the row sits in the cache, and the snapshot of the result takes the
// working image's block rather than a copy of it. `signature` must
// change whenever the source image changes. Any failure clears the cache; a
// cancellation before the run leaves it untouched.
RenderOutput renderCached(const ImageBuffer& source, const DevelopParams& params, RenderCache& cache,
                          unsigned long long signature, const CancelToken* cancel, float iso,
                          const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared);

// renderCached with a tile context's knees imposed on the tone stage (null:
// none); the render of zoom tiles.
RenderOutput renderCachedImpose(const ImageBuffer& source, const DevelopParams& params, RenderCache& cache,
                                unsigned long long signature, const CancelToken* cancel, float iso,
                                const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared,
                                const ContexteTuile* imposedTone);

}  // namespace vantorel::engine

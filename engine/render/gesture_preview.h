#pragma once
// Gesture previews: a reduced base image, settings without the expensive
// detail work, and the ladder of preview sizes walked down when frames are
// too slow. The previews themselves are ordinary renders.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/render_cache.h"

namespace vantorel::engine {

// The smallest ceiling, and the rung every larger ladder passes through.
inline constexpr int kApercuGesteMinPx = 1920;

// Halves both sizes (at least 1): each sample is the truncated mean of the
// 2x2 block at (2x, 2y), indices clamped to the last column and row.
// Channels and colour state are kept. Any thread.
ImageBuffer downscaleHalf(const ImageBuffer& source);

// Halves until the long side is at most maxLongSide or a side reaches 1; a
// copy when maxLongSide <= 0 or already fits.
ImageBuffer makeDragPreviewBase(const ImageBuffer& source, int maxLongSide);

// Exact area resampling to a long side of longSide pixels (halving first
// while that stays at or above it); a copy when longSide <= 0 or is not
// smaller than the long side. Any thread.
ImageBuffer reduireAuGrandCote(const ImageBuffer& source, int longSide);

// The settings of a gesture preview: detail and capture sharpening reset to
// their defaults, every other group unchanged.
DevelopParams dragPreviewParams(const DevelopParams& params);

// Ceiling of the preview long side for the view: the pixels shown at the
// zoom (finite zoom > 0), else those of the fitted image; at least
// min(L, 1920) and at most L, the image's long side; 0 for an empty image.
int plafondApercuGeste(int viewWidth, int viewHeight, double pixelRatio, int imageWidth, int imageHeight,
                       double shownWidthFraction, double shownHeightFraction, double zoom);

// The ladder for a ceiling, largest first: the ceiling, steps of 3/4 while
// above 1920, then 1920, 1440 and 1080 below it. Empty for ceiling <= 0.
std::vector<int> niveauxApercuGeste(int ceiling);

// The time a gesture preview frame may take before the ladder walks down.
inline constexpr double kBudgetTrameGesteMs = 40.0;

// Walks the ladder down when frames are too slow, back to the top after a
// pause. One per view, used from the view's thread.
struct EchelleApercuGeste {
    int plafond = 0;
    int niveau = 0;
    std::vector<int> niveaux;

    // A new ceiling rebuilds the ladder at its top; the same one keeps the rung.
    void viser(int ceiling);
    // A pause of 300 ms or more (or a negative time) returns to the top.
    void demande(double msSincePrevious);
    // One rung down when the frame overran its budget and a smaller rung
    // exists, past rungs above 0.9 of the current one.
    bool apresTic(double frameMs, double budgetMs);
    // The current rung's long side; 0 for an empty ladder.
    int grandCote() const;
};

// The key of the zoom tiles' cache among the gesture caches (reduced bases
// are keyed by their long side, at least 1).
inline constexpr int kCleCacheTuiles = 0;

// The render caches of one view's gesture previews: one per key, a reduced
// base's long side (a rung of the ladder) or kCleCacheTuiles, so that a
// gesture back at a rung resumes from the snapshots the last one left there.
// The snapshots and working images of all of them stay within one budget.
// Not locked: one render at a time uses it.
class CachesApercuGeste {
public:
    explicit CachesApercuGeste(uint64_t budget = RenderCache::kBudgetParDefaut);

    // The cache of `cle` (made on first use) for a render of a width x height
    // source. The least recently used other caches give up their working
    // image, then their snapshots oldest first, until the budget leaves this
    // one room for its working image and three snapshots of that size, or
    // for what it already holds if more; its own snapshots are then held to
    // what the others leave.
    RenderCache& preparer(int cle, int width, int height);
    // Drops the caches whose key is not in `cles`.
    void garder(const std::vector<int>& cles);
    // The cache of `cle`; null when there is none.
    const RenderCache* cache(int cle) const;
    // Pixel bytes held by all the caches: snapshots and working images.
    uint64_t octets() const;
    uint64_t budget() const { return budget_; }

private:
    struct Entree {
        int cle = 0;
        uint64_t usage = 0;
        std::unique_ptr<RenderCache> cache;  // stays put when entries move
    };
    std::vector<Entree> entrees_;
    uint64_t budget_;
    uint64_t horloge_ = 0;
};

}  // namespace vantorel::engine

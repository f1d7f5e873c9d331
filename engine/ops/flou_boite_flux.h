#pragma once
// The streamed box mean under flouBoite and detailAttenue, for operations
// that feed it computed rows or use its means without a full-size plane.
// Internal to the engine's operations.

#include <functional>

#include "engine/compute/box_filter.h"
#include "engine/compute/image_f32.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// The widest column range a sink receives.
inline constexpr int kLargeurDetail = 256;


// Row y (0 <= y < height) of source plane k (0 <= k < planes): a pointer to
// width floats, either into the caller's data or into `tampon` (width floats
// the call may fill). Called once per row and plane, on any participant;
// a row of plane k is asked for after the same row of planes 0..k-1.
using SourceBoite = std::function<const float*(int y, int k, float* tampon)>;

// Means of row y over columns [c0, c0 + n), n <= kLargeurDetail, one
// pointer per plane. Every
// (row, column) is delivered once; for one column range rows come in order,
// ranges run on several participants at once. Once row y is delivered, no
// source row up to y is read again: a sink may overwrite the caller's data
// that the source points to (an in-place blur).
using SortieBoite = std::function<void(int y, int c0, int n, const float* const* moyennes)>;

// The clamped (2 * radius + 1)^2 box mean (boite::Regle<Cumul::Double,
// arrondi>) of `planes` planes (1..4) at once, a row pass then a column
// pass, each sum run left to right and top to bottom exactly as one plain
// pass would: how the work is split never changes a bit. Does nothing for a
// size or radius <= 0 or a plane count outside 1..4. Runs on the row pool;
// any thread.
void fluxBoite(int width, int height, int radius, int planes, boite::Arrondi arrondi, const SourceBoite& source,
               const SortieBoite& sortie);

// planLuminance of one row of n RGB pixels.
void luminanceLigne(const float* rgb, int n, float* out);

// Means a and b of the self-guided filter's coefficients at row y, columns
// [c0, c0 + n); the detail of a plane value p there is detailDe(p, a, b).
using SortieDetail = std::function<void(int y, int c0, int n, const float* a, const float* b)>;

inline float detailDe(float p, float a, float b) { return (1.0f - a) * (p - (a * p + b)); }

// detailAttenue streamed: the plane comes row by row from `plan`, asked
// for each row with k = 0, then with k = 1 (the same row again, which the
// source may return from where it put it for k = 0) and read nowhere else;
// the result goes to `sortie`, in the order fluxBoite delivers. False, and nothing delivered, for a size <= 0 or when cancelled
// before delivery starts (the flag may be null).
bool fluxDetailAttenue(int width, int height, int radius, float epsilon, const CancelToken* cancel,
                       const SourceBoite& plan, const SortieDetail& sortie);

// fluxDetailAttenue (epsilon 0.0016) of an image's luminance, read row by
// row: `sortie` gets the luminance of row y over [c0, c0 + n) as it is
// before the sink changes that row, and the filter's coefficients there.
// The sink may change the image's row y in place.
using SortieDetailImage = std::function<void(int y, int c0, int n, const float* lum, const float* a, const float* b)>;
bool fluxDetailImage(const ImageF32& image, int radius, const CancelToken* cancel, const SortieDetailImage& sortie);

// The same on an image that `preparer` (may be empty) first changes in
// place row by row: each row once, before its luminance is taken and so
// before the sink gets it, on any participant.
using PreparerLigne = std::function<void(int y, float* row)>;
bool fluxDetailImage(ImageF32& image, int radius, const CancelToken* cancel, const PreparerLigne& preparer,
                     const SortieDetailImage& sortie);

}  // namespace vantorel::engine::ops

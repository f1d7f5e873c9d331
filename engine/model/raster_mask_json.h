#pragma once
// Internal to the develop record: raster masks inside the develop JSON text
// (the mask text under its key, and the "rustines" and "bord" companions).

#include "engine/model/json_fields.h"
#include "engine/model/raster_mask.h"

namespace vantorel::engine::jsonio {

// Decoded mask bytes one develop record may hold, main grids, patches and
// their softened planes together: 512 MiB, eight masks of 64 megapixels. A
// 2 KB text can declare far more; fromJson refuses such a text instead of
// allocating it.
inline constexpr uint64_t kRecordMaskBytes = uint64_t(1) << 29;

// Samples one record may soften (a pass over every one of them at reading):
// 2^27, three masks of 45 megapixels.
inline constexpr uint64_t kRecordSoftenedSamples = uint64_t(1) << 27;

// Thrown by decodeRecordMask beyond the budget; fromJson turns it into its message.
struct MaskBudgetExceeded {};
// Thrown by readRasterCompanions beyond kRecordSoftenedSamples.
struct MaskSofteningExceeded {};

// Open while one record is read on this thread: the masks decoded meanwhile
// share kRecordMaskBytes. A scope opened inside another leaves the outer one
// in charge.
class MaskBudgetScope {
public:
    explicit MaskBudgetScope(uint64_t bytes = kRecordMaskBytes, uint64_t softenedSamples = kRecordSoftenedSamples);
    ~MaskBudgetScope();
    MaskBudgetScope(const MaskBudgetScope&) = delete;
    MaskBudgetScope& operator=(const MaskBudgetScope&) = delete;

private:
    uint64_t remaining_;
    uint64_t softenable_;
    bool owner_ = false;
};

// ops::decodeRasterMask with the declared grid charged to the open budget
// before anything is decoded (refunded when the text then fails to decode);
// throws MaskBudgetExceeded when it does not fit. Without a scope, the plain
// decode.
bool decodeRecordMask(const std::string& text, ops::RasterMaskData* out, int largestSide);

// Writes key only when the mask has width >= 1, height >= 1 and a weight.
void writeRasterMask(Json& obj, const char* key, const ops::RasterMaskData& m);
// A string under key is decoded (no side limit); a failed decode leaves an
// empty mask. A missing key or another kind leaves m as it was. Never throws.
void readRasterMask(const Json& obj, const char* key, ops::RasterMaskData& m);
// "rustines" (up to 4 valid ones) and "bord" (finite, not 0).
void writeRasterCompanions(Json& obj, const ops::RasterMaskData& m);
// Read only when m is not empty; ends with rasterMaskPreparerBord(&m), whose
// softened planes are charged to the open budget first (MaskBudgetExceeded)
// and their samples to the softening bound (MaskSofteningExceeded).
void readRasterCompanions(const Json& obj, ops::RasterMaskData& m);

}  // namespace vantorel::engine::jsonio

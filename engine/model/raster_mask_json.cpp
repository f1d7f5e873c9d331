/*
 * Moves raster masks between the develop record's JSON and memory, and limits how much mask data
 * one record can make the program hold. Reading has a fixed order: readRasterMask decodes the main
 * grid and resets the whole mask, then readRasterCompanions adds patches and edge softening and
 * rebuilds the softened planes. Both reach the decoder through decodeRecordMask, which charges the
 * declared size to a budget that an open MaskBudgetScope publishes through thread-local pointers.
 * Text that cannot be used is skipped or leaves an empty mask, while going past a limit throws and
 * so ends the reading.
 */
#include "engine/model/raster_mask_json.h"

#include <algorithm>
#include <cmath>

namespace vantorel::engine::jsonio {

namespace {

constexpr size_t kRasterJsonMaxRustines = 4;
constexpr int kRasterJsonRustineSide = 1024;

// Both pointers are null while no scope is open, and they point into the outermost scope of this
// thread. Decoding done on another thread is therefore not charged to it.
thread_local uint64_t* rasterJsonBudget = nullptr;
thread_local uint64_t* rasterJsonAdoucissables = nullptr;

bool rasterJsonGrilleValide(const ops::RasterMaskData& m) {
    // The signs are tested first because a negative side would turn into a huge size_t; widening
    // before the product keeps it from overflowing int32_t.
    return m.width > 0 && m.height > 0 && m.weights.size() == size_t(m.width) * size_t(m.height);
}

// One element of "rustines": {"rect": [x0, y0, x1, y1], "plan": text}.
// False when the element does not qualify (it is then skipped).
bool rasterJsonLireRustine(const Json& e, ops::RasterRustine* out) {
    if (!e.is_object()) return false;
    const auto rect = e.find("rect");
    const auto plan = e.find("plan");
    if (rect == e.end() || plan == e.end() || !rect->is_array() || rect->size() != 4 || !plan->is_string())
        return false;
    // Checked before the conversions below, since get<double> throws on a value that is not a
    // number.
    for (const Json& v : *rect)
        if (!v.is_number()) return false;
    ops::RasterRustine r;
    r.rect = {(*rect)[0].get<double>(), (*rect)[1].get<double>(), (*rect)[2].get<double>(),
              (*rect)[3].get<double>()};
    if (!ops::rasterRectValide(r.rect)) return false;
    ops::RasterMaskData p;
    if (!decodeRecordMask(plan->get_ref<const std::string&>(), &p, kRasterJsonRustineSide)) return false;
    r.width = p.width;
    r.height = p.height;
    r.weights = std::move(p.weights);
    if (!ops::rasterRustineValide(r)) return false;
    *out = std::move(r);
    return true;
}

}  // namespace

MaskBudgetScope::MaskBudgetScope(uint64_t bytes, uint64_t softenedSamples)
    : remaining_(bytes), softenable_(softenedSamples) {
    // Only the scope that finds no budget open installs its counters. An inner scope leaves owner_
    // false, so its destructor does not close the outer budget.
    if (rasterJsonBudget == nullptr) {
        rasterJsonBudget = &remaining_;
        rasterJsonAdoucissables = &softenable_;
        owner_ = true;
    }
}

MaskBudgetScope::~MaskBudgetScope() {
    if (owner_) rasterJsonBudget = rasterJsonAdoucissables = nullptr;
}

namespace {

// Takes bytes from the open budget; throws beyond it. Nothing without a scope.
void rasterJsonCharger(uint64_t bytes) {
    uint64_t* const budget = rasterJsonBudget;
    if (budget == nullptr) return;
    // Compared before subtracting, as the unsigned counter would otherwise wrap round to a huge
    // allowance.
    if (bytes > *budget) throw MaskBudgetExceeded{};
    *budget -= bytes;
}

}  // namespace

bool decodeRecordMask(const std::string& text, ops::RasterMaskData* out, int largestSide) {
    const uint64_t declared = rasterJsonBudget != nullptr ? ops::rasterMaskDeclaredBytes(text) : 0;
    try {
        rasterJsonCharger(declared);
    } catch (const MaskBudgetExceeded&) {
        // The caller's mask is emptied before the exception goes on, so no earlier content
        // survives a refused text.
        if (out) *out = ops::RasterMaskData();
        throw;
    }
    const bool ok = ops::decodeRasterMask(text, out, largestSide);
    // A text that fails to decode keeps no grid, so its charge is given back for the masks that
    // follow.
    if (!ok && rasterJsonBudget != nullptr) *rasterJsonBudget += declared;
    return ok;
}

void writeRasterMask(Json& obj, const char* key, const ops::RasterMaskData& m) {
    if (m.width < 1 || m.height < 1 || m.weights.empty()) return;
    // A grid whose byte count does not match its sides has no text; an empty
    // text would not read back.
    std::string text = ops::encodeRasterMask(m);
    if (!text.empty()) obj[key] = std::move(text);
}

void readRasterMask(const Json& obj, const char* key, ops::RasterMaskData& m) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return;
    decodeRecordMask(it->get_ref<const std::string&>(), &m, 0);  // a failure leaves m empty
}

void writeRasterCompanions(Json& obj, const ops::RasterMaskData& m) {
    if (!rasterJsonGrilleValide(m)) return;
    Json rustines = Json::array();
    for (const ops::RasterRustine& r : m.rustines) {
        // Counts patches already written, not those visited: with five patches of which the second
        // is invalid, the first, third, fourth and fifth are written.
        if (rustines.size() == kRasterJsonMaxRustines) break;
        if (!ops::rasterRustineValide(r)) continue;
        ops::RasterMaskData plan;
        plan.width = r.width;
        plan.height = r.height;
        plan.weights = r.weights;
        Json e = Json::object();
        e["rect"] = Json::array({r.rect.x0, r.rect.y0, r.rect.x1, r.rect.y1});
        e["plan"] = ops::encodeRasterMask(plan);
        rustines.push_back(std::move(e));
    }
    if (!rustines.empty()) obj["rustines"] = std::move(rustines);
    // Zero is left out because a freshly decoded mask already has bord 0.
    if (std::isfinite(m.bord) && m.bord != 0) obj["bord"] = m.bord;
}

void readRasterCompanions(const Json& obj, ops::RasterMaskData& m) {
    if (!ops::rasterMaskVide(m)) {
        const auto rustines = obj.find("rustines");
        if (rustines != obj.end() && rustines->is_array()) {
            for (const Json& e : *rustines) {
                if (m.rustines.size() >= kRasterJsonMaxRustines) break;
                ops::RasterRustine r;
                if (rasterJsonLireRustine(e, &r)) m.rustines.push_back(std::move(r));
            }
        }
        const auto bord = obj.find("bord");
        if (bord != obj.end() && bord->is_number()) {
            const double b = bord->get<double>();
            // 250 becomes 100, while a non-finite value becomes 0 rather than an end of the range.
            m.bord = std::isfinite(b) ? std::clamp(b, -100.0, 100.0) : 0.0;
        }
        // Softening keeps a second plane of every grid: charged like the grids,
        // and its samples to the bound on softening work.
        if (m.bord > 0) {
            // A 1000 x 1000 grid with one 200 x 100 patch gives 1,020,000 samples, taken once from
            // the softening bound and once more from the byte budget, on top of the decoded grids.
            uint64_t planes = m.weights.size();
            for (const ops::RasterRustine& r : m.rustines) planes += r.weights.size();
            if (uint64_t* reste = rasterJsonAdoucissables; reste != nullptr) {
                if (planes > *reste) throw MaskSofteningExceeded{};
                *reste -= planes;
            }
            rasterJsonCharger(planes);
        }
    }
    // Must come last: it builds the planes from the final patches and bord, after their cost has
    // been accepted.
    ops::rasterMaskPreparerBord(&m);
}

}  // namespace vantorel::engine::jsonio

#pragma once
// Internal: the develop texts a listing owes its records (see develop_text.h),
// and what owes them. Only the catalogue's own .cpp files include this header.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::detail {

class DevelopTextBatch;

// What reads a batch's texts: the catalogue the listing came from.
class DevelopTextSource {
public:
    virtual ~DevelopTextSource() = default;
    // Fills the text at index when it can (the batch keeps "{}" otherwise).
    virtual void load(DevelopTextBatch& batch, std::uint32_t index) = 0;
    // The batch lost its last record; called before it is freed.
    virtual void forget(DevelopTextBatch* batch) noexcept = 0;
};

// One text slot per record of a listing, in record order, each set once.
// Reference-counted by the records' DevelopText values; any thread.
class DevelopTextBatch {
public:
    // ids: the photo of each record (a photo may appear twice). The caller
    // holds the one reference the batch starts with.
    DevelopTextBatch(std::shared_ptr<DevelopTextSource> source, std::vector<std::int64_t> ids);
    ~DevelopTextBatch();
    DevelopTextBatch(const DevelopTextBatch&) = delete;
    DevelopTextBatch& operator=(const DevelopTextBatch&) = delete;

    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept;

    std::uint32_t size() const { return std::uint32_t(ids_.size()); }
    std::int64_t id(std::uint32_t index) const { return ids_[index]; }
    // The text, null while still owed.
    const std::string* text(std::uint32_t index) const { return slots_[index].load(std::memory_order_acquire); }
    // Sets the slot unless it holds a text already; true when this call set it.
    bool fill(std::uint32_t index, std::string text);
    // The text, read through the source on first use ("{}" when it cannot be).
    const std::string& read(std::uint32_t index);
    // Calls f(index) for each record of the photo whose text is still owed.
    template <class F>
    void forEachOwed(std::int64_t photoId, F&& f) const {
        auto it = std::lower_bound(byId_.begin(), byId_.end(), std::pair{photoId, std::uint32_t(0)});
        for (; it != byId_.end() && it->first == photoId; ++it) {
            if (!text(it->second)) f(it->second);
        }
    }
    // Number of texts still owed (approximate while other threads read).
    std::size_t owed() const;

private:
    std::atomic<std::uint32_t> refs_{1};
    std::shared_ptr<DevelopTextSource> source_;
    std::vector<std::int64_t> ids_;
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId_;  // sorted
    std::unique_ptr<std::atomic<const std::string*>[]> slots_;
};

}  // namespace vantorel::detail

/*
 * Gives photo records a develop text that is either held directly or read on first use from a
 * batch shared by a whole listing. A handle keeps a counted reference to its batch plus an index;
 * str() goes through the batch, which asks its source to load an empty slot. A slot is filled at
 * most once, by a reader or by the source, so returned references stay valid as long as the batch
 * lives.
 */
#include "catalog/develop_text.h"

#include <ostream>

#include "catalog/develop_text_batch.h"

namespace vantorel {

const std::string& SharedText::emptyString() noexcept {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

namespace {

// "{}" once for the whole program: default records share it.
const SharedText& texteReglagesNeutre() {
    static const SharedText neutre(std::string("{}"));
    return neutre;
}

}  // namespace

DevelopText::DevelopText() : text_(texteReglagesNeutre()) {}

DevelopText::DevelopText(detail::DevelopTextBatch* batch, std::uint32_t index) : batch_(batch), index_(index) {
    if (batch_) batch_->retain();
}

DevelopText::DevelopText(const DevelopText& other) : text_(other.text_), batch_(other.batch_), index_(other.index_) {
    if (batch_) batch_->retain();
}

DevelopText::DevelopText(DevelopText&& other) noexcept
    : text_(std::move(other.text_)), batch_(other.batch_), index_(other.index_) {
    // The reference passes to this object; the moved-from one must not release it again.
    other.batch_ = nullptr;
}

DevelopText::~DevelopText() {
    if (batch_) batch_->release();
}

DevelopText& DevelopText::operator=(const DevelopText& other) {
    if (this == &other) return *this;
    if (other.batch_) other.batch_->retain();
    if (batch_) batch_->release();
    text_ = other.text_;
    batch_ = other.batch_;
    index_ = other.index_;
    return *this;
}

DevelopText& DevelopText::operator=(DevelopText&& other) noexcept {
    if (this == &other) return *this;
    if (batch_) batch_->release();
    text_ = std::move(other.text_);
    batch_ = other.batch_;
    index_ = other.index_;
    other.batch_ = nullptr;
    return *this;
}

const std::string& DevelopText::str() const { return batch_ ? batch_->read(index_) : text_.str(); }

bool DevelopText::deferred() const { return batch_ && batch_->text(index_) == nullptr; }

std::ostream& operator<<(std::ostream& out, const DevelopText& text) { return out << text.str(); }

namespace detail {

DevelopTextBatch::DevelopTextBatch(std::shared_ptr<DevelopTextSource> source, std::vector<std::int64_t> ids)
    : source_(std::move(source)), ids_(std::move(ids)), slots_(new std::atomic<const std::string*>[ids_.size()]) {
    byId_.reserve(ids_.size());
    for (std::uint32_t i = 0; i < ids_.size(); ++i) {
        slots_[i].store(nullptr, std::memory_order_relaxed);
        byId_.emplace_back(ids_[i], i);
    }
    // Sorted by photo id, then by index, so that the slots of a photo listed twice sit side by
    // side.
    std::sort(byId_.begin(), byId_.end());
}

DevelopTextBatch::~DevelopTextBatch() {
    for (std::size_t i = 0; i < ids_.size(); ++i) delete slots_[i].load(std::memory_order_relaxed);
}

void DevelopTextBatch::release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The source lists live batches by raw pointer, so this one must leave that list before it is
    // deleted.
    if (source_) source_->forget(this);
    delete this;
}

bool DevelopTextBatch::fill(std::uint32_t index, std::string text) {
    const std::string* mine = new std::string(std::move(text));
    const std::string* expected = nullptr;
    // The first text wins: a later fill finds the slot taken, frees its own string and returns
    // false. Replacing the text would break references already handed out.
    if (slots_[index].compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) return true;
    delete mine;
    return false;
}

const std::string& DevelopTextBatch::read(std::uint32_t index) {
    if (const std::string* t = text(index)) return *t;
    if (source_) source_->load(*this, index);
    if (const std::string* t = text(index)) return *t;
    // The load may leave the slot empty, for instance when the row is gone. Neutral settings then
    // settle it, unless another thread has just filled it, in which case that text is returned.
    fill(index, "{}");
    return *text(index);
}

std::size_t DevelopTextBatch::owed() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) n += slots_[i].load(std::memory_order_relaxed) == nullptr;
    return n;
}

}  // namespace detail
}  // namespace vantorel

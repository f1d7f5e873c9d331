/*
 * Holds one pointer per object, block_, which leads to a counted heap block or is null for the
 * empty text. Building or assigning from outside text makes a new block through make(); copies
 * raise its count, moves hand the pointer over, and the holder that brings the count to zero
 * deletes the block. Reading, comparing and hashing depend on the characters, not on which block
 * holds them. No method writes to a block's text once make() has filled it, which is what lets
 * threads share it without a lock.
 */
#pragma once
// An immutable text shared by the copies of a record: one reference-counted
// std::string, so that a list of records whose texts repeat (camera, lens,
// extension, import time) holds each value once, and copying a record copies
// pointers. A plain value: any thread may copy and read it; assigning gives
// the object a new text and never changes the one other copies share.
//
// It reads like a const std::string (str(), implicit conversion, size, find,
// comparisons...); code that needs a modifiable string copies it (str()).
// The empty text allocates nothing.

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vantorel {

class SharedText {
public:
    using size_type = std::string::size_type;
    using const_iterator = std::string::const_iterator;
    static constexpr size_type npos = std::string::npos;

    SharedText() noexcept = default;
    SharedText(const std::string& text) : block_(make(std::string(text))) {}
    SharedText(std::string&& text) : block_(make(std::move(text))) {}
    SharedText(std::string_view text) : block_(make(std::string(text))) {}
    // A null pointer is taken as the empty text; the comparison and + overloads for const char*
    // have no such check and need a real string.
    SharedText(const char* text) : block_(make(std::string(text ? text : ""))) {}
    SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(block_); }
    // Takes over the other object's reference, so the count does not change and the source is left
    // as the empty text.
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ~SharedText() { release(block_); }

    // The new block is retained before the old one is released. In the other order, assigning an
    // object to itself as sole holder would delete the block and then keep a pointer to it.
    SharedText& operator=(const SharedText& other) noexcept {
        retain(other.block_);
        release(block_);
        block_ = other.block_;
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        // Without this test a self-move would release the block and then set the pointer to null,
        // losing the text.
        if (this != &other) {
            release(block_);
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    SharedText& operator=(const std::string& text) { return *this = SharedText(text); }
    SharedText& operator=(std::string&& text) { return *this = SharedText(std::move(text)); }
    // The temporary copies the characters before the old block is released, so the view may point
    // into this object's own text.
    SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
    SharedText& operator=(const char* text) { return *this = SharedText(text); }

    // The reference points into the block and lasts only while some SharedText still holds that
    // block. The same goes for the views, pointers and iterators taken below.
    const std::string& str() const noexcept { return block_ ? block_->text : emptyString(); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    bool empty() const noexcept { return str().empty(); }
    size_type size() const noexcept { return str().size(); }
    size_type length() const noexcept { return str().size(); }
    const char* c_str() const noexcept { return str().c_str(); }
    const char* data() const noexcept { return str().data(); }
    // As with std::string, i may equal size() and then reads the terminating zero; front() and
    // back() need a non-empty text.
    char operator[](size_type i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    const_iterator begin() const noexcept { return str().begin(); }
    const_iterator end() const noexcept { return str().end(); }
    size_type find(std::string_view s, size_type pos = 0) const noexcept { return str().find(s, pos); }
    size_type find(char c, size_type pos = 0) const noexcept { return str().find(c, pos); }
    size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return str().rfind(s, pos); }
    size_type rfind(char c, size_type pos = npos) const noexcept { return str().rfind(c, pos); }
    size_type find_last_of(std::string_view s, size_type pos = npos) const noexcept {
        return str().find_last_of(s, pos);
    }
    size_type find_first_of(std::string_view s, size_type pos = 0) const noexcept {
        return str().find_first_of(s, pos);
    }
    // Returns a separate std::string; throws std::out_of_range when pos is greater than size().
    std::string substr(size_type pos = 0, size_type n = npos) const { return str().substr(pos, n); }
    int compare(std::string_view s) const noexcept { return str().compare(s); }
    bool starts_with(std::string_view s) const noexcept { return std::string_view(str()).starts_with(s); }
    bool ends_with(std::string_view s) const noexcept { return std::string_view(str()).ends_with(s); }
    void clear() noexcept {
        release(block_);
        block_ = nullptr;
    }

    // True when both share one block (or are both empty without one).
    bool sharesWith(const SharedText& other) const noexcept { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        // Equal pointers settle the case without reading characters, two empty texts included,
        // since both are null. Different blocks can still hold equal texts, so the contents are
        // compared next.
        return a.block_ == b.block_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept { return std::string_view(a.str()) == b; }
    // The exact overloads for std::string and const char* are needed: either type converts both to
    // SharedText and to string_view, and the call would be ambiguous.
    friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return std::string_view(a.str()) == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
        return std::string_view(a.str()) <=> std::string_view(b.str());
    }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
        return std::string_view(a.str()) <=> b;
    }
    friend std::string operator+(const SharedText& a, std::string_view b) {
        std::string s = a.str();
        s += b;
        return s;
    }
    friend std::string operator+(std::string_view a, const SharedText& b) {
        std::string s(a);
        s += b.str();
        return s;
    }
    friend std::string operator+(const SharedText& a, const char* b) { return a + std::string_view(b); }
    friend std::string operator+(const char* a, const SharedText& b) { return std::string_view(a) + b; }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const SharedText& a, char b) { return a.str() + b; }
    friend std::string operator+(const SharedText& a, const SharedText& b) { return a.str() + b.str(); }

private:
    struct Block {
        // Starts at 1 for the object that receives the block from make().
        std::atomic<std::uint32_t> refs{1};
        std::string text;
    };

    // Keeps the rule that a block never holds an empty text, so null is the only form of empty.
    static Block* make(std::string&& text) {
        if (text.empty()) return nullptr;
        Block* b = new Block;
        b->text = std::move(text);
        return b;
    }
    static void retain(Block* b) noexcept {
        // Relaxed order is enough: the caller already reaches the block through a live reference,
        // so the count cannot fall to zero meanwhile.
        if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Block* b) noexcept {
        // fetch_sub returns the previous count, so 1 means this was the last holder. The
        // acquire-release order makes the other threads' use of the block happen before the
        // delete.
        if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
    }
    // Gives str() something to refer to when there is no block.
    static const std::string& emptyString() noexcept;

    Block* block_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

}  // namespace vantorel

template <>
struct std::hash<vantorel::SharedText> {
    // Hashes the characters and not the pointer, because equal texts in different blocks must land
    // in the same bucket.
    std::size_t operator()(const vantorel::SharedText& t) const noexcept {
        return std::hash<std::string_view>{}(t.str());
    }
};

#pragma once
// A photo record's develop text (compact JSON, payloads put back). Either the
// text itself, or the promise of the text a listing saw: the catalogue's long
// listings leave the texts in the file (a third of a gigabyte in a large
// library) and each one is read the first time a copy of its record asks for
// it, from the catalogue the listing came from. The value read is the one of
// the listing's moment: a write through that catalogue keeps the old text for
// every listing still alive before it changes or deletes the row, and a
// catalogue that closes or restores another content first reads the texts
// still owed. (A write made by another connection to the same file, which the
// program never does while a catalogue is open, is not seen in advance.)
//
// A plain value: any thread may copy it and read it; the first read of a
// deferred text blocks for one catalogue query. It reads like a const
// std::string (str(), implicit conversion, size, find, comparisons...).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "catalog/shared_text.h"

namespace vantorel {

namespace detail {
class DevelopTextBatch;
}

class DevelopText {
public:
    using size_type = std::string::size_type;
    static constexpr size_type npos = std::string::npos;

    // "{}": no setting changed.
    DevelopText();
    DevelopText(const std::string& text) : text_(text) {}
    DevelopText(std::string&& text) : text_(std::move(text)) {}
    DevelopText(std::string_view text) : text_(text) {}
    DevelopText(const char* text) : text_(text) {}
    DevelopText(SharedText text) : text_(std::move(text)) {}
    // The text at `index` of a listing's batch (which the object retains).
    DevelopText(detail::DevelopTextBatch* batch, std::uint32_t index);
    DevelopText(const DevelopText& other);
    DevelopText(DevelopText&& other) noexcept;
    ~DevelopText();
    DevelopText& operator=(const DevelopText& other);
    DevelopText& operator=(DevelopText&& other) noexcept;
    DevelopText& operator=(const std::string& text) { return *this = DevelopText(text); }
    DevelopText& operator=(std::string&& text) { return *this = DevelopText(std::move(text)); }
    DevelopText& operator=(std::string_view text) { return *this = DevelopText(text); }
    DevelopText& operator=(const char* text) { return *this = DevelopText(text); }

    // The text; a deferred one is read on first use.
    const std::string& str() const;
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    // True while the text is still owed by its listing (never read yet).
    bool deferred() const;

    bool empty() const { return str().empty(); }
    size_type size() const { return str().size(); }
    size_type length() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    size_type find(std::string_view s, size_type pos = 0) const { return str().find(s, pos); }
    size_type find(char c, size_type pos = 0) const { return str().find(c, pos); }
    std::string substr(size_type pos = 0, size_type n = npos) const { return str().substr(pos, n); }
    int compare(std::string_view s) const { return str().compare(s); }

    friend bool operator==(const DevelopText& a, const DevelopText& b) { return a.str() == b.str(); }
    friend bool operator==(const DevelopText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const DevelopText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const DevelopText& a, const char* b) { return std::string_view(a.str()) == b; }
    friend std::string operator+(const DevelopText& a, std::string_view b) {
        std::string s = a.str();
        s += b;
        return s;
    }
    friend std::string operator+(std::string_view a, const DevelopText& b) {
        std::string s(a);
        s += b.str();
        return s;
    }
    friend std::string operator+(const DevelopText& a, const char* b) { return a + std::string_view(b); }
    friend std::string operator+(const char* a, const DevelopText& b) { return std::string_view(a) + b; }
    friend std::string operator+(const DevelopText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const DevelopText& b) { return a + b.str(); }

private:
    SharedText text_;
    detail::DevelopTextBatch* batch_ = nullptr;
    std::uint32_t index_ = 0;
};

std::ostream& operator<<(std::ostream& out, const DevelopText& text);

}  // namespace vantorel

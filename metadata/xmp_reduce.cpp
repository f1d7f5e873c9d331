/*
 * Cuts unwanted top-level properties out of an XMP text by byte range and, separately, collects
 * the namespace URIs a text uses. reduceXmpDocument runs expat once over the whole text with a
 * ReduceState as user data; the start and end handlers classify open elements on a stack and
 * record ranges to drop, and the text between the ranges is then copied. Since expat reports byte
 * offsets but no attribute positions, attributeRanges scans the start tag again and its result
 * must match expat's attribute count. A handler that meets something it cannot handle stops the
 * parse, and the caller gets nothing instead of a partial text.
 */
#include "metadata/xmp_reduce.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace vantorel::metadata {

namespace {

constexpr std::string_view kReduceRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kReduceXml = "http://www.w3.org/XML/1998/namespace";
// libexiv2's XML check refuses deeper documents; so does the reduction, and
// the caller then reads the whole document as before.
constexpr std::size_t kReduceMaxDepth = 1000;

// The four characters XML counts as white space; std::isspace would accept more and depend on the
// locale.
bool reduceSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The byte ranges of the non-namespace attributes of a well-formed start
// tag, each with the white space before it, in document order.
std::vector<std::pair<std::size_t, std::size_t>> attributeRanges(std::string_view doc, std::size_t at, std::size_t end) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // For <a x="1" y="2"> at offset 0 the name ends at 2 and the ranges are (2, 8) and (8, 14).
    // Cutting the second leaves <a x="1">, with no stray space, because the range starts at the
    // white space.
    std::size_t i = at + 1;
    while (i < end && !reduceSpace(doc[i]) && doc[i] != '>' && doc[i] != '/') ++i;  // the element name
    while (i < end) {
        const std::size_t spaceStart = i;
        while (i < end && reduceSpace(doc[i])) ++i;
        if (i >= end || doc[i] == '>' || doc[i] == '/') break;
        const std::size_t nameStart = i;
        while (i < end && !reduceSpace(doc[i]) && doc[i] != '=') ++i;
        const std::string_view name = doc.substr(nameStart, i - nameStart);
        while (i < end && doc[i] != '"' && doc[i] != '\'') ++i;
        if (i >= end) break;
        // The value ends at the next quote of the same kind, so a '>', a '/' or the other quote
        // inside it does not end the scan early.
        const std::size_t close = doc.find(doc[i], i + 1);
        if (close == std::string_view::npos || close >= end) break;
        i = close + 1;
        // Declarations are left out because expat's namespace mode does not report them as
        // attributes; the ranges then pair with atts by index.
        if (name != "xmlns" && !name.starts_with("xmlns:")) ranges.emplace_back(spaceStart, i);
    }
    return ranges;
}

// Shared by the three handlers during one XML_Parse. doc and kept refer to the caller's data,
// which must outlive the parse.
struct ReduceState {
    std::string_view doc;
    const std::vector<std::string_view>* kept = nullptr;
    XML_Parser parser = nullptr;
    bool failed = false;
    // Per open element: 0 other, 1 rdf:RDF, 2 top-level description, 3 a
    // removed property of a top-level description, 4 the same already cut.
    std::vector<int> kinds;
    // Offset of the '<' of a kind 3 element, set in reduceStart and used by reduceEnd as the start
    // of its cut.
    std::size_t removedStart = 0;
    std::vector<std::pair<std::size_t, std::size_t>> cuts;

    bool keptUri(std::string_view uri) const {
        // A kept "abc/" matches "abc/" and "abc"; a kept "abc" matches only itself.
        for (std::string_view k : *kept)
            if (uri == k || (k.ends_with('/') && uri == k.substr(0, k.size() - 1))) return true;
        return false;
    }

    void stop() {
        // Expat may still deliver an event after a stop, such as the end of an empty element, so
        // the flag is what records the refusal.
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

// Names arrive as "uri|local", or "local" without a namespace.
std::string_view reduceUriOf(const char* name) {
    // A local name cannot contain '|', so the last bar is the separator.
    const char* bar = std::strrchr(name, '|');
    return bar == nullptr ? std::string_view{} : std::string_view(name, std::size_t(bar - name));
}

bool reduceIs(const char* name, std::string_view uri, std::string_view local) {
    const std::string_view n(name);
    // The length test comes first: it keeps n[uri.size()] in range and the prefix and suffix from
    // overlapping.
    return n.size() == uri.size() + 1 + local.size() && n.starts_with(uri) && n[uri.size()] == '|' &&
           n.ends_with(local);
}

void XMLCALL reduceStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = *static_cast<ReduceState*>(data);
    // With 1000 elements already open, the next start tag stops the parse.
    if (s.kinds.size() >= kReduceMaxDepth) return s.stop();
    const int parent = s.kinds.empty() ? 0 : s.kinds.back();
    const XML_Index at = XML_GetCurrentByteIndex(s.parser);
    const int count = XML_GetCurrentByteCount(s.parser);
    if (at < 0 || count <= 0 || std::size_t(at) + std::size_t(count) > s.doc.size()) return s.stop();
    int kind = 0;
    // Matched under any parent, so a wrapper element around rdf:RDF makes no difference.
    if (reduceIs(name, kReduceRdf, "RDF")) {
        kind = 1;
    } else if (parent == 1 && reduceIs(name, kReduceRdf, "Description")) {
        kind = 2;
        const auto ranges = attributeRanges(s.doc, std::size_t(at), std::size_t(at) + std::size_t(count));
        std::size_t n = 0;
        while (atts[2 * n] != nullptr) ++n;
        if (ranges.size() != n) return s.stop();  // the tag was not read as expat read it
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view uri = reduceUriOf(atts[2 * i]);
            // Attributes without a namespace and those of rdf and xml stay whatever the kept list
            // says: rdf:about and xml:lang belong to the description, not to its properties.
            if (!uri.empty() && uri != kReduceRdf && uri != kReduceXml && !s.keptUri(uri)) s.cuts.push_back(ranges[i]);
        }
    } else if (parent == 2 && !s.keptUri(reduceUriOf(name))) {
        kind = 3;
        s.removedStart = std::size_t(at);
        // An empty-element tag ends here; its end event follows at once.
        const std::string_view tag = s.doc.substr(std::size_t(at), std::size_t(count));
        if (tag.ends_with("/>")) {
            s.cuts.emplace_back(s.removedStart, std::size_t(at) + std::size_t(count));
            // Kind 4 keeps reduceEnd from recording the same element a second time.
            kind = 4;
        }
    }
    // Pushed on each path that does not stop, so that reduceEnd pops the entry of its own element.
    s.kinds.push_back(kind);
}

void XMLCALL reduceEnd(void* data, const XML_Char*) {
    auto& s = *static_cast<ReduceState*>(data);
    if (s.kinds.empty()) return s.stop();
    const int kind = s.kinds.back();
    s.kinds.pop_back();
    if (kind != 3) return;
    const XML_Index at = XML_GetCurrentByteIndex(s.parser);
    const int count = XML_GetCurrentByteCount(s.parser);
    if (at < 0 || count <= 0 || std::size_t(at) + std::size_t(count) > s.doc.size()) return s.stop();
    // The current event is the end tag, so its offset plus its length is the first byte after the
    // element.
    s.cuts.emplace_back(s.removedStart, std::size_t(at) + std::size_t(count));
}

// Without a document type there are no declared entities or default attributes, so what expat
// reports can be found literally in the text.
void XMLCALL reduceDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ReduceState*>(data)->stop();
}

}  // namespace

std::optional<std::string> reduceXmpDocument(std::string_view document,
                                             const std::vector<std::string_view>& keptNamespaces) {
    // XML_Parse takes an int length. The NUL test also turns away UTF-16 markup, which the byte
    // scan of attributeRanges could not read.
    if (document.size() > std::size_t(INT_MAX) || std::memchr(document.data(), '\0', document.size()) != nullptr)
        return std::nullopt;
    ReduceState state;
    state.doc = document;
    state.kept = &keptNamespaces;
    state.parser = XML_ParserCreateNS(nullptr, '|');
    if (state.parser == nullptr) return std::nullopt;
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, reduceStart, reduceEnd);
    XML_SetStartDoctypeDeclHandler(state.parser, reduceDoctype);
    // The text is passed in one final call, so expat's byte offsets index document directly and a
    // truncated text is an error.
    const XML_Status status = XML_Parse(state.parser, document.data(), int(document.size()), XML_TRUE);
    XML_ParserFree(state.parser);
    if (status != XML_STATUS_OK || state.failed) return std::nullopt;

    // Ordered by start, the cuts can be applied in one forward pass.
    std::sort(state.cuts.begin(), state.cuts.end());
    std::string out;
    out.reserve(document.size());
    std::size_t from = 0;
    // With cuts (4, 8) and (8, 12) the loop copies bytes 0 to 3, then an empty piece, and the rest
    // follows from byte 12.
    for (const auto& [begin, end] : state.cuts) {
        if (begin < from) return std::nullopt;  // overlapping cuts cannot happen in well-formed XML
        out.append(document.substr(from, begin - from));
        from = end;
    }
    out.append(document.substr(from));
    return out;
}

namespace {

void XMLCALL usedNamespacesStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& used = *static_cast<std::set<std::string>*>(data);
    // The set stores its own copy, since expat's name is valid only during the callback.
    if (const std::string_view uri = reduceUriOf(name); !uri.empty()) used.emplace(uri);
    // atts alternates names and values and ends with a null pointer; the step of 2 visits the
    // names.
    for (std::size_t i = 0; atts[i] != nullptr; i += 2)
        if (const std::string_view uri = reduceUriOf(atts[i]); !uri.empty()) used.emplace(uri);
}

}  // namespace

std::optional<std::set<std::string>> namespacesUsedIn(std::string_view document) {
    if (document.size() > std::size_t(INT_MAX)) return std::nullopt;
    std::set<std::string> used;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (parser == nullptr) return std::nullopt;
    XML_SetUserData(parser, &used);
    XML_SetStartElementHandler(parser, usedNamespacesStart);
    const XML_Status status = XML_Parse(parser, document.data(), int(document.size()), XML_TRUE);
    XML_ParserFree(parser);
    if (status != XML_STATUS_OK) return std::nullopt;
    return used;
}

}  // namespace vantorel::metadata

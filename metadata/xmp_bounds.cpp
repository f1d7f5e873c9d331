/*
 * Counts the nodes and properties of an XMP document in one pass, without building a tree, and
 * answers false as soon as a bound is exceeded. run jumps from one "<" to the next and hands
 * opening tags to startTag, which does the counting. The stack of open elements and the list of
 * namespaces in scope grow and shrink together as tags open and close. Markup the scanner cannot
 * follow ends the scan with true, leaving the verdict on it to the parser.
 */
#include "metadata/xmp_bounds.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantorel::metadata {

namespace {

// Names are compared by this address because a document may bind any prefix to it.
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

bool boundsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One per open element; self-closing elements never get one.
struct BoundsFrame {
    // Attributes and children counted against the per-element bound. It stays 0 for a top
    // description, whose properties go to topLevel_.
    std::size_t properties = 0;
    std::size_t namespaceMark = 0;  // namespaces declared in scope before this element
    bool isRdfRoot = false;         // rdf:RDF
    bool topDescription = false;    // a direct child of rdf:RDF
};

// Serves a single run, since the counters are not reset. It keeps views of the document and a
// reference to the bounds, so both must outlive it.
class BoundsScanner {
public:
    BoundsScanner(std::string_view doc, const XmpBounds& bounds, std::vector<std::string>* prefixes)
        : doc_(doc), bounds_(bounds), prefixes_(prefixes) {}

    bool run() {
        // XML allows no null character, so one refuses the document wherever it stands.
        if (std::memchr(doc_.data(), '\0', doc_.size()) != nullptr) return false;
        std::size_t pos = 0;
        while (pos < doc_.size()) {
            const std::size_t lt = doc_.find('<', pos);
            if (lt == std::string_view::npos) return true;
            const std::string_view rest = doc_.substr(lt);
            // The order of these tests matters: comments and CDATA also begin with "<!" and must
            // be recognised before the general case refuses it. Whatever they enclose is skipped
            // uncounted.
            if (rest.starts_with("<?")) {
                pos = skipPast(lt, "?>");
            } else if (rest.starts_with("<!--")) {
                pos = skipPast(lt, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                pos = skipPast(lt, "]]>");
            } else if (rest.starts_with("<!")) {
                return false;  // a document type declaration has no place in XMP
            } else if (rest.starts_with("</")) {
                if (stack_.empty()) return true;  // unbalanced: the parser refuses it
                // Drops what the closing element declared; the mark must be read before the frame
                // is popped. The name in the closing tag is not compared.
                namespaces_.resize(stack_.back().namespaceMark);
                stack_.pop_back();
                pos = skipPast(lt, ">");
            } else {
                const auto next = startTag(lt + 1);
                if (next == kRefused) return false;
                pos = next;
            }
            if (pos == kStop) return true;
        }
        return true;
    }

private:
    static constexpr std::size_t kStop = std::string_view::npos;
    // Both sentinels are the largest values of the type, which no position in a document reaches.
    static constexpr std::size_t kRefused = std::string_view::npos - 1;

    std::size_t skipPast(std::size_t from, std::string_view end) const {
        const std::size_t at = doc_.find(end, from);
        return at == std::string_view::npos ? kStop : at + end.size();
    }

    // The innermost declaration wins: the tag's own first, then the enclosing ones from the latest
    // back. An empty prefix looks up the default namespace, and an undeclared one gives an empty
    // result.
    std::string_view uriOf(std::string_view prefix,
                           const std::vector<std::pair<std::string_view, std::string_view>>& own) const {
        for (auto it = own.rbegin(); it != own.rend(); ++it)
            if (it->first == prefix) return it->second;
        for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it)
            if (it->first == prefix) return it->second;
        return {};
    }

    // Scans the start tag whose name begins at `at`; the position after it,
    // kStop when it cannot be scanned, kRefused when a bound is exceeded.
    std::size_t startTag(std::size_t at) {
        std::size_t i = at;
        while (i < doc_.size() && !boundsSpace(doc_[i]) && doc_[i] != '>' && doc_[i] != '/') ++i;
        const std::string_view name = doc_.substr(at, i - at);
        if (name.empty()) return kStop;
        // Names are resolved only after the whole tag is read, because an xmlns attribute may
        // follow the attributes that use its prefix.
        std::vector<std::pair<std::string_view, std::string_view>> declared;
        std::vector<std::string_view> attributeNames;
        bool closed = false;
        for (;;) {
            while (i < doc_.size() && boundsSpace(doc_[i])) ++i;
            if (i >= doc_.size()) return kStop;
            if (doc_[i] == '>') {
                ++i;
                break;
            }
            if (doc_[i] == '/') {
                if (i + 1 >= doc_.size() || doc_[i + 1] != '>') return kStop;
                i += 2;
                closed = true;
                break;
            }
            const std::size_t nameStart = i;
            while (i < doc_.size() && !boundsSpace(doc_[i]) && doc_[i] != '=' && doc_[i] != '>' && doc_[i] != '/') ++i;
            const std::string_view attr = doc_.substr(nameStart, i - nameStart);
            while (i < doc_.size() && boundsSpace(doc_[i])) ++i;
            if (attr.empty() || i >= doc_.size() || doc_[i] != '=') return kStop;
            ++i;
            while (i < doc_.size() && boundsSpace(doc_[i])) ++i;
            if (i >= doc_.size() || (doc_[i] != '"' && doc_[i] != '\'')) return kStop;
            // The value ends at the same kind of quote that opened it, so a ">" or the other quote
            // inside does not end the tag.
            const std::size_t close = doc_.find(doc_[i], i + 1);
            if (close == std::string_view::npos) return kStop;
            const std::string_view value = doc_.substr(i + 1, close - i - 1);
            i = close + 1;
            if (attr == "xmlns") {
                declared.emplace_back(std::string_view{}, value);
            } else if (attr.starts_with("xmlns:")) {
                declared.emplace_back(attr.substr(6), value);
                // The caller gets each prefix once, in order of first declaration; the default
                // namespace has none to report.
                if (prefixes_ && seenPrefixes_.insert(attr.substr(6)).second) prefixes_->emplace_back(attr.substr(6));
            } else {
                attributeNames.push_back(attr);
            }
            // Declarations count as well, and checking inside the loop stops a tag with a huge
            // number of attributes early.
            if (++nodes_ > bounds_.maxNodes) return kRefused;
        }
        // The element itself: a tag with two attributes costs 3 nodes in all.
        if (++nodes_ > bounds_.maxNodes) return kRefused;

        const std::size_t colon = name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        const bool inRdf = uriOf(prefix, declared) == kRdfNamespace;

        BoundsFrame frame;
        // This element is not on the stack yet, so the top is its parent.
        frame.topDescription = !stack_.empty() && stack_.back().isRdfRoot;
        frame.isRdfRoot = inRdf && local == "RDF";
        // Attributes of the RDF syntax (rdf:about, rdf:parseType...) and
        // xml:lang are not properties.
        std::size_t ownProperties = 0;
        for (std::string_view attr : attributeNames) {
            const std::size_t c = attr.find(':');
            const std::string_view p = c == std::string_view::npos ? std::string_view{} : attr.substr(0, c);
            const std::string_view local = attr.substr(c == std::string_view::npos ? 0 : c + 1);
            const bool syntax = (p == "xml" && local == "lang") ||
                                (uriOf(p, declared) == kRdfNamespace &&
                                 (local == "about" || local == "ID" || local == "nodeID" || local == "parseType" ||
                                  local == "resource" || local == "datatype"));
            // A description with rdf:about and xmp:Rating as attributes adds 1.
            if (!syntax) ++ownProperties;
        }
        if (frame.topDescription) {
            // One total for all top descriptions: two with 600 properties each count as 1200, so
            // splitting them does not widen the bound.
            topLevel_ += ownProperties;
            if (topLevel_ > bounds_.maxTopLevelProperties) return kRefused;
        } else {
            frame.properties = ownProperties;
            if (frame.properties > bounds_.maxPropertiesPerElement) return kRefused;
        }
        // Array items are cheap to add; every other child is a property or a
        // field its parent must look up among its siblings.
        if (!stack_.empty() && !(inRdf && local == "li")) {
            // The reference is used only before the push_back below, which may move the frames.
            BoundsFrame& parent = stack_.back();
            if (parent.topDescription) {
                // A top description itself is counted in the other branch, as a child of rdf:RDF.
                if (++topLevel_ > bounds_.maxTopLevelProperties) return kRefused;
            } else if (++parent.properties > bounds_.maxPropertiesPerElement) {
                return kRefused;
            }
        }
        if (!closed) {
            // The mark is taken before the insertion: with 3 namespaces in scope and 2 declared
            // here, it is 3, and closing the element cuts the list from 5 back to 3.
            frame.namespaceMark = namespaces_.size();
            namespaces_.insert(namespaces_.end(), declared.begin(), declared.end());
            stack_.push_back(frame);
        }
        return i;
    }

    std::string_view doc_;
    const XmpBounds& bounds_;
    std::vector<std::string>* prefixes_;
    // Views into the document, like the namespaces, so no text is copied for them.
    std::unordered_set<std::string_view> seenPrefixes_;
    std::vector<BoundsFrame> stack_;
    std::vector<std::pair<std::string_view, std::string_view>> namespaces_;
    std::size_t nodes_ = 0;
    std::size_t topLevel_ = 0;
};

}  // namespace

// declaredPrefixes may be null. New prefixes are appended to what it holds, and a scan that ends
// early reports only those met so far.
bool xmpWithinBounds(std::string_view document, const XmpBounds& bounds, std::vector<std::string>* declaredPrefixes) {
    return BoundsScanner(document, bounds, declaredPrefixes).run();
}

}  // namespace vantorel::metadata

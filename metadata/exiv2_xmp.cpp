/*
 * Guards libexiv2 with one process-wide recursive lock, turns XMP bytes into Exiv2 trees and back,
 * and reads, edits and lists the properties of those trees. A read checks size and bounds, resets
 * the namespace registry, decodes, then confirms that no known prefix was re-pointed. A write
 * encodes the tree, confirms that the text names the namespaces of the properties it holds, then
 * puts back the URIs that libexiv2 altered. The state shared by all of this is libexiv2's
 * namespace registry, so one document's namespaces must be forgotten before the next is decoded.
 * Editing helpers take paths such as "dc:title", which xmpKeyFor turns into libexiv2 keys.
 */
#include "metadata/exiv2_xmp.h"

#include <exiv2/bmffimage.hpp>
#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/properties.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "metadata/sidecar.h"
#include "metadata/xmp_bounds.h"
#include "metadata/xmp_reduce.h"

namespace vantorel::metadata {

namespace {

// Recursive because locked functions call other locking ones: setXmpText holds it while
// removeXmpProperty takes it again, which would deadlock on a plain mutex.
std::recursive_mutex& exiv2Mutex() {
    static std::recursive_mutex m;
    return m;
}

// libexiv2 calls this around its own namespace registrations.
std::mutex& exiv2NamespaceMutex() {
    // Kept apart from exiv2Mutex: libexiv2 takes this one through the callback while the calling
    // thread may already hold the other.
    static std::mutex m;
    return m;
}

// `data` is the pointer handed to XmpParser::initialize, the mutex of exiv2NamespaceMutex. Each
// call with `lock` true is paired by libexiv2 with a later one with false, so no guard object can
// hold it here.
void exiv2NamespaceLock(void* data, bool lock) {
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// True once the toolkit has started and each entry of kXmpNamespaces has a prefix in libexiv2. Set
// inside the call_once of exiv2Once, so code that has passed that call reads it without a lock.
bool exiv2Started = false;

// Runs under std::call_once, which would let an exception through and run the function again at
// the next call. Errors are therefore turned into exiv2Started = false, and a failed start is not
// retried.
void startExiv2() {
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true);
        exiv2Started = Exiv2::XmpParser::initialize(&exiv2NamespaceLock, &exiv2NamespaceMutex());
        // prefix() gives an empty string for a URI that libexiv2 does not know. One such table
        // entry is enough to report the start as failed, since xmpKeyFor resolves table prefixes
        // through this lookup.
        for (const XmpNamespace& ns : kXmpNamespaces)
            if (Exiv2::XmpProperties::prefix(std::string(ns.uri)).empty()) exiv2Started = false;
    } catch (const Exiv2::AnyError&) {
        exiv2Started = false;
    } catch (const std::exception&) {
        exiv2Started = false;
    }
}

// Shared by lockExiv2 and registerXmpNamespaces, so whichever is called first starts libexiv2 and
// the other finds it started.
std::once_flag exiv2Once;



bool containsText(const std::string& bytes, std::string_view what) {
    return bytes.find(what) != std::string::npos;
}

// libexiv2 reads a simple value that begins with "type=" as the marker of an
// array or a structure (and refuses the packet for an unknown one): such a
// value would not be written back as it was, so the document must not be
// replaced. It shows as a marked simple value that still holds text, or as
// an array without items (a real empty array is read as an array value).
bool alteredOnWrite(const Exiv2::XmpData& xmp) {
    bool emptyArrays = false;
    for (const Exiv2::Xmpdatum& d : xmp) {
        const auto* text = dynamic_cast<const Exiv2::XmpTextValue*>(&d.value());
        if (text == nullptr || (text->xmpStruct() == Exiv2::XmpValue::xsNone &&
                                text->xmpArrayType() == Exiv2::XmpValue::xaNone))
            continue;
        // A genuine array or structure marker carries no text of its own, its content being held
        // under child keys. Text left beside the marker means that a plain value was misread.
        if (!text->value_.empty()) return true;
        emptyArrays = emptyArrays || text->xmpArrayType() != Exiv2::XmpValue::xaNone;
    }
    // Without an array marker there is nothing left to tell apart, so most of the work below is
    // skipped.
    if (!emptyArrays) return false;
    // Collects each key that has something below it. "Xmp.a.b[1]/c:d" adds "Xmp.a.b" (cut at the
    // bracket) and "Xmp.a.b[1]" (cut at the slash).
    std::unordered_set<std::string> parents;
    for (const Exiv2::Xmpdatum& d : xmp) {
        const std::string k = d.key();
        for (std::size_t i = k.find_first_of("[/"); i != std::string::npos; i = k.find_first_of("[/", i + 1))
            parents.insert(k.substr(0, i));
    }
    for (const Exiv2::Xmpdatum& d : xmp) {
        const auto* text = dynamic_cast<const Exiv2::XmpTextValue*>(&d.value());
        // An array marker whose key is nobody's parent has no items, which is how a plain text
        // beginning with "type=" shows up.
        if (text != nullptr && text->xmpArrayType() != Exiv2::XmpValue::xaNone && !parents.count(d.key()))
            return true;
    }
    return false;
}

// The namespace URIs declared without a final "/" or "#" (and not also with
// one): libexiv2 appends a "/" to them, which would move another program's
// properties into another namespace.
std::vector<std::string> bareNamespaceDeclarations(const std::string& bytes) {
    std::vector<std::string> all, bare;
    // A plain text scan, not an XML parse: it stops at each "xmlns", steps over an optional
    // ":prefix" and blanks, and then wants an equals sign and a quoted value. Anything else at
    // that place is passed over.
    for (std::size_t at = bytes.find("xmlns"); at != std::string::npos; at = bytes.find("xmlns", at + 5)) {
        std::size_t i = at + 5;
        if (i < bytes.size() && bytes[i] == ':')
            while (i < bytes.size() && bytes[i] != '=' && bytes[i] != ' ' && bytes[i] != '>') ++i;
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
        if (i >= bytes.size() || bytes[i] != '=') continue;
        ++i;
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
        if (i >= bytes.size() || (bytes[i] != '"' && bytes[i] != '\'')) continue;
        // The value ends at the same kind of quote that opened it, so an apostrophe inside double
        // quotes does not cut the URI short.
        const std::size_t close = bytes.find(bytes[i], i + 1);
        if (close == std::string::npos) break;
        all.push_back(bytes.substr(i + 1, close - i - 1));
    }
    for (const std::string& uri : all) {
        if (uri.empty() || uri.back() == '/' || uri.back() == '#') continue;
        bool known = false;
        // A URI that equals a table namespace minus its last character is not reported, so such a
        // document is written back with the table's form of the URI.
        for (const XmpNamespace& ns : kXmpNamespaces) known = known || ns.uri.substr(0, ns.uri.size() - 1) == uri;
        for (const std::string& other : all) known = known || other == uri + "/";
        for (const std::string& seen : bare) known = known || seen == uri;
        if (!known) bare.push_back(uri);
    }
    return bare;
}

void restoreBareNamespaces(std::string& text, const std::vector<std::string>& bare) {
    for (const std::string& uri : bare) {
        const std::string slashed = "=\"" + uri + "/\"";
        for (std::size_t at = text.find(slashed); at != std::string::npos; at = text.find(slashed, at + 1)) {
            // Only inside a declaration xmlns:prefix="...".
            std::size_t nameStart = at;
            // Walks back from the equals sign to the blank before the attribute name. An attribute
            // that merely has the same URI as its value, such as an rdf:resource, does not start
            // with "xmlns" and keeps its slash.
            while (nameStart > 0 && text[nameStart - 1] != ' ' && text[nameStart - 1] != '\n' && text[nameStart - 1] != '\t')
                --nameStart;
            if (text.compare(nameStart, 5, "xmlns") != 0) continue;
            text.replace(at, slashed.size(), "=\"" + uri + "\"");
        }
    }
}

// Returns the first entry with exactly this key, or null. The pointer refers into `meta` and does
// not survive adding or erasing entries.
const Exiv2::Xmpdatum* findXmp(const Exiv2::XmpData& meta, const std::string& key) {
    for (const Exiv2::Xmpdatum& d : meta)
        if (d.key() == key) return &d;
    return nullptr;
}

// libexiv2 holds structures, and arrays of structures or arrays, as an XmpTextValue with a marker
// and no text. The content sits in separate entries such as "key[1]" or "key/ns:field".
bool isComplexText(const Exiv2::Value& v) {
    const auto* text = dynamic_cast<const Exiv2::XmpTextValue*>(&v);
    return text != nullptr &&
           (text->xmpStruct() != Exiv2::XmpValue::xsNone || text->xmpArrayType() != Exiv2::XmpValue::xaNone);
}

// The items "key[n]" directly below an array of structures or arrays, in order.
std::vector<const Exiv2::Xmpdatum*> complexArrayItems(const Exiv2::XmpData& meta, const std::string& key) {
    std::vector<const Exiv2::Xmpdatum*> items;
    for (const Exiv2::Xmpdatum& d : meta) {
        const std::string k = d.key();
        if (k.size() <= key.size() + 2 || k.compare(0, key.size(), key) != 0 || k[key.size()] != '[' || k.back() != ']')
            continue;
        // The text between the first bracket and the last must be digits. For the key "Xmp.a.b",
        // "Xmp.a.b[2]" is kept, while "Xmp.a.b[1]/c:d[2]" also starts and ends with the right
        // brackets but is a deeper item, and is refused.
        bool digits = true;
        for (std::size_t i = key.size() + 1; i + 1 < k.size(); ++i) digits = digits && k[i] >= '0' && k[i] <= '9';
        if (digits) items.push_back(&d);
    }
    return items;
}

std::string itemText(const Exiv2::Xmpdatum& d) {
    return isComplexText(d.value()) ? std::string("<complexe>") : cfValueToString(&d.value());
}

// Whole numbers print without decimals and others with up to ten significant digits: 50.0 gives
// "50", 2.8 gives "2.8", a third gives "0.3333333333". The 1e15 limit keeps the cast within the
// range of long long; infinities and NaN take the second branch.
std::string formatListingNumber(double x) {
    char buf[64];
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x));
    else
        std::snprintf(buf, sizeof buf, "%.10g", x);
    return buf;
}

// Byte types are left out on purpose of this list's use: cfValueToString shows them as a size
// instead of a row of numbers.
bool isNumericType(Exiv2::TypeId t) {
    switch (t) {
        case Exiv2::unsignedShort: case Exiv2::unsignedLong: case Exiv2::unsignedRational:
        case Exiv2::signedShort: case Exiv2::signedLong: case Exiv2::signedRational:
        case Exiv2::tiffFloat: case Exiv2::tiffDouble: case Exiv2::tiffIfd:
        case Exiv2::unsignedLongLong: case Exiv2::signedLongLong: case Exiv2::tiffIfd8:
            return true;
        default:
            return false;
    }
}

// Reads component `n`, which must be below v.count(); cfValueToString keeps to that range.
double numberAt(const Exiv2::Value& v, long n) {
    switch (v.typeId()) {
        case Exiv2::unsignedRational: case Exiv2::signedRational: {
            const Exiv2::Rational r = v.toRational(n);
            // Divided as doubles, so 28/10 gives 2.8 where an integer division would give 2. A
            // zero denominator gives an infinity or NaN, which formatListingNumber can print.
            return double(r.first) / double(r.second);
        }
        case Exiv2::tiffDouble:
            // Taken from the stored doubles, because toFloat returns a float and would lose
            // digits.
            if (const auto* d = dynamic_cast<const Exiv2::ValueType<double>*>(&v)) return d->value_.at(std::size_t(n));
            return v.toFloat(n);
        case Exiv2::tiffFloat:
            return v.toFloat(n);
        default:
            return double(v.toLong(n));
    }
}

// The prefix of kXmpNamespaces for a libexiv2 prefix, or the latter.
std::string listingPrefix(const std::string& exiv2Prefix, std::map<std::string, std::string>& cache) {
    // The cache belongs to one listing and must not outlive it: the URI behind a prefix can change
    // when another document is decoded.
    auto it = cache.find(exiv2Prefix);
    if (it != cache.end()) return it->second;
    std::string result = exiv2Prefix;
    std::string uri;
    try {
        // ns() throws for a prefix it does not know. The URI then stays empty and the libexiv2
        // prefix is listed as it is.
        uri = Exiv2::XmpProperties::ns(exiv2Prefix);
    } catch (const Exiv2::AnyError&) {
    }
    for (const XmpNamespace& ns : kXmpNamespaces)
        if (ns.uri == uri) result = std::string(ns.prefix);
    cache.emplace(exiv2Prefix, result);
    return result;
}

}  // namespace

// Starts libexiv2 if needed, then hands the held lock to the caller, who keeps it for as long as
// the returned object lives. The lock is given even when the start failed; registerXmpNamespaces
// tells whether it succeeded.
std::unique_lock<std::recursive_mutex> lockExiv2() {
    std::call_once(exiv2Once, startExiv2);
    return std::unique_lock<std::recursive_mutex>(exiv2Mutex());
}

bool registerXmpNamespaces() {
    std::call_once(exiv2Once, startExiv2);  // written once, before every reader passes here
    return exiv2Started;
}

namespace {

// An empty result means that the prefix is not registered; libexiv2 itself reports this by
// throwing.
std::string knownNamespace(const std::string& prefix) {
    try {
        return Exiv2::XmpProperties::ns(prefix);
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

enum class Decoded { Ok, Failed, PrefixClash };

// Decodes one document with the registry holding only its own namespaces.
// A document that binds a prefix libexiv2 knows (its own or one of
// kXmpNamespaces) to another namespace makes libexiv2 re-point that prefix:
// its keys would then mix two namespaces, so it is refused. The lock is held.
Decoded decodeDocument(const std::string& packet, const std::vector<std::string>& declaredPrefixes,
                       Exiv2::XmpData& xmp) {
    // The order matters here. The registry is emptied of the previous document's namespaces first,
    // then the known bindings are noted, and the decode comes last. Noting them before the reset
    // would record leftovers and report clashes that are not there.
    forgetDocumentNamespaces();
    std::vector<std::pair<std::string, std::string>> known;
    auto remember = [&known](const std::string& prefix) {
        // A prefix with no URI yet is free for the document to define, so it is not recorded and
        // cannot clash.
        std::string uri = knownNamespace(prefix);
        if (!uri.empty()) known.emplace_back(prefix, std::move(uri));
    };
    for (const std::string& prefix : declaredPrefixes) remember(prefix);
    for (const XmpNamespace& ns : kXmpNamespaces) remember(Exiv2::XmpProperties::prefix(std::string(ns.uri)));
    int rc = -1;
    try {
        rc = Exiv2::XmpParser::decode(xmp, packet);
        // The decode leaves a copy of the raw packet in the tree. It is dropped so that the tree's
        // properties are the one source of its content.
        xmp.setPacket(std::string());
    } catch (const Exiv2::AnyError&) {
        rc = -1;
    } catch (const std::exception&) {
        rc = -1;
    }
    Decoded result = rc == 0 ? Decoded::Ok : Decoded::Failed;
    for (const auto& [prefix, uri] : known)
        if (result == Decoded::Ok && knownNamespace(prefix) != uri) result = Decoded::PrefixClash;
    // A refused document leaves neither a partial tree nor its namespaces behind.
    if (result != Decoded::Ok) {
        xmp.clear();
        forgetDocumentNamespaces();
    }
    // On success the document's namespaces stay registered, because serialising the tree needs
    // them. They last until the next forgetDocumentNamespaces, which the next decode also calls.
    return result;
}

// Tells bytes meant as XMP from others when the decode alone cannot. The search is for these usual
// prefixes literally; a document that uses different ones is still accepted by parseSidecarBytes
// if it decodes to at least one property.
bool hasXmpMarkers(const std::string& bytes) {
    return containsText(bytes, "<x:xmpmeta") || containsText(bytes, "<rdf:RDF");
}

// The XMP toolkit inside libexiv2 keeps one prefix per namespace for the
// whole process and lets documents it parses change them (a document that
// writes the XMP basic namespace with the old prefix "xap" makes "xap" its
// prefix from then on); two namespaces can so come to share a prefix, and
// the serialiser then writes the properties of one into the other. A
// serialisation counts only when its text is well-formed and names exactly
// the namespaces of the properties it holds.
bool serialisedInTheirNamespaces(const std::string& text, const Exiv2::XmpData& xmp) {
    const auto used = namespacesUsedIn(text);
    // No result means that the text could not be read back as well-formed XML.
    if (!used) return false;
    std::set<std::string> expected;
    std::map<std::string, std::string> known;
    // Each prefix is looked up once per call, since a tree repeats the same few prefixes over many
    // entries.
    auto uriOf = [&known](const std::string& prefix) -> const std::string& {
        auto it = known.find(prefix);
        if (it == known.end()) it = known.emplace(prefix, knownNamespace(prefix)).first;
        return it->second;
    };
    for (const Exiv2::Xmpdatum& d : xmp) {
        expected.insert(uriOf(d.groupName()));
        // Fields and qualifiers further down: "a[1]/stEvt:action", "b/?xml:lang".
        const std::string path = d.tagName();
        // Takes the prefix of each path segment after a slash. In "History[1]/stEvt:action" the
        // slash leads to "stEvt"; in "b/?xml:lang" the question mark of the qualifier is skipped
        // and "xml" is found.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::size_t from = slash + 1;
            if (from < path.size() && path[from] == '?') ++from;
            const std::size_t colon = path.find(':', from);
            const std::size_t next = path.find('/', from);
            // A colon past the next slash belongs to a later segment, which the loop reaches on
            // its own turn.
            if (colon == std::string::npos || (next != std::string::npos && colon > next)) continue;
            // Field prefixes are the toolkit's, which libexiv2 may not know.
            if (const std::string& uri = uriOf(path.substr(from, colon - from)); !uri.empty()) expected.insert(uri);
        }
    }
    // A namespace sharing its prefix with another is missing from the text.
    return std::includes(used->begin(), used->end(), expected.begin(), expected.end());
}

}  // namespace

// Called without an argument, unregisterNs drops the namespaces registered since the start and
// leaves libexiv2's built-in ones. Its errors stop here, because the destructor of
// Exiv2DocumentScope calls this and an exception leaving a destructor ends the process.
void forgetDocumentNamespaces() {
    auto lock = lockExiv2();
    try {
        Exiv2::XmpProperties::unregisterNs();
    } catch (const Exiv2::AnyError&) {
    }
}

// The lock is a member, so it is held before the body resets the registry.
Exiv2DocumentScope::Exiv2DocumentScope() : lock_(lockExiv2()) { forgetDocumentNamespaces(); }
// The body runs before the lock member is released, so another thread cannot see this document's
// namespaces in between.
Exiv2DocumentScope::~Exiv2DocumentScope() { forgetDocumentNamespaces(); }

// Empty bytes give an Empty document, and decoded XMP a Parsed or ReadOnly one. XMP that cannot be
// decoded gives an empty ReadOnly document, and null stands for bytes that are out of bounds or
// not XMP at all.
std::unique_ptr<SidecarMetadata> parseSidecarBytes(const std::string& bytes) {
    auto doc = std::make_unique<SidecarMetadata>();
    if (bytes.empty()) {
        doc->source = SidecarSource::Empty;
        return doc;
    }
    std::vector<std::string> prefixes;
    // Size and bounds are checked before the lock is taken, so other threads do not wait for the
    // scan. The scan also fills `prefixes`, which decodeDocument needs to detect clashes.
    if (bytes.size() > kMaxSidecarBytes || !xmpWithinBounds(bytes, {}, &prefixes)) return nullptr;
    const bool markers = hasXmpMarkers(bytes);
    auto lock = lockExiv2();
    // A decode that succeeds with no property and no XMP marker proves nothing about the bytes, so
    // it does not count as a document.
    if (decodeDocument(bytes, prefixes, doc->xmp) == Decoded::Ok && (markers || !doc->xmp.empty())) {
        doc->source = alteredOnWrite(doc->xmp) ? SidecarSource::ReadOnly : SidecarSource::Parsed;
        // Remembered from the original text, since the slash added by libexiv2 can no longer be
        // told from a real one in the tree. serialiseSidecarMetadata uses the list.
        doc->bareNamespaces = bareNamespaceDeclarations(bytes);
        return doc;
    }
    if (markers) {
        // Another program's XMP that this parser cannot read: an empty
        // document that no writer may put in its place.
        doc->xmp.clear();
        doc->source = SidecarSource::ReadOnly;
        return doc;
    }
    return nullptr;
}

namespace {

enum class SidecarFile { Missing, Unreadable, Read };

// The bytes of an existing sidecar file, unless it is unreadable, not a
// regular file or over the size bound.
SidecarFile readSidecarFile(const std::string& path, std::string& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return SidecarFile::Missing;
    // Without blocking, so that a FIFO or a device fails at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SidecarFile::Unreadable;
    // Checked again on the open descriptor: the path may have come to name another file since the
    // stat above, and the descriptor is what gets read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) <= kMaxSidecarBytes;
    if (ok) {
        // One byte more than the file's size lets the loop meet the end of the file without
        // growing the buffer. For 100 bytes the buffer has 101; the first read brings 100 and the
        // next returns 0.
        bytes.resize(std::size_t(st.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            // The growth is capped one byte past the bound. A file that fills that last byte is
            // too large, and the check after the loop refuses it.
            got += std::size_t(n);
            // A file that grew while being read is read on, up to the bound.
            if (got == bytes.size() && got <= kMaxSidecarBytes) bytes.resize(std::min(got * 2, kMaxSidecarBytes + 1));
        }
        bytes.resize(got);
        ok = ok && got <= kMaxSidecarBytes;
    }
    ::close(fd);
    return ok ? SidecarFile::Read : SidecarFile::Unreadable;
}

std::unique_ptr<SidecarMetadata> loadSidecarWith(const std::string& path, bool* heldXmp,
                                                 const std::vector<std::string_view>* namespaces) {
    return sidecarFromFileBytes(readSidecarFileBytes(path), namespaces, heldXmp);
}

}  // namespace

// Does file access only and takes no libexiv2 lock, so slow storage does not hold up other
// threads. sidecarFromFileBytes does the parsing afterwards.
SidecarFileBytes readSidecarFileBytes(const std::string& sidecarPath) {
    SidecarFileBytes file;
    switch (readSidecarFile(sidecarPath, file.bytes)) {
        case SidecarFile::Missing: file.state = SidecarFileBytes::State::Missing; break;
        case SidecarFile::Unreadable: file.state = SidecarFileBytes::State::Unreadable; break;
        case SidecarFile::Read: file.state = SidecarFileBytes::State::Read; break;
    }
    // A failed or oversized read can leave part of the file in the buffer, which must not pass for
    // its content.
    if (file.state != SidecarFileBytes::State::Read) file.bytes.clear();
    return file;
}

// A missing file gives a new default document, ready to be filled, while null means that a file is
// there but cannot be used. A caller must keep the two apart before writing to that path.
std::unique_ptr<SidecarMetadata> sidecarFromFileBytes(const SidecarFileBytes& file,
                                                      const std::vector<std::string_view>* namespaces, bool* heldXmp) {
    // Set at the start so that the early returns also leave a defined answer.
    if (heldXmp) *heldXmp = false;
    switch (file.state) {
        case SidecarFileBytes::State::Missing: return std::make_unique<SidecarMetadata>();
        case SidecarFileBytes::State::Unreadable: return nullptr;
        case SidecarFileBytes::State::Read: break;
    }
    auto doc = namespaces ? parseSidecarPropertiesIn(file.bytes, *namespaces) : parseSidecarBytes(file.bytes);
    if (doc && heldXmp) *heldXmp = doc->heldXmp();
    return doc;
}

std::unique_ptr<SidecarMetadata> parseSidecarPropertiesIn(const std::string& bytes,
                                                          const std::vector<std::string_view>& namespaces) {
    std::vector<std::string> prefixes;
    // Bounds and prefixes come from the whole document, not from the reduced one, so a prefix
    // clash in a part that was cut away is still looked for.
    if (!bytes.empty() && bytes.size() <= kMaxSidecarBytes && xmpWithinBounds(bytes, {}, &prefixes)) {
        if (const auto reduced = reduceXmpDocument(bytes, namespaces)) {
            auto doc = std::make_unique<SidecarMetadata>();
            auto lock = lockExiv2();
            // The markers are searched in the original bytes, so a document that holds none of the
            // wanted properties still gives an empty Parsed result instead of a second, full
            // parse.
            if (decodeDocument(*reduced, prefixes, doc->xmp) == Decoded::Ok && (hasXmpMarkers(bytes) || !doc->xmp.empty())) {
                // Neither alteredOnWrite nor bareNamespaceDeclarations has run for this document,
                // as they do in parseSidecarBytes. It serves for reading properties and must not
                // be serialised over the file.
                doc->source = SidecarSource::Parsed;
                return doc;
            }
        }
    }
    // Anything the reduction does not settle is read whole.
    return parseSidecarBytes(bytes);
}

std::unique_ptr<SidecarMetadata> loadSidecarMetadata(const std::string& sidecarPath, bool* heldXmp) {
    return loadSidecarWith(sidecarPath, heldXmp, nullptr);
}

std::unique_ptr<SidecarMetadata> loadSidecarProperties(const std::string& sidecarPath,
                                                       const std::vector<std::string_view>& namespaces, bool* heldXmp) {
    return loadSidecarWith(sidecarPath, heldXmp, &namespaces);
}

std::optional<std::string> serialiseSidecarMetadata(const SidecarMetadata& meta, const std::string& sidecarPath,
                                                    std::string* error) {
    std::string text;
    int rc = -1;
    {
        auto lock = lockExiv2();
        try {
            // Encoded without the xpacket wrapper, which writeSidecarMetadata adds itself through
            // wrapXmpPacket.
            rc = Exiv2::XmpParser::encode(text, meta.xmp,
                                          Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat);
        } catch (const Exiv2::AnyError&) {
            rc = -1;
        } catch (const std::exception&) {
            rc = -1;
        }
        // An empty tree encodes to an empty text, which is a valid outcome and becomes the
        // constant empty document. An empty text from a tree with properties falls through to the
        // error below.
        if (rc == 0 && text.empty() && meta.xmp.empty()) return std::string(kEmptyXmpDocument);
    }
    if (rc != 0 || text.empty() || !serialisedInTheirNamespaces(text, meta.xmp)) {
        if (error) *error = "serialisation du paquet XMP impossible (" + sidecarPath + ")";
        return std::nullopt;
    }
    // Must come after the namespace check: that check compares the text with the registry, which
    // holds the URIs with their added slash.
    restoreBareNamespaces(text, meta.bareNamespaces);
    return text;
}

// The same encoding and checks as serialiseSidecarMetadata for a bare tree, which has no list of
// namespaces to restore and no path to name in an error.
std::optional<std::string> serialiseXmpText(const Exiv2::XmpData& xmp) {
    std::string text;
    int rc = -1;
    {
        auto lock = lockExiv2();
        try {
            rc = Exiv2::XmpParser::encode(text, xmp,
                                          Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat);
        } catch (const Exiv2::AnyError&) {
            rc = -1;
        } catch (const std::exception&) {
            rc = -1;
        }
        if (rc == 0 && text.empty() && xmp.empty()) return std::string(kEmptyXmpDocument);
    }
    if (rc != 0 || text.empty() || !serialisedInTheirNamespaces(text, xmp)) return std::nullopt;
    return text;
}

// A failed serialisation stops before the write, so the existing file is left as it was. The
// source of `meta` is not looked at here: keeping a ReadOnly document from being written is up to
// the caller.
bool writeSidecarMetadata(const SidecarMetadata& meta, const std::string& sidecarPath, std::string* error) {
    const auto text = serialiseSidecarMetadata(meta, sidecarPath, error);
    return text && writeFileAtomic(sidecarPath, wrapXmpPacket(*text), error);
}

// Turns "dc:title" into "Xmp.dc.title". An empty result means that the path is malformed (no
// colon, or nothing on one side of it) or that its prefix is unknown, and callers treat it as a
// property that cannot exist.
std::string xmpKeyFor(std::string_view path) {
    const std::size_t colon = path.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == path.size()) return {};
    const std::string_view prefix = path.substr(0, colon);
    std::string exiv2Prefix;
    auto lock = lockExiv2();
    try {
        // Table prefixes go through their URI, so one that libexiv2 registers under another
        // spelling still finds its key. A prefix outside the table is looked up in libexiv2
        // directly.
        for (const XmpNamespace& ns : kXmpNamespaces)
            if (ns.prefix == prefix) exiv2Prefix = Exiv2::XmpProperties::prefix(std::string(ns.uri));
        if (exiv2Prefix.empty() && !Exiv2::XmpProperties::ns(std::string(prefix)).empty()) exiv2Prefix = prefix;
    } catch (const Exiv2::AnyError&) {
        return {};
    }
    if (exiv2Prefix.empty()) return {};
    return "Xmp." + exiv2Prefix + "." + std::string(path.substr(colon + 1));
}

std::string readXmpText(const Exiv2::XmpData& meta, std::string_view path) {
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return {};
    auto lock = lockExiv2();
    const Exiv2::Xmpdatum* d = findXmp(meta, key);
    if (d == nullptr) return {};
    try {
        const Exiv2::Value& v = d->value();
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&v)) {
            if (alt->value_.empty()) return {};
            // The default language wins. Without one, the first entry in the map's order is
            // returned, so a title given just in French is still found.
            const auto def = alt->value_.find("x-default");
            return def != alt->value_.end() ? def->second : alt->value_.begin()->second;
        }
        // Arrays and structures give an empty text here; readXmpList is the way to read arrays.
        if (v.typeId() != Exiv2::xmpText || isComplexText(v)) return {};
        return stdStringFromCF(&v);
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// Flattens whatever the property holds into texts: each language of an alternative, each item of
// an array, or one simple value. Empty texts are dropped, and items that are themselves structures
// appear as "<complexe>".
std::vector<std::string> readXmpList(const Exiv2::XmpData& meta, std::string_view path) {
    std::vector<std::string> out;
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return out;
    auto lock = lockExiv2();
    const Exiv2::Xmpdatum* d = findXmp(meta, key);
    if (d == nullptr) return out;
    auto keep = [&out](std::string s) {
        if (!s.empty()) out.push_back(std::move(s));
    };
    try {
        const Exiv2::Value& v = d->value();
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&v)) {
            for (const auto& [lang, text] : alt->value_) keep(text);
        } else if (dynamic_cast<const Exiv2::XmpArrayValue*>(&v) != nullptr) {
            for (long i = 0; i < v.count(); ++i) keep(v.toString(i));
        } else if (isComplexText(v)) {
            for (const Exiv2::Xmpdatum* item : complexArrayItems(meta, key)) keep(itemText(*item));
        } else {
            keep(stdStringFromCF(&v));
        }
    } catch (const Exiv2::AnyError&) {
        // An error part of the way through gives an empty list, not a truncated one that would
        // look complete.
        out.clear();
    }
    return out;
}

std::string stdStringFromCF(const Exiv2::Value* value) {
    if (value == nullptr) return {};
    std::string s;
    // The text is read from the member because toString would put the "type=" marker in front of a
    // marked value. A comment goes through comment(), which leaves out its charset header.
    if (const auto* text = dynamic_cast<const Exiv2::XmpTextValue*>(value))
        s = text->value_;
    else if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(value))
        s = comment->comment();
    else
        s = value->toString();
    // EXIF texts are often padded with zero bytes: "abc" followed by two zeros gives "abc".
    const std::size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

std::string cfValueToString(const Exiv2::Value* value) {
    if (value == nullptr) return {};
    const Exiv2::TypeId type = value->typeId();
    // Tested first, because a marked value still has the text type and would otherwise be listed
    // as an empty text.
    if (isComplexText(*value)) return "<complexe>";
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(value)) {
        std::string joined;
        for (const auto& [lang, text] : alt->value_) joined += (joined.empty() ? "" : ", ") + text;
        return joined;
    }
    if (type == Exiv2::xmpBag || type == Exiv2::xmpSeq || type == Exiv2::xmpAlt) {
        std::string joined;
        for (long i = 0; i < value->count(); ++i) joined += (i ? ", " : "") + value->toString(i);
        return joined;
    }
    if (isNumericType(type)) {
        std::string joined;
        for (long i = 0; i < value->count(); ++i) joined += (i ? ", " : "") + formatListingNumber(numberAt(*value, i));
        return joined;
    }
    // Raw bytes are shown by their size, as "<16 octets>". A CommentValue also has the type
    // `undefined` but holds readable text, so it is let through to the text branch below.
    if (type == Exiv2::unsignedByte || type == Exiv2::signedByte || (type == Exiv2::undefined && dynamic_cast<const Exiv2::CommentValue*>(value) == nullptr)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "<%ld octets>", value->size());
        return buf;
    }
    if (type == Exiv2::xmpText || type == Exiv2::asciiString || type == Exiv2::string || type == Exiv2::comment ||
        type == Exiv2::date || type == Exiv2::time || type == Exiv2::undefined)
        return stdStringFromCF(value);
    return "<complexe>";
}

void removeXmpProperty(Exiv2::XmpData& meta, const std::string& key) {
    auto lock = lockExiv2();
    for (auto it = meta.begin(); it != meta.end();) {
        const std::string k = it->key();
        // The character after the key decides whether an entry lies below it. Removing "Xmp.a.b"
        // also takes "Xmp.a.b[1]" and "Xmp.a.b/c:d", but leaves "Xmp.a.bc" alone.
        const bool below = k.size() > key.size() && k.compare(0, key.size(), key) == 0 &&
                           (k[key.size()] == '[' || k[key.size()] == '/');
        if (k == key || below)
            it = meta.erase(it);
        else
            ++it;
    }
}

bool setXmpText(Exiv2::XmpData& meta, std::string_view path, const std::string& value) {
    // An empty value means nothing to set: an existing property stays, and the call counts as a
    // success. Use removeXmpProperty to delete one.
    if (value.empty()) return true;
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return false;
    auto lock = lockExiv2();
    try {
        // add() appends without looking for the same key, so the old entry and its children must
        // go first or the property would be there twice.
        removeXmpProperty(meta, key);
        Exiv2::XmpTextValue v;
        v.value_ = value;  // set directly: read() would take a leading "type=" as a marker
        meta.add(Exiv2::XmpKey(key), &v);
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

bool setXmpArray(Exiv2::XmpData& meta, std::string_view namespaceUri, std::string_view prefix, std::string_view name,
                 std::string_view path, const std::vector<std::string>& items, bool ordered) {
    if (items.empty()) return true;
    // The path must be exactly prefix, colon and name. For "dc" and "subject" that is 2 + 1 + 7 =
    // 10 characters, and the length test also keeps the indexing that follows within the path.
    if (path.size() != prefix.size() + 1 + name.size() || path.substr(0, prefix.size()) != prefix ||
        path[prefix.size()] != ':' || path.substr(prefix.size() + 1) != name)
        return false;
    // A table prefix given with another namespace's URI is refused, since the key is built from
    // the prefix and would land in the wrong namespace.
    for (const XmpNamespace& ns : kXmpNamespaces)
        if (ns.prefix == prefix && ns.uri != namespaceUri) return false;
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return false;
    auto lock = lockExiv2();
    try {
        removeXmpProperty(meta, key);
        Exiv2::XmpArrayValue v(ordered ? Exiv2::xmpSeq : Exiv2::xmpBag);
        // Each read() appends one item as it stands, so a comma inside a keyword does not split
        // it.
        for (const std::string& item : items) v.read(item);
        meta.add(Exiv2::XmpKey(key), &v);
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

bool setXmpLangAlt(Exiv2::XmpData& meta, std::string_view path, const std::string& value) {
    if (value.empty()) return true;
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return false;
    auto lock = lockExiv2();
    try {
        Exiv2::LangAltValue v;
        for (auto it = meta.begin(); it != meta.end(); ++it) {
            if (it->key() != key) continue;
            // An existing language alternative is updated in place, so its translations survive:
            // with "fr-FR" and "x-default" present, the second alone changes.
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
                v.value_ = alt->value_;
                v.value_["x-default"] = value;
                it->setValue(&v);
                return true;
            }
            // The key is there with another kind of value, which is removed and replaced below.
            break;
        }
        removeXmpProperty(meta, key);
        v.value_["x-default"] = value;  // set directly: read() would take a leading lang="..." as the language
        meta.add(Exiv2::XmpKey(key), &v);
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

void removeXmpLangAltDefault(Exiv2::XmpData& meta, std::string_view path) {
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return;
    auto lock = lockExiv2();
    try {
        for (auto it = meta.begin(); it != meta.end(); ++it) {
            if (it->key() != key) continue;
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
                Exiv2::LangAltValue v;
                v.value_ = alt->value_;
                v.value_.erase("x-default");
                // The default was the last language, so the whole property goes, through the
                // removal after the loop. A value that is not a language alternative, or an Exiv2
                // error, ends there too.
                if (v.value_.empty()) break;
                it->setValue(&v);
                return;
            }
            break;
        }
    } catch (const Exiv2::AnyError&) {
    }
    removeXmpProperty(meta, key);
}

void removeGpsTags(Exiv2::XmpData& meta) {
    static constexpr std::string_view kExifEx = "http://cipa.jp/exif/1.0/";
    auto lock = lockExiv2();
    // Remembers for each prefix whether its namespace can hold GPS tags, so the registry is asked
    // once per prefix and not once per entry.
    std::map<std::string, bool> gpsNamespace;
    for (auto it = meta.begin(); it != meta.end();) {
        const std::string group = it->groupName();
        auto known = gpsNamespace.find(group);
        if (known == gpsNamespace.end()) {
            const std::string uri = Exiv2::XmpProperties::ns(group);
            // Tied to the order of kXmpNamespaces: moving the entry at index 3 changes which
            // namespace loses its GPS tags.
            known = gpsNamespace.emplace(group, uri == kXmpNamespaces[3].uri || uri == kExifEx).first;
        }
        // The test is on the start of the name, so items and fields below a GPS property are
        // erased along with it.
        if (known->second && it->tagName().compare(0, 3, "GPS") == 0)
            it = meta.erase(it);
        else
            ++it;
    }
}

// Adds one pair per value under a repeated key: a list of three keywords gives three pairs. An
// empty `prefix` gives keys such as "Xmp.dc.subject"; otherwise the key is the prefix and the
// name, without the namespace.
void appendXmpTags(const Exiv2::XmpData& meta, const std::string& prefix, PropertyList& list) {
    auto lock = lockExiv2();
    std::map<std::string, std::string> prefixes;
    for (const Exiv2::Xmpdatum& d : meta) {
        const std::string name = d.tagName();
        if (name.find_first_of("[/") != std::string::npos) continue;  // top-level properties only
        const std::string key =
            prefix.empty() ? "Xmp." + listingPrefix(d.groupName(), prefixes) + "." + name : prefix + "." + name;
        try {
            const Exiv2::Value& v = d.value();
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&v)) {
                for (const auto& [lang, text] : alt->value_) list.emplace_back(key, text);
                // A property without values is still listed once with an empty text, so that its
                // presence shows.
                if (alt->value_.empty()) list.emplace_back(key, std::string());
            } else if (dynamic_cast<const Exiv2::XmpArrayValue*>(&v) != nullptr && v.count() > 0) {
                for (long i = 0; i < v.count(); ++i) list.emplace_back(key, v.toString(i));
            } else if (isComplexText(v) && static_cast<const Exiv2::XmpTextValue&>(v).xmpArrayType() != Exiv2::XmpValue::xaNone) {
                const auto items = complexArrayItems(meta, d.key());
                // The items of such an array are separate entries of the tree, skipped by the
                // top-level test above and gathered here under their parent's key.
                for (const Exiv2::Xmpdatum* item : items) list.emplace_back(key, itemText(*item));
                if (items.empty()) list.emplace_back(key, std::string());
            } else {
                list.emplace_back(key, cfValueToString(&v));
            }
        } catch (const Exiv2::AnyError&) {
        }
    }
}

void appendPropertyDictionary(const Exiv2::Image& image, const std::string& prefix, PropertyList& list) {
    auto lock = lockExiv2();
    auto full = [&prefix](const std::string& key) { return prefix.empty() ? key : prefix + "." + key; };
    const Exiv2::ExifData& exif = image.exifData();
    for (const Exiv2::Exifdatum& d : exif) {
        const std::string group = d.groupName();
        // Three EXIF directories are listed under these names; entries of other groups, such as
        // thumbnails and maker notes, are passed over. With an empty prefix, Exif.Photo.FNumber at
        // 28/10 gives "Exif.FNumber" with "2.8".
        const char* mapped = group == "Image" ? "TIFF" : group == "Photo" ? "Exif" : group == "GPSInfo" ? "GPS" : nullptr;
        if (mapped == nullptr) continue;
        const std::string tag = d.tagName();
        // Offsets of the sub-directories, not properties.
        if (tag == "ExifTag" || tag == "GPSTag" || tag == "InteroperabilityTag") continue;
        try {
            list.emplace_back(full(std::string(mapped) + "." + tag), cfValueToString(&d.value()));
        } catch (const Exiv2::AnyError&) {
        }
    }
    // Sizes come from the image as libexiv2 read it, not from its EXIF tags. A size of zero is
    // unknown and is left out.
    if (image.pixelWidth() > 0) list.emplace_back(full("PixelWidth"), formatListingNumber(image.pixelWidth()));
    if (image.pixelHeight() > 0) list.emplace_back(full("PixelHeight"), formatListingNumber(image.pixelHeight()));
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // The orientation is listed a second time without its directory, besides "TIFF.Orientation".
    // The count is tested first because an empty value has no component 0 to read.
    if (orientation != exif.end() && orientation->count() > 0)
        list.emplace_back(full("Orientation"), formatListingNumber(double(orientation->toLong(0))));
}

}  // namespace vantorel::metadata

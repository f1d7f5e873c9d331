// Sidecar reader and merge-writer on arbitrary files: never crashes; the
// reader (which parses only the owned namespaces) reads what a parse of the
// whole file reads whenever that parse succeeds; a file that cannot be read
// is never replaced; a merge-write that succeeds reads back what it wrote.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"

// Writes the input to a scratch sidecar, reads it through the backend, compares that with a parse
// of the whole file, then merge-writes fixed metadata and reads it again. The order matters: the
// first read is both one side of the comparison and the proof, after the write, that the file
// could be replaced.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    arl_fuzz::seed("empty_document", vantorel::metadata::wrapXmpPacket(std::string(vantorel::metadata::kEmptyXmpDocument)));
    arl_fuzz::seed("gps", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"48,51.396N\" "
                          "exif:GPSLongitude=\"2,21.132E\" exif:GPSAltitude=\"35/1\"/></rdf:RDF></x:xmpmeta>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::metadata;
    const std::string path = (arl_fuzz::scratchDir() / "sidecar.xmp").string();
    if (!arl_fuzz::writeFile(path, data, size)) return 0;
    MetadataBackend* backend = metadataBackend();
    std::string error;
    const auto read = backend->readSidecar(path, &error);
    if (!read && error.empty()) std::abort();
    backend->readGps(path, &error);
    backend->listProperties(path, &error);
    {
        // The block ends the document scope before the write starts.
        bool held = false;
        Exiv2DocumentScope scope;
        // Without a held, parsed document there is nothing to compare with, and the reader's
        // answer is accepted as it is.
        if (const auto whole = loadSidecarMetadata(path, &held); whole && held && whole->source == SidecarSource::Parsed) {
            if (!read) std::abort();
            const auto creators = readXmpList(whole->xmp, "dc:creator");
            // The reader keeps a single creator: the first of the list, or an empty string when
            // there is none.
            if (read->label != readXmpText(whole->xmp, "xmp:Label") || read->title != readXmpText(whole->xmp, "dc:title") ||
                read->description != readXmpText(whole->xmp, "dc:description") ||
                read->rights != readXmpText(whole->xmp, "dc:rights") ||
                read->keywords != readXmpList(whole->xmp, "dc:subject") ||
                read->hierarchicalKeywords != readXmpList(whole->xmp, "lr:hierarchicalSubject") ||
                read->creator != (creators.empty() ? std::string() : creators.front()))
                std::abort();
        }
    }

    XmpData written;
    written.rating = 2;
    // These values look like the type= and lang= prefixes Exiv2 interprets in XMP text; they must
    // come back as plain text.
    written.keywords = {"fuzz", "type=Bag k"};
    written.title = "lang=\"fr\" titre";
    written.creator = "Auteur";
    // Kept so that a refused write can be shown to have left every byte in place.
    const std::string before = arl_fuzz::readFile(path);
    error.clear();
    if (!backend->writeSidecar(path, written, &error)) {
        if (error.empty() || arl_fuzz::readFile(path) != before) std::abort();
        return 0;
    }
    // An empty file is exempt: it may be unreadable and still be written.
    if (!read && size > 0) std::abort();  // a file that is not XMP was replaced
    const auto back = backend->readSidecar(path, &error);
    // The keyword lists must be equal, order included, so keywords the input held may not remain
    // beside the two written.
    if (!back || back->rating != 2 || back->keywords != written.keywords || back->title != written.title ||
        back->creator != written.creator)
        std::abort();
    return 0;
}

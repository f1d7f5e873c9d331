#pragma once
// Library metadata of catalogue photos (rating, colour label, keywords,
// title, caption, creator, copyright) carried into the XMP sidecar beside
// each original, merged with what other programs wrote there. Static
// operations only, no state: any thread (the catalogue serialises its own
// reads, the metadata backend takes any caller).

#include <QList>
#include <QStringList>

#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "metadata/xmp_data.h"

namespace vantorel {

class Catalog;

class XmpSync {
public:
    // Results of writeSidecarMerged.
    static constexpr int kWritten = 0;    // the sidecar was created or rewritten
    static constexpr int kUnchanged = 1;  // it already held the merged content: not touched
    static constexpr int kFailed = 2;     // nothing written; the error text says why

    struct WriteReport {
        int written = 0;     // sidecars created or rewritten
        int unchanged = 0;   // sidecars already in step, left untouched
        QStringList errors;  // one line per photo not written: "<file name> : <reason>"
    };

    // "red", "yellow", "green", "blue", "purple" (exactly) give the XMP words
    // "Red"... "Purple"; anything else an empty string (no label).
    static std::string labelToLightroom(const std::string& catalogueLabel);
    // A keyword path ('/' or '|' between components, spaces around components
    // dropped, empty components skipped): its last component, or "".
    static std::string keywordLeaf(const std::string& keywordPath);
    // The same path's components joined with '|', or "" without any.
    static std::string toHierarchical(const std::string& keywordPath);

    // The sidecar record of a photo: its rating and label, each path's leaf
    // once (byte comparison) and each path's hierarchical form (duplicates
    // kept), its title, caption (description), creator and copyright (rights).
    static metadata::XmpData xmpDataForPhoto(const PhotoRecord& photo, const std::vector<std::string>& keywordPaths);
    // The same with the photo's keyword paths read from the catalogue.
    static metadata::XmpData xmpDataForPhoto(Catalog& catalogue, const PhotoRecord& photo);

    // All eight fields equal, texts byte for byte, lists in order.
    static bool equalXmp(const metadata::XmpData& a, const metadata::XmpData& b);

    // Merges the catalogue's record into the sidecar at the path: rating,
    // label and both keyword lists always replace the sidecar's; title,
    // description, creator and rights only where the catalogue has a value.
    // kUnchanged when the sidecar already holds the result (the file is not
    // touched); kWritten after a write; kFailed when the existing sidecar
    // cannot be read (it is never replaced then), when its folder cannot be
    // examined, or when the write fails.
    static int writeSidecarMerged(const std::string& sidecarPath, const metadata::XmpData& catalogueRecord,
                                  std::string* error);

    // writeSidecarMerged for each photo of the list, in order, without
    // stopping. Photos whose paths name one sidecar (photo.CR2 and photo.JPG,
    // a photo and its virtual copies) write it once, from the master photo
    // whose suffix is not a rendered-image suffix (then the first in the
    // list); the others get the line "<file> : sidecar partagé avec <file
    // written>, non écrit". A photo listed twice is handled once.
    static WriteReport writeSidecars(Catalog& catalogue, const QList<PhotoRecord>& photos);
};

}  // namespace vantorel

#pragma once
// The export's decode of a test RAW file, made once per process: several
// cases of a suite render the same decode, which none of them changes.

#include <map>
#include <string>

#include "catalog/photo_record.h"
#include "export/source_decoding.h"

namespace vantorel::testexport {

// decodeAndParse(photo, nullptr) of the photo's file, kept for the process;
// read only. Not for a photo whose settings differ between calls.
inline const exporter::detail::DecodedSource& decodageExportPartage(const PhotoRecord& photo) {
    static std::map<std::string, exporter::detail::DecodedSource> faits;
    auto it = faits.find(photo.file_path.str());
    if (it == faits.end()) it = faits.emplace(photo.file_path.str(), exporter::detail::decodeAndParse(photo, nullptr)).first;
    return it->second;
}

}  // namespace vantorel::testexport

#pragma once
// The archive made before a Lightroom import writes into the open catalogue:
// a private folder "<stem> avant import Lightroom <stamp>-<n>" (by default in
// "Archives avant import Lightroom" beside the catalogue) holding a verified
// copy of the catalogue completed into a version 2 recovery set, and the
// restore of the open catalogue from it.

#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace vantorel::lrcat {

// The path of the future catalogue copy inside a newly created folder of mode
// 0700; empty with *error set on failure. archiveDir empty: the default root.
std::string reserveRecoveryArchivePath(Catalog& catalog, const std::string& archiveDir, std::string* error);

// The path of the completed archive's catalogue copy, or empty with *error.
// horsArchive, when given, receives one "<photo>: <key>" line per outside
// file (CLUT, DCP, depth map, any "...Path") that an archived state names:
// those files are not part of the archive and stay where they are.
std::string createRecoveryArchive(Catalog& catalog, const std::string& archiveDir, std::string* error,
                                  std::vector<std::string>* horsArchive = nullptr);

// Restores the open catalogue from the archive whose catalogue copy is
// archivePath, publishing its looks into lookStoreRoot (empty: the default
// look store).
bool restoreRecoveryArchive(Catalog& catalog, const std::string& archivePath, std::string* error,
                            const std::string& lookStoreRoot = {});

}  // namespace vantorel::lrcat

#pragma once
// Records of the catalogue's import side and of session merges: develop texts
// listed for an import's recovery archive, the planned changes of a develop
// import and its result, and the report of a session merged into its master.
// Reachable as Catalog::DevelopState, Catalog::DevelopImportChange,
// Catalog::DevelopImportResult and Catalog::SessionMergeReport.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/photo_record.h"

namespace vantorel {

// What Catalog::mergeInto did. The counts describe written data only when
// committed is true: a merge that did not commit wrote nothing.
struct SessionMergeReport {
    std::int64_t imported = 0;       // session masters inserted as new photos
    std::int64_t duplicates = 0;     // session masters whose path a master photo already has (left untouched)
    std::int64_t failed = 0;         // photos neither inserted nor matched
    std::int64_t virtualCopies = 0;  // virtual copies inserted
    std::int64_t keywordLinks = 0;   // link statements that completed (links already present included)
    std::int64_t stacksCreated = 0;
    std::vector<std::string> duplicatePaths;  // session-side path of each duplicate, in processing order
    bool committed = false;
};

namespace catalog_records {

// One develop text held by the catalogue.
struct DevelopState {
    std::string kind;          // "current", "history", "snapshot", "camera-default" or "import-baseline"
    std::int64_t rowId = -1;   // the row's key in its table
    std::string params;        // rehydrated; "{}" for NULL
    std::int64_t photoId = -1; // -1 for a camera default
    std::string storedPath;    // the photo's file_path as stored; empty without a photo
    std::string path;          // storedPath resolved in a session or restored catalogue, else storedPath
};

// One planned change of a develop import.
struct DevelopImportChange {
    PhotoRecord photo;   // the photo as the plan saw it; its id names the target row
    std::string params;  // new develop text
    std::string label;   // history label
    // True while the photo's original file is still the one the plan saw; may
    // be empty. Called on the importing thread with the catalogue locked: it
    // must not call back into the same catalogue.
    std::function<bool()> verifyOriginal;
};

struct DevelopImportResult {
    bool ok = false;
    std::string error;
    std::vector<std::int64_t> appliedIds;  // photos written and committed, in order
    std::int64_t failedPhotoId = -1;       // the photo that stopped the run, -1 when none
    bool archived = false;                 // the archive was made and handed to the archiver
    double totalMs = 0;                    // from taking the lock to the end (monotonic clock)
    double archiveMs = 0;                  // making and handing over the archive
    double verifyMs = 0;                   // inside verifyOriginal calls
};

}  // namespace catalog_records

}  // namespace vantorel

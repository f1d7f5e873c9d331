#pragma once
// The Lightroom cloud library taken over into the open catalogue: no photo
// is added; the photos proven to be the library's originals (by name and
// EXIF date, or by digest and that date) get Lightroom's settings in place
// of theirs, every doubtful case is refused with its reason, and the others
// may be brought to render version 9. The writes go in one guarded
// application after a recovery archive is reserved; the propose-only mode
// prepares and reports without writing. Runs on the caller's thread.

#include <string>
#include <vector>

#include "import/lightroom/cloud_library.h"
#include "import/lightroom/import_report.h"
#include "import/lightroom/lrcat_import.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::engine::looks {
class ContexteBancRgb;
}

namespace vantorel::lrcat {

struct CloudImportOptions {
    bool replaceExistingSettings = false;  // identify the originals and replace the proven photos' settings
    bool baseRenderV9 = false;             // bring the photos given no Lightroom settings to render version 9
    bool proposeOnly = false;              // report "proposed" changes; no archive, no write
    std::string archiveDir;                // recovery archive folder; empty: its default
    std::string sourcePath;                // the library, named in the saved report
    bool persistReport = false;            // save the report beside the catalogue
    std::string lookStoreRoot;             // empty: the default look store
    std::vector<std::string> filmSimRoots;  // searched by the resource closure
    // The verified bench copy that allows the experimental RGB-look path;
    // null otherwise.
    const engine::looks::ContexteBancRgb* benchContext = nullptr;
};

// One outcome per catalogue photo, in listing order. Throws nothing: every
// refusal and failure ends in the report.
LrImportReport importCloudInto(Catalog& catalog, const std::vector<CloudPhoto>& photos,
                               const CloudImportOptions& options, const LrProgress& progress,
                               const LrCancel& cancelled);

}  // namespace vantorel::lrcat

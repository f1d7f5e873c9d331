#pragma once
// A Lightroom Classic catalogue written into the open catalogue: masters,
// their metadata, virtual copies, keywords, collections, smart collections,
// stacks, then develop settings, history steps and snapshots. Nothing the
// catalogue holds is deleted or overwritten; a second import of one
// catalogue adds only what is missing. Runs on the caller's thread.

#include <functional>
#include <string>
#include <vector>

#include "import/lightroom/develop_translation.h"
#include "import/lightroom/import_report.h"
#include "import/lightroom/lrcat_reader.h"
#include "presets/photo_context.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::lrcat {

struct LrImportOptions {
    bool ignoreMissingOriginals = false;  // leave out (true) or insert offline (false)
    bool collections = true;
    bool keywords = true;
    bool stacks = true;
    bool virtualCopies = true;
    bool metadata = true;  // rating, pick, colour label, IPTC texts
    bool developSettings = true;
    bool replaceExistingSettings = false;  // refused here
    bool baseRenderV9 = false;             // not read by importInto
    bool snapshots = true;
    bool history = true;
    bool smartCollections = true;  // with collections only
    bool recoveryArchive = true;
    std::string archiveDir;  // empty: the archive's default folder
    bool persistReport = true;
    std::string sourcePath;
    std::function<presets::PhotoContext(const LrPhoto&)> photoContextProvider;
    std::function<int(const LrPhoto&)> orientationProvider;
    std::vector<LookArdelune> looks;
};

using LrProgress = std::function<void(int done, int total, const std::string& phase)>;
using LrCancel = std::function<bool()>;

// Progress every 16 items and at the last of each phase, ending with
// (1, 1, "Terminé"); cancel is polled before each item of every phase but the
// collections ("Import annulé."). The photos go in one transaction; every
// later write commits on its own, so a cancellation keeps what was written.
LrImportReport importInto(Catalog& catalog, LrcatReader& reader, const LrImportOptions& options,
                          const LrProgress& progress, const LrCancel& cancel);

}  // namespace vantorel::lrcat

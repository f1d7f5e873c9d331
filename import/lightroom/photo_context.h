#pragma once
// The camera context of the Lightroom photos whose settings are translated:
// the default context of one photo (camera colour data, orientation, RAW
// kind), the orientation its file declares, and the per-photo context that
// an import completes from the photo's file and catalogue record, each read
// once per import.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/lightroom/develop_translation.h"
#include "import/lightroom/lrcat_reader.h"
#include "presets/photo_context.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::lrcat {

// The context of a photo from its file alone: for a camera RAW file (any
// extension but the rendered ones, DNG included) that exists, the camera's
// white balance, make and model through LibRaw; the photo's Lightroom
// orientation; the flag of a RAW file other than DNG. Reads only path,
// extension and orientation; never fails. Any thread.
presets::PhotoContext defaultPhotoContext(const LrPhoto& photo);

// What the develop phase of one import knows of its Lightroom photos. The
// import fills the first part; the caches fill as the photos are read. One
// thread at a time.
struct LrImportState {
    std::unordered_map<std::int64_t, LrPhoto> photos;      // by Lightroom id
    std::unordered_map<std::int64_t, std::int64_t> catalogIds;  // Lightroom id -> catalogue photo id
    Catalog* catalog = nullptr;  // where the catalogue records are read; may be null
    std::vector<LookArdelune> looks;  // the program's looks; none: no look step
    // Stand-ins for the file readers (tests, the cloud import); empty: the files.
    std::function<int(const LrPhoto&)> orientationProvider;
    std::function<presets::PhotoContext(const LrPhoto&)> photoContextProvider;

    std::unordered_map<std::string, int> orientationCache;                // by file path
    std::unordered_map<std::int64_t, presets::PhotoContext> contextCache;  // by Lightroom id
};

// The orientation the photo's file declares, 1..8, or 0 when it cannot be
// read (offline, unreadable): RAW files through LibRaw, then, and for the
// others, the metadata reader. Read once per path for the import.
int fileOrientation(LrImportState& state, const LrPhoto& photo);

// The settings text of one Lightroom photo (current settings, snapshot or
// history step) translated with the photo's context: its file's orientation
// when readable (Lightroom's then reconciled with it), else Lightroom's; its
// displayed aspect ratio; camera, lens, focal length and aperture completed
// from its catalogue record. A photo not in the index is translated without
// a context.
DevelopTranslation translatePhotoSettings(LrImportState& state, std::int64_t lrId, const std::string& text);

// translatePhotoSettings, then the translated settings' JSON text into *json
// on success.
bool translateStep(LrImportState& state, std::int64_t lrId, const std::string& text, std::string* json);

// True only when the catalogue holds the photo, its settings are empty or
// "{}", and it has no history step and no snapshot.
bool isUnedited(Catalog& catalog, std::int64_t photoId);

}  // namespace vantorel::lrcat

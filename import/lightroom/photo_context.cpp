/*
 * Turns a Lightroom photo id and a settings text into translated develop settings, using what the
 * photo's file and catalogue record tell about it. translatePhotoSettings looks the photo up,
 * takes its context and file orientation through the caches of LrImportState, which fill on first
 * use, and hands them to the translation. Nothing here clears those caches, so the photos,
 * catalogue ids and providers have to be in place before the first translation: a later change
 * does not reach a photo already cached.
 */
#include "import/lightroom/photo_context.h"

#include <sys/stat.h>

#include <string_view>

#include "catalog/catalog.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "metadata/metadata_backend.h"

namespace vantorel::lrcat {

namespace {

// Rendered files: everything else is treated as a camera RAW file, DNG
// included. A constant table, so no initialisation is shared between threads.
bool pcFichierRendu(std::string_view ext) {
    // Compared byte for byte, so an extension matches only in lower case and without its dot.
    static constexpr std::string_view kRendus[] = {"jpg",  "jpeg", "png", "tif", "tiff", "heic", "heif", "psd",
                                                   "webp", "avif", "gif", "bmp", "jxl", "mp4",  "mov"};
    for (std::string_view r : kRendus)
        if (ext == r) return true;
    return false;
}

bool pcFichierRegulier(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const LrPhoto* pcPhoto(const LrImportState& state, std::int64_t id) {
    const auto it = state.photos.find(id);
    return it == state.photos.end() ? nullptr : &it->second;
}

// The context of one Lightroom photo, made once for the import.
const presets::PhotoContext* pcContexte(LrImportState& state, const LrPhoto& photo) {
    // The pointer stays valid while later photos are added: an unordered_map does not move its
    // elements when it grows.
    if (const auto it = state.contextCache.find(photo.id); it != state.contextCache.end()) return &it->second;
    presets::PhotoContext c = state.photoContextProvider ? state.photoContextProvider(photo) : defaultPhotoContext(photo);
    int o = fileOrientation(state, photo);
    // The file's own orientation wins. When it is 0 the context keeps the orientation it came
    // with, and Lightroom's value serves below to decide which way the photo is turned.
    if (o >= 1) c.orientation = o;
    else o = photo.orientation;
    const bool couche = o >= 5 && o <= 8;
    const double l = photo.fileWidth, h = photo.fileHeight;
    // Orientations 5 to 8 include a quarter turn, so the sides swap: 6000 x 4000 gives 1.5 with
    // orientation 1 and 4000 / 6000 = 0.67 with orientation 6. A side below 1 gives 0 instead of a
    // division by zero.
    c.aspectRatio = l < 1 || h < 1 ? 0 : couche ? h / l : l / h;
    c.forPhoto = true;
    if (state.catalog != nullptr) {
        if (const auto id = state.catalogIds.find(photo.id); id != state.catalogIds.end()) {
            if (const std::optional<PhotoRecord> r = state.catalog->photoById(id->second)) {
                // The record only fills gaps: what the file or the provider already gave is kept.
                if (c.make.empty()) c.make = r->camera_make.str();
                if (c.model.empty()) c.model = r->camera_model.str();
                if (c.lens.empty()) c.lens = r->lens.str();
                if (c.focalLength == 0) c.focalLength = r->focal_len;
                if (c.aperture == 0) c.aperture = r->aperture;
            }
        }
    }
    return &state.contextCache.emplace(photo.id, std::move(c)).first->second;
}

}  // namespace

presets::PhotoContext defaultPhotoContext(const LrPhoto& photo) {
    presets::PhotoContext c;
    const bool rendu = pcFichierRendu(photo.extension);
    if (!rendu && pcFichierRegulier(photo.path)) {
        // When the camera data cannot be read, c keeps its defaults and the two fields set below
        // still apply.
        if (const std::optional<CouleurBoitier> b = lireCouleurBoitier(photo.path, nullptr))
            c = presets::photoContextFromCamera(b->matrice, b->balanceBoitier, b->balanceJour, b->marque, b->modele);
    }
    c.orientation = photo.orientation;
    c.proprietaryRaw = !rendu && photo.extension != "dng";
    return c;
}

int fileOrientation(LrImportState& state, const LrPhoto& photo) {
    if (const auto it = state.orientationCache.find(photo.path); it != state.orientationCache.end()) return it->second;
    int o = 0;
    if (state.orientationProvider) {
        o = state.orientationProvider(photo);
    } else if (pcFichierRegulier(photo.path)) {
        int lue = 0;
        bool trouvee = false;
        if (!pcFichierRendu(photo.extension)) {
            if (const std::optional<RawMetadata> m = RawDecoder::readMetadata(photo.path, nullptr)) {
                lue = m->orientation;
                // A RAW file whose metadata could be read is settled here, even if its orientation
                // proves out of range; the metadata reader is then not asked.
                trouvee = true;
            }
        }
        if (!trouvee) {
            if (const std::optional<metadata::ExifInfo> e = MetadataReader::read(photo.path, nullptr)) lue = e->orientation;
        }
        o = lue >= 1 && lue <= 8 ? lue : 0;
    }
    // A 0 is kept too, so an unreadable file is not tried again for each snapshot or history step
    // of the photo.
    state.orientationCache.emplace(photo.path, o);
    return o;
}

DevelopTranslation translatePhotoSettings(LrImportState& state, std::int64_t lrId, const std::string& text) {
    const LrPhoto* photo = pcPhoto(state, lrId);
    const presets::PhotoContext* contexte = photo ? pcContexte(state, *photo) : nullptr;
    // Lightroom's orientation is passed only when there is a file orientation to set it against;
    // otherwise 0.
    const int orientation = photo && fileOrientation(state, *photo) >= 1 ? photo->orientation : 0;
    return translateDevelopSettings(text, contexte, state.looks.empty() ? nullptr : &state.looks, orientation);
}

bool translateStep(LrImportState& state, std::int64_t lrId, const std::string& text, std::string* json) {
    DevelopTranslation t = translatePhotoSettings(state, lrId, text);
    // On failure *json is left as it was.
    if (!t.ok) return false;
    if (json) *json = engine::toJson(t.params);
    return true;
}

bool isUnedited(Catalog& catalog, std::int64_t photoId) {
    const std::optional<PhotoRecord> r = catalog.photoById(photoId);
    // A photo without a record does not count as unedited.
    if (!r) return false;
    const std::string& reglages = r->develop_params.str();
    if (!reglages.empty() && reglages != "{}") return false;
    return catalog.developHistory(photoId, 1).empty() && catalog.snapshots(photoId).empty();
}

}  // namespace vantorel::lrcat

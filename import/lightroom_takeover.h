#pragma once
// Develop settings that Lightroom wrote for a photo (a Camera Raw block in
// its sidecar or inside the file) taken over when the photo is imported:
// found, translated with the photo's context, completed for the program's
// rendering, and counted in a summary of the run. Everything here runs on
// the import worker's thread, except texteBilanReglagesLightroom (any thread)
// and contexteCouleurAdobe (stateless, any thread).

#include <QList>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "import/lightroom/develop_translation.h"

namespace vantorel {

struct ImportOptions;

// The takeover of one run, counted per photo.
struct BilanReglagesLightroom {
    int reprises = 0;            // photos whose Lightroom settings were taken over
    int reprisesExistantes = 0;  // of these, photos already in the catalogue
    int avecApproximations = 0;  // taken over with at least one approximated setting
    int avecIgnores = 0;         // taken over with at least one ignored setting
    int dejaRetouchees = 0;      // already in the catalogue and edited here: left alone
    int xmpNonTraduits = 0;      // the translation refused their XMP
    int optionDecochee = 0;      // had Lightroom settings while the takeover was off
    int sansProfilAdobe = 0;     // taken over, but completed without Lightroom's rendering
    QList<QString> details;      // one line per photo concerned, in processing order
};

// What reproducing Lightroom's rendering of a RAW file needs, one field per
// key of the develop settings' "cameraProfile" group.
struct ContexteCouleurAdobe {
    std::string boitierTramevoile;  // always empty here
    std::string dcp;                // the camera's Adobe Standard profile
    std::array<double, 9> camToSrgb{};
    std::array<double, 3> wbMul{1, 1, 1};
    double baselineExposure = 0;
    double compensationBlanc = 0;
};

// History label of a takeover; the same text with an ordinary space before
// the colon is recognised too.
QString libelleRepriseLightroom();
bool estLibelleRepriseLightroom(const std::string& label);

// The XMP text with Camera Raw settings that belongs to the file at path:
// its sidecar's (first 16 MiB) when that holds "camera-raw-settings" and,
// when it names a crs:RawFileName, names this very file (a RAW+JPEG pair
// shares one sidecar written for the RAW); else the packet embedded in a
// TIFF, JPEG or DNG file; else empty.
std::string xmpLightroomPour(const QString& path);

// translateCameraRawXmp with the context of the photo: the file's own (RAW
// colour data, orientation of the record), the upright aspect ratio, camera,
// lens, focal length and aperture completed from the record.
lrcat::DevelopTranslation traduireXmpLightroom(const std::string& xmp, const QString& path,
                                               const PhotoRecord& record,
                                               const std::vector<lrcat::LookArdelune>* looks);

// Translated settings completed for the program's rendering under the
// import's render version and demosaicing method; their develop JSON text.
// *message (when given) receives why Lightroom's rendering could not be
// reproduced (no Adobe Standard profile, camera rendering refused).
std::string finaliserReglagesLightroom(engine::DevelopParams params, const ImportOptions& options,
                                       const QString& path, std::string* message);

// Render version 12 with the Adobe colour context of the RAW file; false,
// with the reason in *message, when there is none (settings unchanged).
bool poserContexteAdobe(engine::DevelopParams* params, const std::string& path, std::string* message);
std::optional<ContexteCouleurAdobe> contexteCouleurAdobe(const std::string& path, std::string* message);

// Counts one taken-over photo and writes its detail line.
void noterRepriseLightroom(BilanReglagesLightroom& bilan, const QString& fileName,
                           const lrcat::DevelopTranslation& report, bool dejaAuCatalogue);

// The worded summary (context "ImportWorker"); empty when no photo was
// taken over, left alone, refused or left out.
QString texteBilanReglagesLightroom(const BilanReglagesLightroom& bilan);

// The program's own looks that stand for Lightroom creative profiles, from
// the preset store at dossier (empty: "presets" under the application's data
// location).
std::vector<lrcat::LookArdelune> looksArdeluneDuMagasin(const QString& dossier);

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::BilanReglagesLightroom)

#pragma once
// The export of one catalogue photo to one file (or to one file per recipe
// when the settings carry recipes): decode, render, write under a temporary
// name, complete the file with its metadata, ICC profile and HDR gain map,
// and move it to its final name. Runs on the calling thread (several photos
// may be exported at once on different threads); never throws for an
// ordinary failure. The cancel flag may be null and is only read.

#include <QDir>
#include <QImage>
#include <QString>

#include "engine/model/cancel_token.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "export/export_result.h"
#include "export/export_settings.h"

namespace vantorel::exporter {

namespace detail {
struct GainMapSortie;
struct BaseRendu;
}

// Exports the photo under the settings. A missing original exported from
// its proxy succeeds with a first warning that says so.
ExportResult exportPhoto(const PhotoRecord& photo, const ExportSettings& settings, const CancelToken* cancel,
                         const RappelEtape* stage);

// The path the export would write when nothing is in the way (without the
// numbering of a taken name); with recipes, that of the first recipe.
QString plannedOutputPath(const PhotoRecord& photo, const ExportSettings& settings);

namespace detail {

// Exports a source already decoded, with the develop settings to render.
ExportResult exportRendered(const PhotoRecord& photo, const ExportSettings& settings, const ImageBuffer& source,
                            const engine::DevelopParams& params, const CancelToken* cancel, const RappelEtape* stage);
// The same from a render's float base (a one-shot export's, see
// DecodedSource::base), taken over; only for settings that baseSuffit
// accepts.
ExportResult exportRendered(const PhotoRecord& photo, const ExportSettings& settings, BaseRendu&& base,
                            const engine::DevelopParams& params, const CancelToken* cancel, const RappelEtape* stage);

// Whether an export of these settings renders its picture once and needs
// nothing else of the 16-bit source: any format but the linear DNG (which
// writes those samples), and no JPEG gain map (whose render reads them).
bool baseSuffit(const ExportSettings& settings);

// Writes a finished output picture into the settings' destination (which
// must exist) under the photo's name: temporary file, image writer,
// metadata, ICC profile, gain map (when `gain` is given), rename. The
// warnings gathered are appended to *warnings.
ExportResult ecrireImageSortie(const PhotoRecord& photo, const ExportSettings& settings, QImage image,
                               bool retoucheGenerative, GainMapSortie* gain, const QString& warnings,
                               const CancelToken* cancel, const RappelEtape* stage);

// The image writer's format name and the file extension of a format (JPEG's
// for a value outside 1..6).
struct FormatEcrivain {
    QByteArray nom;
    QString extension;
};
FormatEcrivain formatEtExtension(ExportSettings::Format format);

// Whether Qt's image writer has a handler for the format name: asked of the
// plug-ins one by one until one writes it, as the write itself does, rather
// than of every plug-in (QImageWriter::supportedImageFormats loads them all,
// and the AVIF one its codec).
bool ecrivainDisponible(const QByteArray& nom);

// Empty when the image writer of this installation writes the format (the
// DNG formats need none), else "Format %1 non disponible dans cette
// installation (plugin d'image manquant)." with its name in upper case.
QString refusFormat(ExportSettings::Format format);

// Sets both dots per metre to round(ppp / 0.0254) when ppp > 0.
void poserResolution(QImage& image, int32_t resolutionPpp);

// A copy of the picture with the 16-bit grey mask (same size) as its alpha:
// RGBA8888 below 64 bits per pixel ((m x 255 + 32767) / 65535), else
// RGBA64 (m); the colour space kept.
QImage appliquerAlphaDuSujet(const QImage& image, const QImage& masque);

// The subject alpha of an output of width x height whose picture, inside a
// frame of `cadre` pixels (0: none), came from a source of sw x sh: the
// subject mask over the picture, the frame opaque. Null without a mask.
QImage alphaSujetDeSortie(const engine::DevelopParams& params, int sw, int sh, int width, int height, int cadre);

// The base name of an exported file: the complete base name of the photo's
// file name, or of its path when the name is empty.
QString nomDeBase(const PhotoRecord& photo);

// The note of a photo exported from its proxy: "Original introuvable : exporté
// depuis l'aperçu dynamique, résolution limitée à W × H px" and, when the
// original's size is known, " (original : W × H px)", then a full stop; no-break
// spaces before the colons and "px", and between groups of three digits.
QString noteOriginalAbsent(int largeurApercu, int hauteurApercu, int largeurOrigine, int hauteurOrigine);

}  // namespace detail

}  // namespace vantorel::exporter

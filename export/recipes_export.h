#pragma once
// Exports of a photo through export recipes: one file per recipe from a
// single decode, and the proof of one recipe (rendered exactly as its export
// would be, encoded in memory and decoded back) that the export dialog shows.
// Free functions on the calling thread; the cancel flag may be null and is
// only read.

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>

#include "engine/model/cancel_token.h"
#include "catalog/photo_record.h"
#include "export/export_result.h"
#include "export/export_settings.h"

namespace vantorel::exporter {

// One result per recipe, in order (empty for no recipes). Each recipe is
// written under destinationRoot, in its subfolder when it names one, with
// `overwrite` and `reprise` as given; with reprise and without overwrite an
// existing planned file is skipped. The original is decoded once, and only
// when a recipe needs its pixels (a mosaic DNG reads the RAW file itself).
// A recipe whose subfolder is absolute or climbs out (".."), or whose suffix
// holds "/" or NUL, or whose format has no writer here, fails alone, before
// the decode. `enabled` is not consulted.
QList<ExportResult> exportPhotoRecipes(const PhotoRecord& photo, const QList<ExportRecipe>& recipes,
                                       const QString& destinationRoot, bool overwrite, bool reprise,
                                       const CancelToken* cancel, const RappelEtape* stage);

struct RecipeProof {
    bool ok = false;
    QImage image;                 // the decoded proof; null unless ok
    int64_t encodedBytes = 0;     // size of the encoded proof
    int width = 0;                // of the rendered picture
    int height = 0;
    QString formatName;           // "JPEG", "TIFF", "PNG", "WebP" or "AVIF"; always set
    QString error;                // when !ok
    int displayConversion = 0;    // 0 none, 1 converted to sRGB for display, 2 could not be
    QString displayNote;          // with displayConversion 1 or 2
};

// The proof of the recipe's settings for the photo, at full output size. A
// DNG recipe is proofed as a JPEG at its quality.
RecipeProof proofRecipe(const PhotoRecord& photo, const ExportRecipe& recipe, const CancelToken* cancel);

namespace detail {
// The subfolder refusal: absolute, or with a ".." component. The message
// "Sous-dossier de recette refusé : %1", else empty.
QString refusSousDossier(const QString& sousDossier);
}  // namespace detail

}  // namespace vantorel::exporter

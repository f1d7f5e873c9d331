#pragma once
// The DNG formats of an export: a linear DNG of the photo rendered with all
// its settings (16-bit linear RGB in one of the four named output spaces,
// described by their colour matrix), or a mosaic DNG that copies a RAW
// file's sensor data. Camera and identity metadata go into the DNG's own
// tags. Several photos may be written at once on different threads.

#include <QDir>

#include <cstdint>
#include <vector>

#include "engine/model/cancel_token.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "export/export_result.h"
#include "export/export_settings.h"
#include "merge/dng_balises.h"

namespace vantorel::exporter::detail {

// Writes the DNG of the photo into `destination` under the export's naming
// rule (extension "dng"). The mosaic form reads the RAW file itself and
// ignores `source` and `params`. `skipped` is always false.
ExportResult ecrireSortieDng(const PhotoRecord& photo, const ExportSettings& settings, const ImageBuffer& source,
                             const engine::DevelopParams& params, const QDir& destination,
                             const CancelToken* cancel, const RappelEtape* stage);

// The identity and capture data of the DNG: the record's, replaced as a
// whole by the RAW file's own when it reads, less the values that file's
// EXIF gives as 0 (unknown, though LibRaw reads 1 s and f/1.0 from the
// matching APEX values); the EXIF form of the date
// (first 19 characters, "-" at 4 and 7 to ":", "T" at 10 to " "); artist
// and copyright of the record, else of the settings; the generative digital
// source type for a linear DNG of a photo with generative fills.
merge::DngExif exifDng(const PhotoRecord& photo, const ExportSettings& settings, bool generative);

// The 65,536 linear values (x 65535, rounded, clamped) of the encoded
// values i / 65535 of the output space of a profile number (0 or any value
// but 1..3 sRGB, 1 Display P3, 2 Adobe RGB, 3 ProPhoto RGB).
std::vector<uint16_t> tableLinearisation(int32_t profile);

}  // namespace vantorel::exporter::detail

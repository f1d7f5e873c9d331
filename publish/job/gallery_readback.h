#pragma once
// The gallery job's read-back of the JPEG the export wrote: decoded at the
// smallest DCT scale (n/8 of the size) whose long side still reaches the
// size the gallery needs, straight into a 32-bit picture, upright.

#include "engine/model/cancel_token.h"

#include <QImage>
#include <QString>

namespace vantorel::gallery {

// The picture of the JPEG file at `path`, its long side at least
// min(longEdge, the file's) when longEdge > 0 (full size otherwise). A file
// with an orientation tag, or that is no 8-bit colour JPEG, goes through
// Qt's reader at full size, turned upright. Null when unreadable, or once
// `cancel` is raised (read every few rows of the reduced decode). Any thread.
QImage readBackJpeg(const QString& path, int longEdge, const CancelToken* cancel = nullptr);

}  // namespace vantorel::gallery

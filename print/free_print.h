#pragma once
// Free-layout printing and its preflight: overlapping cells, cells past the
// printable area and photos with too few pixels for their cell (the useful
// pixel size after orientation, crop and quarter turns, and the resolution
// at which it prints), then every page of cells drawn on a printer or PDF
// writer at the cells' places from the paper's edge.

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/free_layout.h"
#include "print/free_snap.h"
#include "print/print_photos.h"

class QPagedPaintDevice;

namespace vantorel::print {

struct LowResolutionCell {
    int page = 0;
    int cell = 0;
    QString fileName;
    int ppi = 0;  // 1 to 149
};

struct OutsideMarginCell {
    int page = 0;
    int cell = 0;
};

struct FreePreflight {
    QList<CellOverlap> overlaps;
    QList<LowResolutionCell> lowResolution;
    QList<OutsideMarginCell> outsideMargins;

    bool vide() const { return overlaps.isEmpty() && lowResolution.isEmpty() && outsideMargins.isEmpty(); }
    // One line per finding (overlaps, low resolutions, cells past the
    // margins), 1-based numbers; empty without findings.
    QString message() const;
};

// A photo's pixel size as it prints.
using TaillePixelsPhoto = std::function<QSize(const PhotoRecord&)>;
// The image to print of a photo at a long edge, as renderDevelopedFullRes.
using SourceImageImpression = std::function<QImage(const PhotoRecord&, int, QString*, const CancelToken*)>;

// The resolution at which the pixels print in that size: the larger axis
// with Fit, the smaller with Fill; 0 for an empty size.
int usefulPpi(const QSize& pixels, const QSizeF& printedMm, FitMode fit);
// Width and height after orientation, then the develop crop and quarter
// turns; (-1, -1) when the size is not recorded.
QSize usefulPixelSize(const PhotoRecord& photo);
// The findings of a layout for the job's photos (an empty pixel-size
// function: usefulPixelSize).
FreePreflight preflightFreeLayout(const FreeLayout& layout, const QList<PhotoRecord>& photos,
                                  const PrintSettings& settings, const TaillePixelsPhoto& pixelSize = {});

// Prints every page of the layout on the device (resolution set by the
// caller): the cells whose photo indexes the list, each rendered at its
// size (an empty image function: renderDevelopedFullRes), sharpened and
// converted to the printer profile, with its caption band. Findings and
// render failures are notes in `warning`. Guarded by the photos' catalogue
// resources; `cancel` is read before and after each cell. The calling
// thread (a worker).
PrintResult printFreeLayout(QPagedPaintDevice& device, const FreeLayout& layout, const QList<PhotoRecord>& photos,
                            const PrintSettings& settings, const ProgressionImpression& progress,
                            const CancelToken* cancel, const SourceImageImpression& image = {});

}  // namespace vantorel::print

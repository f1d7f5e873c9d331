#pragma once
// One print job's settings (PrintSettings) and the pure page geometry that
// every printing and layout path shares: page size and printable rectangle
// in millimetres, photos per page, page count, the placement of an image in
// a cell and the painting of an image that covers an area. Geometry is in
// millimetres from the top-left corner of the paper, y downwards. Values and
// free functions without state: any thread.

#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>

#include "catalog/photo_record.h"

class QPainter;

namespace vantorel::print {

// Stored as the settings key "layout".
enum PageLayoutMode : int32_t {
    OnePerPage = 0,    // "1 photo par page"
    TwoByTwo = 1,      // "2 × 2 par page"
    ContactSheet = 2,  // "Planche-contact": cols x rows faithful previews
    Free = 3,          // "Libre (cellules à placer)"
};

// Stored as the settings key "fit"; computePlacement takes any value but 0
// as Fill.
enum FitMode : int32_t {
    Fit = 0,   // "Adapter (photo entière)": whole photo, centred
    Fill = 1,  // "Remplir (rogner)": covers the cell, cropped centrally
};

// The source of a photo's faithful preview whose long side is `size` pixels.
using ResolveurApercu = std::function<QImage(const PhotoRecord&, int)>;

struct PrintSettings {
    QPageSize paper = QPageSize(QPageSize::A4);
    int orientation = 0;     // 0 portrait, 1 landscape (QPageLayout::Orientation); only 1 swaps
    double margin = 10;      // millimetres on every side, used clamped to 0..50
    int dpi = 300;           // set on the device by the caller before printing
    PageLayoutMode layout = OnePerPage;
    FitMode fit = Fit;
    int sharpen = 0;         // 0..100, 0 none
    bool captions = false;   // the file name under each photo
    QString icc;             // printer/paper RGB profile; empty: sRGB, no conversion
    int cols = 5;            // ContactSheet columns, used clamped to 1..12
    int rows = 6;            // ContactSheet rows, used clamped to 1..12
    QString title;           // printed at the top of every page when not empty
    ResolveurApercu resolveurApercuFidele;  // ContactSheet cells; may be empty
};

// Where an image is drawn (target, cell coordinates) and which part of it
// (source, image pixels).
struct Placement {
    QRectF target;
    QRectF source;
};

// The margin clamped to 0..50 mm.
double clampedMarginMm(double margin);

// The paper's size in millimetres, width and height swapped in landscape.
QSizeF pageSizeMm(const PrintSettings& settings);
// (m, m, max(w - 2m, 0), max(h - 2m, 0)) with the clamped margin m.
QRectF contentRectMm(const PrintSettings& settings);
// 4 for TwoByTwo, cols x rows (each clamped to 1..12) for ContactSheet, else 1.
int photosPerPage(const PrintSettings& settings);
// The photo count over photosPerPage, rounded up; 0 for no photo.
int pageCountFor(int photoCount, const PrintSettings& settings);
// Fit: the whole image centred in the cell; Fill: the cell, with the centred
// part of the image of the cell's aspect ratio. An empty image or cell gives
// the cell and the whole image.
Placement computePlacement(const QSizeF& imageSize, const QRectF& cell, FitMode fit);
// Paints the image so that it covers `area`, cropped centrally, clipped to
// the area; only the pixels needed reach the device. The painter's state
// (clip included) is restored.
void paintFillCoveringArea(QPainter& painter, const QImage& image, const QRectF& area);

}  // namespace vantorel::print

#pragma once
// The geometry of free-layout editing: a moved or resized cell pulled onto
// the nearby reference lines (margins, page centre lines, the other cells'
// edges, and any extra lines the caller gives, such as a book's trim and
// bleed) with the lines used reported as guides; cells aligned or spread
// evenly; the overlapping pairs of cells of each page. Millimetres. Pure
// functions: any thread.

#include <QList>
#include <QRectF>

#include "print/free_layout.h"

namespace vantorel::print {

// A reference line a snap used: Qt::Horizontal at y = position, Qt::Vertical
// at x = position (mm from the page's top-left corner).
struct SnapGuide {
    Qt::Orientation orientation = Qt::Vertical;
    double position = 0;
};

enum class Align : int {
    Left = 0,
    CenterH = 1,
    Right = 2,
    Top = 3,
    CenterV = 4,
    Bottom = 5,
    DistributeH = 6,
    DistributeV = 7,
};

// One overlapping pair of cells of one page (0-based, cellA < cellB).
struct CellOverlap {
    int page = 0;
    int cellA = 0;
    int cellB = 0;
};

// The edges that snapRect moves (the editor's drag modes).
inline constexpr unsigned kBordGauche = 0x01;
inline constexpr unsigned kBordDroit = 0x02;
inline constexpr unsigned kBordHaut = 0x04;
inline constexpr unsigned kBordBas = 0x08;
inline constexpr unsigned kDeplacement = 0x10;

// Lines the caller adds to the candidates, after those of the page (x of
// vertical lines, y of horizontal ones).
struct LignesSupplementaires {
    QList<double> verticales;
    QList<double> horizontales;
};

// The rectangle snapped to the nearest candidate within `tolerance` mm:
// with kDeplacement the whole cell by its nearest edge or centre on each
// axis, otherwise each edge of `edges` on its own, unless that would leave
// the cell 1 mm or less. Cell `excluded` is no reference (-1: none). When
// `guides` is not null it receives the lines used (empty: no snap).
QRectF snapRect(const QRectF& rect, unsigned edges, const FreePage& page, int excluded, const PrintSettings& settings,
                double tolerance, QList<SnapGuide>* guides, const LignesSupplementaires* extra = nullptr);

// Aligns the valid indices (first occurrences) on the content rectangle for
// one cell, else on their bounding rectangle; distributes three or more
// with equal gaps between the first and the last. Sizes never change.
void alignCells(FreePage& page, const QList<int>& indices, Align align, const PrintSettings& settings);

// The pairs that overlap by more than 0.001 mm on both axes, page by page,
// in (j, l) order.
QList<CellOverlap> overlappingCells(const FreeLayout& layout);

}  // namespace vantorel::print

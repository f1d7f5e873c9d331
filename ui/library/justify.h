#pragma once
// Geometry of the library grid: photo aspect ratios laid out as justified
// rows, in which each cell keeps its photo's proportions as far as the row
// height limits allow and the cells of a full row fill the width to the
// pixel, or as a grid of square cells. Integer pixels in content
// coordinates (x from the left edge, y from the top of the whole content).
// Pure functions; any thread.

#include <vector>

namespace vantorel::justify {

struct Row {
    int firstItem = 0;            // index of the row's first item
    int count = 0;                // items in the row, at least 1
    int y = 0;                    // top of the row
    int height = 0;               // height of every cell of the row, at least 1
    bool lastIncomplete = false;  // not stretched to the full width
};

struct ItemSpan {
    int x = 0;
    int width = 0;  // at least 1 once placed
};

struct Layout {
    std::vector<Row> rows;        // top to bottom, covering the items in order
    std::vector<ItemSpan> items;  // one per input item, even when no row was made
    int totalHeight = 0;          // bottom of the last row, 0 without rows
};

// round(ratio x height) per ratio (halves away from zero), at least 1.
std::vector<int> naturalRowWidths(const std::vector<double>& ratios, int height);

// Widths in proportion to ratio x height (a non-positive product counts as
// 1) that, with spacing between them, fill `width` exactly: at least one
// pixel each; leftover pixels go to the leftmost cells.
std::vector<int> distributeRowWidths(const std::vector<double>& ratios, int height, int width, int spacing);

// Justified rows: a row closes on the item that makes it reach `width` at
// targetHeight; its height then fills the width, clamped to
// [minHeight, maxHeight]. The items left at the end form a final row at
// targetHeight (clamped) and natural widths. A ratio that is not positive
// counts as 1.5. No rows for an empty list or a width below 1.
Layout layoutJustified(const std::vector<double>& ratios, int width, int spacing, int targetHeight, int minHeight,
                       int maxHeight);

// `count` square cells: round((width + spacing) / (cellSize + spacing))
// columns, the cell size filling the width (the remainder stays empty at the
// right). No rows for a count or a width below 1.
Layout layoutSquare(int count, int width, int spacing, int cellSize);

}  // namespace vantorel::justify

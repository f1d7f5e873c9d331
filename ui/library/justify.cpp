/*
 * Turns aspect ratios into pixel rows in one pass over the items. layoutJustified gathers items
 * until a row reaches the width, has justifyDistribuer write the cell widths, then has
 * justifyPlacer derive the x positions from them, so the widths must be in place first. The
 * running y is advanced by justifyPlacer and ends one spacing below the last row, which the total
 * height takes back off. layoutSquare uses neither helper for placing, since its cells share one
 * size and one step.
 */
#include "ui/library/justify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::justify {

namespace {

// Halves away from zero.
int justifyArrondi(double v) { return int(std::lround(v)); }

// The widths of one full row written into out[0..n): see distributeRowWidths.
void justifyDistribuer(const double* ratios, int n, int height, int width, int spacing, ItemSpan* out) {
    if (n <= 0) return;
    // The target is raised to n so that each cell can have its one pixel: width 10, spacing 5 and
    // four cells leave -5, taken as 4, and the row then runs past the width.
    const int64_t cible = std::max<int64_t>(int64_t(width) - int64_t(spacing) * (n - 1), n);
    double somme = 0.0;
    for (int i = 0; i < n; ++i) {
        const double naturelle = ratios[i] * height;
        somme += naturelle > 0.0 ? naturelle : 1.0;
    }
    const double echelle = somme > 0.0 ? double(cible) / somme : 0.0;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        double naturelle = ratios[i] * height;
        if (!(naturelle > 0.0)) naturelle = 1.0;
        // Rounding down means the sum normally falls short and is topped up below. Ratios 1.5, 1.5
        // and 1 at height 100, width 320 and spacing 10 share 300 pixels at scale 0.75: 112, 112
        // and 75, then the missing pixel makes the first 113.
        const int w = std::max(1, int(std::floor(echelle * naturelle)));
        out[i].width = w;
        total += w;
    }
    int64_t reste = cible - total;
    if (reste > 0) {
        for (int64_t i = 0; i < reste; ++i) ++out[i % n].width;
    } else if (reste < 0) {
        // Cells raised to one pixel pushed the sum over: take pixels back
        // from the wider cells, leftmost first.
        const int64_t visitesMax = int64_t(n) * 1000 + 1;
        // The visit cap bounds the loop at about a thousand passes over the row; a pass takes at
        // most one pixel from each cell.
        for (int64_t v = 0; v < visitesMax && reste < 0; ++v) {
            ItemSpan& s = out[v % n];
            if (s.width > 1) {
                --s.width;
                ++reste;
            }
        }
    }
}

// Places a closed row: x positions of its cells and its y.
void justifyPlacer(Layout& out, int premier, int nombre, int hauteur, bool incomplet, int& y, int spacing) {
    int x = 0;
    for (int i = premier; i < premier + nombre; ++i) {
        out.items[size_t(i)].x = x;
        x += out.items[size_t(i)].width + spacing;
    }
    out.rows.push_back(Row{premier, nombre, y, hauteur, incomplet});
    y += hauteur + spacing;
}

}  // namespace

std::vector<int> naturalRowWidths(const std::vector<double>& ratios, int height) {
    std::vector<int> out;
    out.reserve(ratios.size());
    for (const double r : ratios) out.push_back(std::max(1, justifyArrondi(r * height)));
    return out;
}

std::vector<int> distributeRowWidths(const std::vector<double>& ratios, int height, int width, int spacing) {
    std::vector<ItemSpan> spans(ratios.size());
    justifyDistribuer(ratios.data(), int(ratios.size()), height, width, spacing, spans.data());
    std::vector<int> out;
    out.reserve(spans.size());
    for (const ItemSpan& s : spans) out.push_back(s.width);
    return out;
}

Layout layoutJustified(const std::vector<double>& ratios, int width, int spacing, int targetHeight, int minHeight,
                       int maxHeight) {
    Layout out;
    const int n = int(ratios.size());
    out.items.assign(ratios.size(), ItemSpan{});
    if (n == 0 || width <= 0) return out;
    targetHeight = std::max(targetHeight, 1);
    minHeight = std::max(minHeight, 1);
    // std::clamp needs its lower bound not above the upper one, so the minimum wins when the two
    // limits cross.
    maxHeight = std::max(maxHeight, minHeight);
    out.rows.reserve(size_t(n) / 4 + 1);

    // Ratios as laid out (non-positive ones at 1.5): the one scratch vector.
    std::vector<double> effectifs(ratios.size());
    for (int i = 0; i < n; ++i) effectifs[size_t(i)] = ratios[size_t(i)] > 0.0 ? ratios[size_t(i)] : 1.5;

    int y = 0;
    int debut = 0;
    double somme = 0.0;
    for (int i = 0; i < n; ++i) {
        somme += effectifs[size_t(i)];
        const int nombre = i - debut + 1;
        // The row stays open while it is short of the width at the target height. With width 1000,
        // spacing 10, target 200 and ratios of 1.5, three items reach 920 and the fourth closes
        // the row; its height becomes 970 / 6, rounded to 162.
        if (somme * targetHeight + double(spacing) * (nombre - 1) < double(width)) continue;
        const double disponible = double(width) - double(spacing) * (nombre - 1);
        int h = (somme > 0.0 && disponible > 0.0) ? justifyArrondi(disponible / somme) : 0;
        h = std::max(1, std::clamp(h, minHeight, maxHeight));
        // The widths fill the row even when the height was clamped; the cells then depart from
        // their photos' proportions.
        justifyDistribuer(effectifs.data() + debut, nombre, h, width, spacing, out.items.data() + debut);
        justifyPlacer(out, debut, nombre, h, false, y, spacing);
        debut = i + 1;
        somme = 0.0;
    }
    if (debut < n) {
        const int h = std::max(1, std::clamp(targetHeight, minHeight, maxHeight));
        for (int i = debut; i < n; ++i)
            out.items[size_t(i)].width = std::max(1, justifyArrondi(effectifs[size_t(i)] * h));
        justifyPlacer(out, debut, n - debut, h, true, y, spacing);
    }
    out.totalHeight = y > 0 ? y - spacing : 0;
    return out;
}

Layout layoutSquare(int count, int width, int spacing, int cellSize) {
    Layout out;
    if (count > 0) out.items.assign(size_t(count), ItemSpan{});
    if (count < 1 || width < 1) return out;
    const int s = std::max(spacing, 0);
    const double num = double(uint32_t(width + s));
    const double den = double(uint32_t(std::max(cellSize, 1) + s));
    const int colonnes = std::max(1, justifyArrondi(num / den));
    // Width 1003, spacing 10 and cell size 200 give 1013 / 210, rounded to 5 columns, and a side
    // of 963 / 5, cut to 192; the cells and gaps take 1000 pixels and 3 stay empty.
    const int cote = std::max(1, (width - (colonnes - 1) * s) / colonnes);
    const int pas = cote + s;
    out.rows.reserve(size_t(count / colonnes + 1));
    int lignes = 0;
    for (int premier = 0; premier < count; premier += colonnes, ++lignes) {
        const int restants = count - premier;
        const int nombre = std::min(restants, colonnes);
        for (int k = 0; k < nombre; ++k) out.items[size_t(premier + k)] = ItemSpan{k * pas, cote};
        // A last row that happens to be full is not marked incomplete.
        out.rows.push_back(Row{premier, nombre, lignes * pas, cote, restants < colonnes});
    }
    out.totalHeight = lignes * pas - s;
    return out;
}

}  // namespace vantorel::justify

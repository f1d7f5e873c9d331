/*
 * Computes the geometry of free-layout editing in page millimetres and keeps nothing between
 * calls. A snap gathers the reference lines of each axis in a buffer, searches it for the line
 * nearest to the moved edges, then shifts or resizes the rectangle onto that line. The two axes
 * are searched separately, so a cell may snap on one and stay free on the other. Aligning and
 * distributing rewrite the cell positions of the page in place, while the overlap search only
 * reads the layout.
 */
#include "print/free_snap.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QVarLengthArray>

namespace vantorel::print {

namespace {

// Candidate lines of one axis: margins, centre, extra lines, cell edges.
// A fixed buffer: snapRect runs on every mouse move.
struct Candidats {
    // The first 256 values need no heap allocation and further ones still fit by growing; three
    // page lines and two per other cell reach that size at 126 cells.
    QVarLengthArray<double, 256> valeurs;
};

// The order of the appends settles ties, since plusProche keeps the first of two equally near
// values: margins, centre, extra lines, then cells in list order.
void remplir(Candidats& c, double m, double cote, const QList<double>* extra, const FreePage& page, int excluded,
             bool vertical) {
    c.valeurs.append(m);
    // The floor at 0 keeps the far margin from falling before the near one; a side of 210 with a
    // margin of 10 gives 10, 200 and 105.
    c.valeurs.append(m + std::max(cote - 2 * m, 0.0));
    c.valeurs.append(cote / 2);
    if (extra != nullptr)
        for (double v : *extra) c.valeurs.append(v);
    for (int i = 0; i < page.cells.size(); ++i) {
        // The moved cell's own stored edges would otherwise pull it back to its old place.
        if (i == excluded) continue;
        const QRectF& r = page.cells[i].rect;
        if (vertical) {
            c.valeurs.append(r.x());
            c.valeurs.append(r.x() + r.width());
        } else {
            c.valeurs.append(r.y());
            c.valeurs.append(r.y() + r.height());
        }
    }
}

// The nearest candidate within the tolerance over the probes in order
// (strictly closer pairs replace the best); false when none.
bool plusProche(const Candidats& c, const double* sondes, int n, double tolerance, int* sonde, double* gagnant) {
    double meilleure = 0;
    bool trouve = false;
    for (int p = 0; p < n; ++p)
        for (double v : c.valeurs) {
            const double d = std::abs(v - sondes[p]);
            // The tolerance is inclusive, and the strict comparison leaves a tie to the earlier
            // probe or candidate.
            if (d <= tolerance && (!trouve || d < meilleure)) {
                trouve = true;
                meilleure = d;
                *sonde = p;
                *gagnant = v;
            }
        }
    // On false the two outputs are left as they were, so they have a meaning only after true.
    return trouve;
}

}  // namespace

QRectF snapRect(const QRectF& rect, unsigned edges, const FreePage& page, int excluded, const PrintSettings& settings,
                double tolerance, QList<SnapGuide>* guides, const LignesSupplementaires* extra) {
    const QSizeF taille = pageSizeMm(settings);
    const double m = clampedMarginMm(settings.margin);
    Candidats vert, horiz;
    remplir(vert, m, taille.width(), extra != nullptr ? &extra->verticales : nullptr, page, excluded, true);
    remplir(horiz, m, taille.height(), extra != nullptr ? &extra->horizontales : nullptr, page, excluded, false);
    QList<SnapGuide> trouves;
    double x1 = rect.x(), y1 = rect.y(), x2 = rect.x() + rect.width(), y2 = rect.y() + rect.height();
    int sonde = 0;
    double c = 0;
    // A move wins over any edge bits, as it returns before they are tested.
    if (edges & kDeplacement) {
        // With x1 = 48, x2 = 98 and only a line at 50 in reach, the left probe is 2 away, so both
        // edges shift by 2 to 50 and 100.
        const double sx[3] = {x1, x2, (x1 + x2) / 2};
        if (plusProche(vert, sx, 3, tolerance, &sonde, &c)) {
            const double d = c - sx[sonde];
            x1 += d;
            x2 += d;
            trouves.append({Qt::Vertical, c});
        }
        const double sy[3] = {y1, y2, (y1 + y2) / 2};
        if (plusProche(horiz, sy, 3, tolerance, &sonde, &c)) {
            const double d = c - sy[sonde];
            y1 += d;
            y2 += d;
            trouves.append({Qt::Horizontal, c});
        }
        if (guides != nullptr) *guides = trouves;
        // The given width and height are reused, so a move cannot alter the size through rounding.
        return QRectF(x1, y1, rect.width(), rect.height());
    }
    // The size test uses the opposite edge as it stands now, so the right edge is later checked
    // against an already snapped left one. A refused edge stays put without a guide, and no second
    // candidate is tried.
    if ((edges & kBordGauche) && plusProche(vert, &x1, 1, tolerance, &sonde, &c) && x2 - c > 1) {
        x1 = c;
        trouves.append({Qt::Vertical, c});
    }
    if ((edges & kBordDroit) && plusProche(vert, &x2, 1, tolerance, &sonde, &c) && c - x1 > 1) {
        x2 = c;
        trouves.append({Qt::Vertical, c});
    }
    if ((edges & kBordHaut) && plusProche(horiz, &y1, 1, tolerance, &sonde, &c) && y2 - c > 1) {
        y1 = c;
        trouves.append({Qt::Horizontal, c});
    }
    if ((edges & kBordBas) && plusProche(horiz, &y2, 1, tolerance, &sonde, &c) && c - y1 > 1) {
        y2 = c;
        trouves.append({Qt::Horizontal, c});
    }
    if (guides != nullptr) *guides = trouves;
    return QRectF(x1, y1, x2 - x1, y2 - y1);
}

void alignCells(FreePage& page, const QList<int>& indices, Align align, const PrintSettings& settings) {
    QList<int> choix;
    // A repeated index would count its length twice in the distribution below.
    for (int i : indices)
        if (i >= 0 && i < page.cells.size() && !choix.contains(i)) choix.append(i);
    if (choix.isEmpty()) return;
    if (align == Align::DistributeH || align == Align::DistributeV) {
        if (choix.size() < 3) return;
        const bool h = align == Align::DistributeH;
        const auto debut = [&](int i) { return h ? page.cells[i].rect.x() : page.cells[i].rect.y(); };
        const auto longueur = [&](int i) { return h ? page.cells[i].rect.width() : page.cells[i].rect.height(); };
        std::stable_sort(choix.begin(), choix.end(), [&](int a, int b) { return debut(a) < debut(b); });
        const double depart = debut(choix.first());
        // The end of the cell that starts last, which need not be the furthest end of the
        // selection.
        const double fin = debut(choix.last()) + longueur(choix.last());
        double somme = 0;
        for (int i : choix) somme += longueur(i);
        // Starts 0, 30, 90 with lengths 20, 20, 10 give (100 - 0 - 50) / 2 = 25, so the middle
        // cell moves to 45; cells too long for the span give a negative gap and overlap evenly.
        const double ecart = (fin - depart - somme) / double(choix.size() - 1);
        double position = depart;
        for (int i : choix) {
            QRectF& r = page.cells[i].rect;
            if (h)
                r.moveLeft(position);
            else
                r.moveTop(position);
            position += longueur(i) + ecart;
        }
        return;
    }
    QRectF ref;
    if (choix.size() == 1) {
        ref = contentRectMm(settings);
    } else {
        // Built by hand: QRectF::united skips empty rectangles.
        double x1 = page.cells[choix[0]].rect.left(), y1 = page.cells[choix[0]].rect.top();
        double x2 = page.cells[choix[0]].rect.right(), y2 = page.cells[choix[0]].rect.bottom();
        for (int i : choix) {
            const QRectF& r = page.cells[i].rect;
            x1 = std::min(x1, r.left());
            y1 = std::min(y1, r.top());
            x2 = std::max(x2, r.right());
            y2 = std::max(y2, r.bottom());
        }
        ref = QRectF(x1, y1, x2 - x1, y2 - y1);
    }
    // The reference is complete before the first move, so the cells moved here do not shift it for
    // the next ones.
    for (int i : choix) {
        QRectF& r = page.cells[i].rect;
        switch (align) {
            case Align::Left: r.moveLeft(ref.x()); break;
            case Align::CenterH: r.moveLeft(ref.x() + ref.width() / 2 - r.width() / 2); break;
            case Align::Right: r.moveLeft(ref.x() + ref.width() - r.width()); break;
            case Align::Top: r.moveTop(ref.y()); break;
            case Align::CenterV: r.moveTop(ref.y() + ref.height() / 2 - r.height() / 2); break;
            case Align::Bottom: r.moveTop(ref.y() + ref.height() - r.height()); break;
            default: break;
        }
    }
}

QList<CellOverlap> overlappingCells(const FreeLayout& layout) {
    QList<CellOverlap> paires;
    for (int p = 0; p < layout.pages.size(); ++p) {
        const QList<FreeCell>& cells = layout.pages[p].cells;
        for (int j = 0; j < cells.size(); ++j) {
            const QRectF& a = cells[j].rect;
            const double ax2 = a.x() + a.width(), ay2 = a.y() + a.height();
            for (int l = j + 1; l < cells.size(); ++l) {
                const QRectF& b = cells[l].rect;
                // Spans 0 to 50 and 40 to 90 share 50 - 40 = 10; touching cells give 0 and
                // separate ones a negative value.
                const double w = std::min(ax2, b.x() + b.width()) - std::max(a.x(), b.x());
                if (!(w > 0.001)) continue;
                const double h = std::min(ay2, b.y() + b.height()) - std::max(a.y(), b.y());
                if (h > 0.001) paires.append({p, j, l});
            }
        }
    }
    return paires;
}

}  // namespace vantorel::print

/*
 * Draws the sheet to be printed, as a grid of thumbnails or as a free page, and lets the free page
 * be edited by mouse, keyboard and drops. Cells are kept in millimetres from the page's top left
 * corner, and toScreen and toMm convert with a scale taken from the widget's size, so resizing the
 * window leaves the layout alone. Page number, selection and layout are shared state: the
 * selection holds cell indexes of the current page, and the setters bring both back in range.
 * Edits write to the layout first and then notify the owner through onLayoutChanged and
 * onSelectionChanged; a drag notifies of its layout change once, on release.
 */
#include "ui/print/print_layout_preview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// A drag carries the photo's index as decimal text under this type, so the drag's source has to
// use the same string.
const char* const kFormatIndexPhoto = "application/x-ardelune-photo-index";
const char* const kContexte = "vantorel::PrintLayoutPreview";

bool studio() { return theme::detail::gTheme != 0; }
// The first colour serves every theme but number 0, the second serves theme 0.
QColor selonTheme(QColor s, QColor c) { return studio() ? s : c; }

QColor accent() { return theme::detail::gJetons.brand; }

// Compares with a tolerance, because a rectangle that went through pixel and millimetre
// conversions rarely comes back bit for bit.
bool memeRect(const QRectF& a, const QRectF& b) {
    return print::presqueEgaux(a.x(), b.x()) && print::presqueEgaux(a.y(), b.y()) &&
           print::presqueEgaux(a.width(), b.width()) && print::presqueEgaux(a.height(), b.height());
}

}  // namespace

PrintLayoutPreview::PrintLayoutPreview(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 400);
    setAcceptDrops(true);
    // Without tracking, move events come only while a button is held, and the cursor could not
    // change over cells and handles.
    setMouseTracking(true);
    // The arrow and delete keys reach this widget only once it has the focus.
    setFocusPolicy(Qt::ClickFocus);
}

PrintLayoutPreview::~PrintLayoutPreview() = default;

QSize PrintLayoutPreview::sizeHint() const { return QSize(360, 460); }

void PrintLayoutPreview::setSettings(const print::PrintSettings& s) {
    settings = s;
    update();
}

// Replaces the grid's images. The scaled copies are filed by image index, so those of the old list
// are dropped with it.
void PrintLayoutPreview::setThumbnails(const QList<QImage>& images) {
    thumbnails = images;
    vignettesGrille_.clear();
    update();
}

// Replaces the layout and repairs what depends on it, without calling a callback: the caller
// refreshes its own display.
void PrintLayoutPreview::setFreeLayout(const print::FreeLayout& layout) {
    freeLayout = layout;
    // The inner max keeps the upper bound at 0 when there is no page, as std::clamp needs a bound
    // not below the lower one.
    currentPage = std::clamp(currentPage, 0, std::max(int(freeLayout.pages.size()) - 1, 0));
    const int n = pageExiste() ? int(freeLayout.pages[currentPage].cells.size()) : 0;
    // Indexes past the end of the page are dropped: a selection of 1 and 5 on a page that now has
    // 4 cells becomes 1.
    selection.removeIf([n](int i) { return i >= n; });
    update();
}

void PrintLayoutPreview::setPhotoThumbnails(const QList<QImage>& images) {
    photoThumbnails = images;
    vignettesPhotos_.clear();
    update();
}

// Selected indexes have a meaning on one page only, so a real page change clears them and
// notifies. Asking for the page already shown does nothing and calls no callback.
void PrintLayoutPreview::setCurrentPage(int page) {
    const int p = std::clamp(page, 0, std::max(int(freeLayout.pages.size()) - 1, 0));
    if (p == currentPage) return;
    currentPage = p;
    selection.clear();
    update();
    if (onSelectionChanged) onSelectionChanged();
}

// Keeps the valid indexes, each once and in the order given, and notifies even when the result
// equals the former selection.
void PrintLayoutPreview::setSelection(const QList<int>& cells) {
    selection.clear();
    if (pageExiste()) {
        const int n = int(freeLayout.pages[currentPage].cells.size());
        for (int i : cells)
            if (i >= 0 && i < n && !selection.contains(i)) selection.append(i);
    }
    update();
    if (onSelectionChanged) onSelectionChanged();
}

// Common ending of the edits that leave the selection as it was; those that change it call both
// callbacks themselves.
void PrintLayoutPreview::changed() {
    update();
    if (onLayoutChanged) onLayoutChanged();
}

void PrintLayoutPreview::alignSelection(print::Align align) {
    if (!pageExiste()) return;
    print::alignCells(freeLayout.pages[currentPage], selection, align, settings);
    changed();
}

// Adds an empty cell in the middle of the printable area, at most 80 x 60 mm. In an area of 190 x
// 277 mm starting at (10, 10) it is placed at (65, 118.5).
void PrintLayoutPreview::addCell() {
    // Adding a cell is the one edit here that works on a layout without pages, by creating the
    // first.
    if (freeLayout.pages.isEmpty()) freeLayout.pages.append(print::FreePage());
    currentPage = std::clamp(currentPage, 0, int(freeLayout.pages.size()) - 1);
    const QRectF contenu = print::contentRectMm(settings);
    const double w = std::min(contenu.width(), 80.0), h = std::min(contenu.height(), 60.0);
    print::FreeCell c;
    c.rect = QRectF(contenu.x() + (contenu.width() - w) / 2, contenu.y() + (contenu.height() - h) / 2, w, h);
    QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    cells.append(c);
    // The selection is set before either callback, so both see the new cell already selected.
    selection = {int(cells.size()) - 1};
    update();
    if (onLayoutChanged) onLayoutChanged();
    if (onSelectionChanged) onSelectionChanged();
}

void PrintLayoutPreview::removeSelectedCells() {
    if (!pageExiste() || selection.isEmpty()) return;
    QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    QList<int> ordre = selection;
    // Highest index first: with 1 and 3 selected, removing 1 first would move the old cell 3 to
    // index 2 and the wrong cell would go next.
    std::sort(ordre.begin(), ordre.end(), std::greater<int>());
    for (int i : ordre)
        if (i >= 0 && i < cells.size()) cells.removeAt(i);
    selection.clear();
    update();
    if (onLayoutChanged) onLayoutChanged();
    if (onSelectionChanged) onSelectionChanged();
}

void PrintLayoutPreview::setSelectedFit(print::FitMode fit) {
    if (!pageExiste()) return;
    // Taking a non-const reference detaches Qt's shared data, so copies of the layout held
    // elsewhere keep their old values.
    QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    for (int i : selection)
        if (i >= 0 && i < cells.size()) cells[i].ajustement = fit;
    changed();
}

void PrintLayoutPreview::setSelectedCaption(const QString& caption) {
    if (!pageExiste()) return;
    QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    for (int i : selection)
        if (i >= 0 && i < cells.size()) cells[i].caption = caption;
    changed();
}

bool PrintLayoutPreview::freeMode() const { return settings.layout == print::Free; }

// Has to hold before pages[currentPage] is read: currentPage is 0 on an empty layout too, so its
// value alone proves nothing.
bool PrintLayoutPreview::pageExiste() const { return currentPage >= 0 && currentPage < freeLayout.pages.size(); }

// Fits the sheet in the widget with a 16-pixel rim and centres it. For A4 (595 x 842 points) in
// 360 x 460 pixels the height decides: the scale is 428 / 842, about 0.508, and the page is about
// 302 x 428 pixels.
QRectF PrintLayoutPreview::pageRectOnScreen() const {
    QSizeF papier = settings.paper.size(QPageSize::Point);
    if (settings.orientation == 1) papier.transpose();
    // The negated test also catches NaN. Only the ratio of the sides matters here, so the change
    // of unit in the fallback has no effect on the result.
    if (!(papier.width() > 0) || !(papier.height() > 0)) papier = QSizeF(210, 297);
    const double lw = width() - 32, lh = height() - 32;
    const double s = std::min(lw / papier.width(), lh / papier.height());
    return QRectF((lw - papier.width() * s) / 2 + 16, (lh - papier.height() * s) / 2 + 16, papier.width() * s,
                  papier.height() * s);
}

// Scale shared by both conversions; the fallback of 1 spares toMm a division by zero when the page
// has no width.
double PrintLayoutPreview::pixelsPerMm() const {
    const double w = print::pageSizeMm(settings).width();
    return w > 0 ? pageRectOnScreen().width() / w : 1;
}

// Inverse of toScreen for a point. The result may be negative or beyond the page when the mouse is
// outside the sheet.
QPointF PrintLayoutPreview::toMm(const QPointF& screenPoint) const {
    return (screenPoint - pageRectOnScreen().topLeft()) / pixelsPerMm();
}

QRectF PrintLayoutPreview::toScreen(const QRectF& rectMm) const {
    const QRectF page = pageRectOnScreen();
    const double ppm = pixelsPerMm();
    return QRectF(page.x() + rectMm.x() * ppm, page.y() + rectMm.y() * ppm, rectMm.width() * ppm,
                  rectMm.height() * ppm);
}

int PrintLayoutPreview::cellAt(const QPointF& screenPoint) const {
    if (!pageExiste()) return -1;
    const QPointF mm = toMm(screenPoint);
    const QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    // Later cells are painted over earlier ones, so the search goes backwards to find the one the
    // user sees on top.
    for (int i = int(cells.size()) - 1; i >= 0; --i) {
        const QRectF& r = cells[i].rect;
        if (mm.x() >= r.x() && mm.x() <= r.x() + r.width() && mm.y() >= r.y() && mm.y() <= r.y() + r.height())
            return i;
    }
    return -1;
}

// Returns the edges that the handle under the point moves, as a combination of bits, or 0. Handles
// exist only while a single cell is selected, which is also when paintFree draws them.
int PrintLayoutPreview::handleAt(const QPointF& p) const {
    if (selection.size() != 1 || !pageExiste()) return 0;
    const int i = selection.first();
    if (i < 0 || i >= freeLayout.pages[currentPage].cells.size()) return 0;
    const QRectF s = toScreen(freeLayout.pages[currentPage].cells[i].rect);
    using namespace print;
    const double xm = s.x() + s.width() / 2, ym = s.y() + s.height() / 2;
    const struct {
        double x, y;
        int bords;
    } poignees[] = {
        {s.left(), s.top(), int(kBordGauche | kBordHaut)},     {xm, s.top(), int(kBordHaut)},
        {s.right(), s.top(), int(kBordDroit | kBordHaut)},     {s.left(), ym, int(kBordGauche)},
        {s.right(), ym, int(kBordDroit)},                      {s.left(), s.bottom(), int(kBordGauche | kBordBas)},
        {xm, s.bottom(), int(kBordBas)},                       {s.right(), s.bottom(), int(kBordDroit | kBordBas)},
    };
    // The reach is 5 pixels either way, a little more than the drawn square, and does not depend
    // on the scale. On a tiny cell several handles may match; the first in the table wins.
    for (const auto& h : poignees)
        if (std::abs(p.x() - h.x) <= 5 && std::abs(p.y() - h.y) <= 5) return h.bords;
    return 0;
}

// Limit for moving and resizing by mouse: the whole sheet, margins included.
QRectF PrintLayoutPreview::rectangleDeContrainte() const {
    const QSizeF page = print::pageSizeMm(settings);
    return QRectF(0, 0, page.width(), page.height());
}

// Returns no extra line to snap to, in which case mouseMoveEvent passes a null pointer to
// snapRect.
print::LignesSupplementaires PrintLayoutPreview::lignesAimant() const { return {}; }

// Draws an image from a cached copy already scaled to its screen size, so that repainting during a
// drag does not rescale every thumbnail.
void PrintLayoutPreview::dessinerVignette(QPainter& painter, QHash<quint64, VignetteMiseAEchelle>& cache, int index,
                                          const QImage& image, const QRectF& zone, print::FitMode fit) {
    const print::Placement p = print::computePlacement(QSizeF(image.size()), zone, fit);
    if (p.source.width() <= 0 || p.source.height() <= 0) return;
    // Screen pixels per image pixel. The whole image is scaled, not just the part kept: for a 600
    // x 400 image whose 400-pixel-wide part fills 100 pixels, k is 0.25 and the copy is 150 x 100,
    // or 300 x 200 on a screen of ratio 2.
    const double k = p.target.width() / p.source.width();
    const double dpr = devicePixelRatioF();
    const QSize taille(std::max(1, int(std::lround(image.width() * k * dpr))),
                       std::max(1, int(std::lround(image.height() * k * dpr))));
    // One entry per image and size: two cells of one photo at two sizes keep
    // both; the sizes a resize went through are dropped in one go.
    const quint64 cle = (quint64(quint32(index)) << 40) | (quint64(std::min(taille.width(), 0xFFFFF)) << 20) |
                        quint64(std::min(taille.height(), 0xFFFFF));
    // Emptying comes before the entry is looked up, since clearing afterwards would leave v
    // referring to a destroyed entry.
    if (!cache.contains(cle) && cache.size() >= 256) cache.clear();
    VignetteMiseAEchelle& v = cache[cle];
    // True for a new entry, whose image is null, and when the image behind the same index was
    // replaced, which changes its cacheKey.
    if (v.source != image.cacheKey() || v.taille != taille || v.image.isNull()) {
        v.source = image.cacheKey();
        v.taille = taille;
        v.image = image.scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        v.image.setDevicePixelRatio(dpr);
    }
    // Drawn at its own size on whole pixels, a plain copy: no resampling, no
    // antialiased clip.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The clip cuts off the parts that the fit mode crops, as the copy holds the full image.
    painter.setClipRect(zone.toRect(), Qt::IntersectClip);
    // Shifts the full image so that the kept part starts at the target's corner: a source starting
    // at x = 100 with k = 0.25 puts the image 25 pixels further left.
    const QPointF coin = p.target.topLeft() - p.source.topLeft() * k;
    painter.drawImage(coin.toPoint(), v.image);
    painter.restore();
}

// Paints from back to front: background, shadow, white sheet, then the content of the current
// mode.
void PrintLayoutPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), theme::detail::gJetons.fond);
    const QRectF page = pageRectOnScreen();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(page.translated(3, 4), 3, 3);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(selonTheme(QColor(142, 142, 142), QColor(90, 92, 96)), 1));
    painter.drawRect(page);
    if (freeMode())
        paintFree(painter);
    else
        paintGrid(painter);
}

// Works in points, with k in pixels per point. The paper size is read exactly as in
// pageRectOnScreen, fallback included, otherwise k would not match the drawn page.
void PrintLayoutPreview::paintGrid(QPainter& painter) {
    const QRectF page = pageRectOnScreen();
    QSizeF papier = settings.paper.size(QPageSize::Point);
    if (settings.orientation == 1) papier.transpose();
    if (!(papier.width() > 0) || !(papier.height() > 0)) papier = QSizeF(210, 297);
    const double k = page.width() / papier.width();
    // Millimetres to points to pixels: a 10 mm margin is about 28.3 points before scaling.
    const double m = settings.margin / 25.4 * 72 * k;
    QRectF zone = page.adjusted(m, m, -m, -m);
    // Margins that leave almost nothing, or less than nothing, are ignored and the grid takes the
    // full sheet.
    if (!(zone.width() >= 4) || !(zone.height() >= 4)) zone = page;
    if (!settings.title.isEmpty()) {
        // The title takes 22 points, but at most 12 % of the height, and the grid then shares what
        // is left below it.
        const double bande = std::min(0.12 * zone.height(), 22 * k);
        QFont police = QApplication::font();
        police.setWeight(QFont::Bold);
        painter.save();
        painter.setFont(police);
        painter.setPen(selonTheme(QColor(29, 29, 29), QColor(30, 30, 30)));
        painter.drawText(QRectF(zone.x(), zone.y(), zone.width(), bande), Qt::AlignLeft | Qt::AlignVCenter,
                         settings.title);
        painter.restore();
        zone.setTop(zone.top() + bande);
    }
    // Any layout other than the two tested below is drawn as a single cell. Clamping to at least 1
    // also protects the divisions that follow.
    int cols = 1, rows = 1;
    if (settings.layout == print::ContactSheet) {
        cols = std::clamp(settings.cols, 1, 12);
        rows = std::clamp(settings.rows, 1, 12);
    } else if (settings.layout == print::TwoByTwo) {
        cols = rows = 2;
    }
    const double cw = zone.width() / cols, ch = zone.height() / rows;
    const double p = std::max(3 * k, 1.0);
    const double c = settings.captions ? std::min(12 * k, 0.14 * ch) : 0;
    for (int i = 0; i < cols * rows; ++i) {
        // Fills row by row: with 3 columns, i = 4 is the second cell of the second row.
        const QRectF cellule(zone.x() + (i % cols) * cw, zone.y() + (i / cols) * ch, cw, ch);
        const QRectF photo(cellule.x() + p, cellule.y() + p, cw - 2 * p, ch - 2 * p - c);
        // Padding and caption can use up a small cell; a width or height that has turned negative
        // is skipped here too.
        if (std::min(photo.width(), photo.height()) < 2) continue;
        if (i < thumbnails.size() && !thumbnails[i].isNull()) {
            dessinerVignette(painter, vignettesGrille_, i, thumbnails[i], photo, settings.fit);
        } else {
            painter.save();
            painter.setPen(QPen(selonTheme(QColor(199, 199, 199), QColor(170, 172, 176)), 1, Qt::DashLine));
            painter.setBrush(selonTheme(QColor(242, 242, 242), QColor(238, 239, 241)));
            painter.drawRect(photo);
            painter.restore();
        }
        if (settings.captions) {
            painter.save();
            painter.setPen(QPen(selonTheme(QColor(142, 142, 142), QColor(120, 120, 120)), 1));
            // The caption appears as a plain line in the middle of its strip, not as text.
            const double y = cellule.bottom() - c / 2;
            painter.drawLine(QPointF(photo.left(), y), QPointF(photo.right(), y));
            painter.restore();
        }
    }
}

// Paints in layers: margin frame, cells in list order, overlaps, selection with handles, then snap
// guides. The marks come after the cells so that no picture hides them.
void PrintLayoutPreview::paintFree(QPainter& painter) {
    const double ppm = pixelsPerMm();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selonTheme(QColor(199, 199, 199), QColor(190, 192, 198)), 1, Qt::DashLine));
    painter.drawRect(toScreen(print::contentRectMm(settings)));
    painter.restore();
    if (!pageExiste()) return;
    const QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    QFont police = font();
    police.setPixelSize(10);
    painter.save();
    painter.setFont(police);
    for (int i = 0; i < cells.size(); ++i) {
        const print::FreeCell& cell = cells[i];
        const QRectF s = toScreen(cell.rect);
        const bool bande = !cell.caption.isEmpty() || settings.captions;
        QRectF photo = s;
        // The caption band is taken from the bottom of the cell; a cell shorter than the band
        // leaves the picture a height of 0, not a negative one.
        if (bande) photo.setHeight(std::max(s.height() - print::kBandeLegendeMm * ppm, 0.0));
        // A cell whose thumbnail is null, as while loading, falls back to the dashed frame with
        // the photo's number counted from 1.
        if (cell.photo >= 0 && cell.photo < photoThumbnails.size() && !photoThumbnails[cell.photo].isNull()) {
            dessinerVignette(painter, vignettesPhotos_, cell.photo, photoThumbnails[cell.photo], photo, cell.ajustement);
            painter.setPen(QPen(selonTheme(QColor(209, 209, 209), QColor(200, 202, 206)), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(s);
        } else {
            painter.setPen(QPen(selonTheme(QColor(199, 199, 199), QColor(170, 172, 176)), 1, Qt::DashLine));
            painter.setBrush(selonTheme(QColor(242, 242, 242), QColor(238, 239, 241)));
            painter.drawRect(s);
            painter.setPen(selonTheme(QColor(142, 142, 142), QColor(120, 122, 126)));
            const QString texte = cell.photo < 0
                                      ? QCoreApplication::translate(kContexte, "Vide")
                                      : QCoreApplication::translate(kContexte, "Photo %1").arg(cell.photo + 1);
            painter.drawText(photo, Qt::AlignCenter, texte);
        }
        if (bande) {
            painter.setPen(selonTheme(QColor(99, 99, 99), QColor(90, 90, 90)));
            const QString texte =
                cell.caption.isEmpty() ? QCoreApplication::translate(kContexte, "nom de fichier") : cell.caption;
            painter.drawText(QRectF(s.x(), photo.bottom(), s.width(), s.bottom() - photo.bottom()), Qt::AlignCenter,
                             texte);
        }
        const QRectF badge(s.x() + 2, s.y() + 2, 16, 13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRect(badge);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
    }
    painter.restore();

    // overlappingCells takes a whole layout. Given the current page alone, the cell indexes it
    // returns can be used directly on cells.
    print::FreeLayout seule;
    seule.pages.append(freeLayout.pages[currentPage]);
    QColor rouge = selonTheme(QColor(255, 59, 48), QColor(200, 40, 40));
    for (const print::CellOverlap& o : print::overlappingCells(seule)) {
        const QRectF inter = cells[o.cellA].rect.intersected(cells[o.cellB].rect);
        const QRectF s = toScreen(inter);
        painter.save();
        QColor hachure = rouge;
        hachure.setAlpha(170);
        painter.setPen(QPen(rouge, 1));
        painter.setBrush(QBrush(hachure, Qt::BDiagPattern));
        painter.drawRect(s);
        painter.restore();
    }

    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent(), 2));
    for (int i : selection)
        if (i >= 0 && i < cells.size()) painter.drawRect(toScreen(cells[i].rect));
    // These eight points must stay the same as those in handleAt, or the squares shown would not
    // be where the mouse grabs.
    if (selection.size() == 1 && selection.first() >= 0 && selection.first() < cells.size()) {
        const QRectF s = toScreen(cells[selection.first()].rect);
        const double xm = s.x() + s.width() / 2, ym = s.y() + s.height() / 2;
        painter.setPen(QPen(accent(), 1));
        painter.setBrush(Qt::white);
        for (const QPointF& h : {QPointF(s.left(), s.top()), QPointF(xm, s.top()), QPointF(s.right(), s.top()),
                                 QPointF(s.left(), ym), QPointF(s.right(), ym), QPointF(s.left(), s.bottom()),
                                 QPointF(xm, s.bottom()), QPointF(s.right(), s.bottom())})
            painter.drawRect(QRectF(h.x() - 3.5, h.y() - 3.5, 7, 7));
    }
    const QRectF page = pageRectOnScreen();
    painter.setPen(QPen(accent(), 1));
    // Guide positions are in millimetres along one axis. They are filled by snapRect during a drag
    // and cleared on release.
    for (const print::SnapGuide& g : guides) {
        if (g.orientation == Qt::Vertical) {
            const double x = page.left() + g.position * ppm;
            painter.drawLine(QPointF(x, page.top()), QPointF(x, page.bottom()));
        } else {
            const double y = page.top() + g.position * ppm;
            painter.drawLine(QPointF(page.left(), y), QPointF(page.right(), y));
        }
    }
    painter.restore();
}

// Starts a drag or changes the selection. Handles are tried before cells, because they reach
// outside their cell and may lie over a neighbour.
void PrintLayoutPreview::mousePressEvent(QMouseEvent* event) {
    if (!freeMode() || event->button() != Qt::LeftButton || !pageExiste()) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    dragMode = 0;
    dragCell = -1;
    const QPointF pos = event->position();
    if (const int bords = handleAt(pos); bords != 0) {
        dragCell = selection.first();
        dragMode = unsigned(bords);
    } else {
        const int c = cellAt(pos);
        // Shift adds or removes the cell and starts no drag: dragMode is still 0 when this
        // returns.
        if (event->modifiers() & Qt::ShiftModifier) {
            if (c >= 0) {
                if (selection.contains(c))
                    selection.removeAll(c);
                else
                    selection.append(c);
            }
            update();
            if (onSelectionChanged) onSelectionChanged();
            return;
        }
        // A plain click keeps only the cell under the mouse, even if several were selected, so a
        // drag moves one cell at a time. A click on empty paper clears the selection.
        selection = c >= 0 ? QList<int>{c} : QList<int>{};
        if (c >= 0) {
            dragCell = c;
            dragMode = print::kDeplacement;
        }
        update();
        if (onSelectionChanged) onSelectionChanged();
        if (c < 0) return;
    }
    // The start point and rectangle stay fixed for the whole drag. Each move is computed from
    // them, so snapping and limits do not add up from one event to the next.
    pressMm = toMm(pos);
    dragStartRect = freeLayout.pages[currentPage].cells[dragCell].rect;
}

// During a drag, computes the new rectangle in the order movement, snapping, page limit; otherwise
// only picks the cursor.
void PrintLayoutPreview::mouseMoveEvent(QMouseEvent* event) {
    if (!freeMode()) return QWidget::mouseMoveEvent(event);
    const QPointF pos = event->position();
    if (dragMode != 0 && pageExiste() && dragCell >= 0 && dragCell < freeLayout.pages[currentPage].cells.size()) {
        const QPointF d = toMm(pos) - pressMm;
        QRectF r = dragStartRect;
        if (dragMode & print::kDeplacement) {
            r.translate(d);
        } else {
            double x1 = r.left(), x2 = r.right(), y1 = r.top(), y2 = r.bottom();
            // A moving edge stops 5 mm from the opposite one, which stays in place: with edges at
            // 40 and 100, pulling the left one by 70 gives 95, not 110.
            if (dragMode & print::kBordGauche) x1 = std::min(x1 + d.x(), x2 - 5);
            if (dragMode & print::kBordDroit) x2 = std::max(x2 + d.x(), x1 + 5);
            if (dragMode & print::kBordHaut) y1 = std::min(y1 + d.y(), y2 - 5);
            if (dragMode & print::kBordBas) y2 = std::max(y2 + d.y(), y1 + 5);
            r = QRectF(x1, y1, x2 - x1, y2 - y1);
        }
        const print::LignesSupplementaires lignes = lignesAimant();
        const bool avecLignes = !lignes.verticales.isEmpty() || !lignes.horizontales.isEmpty();
        // The snap distance is 6 screen pixels turned into millimetres, so it feels the same at
        // any window size: at 1.5 pixels per mm it is 4 mm.
        r = print::snapRect(r, dragMode, freeLayout.pages[currentPage], dragCell, settings, 6 / pixelsPerMm(), &guides,
                            avecLignes ? &lignes : nullptr);
        const QRectF borne = rectangleDeContrainte();
        // Applied after snapping, which could push the cell over the edge. A move keeps the size:
        // an 80 mm cell on a 210 mm page has x between 0 and 130. The inner max keeps the range
        // valid for a cell larger than the page, which then stays at the origin.
        if (dragMode & print::kDeplacement) {
            r.moveLeft(std::clamp(r.x(), borne.x(), std::max(borne.right() - r.width(), borne.x())));
            r.moveTop(std::clamp(r.y(), borne.y(), std::max(borne.bottom() - r.height(), borne.y())));
        } else {
            // When resizing, the cell is cut at the page edge instead of being shifted.
            r = r.intersected(borne);
        }
        freeLayout.pages[currentPage].cells[dragCell].rect = r;
        update();
        return;
    }
    Qt::CursorShape forme = Qt::ArrowCursor;
    // Handles at opposite corners or edges share a cursor, since they stretch along the same line.
    // Inside a cell the cursor announces a move.
    switch (handleAt(pos)) {
        case int(print::kBordGauche | print::kBordHaut):
        case int(print::kBordDroit | print::kBordBas): forme = Qt::SizeFDiagCursor; break;
        case int(print::kBordDroit | print::kBordHaut):
        case int(print::kBordGauche | print::kBordBas): forme = Qt::SizeBDiagCursor; break;
        case int(print::kBordGauche):
        case int(print::kBordDroit): forme = Qt::SizeHorCursor; break;
        case int(print::kBordHaut):
        case int(print::kBordBas): forme = Qt::SizeVerCursor; break;
        default: forme = cellAt(pos) >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor;
    }
    setCursor(forme);
}

// Ends the drag. Its state is reset before the callback, so code run from there finds no drag in
// progress, and a plain click that moved nothing does not count as a layout change.
void PrintLayoutPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (!freeMode() || dragMode == 0) return QWidget::mouseReleaseEvent(event);
    const int cellule = dragCell;
    dragMode = 0;
    dragCell = -1;
    guides.clear();
    update();
    if (pageExiste() && cellule >= 0 && cellule < freeLayout.pages[currentPage].cells.size() &&
        !memeRect(freeLayout.pages[currentPage].cells[cellule].rect, dragStartRect) && onLayoutChanged)
        onLayoutChanged();
}

// Delete or Backspace removes the selected cells and the arrows move them by 1 mm, or 10 mm with
// Shift. Other keys go to the base class, so that a parent can still handle them.
void PrintLayoutPreview::keyPressEvent(QKeyEvent* event) {
    if (!freeMode() || selection.isEmpty() || !pageExiste()) return QWidget::keyPressEvent(event);
    const int cle = event->key();
    if (cle == Qt::Key_Delete || cle == Qt::Key_Backspace) {
        removeSelectedCells();
        return;
    }
    QPointF pas;
    switch (cle) {
        case Qt::Key_Left: pas = QPointF(-1, 0); break;
        case Qt::Key_Right: pas = QPointF(1, 0); break;
        case Qt::Key_Up: pas = QPointF(0, -1); break;
        case Qt::Key_Down: pas = QPointF(0, 1); break;
        default: return QWidget::keyPressEvent(event);
    }
    if (event->modifiers() & Qt::ShiftModifier) pas *= 10;
    QList<print::FreeCell>& cells = freeLayout.pages[currentPage].cells;
    for (int i : selection)
        if (i >= 0 && i < cells.size()) cells[i].rect.translate(pas);
    changed();
}

// Entering is accepted anywhere on the widget; dragMoveEvent then narrows it to the cells, so the
// cursor can cross empty paper on its way to one.
void PrintLayoutPreview::dragEnterEvent(QDragEnterEvent* event) {
    if (freeMode() && event->mimeData()->hasFormat(QString::fromLatin1(kFormatIndexPhoto)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PrintLayoutPreview::dragMoveEvent(QDragMoveEvent* event) {
    if (freeMode() && event->mimeData()->hasFormat(QString::fromLatin1(kFormatIndexPhoto)) &&
        cellAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PrintLayoutPreview::dropEvent(QDropEvent* event) {
    const int c = cellAt(event->position());
    bool ok = false;
    const int photo = event->mimeData()->data(QString::fromLatin1(kFormatIndexPhoto)).toInt(&ok, 10);
    // c >= 0 also proves that the current page exists, as cellAt returns -1 without one. Data that
    // is not a number leaves ok false.
    if (!freeMode() || c < 0 || !ok || photo < 0) {
        event->ignore();
        return;
    }
    freeLayout.pages[currentPage].cells[c].photo = photo;
    // The cell that received the photo becomes the only one selected, so the panel's caption and
    // fit apply to it next.
    selection = {c};
    event->acceptProposedAction();
    update();
    if (onLayoutChanged) onLayoutChanged();
    if (onSelectionChanged) onSelectionChanged();
}

}  // namespace vantorel

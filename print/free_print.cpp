/*
 * Checks a free layout for print problems and paints it, page by page, on a paged device.
 * preflightFreeLayout collects overlaps, cells outside the margins and photos with too few pixels;
 * printFreeLayout runs it first and turns its message into warnings that do not stop the job. Each
 * placed photo is then rendered, finished, drawn in its cell and captioned, with cancellation and
 * the prepared resources checked before and after the rendering. Cells are in millimetres from the
 * paper's corner and are converted to device pixels only while painting. The warnings reach the
 * caller only when the whole job succeeds.
 */
#include "print/free_print.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "print/impression_commune.h"
#include "print/print_render.h"
#include "print/ressources_impression.h"

namespace vantorel::print {

namespace {

const QString kInsecableControle = QStringLiteral("\u00a0");
// UTF-8 bytes, hence the fromUtf8 at each use.
const char* const kLibreAnnulee = "Impression annulée.";

QString nomLibre(const PhotoRecord& p) { return QString::fromStdString(p.file_name.str()); }

// The cell's height without its caption band, when it has one.
double hauteurImageLibre(const FreeCell& c, const PrintSettings& s) {
    // A band is reserved for the cell's own caption or for the general setting, the same condition
    // as `legende` in printFreeLayout; the two must change together. A captioned cell 3 mm high,
    // less than the band, leaves 0 for the image.
    if (c.caption.isEmpty() && !s.captions) return c.rect.height();
    return std::max(c.rect.height() - kBandeLegendeMm, 0.0);
}

}  // namespace

QString FreePreflight::message() const {
    QStringList lignes;
    for (const CellOverlap& o : overlaps)
        lignes << QStringLiteral("Chevauchement, page %1%2: cellules %3 et %4.")
                      .arg(o.page + 1)
                      .arg(kInsecableControle)
                      .arg(o.cellA + 1)
                      .arg(o.cellB + 1);
    // QString::arg fills the lowest-numbered marker left, so the file name is %6 although it
    // stands earlier in the sentence. Inserting it last keeps a "%1" inside a file name from being
    // taken for a marker.
    for (const LowResolutionCell& c : lowResolution)
        lignes << QStringLiteral("Résolution insuffisante, page %1, cellule %2 (%6)%3: %4 ppp utiles, %5 ppp au minimum.")
                      .arg(c.page + 1)
                      .arg(c.cell + 1)
                      .arg(kInsecableControle)
                      .arg(c.ppi)
                      .arg(kPppMinimum)
                      .arg(c.fileName);
    for (const OutsideMarginCell& c : outsideMargins)
        lignes << QStringLiteral("Hors des marges, page %1%2: cellule %3.").arg(c.page + 1).arg(kInsecableControle).arg(c.cell + 1);
    return lignes.join(QLatin1Char('\n'));
}

// Gives 0 when either size is unusable, which callers read as "not known" rather than as a low
// resolution.
int usefulPpi(const QSize& pixels, const QSizeF& printedMm, FitMode fit) {
    const double pw = pixels.width(), ph = pixels.height();
    const double wmm = printedMm.width(), hmm = printedMm.height();
    if (pw <= 0 || ph <= 0 || !(wmm > 0) || !(hmm > 0)) return 0;
    // Fit is bound by the tighter axis and so prints at the higher density, while Fill covers the
    // cell at the lower one. For 3000 x 2000 pixels on 254 x 127 mm, rx = 300 and ry = 400: Fit
    // gives 400, Fill 300. The small addition keeps an exact 150 from being floored to 149 by
    // rounding error.
    const double rx = pw / (wmm / 25.4), ry = ph / (hmm / 25.4);
    const double v = (fit == Fit ? std::max(rx, ry) : std::min(rx, ry)) + 0.000001;
    // Past an int's range (a cell of a billionth of a millimetre) the value saturates.
    return v >= 2147483647.0 ? 2147483647 : int(std::floor(v));
}

// Estimates the size of the developed photo from the record alone, without rendering it. The steps
// follow a fixed order: orientation, then quarter turns, then crop. (-1, -1) means that the record
// has no dimensions.
QSize usefulPixelSize(const PhotoRecord& photo) {
    int w = photo.width, h = photo.height;
    if (w < 1 || h < 1) return QSize(-1, -1);
    // Orientations 5 to 8 are the EXIF values that exchange width and height.
    if (photo.orientation >= 5 && photo.orientation <= 8) std::swap(w, h);
    const std::string& texte = photo.develop_params.str();
    engine::DevelopParams p;
    // Without readable develop settings the photo counts as uncropped.
    if (texte.empty() || !engine::fromJson(texte, &p, nullptr)) return QSize(w, h);
    // An inverted crop clamps to 0, and the preflight then skips the photo because its size is
    // below 1.
    const double fw = std::clamp(p.geometry.cropRight - p.geometry.cropLeft, 0.0, 1.0);
    const double fh = std::clamp(p.geometry.cropBottom - p.geometry.cropTop, 0.0, 1.0);
    // After an odd number of quarter turns the crop fractions apply to the turned image. With 6000
    // x 4000, one turn and a crop from 0.25 to 0.75 across, the result is 2000 x 6000.
    if (p.geometry.quarterTurns % 2 != 0) return QSize(int(std::round(h * fw)), int(std::round(w * fh)));
    return QSize(int(std::round(w * fw)), int(std::round(h * fh)));
}

FreePreflight preflightFreeLayout(const FreeLayout& layout, const QList<PhotoRecord>& photos,
                                  const PrintSettings& settings, const TaillePixelsPhoto& pixelSize) {
    FreePreflight f;
    f.overlaps = overlappingCells(layout);
    const QSizeF page = pageSizeMm(settings);
    const double m = clampedMarginMm(settings.margin);
    // The content area widened by 0.01 mm on each side, so that rounding does not report a cell
    // lying exactly on the margin. With a 10 mm margin on 210 mm paper it runs from 9.99 to
    // 200.01.
    const QRectF zone(m - 0.01, m - 0.01, std::max(page.width() - 2 * m, 0.0) + 0.02,
                      std::max(page.height() - 2 * m, 0.0) + 0.02);
    for (int i = 0; i < layout.pages.size(); ++i) {
        const QList<FreeCell>& cells = layout.pages[i].cells;
        for (int j = 0; j < cells.size(); ++j) {
            const FreeCell& c = cells[j];
            // Tested before the photo, so empty cells outside the margins are reported too.
            if (!zone.contains(c.rect)) f.outsideMargins.append({i, j});
            if (c.photo < 0 || c.photo >= photos.size()) continue;
            const PhotoRecord& photo = photos[c.photo];
            // The caller's size function takes the place of the record-based estimate when one is
            // given.
            const QSize px = pixelSize ? pixelSize(photo) : usefulPixelSize(photo);
            if (px.width() < 1 || px.height() < 1 || !(c.rect.width() > 0)) continue;
            const double h = hauteurImageLibre(c, settings);
            if (!(h > 0)) continue;
            const int ppi = usefulPpi(px, QSizeF(c.rect.width(), h), c.ajustement);
            // 0 means not computable and is not reported; 149 is, 150 is not.
            if (ppi >= 1 && ppi < kPppMinimum) f.lowResolution.append({i, j, nomLibre(photo), ppi});
        }
    }
    return f;
}

PrintResult printFreeLayout(QPagedPaintDevice& device, const FreeLayout& layout, const QList<PhotoRecord>& photos,
                            const PrintSettings& settings, const ProgressionImpression& progress,
                            const CancelToken* cancel, const SourceImageImpression& image) {
    PrintResult r;
    if (layout.pages.isEmpty()) {
        r.error = QStringLiteral("Aucune page à imprimer.");
        return r;
    }
    RessourcesImpression ressources;
    // Covers every photo of the job, including those that no cell uses.
    if (!ressources.preparer(photos, &r.error)) return r;
    if (cancelRequested(cancel)) {
        r.error = QString::fromUtf8(kLibreAnnulee);
        return r;
    }
    detail::poserPage(device, settings);

    QStringList notes;
    const FreePreflight controle = preflightFreeLayout(layout, photos, settings);
    if (!controle.vide()) notes << controle.message();

    QPainter painter;
    if (!detail::commencerPeinture(painter, device, &r.error)) return r;

    // The floor of 1 keeps the scale positive on a device that reports no resolution.
    const int dpi = std::max(device.logicalDpiX(), 1);
    const double s = dpi / 25.4;
    // Cells count from the paper's corner but painting starts at the paintable area's corner,
    // hence the subtraction. At 254 dpi (10 pixels per mm) with a 5 mm device margin, a cell at 10
    // mm lands on 100 - 50 = 50.
    const QPointF origine = device.pageLayout().paintRectPixels(dpi).topLeft();
    const double px0 = origine.x(), py0 = origine.y();

    QString noteProfil;
    const ProfilImpression profil = detail::profilDesReglages(settings, &noteProfil);
    if (!noteProfil.isEmpty()) notes << noteProfil;
    QFont policeLegende;
    policeLegende.setPointSize(9);
    int total = 0;
    // Counts only cells holding a valid photo, the same test as in the drawing loop, so that
    // progress ends at total.
    for (const FreePage& p : layout.pages)
        for (const FreeCell& c : p.cells) total += c.photo >= 0 && c.photo < photos.size() ? 1 : 0;

    const QString protegeIndisponible =
        QCoreApplication::translate("vantorel::print", "Rendu protégé indisponible ou annulé.");
    int faits = 0;
    for (int i = 0; i < layout.pages.size(); ++i) {
        if (i > 0) device.newPage();
        const QList<FreeCell>& cells = layout.pages[i].cells;
        for (int j = 0; j < cells.size(); ++j) {
            const FreeCell& c = cells[j];
            if (c.photo < 0 || c.photo >= photos.size()) continue;
            if (cancelRequested(cancel) || !ressources.valider(&r.error))
                return detail::arreterImpression(painter, r, QString::fromUtf8(kLibreAnnulee));
            const PhotoRecord& photo = photos[c.photo];
            const bool legende = !c.caption.isEmpty() || settings.captions;
            const double h = hauteurImageLibre(c, settings);
            const QRectF zone(c.rect.x() * s - px0, c.rect.y() * s - py0, c.rect.width() * s, h * s);
            const double grand = std::ceil(std::max(zone.width(), zone.height()));
            // Long side to request, in pixels. Fill gets twice the cell's longer side because the
            // image overflows the cell: a 3:2 photo covering 1000 x 1000 needs 1500 x 1000. The
            // cap keeps the conversion to int in range for huge cells.
            const int n = int(std::min(grand * (c.ajustement == Fill ? 2 : 1), 1e9));
            QString erreurRendu;
            QImage img = image ? image(photo, n, &erreurRendu, cancel)
                               : renderDevelopedFullRes(photo, n, &erreurRendu, cancel);
            // Checked again after the rendering, which can take long. A photo with resources and
            // no image ends the job, whereas an ordinary failed rendering leaves a note and a
            // placeholder and the job goes on.
            if (!ressources.valider(&r.error) || cancelRequested(cancel) || (photo.resources != nullptr && img.isNull()))
                return detail::arreterImpression(painter, r, protegeIndisponible);
            if (img.isNull()) {
                if (!erreurRendu.isEmpty()) notes << erreurRendu;
                detail::dessinerApercuIndisponible(painter, zone);
            } else {
                // Fewer pixels came back than requested, so the density is worked out again from
                // the real image. This catches photos whose recorded size was missing or too
                // large; dejaVu avoids repeating a warning of the preflight.
                if (std::max(img.width(), img.height()) < n) {
                    const int ppi = usefulPpi(img.size(), QSizeF(c.rect.width(), h), c.ajustement);
                    const bool dejaVu = std::any_of(controle.lowResolution.begin(), controle.lowResolution.end(),
                                                    [&](const LowResolutionCell& b) { return b.page == i && b.cell == j; });
                    if (ppi >= 1 && ppi < kPppMinimum && !dejaVu) {
                        FreePreflight seule;
                        seule.lowResolution.append({i, j, nomLibre(photo), ppi});
                        notes << seule.message();
                    }
                }
                detail::finirImage(img, settings, dpi, profil);
                painter.save();
                if (c.ajustement == Fill) {
                    paintFillCoveringArea(painter, img, zone);
                } else {
                    const Placement p = computePlacement(QSizeF(img.size()), zone, Fit);
                    painter.drawImage(p.target, img, p.source);
                }
                painter.restore();
            }
            if (legende) {
                const QString texte = c.caption.isEmpty() ? nomLibre(photo) : c.caption;
                // The band takes the height that hauteurImageLibre removed: normally 4.23 mm, or
                // the whole cell when it is shorter than that.
                const QRectF bande(c.rect.x() * s - px0, (c.rect.y() + h) * s - py0, c.rect.width() * s,
                                   (c.rect.height() - h) * s);
                painter.save();
                painter.setFont(policeLegende);
                painter.setPen(QColor(60, 60, 60));
                const QString elide = painter.fontMetrics().elidedText(texte, Qt::ElideMiddle, int(bande.width()));
                painter.drawText(bande, Qt::AlignCenter, elide);
                painter.restore();
            }
            // Placeholders count as done too.
            ++faits;
            if (progress) progress(faits, total, nomLibre(photo));
        }
    }
    painter.end();
    // A last check after painting: a cancellation during the final photo still makes the job fail,
    // and pages and warning then stay unset.
    if (ressources.valider(&r.error) && !cancelRequested(cancel)) {
        r.ok = true;
        r.pages = int(layout.pages.size());
        r.warning = notes.join(QLatin1Char('\n'));
        return r;
    }
    // Keeps a reason given by the resources and falls back to the cancellation text otherwise.
    if (r.error.isEmpty()) r.error = QString::fromUtf8(kLibreAnnulee);
    return r;
}

}  // namespace vantorel::print

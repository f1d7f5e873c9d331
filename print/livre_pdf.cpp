/*
 * Turns a book project into a PDF and accepts it only after reading it back. livreExporterPdf
 * prepares the resources and hands over to livrePublierPdf, which has ecrireLivrePdf fill a
 * temporary file. That step normalises a copy of the project, splits it into PDF pages, paints
 * them in order, closes the file, then compares the page count and page boxes found by
 * livreRelirePdf with those expected. Layout stays in millimetres until LivreDessin converts it to
 * device pixels. Cancellation and resource validity are tested around each render and once more at
 * the end.
 */
#include "print/livre_pdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/model/file_access.h"
#include "print/print_render.h"

namespace vantorel::print {

namespace {

const QString kInsecablePdf(QChar(0x00A0));

// Both patterns of the read-back in one alternation: their matches cannot
// overlap, so counting them together is counting them apart.
const QRegularExpression& livreMotifRelecture() {
    // Group 1 is set only for a page object; the lookahead and \b keep "/Pages" and longer names
    // out. For "/MediaBox [0 0 595 842]" groups 4 and 5 hold 595 and 842. Being static, the
    // pattern is built once.
    static const QRegularExpression motif(QStringLiteral(
        "(/Type\\s*/Page(?!s)\\b)|/MediaBox\\s*\\[\\s*([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)"));
    return motif;
}

// The bleed is added on both sides: a 200 mm page with 3 mm of bleed becomes 206 mm. The writing
// and the read-back check both use this size, so they must keep sharing it.
QSizeF livreTaillePdfMm(const LivrePagePdf& page, const LivreProjet& p) {
    const double e = p.fond_perdu_compris ? 2 * p.fond_perdu_mm : 0;
    return {page.taille_mm.width() + e, page.taille_mm.height() + e};
}

QPageSize livreTaillePage(const LivrePagePdf& page, const LivreProjet& p) {
    return QPageSize(livreTaillePdfMm(page, p), QPageSize::Millimeter, page.nom, QPageSize::ExactMatch);
}

QString livreNombreCourt(double v) { return QString::number(v, 'g', 6); }

// Maps page millimetres to device pixels. At 300 dpi L is about 11.81, and with e = 3 the trimmed
// corner x = 0 falls at 35.4 px while x = -3 falls at 0. It refers to the painter without owning
// it, so the painter must outlive it.
struct LivreDessin {
    QPainter& painter;
    double L = 0;  // device pixels per mm
    double e = 0;  // offset of the trimmed page, mm

    QRectF pixels(const QRectF& mm) const { return {(e + mm.x()) * L, (e + mm.y()) * L, mm.width() * L, mm.height() * L}; }
};

// `hauteur` is the height left to the photo, and the strip is what remains below it. When the cell
// is no taller than the strip, `hauteur` is 0 and the caption takes the whole cell. The font is
// set before fontMetrics() is read, because the text is shortened by the metrics of the painter's
// current font.
void livreDessinerLegende(const LivreDessin& d, const FreeCell& c, double hauteur) {
    const QRectF bande = d.pixels(QRectF(c.rect.x(), c.rect.y() + hauteur, c.rect.width(), c.rect.height() - hauteur));
    d.painter.save();
    QFont police;
    police.setPointSize(9);
    d.painter.setFont(police);
    d.painter.setPen(QColor(60, 60, 60));
    const QString texte = d.painter.fontMetrics().elidedText(c.caption, Qt::ElideRight, int(bande.width()));
    d.painter.drawText(bande, Qt::AlignHCenter | Qt::AlignVCenter, texte);
    d.painter.restore();
}

// The size is held between 8 and 72 pt whatever the project says. An alignment outside 0 to 2 adds
// no flag, which Qt draws as left or top. TextDontClip lets a text too long for its box run past
// it instead of being cut.
void livreDessinerTexte(const LivreDessin& d, const LivreTexte& t) {
    QFont police = t.police == Produit ? QFont(QStringLiteral("Hanken Grotesk")) : QFont();
    police.setPointSizeF(std::clamp(t.taille_pt, 8.0, 72.0));
    int drapeaux = Qt::TextWordWrap | Qt::TextDontClip;
    if (t.align_h == 0) drapeaux |= Qt::AlignLeft;
    if (t.align_h == 1) drapeaux |= Qt::AlignHCenter;
    if (t.align_h == 2) drapeaux |= Qt::AlignRight;
    if (t.align_v == 0) drapeaux |= Qt::AlignTop;
    if (t.align_v == 1) drapeaux |= Qt::AlignVCenter;
    if (t.align_v == 2) drapeaux |= Qt::AlignBottom;
    d.painter.save();
    d.painter.setFont(police);
    d.painter.setPen(t.couleur);
    d.painter.drawText(d.pixels(t.rect), drapeaux, t.texte);
    d.painter.restore();
}

// Coordinates start at the corner of the full PDF page, so the trimmed corner is at (b, b) and
// d.pixels(), which would add the offset again, is not used. Each mark starts 1 mm outside the
// trimmed edge and ends 5 mm outside: with b = 3 the first runs from x = 2 to x = -2, and the page
// clip cuts the part below 0.
void livreDessinerTraits(const LivreDessin& d, double b, const QSizeF& rogne) {
    const double pw = rogne.width(), ph = rogne.height(), L = d.L;
    const double traits[8][4] = {
        {b - 1, b, b - 5, b},           {b, b - 1, b, b - 5},
        {b + pw + 1, b, b + pw + 5, b}, {b + pw, b - 1, b + pw, b - 5},
        {b - 1, b + ph, b - 5, b + ph}, {b, b + ph + 1, b, b + ph + 5},
        {b + pw + 1, b + ph, b + pw + 5, b + ph}, {b + pw, b + ph + 1, b + pw, b + ph + 5},
    };
    d.painter.save();
    // The width is half a point turned into millimetres, then pixels: about 0.18 mm, or 2 px at
    // 300 dpi.
    d.painter.setPen(QPen(Qt::black, 0.5 / 72.0 * 25.4 * L, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    d.painter.setBrush(Qt::NoBrush);
    for (const auto& t : traits) d.painter.drawLine(QPointF(t[0] * L, t[1] * L), QPointF(t[2] * L, t[3] * L));
    d.painter.restore();
}

// Common exit of an export stopped while painting. The painter is ended before the caller's writer
// goes out of scope. A message from the resources takes precedence over `defaut`, so an export
// stopped by invalid resources is not reported as a plain cancellation.
LivreResultatPdf livreArret(QPainter& painter, LivreResultatPdf r, const RessourcesImpression& ressources,
                            const QString& defaut) {
    if (painter.isActive()) painter.end();
    r.ok = false;
    r.pages = 0;
    QString message;
    r.message = !ressources.valider(&message) && !message.isEmpty() ? message : defaut;
    return r;
}

// Counting and painting share this test; if they differed, the progress would not end at its
// total.
bool livrePhotoImprimable(const FreeCell& c, const QList<PhotoRecord>& photos) {
    return c.photo >= 0 && c.photo < photos.size() && photos[c.photo].id >= 0;
}

// The largest book PDF read back.
constexpr std::uint64_t kTailleRelectureMax = std::uint64_t(64) << 30;

}  // namespace

// Returns false without touching `lu` when the file cannot be opened or read.
bool livreRelirePdf(const QString& fichier, LivreRelecturePdf* lu, qint64 morceau) {
    // Opened without blocking: a FIFO or a device at the name is refused.
    engine::FichierRegulier ouvert =
        engine::ouvrirFichierRegulier(QFile::encodeName(fichier).toStdString(), kTailleRelectureMax);
    QFile f;
    if (!ouvert.ouvert() || !f.open(ouvert.liberer(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return false;
    // A full chunk must be longer than the overlap so that `limite` moves past 0; a size of zero
    // would read nothing and look like a read error.
    morceau = std::max(morceau, kRecouvrementRelecture + 1);
    LivreRelecturePdf r;
    QString tampon;
    bool fin = false;
    while (!fin) {
        const QByteArray octets = f.read(morceau);
        // read() returns nothing both on an error and at the end, and atEnd() tells them apart. An
        // empty file is therefore read successfully, with zero pages.
        if (octets.isEmpty() && !f.atEnd()) return false;
        fin = f.atEnd() || octets.isEmpty();
        // Latin-1 gives one character per byte, so the binary streams of the PDF pass through
        // without decoding errors or shifted positions.
        tampon += QString::fromLatin1(octets);
        const qsizetype longueur = tampon.size();
        // A match starting within the last overlap may be cut: it is taken
        // again, whole, with the next chunk.
        const qsizetype limite = fin ? longueur : longueur - kRecouvrementRelecture;
        // The next round restarts at `limite`, or later if a match decided otherwise. With a first
        // chunk of 1048576 bytes, `limite` is 1044480: a match from 1044470 to 1044500 is counted
        // now and the scan resumes at 1044500, so it is not counted twice; one starting at 1044490
        // is left for the next round.
        qsizetype reprise = std::max<qsizetype>(limite, 0);
        QRegularExpressionMatchIterator it = livreMotifRelecture().globalMatch(tampon);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() >= limite) {
                reprise = m.capturedStart();
                break;
            }
            if (m.capturedLength(1) > 0)
                ++r.pages;
            else
                r.boites.append(QSizeF(m.captured(4).toDouble(), m.captured(5).toDouble()));
            reprise = std::max(reprise, m.capturedEnd());
        }
        tampon = fin ? QString() : tampon.mid(reprise);
    }
    *lu = std::move(r);
    return true;
}

// A flat cover stays one page of 2w + s in the project's own coordinates. Otherwise its cells and
// texts are shared out among back, spine and front. Interior pages follow in project order.
QList<LivrePagePdf> livrePagesPdf(const LivreProjet& p) {
    const QSizeF f = livreFormatFermeMm(p);
    const double w = f.width(), h = f.height(), s = livreDosMm(p);
    QList<LivrePagePdf> liste;
    if (p.couverture_a_plat) {
        liste.append({QStringLiteral("couverture"), QSizeF(2 * w + s, h), p.couverture});
    } else {
        LivrePagePdf quatrieme{QStringLiteral("quatrième"), QSizeF(w, h), {}};
        LivrePagePdf dos{QStringLiteral("dos"), QSizeF(s, h), {}};
        LivrePagePdf premiere{QStringLiteral("première"), QSizeF(w, h), {}};
        // Picks the page by the centre of the rectangle and gives that page's left edge for the
        // shift. With w = 200 and s = 3, a cell at x = 203 and 203 wide has its centre at 304.5,
        // goes to the front and moves to x = 0. An item straddling a fold goes whole to one side;
        // it is not split.
        auto cible = [&](const QRectF& r, double* decalage) -> LivrePage& {
            const double c = r.x() + r.width() / 2;
            if (c < w) {
                *decalage = 0;
                return quatrieme.page;
            }
            if (c < w + s) {
                *decalage = w;
                return dos.page;
            }
            *decalage = w + s;
            return premiere.page;
        };
        for (FreeCell c : p.couverture.cellules) {
            double dx = 0;
            LivrePage& page = cible(c.rect, &dx);
            c.rect.translate(-dx, 0);
            page.cellules.append(c);
        }
        for (LivreTexte t : p.couverture.textes) {
            double dx = 0;
            LivrePage& page = cible(t.rect, &dx);
            t.rect.translate(-dx, 0);
            page.textes.append(t);
        }
        liste << quatrieme << dos << premiere;
    }
    for (int n = 0; n < p.pages.size(); ++n) liste.append({QStringLiteral("page %1").arg(n + 1), QSizeF(w, h), p.pages[n]});
    return liste;
}

LivreResultatPdf ecrireLivrePdf(const QString& fichier, const LivreProjet& projet, const QList<PhotoRecord>& photos,
                                const ProgressionImpression& progression, const CancelToken* annuler,
                                const SourceImageImpression& source, const RessourcesImpression& ressources) {
    LivreResultatPdf r;
    // Normalising a copy leaves the caller's project alone and guarantees what follows: a dpi of
    // 150, 300 or 600, at least two pages, and cells pointing at existing project photos or at
    // none.
    LivreProjet p = projet;
    livreNormaliser(p);
    const QList<LivrePagePdf> pages = livrePagesPdf(p);
    // A page under one point is written as a zero-width box, which printers refuse.
    for (const LivrePagePdf& page : pages) {
        // One point is about 0.35 mm. A separate spine of 0.01 mm gives 0.03 pt and is refused
        // before anything is written; with 3 mm of bleed it is 6.01 mm, or 17 pt, and passes.
        if (livreTaillePdfMm(page, p).width() * 72.0 / 25.4 < 1.0) {
            r.message = QStringLiteral(
                            "Dos trop étroit pour une page séparée (%1 mm) : choisir une couverture à plat ou inclure "
                            "le fond perdu.")
                            .arg(livreNombreCourt(page.taille_mm.width()));
            return r;
        }
    }
    int total = 0;
    for (const LivrePagePdf& page : pages)
        total += int(std::count_if(page.page.cellules.begin(), page.page.cellules.end(),
                                   [&](const FreeCell& c) { return livrePhotoImprimable(c, photos); }));

    const double L = p.dpi / 25.4;
    const double e = p.fond_perdu_compris ? p.fond_perdu_mm : 0;
    QStringList avertissements;
    {
        // The block ends the writer's life before the read-back, which needs a finished and closed
        // file.
        QPdfWriter writer(fichier);
        writer.setResolution(p.dpi);
        // Without margins the painter's origin is the corner of the paper, which the offset in
        // LivreDessin relies on. The first page size is set before begin(), since that call opens
        // the first page.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setPageSize(livreTaillePage(pages.first(), p));
        QPainter painter;
        if (!painter.begin(&writer)) {
            r.message = QStringLiteral("Impossible d'écrire le PDF%1: %2").arg(kInsecablePdf, fichier);
            return r;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const LivreDessin d{painter, L, e};
        int faites = 0;
        for (int i = 0; i < pages.size(); ++i) {
            const LivrePagePdf& page = pages[i];
            if (i > 0) {
                // The size must change before newPage(), because it applies to the page that call
                // starts.
                writer.setPageSize(livreTaillePage(page, p));
                writer.newPage();
            }
            const QSizeF mm = livreTaillePdfMm(page, p);
            // Page sizes differ between spine, covers and interior, so the clip is replaced for
            // each page. Rounding up keeps the last partial pixel.
            painter.setClipRect(QRect(0, 0, int(std::ceil(mm.width() * L)), int(std::ceil(mm.height() * L))),
                                Qt::ReplaceClip);
            for (int j = 0; j < page.page.cellules.size(); ++j) {
                const FreeCell& c = page.page.cellules[j];
                if (!livrePhotoImprimable(c, photos)) continue;
                const PhotoRecord& rec = photos[c.photo];
                if (cancelRequested(annuler) || !ressources.valider())
                    return livreArret(painter, r, ressources, QStringLiteral("Export annulé."));
                const double hauteur =
                    c.caption.isEmpty() ? c.rect.height() : std::max(c.rect.height() - kBandeLegendeMm, 0.0);
                const QRectF cible = d.pixels(QRectF(c.rect.x(), c.rect.y(), c.rect.width(), hauteur));
                int taille = int(std::ceil(std::max(cible.width(), cible.height())));
                // Filling crops the photo, so its long side must exceed the cell's: a 3:2 photo
                // over a 1000 px square needs 1500 px. Doubling is enough for proportions up to
                // 2:1.
                if (c.ajustement == Fill) taille *= 2;
                QString erreur;
                {
                    const QImage image = source ? source(rec, taille, &erreur, annuler)
                                                : renderDevelopedFullRes(rec, taille, &erreur, annuler);
                    // Tested again because the render can take long enough for a cancellation or a
                    // loss of resources to happen meanwhile. For a record with resources a null
                    // image also stops the export; for others it only leaves the cell without its
                    // photo.
                    if (!ressources.valider() || cancelRequested(annuler) ||
                        (rec.resources != nullptr && image.isNull()))
                        return livreArret(painter, r, ressources,
                                          QCoreApplication::translate("vantorel::print",
                                                                      "Rendu protégé indisponible ou annulé."));
                    if (!image.isNull()) {
                        // An image smaller than requested means the source had fewer pixels than
                        // the cell asked for, so only then is the real resolution measured.
                        if (std::max(image.width(), image.height()) < taille) {
                            const int ppp = usefulPpi(image.size(), QSizeF(c.rect.width(), hauteur), c.ajustement);
                            if (ppp >= 1 && ppp < kPppMinimum)
                                avertissements.append(
                                    QStringLiteral("Résolution mesurée au rendu, %1, cellule %2%3: %4 ppp utiles, %5 au "
                                                   "minimum.")
                                        .arg(page.nom, QString::number(j + 1), kInsecablePdf, QString::number(ppp),
                                             QString::number(kPppMinimum)));
                        }
                        if (c.ajustement == Fill) {
                            paintFillCoveringArea(painter, image, cible);
                        } else {
                            const Placement pl = computePlacement(QSizeF(image.size()), cible, c.ajustement);
                            painter.drawImage(pl.target, image, pl.source);
                        }
                    } else if (!erreur.isEmpty()) {
                        // The export goes on, and the reason reaches the user among the warnings.
                        avertissements.append(erreur);
                    }
                }
                if (!c.caption.isEmpty()) livreDessinerLegende(d, c, hauteur);
                ++faites;
                if (progression) progression(faites, total, QString::fromStdString(rec.file_name.str()));
            }
            // Texts come after all the cells of the page, so they lie over the photos.
            for (const LivreTexte& t : page.page.textes)
                if (!t.texte.isEmpty()) livreDessinerTexte(d, t);
            // Crop marks lie in the bleed, so they are drawn only when it is included, and last so
            // that no photo covers them.
            if (p.fond_perdu_compris && p.traits_de_coupe) livreDessinerTraits(d, p.fond_perdu_mm, page.taille_mm);
        }
        painter.end();
    }

    LivreRelecturePdf lu;
    if (!livreRelirePdf(fichier, &lu)) {
        r.message = QStringLiteral("PDF écrit illisible%1: %2").arg(kInsecablePdf, fichier);
        return r;
    }
    // The loop below pairs box i with page i, so there must be exactly one box per page.
    if (lu.pages != pages.size() || lu.boites.size() != lu.pages) {
        r.message = QStringLiteral("Vérification du PDF échouée%1: %2 pages attendues, %3 lues.")
                        .arg(kInsecablePdf, QString::number(pages.size()), QString::number(lu.pages));
        return r;
    }
    QStringList tailles;
    for (int i = 0; i < pages.size(); ++i) {
        const QSizeF attendu = livreTaillePdfMm(pages[i], p) * (72.0 / 25.4);
        const QSizeF boite = lu.boites[i];
        // The tolerance absorbs rounding: 206 mm is 583.94 pt, so a box read as 584 passes and one
        // read as 583 fails.
        if (std::abs(boite.width() - attendu.width()) > 0.6 || std::abs(boite.height() - attendu.height()) > 0.6) {
            r.message = QStringLiteral("Vérification du PDF échouée%1: %2 attendue en %3 pt, lue en %4 × %5 pt.")
                            .arg(kInsecablePdf, pages[i].nom, livreNombreCourt(attendu.width()),
                                 livreNombreCourt(boite.width()), livreNombreCourt(boite.height()));
            return r;
        }
        tailles.append(QStringLiteral("%1%2: %3 × %4 mm")
                           .arg(pages[i].nom, kInsecablePdf, QString::number(boite.width() * 25.4 / 72, 'f', 1),
                                QString::number(boite.height() * 25.4 / 72, 'f', 1)));
    }
    // Last chance to refuse the file. A cancellation skips valider() and leaves the message empty,
    // hence the default text.
    if (cancelRequested(annuler) || !ressources.valider(&r.message)) {
        if (r.message.isEmpty()) r.message = QStringLiteral("Export annulé.");
        return r;
    }
    // Success is set only here, so each earlier return reports ok = false and zero pages.
    r.ok = true;
    r.pages = lu.pages;
    r.tailles = tailles;
    r.avertissements = avertissements.join(QLatin1Char('\n'));
    return r;
}

LivreResultatPdf livreExporterPdf(const QString& chemin, const LivreProjet& p, const QList<PhotoRecord>& photos,
                                  const ProgressionImpression& progression, const CancelToken* annuler,
                                  const SourceImageImpression& source) {
    RessourcesImpression ressources;
    LivreResultatPdf r;
    if (!ressources.preparer(photos, &r.message)) return r;
    return livrePublierPdf(chemin, p, photos, progression, annuler, source, ressources);
}

// `r` is filled from inside the callback, then corrected by the outcome of the publication, which
// can fail after a successful writing. In that case the publication's message replaces the
// writer's.
LivreResultatPdf livrePublierPdf(const QString& chemin, const LivreProjet& p, const QList<PhotoRecord>& photos,
                                 const ProgressionImpression& progression, const CancelToken* annuler,
                                 const SourceImageImpression& source, const RessourcesImpression& ressources) {
    LivreResultatPdf r;
    QString message;
    const bool ok = publierPdfProtege(
        chemin, ressources,
        [&](const QString& temporaire, QString* erreur) {
            r = ecrireLivrePdf(temporaire, p, photos, progression, annuler, source, ressources);
            if (!r.ok && erreur != nullptr) *erreur = r.message;
            return r.ok;
        },
        &message, annuler);
    r.ok = ok;
    if (!ok) {
        r.pages = 0;
        r.message = message;
    }
    return r;
}

}  // namespace vantorel::print

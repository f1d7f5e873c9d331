/*
 * Lays out photos as a paginated PDF grid of previews and publishes it under the requested name.
 * generateContactSheet checks the input, prepares the print resources and the output folder, then
 * gives publierPdfProtege a callback in which plancheEcrire draws the pages into the path it
 * receives. One RessourcesImpression object serves both steps: it is prepared before any drawing
 * and validated again around each preview. Error texts travel back through the results, and the
 * final path and page count are filled in only once publication has succeeded.
 */
#include "print/contact_sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "print/print_render.h"
#include "print/ressources_impression.h"

namespace vantorel::print {

namespace {

// The pages of the sheet into the PDF at `chemin`; the writer's part of the
// result (ok, path = chemin, error, pages).
ContactSheetResult plancheEcrire(const QString& chemin, const QList<PhotoRecord>& photos,
                                 const ContactSheetSettings& settings, const RessourcesImpression& ressources,
                                 const CancelToken* cancel) {
    ContactSheetResult r;
    QPdfWriter writer(chemin);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Ardelune Studio"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        r.error = QStringLiteral("Impossible d'écrire le PDF : %1").arg(chemin);
        return r;
    }
    // Read after setResolution because width() and height() are in device pixels, the unit of
    // every length below. A 12 mm margin at 300 dpi becomes int(12 / 25.4 * 300) = 141 pixels.
    const int resolution = writer.resolution();
    const int largeur = writer.width(), hauteur = writer.height();
    const int m = int(double(settings.margin) / 25.4 * resolution);
    const int h = settings.title.isEmpty() ? 0 : resolution / 3;
    // The lower bound of 1 keeps the divisions and the modulo by parPage below away from zero.
    const int colonnes = std::clamp(settings.cols, 1, 12);
    const int lignes = std::clamp(settings.rows, 1, 12);
    const int parPage = colonnes * lignes;
    const int cw = (largeur - 2 * m) / colonnes;
    const int ch = (hauteur - h - 2 * m) / lignes;
    const int b = settings.captions ? resolution / 6 : 0;
    QFont policeTitre;
    policeTitre.setPointSize(14);
    policeTitre.setWeight(QFont::Bold);
    QFont policeLegende;
    policeLegende.setPointSize(7);

    // Common early exit: ends the painter, then lets an error reported by the resources take
    // precedence over the default text. r.ok is still false at this point.
    auto arret = [&](const QString& defaut) {
        painter.end();
        if (!ressources.valider(&r.error)) return r;
        r.error = defaut;
        return r;
    };
    int pages = 0;
    for (int i = 0; i < photos.size(); ++i) {
        const PhotoRecord& photo = photos[i];
        if (cancelRequested(cancel) || !ressources.valider())
            return arret(QStringLiteral("Planche-contact annulée."));
        const int s = i % parPage;
        // First slot of a page. The writer already stands on its first page, so newPage is called
        // only from the second on: with 5 x 6 cells, photo 30 gives s = 0 and opens page 2.
        if (s == 0) {
            if (i > 0) writer.newPage();
            ++pages;
            if (!settings.title.isEmpty()) {
                painter.save();
                painter.setFont(policeTitre);
                painter.setPen(Qt::black);
                painter.drawText(QRect(m, m, largeur - 2 * m, h), Qt::AlignLeft | Qt::AlignVCenter, settings.title);
                painter.restore();
            }
        }
        // Slots fill row by row: with 5 columns, s = 7 is column 2, row 1, both counted from 0.
        const int x0 = m + (s % colonnes) * cw;
        const int y0 = h + m + (s / colonnes) * ch;
        // QRect built from two corners includes both, so the box measures cw - 12 by ch - b - 12,
        // the same lengths the preview is requested with.
        const QRect boite(QPoint(x0 + 6, y0 + 6), QPoint(x0 + cw - 7, y0 + ch - b - 7));
        const QImage image = apercuFidelePlanche(photo, std::max(cw - 12, ch - b - 12),
                                                 settings.resolveurApercuFidele, cancel);
        // Checked again because the state may have changed during rendering. A photo with
        // resources but no image stops the whole sheet, while one without resources gets the grey
        // placeholder below.
        if (!ressources.valider() || cancelRequested(cancel) || (photo.resources != nullptr && image.isNull()))
            return arret(QCoreApplication::translate("vantorel::print", "Aperçu protégé indisponible."));
        if (image.isNull()) {
            painter.save();
            painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::SolidLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(boite);
            painter.drawText(boite, Qt::AlignCenter, QStringLiteral("aperçu indisponible"));
            painter.restore();
        } else {
            const QImage reduite = image.scaled(boite.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(QPoint(boite.left() + (boite.width() - reduite.width()) / 2,
                                     boite.top() + (boite.height() - reduite.height()) / 2),
                              reduite);
        }
        if (settings.captions) {
            painter.save();
            painter.setFont(policeLegende);
            painter.setPen(QColor(60, 60, 60));
            // Measured through the painter after setFont, so the elision matches the caption font
            // at the device's resolution.
            const QString nom = painter.fontMetrics().elidedText(QString::fromStdString(photo.file_name.str()),
                                                                 Qt::ElideMiddle, cw - 8);
            painter.drawText(QRect(QPoint(x0, y0 + ch - b - 1), QPoint(x0 + cw - 1, y0 + ch - 2)),
                             Qt::AlignHCenter | Qt::AlignTop, nom);
            painter.restore();
        }
    }
    painter.end();
    r.ok = true;
    r.path = chemin;
    r.pages = pages;
    return r;
}

}  // namespace

ContactSheetResult generateContactSheet(const QList<PhotoRecord>& photos, const ContactSheetSettings& settings,
                                        const CancelToken* cancel) {
    ContactSheetResult r;
    if (photos.isEmpty()) {
        r.error = QStringLiteral("Aucune photo à imprimer.");
        return r;
    }
    RessourcesImpression ressources;
    if (!ressources.preparer(photos, &r.error)) return r;
    if (!QDir(settings.outputDir).exists() && !QDir().mkpath(settings.outputDir)) {
        r.error = QStringLiteral("Dossier de destination inaccessible : %1").arg(settings.outputDir);
        return r;
    }
    const QString destination = QDir(settings.outputDir).filePath(settings.fileName);
    // The callback returns only a bool, so the page count leaves it through this captured
    // variable.
    int pages = 0;
    const bool ok = publierPdfProtege(
        destination, ressources,
        [&](const QString& chemin, QString* erreur) {
            const ContactSheetResult ecrit = plancheEcrire(chemin, photos, settings, ressources, cancel);
            pages = ecrit.pages;
            if (!ecrit.ok && erreur != nullptr) *erreur = ecrit.error;
            return ecrit.ok;
        },
        &r.error, cancel);
    r.ok = ok;
    r.path = ok ? destination : QString();
    r.pages = ok ? pages : 0;
    if (ok) r.error.clear();
    return r;
}

}  // namespace vantorel::print

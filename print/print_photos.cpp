/*
 * Lays photos out in a grid of device pixels and paints them one after another. printPhotos
 * prepares the catalogue resources, sets the page, opens the painter and measures the cells once,
 * then renders, finishes, places and captions the photos in reading order. One PrintResult runs
 * through it all: a refusal or a stop leaves ok false, while a warning alone lets the job go on.
 * Cancellation and the resources' validity are tested around each render and again after the
 * painter ends, before ok is set.
 */
#include "print/print_photos.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

#include "print/impression_commune.h"
#include "print/print_render.h"
#include "print/ressources_impression.h"

namespace vantorel::print {

namespace {

const char* const kImpressionAnnulee = "Impression annulée.";

}  // namespace

PrintResult printPhotos(QPagedPaintDevice& device, const QList<PhotoRecord>& photos, const PrintSettings& settings,
                        const ProgressionImpression& progress, const CancelToken* cancel) {
    PrintResult r;
    if (photos.isEmpty()) {
        r.error = QStringLiteral("Aucune photo à imprimer.");
        return r;
    }
    if (settings.layout == Free) {
        r.error = QStringLiteral("Mise en page libre : utiliser l'impression des cellules.");
        return r;
    }
    RessourcesImpression ressources;
    if (!ressources.preparer(photos, &r.error)) return r;
    if (cancelRequested(cancel)) {
        r.error = QString::fromUtf8(kImpressionAnnulee);
        return r;
    }

    // The page is set before the painter opens and before width() and height() are read, since the
    // cells are computed from the size it gives.
    detail::poserPage(device, settings);
    QPainter painter;
    if (!detail::commencerPeinture(painter, device, &r.error)) return r;

    const int dpi = std::max(device.logicalDpiX(), 1);
    const int largeur = device.width(), hauteur = device.height();
    int c = 1, l = 1;
    if (settings.layout == TwoByTwo) c = l = 2;
    if (settings.layout == ContactSheet) {
        c = std::clamp(settings.cols, 1, 12);
        l = std::clamp(settings.rows, 1, 12);
    }
    const int parPage = c * l;
    // At 300 dpi: gap 6 pixels, title band 100, caption band 50; a very low resolution still
    // leaves a gap of 2.
    const int ecart = std::max(dpi / 50, 2);
    const int bandeTitre = settings.title.isEmpty() ? 0 : dpi / 3;
    const int bandeLegende = settings.captions ? dpi / 6 : 0;
    const int cw = largeur / c;
    const int ch = (hauteur - bandeTitre) / l;

    const ProfilImpression profil = detail::profilDesReglages(settings, &r.warning);

    QFont policeTitre;
    policeTitre.setPointSize(14);
    policeTitre.setWeight(QFont::Bold);
    QFont policeLegende;
    policeLegende.setPointSize(settings.layout == ContactSheet ? 7 : 9);

    const QString protegeIndisponible =
        QCoreApplication::translate("vantorel::print", "Rendu protégé indisponible ou annulé.");
    int pages = 0;
    for (int i = 0; i < photos.size(); ++i) {
        const PhotoRecord& photo = photos[i];
        if (cancelRequested(cancel) || !ressources.valider(&r.error))
            return detail::arreterImpression(painter, r, QString::fromUtf8(kImpressionAnnulee));
        const int v = i % parPage;
        if (v == 0) {
            // The painter opens on the first page, so a break is due from the second on: in 2 x 2,
            // index 4 has v = 0 and starts page 2.
            if (i != 0) device.newPage();
            ++pages;
            if (!settings.title.isEmpty()) {
                painter.save();
                painter.setPen(Qt::black);
                painter.setFont(policeTitre);
                painter.drawText(QRect(QPoint(0, 0), QPoint(largeur - 1, bandeTitre - 1)),
                                 Qt::AlignLeft | Qt::AlignVCenter, settings.title);
                painter.restore();
            }
        }
        const int colonne = v % c, rangee = v / c;
        const QRect cellule(colonne * cw, bandeTitre + rangee * ch, cw, ch);
        // The caption's height is taken off before rendering: a 600 x 400 cell with a gap of 6 and
        // a caption of 50 keeps 588 x 338 for the picture.
        const QRect zone = cellule.adjusted(ecart, ecart, -ecart, -(ecart + bandeLegende));
        const int grandCote = std::max(zone.width(), zone.height());
        const QString nom = QString::fromStdString(photo.file_name.str());
        {
            QImage image;
            if (settings.layout == ContactSheet) {
                image = apercuFidelePlanche(photo, grandCote, settings.resolveurApercuFidele, cancel);
            } else {
                QString erreurRendu;
                // Filling crops, so twice the long side is asked for: in a 500 x 500 zone a large
                // 3:2 photo comes as 1000 x 667 and covers it without enlargement, where 500 would
                // give a height of 333.
                image = renderDevelopedFullRes(photo, settings.fit == Fill ? grandCote * 2 : grandCote, &erreurRendu,
                                               cancel);
                if (image.isNull() && r.warning.isEmpty()) r.warning = erreurRendu;
            }
            // A photo bound to catalogue resources must yield a picture or the job stops; an
            // unbound one that fails gets a placeholder instead.
            if (!ressources.valider(&r.error) || cancelRequested(cancel) ||
                (photo.resources != nullptr && image.isNull()))
                return detail::arreterImpression(painter, r, protegeIndisponible);
            if (!image.isNull()) detail::finirImage(image, settings, dpi, profil);
            if (image.isNull()) {
                detail::dessinerApercuIndisponible(painter, QRectF(zone));
            } else {
                const Placement p = computePlacement(QSizeF(image.size()), QRectF(zone), settings.fit);
                if (settings.fit == Fit) {
                    painter.drawImage(p.target, image);
                } else if (settings.layout == ContactSheet) {
                    painter.save();
                    painter.setClipRect(zone, Qt::ReplaceClip);
                    painter.drawImage(QRectF(zone), image, p.source);
                    painter.restore();
                } else {
                    paintFillCoveringArea(painter, image, QRectF(zone));
                }
            }
        }
        if (settings.captions) {
            // With y 100, height 400 and a caption of 50, bas is 499 and the caption takes rows
            // 449 to 498; the picture's zone ends at row 443.
            const int bas = cellule.y() + ch - 1;
            painter.save();
            painter.setFont(policeLegende);
            painter.setPen(QColor(60, 60, 60));
            const QString texte = painter.fontMetrics().elidedText(nom, Qt::ElideMiddle, cw - 2 * ecart);
            painter.drawText(QRect(QPoint(cellule.x(), bas - bandeLegende), QPoint(cellule.x() + cw - 1, bas - 1)),
                             Qt::AlignHCenter | Qt::AlignTop, texte);
            painter.restore();
        }
        if (progress) progress(i + 1, int(photos.size()), nom);
    }
    painter.end();
    // valider runs first so that its reason, if it gives one, is kept in r.error; the cancel
    // message below fills in when there is none.
    if (ressources.valider(&r.error) && !cancelRequested(cancel)) {
        r.ok = true;
        r.pages = pages;
        return r;
    }
    if (r.error.isEmpty()) r.error = QString::fromUtf8(kImpressionAnnulee);
    return r;
}

}  // namespace vantorel::print

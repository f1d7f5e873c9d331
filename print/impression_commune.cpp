/*
 * Carries the parts of a print job that do not depend on how photos are placed on the page. The
 * paper and margins are set on the device before the painter begins, because painting already
 * under way may keep the earlier page layout. The profile is loaded once from the settings and
 * then handed to the finishing of each image.
 */
#include "print/impression_commune.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>

namespace vantorel::print::detail {

void poserPage(QPagedPaintDevice& device, const PrintSettings& settings) {
    // The same clamp as in snapRect, so the device margins agree with the lines that cells snap
    // to.
    const double marge = clampedMarginMm(settings.margin);
    device.setPageSize(settings.paper);
    device.setPageOrientation(settings.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(marge, marge, marge, marge), QPageLayout::Millimeter);
}

bool commencerPeinture(QPainter& painter, QPagedPaintDevice& device, QString* erreur) {
    if (!painter.begin(&device)) {
        if (erreur != nullptr)
            *erreur = QStringLiteral(
                "Impossible de démarrer l'impression : périphérique non disponible (imprimante déconnectée ou "
                "fichier non accessible en écriture).");
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    return true;
}

ProfilImpression profilDesReglages(const PrintSettings& settings, QString* note) {
    // No profile asked for is no error: the result is invalid without a note, and finirImage then
    // skips the conversion.
    if (settings.icc.isEmpty()) return {};
    ProfilImpression profil = lireProfilImpression(settings.icc, nullptr);
    if (!profil.valide() && note != nullptr)
        *note = QStringLiteral("Profil ICC ignoré (profil d'impression RGB attendu) : %1. Impression en sRGB.")
                    .arg(QFileInfo(settings.icc).fileName());
    return profil;
}

void finirImage(QImage& image, const PrintSettings& settings, int dpi, const ProfilImpression& profil) {
    // Sharpening comes first, so it works on the pixels before they take the printer's colour
    // values.
    if (settings.sharpen > 0) sharpenForPrint(image, settings.sharpen, dpi);
    if (profil.valide()) convertirVersProfilImpression(image, profil);
}

void dessinerApercuIndisponible(QPainter& painter, const QRectF& zone) {
    painter.save();
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(zone);
    painter.drawText(zone, Qt::AlignCenter, QStringLiteral("aperçu indisponible"));
    painter.restore();
}

PrintResult arreterImpression(QPainter& painter, PrintResult r, const QString& message) {
    if (painter.isActive()) painter.end();
    if (r.error.isEmpty()) r.error = message;
    r.ok = false;
    // A stopped job reports no page, even when some were already drawn.
    r.pages = 0;
    return r;
}

}  // namespace vantorel::print::detail

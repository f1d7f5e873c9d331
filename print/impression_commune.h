#pragma once
// The steps that grid and free-layout printing share: the page set-up of
// the device, the painter's start, the printer profile of the settings, the
// finishing of a rendered photo, the placeholder of a photo without a render
// and the stop of a job. Within the printing library.

#include <QRectF>
#include <QString>

#include "print/print_photos.h"
#include "print/print_render.h"
#include "print/print_settings.h"

class QImage;
class QPagedPaintDevice;
class QPainter;

namespace vantorel::print::detail {

// Paper, orientation and the clamped margin on every side.
void poserPage(QPagedPaintDevice& device, const PrintSettings& settings);
// Begins the painter (smooth pixmaps, antialiasing, text antialiasing); false
// with the "périphérique non disponible" message.
bool commencerPeinture(QPainter& painter, QPagedPaintDevice& device, QString* erreur);
// The settings' printer profile; an unusable one gives `note` (sRGB print).
ProfilImpression profilDesReglages(const PrintSettings& settings, QString* note);
// Print sharpening at dpi when asked, then the profile conversion when valid.
void finirImage(QImage& image, const PrintSettings& settings, int dpi, const ProfilImpression& profil);
// A grey 1-px frame with "aperçu indisponible" centred, the painter's state kept.
void dessinerApercuIndisponible(QPainter& painter, const QRectF& zone);
// Ends the painter; the result fails with the error already there, else `message`.
PrintResult arreterImpression(QPainter& painter, PrintResult r, const QString& message);

}  // namespace vantorel::print::detail

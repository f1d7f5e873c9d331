#pragma once
// What an export adds around its picture: a watermark (a logo or a line of
// text), a plain frame, and the alpha of a transparent background outside
// the subject. All run on the export worker of the photo and touch only their
// arguments.

#include <QImage>
#include <QString>

#include "engine/model/develop_params.h"
#include "export/export_settings.h"
#include "publish/text_watermark.h"

namespace vantorel::exporter {

// Draws the settings' watermark on the picture, then adds the frame:
// - watermarkKind other than 0: the logo file watermarkImage (format read
//   from its content), watermarkSize percent of the width (negative 20, 0
//   counts as 1, at most 100), converted to the picture's colour space,
//   at watermarkOpacity percent;
// - watermarkKind 0: the text watermarkText through the gallery painter
//   (watermarkOf), its margin exactly the export's when watermarkMargin >= 0;
// - both at watermarkAnchor, watermarkMargin percent of the width from the
//   edges (negative 2 %, at most 25 %); an empty text or path draws nothing;
// - borderWidth > 0: a frame of that many pixels on each side in
//   borderColor (sRGB, made opaque, converted to the picture's colour
//   space), the picture's pixels, alpha included, kept inside; same format,
//   colour space and resolution.
// False only when the logo could not be read ("Filigrane non appliqué :
// image illisible (name)." in *message when not null); the frame is still
// added. A null picture: true, nothing done.
bool appliquerFiligraneEtCadre(QImage& image, const ExportSettings& settings, QString* message);

// Whether appliquerFiligraneEtCadre may change a picture under these
// settings: a logo path, a text or a frame asked for. False: it leaves
// every picture as it is.
bool filigraneOuCadreDessine(const ExportSettings& settings);

// The text watermark of the settings as the gallery painter takes it (the
// explicit margin is applied by appliquerFiligraneEtCadre only).
gallery::TextWatermark watermarkOf(const ExportSettings& settings);

// The alpha of a transparent background: the subject cut-out of `params`
// (detourage.sujet, in source coordinates) sampled at up to twice the output
// size (1024 pixels for outputs below 512, 4096 at most), through the
// photo's geometry, as a Format_Grayscale16 picture of outputWidth x
// outputHeight (65535 the subject, 0 the background). Null without a valid
// mask or with a size below 1.
QImage alphaDuSujet(const engine::DevelopParams& params, int sourceWidth, int sourceHeight, int outputWidth,
                    int outputHeight);

// Whether the format keeps an alpha channel: TIFF, PNG and WebP.
bool formatPorteAlpha(ExportSettings::Format format);

namespace detail {

// The size alphaDuSujet samples the mask at, for a source and an output of
// at least 1 x 1: the source scaled so its longer side is 1024 (outputs
// below 512) or twice the output's longer side (4096 at most), never above
// the source size; sides rounded halves away from zero, at least 1.
void tailleEchantillonnageSujet(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight, int& width,
                                int& height);

}  // namespace detail

}  // namespace vantorel::exporter

#pragma once
// The output picture of an export: the depth and primaries chosen from the
// settings, the render (8-bit, 16-bit, or 8-bit with an HDR gain map), the
// optional AI upscale, the resize, the deferred AI denoise, the output
// sharpening, the watermark and frame, and the conversion to the output
// colour profile. Runs on the exporting thread; the renderers spread rows
// over the engine's pool. The caller's settings and develop record are never
// changed; the cancel flag is only read.

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/cancel_token.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"
#include "engine/compute/render_types.h"
#include "export/export_result.h"
#include "export/export_settings.h"

namespace vantorel::exporter::detail {

// The gain map of an HDR JPEG export, filled only when asked for.
struct GainMapSortie {
    QImage carte;            // Format_Grayscale8, a quarter of the output size
    float gainMaxLog2 = 0;   // the stops that byte 255 of the map means (0 or more)
    bool presente = false;   // carte holds a computed map
};

// A 16-bit render left unquantised for a writer that quantises it as it
// writes: its display-encoded float samples (R, G, B), the 65,536-entry table
// of its change of transfer function (tableTransfert16's; empty for none)
// and the colour space of its quantised samples. Quantised row by row
// (engine::quantifierLigne16, then the table), it gives the R, G, B samples
// of the picture renderToOutputImage would have given.
struct Rendu16Differe {
    engine::ImageF32 rendu;
    std::vector<uint16_t> table;
    QColorSpace espace;
};

// The finished output picture, or a null picture: on a failure with its
// French message in *error (when not null), or cancelled (no message).
// Warnings of steps left out go to *warnings. The callback receives Rendu at
// entry and again after an AI upscale, AgrandissementIA just before one.
// An AI upscale is left out when the resize already reduces the rendered
// picture (an export never enlarges a picture only to reduce it). `gain`
// asks for the HDR render (JPEG only). Every pointer may be null. With
// `differe`, a 16-bit picture that nothing after the render would change
// but its exact change of transfer function comes back there instead,
// unquantised, and the picture is null.
QImage renderToOutputImage(const PhotoRecord& photo, const ExportSettings& settings, const ImageBuffer& source,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           GainMapSortie* gain, QString* warnings, const RappelEtape* stage,
                           std::optional<Rendu16Differe>* differe = nullptr);

// The float base of a one-shot export (DecodedSource::base) in its colour
// state, which the render takes over in place of converting a 16-bit source.
struct BaseRendu {
    engine::ImageF32 image;
    ImageBuffer::ColorState etat = ImageBuffer::LinearSRGB;
};

// renderToOutputImage from a base, without a gain map: the same picture as
// from the 16-bit source whose samples the base holds (engine::toFloatRow).
// The base is left empty.
QImage renderToOutputImage(const PhotoRecord& photo, const ExportSettings& settings, BaseRendu&& base,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           QString* warnings, const RappelEtape* stage,
                           std::optional<Rendu16Differe>* differe = nullptr);

// The two halves of renderToOutputImage, for callers that time them apart.
struct RenduBrut {
    // The render in the colour space of espaceDeSortie(primaires), except
    // 8-bit Adobe RGB and ProPhoto without a gain map: quantised once in the
    // named space (espaceNommeDeSortie). Null on failure.
    QImage image;
    int profondeur = 8;      // the output depth D: 8 or 16
    engine::PrimairesSortie primaires = engine::PrimairesSortie::Srgb;
    QByteArray profilPerso;  // the custom ICC profile's bytes (profile 4)
    bool debruitageDiffere = false;  // the AI denoise runs on the output picture
};
// Steps up to the render: depth, custom profile read, primaries, render.
RenduBrut rendreImageBrute(const PhotoRecord& photo, const ExportSettings& settings, const ImageBuffer& source,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           GainMapSortie* gain, const RappelEtape* stage);
// The same from a base, without a gain map; the base is left empty.
RenduBrut rendreImageBrute(const PhotoRecord& photo, const ExportSettings& settings, BaseRendu&& base,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           const RappelEtape* stage);
// The steps after it, on brut.image; the finished picture or null.
QImage finirImageSortie(RenduBrut brut, const ExportSettings& settings, const engine::DevelopParams& params,
                        const CancelToken* cancel, QString* error, GainMapSortie* gain, QString* warnings,
                        const RappelEtape* stage);

// The output depth of a format: 16 for the DNGs, for TIFF and PNG with
// depth >= 16; 8 otherwise.
int profondeurDeSortie(const ExportSettings& settings);

// The colour space attached to a render of these primaries: named sRGB and
// Display P3; Adobe RGB and ProPhoto primaries with the sRGB curve (the
// renderers encode every primaries set with it).
QColorSpace espaceDeSortie(engine::PrimairesSortie primaires);

// The named space a profile number converts to at the end: 1 Display P3,
// 2 Adobe RGB, 3 ProPhoto RGB, anything else sRGB.
QColorSpace espaceNommeDeSortie(int32_t profile);

// Appends a non-empty text to the warnings, after " | " when they hold one.
void ajouterAvertissement(QString& warnings, const QString& texte);

// Output sharpening, a luminance unsharp mask: L = 0.299 R + 0.587 G +
// 0.114 B, B its 3 x 3 box mean (edges repeated), every channel + a (L - B)
// with a = clamp(amount, 0, 100) / 100 x 1.5, clamped and truncated.
// Pictures of 2 pixels or less in either direction are left alone. The
// 8-bit form keeps the picture's format; the 16-bit form works on the 16-bit
// R, G, B samples and keeps the alpha. Rows in parallel.
void accentuerSortie8(QImage& image, int amount);
void accentuerSortie16(QImage& image, int amount);

// A picture as the colour engine takes it (RGB888 below 64 bits per pixel,
// else RGBX64, dots per metre kept), and back.
ImageRgb versImageRgb(const QImage& image);
QImage depuisImageRgb(const ImageRgb& image);

// An 8-bit render as a Format_RGB888 picture that owns the render's bytes
// (no copy). Null when the bytes do not match the size.
QImage imageDepuisRendu8(int width, int height, engine::OctetsRendu&& rgb);

// A float render as a Format_RGBX64 picture quantised in the render's own
// block (no new one): the samples of quantifier16Rgbx, the picture owning
// the block. With `table` (65,536 entries, tableTransfert16's), each R, G, B
// sample is then taken through it in the same pass. Null for an empty render.
QImage imageDepuisRendu16(engine::ImageF32&& rendu, const uint16_t* table = nullptr);

}  // namespace vantorel::exporter::detail

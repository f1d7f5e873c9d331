/*
 * Turns a developed photo into the picture an encoder receives, in two stages that share a
 * RenduBrut: the render chooses primaries, bit depth and route through the engine, then the finish
 * upscales, resizes, denoises, sharpens, frames and converts to the output profile. The colour
 * space tagged on the picture links the stages, since the finish compares it with the wanted one
 * to decide on a conversion. A null picture with no message means cancelled, or handed over as
 * floats through `differe`. Large pixel blocks are moved into the pictures rather than copied.
 */
#include "export/output_render.h"

#include <QColorTransform>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/model_store.h"
#include "engine/color/color_transform.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/rendered_image.h"
#include "engine/compute/diag_export.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/quantification16.h"
#include "engine/render/render_hdr.h"
#include "export/high_depth.h"
#include "export/output_ai.h"
#include "export/output_size.h"
#include "export/transfert_sortie.h"
#include "export/watermark_frame.h"
#include "presets/rgb_diagnostics.h"

namespace vantorel::exporter::detail {

namespace {

bool renduAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

// Lets a caller report and return in one expression. Functions that return a RenduBrut call it for
// the message alone and drop the null picture.
QImage renduEchec(QString* error, const QString& texte) {
    if (error != nullptr) *error = texte;
    return {};
}

QString renduUtf8(const std::string& texte) { return QString::fromUtf8(texte.data(), qsizetype(texte.size())); }

// The unsharp mask on rows of pixels of `pas` samples of T, R, G and B at
// offsets r, g, b. Rows are cut into fixed bands; each band streams three
// rows of luminance and of horizontal sums, and reads the luminance of its
// two outer neighbours from copies made before any band writes. The
// luminance is held exactly, in thousandths (299 R + 587 G + 114 B), and
// L - B as (9 L - the nine-pixel sum) / 9: a flat area gives exactly 0 and
// is left as it is. At 16 bits the sum stays below 2^30.
template <class T, int Pas, int R, int G, int B>
void accentuerPlans(uchar* bits, qsizetype ligne, int w, int h, float maximum, int amount) {
    // Strength runs from 0 to 1.5 for amounts 0 to 100. Dividing by 9000 undoes both the
    // thousandths of the luminance and the factor 9 of the difference. At amount 50, a pixel of
    // luminance 110 among eight of 100 gives 990000 - 910000 = 80000, times 0.75 / 9000, so about
    // 6.67 is added to each channel.
    const float a = float(std::clamp(amount, 0, 100)) / 100.0f * 1.5f;
    const float gain = a / 9000.0f;
    const auto rangee = [&](int y) { return reinterpret_cast<T*>(bits + ligne * y); };
    const auto luminance = [&](int y, std::int32_t* out) {
        const T* p = rangee(y);
        for (int x = 0; x < w; ++x, p += Pas)
            out[x] = 299 * std::int32_t(p[R]) + 587 * std::int32_t(p[G]) + 114 * std::int32_t(p[B]);
    };
    // Sums each sample with its left and right neighbours, the edge sample standing in for the
    // missing one. Reads l[1] and l[w - 2], so w must be at least 2; the callers turn away widths
    // of 2 or less.
    const auto sommeHorizontale = [&](const std::int32_t* l, std::int32_t* out) {
        out[0] = l[0] + l[0] + l[1];
        for (int x = 1; x < w - 1; ++x) out[x] = l[x - 1] + l[x] + l[x + 1];
        out[w - 1] = l[w - 2] + l[w - 1] + l[w - 1];
    };
    // The band height is a constant, not a share of the threads, so the cut does not depend on how
    // the work is spread.
    constexpr int kLignesParBande = 32;
    // Rounded up: 100 rows make 4 bands, the last one of 4 rows.
    const int bandes = (h + kLignesParBande - 1) / kLignesParBande;
    // Luminance of the row above and below each band, read before any write.
    std::vector<std::int32_t> bords(std::size_t(bandes) * 2 * std::size_t(w));
    // Band k keeps the row above it in slot 2k and the row below in slot 2k + 1, clamped to the
    // picture at top and bottom. This pass must be complete for all bands before the next begins,
    // because the next one overwrites the very rows read here.
    engine::parallelForRows(bandes, [&](int b0, int b1) {
        for (int k = b0; k < b1; ++k) {
            const int y0 = k * kLignesParBande, y1 = std::min(h, y0 + kLignesParBande);
            luminance(std::max(0, y0 - 1), bords.data() + std::size_t(2 * k) * w);
            luminance(std::min(h - 1, y1), bords.data() + std::size_t(2 * k + 1) * w);
        }
    });
    engine::parallelForRows(bandes, [&](int b0, int b1) {
        // Working rows belong to one call of the lambda, so bands running at once share nothing
        // but the read-only `bords`. The block of 6w holds three luminance rows, then their three
        // horizontal sums.
        std::vector<std::int32_t> tampon(std::size_t(w) * 6);
        std::vector<float> delta(static_cast<std::size_t>(w));
        std::int32_t* lum[3] = {tampon.data(), tampon.data() + w, tampon.data() + 2 * std::size_t(w)};
        std::int32_t* som[3] = {tampon.data() + 3 * std::size_t(w), tampon.data() + 4 * std::size_t(w),
                                tampon.data() + 5 * std::size_t(w)};
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * kLignesParBande, y1 = std::min(h, y0 + kLignesParBande);
            // lum[0], lum[1], lum[2]: rows y - 1, y, y + 1 (edges repeated).
            std::memcpy(lum[0], bords.data() + std::size_t(2 * b) * w, sizeof(std::int32_t) * std::size_t(w));
            luminance(y0, lum[1]);
            sommeHorizontale(lum[0], som[0]);
            sommeHorizontale(lum[1], som[1]);
            for (int y = y0; y < y1; ++y) {
                // Inside the band, row y + 1 is still unsharpened when it is read, as rows are
                // written in order. The row past the band's end may already have been rewritten by
                // another band, hence the saved copy.
                if (y + 1 < y1)
                    luminance(y + 1, lum[2]);
                else
                    std::memcpy(lum[2], bords.data() + std::size_t(2 * b + 1) * w,
                                sizeof(std::int32_t) * std::size_t(w));
                sommeHorizontale(lum[2], som[2]);
                const std::int32_t* l = lum[1];
                // The nine-pixel sum is the total of three horizontal sums, so each row is summed
                // across once and used for three output rows.
                for (int x = 0; x < w; ++x)
                    delta[std::size_t(x)] = gain * float(9 * l[x] - (som[0][x] + som[1][x] + som[2][x]));
                T* p = rangee(y);
                // The same delta goes to the three channels, which shifts lightness and keeps
                // their differences until one of them clips. Clamping comes before the cast, since
                // converting an out-of-range float to an unsigned type is undefined; the cast
                // drops the fraction, so 116.67 is stored as 116.
                for (int x = 0; x < w; ++x, p += Pas) {
                    const float d = delta[std::size_t(x)];
                    p[R] = T(std::min(std::max(float(p[R]) + d, 0.0f), maximum));
                    p[G] = T(std::min(std::max(float(p[G]) + d, 0.0f), maximum));
                    p[B] = T(std::min(std::max(float(p[B]) + d, 0.0f), maximum));
                }
                // Rotates the pointers, not the samples: rows y and y + 1 become the new y - 1 and
                // y, and the oldest buffer is left in place 2 to be refilled.
                std::rotate(lum, lum + 1, lum + 3);
                std::rotate(som, som + 1, som + 3);
            }
        }
    });
}

// The unsharp mask in place on a picture of a format it knows; false for
// the others.
bool accentuerEnPlace8(QImage& image, int amount) {
    // bits() detaches the picture, so another QImage sharing the same pixels is not changed.
    uchar* bits = image.bits();
    const qsizetype l = image.bytesPerLine();
    const int w = image.width(), h = image.height();
    constexpr bool petit = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // The template arguments are the samples per pixel and the positions of R, G and B. The fourth
    // byte of the 4-sample formats is not touched, so alpha survives as it was.
    switch (image.format()) {
        case QImage::Format_RGB888: accentuerPlans<uchar, 3, 0, 1, 2>(bits, l, w, h, 255.0f, amount); return true;
        case QImage::Format_BGR888: accentuerPlans<uchar, 3, 2, 1, 0>(bits, l, w, h, 255.0f, amount); return true;
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888: accentuerPlans<uchar, 4, 0, 1, 2>(bits, l, w, h, 255.0f, amount); return true;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            // 0xAARRGGBB in native order.
            if constexpr (petit)
                accentuerPlans<uchar, 4, 2, 1, 0>(bits, l, w, h, 255.0f, amount);
            else
                accentuerPlans<uchar, 4, 1, 2, 3>(bits, l, w, h, 255.0f, amount);
            return true;
        default: return false;
    }
}

// The render's own block, held by the RGBX64 picture made in it.
struct BlocRendu16 {
    engine::ImageF32 rendu;
};

}  // namespace

// Quantises the floats to 16 bits inside their own memory, so that a large render needs no second
// full-size block. A non-null `table` is indexed by any 16-bit sample and so must hold 65536
// entries. An empty render gives a null picture.
QImage imageDepuisRendu16(engine::ImageF32&& rendu, const uint16_t* table) {
    if (rendu.width <= 0 || rendu.height <= 0 || rendu.empty()) return {};
    const int w = rendu.width, h = rendu.height;
    const std::size_t ligne = std::size_t(w) * 4;  // samples of an RGBX64 row
    // The render moves to the heap before its data pointer is taken: the picture will point into
    // this block and must outlive the function's argument.
    auto tenu = std::make_unique<BlocRendu16>(BlocRendu16{std::move(rendu)});
    float* flottants = tenu->rendu.data.data();
    auto* sortie = reinterpret_cast<uint16_t*>(flottants);
    // Row y of the picture (8 bytes a pixel) covers floats (12 bytes a
    // pixel) of rows up to y only: rows in order may be written where they
    // were read. Rows [a, b) then go in parallel once every row below 2b/3
    // is done: the first rows alone, then spans growing by half.
    const auto rangees = [&](int y0, int y1) {
        // A row is quantised here first because its output can overlap its own floats: row 0
        // writes 8w bytes over the 12w bytes it was read from.
        std::vector<uint16_t> rangee(std::size_t(w) * 3);
        for (int y = y0; y < y1; ++y) {
            engine::quantifierLigne16(flottants + std::size_t(y) * std::size_t(w) * 3, rangee.data(), rangee.size());
            uint16_t* o = sortie + std::size_t(y) * ligne;
            const uint16_t* q = rangee.data();
            // The transfer change is applied to the quantised sample, one lookup per channel; the
            // fourth sample is set to opaque and does not go through the table.
            if (table != nullptr) {
                for (int x = 0; x < w; ++x) {
                    o[4 * x] = table[q[3 * x]];
                    o[4 * x + 1] = table[q[3 * x + 1]];
                    o[4 * x + 2] = table[q[3 * x + 2]];
                    o[4 * x + 3] = 65535;
                }
                continue;
            }
            for (int x = 0; x < w; ++x) {
                o[4 * x] = q[3 * x];
                o[4 * x + 1] = q[3 * x + 1];
                o[4 * x + 2] = q[3 * x + 2];
                o[4 * x + 3] = 65535;
            }
        }
    };
    // Never cut short: a wave left undone would spoil the rows after it.
    const engine::ScopedRowCancel sansAnnulation(nullptr);
    // Starting rows are done in order on one thread, since no finished rows exist yet to make room
    // for parallel writes.
    constexpr int kPremieres = 32;
    int a = std::min(h, kPremieres);
    rangees(0, a);
    // With a = 32 the next span ends at b = 48: its output ends at float row 2 * 48 / 3 = 32,
    // which is already consumed, so no thread overwrites floats another still has to read. The
    // following limits are 72 and 108. A larger step would break this.
    while (a < h) {
        const int b = std::min(h, a + a / 2);
        engine::parallelForRows(b - a, [&](int i0, int i1) { rangees(a + i0, a + i1); });
        a = b;
    }
    // The picture borrows the block and its cleanup function deletes it when the last QImage
    // sharing it goes away.
    QImage image(
        reinterpret_cast<uchar*>(sortie), w, h, qsizetype(ligne * sizeof(uint16_t)), QImage::Format_RGBX64,
        [](void* p) { delete static_cast<BlocRendu16*>(p); }, tenu.get());
    // Ownership passes only if the picture was really made; otherwise the unique_ptr still frees
    // the block.
    if (!image.isNull()) tenu.release();
    return image;
}

// Copies a picture into the plain structure the profile conversion takes: 16-bit RGBX when the
// source has 64 bits a pixel or more, 8-bit RGB otherwise. The colour space is not carried over,
// so the caller has to read it from the source. A failed conversion gives an empty result.
ImageRgb versImageRgb(const QImage& source) {
    ImageRgb out;
    const bool seize = source.depth() >= 64;
    const QImage im = source.convertToFormat(seize ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (im.isNull()) return out;
    out.width = im.width();
    out.height = im.height();
    out.bits = seize ? 16 : 8;
    out.dotsPerMeterX = im.dotsPerMeterX();
    out.dotsPerMeterY = im.dotsPerMeterY();
    // Bytes of a row without padding. QImage aligns its rows to 4 bytes, so an RGB888 row of 5
    // pixels takes 16 bytes of which 15 are copied; that is why rows are copied one by one.
    const std::size_t n = std::size_t(out.width) * (seize ? 8 : 3);
    if (seize)
        out.rgbx16.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    else
        out.rgb8.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    uchar* dst = seize ? reinterpret_cast<uchar*>(out.rgbx16.data()) : out.rgb8.data();
    for (int y = 0; y < out.height; ++y) std::memcpy(dst + n * std::size_t(y), im.constScanLine(y), n);
    return out;
}

// The way back from versImageRgb, adding QImage's row padding again. The result has no colour
// space, which the caller must set. Densities of zero or less leave Qt's default in place.
QImage depuisImageRgb(const ImageRgb& image) {
    if (image.isNull()) return {};
    const bool seize = image.bits == 16;
    QImage out(image.width, image.height, seize ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (out.isNull()) return {};
    const std::size_t n = std::size_t(image.width) * (seize ? 8 : 3);
    const uchar* src = seize ? reinterpret_cast<const uchar*>(image.rgbx16.data()) : image.rgb8.data();
    for (int y = 0; y < image.height; ++y) std::memcpy(out.scanLine(y), src + n * std::size_t(y), n);
    if (image.dotsPerMeterX > 0) out.setDotsPerMeterX(image.dotsPerMeterX);
    if (image.dotsPerMeterY > 0) out.setDotsPerMeterY(image.dotsPerMeterY);
    return out;
}

namespace {

// The gain map after a frame: the old map placed in the middle of a new map
// of the framed size, the frame without gain.
QImage renduCarteEncadree(const QImage& ancienne, int w, int h, int W, int H) {
    // The map has one sample for 4 x 4 pixels, and at least one sample each way. Example: a 400 x
    // 400 picture framed to 480 x 480 has a margin of 40, so in the new 120 x 120 map columns 10
    // to 109 take old columns 0 to 99 and the rest stay 0.
    QImage carte(std::max(1, W / 4), std::max(1, H / 4), QImage::Format_Grayscale8);
    carte.fill(0);
    const int gauche = (W - w) / 2, haut = (H - h) / 2;
    const int aw = ancienne.width(), ah = ancienne.height();
    for (int i = 0; i < carte.height(); ++i) {
        // Tested before the division, which truncates toward zero: a slightly negative offset
        // would otherwise give row 0 and smear the map's edge into the frame.
        if (4 * i < haut) continue;
        const int ya = (4 * i - haut) * ah / std::max(1, h);
        if (ya < 0 || ya >= ah) continue;
        const uchar* src = ancienne.constScanLine(ya);
        uchar* dst = carte.scanLine(i);
        for (int j = 0; j < carte.width(); ++j) {
            if (4 * j < gauche) continue;
            const int xa = (4 * j - gauche) * aw / std::max(1, w);
            if (xa >= 0 && xa < aw) dst[j] = src[xa];
        }
    }
    return carte;
}

}  // namespace

// DNG is 16 bits whatever depth is asked. TIFF and PNG have 16 only from a request of 16 upward,
// so 12 gives 8; the other formats are 8.
int profondeurDeSortie(const ExportSettings& s) {
    switch (s.format) {
        case ExportSettings::DngLineaire:
        case ExportSettings::DngMosaique: return 16;
        case ExportSettings::Tiff:
        case ExportSettings::Png: return s.depth >= 16 ? 16 : 8;
        default: return 8;
    }
}

// The space the render's samples are really in: Adobe RGB and ProPhoto primaries, but with the
// sRGB curve. It differs from espaceNommeDeSortie for those two only, and that difference is the
// change of transfer function made later.
QColorSpace espaceDeSortie(engine::PrimairesSortie primaires) {
    switch (primaires) {
        case engine::PrimairesSortie::DisplayP3: return QColorSpace(QColorSpace::DisplayP3);
        case engine::PrimairesSortie::AdobeRgb:
            return QColorSpace(QColorSpace::Primaries::AdobeRgb, QColorSpace::TransferFunction::SRgb);
        case engine::PrimairesSortie::ProPhoto:
            return QColorSpace(QColorSpace::Primaries::ProPhotoRgb, QColorSpace::TransferFunction::SRgb);
        default: return QColorSpace(QColorSpace::SRgb);
    }
}

// The standard space the file is to announce, with its own curve. Numbers outside 1 to 3 give
// sRGB, custom profile 4 included, so the result means nothing for a custom profile.
QColorSpace espaceNommeDeSortie(int32_t profile) {
    switch (profile) {
        case 1: return QColorSpace(QColorSpace::DisplayP3);
        case 2: return QColorSpace(QColorSpace::AdobeRgb);
        case 3: return QColorSpace(QColorSpace::ProPhotoRgb);
        default: return QColorSpace(QColorSpace::SRgb);
    }
}

// Appends to what is already there, separated by " | "; an empty text adds nothing, not even a
// separator.
void ajouterAvertissement(QString& warnings, const QString& texte) {
    if (texte.isEmpty()) return;
    if (!warnings.isEmpty()) warnings += QStringLiteral(" | ");
    warnings += texte;
}

// Pictures of 2 pixels or less either way are left alone, as the mask needs neighbours. An unknown
// format goes through ARGB32, which accentuerEnPlace8 handles, and back to its own; if the first
// conversion fails the picture stays unsharpened.
void accentuerSortie8(QImage& image, int amount) {
    if (image.isNull() || image.width() <= 2 || image.height() <= 2) return;
    if (accentuerEnPlace8(image, amount)) return;
    const QImage::Format origine = image.format();
    QImage travail = image.convertToFormat(QImage::Format_ARGB32);
    if (travail.isNull()) return;
    accentuerEnPlace8(travail, amount);
    image = travail.convertToFormat(origine);
}

// The 16-bit counterpart: the three four-sample formats are done in place, another one makes a
// round trip through RGBA64.
void accentuerSortie16(QImage& image, int amount) {
    if (image.isNull() || image.width() <= 2 || image.height() <= 2) return;
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGBX64 || f == QImage::Format_RGBA64 || f == QImage::Format_RGBA64_Premultiplied) {
        accentuerPlans<quint16, 4, 0, 1, 2>(image.bits(), image.bytesPerLine(), image.width(), image.height(),
                                            65535.0f, amount);
        return;
    }
    QImage travail = image.convertToFormat(QImage::Format_RGBA64);
    if (travail.isNull()) return;
    accentuerPlans<quint16, 4, 0, 1, 2>(travail.bits(), travail.bytesPerLine(), travail.width(), travail.height(),
                                        65535.0f, amount);
    image = travail.convertToFormat(f);
}

// Takes over the bytes without copying the pixels. The size must be exactly width x height x 3, or
// a null picture comes back. The row length is passed explicitly because these rows are packed,
// while QImage would otherwise assume rows aligned to 4 bytes.
QImage imageDepuisRendu8(int width, int height, engine::OctetsRendu&& rgb) {
    if (width < 1 || height < 1 || rgb.size() != std::size_t(width) * std::size_t(height) * 3) return {};
    auto* tenu = new engine::OctetsRendu(std::move(rgb));
    return QImage(
        tenu->data(), width, height, qsizetype(width) * 3, QImage::Format_RGB888,
        [](void* p) { delete static_cast<engine::OctetsRendu*>(p); }, tenu);
}

namespace {

// Whether finirImageSortie keeps every pixel of a w x h render as it is up
// to its change of transfer function: no AI upscale, resize, deferred
// denoise, sharpening, watermark or frame, and a named output profile.
bool pixelsIntactsJusquAuTransfert(const ExportSettings& s, const RenduBrut& brut, int w, int h) {
    // tailleCibleExport wants somewhere to put the target size; only its answer matters here.
    int cw = 0, ch = 0;
    // brut.debruitageDiffere must be set before this is asked. Profile 4 is excluded because it
    // ends in a full ICC conversion, not a mere change of curve. A processing step added to
    // finirImageSortie has to be added here too, or merged renders would skip it or run it in the
    // wrong curve.
    return s.profile != 4 && s.agrandissementIA == 0 && !tailleCibleExport(w, h, s, cw, ch) &&
           !brut.debruitageDiffere && s.outputSharpening <= 0 && !filigraneOuCadreDessine(s);
}

// rendreImageBrute of a source, or of a base (then never with a gain map).
// With `transfertFondu`, when finirImageSortie is to follow at once and would
// change nothing before its change of transfer function, a 16-bit render
// takes that change in its quantisation pass (the same samples, one pass
// fewer over the picture) and comes out in the named output space.
RenduBrut rendreBrut(const PhotoRecord& photo, const ExportSettings& s, const ImageBuffer* source, BaseRendu* base,
                     const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                     GainMapSortie* gain, const RappelEtape* stage, bool transfertFondu = false,
                     std::optional<Rendu16Differe>* differe = nullptr) {
    // The base is the render's own from here: released on every return.
    BaseRendu tenue;
    // Exactly one of `source` and `base` is given; the tests on `source` below pick the matching
    // engine call.
    if (base != nullptr) tenue = std::move(*base);
    const int32_t largeur = source != nullptr ? source->width : tenue.image.width;
    const int32_t hauteur = source != nullptr ? source->height : tenue.image.height;
    RenduBrut brut;
    signalerEtape(stage, Etape::Rendu);
    brut.profondeur = profondeurDeSortie(s);

    // A custom profile must be read, and be one the format can carry.
    const bool perso = s.profile == 4;
    // Checked before rendering, so that an unusable profile fails at once and not after the whole
    // render. As on the other failures here, brut comes back with a null picture, which the
    // callers test.
    if (perso) {
        std::string raison;
        const auto profil = ColorTransform::lireProfilSortie(QFile::encodeName(s.fichierIcc).toStdString(), &raison);
        if (!profil) {
            renduEchec(error, QStringLiteral("Export impossible avec ce profil ICC. %1").arg(renduUtf8(raison)));
            return brut;
        }
        brut.profilPerso =
            QByteArray(reinterpret_cast<const char*>(profil->octets.data()), qsizetype(profil->octets.size()));
        // Relies on the order of the format enum: formats up to WebP take the profile as read,
        // AVIF only if Qt can parse it, and later ones are refused.
        const bool accepte = s.format <= ExportSettings::WebP ||
                             (s.format == ExportSettings::Avif && QColorSpace::fromIccProfile(brut.profilPerso).isValid());
        if (!accepte) {
            renduEchec(error, QStringLiteral("Ce profil ICC ne peut pas être incorporé en AVIF, le module d'encodage "
                                             "ne le transmet pas. Choisissez JPEG, PNG, TIFF ou WebP."));
            return brut;
        }
    }

    // The primaries to render in.
    using P = engine::PrimairesSortie;
    P primaires = P::Srgb;
    // Render versions below 2 stay in sRGB primaries whatever the profile; finirImageSortie then
    // converts the pixels to the named space.
    if (params.renderVersion < 2) {
        primaires = P::Srgb;
    } else if (perso) {
        const std::vector<uint8_t> profil(brut.profilPerso.begin(), brut.profilPerso.end());
        // ProPhoto is the fallback. The candidates are tried from the narrower gamut to the wider,
        // and the first to pass the containment test with its 0.002 tolerance is kept, so the
        // samples are not spread over a wider space than needed.
        primaires = P::ProPhoto;
        for (const P candidat : {P::Srgb, P::DisplayP3, P::AdobeRgb})
            if (ColorTransform::gamutContenu(profil, espaceDeTravailLineaire(candidat), 0.002)) {
                primaires = candidat;
                break;
            }
    } else if (s.profile >= 1 && s.profile <= 3) {
        // A plain cast: the engine's enum values must keep the numbering that espaceNommeDeSortie
        // uses for profiles 1 to 3.
        primaires = P(s.profile);
    }
    brut.primaires = primaires;

    // All noise reduction of the render moves to the output picture when
    // the AI denoise runs there.
    engine::DevelopParams copie = params;
    // Decided on the input's size and the untouched parameters, before the copy loses its noise
    // settings. finirImageSortie receives the original parameters, so the denoise there still sees
    // them.
    brut.debruitageDiffere = secondOrdreSApplique(largeur, hauteur, s, params);
    if (brut.debruitageDiffere) {
        copie.detail.neuralNoise = false;
        copie.detail.luminanceNoise = 0;
        copie.detail.colorNoise = 0;
        copie.detail.autoNoise = false;
        copie.detail.profiledNoise = false;
    }
    if (renduAnnule(cancel)) return brut;

    const float iso = photo.iso;
    // A custom profile without a gain map takes the 16-bit route even for an 8-bit file, so the
    // ICC conversion starts from finer samples and rounds to brut.profondeur at its end. On this
    // route `gain` is not filled.
    if (brut.profondeur == 16 || (gain == nullptr && perso)) {
        HighDepthFloat rendu;
        {
            diag::ChronoEtape chrono("rendu_16bits_total");
            rendu = source != nullptr
                        ? renderHighDepthFloat(*source, copie, cancel, iso, primaires, true, nullptr, nullptr)
                        : renderHighDepthFloat(std::move(tenue.image), tenue.etat, copie, cancel, iso, primaires,
                                               true, nullptr, nullptr);
        }
        if (!rendu.error.empty()) {
            renduEchec(error, renduUtf8(presets::localiserDiagnosticRgb(rendu.error)));
            return brut;
        }
        if (rendu.image.width <= 0 || rendu.image.height <= 0 || rendu.image.empty()) {
            // An empty render after a cancel is expected, so no message is written; without a
            // cancel it is an error. The other routes follow the same rule.
            if (!renduAnnule(cancel))
                renduEchec(error, QStringLiteral("Rendu 16 bits impossible : le moteur n'a produit aucune image."));
            return brut;
        }
        const QColorSpace rendue = espaceDeSortie(primaires), nommee = espaceNommeDeSortie(s.profile);
        std::vector<uint16_t> table;
        // Tested with the rendered size, since that is the size finirImageSortie would compare
        // with the resize target.
        const bool intacts = transfertFondu && gain == nullptr &&
                             pixelsIntactsJusquAuTransfert(s, brut, rendu.image.width, rendu.image.height);
        // When no table can be made, the picture is quantised in the render's curve and
        // finirImageSortie converts it afterwards.
        const bool fondu = intacts && rendue != nommee && tableTransfert16(rendue, nommee, table);
        // The floats go to the caller unquantised, with the table if one applies and the space the
        // samples will then be in. brut.image stays null with no error, so a caller passing
        // `differe` must look there before taking a null picture for a failure.
        if (differe != nullptr && intacts && (fondu || rendue == nommee)) {
            *differe = Rendu16Differe{std::move(rendu.image), std::move(table), fondu ? nommee : rendue};
            return brut;
        }
        diag::ChronoEtape chrono("moteur.quantification_16bits");
        brut.image = imageDepuisRendu16(std::move(rendu.image), fondu ? table.data() : nullptr);
        // Returns here because the samples are already in the named space; the common ending would
        // tag them with the render's space and cause a second conversion.
        if (fondu) {
            if (!brut.image.isNull()) brut.image.setColorSpace(nommee);
            return brut;
        }
    } else if (gain != nullptr && source != nullptr) {
        // Adobe RGB and ProPhoto: the floats quantised once, in the named
        // space's own curve, as on the road without a gain map.
        const bool nomme = !perso && (primaires == P::AdobeRgb || primaires == P::ProPhoto);
        engine::RenderOutputHdr rendu = engine::renderHdr(*source, copie, 2.0f, cancel, iso, primaires, true, nomme);
        if (!rendu.error.empty()) {
            renduEchec(error, renduUtf8(presets::localiserDiagnosticRgb(rendu.error)));
            return brut;
        }
        // Negative sizes are raised to 0 first, as they would become huge once converted to
        // size_t.
        const std::size_t n = std::size_t(std::max(rendu.width, 0)) * std::size_t(std::max(rendu.height, 0));
        const bool imageRendue = nomme ? rendu.flottante.width == rendu.width && rendu.flottante.height == rendu.height &&
                                             rendu.flottante.data.size() == n * 3
                                       : rendu.rgb.size() == n * 3;
        if (rendu.width <= 0 || rendu.height <= 0 || !imageRendue || rendu.gain.size() != n) {
            if (!renduAnnule(cancel))
                renduEchec(error, QStringLiteral("Rendu impossible : le moteur n'a produit aucune image."));
            return brut;
        }
        // Gains are stored as log2 scaled to 0..255. With a maximum of 4, gainMaxLog2 is 2 and k
        // is 127.5: a gain of 2 gives 128, a gain of 1 gives 0 and 4 gives 255. A maximum of 1 or
        // less makes k zero and the map all black, avoiding a division by zero.
        gain->gainMaxLog2 = std::log2(std::max(rendu.gainMax, 1.0f));
        const float k = gain->gainMaxLog2 > 0 ? 255.0f / gain->gainMaxLog2 : 0.0f;
        // Made at the full render size; finirImageSortie brings it down to a quarter.
        gain->carte = QImage(rendu.width, rendu.height, QImage::Format_Grayscale8);
        for (int y = 0; y < rendu.height; ++y) {
            uchar* dst = gain->carte.scanLine(y);
            const float* g = rendu.gain.data() + std::size_t(y) * std::size_t(rendu.width);
            for (int x = 0; x < rendu.width; ++x)
                dst[x] = uchar(std::clamp(std::log2(std::max(g[x], 1.0f)) * k + 0.5f, 0.0f, 255.0f));
        }
        if (nomme) {
            const QColorSpace cible = espaceNommeDeSortie(s.profile);
            engine::OctetsRendu octets;
            if (!quantifierTransfert8(rendu.flottante, espaceDeSortie(primaires), cible, octets)) {
                renduEchec(error, QStringLiteral("Rendu impossible : le moteur n'a produit aucune image."));
                return brut;
            }
            // Set only once the bytes exist, so a failed quantisation does not announce a map
            // without its picture.
            gain->presente = true;
            rendu.flottante = engine::ImageF32();
            brut.image = imageDepuisRendu8(rendu.width, rendu.height, std::move(octets));
            if (!brut.image.isNull()) brut.image.setColorSpace(cible);
            return brut;
        }
        gain->presente = true;
        brut.image = imageDepuisRendu8(rendu.width, rendu.height, std::move(rendu.rgb));
    } else if (gain == nullptr && (primaires == P::AdobeRgb || primaires == P::ProPhoto)) {
        // Quantised once, in the named space's own curve: the render's
        // bytes re-encoded at the end would lose levels to the second step.
        const QColorSpace cible = espaceNommeDeSortie(s.profile);
        engine::ContexteRendu contexte;
        std::string message;
        if (!engine::contexteLookRendu(copie, primaires, nullptr, nullptr, contexte, message)) {
            renduEchec(error, renduUtf8(presets::localiserDiagnosticRgb(message)));
            return brut;
        }
        engine::ImageF32 flottante;
        message.clear();
        bool rendue = false;
        {
            diag::ChronoEtape chrono("rendu_8bits_total");
            const engine::SectionGpu section;
            // An invalid source leaves `rendue` false with an empty message, which ends in the
            // general error below; a reason given by the engine is reported first.
            rendue = source != nullptr
                         ? (engine::sourceRenduValide(*source, copie) &&
                            engine::renderFloat(*source, contexte, cancel, iso, primaires, true, section, flottante,
                                                &message))
                         : engine::renderFloat(std::move(tenue.image), tenue.etat, contexte, cancel, iso, primaires,
                                               true, section, flottante, &message);
        }
        if (!message.empty()) {
            renduEchec(error, renduUtf8(presets::localiserDiagnosticRgb(message)));
            return brut;
        }
        engine::OctetsRendu octets;
        {
            diag::ChronoEtape chrono("moteur.quantification_8bits");
            if (!rendue || !quantifierTransfert8(flottante, espaceDeSortie(primaires), cible, octets)) {
                if (!renduAnnule(cancel))
                    renduEchec(error, QStringLiteral("Rendu impossible : le moteur n'a produit aucune image."));
                return brut;
            }
        }
        // Sizes are read before the floats are released, which happens before the picture is built
        // so that both need not stay in memory.
        const int w = flottante.width, h = flottante.height;
        flottante = engine::ImageF32();
        brut.image = imageDepuisRendu8(w, h, std::move(octets));
        if (!brut.image.isNull()) brut.image.setColorSpace(cible);
        return brut;
    } else {
        engine::RenderOutput rendu;
        {
            diag::ChronoEtape chrono("rendu_8bits_total");
            rendu = source != nullptr
                        ? engine::render(*source, copie, cancel, iso, primaires, true, nullptr, nullptr)
                        : engine::render(std::move(tenue.image), tenue.etat, copie, cancel, iso, primaires, true,
                                         nullptr, nullptr);
        }
        diag::tracerMemoire("apres_rendu");
        if (!rendu.error.empty()) {
            renduEchec(error, renduUtf8(presets::localiserDiagnosticRgb(rendu.error)));
            return brut;
        }
        if (rendu.width <= 0 || rendu.height <= 0 ||
            rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
            if (!renduAnnule(cancel))
                renduEchec(error, QStringLiteral("Rendu impossible : le moteur n'a produit aucune image."));
            return brut;
        }
        diag::ChronoEtape chrono("copie_qimage_8bits");
        brut.image = imageDepuisRendu8(rendu.width, rendu.height, std::move(rendu.rgb));
    }
    // Reached by the routes whose samples are still in the render's own curve; those already in
    // the named space have returned above.
    if (!brut.image.isNull()) brut.image.setColorSpace(espaceDeSortie(primaires));
    return brut;
}

}  // namespace

// Leaves the merging of the transfer change off: a caller may work on the picture before
// finirImageSortie, so a 16-bit one keeps the render's curve.
RenduBrut rendreImageBrute(const PhotoRecord& photo, const ExportSettings& s, const ImageBuffer& source,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           GainMapSortie* gain, const RappelEtape* stage) {
    return rendreBrut(photo, s, &source, nullptr, params, cancel, error, gain, stage);
}

// The base is consumed whatever the outcome, even when the profile is refused or the export
// cancelled.
RenduBrut rendreImageBrute(const PhotoRecord& photo, const ExportSettings& s, BaseRendu&& base,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           const RappelEtape* stage) {
    return rendreBrut(photo, s, nullptr, &base, params, cancel, error, nullptr, stage);
}

// Takes the render's picture to its final pixels. The order matters: size first, then denoise and
// sharpening at that size, then watermark and frame, which are thus not sharpened, and the profile
// last. A cancel between steps returns a null picture without a message.
QImage finirImageSortie(RenduBrut brut, const ExportSettings& s, const engine::DevelopParams& params,
                        const CancelToken* cancel, QString* error, GainMapSortie* gain, QString* warnings,
                        const RappelEtape* stage) {
    QImage image = std::move(brut.image);
    if (image.isNull()) return {};
    QString notes;
    const auto noter = [&](const QString& texte) { ajouterAvertissement(notes, texte); };
    // Successful ends pass through here, so notes gathered on the way reach `warnings` only with a
    // picture to go with them.
    const auto fin = [&](QImage resultat) {
        if (warnings != nullptr && !resultat.isNull()) ajouterAvertissement(*warnings, notes);
        return resultat;
    };

    // AI upscale, unless the resize reduces the rendered picture anyway.
    int cw = 0, ch = 0;
    if (s.agrandissementIA != 0 && !tailleCibleExport(image.width(), image.height(), s, cw, ch)) {
        if (renduAnnule(cancel)) return {};
        signalerEtape(stage, Etape::AgrandissementIA);
        if (s.agrandissementIA >= 1 && s.agrandissementIA <= 3) {
            QString message;
            const ai::ModelStore magasin(ai::ModelStore::racineParDefaut());
            // Settings 1, 2 and 3 ask for factors 2, 4 and 6. A failure is only noted, and the
            // export goes on with the picture at hand.
            if (!agrandirParApprentissage(image, 2 * s.agrandissementIA, magasin, &message, cancel)) noter(message);
        }
        if (renduAnnule(cancel)) return {};
        signalerEtape(stage, Etape::Rendu);
    }

    // Asked again, because an upscale may have changed the size the target is computed from.
    if (tailleCibleExport(image.width(), image.height(), s, cw, ch)) {
        if (renduAnnule(cancel)) return {};
        diag::ChronoEtape chrono("redimensionnement");
        const QColorSpace espace = image.colorSpace();
        image = image.scaled(cw, ch, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Puts the tag back if scaling lost it; without it the final comparison would convert from
        // the wrong space, or not at all.
        if (image.colorSpace() != espace) image.setColorSpace(espace);
    }

    if (brut.debruitageDiffere) {
        if (renduAnnule(cancel)) return {};
        QString message;
        if (!debruitageIaSurImageDeSortie(image, params.detail, &message, cancel)) {
            // A denoise stopped by a cancel also reports failure; it must end the export, not
            // become a warning.
            if (renduAnnule(cancel)) return {};
            noter(QStringLiteral("Débruitage non appliqué : %1").arg(message));
        }
        if (renduAnnule(cancel)) return {};
    }

    // Follows the resized picture: 4000 x 3000 gives a 1000 x 750 map. It has to come before the
    // frame, as renduCarteEncadree places a quarter-size map of the unframed picture.
    if (gain != nullptr && gain->presente) {
        const int gw = std::max(1, image.width() / 4), gh = std::max(1, image.height() / 4);
        if (gain->carte.width() != gw || gain->carte.height() != gh)
            gain->carte = gain->carte.scaled(gw, gh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    if (s.outputSharpening > 0) {
        if (renduAnnule(cancel)) return {};
        diag::ChronoEtape chrono("nettete_sortie");
        if (image.depth() < 64)
            accentuerSortie8(image, s.outputSharpening);
        else
            accentuerSortie16(image, s.outputSharpening);
    }

    if (renduAnnule(cancel)) return {};
    {
        diag::ChronoEtape chrono("filigrane_cadre");
        const int w = image.width(), h = image.height();
        QString message;
        if (!appliquerFiligraneEtCadre(image, s, &message)) noter(message);
        // A watermark alone leaves the size, and so the map, unchanged; only a frame that enlarges
        // the picture needs the map moved.
        if (gain != nullptr && gain->presente && (image.width() != w || image.height() != h))
            gain->carte = renduCarteEncadree(gain->carte, w, h, image.width(), image.height());
    }

    if (renduAnnule(cancel)) return {};
    if (s.profile == 4) {
        std::string raison;
        // The source profile comes from the picture's own tag, so the conversion starts from the
        // primaries and curve the pixels really have.
        const std::vector<uint8_t> depuis = [&] {
            const QByteArray icc = image.colorSpace().iccProfile();
            return std::vector<uint8_t>(icc.begin(), icc.end());
        }();
        const std::vector<uint8_t> vers(brut.profilPerso.begin(), brut.profilPerso.end());
        const auto intention = s.intentionRendu == 1 ? ColorTransform::RelativeCompensee : ColorTransform::Perceptuelle;
        QImage converti = depuisImageRgb(
            ColorTransform::convertirVersProfil(versImageRgb(image), depuis, vers, intention, brut.profondeur, &raison));
        if (converti.isNull())
            return renduEchec(error, QStringLiteral("Conversion vers le profil ICC impossible. %1").arg(renduUtf8(raison)));
        // The converted pixels come back from depuisImageRgb untagged, so the custom profile is
        // attached here.
        converti.setColorSpace(QColorSpace::fromIccProfile(brut.profilPerso));
        return fin(std::move(converti));
    }
    {
        diag::ChronoEtape chrono("conversion_profil_sortie");
        const QColorSpace cible = espaceNommeDeSortie(s.profile);
        // Nothing is done when the tag already matches, as for a merged render or one quantised in
        // its named curve. Otherwise the 16-bit transfer change is tried first, and Qt's general
        // conversion runs only when that declines.
        if (image.colorSpace() != cible && !convertirTransfert16(image, cible)) image.convertToColorSpace(cible);
    }
    return fin(std::move(image));
}

QImage renderToOutputImage(const PhotoRecord& photo, const ExportSettings& settings, const ImageBuffer& source,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           GainMapSortie* gain, QString* warnings, const RappelEtape* stage,
                           std::optional<Rendu16Differe>* differe) {
    // Cleared first, so that a value left by an earlier call cannot be taken for this one's
    // result.
    if (differe != nullptr) differe->reset();
    // Merging the transfer change is allowed here because finirImageSortie follows at once with
    // the same settings, with nothing touching the picture in between.
    RenduBrut brut = rendreBrut(photo, settings, &source, nullptr, params, cancel, error, gain, stage, true, differe);
    if (brut.image.isNull()) return {};
    return finirImageSortie(std::move(brut), settings, params, cancel, error, gain, warnings, stage);
}

QImage renderToOutputImage(const PhotoRecord& photo, const ExportSettings& settings, BaseRendu&& base,
                           const engine::DevelopParams& params, const CancelToken* cancel, QString* error,
                           QString* warnings, const RappelEtape* stage, std::optional<Rendu16Differe>* differe) {
    if (differe != nullptr) differe->reset();
    // Same path from a prepared base, which is consumed; no gain map can be asked for on this one.
    RenduBrut brut = rendreBrut(photo, settings, nullptr, &base, params, cancel, error, nullptr, stage, true, differe);
    if (brut.image.isNull()) return {};
    return finirImageSortie(std::move(brut), settings, params, cancel, error, nullptr, warnings, stage);
}

}  // namespace vantorel::exporter::detail

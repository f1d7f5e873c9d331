/*
 * Draws the text or logo watermark and the border on an exported picture, and builds the 16-bit
 * alpha plane of its subject. appliquerFiligraneEtCadre puts the watermark on first and the border
 * around the result, so positions and margins are relative to the picture without its border.
 * alphaDuSujet samples the subject mask at a working size, sends it through the photo's geometry
 * when there is one, then brings it to the output size. Pixel loops are shared out in bands of
 * rows, each band writing only its own rows.
 */
#include "export/watermark_frame.h"

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/model/file_access.h"
#include "engine/model/raster_mask.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::exporter {

namespace {

// Columns and rows of the nine anchors: 0 left/top, 1 centre/middle, 2 right/bottom.
int filigraneColonne(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0; }
// Anchor 5 is column 2, row 1: the middle of the right edge. Values outside 0 to 8 fall back to
// the top left.
int filigraneRangee(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0; }

// fn receives a half-open, non-empty range of rows and can run on several threads at once, so it
// must write only to those rows.
template <class Fn>
void filigraneParLignes(int rows, const Fn& fn) {
    if (rows <= 0) return;
    if (rows == 1) {
        fn(0, 1);
        return;
    }
    engine::parallelForRows(rows, [&](int y0, int y1) {
        if (y1 > y0) fn(y0, y1);
    });
}

// roundf(clamp(v, 0, 1) x 65535), NaN giving 0: below 2^23, adding the
// float just under one half then truncating rounds halves up and never
// lifts a value just under a half.
inline quint16 filigraneSeize(float v) {
    const float c = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 65535.0f;
    // 0.5 scales to 32767.5; the sum rounds to 32768 in float, which is also what roundf gives.
    return quint16(static_cast<int>(c + 0.49999997f));
}

// The largest logo file read.
constexpr std::size_t kLogoOctetsMax = std::size_t(64) << 20;

// Draws the logo; false when the file does not read.
bool filigraneDessinerLogo(QImage& image, const ExportSettings& s, int marge, QString* message) {
    // A regular file within the bound only: a FIFO or a device named as the
    // logo never holds the export.
    std::string octets;
    QImage logo;
    if (engine::lireFichierRegulier(QFile::encodeName(s.watermarkImage).toStdString(), kLogoOctetsMax, octets) ==
        engine::LectureFichier::ok) {
        QByteArray contenu = QByteArray::fromStdString(octets);
        octets = std::string();
        QBuffer tampon(&contenu);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon);
        lecteur.setDecideFormatFromContent(true);
        logo = lecteur.read();
    }
    if (logo.isNull() || logo.width() < 1 || logo.height() < 1) {
        if (message != nullptr)
            *message = QStringLiteral("Filigrane non appliqué : image illisible (%1).")
                           .arg(QFileInfo(s.watermarkImage).fileName());
        return false;
    }
    const int w = image.width(), h = image.height();
    // Percent of the picture's width: negative means 20, 0 means 1, above 100 means 100. At 25 on
    // a picture 4000 px wide, a logo of 800 x 200 is drawn at 1000 x 250.
    const double pourcent = s.watermarkSize < 0 ? 20.0 : s.watermarkSize == 0 ? 1.0 : std::min(s.watermarkSize, 100);
    const int lw = std::max(1, static_cast<int>(std::lround(pourcent / 100.0 * w)));
    const int lh = std::max(1, static_cast<int>(std::lround(double(logo.height()) * lw / logo.width())));
    // Premultiplied before scaling, so that the colour of fully transparent pixels doesn't bleed
    // into the edges.
    logo = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied)
               .scaled(lw, lh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.colorSpace().isValid() && logo.colorSpace().isValid() && logo.colorSpace() != image.colorSpace())
        logo.convertToColorSpace(image.colorSpace());
    int x = marge, y = marge;
    switch (filigraneColonne(s.watermarkAnchor)) {
        case 1: x = (w - lw) / 2; break;
        case 2: x = w - lw - marge; break;
        default: break;
    }
    switch (filigraneRangee(s.watermarkAnchor)) {
        // Rounds down even when the logo is taller than the picture: h = 10 and lh = 13 give -2,
        // where (h - lh) / 2 would give -1.
        case 1: y = (h + lh) / 2 - lh; break;
        case 2: y = h - marge - lh; break;
        default: break;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(std::clamp(s.watermarkOpacity, 0, 100) / 100.0);
    painter.drawImage(x, y, logo);
    return true;
}

// The frame colour as pixel bytes of `image`'s format: opaque, converted from
// sRGB into the image's colour space when it has another one.
QByteArray filigranePixelCadre(const QImage& image, QColor couleur) {
    couleur.setAlpha(255);
    const QColorSpace espace = image.colorSpace();
    if (espace.isValid() && espace != QColorSpace(QColorSpace::SRgb))
        couleur = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(espace).map(couleur);
    // Filling a single pixel lets Qt encode the colour for the image's own format; the first depth
    // / 8 bytes are then that pixel, which requires a depth in whole bytes.
    QImage un(1, 1, image.format());
    un.fill(couleur);
    return QByteArray(reinterpret_cast<const char*>(un.constScanLine(0)), image.depth() / 8);
}

// Replaces image with a copy enlarged by e pixels on each side: 400 x 300 with e = 10 becomes 420
// x 320. If the larger image can't be allocated, the picture is left as it was.
void filigraneAjouterCadre(QImage& image, int e, const QColor& couleur) {
    const int w = image.width(), h = image.height();
    if (image.depth() % 8 != 0 || image.format() == QImage::Format_Indexed8) {
        // Bit and palette formats: framed as 32-bit pixels, then converted back.
        const QImage::Format format = image.format();
        QImage large = image.convertToFormat(QImage::Format_ARGB32);
        filigraneAjouterCadre(large, e, couleur);
        image = large.convertToFormat(format);
        return;
    }
    QImage cadre(w + 2 * e, h + 2 * e, image.format());
    if (cadre.isNull()) return;
    cadre.setColorSpace(image.colorSpace());
    cadre.setDotsPerMeterX(image.dotsPerMeterX());
    cadre.setDotsPerMeterY(image.dotsPerMeterY());
    // One pass: the frame's pixels around a byte copy of each row, which is
    // what drawing the picture in "source" mode over a filled canvas gives.
    const QByteArray pixel = filigranePixelCadre(image, couleur);
    const std::size_t bpp = std::size_t(pixel.size());
    const std::size_t ligneCadre = std::size_t(cadre.width()) * bpp;
    QByteArray motif(qsizetype(ligneCadre), '\0');
    for (int x = 0; x < cadre.width(); ++x) std::memcpy(motif.data() + std::size_t(x) * bpp, pixel.constData(), bpp);
    const std::size_t bordOctets = std::size_t(e) * bpp, ligneImage = std::size_t(w) * bpp;
    // cadre isn't shared with another QImage, so scanLine detaches nothing while the bands write
    // at the same time.
    filigraneParLignes(cadre.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar* dst = cadre.scanLine(y);
            // With h = 300 and e = 10, rows 0 to 9 and 310 to 319 are all border, and row 10 holds
            // picture row 0.
            if (y < e || y >= e + h) {
                std::memcpy(dst, motif.constData(), ligneCadre);
                continue;
            }
            std::memcpy(dst, motif.constData(), bordOctets);
            std::memcpy(dst + bordOctets, image.constScanLine(y - e), ligneImage);
            std::memcpy(dst + bordOctets + ligneImage, motif.constData(), bordOctets);
        }
    });
    image = std::move(cadre);
}

}  // namespace

// A negative size selects the other set of values, with sizeFromWidth off. Otherwise the ratio
// runs from 0.012 at size 0 to 0.112 at 100. Opacity is truncated: 50 % gives 127.
gallery::TextWatermark watermarkOf(const ExportSettings& s) {
    gallery::TextWatermark wm;
    const bool taille = s.watermarkSize >= 0;
    wm.text = s.watermarkText;
    wm.opacity = static_cast<int>(std::clamp(s.watermarkOpacity, 0, 100) / 100.0 * 255.0);
    wm.anchor = s.watermarkAnchor;
    wm.sizeFromWidth = taille;
    wm.heightDivisor = 45;
    wm.widthRatio = taille ? std::min(s.watermarkSize, 100) / 100.0 * 0.1 + 0.012 : 0.0;
    wm.minPointSize = taille ? 10 : 12;
    wm.marginDivisor = taille ? 2 : 1;
    wm.minMargin = taille ? 8 : 0;
    wm.clampInside = taille;
    return wm;
}

// Repeats the conditions of appliquerFiligraneEtCadre, and has to change with them: a non-zero
// kind looks at the logo path only, zero at the text only.
bool filigraneOuCadreDessine(const ExportSettings& s) {
    return (s.watermarkKind != 0 ? !s.watermarkImage.isEmpty() : !s.watermarkText.isEmpty()) || s.borderWidth > 0;
}

// False only when the logo can't be read; the border is added all the same. A null image counts as
// success.
bool appliquerFiligraneEtCadre(QImage& image, const ExportSettings& s, QString* message) {
    if (image.isNull()) return true;
    const int w = image.width();
    // In pixels, from the width for both directions: on 4000 px a negative setting gives 80, 5
    // gives 200, and anything above 25 counts as 25.
    const int marge = s.watermarkMargin < 0
                          ? static_cast<int>(std::lround(0.02 * w))
                          : static_cast<int>(std::lround(std::min(s.watermarkMargin, 25) * double(w) / 100.0));
    bool ok = true;
    if (s.watermarkKind != 0) {
        if (!s.watermarkImage.isEmpty()) ok = filigraneDessinerLogo(image, s, marge, message);
    } else if (!s.watermarkText.isEmpty()) {
        gallery::TextWatermark wm = watermarkOf(s);
        if (s.watermarkMargin >= 0) {
            wm.marginDivisor = INT_MAX;
            wm.minMargin = marge;
        }
        gallery::drawTextWatermark(image, wm);
    }
    if (s.borderWidth > 0) filigraneAjouterCadre(image, s.borderWidth, s.borderColor);
    return ok;
}

// sw x sh gives the proportions of the working plane, ow x oh the size of the result. A null image
// comes back when the mask is empty or its weights don't match its size, when a dimension is below
// 1, when the geometry leaves nothing or when the image can't be allocated.
QImage alphaDuSujet(const engine::DevelopParams& params, int sw, int sh, int ow, int oh) {
    const engine::ops::RasterMaskData& masque = params.detourage.sujet;
    if (masque.width < 1 || masque.height < 1 ||
        masque.weights.size() != std::size_t(masque.width) * std::size_t(masque.height))
        return {};
    if (sw < 1 || sh < 1 || ow < 1 || oh < 1) return {};
    int pw = 1, ph = 1;
    detail::tailleEchantillonnageSujet(sw, sh, ow, oh, pw, ph);
    const engine::ops::RasterEchantillonneur echantillon(masque);
    // The mask at the working size, one value per pixel.
    std::unique_ptr<float[]> plan;
    if (params.geometry == engine::DevelopParams::Geometry{}) {
        // No geometry to follow: sampled straight into the plane.
        plan.reset(new float[std::size_t(pw) * std::size_t(ph)]);
        filigraneParLignes(ph, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                echantillon.ligne(0, pw, pw, (float(y) + 0.5f) / float(ph), plan.get() + std::size_t(y) * pw);
        });
    } else {
        // applyGeometry is given a three-channel image, so the mask goes in as three equal
        // channels and the first is read back.
        engine::ImageF32 rgb(pw, ph);
        filigraneParLignes(ph, [&](int y0, int y1) {
            std::vector<float> ligne(static_cast<std::size_t>(pw));
            for (int y = y0; y < y1; ++y) {
                echantillon.ligne(0, pw, pw, (float(y) + 0.5f) / float(ph), ligne.data());
                float* dst = rgb.row(y);
                for (int x = 0; x < pw; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = ligne[std::size_t(x)];
            }
        });
        // The mask follows the crop, rotation, perspective and flips of the photo.
        engine::ops::applyGeometry(rgb, params.geometry);
        if (rgb.empty() || rgb.width < 1 || rgb.height < 1) return {};
        pw = rgb.width;
        ph = rgb.height;
        plan.reset(new float[std::size_t(pw) * std::size_t(ph)]);
        filigraneParLignes(ph, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* src = rgb.row(y);
                float* dst = plan.get() + std::size_t(y) * pw;
                for (int x = 0; x < pw; ++x) dst[x] = src[3 * x];
            }
        });
    }
    // Only when neither side has to grow; if one does, the interpolation below handles both.
    if (pw >= ow && ph >= oh) {
        QImage alpha(pw, ph, QImage::Format_Grayscale16);
        if (alpha.isNull()) return {};
        filigraneParLignes(ph, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* src = plan.get() + std::size_t(y) * pw;
                auto* dst = reinterpret_cast<quint16*>(alpha.scanLine(y));
                for (int x = 0; x < pw; ++x) dst[x] = filigraneSeize(src[x]);
            }
        });
        // A reduction averages the areas each output pixel covers.
        if (pw != ow || ph != oh) alpha = alpha.scaled(ow, oh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return alpha;
    }
    // An enlargement (a very large output) interpolates linearly between pixel
    // centres, in parallel: Qt's smooth scaling takes about as long as the
    // whole export step on 24 MP.
    QImage alpha(ow, oh, QImage::Format_Grayscale16);
    if (alpha.isNull()) return {};
    struct Colonne {
        int x0, x1;
        float f;
    };
    const auto positions = [](int n, int source) {
        std::vector<Colonne> c(static_cast<std::size_t>(n));
        const double pas = double(source) / double(n);
        for (int i = 0; i < n; ++i) {
            // Aligns pixel centres. From 2 source pixels to 4, the positions are -0.25, 0.25, 0.75
            // and 1.25; clamping brings the outer two to 0 and 1, so the edges repeat instead of
            // reading outside the plane.
            const double v = std::clamp((i + 0.5) * pas - 0.5, 0.0, double(source - 1));
            const int a = static_cast<int>(v);
            c[std::size_t(i)] = {a, std::min(a + 1, source - 1), float(v - a)};
        }
        return c;
    };
    const std::vector<Colonne> colonnes = positions(ow, pw), rangees = positions(oh, ph);
    filigraneParLignes(oh, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // For rows, x0 and x1 are the two source rows to mix and f the share of the second.
            const Colonne& r = rangees[std::size_t(y)];
            const float* a = plan.get() + std::size_t(r.x0) * pw;
            const float* b = plan.get() + std::size_t(r.x1) * pw;
            auto* dst = reinterpret_cast<quint16*>(alpha.scanLine(y));
            for (int x = 0; x < ow; ++x) {
                const Colonne& c = colonnes[std::size_t(x)];
                const float haut = a[c.x0] + c.f * (a[c.x1] - a[c.x0]);
                const float bas = b[c.x0] + c.f * (b[c.x1] - b[c.x0]);
                dst[x] = filigraneSeize(haut + r.f * (bas - haut));
            }
        }
    });
    return alpha;
}

// Aims for a long side of twice the output's, at most 4096, or 1024 for outputs under 512, and
// never enlarges sw x sh. For 6000 x 4000 and an output of 1500 x 1000 the target is 3000, giving
// 3000 x 2000.
void detail::tailleEchantillonnageSujet(int sw, int sh, int ow, int oh, int& width, int& height) {
    const int l = std::max(ow, oh);
    const double cible = l < 512 ? 1024.0 : std::min(2.0 * l, 4096.0);
    const double s = std::min(cible / std::max({sw, sh, 1}), 1.0);
    width = std::max(1, static_cast<int>(std::lround(s * sw)));
    height = std::max(1, static_cast<int>(std::lround(s * sh)));
}

// Formats are listed by name, so one added to the enum counts as without alpha until it is named
// here.
bool formatPorteAlpha(ExportSettings::Format format) {
    return format == ExportSettings::Tiff || format == ExportSettings::Png || format == ExportSettings::WebP;
}

}  // namespace vantorel::exporter

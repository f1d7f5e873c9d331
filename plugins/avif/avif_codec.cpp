/*
 * Decodes and encodes AVIF with libavif on behalf of a Qt handler, and exports the table through
 * which the plug-in reaches it. Reading keeps its state: the device's bytes and a parsed decoder
 * stay for later reads and size questions. Writing builds its libavif objects anew each time and
 * frees them before returning. Colour spaces are carried as tags in both directions, without
 * converting pixels from one to another.
 */
#include "plugins/avif/avif_codec.h"

#include <avif/avif.h>

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QThread>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel::avifbridge {

namespace {

// libavif 0.11 has no quality setting: the encoder runs at this speed, one
// thread per core, one quantizer for colour and alpha.
constexpr int kVitesseEncodeur = 6;
constexpr int kQualiteParDefaut = 75;
const char kCleXmp[] = "XML:com.adobe.xmp";  // the text key of Qt's XMP

// At least one thread, whatever Qt reports.
int avifFilsDisponibles() { return std::max(1, QThread::idealThreadCount()); }

// The colour space of a decoded file: its ICC profile, else the common CICP
// triplets that Qt names.
QColorSpace avifEspaceLu(const avifImage* image) {
    // A profile in the file takes precedence. If Qt cannot use it, the image stays untagged,
    // without a fallback to the triplets below.
    if (image->icc.size > 0) {
        const QColorSpace cs = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(image->icc.data), qsizetype(image->icc.size)));
        return cs.isValid() ? cs : QColorSpace();
    }
    const bool srgbTransfert = image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    if (image->colorPrimaries == AVIF_COLOR_PRIMARIES_BT709 && srgbTransfert) return QColorSpace(QColorSpace::SRgb);
    if (image->colorPrimaries == AVIF_COLOR_PRIMARIES_BT709 &&
        image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_LINEAR)
        return QColorSpace(QColorSpace::SRgbLinear);
    if (image->colorPrimaries == AVIF_COLOR_PRIMARIES_SMPTE432 && srgbTransfert)
        return QColorSpace(QColorSpace::DisplayP3);
    return {};
}

// The XMP packet is kept only when it is well-formed XML.
bool avifXmpLisible(const QByteArray& xmp) {
    // The parser must run to the end, since an error can come as late as a missing last closing
    // tag.
    QXmlStreamReader lecteur(xmp);
    while (!lecteur.atEnd()) lecteur.readNext();
    return !lecteur.hasError();
}

}  // namespace

// Serves one handler, which it does not own. The device is asked from the handler when needed.
class CodecAvifLibavif final : public CodecAvif {
public:
    explicit CodecAvifLibavif(QImageIOHandler* g) : gestionnaire(g) {}
    ~CodecAvifLibavif() override {
        // The destructor's body runs before the members go, so the decoder is gone before the
        // bytes it points into.
        if (decodeur != nullptr) avifDecoderDestroy(decodeur);
    }
    CodecAvifLibavif(const CodecAvifLibavif&) = delete;
    CodecAvifLibavif& operator=(const CodecAvifLibavif&) = delete;

    // The device's bytes (peeked when it has some available, else read),
    // parsed once; later reads decode the same bytes again.
    bool preparer() {
        // A failed attempt leaves this null, so the next call starts again from the device.
        if (decodeur != nullptr) return true;
        QIODevice* d = gestionnaire != nullptr ? gestionnaire->device() : nullptr;
        if (d == nullptr) return false;
        const qint64 n = d->bytesAvailable();
        // peek() leaves the device where it was. A device that announces nothing is read to its
        // end instead.
        donnees = n >= 1 ? d->peek(n) : d->readAll();
        if (donnees.isEmpty()) return false;
        avifDecoder* dec = avifDecoderCreate();
        if (dec == nullptr) return false;
        dec->maxThreads = avifFilsDisponibles();
        // libavif keeps the pointer without copying, so `donnees` must stay unchanged as long as
        // the decoder lives.
        if (avifDecoderSetIOMemory(dec, reinterpret_cast<const uint8_t*>(donnees.constData()),
                                   std::size_t(donnees.size())) != AVIF_RESULT_OK ||
            avifDecoderParse(dec) != AVIF_RESULT_OK) {
            avifDecoderDestroy(dec);
            return false;
        }
        // Stored only after a successful parse: non-null means that the header's size can be used.
        decodeur = dec;
        return true;
    }

    bool lire(QImage* sortie) override {
        if (sortie == nullptr || !preparer()) return false;
        // Asks for image 0 by number, so a repeated read gives the same image again, and a
        // sequence gives its first one.
        if (avifDecoderNthImage(decodeur, 0) != AVIF_RESULT_OK) return false;
        const avifImage* image = decodeur->image;
        if (image == nullptr || image->width == 0 || image->height == 0) return false;
        QImage resultat;
        // Within Qt's allocation limit (QImageReader::allocationLimit).
        if (!QImageIOHandler::allocateImage(QSize(int(image->width), int(image->height)),
                                            QImage::Format_RGBA8888_Premultiplied, &resultat))
            return false;
        // Describes the QImage's own memory, so libavif writes straight into it. Channel order,
        // depth and premultiplication must agree with the format allocated above, or the colours
        // come out wrong.
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.depth = 8;
        rgb.alphaPremultiplied = AVIF_TRUE;
        rgb.pixels = resultat.bits();
        rgb.rowBytes = uint32_t(resultat.bytesPerLine());
        if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) return false;
        const QColorSpace espace = avifEspaceLu(image);
        // Attaches the colour space to the pixels without altering them.
        if (espace.isValid()) resultat.setColorSpace(espace);
        *sortie = std::move(resultat);
        return true;
    }

    bool ecrire(const QImage& image, int qualiteDemandee) override {
        QIODevice* d = gestionnaire != nullptr ? gestionnaire->device() : nullptr;
        if (d == nullptr || image.isNull()) return false;

        // The pixels as they are, in a layout libavif reads; others are converted once.
        QImage source = image;
        avifRGBFormat disposition = AVIF_RGB_FORMAT_RGBA;
        bool premultiplie = false, ignorerAlpha = false;
        // Each case says how the bytes lie in memory and what the fourth one means: alpha,
        // premultiplied alpha or filler.
        switch (image.format()) {
            case QImage::Format_RGB888: disposition = AVIF_RGB_FORMAT_RGB; break;
            case QImage::Format_RGBA8888: break;
            case QImage::Format_RGBA8888_Premultiplied: premultiplie = true; break;
            case QImage::Format_RGBX8888: ignorerAlpha = true; break;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            // Qt keeps these pixels as 32-bit words: 0xFF112233 lies in little-endian memory as 33
            // 22 11 FF, hence BGRA. On a big-endian machine these formats take the conversion
            // below.
            case QImage::Format_ARGB32: disposition = AVIF_RGB_FORMAT_BGRA; break;
            case QImage::Format_ARGB32_Premultiplied:
                disposition = AVIF_RGB_FORMAT_BGRA;
                premultiplie = true;
                break;
            case QImage::Format_RGB32:
                disposition = AVIF_RGB_FORMAT_BGRA;
                ignorerAlpha = true;
                break;
#endif
            default:
                // A 16-bit image with alpha becomes RGBA8888, a grey one RGB888.
                if (image.hasAlphaChannel()) {
                    source = image.convertToFormat(QImage::Format_RGBA8888);
                } else {
                    source = image.convertToFormat(QImage::Format_RGB888);
                    disposition = AVIF_RGB_FORMAT_RGB;
                }
                break;
        }
        // A conversion that runs out of memory gives a null image.
        if (source.isNull()) return false;
        // Worked out after the switch, because the conversion can change the layout.
        const bool alpha = disposition != AVIF_RGB_FORMAT_RGB && !ignorerAlpha;

        avifImage* sortie = avifImageCreate(uint32_t(source.width()), uint32_t(source.height()), 8,
                                            AVIF_PIXEL_FORMAT_YUV444);
        if (sortie == nullptr) return false;
        avifEncoder* encodeur = nullptr;
        avifRWData fichier = AVIF_DATA_EMPTY;
        bool ok = false;
        // Runs once; a break jumps to the common release below with `ok` still false.
        do {
            // Range and matrix come before avifImageRGBToYUV(), which computes with them.
            sortie->yuvRange = AVIF_RANGE_FULL;
            sortie->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
            // The image's profile tags the pixels, which are never converted; sRGB without one.
            const QColorSpace espace = image.colorSpace();
            const QByteArray profil = espace.isValid() ? espace.iccProfile() : QByteArray();
            if (!profil.isEmpty()) {
                avifImageSetProfileICC(sortie, reinterpret_cast<const uint8_t*>(profil.constData()),
                                       std::size_t(profil.size()));
                // With a profile embedded the triplet is left unspecified, so the file does not
                // describe its colours twice.
                sortie->colorPrimaries = AVIF_COLOR_PRIMARIES_UNSPECIFIED;
                sortie->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
            } else {
                sortie->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
                sortie->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
            }
            avifRGBImage rgb;
            avifRGBImageSetDefaults(&rgb, sortie);
            rgb.format = disposition;
            rgb.depth = 8;
            // Without this, the filler byte of an RGB32 or RGBX8888 pixel would be taken for
            // transparency.
            rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
            rgb.alphaPremultiplied = premultiplie ? AVIF_TRUE : AVIF_FALSE;
            // The cast only satisfies the field's type; the conversion to YUV reads these pixels
            // and does not write them.
            rgb.pixels = const_cast<uint8_t*>(source.constBits());
            rgb.rowBytes = uint32_t(source.bytesPerLine());
            if (avifImageRGBToYUV(sortie, &rgb) != AVIF_RESULT_OK) break;

            const QByteArray xmp = image.text(QLatin1String(kCleXmp)).toUtf8();
            // A malformed packet is left out, and the image is still written.
            if (!xmp.isEmpty() && avifXmpLisible(xmp))
                avifImageSetMetadataXMP(sortie, reinterpret_cast<const uint8_t*>(xmp.constData()), std::size_t(xmp.size()));

            encodeur = avifEncoderCreate();
            if (encodeur == nullptr) break;
            const int q = avifQuantificateurPourQualite(qualiteDemandee);
            encodeur->maxThreads = avifFilsDisponibles();
            encodeur->speed = kVitesseEncodeur;
            // Equal bounds pin the quantizer, so the encoder cannot choose another within a range.
            encodeur->minQuantizer = encodeur->maxQuantizer = q;
            encodeur->minQuantizerAlpha = encodeur->maxQuantizerAlpha = q;
            if (avifEncoderWrite(encodeur, sortie, &fichier) != AVIF_RESULT_OK) break;
            // A device that takes fewer bytes than offered makes the write fail.
            ok = d->write(reinterpret_cast<const char*>(fichier.data), qint64(fichier.size)) == qint64(fichier.size);
        } while (false);
        // Reached on success and failure alike; freeing an avifRWData that is still empty does
        // nothing.
        avifRWDataFree(&fichier);
        if (encodeur != nullptr) avifEncoderDestroy(encodeur);
        avifImageDestroy(sortie);
        return ok;
    }

    // Needs the parse but no decoding; a later lire() continues with the same decoder.
    QSize taille() override {
        if (!preparer()) return {};
        return QSize(int(decodeur->image->width), int(decodeur->image->height));
    }

    QImageIOHandler* gestionnaire;
    QByteArray donnees;
    avifDecoder* decodeur = nullptr;  // parsed over `donnees`
};

namespace {

QImageIOPlugin::Capabilities avifCapacitesLibavif() {
    QImageIOPlugin::Capabilities c;
    // A null name means that no codec built into libavif can do this.
    if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE) != nullptr) c |= QImageIOPlugin::CanRead;
    if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE) != nullptr) c |= QImageIOPlugin::CanWrite;
    return c;
}

std::unique_ptr<CodecAvif> avifCreerLibavif(QImageIOHandler* gestionnaire) {
    return std::make_unique<CodecAvifLibavif>(gestionnaire);
}

// The plug-in compares the version and both pointers before using them. The table is static, so
// its address holds as long as the library stays loaded.
const ModuleAvif kModuleAvifLibavif{kVersionModuleAvif, &avifCapacitesLibavif, &avifCreerLibavif};

}  // namespace

}  // namespace vantorel::avifbridge

// The plug-in looks this name up as text, so it needs C linkage, which leaves it unmangled, and
// default visibility, which lets dlsym() find it.
extern "C" __attribute__((visibility("default"))) const vantorel::avifbridge::ModuleAvif* arl_module_avif() {
    return &vantorel::avifbridge::kModuleAvifLibavif;
}

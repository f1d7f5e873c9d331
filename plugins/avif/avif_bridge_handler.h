#pragma once
// One AVIF reader or writer on one device, for one thread at a time. Reads
// give one still image, 8-bit RGBA premultiplied, tagged with the file's
// colour profile; writes encode 8-bit 4:4:4 at the Quality option (1..100,
// 75 when unset) with the image's profile (sRGB when it has none) and its
// XMP text ("XML:com.adobe.xmp"). Failures are false results, never messages.
// The codec library (avif_codec.h) is opened by the first read, write or size.

#include <QImageIOHandler>

class QIODevice;

namespace vantorel::avifbridge {

class AvifBridgeHandler : public QImageIOHandler {
public:
    AvifBridgeHandler();
    ~AvifBridgeHandler() override;
    AvifBridgeHandler(const AvifBridgeHandler&) = delete;
    AvifBridgeHandler& operator=(const AvifBridgeHandler&) = delete;

    bool canRead() const override;
    bool read(QImage* image) override;
    bool write(const QImage& image) override;
    // Size (from the file's header, without decoding) and Quality (while set).
    QVariant option(ImageOption option) const override;
    // Quality only, kept as given: a negative value unsets it.
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // The header test: an ISO "ftyp" box whose major brand, or a compatible
    // brand within the box and the first 64 bytes, is "avif" or "avis".
    // Only peeks: the device does not move.
    static bool canRead(QIODevice* device);

    // libavif's quantizer (0 best .. 63) for a quality, clamped to 1..100 first.
    static int quantificateurPourQualite(int qualite);

    class Impl;

private:
    Impl* impl_;
};

}  // namespace vantorel::avifbridge

#pragma once
// Qt image-format plug-in for AVIF (key "avif", type "image/avif"): Qt's
// loader finds it in an "imageformats" folder of its library paths and
// owns the one plug-in object; QImageReader and QImageWriter then read and
// write AVIF through libavif, in the codec library that the plug-in opens
// at first use (avif_codec.h). The program never links it.

#include <QImageIOPlugin>

namespace vantorel::avifbridge {

class AvifBridgePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "avifbridge.json")

public:
    // What libavif offers here, found once per process: CanRead when a
    // decoder is built in, CanWrite when an encoder is; nothing without the
    // codec library.
    static Capabilities capacitesPlateforme();

    // For the format "avif" (exactly), what the platform offers; for an
    // empty format, what this open device allows (reading only after the
    // header test); nothing for any other format.
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    // A handler on `device` whose format is "avif"; the caller owns it.
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace vantorel::avifbridge

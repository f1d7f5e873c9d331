/*
 * Recognises PNG data by its eight-byte signature and decodes it with a QImageReader fixed on
 * "png", all under the plug-in key "arlpng". capabilities() filters on that key, create() binds a
 * handler to the device, and read() checks the signature again before decoding.
 */
#include "plugins/peintes/images_peintes_plugin.h"

#include <QImage>
#include <QImageReader>
#include <QIODevice>

namespace vantorel::imagespeintes {

bool GestionnaireImagePeinte::canRead(QIODevice* device) {
    return device != nullptr && device->peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8);
}

bool GestionnaireImagePeinte::canRead() const {
    if (!canRead(device())) return false;
    setFormat("arlpng");
    return true;
}

bool GestionnaireImagePeinte::read(QImage* image) {
    if (!canRead(device())) return false;
    // The format named and no detection: Qt's PNG reader, no plug-in asked.
    QImageReader lecteur(device(), "png");
    // With detection left on, the reader could go on to probe the other image plug-ins.
    lecteur.setAutoDetectImageFormat(false);
    lecteur.setDecideFormatFromContent(false);
    QImage lue = lecteur.read();
    // The caller's image is replaced only after a successful decode.
    if (lue.isNull()) return false;
    *image = std::move(lue);
    return true;
}

QImageIOPlugin::Capabilities ImagesPeintesPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    if (format != "arlpng") return {};
    // Without a device, or with a closed one, the key alone decides.
    if (device != nullptr && device->isOpen() && !device->isReadable()) return {};
    return CanRead;
}

QImageIOHandler* ImagesPeintesPlugin::create(QIODevice* device, const QByteArray& /*format*/) const {
    auto* gestionnaire = new GestionnaireImagePeinte;
    gestionnaire->setDevice(device);
    gestionnaire->setFormat("arlpng");
    return gestionnaire;
}

}  // namespace vantorel::imagespeintes

#include "moc_images_peintes_plugin.cpp"

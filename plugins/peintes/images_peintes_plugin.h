#pragma once
// Qt image-format plug-in for the interface's painted images: PNG data under
// the suffix ".arlpng" (key "arlpng"), read only, through Qt's own PNG reader.
// A file whose suffix is a plug-in's key goes to that plug-in alone, so the
// style sheets' images load this one plug-in instead of every one of the
// system's. The program never links it.

#include <QImageIOHandler>
#include <QImageIOPlugin>

namespace vantorel::imagespeintes {

class GestionnaireImagePeinte : public QImageIOHandler {
public:
    // A PNG signature at the device's position (nothing is consumed).
    static bool canRead(QIODevice* device);
    bool canRead() const override;
    bool read(QImage* image) override;
};

class ImagesPeintesPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "images_peintes.json")

public:
    // CanRead for the format "arlpng" (exactly); nothing for any other, nor
    // for an empty format: other PNG files keep Qt's own way.
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace vantorel::imagespeintes

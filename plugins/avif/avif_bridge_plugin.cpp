#include "plugins/avif/avif_bridge_plugin.h"

#include <avif/avif.h>

#include "plugins/avif/avif_bridge_handler.h"

namespace vantorel::avifbridge {

QImageIOPlugin::Capabilities AvifBridgePlugin::capacitesPlateforme() {
    static const Capabilities capacites = [] {
        Capabilities c;
        if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_DECODE) != nullptr) c |= CanRead;
        if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE) != nullptr) c |= CanWrite;
        return c;
    }();
    return capacites;
}

QImageIOPlugin::Capabilities AvifBridgePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    const Capabilities plateforme = capacitesPlateforme();
    if (!plateforme) return {};
    if (format == "avif") return plateforme;
    if (!format.isEmpty()) return {};
    if (device == nullptr || !device->isOpen()) return {};
    Capabilities c;
    if ((plateforme & CanRead) && device->isReadable() && AvifBridgeHandler::canRead(device)) c |= CanRead;
    if ((plateforme & CanWrite) && device->isWritable()) c |= CanWrite;
    return c;
}

QImageIOHandler* AvifBridgePlugin::create(QIODevice* device, const QByteArray& /*format*/) const {
    auto* gestionnaire = new AvifBridgeHandler;
    gestionnaire->setDevice(device);
    gestionnaire->setFormat("avif");
    return gestionnaire;
}

}  // namespace vantorel::avifbridge

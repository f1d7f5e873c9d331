/*
 * Connects Qt's image reading and writing to a codec that is fetched on demand. The header test
 * works on peeked bytes alone and needs no codec, while read, write and size go through
 * Impl::codec() and fail quietly when it gives null. The quality waits in Impl until a write uses
 * it.
 */
#include "plugins/avif/avif_bridge_handler.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <algorithm>
#include <memory>

#include "plugins/avif/avif_codec.h"

namespace vantorel::avifbridge {

namespace {

constexpr int kQualiteParDefaut = 75;

}  // namespace

// The codec is made at the first read, write or size asked.
class AvifBridgeHandler::Impl {
public:
    explicit Impl(AvifBridgeHandler* g) : gestionnaire(g) {}

    // Null when the module cannot be had. The codec receives the handler rather than its device,
    // so it finds whichever device is set when it works.
    CodecAvif* codec() {
        if (!codec_) {
            const ModuleAvif* module = moduleAvif();
            if (module == nullptr) return nullptr;
            codec_ = module->creer(gestionnaire);
        }
        return codec_.get();
    }

    AvifBridgeHandler* gestionnaire;
    int qualite = -1;  // unset

private:
    std::unique_ptr<CodecAvif> codec_;
};

AvifBridgeHandler::AvifBridgeHandler() : impl_(new Impl(this)) {}

AvifBridgeHandler::~AvifBridgeHandler() { delete impl_; }

int AvifBridgeHandler::quantificateurPourQualite(int qualite) { return avifQuantificateurPourQualite(qualite); }

bool AvifBridgeHandler::canRead(QIODevice* device) {
    if (device == nullptr) return false;
    const QByteArray e = device->peek(64);
    // Twelve bytes hold the box size, "ftyp" and the major brand, four each.
    if (e.size() < 12 || e.mid(4, 4) != "ftyp") return false;
    const QByteArray majeure = e.mid(8, 4);
    if (majeure == "avif" || majeure == "avis") return true;
    // The box size is big-endian.
    const int32_t taille = int32_t(uint32_t(uint8_t(e[0])) << 24 | uint32_t(uint8_t(e[1])) << 16 |
                                   uint32_t(uint8_t(e[2])) << 8 | uint32_t(uint8_t(e[3])));
    // A size of 0 means that the box runs to the end of the file. A size of 32 with 64 bytes
    // peeked ends the search at 32, so brands are read at 16, 20, 24 and 28.
    const qsizetype limite = taille == 0 ? e.size() : std::min<qsizetype>(taille, e.size());
    // Bytes 12 to 15 are the minor version, not a brand.
    for (qsizetype i = 16; i + 4 <= limite; i += 4) {
        const QByteArray marque = e.mid(i, 4);
        if (marque == "avif" || marque == "avis") return true;
    }
    return false;
}

bool AvifBridgeHandler::canRead() const {
    if (!canRead(device())) return false;
    setFormat("avif");
    return true;
}

bool AvifBridgeHandler::read(QImage* image) {
    CodecAvif* c = impl_->codec();
    return c != nullptr && c->lire(image);
}

bool AvifBridgeHandler::write(const QImage& image) {
    CodecAvif* c = impl_->codec();
    return c != nullptr && c->ecrire(image, impl_->qualite < 0 ? kQualiteParDefaut : impl_->qualite);
}

QVariant AvifBridgeHandler::option(ImageOption option) const {
    if (option == Size) {
        CodecAvif* c = impl_->codec();
        const QSize taille = c != nullptr ? c->taille() : QSize();
        // An empty variant tells Qt that the size is unknown.
        if (!taille.isValid()) return {};
        return taille;
    }
    if (option == Quality && impl_->qualite >= 0) return impl_->qualite;
    return {};
}

void AvifBridgeHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == Quality) impl_->qualite = value.toInt();
}

bool AvifBridgeHandler::supportsOption(ImageOption option) const { return option == Size || option == Quality; }

}  // namespace vantorel::avifbridge

// PNG structure check and the decoders of the two PNG resource kinds: Hald
// colour tables (through Qt's PNG reader) and grey depth maps.

#include <cmath>
#include <cstring>

#include <zlib.h>

#include <QByteArray>
#include <QImage>

#include "catalog/resources/resource_files.h"

namespace vantorel::resources {

namespace {

constexpr const char* kPngStructure = "Structure ou CRC PNG invalide";

uint32_t pngBe32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool pngFail(std::string* error, const char* message) {
    if (error) *error = diagnostic(message);
    return false;
}

}  // namespace

bool inspectPng(const std::string& bytes, PngInfo* info, std::string* error) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 33 || std::memcmp(data, signature, 8) != 0) return pngFail(error, kPngStructure);

    PngInfo header;
    bool first = true;
    bool sawIdat = false;
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12) return pngFail(error, kPngStructure);
        const uint32_t length = pngBe32(data + at);
        if (length > size - at - 12) return pngFail(error, kPngStructure);
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        // CRC over type and data; zlib's crc32 is the PNG chunk CRC.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
        if (crc != pngBe32(body + length)) return pngFail(error, kPngStructure);

        const bool isIhdr = std::memcmp(type, "IHDR", 4) == 0;
        if (first) {
            if (!isIhdr || length != 13) return pngFail(error, kPngStructure);
            header.width = pngBe32(body);
            header.height = pngBe32(body + 4);
            header.bitDepth = body[8];
            header.colorType = body[9];
            if (header.width < 1 || header.width > 4096 || header.height < 1 || header.height > 4096 ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return pngFail(error, kPngStructure);
            first = false;
        } else if (isIhdr) {
            return pngFail(error, kPngStructure);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawIdat = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawIdat || length != 0 || at + 12 != size) return pngFail(error, kPngStructure);
            if (info) *info = header;
            return true;
        }
        at += 12 + std::size_t(length);
    }
    return pngFail(error, kPngStructure);
}

std::shared_ptr<const engine::Clut3D> decodeHald(const std::string& bytes, std::string* error) {
    PngInfo info;
    if (!inspectPng(bytes, &info, nullptr) || info.bitDepth != 8 ||
        (info.colorType != 0 && info.colorType != 2)) {
        pngFail(error, "CLUT Hald PNG invalide");
        return nullptr;
    }
    QImage image = QImage::fromData(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), "PNG");
    if (image.isNull() || image.width() != image.height() || image.width() > 4096) {
        pngFail(error, "CLUT Hald PNG invalide");
        return nullptr;
    }
    const int width = image.width();
    const int level = int(std::lround(std::cbrt(double(width))));
    if (level < 2 || level * level * level != width) {
        pngFail(error, "Niveau Hald PNG invalide");
        return nullptr;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) {
        pngFail(error, "CLUT Hald PNG invalide");
        return nullptr;
    }

    auto table = std::make_shared<engine::Clut3D>();
    table->size = uint32_t(level) * uint32_t(level);
    const std::size_t rowBytes = std::size_t(width) * 3;
    table->values.resize(rowBytes * std::size_t(width));
    constexpr float inv255 = 1.0f / 255.0f;  // the float nearest 1/255
    float* out = table->values.data();
    for (int y = 0; y < width; ++y) {
        const uchar* row = image.constScanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i) *out++ = float(row[i]) * inv255;
    }
    return table;
}

std::shared_ptr<const engine::ops::CarteFlou> decodeDepth(const std::string& bytes, std::string* error) {
    PngInfo info;
    if (!inspectPng(bytes, &info, nullptr) || info.colorType != 0 ||
        (info.bitDepth != 8 && info.bitDepth != 16)) {
        pngFail(error, "Carte de profondeur PNG invalide");
        return nullptr;
    }
    ai::CarteProfondeur map;
    std::string readerMessage;
    if (!ai::lireCarteProfondeurPngOctets(bytes, &map, &readerMessage)) {
        if (error) *error = diagnostic(readerMessage);
        return nullptr;
    }
    if (map.largeur <= 0 || map.hauteur <= 0 ||
        map.valeurs.size() != std::size_t(map.largeur) * std::size_t(map.hauteur))
        return nullptr;

    auto out = std::make_shared<engine::ops::CarteFlou>();
    out->largeur = map.largeur;
    out->hauteur = map.hauteur;
    out->mediane = ai::medianeProfondeur(map);
    out->empreinte = fnv64(bytes);
    out->profondeurs = std::move(map.valeurs);
    return out;
}

}  // namespace vantorel::resources

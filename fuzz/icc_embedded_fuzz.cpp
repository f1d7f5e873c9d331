// Exported files given back to the ICC reader and writer: JPEG segments,
// TIFF directories, PNG chunks (the profile inflated within its bound), WebP
// chunks and AVIF boxes. The first byte picks the format.

#include <cstdint>

#include "export/icc_embedding.h"
#include "export_seeds.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    // The format byte first, then the picture.
    const char* formats[] = {"jpeg", "tiff", "png", "webp"};
    for (char f = 0; f < 4; ++f) {
        QImage image = arl_fuzz::exportSeedImage(7, 4, f == 2);
        image.setColorSpace(QColorSpace::AdobeRgb);
        arl_fuzz::seed(std::string("fmt") + char('0' + f), std::string(1, f) +
                                                              arl_fuzz::exportSeedEncode(image, formats[int(f)], 80));
    }
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::exporter;
    if (size < 1) return 0;
    const auto format = static_cast<ExportSettings::Format>(data[0] % 5);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    detail::profilIccDepuisOctets(bytes, format);
    QByteArray rebuilt;
    QString error;
    const QByteArray profile("0123456789abcdef", 16);
    if (detail::incorporerProfilIccOctets(bytes, format, profile, &rebuilt, &error)) {
        // What was embedded reads back.
        if (detail::profilIccDepuisOctets(rebuilt, format) != profile) __builtin_trap();
    }
    OrdreOctets order{};
    uint32_t offset = 0, count = 0;
    lireEnteteTiff(bytes, &order, &offset, &count);
    boitesIsobmff(bytes, data[0] % 16, bytes.size() - data[0] % 7);
    return 0;
}

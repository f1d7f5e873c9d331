// HDR gain-map JPEG files given to the container reader (segment walk, MPF
// index in both byte orders, ISO 21496-1 metadata, both images decoded), and
// to the assembly as the primary image.

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>
#include <string>

#include "export/gain_map.h"
#include "export_seeds.h"
#include "fuzz_support.h"

namespace {

QByteArray carteSemence() {
    QImage g(6, 4, QImage::Format_Grayscale8);
    g.fill(100);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter(&tampon, "jpeg").write(g);
    return octets;
}

}  // namespace

ARL_FUZZ_SEEDS({
    const QByteArray carte = carteSemence();
    for (bool baseHdr : {false, true}) {
        const std::string primaire = arl_fuzz::exportSeedEncode(arl_fuzz::exportSeedImage(9, 5, false), "jpeg", 80);
        QByteArray conteneur;
        vantorel::exporter::gainmap::Metadonnees m{-0.5f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, baseHdr};
        if (vantorel::exporter::gainmap::assemblerConteneur(QByteArray::fromStdString(primaire), carte, m, &conteneur,
                                                            nullptr))
            arl_fuzz::seed(std::string("conteneur_") + (baseHdr ? "hdr" : "sdr"), conteneur.toStdString());
        arl_fuzz::seed("primaire", primaire);
    }
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::exporter;
    const QByteArray octets = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    gainmap::InfoConteneur info;
    QString erreur;
    if (gainmap::analyserConteneur(octets, &info, &erreur)) {
        if (info.positionGainMap <= 0 || info.positionGainMap + info.tailleGainMap > qint64(size)) __builtin_trap();
    }
    static const QByteArray carte = carteSemence();
    QByteArray conteneur;
    if (gainmap::assemblerConteneur(octets, carte, gainmap::Metadonnees{}, &conteneur, &erreur)) {
        // What was assembled has its index where the reader looks for it.
        gainmap::analyserConteneur(conteneur, &info, &erreur);
        if (!info.indexMpf || !info.repertoireXmp) __builtin_trap();
    }
    return 0;
}

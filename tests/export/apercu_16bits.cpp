// Renders a RAW file through the 16-bit render and the 8-bit render and
// writes both as PNG files, to look at side by side:
//   arl_apercu_16bits [file.dng] [output folder]
// (default: colorchart.dng of the test material, the current folder).

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <string>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/render.h"
#include "export/high_depth.h"

// Decodes a RAW file once and hands the same source and settings to both renders, so the two PNG
// files differ by the render path alone. A failed decode, render or save ends with exit code 1;
// success prints the two paths.
int main(int argc, char** argv) {
    using namespace vantorel;
    const std::string fichier = argc > 1 ? argv[1] : std::string(ARL_TESTDATA_DIR) + "/raw/colorchart.dng";
    const QDir dossier(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath());
    DecodeOptions options;
    options.halfSize = false;
    options.useCameraWb = true;
    options.demosaic = DecodeOptions::Menon;
    options.primaries = DecodeOptions::SRGB;
    std::string erreur;
    const auto source = RawDecoder::decode(fichier, options, &erreur);
    if (!source) {
        std::fprintf(stderr, "%s : %s\n", fichier.c_str(), erreur.c_str());
        return 1;
    }
    engine::DevelopParams reglages;
    reglages.renderVersion = 2;
    const auto seize = exporter::renderHighDepth(*source, reglages, nullptr, 0, engine::PrimairesSortie::Srgb, true,
                                                 nullptr, nullptr);
    const auto huit = engine::render(*source, reglages, nullptr, 0, engine::PrimairesSortie::Srgb, true, nullptr,
                                     nullptr);
    // A failed render is recognised by its empty buffer. Both messages are printed in a row, so
    // whichever side failed is named.
    if (seize.samples.empty() || huit.rgb.empty()) {
        std::fprintf(stderr, "rendu impossible : %s%s\n", seize.error.c_str(), huit.error.c_str());
        return 1;
    }
    // This format takes four 16-bit values per pixel against three in `samples`: pixel 2 of a row
    // goes from offsets 6 to 8 into 8 to 10, and the unused fourth value is set to 65535, which Qt
    // expects there.
    QImage image16(seize.width, seize.height, QImage::Format_RGBX64);
    for (int y = 0; y < seize.height; ++y) {
        auto* ligne = reinterpret_cast<quint16*>(image16.scanLine(y));
        for (int x = 0; x < seize.width; ++x) {
            for (int c = 0; c < 3; ++c) ligne[4 * x + c] = seize.samples[(std::size_t(y) * seize.width + x) * 3 + c];
            ligne[4 * x + 3] = 65535;
        }
    }
    // The row length is given because the rows are packed, while Qt would assume rows aligned to
    // four bytes: a width of 5 takes 15 bytes, not 16. `copy` detaches the picture from the
    // render's buffer.
    const QImage image8 =
        QImage(huit.rgb.data(), huit.width, huit.height, huit.width * 3, QImage::Format_RGB888).copy();
    const QString base = QFileInfo(QString::fromStdString(fichier)).completeBaseName();
    const QString chemin16 = dossier.filePath(base + QStringLiteral("-16bits.png"));
    const QString chemin8 = dossier.filePath(base + QStringLiteral("-8bits.png"));
    if (!image16.save(chemin16, "PNG") || !image8.save(chemin8, "PNG")) {
        std::fprintf(stderr, "ecriture impossible dans %s\n", qPrintable(dossier.path()));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(chemin16), qPrintable(chemin8));
    return 0;
}

/*
 * Runs a RAW file through metadata reading, decoding and optional PNG writing, and turns the
 * outcome into an exit code. The short runSelfTest forwards to the one taking streams, which does
 * the work in that order. Progress goes to the first stream, while a failed decode or PNG write
 * goes to the second and ends the run with 1. Every line passes through selfTestPrintf, which
 * flushes it at once, so the steps already done stay visible if a later one stops the program.
 */
#include "app/self_test.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string>

#include "ai/runtime/session.h"
#include "app/startup.h"
#include "engine/proxy/develop_loading.h"
#include "engine/decode/png_writer.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/display_srgb.h"

namespace vantorel::demarrage {

namespace {

// Declared apart from its definition to carry the attribute: the compiler checks the arguments
// from the third on against the format in second place.
void selfTestPrintf(std::ostream& flux, const char* format, ...) __attribute__((format(printf, 2, 3)));

void selfTestPrintf(std::ostream& flux, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copie;
    // The measuring pass consumes its argument list, so it works on a copy and leaves the first
    // list for the real formatting.
    va_copy(copie, args);
    const int n = std::vsnprintf(nullptr, 0, format, copie);
    va_end(copie);
    if (n > 0) {
        // One byte more than the text, for the terminating zero that vsnprintf writes, cut off
        // again before output. "AUTOTEST OK" with its line feed measures 12: 13 bytes are reserved
        // and 12 are sent. A zero or negative measure prints nothing.
        std::string texte(size_t(n) + 1, '\0');
        std::vsnprintf(texte.data(), texte.size(), format, args);
        texte.resize(size_t(n));
        flux << texte;
        flux.flush();
    }
    va_end(args);
}

}  // namespace

int runSelfTest(const QString& raw, const QString& png, bool pleineTaille) {
    return runSelfTest(raw, png, pleineTaille, std::cout, std::cerr);
}

int runSelfTest(const QString& raw, const QString& png, bool pleineTaille, std::ostream& out, std::ostream& err) {
    const QByteArray cheminLocal = raw.toLocal8Bit();
    selfTestPrintf(out, "%s autotest\nfichier : %s\n", kNomApplication, cheminLocal.constData());
    selfTestPrintf(out, "ia : ONNX Runtime %s%s\n", ai::versionOrt().c_str(),
                   ai::socleDisponible() ? ", processeur" : ", sans son API C : modeles absents");

    // The path used to open the file is encoded for the file system; the local 8-bit form above
    // serves the messages only.
    const std::string chemin = QFile::encodeName(raw).toStdString();
    // Unreadable metadata is reported but does not fail the test, which goes on to the decode.
    if (auto meta = RawDecoder::readMetadata(chemin, nullptr)) {
        selfTestPrintf(out, "boitier : %s %s\n", meta->make.c_str(), meta->model.c_str());
        selfTestPrintf(out, "objectif : %s\n", meta->lens.c_str());
        selfTestPrintf(out, "expo : ISO %.0f  f/%.1f  %.5fs  %.0fmm\n", double(meta->iso), double(meta->aperture),
                       double(meta->shutter), double(meta->focalLength));
        selfTestPrintf(out, "dimensions : %dx%d  orientation EXIF %d\n", meta->width, meta->height, meta->orientation);
        selfTestPrintf(out, "date : %s\n", meta->captureTime.c_str());
    } else {
        selfTestPrintf(out, "metadonnees illisibles\n");
    }

    // Started after the metadata, so the printed time covers the decode, including the second road
    // and its display conversion when taken.
    QElapsedTimer chrono;
    chrono.start();
    std::string erreur;
    // The road a develop takes: Menon (the develop default), which at full
    // size is the program's own Bayer road, then the display curve.
    DecodeOptions options;
    options.halfSize = !pleineTaille;
    options.useCameraWb = true;
    options.demosaic = DecodeOptions::Menon;
    options.primaries = DecodeOptions::SRGB;
    options.highlightRecovery = true;
    options.lateralCa = false;
    // The display bytes come straight from the own road's rows; a file it
    // declines takes LibRaw's road, whose AHD is Menon's fallback there.
    ImageRgb image;
    if (auto affichage = RawDecoder::decodeDisplay8(chemin, options)) image = std::move(*affichage);
    if (image.isNull()) {
        // Only a full-size request changes its demosaic here; a half-size one keeps the options as
        // set above.
        if (pleineTaille) options.demosaic = DecodeOptions::Ahd;
        // The only call given `erreur`, so the failure message below describes this second
        // attempt, not the first.
        if (auto lineaire = RawDecoder::decode(chemin, options, &erreur)) {
            image.rgb8 = engine::linearSrgbToDisplay8(*lineaire);
            image.width = lineaire->width;
            image.height = lineaire->height;
            image.bits = 8;
        }
    }
    if (image.isNull()) {
        selfTestPrintf(err, "ECHEC du decodage : %s\n", erreur.c_str());
        return 1;
    }
    selfTestPrintf(out, "decode %s en %lld ms -> %dx%d\n", pleineTaille ? "pleine taille" : "demi-taille",
                   static_cast<long long>(chrono.elapsed()), image.width, image.height);

    if (!png.isEmpty()) {
        // The density is per metre: 3780 x 0.0254 gives about 96 dots per inch.
        const std::vector<uint8_t> octets =
            engine::encodePng({.data = image.rgb8.data(), .width = image.width, .height = image.height},
                              {.dotsPerMeterX = 3780, .dotsPerMeterY = 3780, .iccProfile = {}, .iccName = {}});  // 96 dpi, as before
        QSaveFile fichier(png);  // written under a temporary name, then moved over the final one
        // The chain stops at the first failure: an empty encoding opens no file, and a short write
        // skips commit. Without commit, QSaveFile drops its temporary file and leaves a file
        // already at that path as it was.
        const bool ecrit = !octets.empty() && fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                           fichier.write(reinterpret_cast<const char*>(octets.data()), qint64(octets.size())) ==
                               qint64(octets.size()) &&
                           fichier.commit();
        const QByteArray pngLocal = png.toLocal8Bit();
        if (!ecrit) {
            selfTestPrintf(err, "ECHEC de l'ecriture PNG : %s\n", pngLocal.constData());
            return 1;
        }
        selfTestPrintf(out, "PNG ecrit : %s\n", pngLocal.constData());
    }
    selfTestPrintf(out, "AUTOTEST OK\n");
    return 0;
}

}  // namespace vantorel::demarrage

// The headless modes' hot paths:
// - the camera-rendering switch's dry run over a 10,000-photo catalogue
//   (target >= 1,000 photos/s; the placement is skipped, I/O-bound);
// - the check that no other process has the catalogue open, over every
//   descriptor of every process (target <= 50 ms);
// - the 16-bit PNG of a 3000 x 2000 render through Qt's writer (target
//   <= 1.2 x ImageMagick's convert of the same pixels at zlib level 6, run
//   beside it when installed).
// The files live in the temporary folder (TMPDIR).

#include <benchmark/benchmark.h>

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/poser_rendu_boitier.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace banc_modes_sans_fenetre {

namespace {

// Times three jobs that run without a window, each on files in a temporary folder that disappears
// with its benchmark. The dry run works on a catalogue filled and closed beforehand; the open-file
// check needs only an empty file. The two PNG benchmarks build their picture with the same
// fixed-seed generator, so Qt's writer and the external tool encode identical pixels. The photo
// count is shared by the catalogue's filling and the photos/s counter, which must agree.
constexpr int kSansFenetrePhotos = 10000;

// A closed catalogue of 10,000 photos, each an empty file with a RAW
// extension, at version 9.
struct CatalogueEssai {
    // Owns the folder on disk: the catalogue and its photos are deleted when the fixture is
    // destroyed, so it must outlive every use of chemin.
    QTemporaryDir dossier;
    std::string chemin;
    // Becomes true only at the very end of the constructor. A constructor that returns early
    // leaves it false, and the benchmark then skips instead of measuring a half-made catalogue.
    bool pret = false;

    CatalogueEssai() {
        chemin = QFile::encodeName(dossier.filePath("essai.vtcat")).toStdString();
        auto catalogue = vantorel::Catalog::open(chemin);
        if (!catalogue) return;
        vantorel::engine::DevelopParams p;
        p.renderVersion = 9;
        // Serialised once and shared, since every photo gets the same settings.
        const std::string texte = vantorel::engine::toJson(p);
        std::vector<vantorel::PhotoRecord> lot;
        for (int i = 0; i < kSansFenetrePhotos; ++i) {
            const std::string nom = "photo" + std::to_string(i) + ".dng";
            const std::string original = QFile::encodeName(dossier.filePath(QString::fromStdString(nom))).toStdString();
            std::ofstream(original).close();
            vantorel::PhotoRecord r;
            r.file_path = original;
            r.file_name = nom;
            r.ext = "dng";
            r.camera_model = "Modele";
            r.develop_params = texte;
            lot.push_back(r);
        }
        catalogue->addPhotosBatch(lot);
        // The records in lot carry no id, so the photos are listed again to get the ids that
        // setDevelopParams needs.
        for (const vantorel::PhotoRecord& r : catalogue->listPhotos(vantorel::PhotoFilter{}))
            catalogue->setDevelopParams(r.id, texte);
        // Lets go of the catalogue before the path is handed out, so the benchmark starts from a
        // closed file.
        catalogue.reset();
        pret = true;
    }
};

void BM_EssaiBascule10000(benchmark::State& state) {
    // Built outside the loop, so the 10,000 file creations are not timed. All iterations share
    // this catalogue, which works only as long as the dry run leaves it unchanged.
    const CatalogueEssai essai;
    if (!essai.pret) {
        state.SkipWithError("catalogue impossible");
        return;
    }
    const QString chemin = QString::fromStdString(essai.chemin);
    for (auto _ : state) {
        std::ostringstream out, err;
        if (vantorel::demarrage::runPoserRenduBoitier(chemin, true, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    // The library divides this total by the measured time: 4 iterations in 2 s give 40,000 / 2 =
    // 20,000 photos/s.
    state.counters["photos/s"] =
        benchmark::Counter(double(kSansFenetrePhotos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EssaiBascule10000)->Unit(benchmark::kMillisecond)->MinTime(2);

// The file is closed before the loop, so this process does not hold it open itself. The time
// depends on how many processes and descriptors the machine has at that moment, so compare figures
// from the same machine state.
void BM_ControleOuvertures(benchmark::State& state) {
    QTemporaryDir dossier;
    const std::string chemin = QFile::encodeName(dossier.filePath("c.vtcat")).toStdString();
    std::ofstream(chemin).close();
    for (auto _ : state) {
        std::ostringstream err;
        benchmark::DoNotOptimize(vantorel::demarrage::controlerOuverturesCatalogue(chemin, err));
    }
}
BENCHMARK(BM_ControleOuvertures)->Unit(benchmark::kMillisecond);

// Smooth gradients plus a little noise, so the compressor meets neither flat areas nor pure noise.
// The fixed seed makes each call return the same pixels.
QImage sansFenetreImage() {
    QImage image(3000, 2000, QImage::Format_RGBX64);
    uint32_t etat = 12345u;
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            etat = etat * 1664525u + 1013904223u;
            // Takes the top 8 bits, 0 to 255, because the low bits of such a generator repeat
            // after short periods.
            const int bruit = int(etat >> 24);
            // At x = 1500 red is 40000 * 1500 / 3000 = 20000 plus the noise. The products fit in
            // an int, and with these constants no channel reaches the 65535 limit; the min matters
            // only if the constants grow.
            ligne[4 * x] = uint16_t(std::min(65535, 40000 * x / 3000 + bruit));
            ligne[4 * x + 1] = uint16_t(std::min(65535, 30000 * y / 2000 + 10000 * x / 3000 + bruit));
            ligne[4 * x + 2] = uint16_t(std::min(65535, 50000 - 20000 * y / 2000 + bruit));
            // The format has four 16-bit values per pixel, and the fourth, unused one is to be
            // kept at its maximum.
            ligne[4 * x + 3] = 65535;
        }
    }
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

void BM_Png16QImageWriter(benchmark::State& state) {
    const QImage image = sansFenetreImage();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("o.png");
    for (auto _ : state) {
        QImageWriter writer(chemin, "png");
        if (!writer.write(image)) {
            state.SkipWithError("ecriture impossible");
            return;
        }
    }
}
BENCHMARK(BM_Png16QImageWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same pixels as a 16-bit PPM, written as PNG by convert.
void BM_Png16Convert(benchmark::State& state) {
    // Asks the shell whether the tool exists, before the picture is built, so a machine without it
    // reports a skip.
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("convert absent (paquet imagemagick)");
        return;
    }
    const QImage image = sansFenetreImage();
    QTemporaryDir dossier;
    const std::string ppm = QFile::encodeName(dossier.filePath("i.ppm")).toStdString();
    {
        // The braces around this stream close it, and so flush it, before the command reads the
        // file.
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n3000 2000\n65535\n";
        for (int y = 0; y < image.height(); ++y) {
            const auto* ligne = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    // PPM stores samples above 255 as two bytes, high byte first, whatever the
                    // machine's order: 40000 is 0x9C40 and goes out as 9C then 40. The fourth
                    // value of each pixel is left out, as PPM has three channels.
                    const uint16_t v = ligne[4 * x + c];
                    f.put(char(v >> 8)).put(char(v & 0xFF));
                }
        }
    }
    const std::string commande = "convert '" + ppm + "' -define png:compression-level=6 '" + ppm + ".png'";
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        if (std::system(commande.c_str()) != 0) {
            state.SkipWithError("convert en echec");
            return;
        }
        // With manual timing this call supplies the iteration's time, so each completed pass must
        // make it.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
}
// Manual wall time is used because the work is done in a child process, whose CPU time is not
// counted in this one.
BENCHMARK(BM_Png16Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_modes_sans_fenetre

// The duplicate search's hot paths beside their peers: the grouping of
// 100,000 hashes (multi-index against the scan of every pair), the global
// sharpness of a 24 MP picture against ImageMagick's Laplacian on the same
// file, the focus heat map at 2560 × 1440, and the hashing of 200 JPEG photos
// of a catalogue against vipsthumbnail -s 64 over the same files. A peer
// that is not installed skips its line. Times are wall-clock (Qt's smooth
// scaling may use several threads): run pinned, taskset -c 0,1.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "auto/duplicate_finder.h"
#include "auto/duplicate_groups.h"
#include "auto/imganalysis.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_doublons {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

// Scratch files of the run, under /dev/shm when it can.
QTemporaryDir& doublonsDossier() {
    // Created on the first call and kept until the static is destroyed at process exit, which
    // removes the folder with all it holds. The PNG, the links, the catalogue and the thumbnails
    // share it, so their names must stay distinct.
    static QTemporaryDir d(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/arl-doublons-XXXXXX")
                                                      : QDir::tempPath() + "/arl-doublons-XXXXXX");
    return d;
}

std::vector<PhashEntry> doublonsHashes(int n) {
    // The fixed seed gives the same hashes in each run, so times can be compared. Uniform 64-bit
    // values differ in 32 bits on average, so near pairs are rare at a low threshold.
    std::mt19937_64 alea(7);
    std::vector<PhashEntry> e(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        e[std::size_t(i)].id = i + 1;
        e[std::size_t(i)].phash = alea();
    }
    return e;
}

void BM_GroupDuplicates(benchmark::State& state) {
    // Built before the loop, so only the grouping is timed.
    const std::vector<PhashEntry> e = doublonsHashes(int(state.range(0)));
    const int seuil = int(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(groupDuplicates(e, seuil, 3));
    // Counts hashes and not pairs: 100,000 items per iteration at either threshold.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Threshold 6 goes through the multi-index; 16 and above through the scan of
// every pair, the reference figure (5·10^9 tests).
BENCHMARK(BM_GroupDuplicates)->Args({100000, 6})->Unit(benchmark::kMillisecond)->UseRealTime();
// Iterations(1) replaces the library's own choice of a count: one pass already means 100,000 ×
// 99,999 / 2 = 4,999,950,000 pairs.
BENCHMARK(BM_GroupDuplicates)->Args({100000, 16})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A real photo enlarged to 6000 × 4000, in memory and as a PNG file.
struct Photo24 {
    // Null when the source photo could not be read.
    QImage image;
    // Empty when there is no image or when saving it failed; users of the file test this field,
    // not the image.
    QString png;
};

// Made once, on the first call, then shared by reference. Callers ask for it before their timed
// loop, which keeps the enlargement and the PNG encoding out of the figures.
const Photo24& doublonsPhoto24() {
    static const Photo24 p = [] {
        Photo24 r;
        const QImage source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"));
        if (source.isNull()) return r;
        // Ignoring the proportions gives exactly 6000 × 4000 = 24,000,000 pixels whatever the
        // source's shape; the conversion then fixes the in-memory layout at 32 bits per pixel.
        r.image = source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        r.png = doublonsDossier().filePath("photo24.png");
        // PNG is lossless, so 90 bears on the compression and not on the pixels. A failed save
        // clears the path alone: the in-memory measures can still run.
        if (!r.image.save(r.png, "PNG", 90)) r.png.clear();
        return r;
    }();
    return p;
}

void BM_LaplacianVariance24MP(benchmark::State& state) {
    const Photo24& p = doublonsPhoto24();
    if (p.image.isNull()) return state.SkipWithError("photo de test absente");
    for (auto _ : state) benchmark::DoNotOptimize(imganalysis::laplacianVariance(p.image));
}
BENCHMARK(BM_LaplacianVariance24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same measure from the PNG file, decoding included, as the peer does.
void BM_LaplacianVariance24MPFromFile(benchmark::State& state) {
    const Photo24& p = doublonsPhoto24();
    if (p.png.isEmpty()) return state.SkipWithError("photo de test absente");
    // The QImage is built inside the loop on purpose, so each iteration reads and decodes the file
    // again.
    for (auto _ : state) benchmark::DoNotOptimize(imganalysis::laplacianVariance(QImage(p.png)));
}
BENCHMARK(BM_LaplacianVariance24MPFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

QString doublonsPair(const char* nom) {
    // ImageMagick's own convert first: the one on the PATH may be a stand-in.
    if (QString(nom) == QLatin1String("convert") && QFileInfo::exists("/usr/bin/convert-im6.q16"))
        return QStringLiteral("/usr/bin/convert-im6.q16");
    // An empty string when nothing is found, which callers take as "not installed".
    return QStandardPaths::findExecutable(QString::fromLatin1(nom));
}

bool doublonsLancer(const QString& programme, const QStringList& arguments) {
    QProcess p;
    p.start(programme, arguments);
    // Waits without a time limit. A program that cannot start, crashes or exits with a code other
    // than 0 gives false, so a failed run is never counted as a fast one.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_PeerImageMagickLaplacian24MP(benchmark::State& state) {
    const Photo24& p = doublonsPhoto24();
    const QString convert = doublonsPair("convert");
    if (p.png.isEmpty() || convert.isEmpty()) return state.SkipWithError("convert ou photo absents");
    // ImageMagick applies these in order: grey, reduction to 256 pixels wide (6000 × 4000 becomes
    // 256 × 171), then the Laplacian on the small picture. "info:" writes no image, only the
    // deviation as text, which is not read here. Process start and PNG decoding are part of each
    // iteration.
    const QStringList arguments = {p.png,     "-colorspace", "gray",        "-resize",
                                   "256x",    "-define",     "convolve:scale=!", "-morphology",
                                   "Convolve", "Laplacian:0", "-format",     "%[standard-deviation]",
                                   "info:"};
    for (auto _ : state)
        if (!doublonsLancer(convert, arguments)) return state.SkipWithError("convert a échoué");
}
BENCHMARK(BM_PeerImageMagickLaplacian24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FocusHeatmap(benchmark::State& state) {
    const Photo24& p = doublonsPhoto24();
    if (p.image.isNull()) return state.SkipWithError("photo de test absente");
    // Stretched from 3:2 to 16:9 to fill all 2560 × 1440 = 3,686,400 pixels; keeping the
    // proportions would give only 2160 × 1440. Done before the loop, so the scaling is not timed.
    const QImage affichee = p.image.scaled(2560, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (auto _ : state) benchmark::DoNotOptimize(imganalysis::focusHeatmap(affichee));
}
BENCHMARK(BM_FocusHeatmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 links to the test JPEG files, and a catalogue of them.
struct Lot200 {
    QStringList fichiers;
    // Empty when there are no source photos or the catalogue could not be filled; in the second
    // case the list of files above is still usable.
    std::string catalogue;
};

const Lot200& doublonsLot200() {
    static const Lot200 l = [] {
        Lot200 r;
        std::vector<fs::path> sources;
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty loop and so an empty
        // lot. The extension test is case-sensitive: "x.jpg" is left out.
        for (const auto& e : fs::directory_iterator(ARL_BENCH_TESTDATA "/jpeg", ec))
            if (e.path().extension() == ".JPG") sources.push_back(e.path());
        // Directory order is unspecified; sorting ties each link number to the same photo from run
        // to run.
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) return r;
        const fs::path dossier = fs::path(doublonsDossier().path().toStdString()) / "lot";
        fs::create_directories(dossier, ec);
        std::vector<PhotoRecord> lignes;
        for (int i = 0; i < 200; ++i) {
            const fs::path lien = dossier / ("p" + std::to_string(i) + ".jpg");
            // The sources are reused in a cycle: with 12 of them, p12 points to the same photo as
            // p0. Each link still has its own path, hence its own catalogue record.
            fs::create_symlink(sources[std::size_t(i) % sources.size()], lien, ec);
            r.fichiers << QString::fromStdString(lien.string());
            PhotoRecord p;
            p.file_path = lien.string();
            p.file_name = lien.filename().string();
            p.ext = "jpg";
            lignes.push_back(p);
        }
        r.catalogue = doublonsDossier().filePath("lot.vtcat").toStdString();
        std::string erreur;
        auto catalogue = Catalog::open(r.catalogue, &erreur);
        if (!catalogue || !catalogue->addPhotosBatch(lignes, &erreur).ok) r.catalogue.clear();
        return r;
    }();
    return l;
}

void BM_DuplicateFinder200Jpeg(benchmark::State& state) {
    const Lot200& l = doublonsLot200();
    if (l.catalogue.empty()) return state.SkipWithError("photos de test absentes");
    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(l.catalogue, &erreur);
    if (!catalogue) return state.SkipWithError(erreur.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the results of the previous iteration, so each pass starts from an unhashed lot;
        // the check for 200 below depends on it. It runs with the timer paused, as does the making
        // of the finder.
        testsupport::RawDb(l.catalogue).exec("UPDATE photos SET phash=NULL, blur_var=NULL;");
        DuplicateFinder chercheur(catalogue, 6);
        int hashed = 0;
        // Connected without a receiver object, the lambda runs directly in the emitting thread. If
        // the signal does not come, hashed stays 0 and the check below stops the benchmark.
        QObject::connect(&chercheur, &DuplicateFinder::finished,
                         [&hashed](const std::vector<DuplicateGroup>&, int n, const QString&) { hashed = n; });
        state.ResumeTiming();
        // Called as a plain function, so the timed part lasts until the whole pass returns.
        chercheur.run();
        if (hashed != 200) return state.SkipWithError("photos non lues");
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_DuplicateFinder200Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerVipsthumbnail200Jpeg(benchmark::State& state) {
    const Lot200& l = doublonsLot200();
    const QString vips = doublonsPair("vipsthumbnail");
    if (l.fichiers.isEmpty() || vips.isEmpty()) return state.SkipWithError("vipsthumbnail ou photos absents");
    const QString sortie = doublonsDossier().filePath("vignettes");
    QDir().mkpath(sortie);
    // One process handles all 200 files, so its start-up is paid once per iteration. vipsthumbnail
    // replaces %s with the input's base name: p0.jpg to p199.jpg go to a folder apart from the
    // links, and later iterations overwrite them.
    const QStringList arguments = QStringList{"-s", "64", "-o", sortie + "/%s.jpg"} + l.fichiers;
    for (auto _ : state)
        if (!doublonsLancer(vips, arguments)) return state.SkipWithError("vipsthumbnail a échoué");
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PeerVipsthumbnail200Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_doublons

// The printing hot paths, on real photos (the camera JPEGs of
// ../shared/testdata, a 24 MP DNG made with make-dng):
//   print sharpening of an A4 page at 300 dpi and an A3 page at 600 dpi,
//     one core (megapixels per second);
//   the print render of the DNG at 3508 px through the export, beside the
//     PNG write and read-back it travels through;
//   20 A4 pages at 300 dpi of pre-rendered photos, one per page (seconds per
//     page, peak resident memory after 2 and after 20 pages);
//   a contact sheet of 300 cached previews.
// bench/impression_peers.sh runs them beside ImageMagick (convert -unsharp,
// montage) in the same run:
//   taskset -c 0,1 build/bench/arl_bench_print impression

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/decode/png_writer.h"
#include "print/contact_sheet.h"
#include "print/print_photos.h"
#include "print/print_render.h"

namespace banc_impression {

namespace {

using namespace vantorel;

QGuiApplication& impressionApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "arl_bench_print";
        static char* argv[] = {nom, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

const char* const kImpressionPhotos[] = {"Nikon_D3100_DSC_0007.JPG", "Canon_EOS_RP__MG_0633.JPG",
                                         "Nikon_D90_DSC_0010.JPG", "Pentax_xist_DL_IMGP6675.JPG",
                                         "Olympus_C-5050_PB180005.JPG", "Canon_EOS5D-MIII__K6A7944.JPG",
                                         "Apple_iPhone_13_Pro_IMG_8568.JPG"};

QString impressionJpeg(int i) {
    return QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/") + kImpressionPhotos[i % 7];
}

// A photo scaled to a page's pixels.
QImage impressionPage(int largeur, int hauteur) {
    QImageReader lecteur(impressionJpeg(0));
    lecteur.setAutoTransform(true);
    const QImage photo = lecteur.read();
    if (photo.isNull()) return {};
    return photo.scaled(largeur, hauteur, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// The folder of this run's files (DNG, pre-rendered photos, previews).
const QString& impressionDossier() {
    static const QString dossier = [] {
        const QString d = QDir::tempPath() + QString("/arl-bench-impression-%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dossier;
}

// Arguments: 0 an A4 page at 300 dpi, 1 an A3 page at 600 dpi.
void BM_AccentuationImpression(benchmark::State& state) {
    impressionApplication();
    const bool a3 = state.range(0) != 0;
    const QImage page = a3 ? impressionPage(7016, 9921) : impressionPage(2480, 3508);
    if (page.isNull()) return state.SkipWithError("photo de test absente");
    const int dpi = a3 ? 600 : 300;
    for (auto _ : state) {
        state.PauseTiming();
        QImage img = page.copy();
        state.ResumeTiming();
        print::sharpenForPrint(img, 60, dpi);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(page.width()) * page.height() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (qEnvironmentVariableIsSet("ARL_BENCH_IMPRESSION_PNG"))
        page.save(qEnvironmentVariable("ARL_BENCH_IMPRESSION_PNG") + (a3 ? "/a3.png" : "/a4.png"));
}
BENCHMARK(BM_AccentuationImpression)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const std::string& impressionDng() {
    static const std::string chemin = []() -> std::string {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return e;
        const std::filesystem::path outils = std::filesystem::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
        const std::string dossier = impressionDossier().toStdString();
        const std::string dng = dossier + "/synth24.dng";
        const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossier + "' >/dev/null && '" +
                                     dossier + "/make-dng' '" + ARL_BENCH_TESTDATA +
                                     "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + dng + "' >/dev/null";
        return std::system(commande.c_str()) == 0 ? dng : std::string();
    }();
    return chemin;
}

PhotoRecord impressionPhoto(const QString& chemin, int id) {
    PhotoRecord p;
    p.id = id;
    p.file_path = chemin.toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    return p;
}

// The print render of the 24 MP DNG at 3508 px, whole.
void BM_RenduImpressionDng(benchmark::State& state) {
    impressionApplication();
    if (impressionDng().empty()) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    const PhotoRecord photo = impressionPhoto(QString::fromStdString(impressionDng()), 1);
    QImage rendu;
    for (auto _ : state) {
        QString erreur;
        rendu = print::renderDevelopedFullRes(photo, 3508, &erreur, nullptr);
        if (rendu.isNull()) return state.SkipWithError(erreur.toStdString().c_str());
    }
    state.counters["px"] = std::max(rendu.width(), rendu.height());
}
BENCHMARK(BM_RenduImpressionDng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part of that render spent on the PNG road: the export's PNG encoder
// on the 3508-px picture, then Qt's reader on its bytes.
void BM_RenduImpressionPng(benchmark::State& state) {
    impressionApplication();
    if (impressionDng().empty()) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    QString erreur;
    const QImage rendu = print::renderDevelopedFullRes(impressionPhoto(QString::fromStdString(impressionDng()), 1),
                                                       3508, &erreur, nullptr)
                             .convertToFormat(QImage::Format_RGB888);
    if (rendu.isNull()) return state.SkipWithError(erreur.toStdString().c_str());
    for (auto _ : state) {
        const auto png = engine::encodePng(
            {rendu.constBits(), rendu.width(), rendu.height(), 3, 8, std::size_t(rendu.bytesPerLine())}, {}, nullptr);
        QByteArray octets(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
        QBuffer tampon(&octets);
        QImageReader lecteur(&tampon);
        const QImage relu = lecteur.read();
        benchmark::DoNotOptimize(relu.constBits());
    }
}
BENCHMARK(BM_RenduImpressionPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

long impressionPicMo() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Argument: pages (one pre-rendered 3508-px photo per A4 page at 300 dpi).
void BM_ImpressionPages(benchmark::State& state) {
    impressionApplication();
    const int n = int(state.range(0));
    QList<PhotoRecord> photos;
    for (int i = 0; i < n; ++i) {
        const QString chemin = impressionDossier() + QString("/rendu-%1.png").arg(i % 7);
        if (!QFileInfo::exists(chemin)) {
            QImageReader lecteur(impressionJpeg(i));
            lecteur.setAutoTransform(true);
            const QImage img = lecteur.read();
            if (img.isNull()) return state.SkipWithError("photo de test absente");
            img.scaled(3508, 3508, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(chemin);
        }
        photos << impressionPhoto(chemin, i + 1);
    }
    print::PrintSettings reglages;
    reglages.sharpen = 50;
    reglages.captions = true;
    for (auto _ : state) {
        QTemporaryDir dossier;
        QPdfWriter w(dossier.filePath("pages.pdf"));
        w.setResolution(300);
        const print::PrintResult r = print::printPhotos(w, photos, reglages, {}, nullptr);
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
    }
    state.counters["s/page"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pic_Mo"] = double(impressionPicMo());
}
BENCHMARK(BM_ImpressionPages)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 300 previews cached as 512-px JPEG files, read by the resolver.
void BM_PlancheContact300(benchmark::State& state) {
    impressionApplication();
    const QString apercus = impressionDossier() + "/apercus";
    QDir().mkpath(apercus);
    QList<PhotoRecord> photos;
    for (int i = 0; i < 300; ++i) {
        const QString chemin = apercus + QString("/apercu-%1.jpg").arg(i, 3, 10, QChar('0'));
        if (!QFileInfo::exists(chemin)) {
            const QString modele = apercus + QString("/modele-%1.jpg").arg(i % 7);
            if (!QFileInfo::exists(modele)) {
                QImageReader lecteur(impressionJpeg(i));
                lecteur.setAutoTransform(true);
                const QImage img = lecteur.read();
                if (img.isNull()) return state.SkipWithError("photo de test absente");
                img.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(modele, "JPEG", 90);
            }
            QFile::copy(modele, chemin);
        }
        photos << impressionPhoto(chemin, i + 1);
    }
    print::ContactSheetSettings reglages;
    reglages.title = "Ardelune Studio";
    reglages.fileName = "planche-contact.pdf";
    reglages.resolveurApercuFidele = [](const PhotoRecord& p, int) {
        return QImage(QString::fromStdString(p.file_path.str()));
    };
    for (auto _ : state) {
        QTemporaryDir dossier;
        reglages.outputDir = dossier.path();
        const print::ContactSheetResult r = print::generateContactSheet(photos, reglages, nullptr);
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
        state.counters["pages"] = r.pages;
    }
}
BENCHMARK(BM_PlancheContact300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_impression

// The slideshow export's hot path, from ready images (the camera JPEGs of
// ../shared/testdata decoded once, handed over by an injected source):
//   the whole export of 3 views of 4 s with 0.5 s cross-fades (330 frames)
//     at 1920 × 1080 and 3840 × 2160, 30 frames/s (frames per second, peak
//     resident memory of the process so far: run the 4K one alone for its own);
//   its frame side apart from the encoder (the 330 frames made and
//     converted as the export does); one 1080p cross-fade into a reused
//     frame and into a new one; one 1080p RGB-to-YUV conversion as the writer
//     makes it (libswscale, bilinear, BT.709);
//   a fresh editor preview: the print render of a 24 MP JPEG (a camera
//     JPEG resampled to 6000 × 4000) at a 480 px long edge, framed into
//     248 × 139.
// bench/diaporama_peers.sh runs them beside x264 alone through ffmpeg on
// the same 330 frames as raw YUV, with the export's encoder settings, in the
// same run:
//   taskset -c 0,1 build/bench/arl_bench_diaporama diaporama

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "diaporama/diaporama_export.h"
#include "engine/compute/fondu_octets.h"
#include "print/print_render.h"

namespace banc_diaporama {

namespace {

using namespace vantorel;

QGuiApplication& diaporamaApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "arl_bench_diaporama";
        static char* argv[] = {nom, nullptr};
        av_log_set_level(AV_LOG_ERROR);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

const char* const kDiaporamaPhotos[] = {"Nikon_D3100_DSC_0007.JPG", "Canon_EOS_RP__MG_0633.JPG",
                                        "Nikon_D90_DSC_0010.JPG"};

// The three photos at a long edge, decoded once per size.
const QList<QImage>& photosPretes(int cote) {
    static std::map<int, QList<QImage>> cache;
    QList<QImage>& l = cache[cote];
    if (l.isEmpty())
        for (const char* nom : kDiaporamaPhotos) {
            QImage im(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/") + QLatin1String(nom));
            l.append(im.isNull() ? im : im.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                            .convertToFormat(QImage::Format_RGB32));
        }
    return l;
}

diaporama::DiaporamaProjet projetBanc(int largeur, int hauteur) {
    diaporama::DiaporamaProjet p;
    p.nom = QStringLiteral("Banc");
    p.largeur = largeur;
    p.hauteur = hauteur;
    for (int i = 0; i < 3; ++i) p.entrees.append({i + 1, 1000 + i, QStringLiteral("/p/%1.jpg").arg(i), QStringLiteral("%1.jpg").arg(i), 4});
    return p;
}

QList<PhotoRecord> photosBanc() {
    QList<PhotoRecord> l;
    for (int i = 0; i < 3; ++i) {
        PhotoRecord r;
        r.id = i + 1;
        l.append(r);
    }
    return l;
}

double pointeMemoireMo() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The writer's 1080p conversion, with its parameters (video_ffmpeg.cpp).
struct ConversionEcrivain {
    SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_RGB32, 1920, 1080, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    AVFrame* yuv = av_frame_alloc();
    ConversionEcrivain() {
        sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                                 1 << 16, 1 << 16);
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = 1920;
        yuv->height = 1080;
        av_frame_get_buffer(yuv, 0);
    }
    ~ConversionEcrivain() {
        av_frame_free(&yuv);
        sws_freeContext(sws);
    }
    ConversionEcrivain(const ConversionEcrivain&) = delete;
    ConversionEcrivain& operator=(const ConversionEcrivain&) = delete;
    int convertir(const QImage& image) {
        const uint8_t* lignes[1] = {image.constBits()};
        const int pas[1] = {int(image.bytesPerLine())};
        return sws_scale(sws, lignes, pas, 0, 1080, yuv->data, yuv->linesize);
    }
};

void BM_ExportDiaporama(benchmark::State& state) {
    diaporamaApplication();
    const int hauteur = int(state.range(0)), largeur = hauteur * 16 / 9;
    const QList<QImage>& pretes = photosPretes(std::max(largeur, hauteur));
    if (pretes[0].isNull()) return state.SkipWithError("photos de test absentes");
    const diaporama::SourceImages source = [&pretes](const PhotoRecord& r, int, QString*, const CancelToken*) {
        return pretes[(r.id - 1) % 3];
    };
    QTemporaryDir dossier;
    int images = 0;
    for (auto _ : state) {
        const diaporama::DiaporamaResultatVideo r = diaporama::diaporamaExporter(
            dossier.filePath(QStringLiteral("banc.mp4")), projetBanc(largeur, hauteur), photosBanc(), {}, nullptr, source);
        if (!r.ok) return state.SkipWithError(r.message.toStdString().c_str());
        images += r.imagesEcrites;
    }
    state.counters["images_s"] = benchmark::Counter(images, benchmark::Counter::kIsRate);
    state.counters["pointe_Mo"] = pointeMemoireMo();
    // The frames as PNG files for ffmpeg, outside the timing.
    if (qEnvironmentVariableIsSet("ARL_BENCH_DIAPORAMA_PNG") && hauteur == 1080) {
        const diaporama::DiaporamaProjet p = projetBanc(largeur, hauteur);
        const QString d = qEnvironmentVariable("ARL_BENCH_DIAPORAMA_PNG");
        QList<QImage> cadrees;
        for (const QImage& im : pretes) cadrees.append(diaporama::diaporamaImageCadree(im, QSize(largeur, hauteur)));
        for (int f = 0; f < 330; ++f) {
            const diaporama::DiaporamaPlan plan = diaporama::diaporamaPlanA(p, f / 30.0);
            const QImage image = plan.precedente >= 0
                                     ? diaporama::diaporamaImageFondu(cadrees[plan.precedente], cadrees[plan.courante], plan.fondu)
                                     : cadrees[plan.courante];
            image.save(QDir(d).filePath(QStringLiteral("frame%1.png").arg(f, 3, 10, QLatin1Char('0'))), "PNG", 95);
        }
    }
}
BENCHMARK(BM_ExportDiaporama)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One 1080p cross-fade: into the same frame each time as the export makes
// it (0), or into a new image each time (1).
void BM_FonduDiaporama(benchmark::State& state) {
    diaporamaApplication();
    const QList<QImage>& pretes = photosPretes(1920);
    if (pretes[0].isNull()) return state.SkipWithError("photos de test absentes");
    const QImage a = diaporama::diaporamaImageCadree(pretes[0], QSize(1920, 1080));
    const QImage b = diaporama::diaporamaImageCadree(pretes[1], QSize(1920, 1080));
    const bool neuve = state.range(0) != 0;
    QImage f;
    double t = 0;
    for (auto _ : state) {
        if (neuve)
            f = diaporama::diaporamaImageFondu(a, b, t);
        else
            diaporama::diaporamaImageFonduDans(a, b, t, f);
        benchmark::DoNotOptimize(f.constBits());
        t = t > 0.9 ? 0.05 : t + 0.07;
    }
}
BENCHMARK(BM_FonduDiaporama)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The frame side of the 1080p export apart from the encoder: the 330 frames
// of the benchmark's project made as the export makes them (the framed views
// ready, a cross-fade into one reused frame, a frame that shows the same
// thing again repeated) and converted to YUV 4:2:0 as the writer does
// (libswscale, bilinear, BT.709) when they change.
void BM_ImagesDiaporama(benchmark::State& state) {
    diaporamaApplication();
    const QList<QImage>& pretes = photosPretes(1920);
    if (pretes[0].isNull()) return state.SkipWithError("photos de test absentes");
    const diaporama::DiaporamaProjet p = projetBanc(1920, 1080);
    QList<QImage> cadrees;
    for (const QImage& im : pretes) cadrees.append(diaporama::diaporamaImageCadree(im, QSize(1920, 1080)));
    ConversionEcrivain conversion;
    QImage fondu;
    int images = 0, conversions = 0;
    for (auto _ : state) {
        int courante = -1, precedente = -1, poids = -1;
        for (int f = 0; f < 330; ++f) {
            const diaporama::DiaporamaPlan plan = diaporama::diaporamaPlanA(p, f / 30.0);
            const int w = plan.precedente >= 0 ? engine::poidsFondu(plan.fondu) : 256;
            const int c = w == 0 ? plan.precedente : plan.courante, pr = w == 0 || w == 256 ? -1 : plan.precedente;
            ++images;
            if (c == courante && pr == precedente && (pr < 0 || w == poids)) continue;  // repeated
            courante = c, precedente = pr, poids = w;
            const QImage* image = &cadrees[c];
            if (pr >= 0) {
                diaporama::diaporamaImageFonduDans(cadrees[pr], cadrees[c], plan.fondu, fondu);
                image = &fondu;
            }
            conversion.convertir(*image);
            ++conversions;
        }
    }
    state.counters["images_s"] = benchmark::Counter(images, benchmark::Counter::kIsRate);
    state.counters["converties"] = double(conversions) / double(state.iterations());
}
BENCHMARK(BM_ImagesDiaporama)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One 1080p RGB-to-YUV conversion as the writer makes it.
void BM_ConversionYuvDiaporama(benchmark::State& state) {
    diaporamaApplication();
    const QList<QImage>& pretes = photosPretes(1920);
    if (pretes[0].isNull()) return state.SkipWithError("photos de test absentes");
    const QImage image = diaporama::diaporamaImageCadree(pretes[0], QSize(1920, 1080));
    ConversionEcrivain conversion;
    for (auto _ : state) benchmark::DoNotOptimize(conversion.convertir(image));
}
BENCHMARK(BM_ConversionYuvDiaporama)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A 6000 x 4000 JPEG made once from a camera JPEG, in a folder kept to the end.
QString jpeg24Mp() {
    static QTemporaryDir dossier;
    static const QString chemin = [] {
        const QImage source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"));
        if (source.isNull() || !dossier.isValid()) return QString();
        const QString c = dossier.filePath(QStringLiteral("photo24mp.jpg"));
        const QImage grande = source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return grande.save(c, "JPEG", 92) ? c : QString();
    }();
    return chemin;
}

void BM_ApercuDiaporama(benchmark::State& state) {
    diaporamaApplication();
    const QFileInfo f(jpeg24Mp());
    if (!f.exists()) return state.SkipWithError("photo de test absente");
    PhotoRecord r;
    r.id = 1;
    r.file_path = f.absoluteFilePath().toStdString();
    r.file_name = f.fileName().toStdString();
    r.ext = "jpg";
    r.file_size = f.size();
    for (auto _ : state) {
        QString erreur;
        const QImage rendu = print::renderDevelopedFullRes(r, 480, &erreur, nullptr);
        if (rendu.isNull()) return state.SkipWithError(erreur.toStdString().c_str());
        benchmark::DoNotOptimize(diaporama::diaporamaImageCadree(rendu, QSize(248, 139)).constBits());
    }
}
BENCHMARK(BM_ApercuDiaporama)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_diaporama

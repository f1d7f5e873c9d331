// The layered PSD writer and the MP4 video writer, each beside its peer in
// the same run:
// - PSD: two 6000 x 4000 layers (a camera JPEG of ../shared/testdata scaled
//   to 24 MP with a camera's grain, and annotation strokes over
//   transparency) written to tmpfs, against ImageMagick's convert writing
//   the same two layers as an RLE PSD from raw RGBA; packBitsRow alone on
//   the photo's rows (one core, bytes/s).
// - Video: 300 frames of 1920 x 1080 at 30 frames/s (a pan across the
//   photo), against ffmpeg encoding the same BGRA frames from a pipe with
//   libx264 at the same profile, bit rate, key-frame interval and no
//   B-frames (frames/s).
// - Memory: 60 s of 640 x 360 video at 30 frames/s without and with a 60 s
//   soundtrack: growth of the peak resident size over the run (MB). Run
//   each in its own process (memory freed by one run is reused by the next):
//     build/bench/arl_bench_export export_writers --benchmark_filter='VideoMemoire/0'
//     build/bench/arl_bench_export export_writers --benchmark_filter='VideoMemoire/1'
// Scratch files go to ARL_BENCH_TMP (default /dev/shm, else the temporary folder).
// Pin the cores on a shared machine, e.g.:
//   taskset -c 0,1 build/bench/arl_bench_export export_writers --benchmark_filter='PackBits|Psd'
//   taskset -c 0-7 build/bench/arl_bench_export export_writers --benchmark_filter='Video'

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "export/psd_writer.h"
#include "export/video_writer.h"

namespace banc_export_writers {

namespace {

constexpr int kPsdLargeur = 6000, kPsdHauteur = 4000;

QString writersBenchDossier() {
    static QTemporaryDir dossier([] {
        if (qEnvironmentVariableIsSet("ARL_BENCH_TMP")) return qEnvironmentVariable("ARL_BENCH_TMP") + "/arl-bench-XXXXXX";
        if (QDir(QStringLiteral("/dev/shm")).exists()) return QStringLiteral("/dev/shm/arl-bench-XXXXXX");
        return QDir::tempPath() + "/arl-bench-XXXXXX";
    }());
    return dossier.path();
}

QImage writersBenchSource() {
    static const QImage source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"));
    return source;
}

// The photo at w x h, RGBA, with the grain of a camera file at that size.
std::vector<uint8_t> writersBenchPhoto(int w, int h) {
    const QImage source = writersBenchSource();
    if (source.isNull()) return {};
    const QImage photo = source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    uint32_t etat = 12345u;
    for (int y = 0; y < h; ++y) {
        const uchar* ligne = photo.constScanLine(y);
        uint8_t* sortie = rgba.data() + std::size_t(y) * std::size_t(w) * 4;
        for (int i = 0; i < w * 4; ++i) {
            etat = etat * 1664525u + 1013904223u;
            const int grain = (i & 3) == 3 ? 0 : int((etat >> 8) % 48) - 24;
            sortie[i] = uint8_t(std::clamp(int(ligne[i]) + grain, 0, 255));
        }
    }
    return rgba;
}

// Annotation strokes: diagonal lines and circles with soft edges, the rest transparent.
std::vector<uint8_t> writersBenchTraits(int w, int h) {
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int diagonale = std::abs((x - 2 * y) % 700);
            const double r = std::hypot(x - w / 2.0, y - h / 2.0);
            const double cercle = std::abs(std::fmod(r, 900.0) - 450.0);
            int a = 0;
            if (diagonale < 10) a = diagonale < 7 ? 255 : 120;
            if (cercle < 6) a = std::max(a, cercle < 4 ? 255 : 100);
            if (a == 0) continue;
            uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = 250, p[1] = 30, p[2] = 40, p[3] = uint8_t(a);
        }
    return rgba;
}

struct WritersBenchCalques {
    std::vector<vantorel::psd::PsdLayer> calques;
    QString brutPhoto, brutTraits;  // raw RGBA for ImageMagick
};

const WritersBenchCalques& writersBenchCalques() {
    static const WritersBenchCalques c = [] {
        WritersBenchCalques r;
        std::vector<uint8_t> photo = writersBenchPhoto(kPsdLargeur, kPsdHauteur);
        if (photo.empty()) return r;
        r.calques.push_back({"Image", true, std::move(photo)});
        r.calques.push_back({"Annotations", true, writersBenchTraits(kPsdLargeur, kPsdHauteur)});
        r.brutPhoto = writersBenchDossier() + "/image.rgba";
        r.brutTraits = writersBenchDossier() + "/annotations.rgba";
        for (int i = 0; i < 2; ++i) {
            QFile f(i == 0 ? r.brutPhoto : r.brutTraits);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(reinterpret_cast<const char*>(r.calques[std::size_t(i)].rgba.data()),
                    qint64(r.calques[std::size_t(i)].rgba.size()));
        }
        return r;
    }();
    return c;
}

double writersBenchLancer(const QString& programme, const QStringList& arguments) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(programme, arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) * 1e-9;
}

// ---- PSD -------------------------------------------------------------------

void BM_PackBitsRow(benchmark::State& state) {
    const WritersBenchCalques& c = writersBenchCalques();
    if (c.calques.empty()) return state.SkipWithError("photo de test absente");
    // The red plane of the photo, one row at a time.
    std::vector<uint8_t> plan(std::size_t(kPsdLargeur) * kPsdHauteur);
    const std::vector<uint8_t>& rgba = c.calques[0].rgba;
    for (std::size_t i = 0; i < plan.size(); ++i) plan[i] = rgba[4 * i];
    std::vector<uint8_t> sortie(kPsdLargeur * 2);
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantorel::psd::packBitsRow(plan.data() + std::size_t(y) * kPsdLargeur, kPsdLargeur, sortie.data()));
        y = (y + 1) % kPsdHauteur;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPsdLargeur);
}

void BM_PsdDeuxCalques(benchmark::State& state) {
    const WritersBenchCalques& c = writersBenchCalques();
    if (c.calques.empty()) return state.SkipWithError("photo de test absente");
    const std::string sortie = (writersBenchDossier() + "/arlequin.psd").toStdString();
    std::string erreur;
    for (auto _ : state)
        if (!vantorel::psd::writeRgba8Psd(sortie, kPsdLargeur, kPsdHauteur, c.calques, &erreur))
            return state.SkipWithError(erreur.c_str());
    state.counters["Mo"] = double(QFile(QString::fromStdString(sortie)).size()) / 1e6;
}

void BM_PsdImageMagick(benchmark::State& state) {
    const WritersBenchCalques& c = writersBenchCalques();
    // Debian's convert itself, not a wrapper earlier in PATH.
    const QString convert = QFile::exists("/usr/bin/convert") ? QStringLiteral("/usr/bin/convert")
                                                               : QStandardPaths::findExecutable("convert");
    if (c.calques.empty() || convert.isEmpty()) return state.SkipWithError("convert (imagemagick) ou photo absents");
    const QString sortie = writersBenchDossier() + "/imagemagick.psd";
    for (auto _ : state) {
        const double s = writersBenchLancer(convert, {"-size", QStringLiteral("%1x%2").arg(kPsdLargeur).arg(kPsdHauteur), "-depth",
                                                      "8", "rgba:" + c.brutPhoto, "rgba:" + c.brutTraits, "-compress", "RLE", sortie});
        if (s < 0) return state.SkipWithError("convert a échoué");
        state.SetIterationTime(s);
    }
    state.counters["Mo"] = double(QFile(sortie).size()) / 1e6;
}

BENCHMARK(BM_PackBitsRow)->MinTime(1.0);
BENCHMARK(BM_PsdDeuxCalques)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PsdImageMagick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- video -----------------------------------------------------------------

constexpr int kVideoLargeur = 1920, kVideoHauteur = 1080, kVideoCadence = 30, kVideoImages = 300;

// A 2880 x 1920 view of the photo; frame n is a 1920 x 1080 window moving across it.
const QImage& writersBenchPanorama() {
    static const QImage p = [] {
        const QImage source = writersBenchSource();
        if (source.isNull()) return QImage();
        return source.scaled(2880, 1920, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    }();
    return p;
}

QImage writersBenchImage(const QImage& panorama, int n, int w, int h) {
    const int x = (n * 3) % (panorama.width() - w), y = (n * 2) % (panorama.height() - h);
    return QImage(panorama.constBits() + qsizetype(y) * panorama.bytesPerLine() + qsizetype(x) * 4, w, h,
                  panorama.bytesPerLine(), QImage::Format_RGB32);
}

// The encoder settings that libx264 writes into the stream ("x264 - core ... options: ..."),
// without the bit-rate-control figures that depend on the run.
QStringList writersBenchReglagesX264(const QString& fichier) {
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray debut = f.read(1 << 20);
    const qsizetype i = debut.indexOf("x264 - core");
    if (i < 0) return {};
    const QByteArray texte = debut.mid(i, debut.indexOf('\0', i) - i);
    QStringList reglages = QString::fromLatin1(texte.mid(texte.indexOf("options: ") + 9)).split(' ', Qt::SkipEmptyParts);
    return reglages;
}

void BM_VideoEcrivain(benchmark::State& state) {
    const QImage& panorama = writersBenchPanorama();
    if (panorama.isNull()) return state.SkipWithError("photo de test absente");
    const QString sortie = writersBenchDossier() + "/ecrivain.mp4";
    for (auto _ : state) {
        vantorel::video::EcrivainVideo e;
        QString erreur;
        bool ok = e.ouvrir(sortie, kVideoLargeur, kVideoHauteur, kVideoCadence, &erreur);
        for (int n = 0; ok && n < kVideoImages; ++n)
            ok = e.ecrireImage(writersBenchImage(panorama, n, kVideoLargeur, kVideoHauteur), &erreur);
        if (ok) ok = e.finaliser(&erreur);
        if (!ok) return state.SkipWithError(erreur.toUtf8().constData());
    }
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()) * kVideoImages, benchmark::Counter::kIsRate);
}

void BM_VideoFfmpeg(benchmark::State& state) {
    const QImage& panorama = writersBenchPanorama();
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (panorama.isNull() || ffmpeg.isEmpty()) return state.SkipWithError("ffmpeg ou photo absents");
    const QString sortie = writersBenchDossier() + "/ffmpeg.mp4";
    const std::string commande =
        QStringLiteral("'%1' -v error -y -f rawvideo -pix_fmt bgra -s %2x%3 -r %4 -i - -c:v libx264 -profile:v high "
                       "-b:v %5 -g %6 -bf 0 -pix_fmt yuv420p '%7'")
            .arg(ffmpeg)
            .arg(kVideoLargeur)
            .arg(kVideoHauteur)
            .arg(kVideoCadence)
            .arg(vantorel::video::debitVideo(kVideoLargeur, kVideoHauteur, kVideoCadence))
            .arg(2 * kVideoCadence)
            .arg(sortie)
            .toStdString();
    for (auto _ : state) {
        FILE* tube = ::popen(commande.c_str(), "w");
        if (tube == nullptr) return state.SkipWithError("ffmpeg ne démarre pas");
        for (int n = 0; n < kVideoImages; ++n) {
            const QImage image = writersBenchImage(panorama, n, kVideoLargeur, kVideoHauteur);
            for (int y = 0; y < kVideoHauteur; ++y) std::fwrite(image.constScanLine(y), 4, kVideoLargeur, tube);
        }
        if (::pclose(tube) != 0) return state.SkipWithError("ffmpeg a échoué");
    }
    // Tell when the peer did not run the encoder with the same settings.
    const QStringList nous = writersBenchReglagesX264(writersBenchDossier() + "/ecrivain.mp4");
    const QStringList eux = writersBenchReglagesX264(sortie);
    QStringList differences;
    for (const QString& r : eux)
        if (!nous.contains(r)) differences << r;
    for (const QString& r : nous)
        if (!eux.contains(r)) differences << "(nous) " + r;
    if (!nous.isEmpty()) state.SetLabel(differences.isEmpty() ? "mêmes réglages x264" : differences.join(' ').toStdString());
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()) * kVideoImages, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VideoEcrivain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VideoFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- memory with a soundtrack ------------------------------------------------

// VmRSS or VmHWM of this process, in MB.
double writersBenchMemoire(const char* cle) {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(cle, 0) == 0) return std::atof(ligne.c_str() + std::strlen(cle)) / 1024.0;
    return -1;
}

const QString& writersBenchSon() {
    static const QString chemin = [] {
        const QString c = writersBenchDossier() + "/son60.wav";
        const int trames = 60 * 44100;
        QByteArray o;
        o.reserve(44 + trames * 4);
        const auto u16 = [&](uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
        const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        o += "RIFF";
        u32(36 + trames * 4);
        o += "WAVEfmt ";
        u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
        o += "data";
        u32(trames * 4);
        for (int i = 0; i < trames; ++i) {
            const double t = double(i) / 44100;
            const int16_t v = int16_t(12000 * std::sin(2 * M_PI * (220 + 20 * std::sin(t)) * t));
            u16(uint16_t(v)), u16(uint16_t(v));
        }
        QFile f(c);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(o);
        return c;
    }();
    return chemin;
}

void BM_VideoMemoire(benchmark::State& state) {
    const bool avecSon = state.range(0) != 0;
    const QImage& panorama = writersBenchPanorama();
    if (panorama.isNull()) return state.SkipWithError("photo de test absente");
    const QImage petit = panorama.scaled(1280, 720);
    const QString son = writersBenchSon();
    const QString sortie = writersBenchDossier() + "/memoire.mp4";
    for (auto _ : state) {
        // Resets the peak resident size to the current one.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const double avant = writersBenchMemoire("VmRSS:");
        vantorel::video::EcrivainVideo e;
        QString erreur;
        bool ok = e.ouvrir(sortie, 640, 360, 30, &erreur);
        if (ok && avecSon) ok = e.ajouterPisteAudio(son, 60.0, &erreur);
        for (int n = 0; ok && n < 60 * 30; ++n) ok = e.ecrireImage(writersBenchImage(petit, n, 640, 360), &erreur);
        if (ok) ok = e.finaliser(&erreur);
        if (!ok) return state.SkipWithError(erreur.toUtf8().constData());
        state.counters["croissance_pic_Mo"] = writersBenchMemoire("VmHWM:") - avant;
    }
}

BENCHMARK(BM_VideoMemoire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_export_writers

// Export file steps on 24 MP files made from a real photo (a camera JPEG of
// ../shared/testdata scaled to 6000 x 4000), each beside its peer in the
// same run:
// - the ICC profile put into a JPEG and the XMP packet into a WebP, against
//   std::filesystem::copy_file of the same file, and on a 6 MP file of the
//   same byte size (the pixels are never decoded: same time);
// - the AVIF plug-in writing and reading, against avifenc and avifdec
//   (libavif-bin) at the same speed, quantizer and thread count;
// - the export diagnostics: off (one flag test per call), and on, with a
//   photo scope, lines per second to a file. The switch is read once per
//   process, so each half runs in its own process:
//     build/bench/arl_bench_export export_files --benchmark_filter=Diag
//     ARL_DIAG_EXPORT=1 ARL_DIAG_EXPORT_FICHIER=/tmp/diag.log build/bench/arl_bench_export export_files --benchmark_filter=Diag
// Scratch files go to ARL_BENCH_TMP (default: the system temporary folder).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/compute/diag_export.h"
#include "export/icc_embedding.h"
#include "export/webp_chunks.h"

namespace banc_export_files {

namespace {

using vantorel::exporter::ExportSettings;

constexpr int kLargeur = 6000, kHauteur = 4000;

QString exportBenchDossier() {
    static QTemporaryDir dossier(qEnvironmentVariableIsSet("ARL_BENCH_TMP")
                                     ? qEnvironmentVariable("ARL_BENCH_TMP") + "/arl-bench-XXXXXX"
                                     : QDir::tempPath() + "/arl-bench-XXXXXX");
    return dossier.path();
}

// The photo at 24 MP (or at `largeur` x 2/3 of it), with the fine grain
// of a camera file at that size: the upscaled photo alone would compress
// to a fifth of a camera JPEG.
QImage exportBenchPhoto(int largeur = kLargeur) {
    static const QImage source = [] {
        QImage image(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"));
        return image.convertToFormat(QImage::Format_RGB888);
    }();
    if (source.isNull()) return {};
    QImage photo = source.scaled(largeur, largeur * 2 / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    uint32_t etat = 12345u;
    for (int y = 0; y < photo.height(); ++y) {
        uchar* ligne = photo.scanLine(y);
        for (int i = 0; i < photo.width() * 3; ++i) {
            etat = etat * 1664525u + 1013904223u;
            const int grain = int((etat >> 8) % 48) - 24;  // -24..23
            ligne[i] = uchar(std::clamp(int(ligne[i]) + grain, 0, 255));
        }
    }
    return photo;
}

QByteArray exportBenchEncoder(const QImage& image, const char* format, int qualite) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter w(&tampon, format);
    w.setQuality(qualite);
    return w.write(image) ? octets : QByteArray();
}

void exportBenchEcrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(octets);
}

// A JPEG padded with comment segments up to `taille` bytes (the pixels stay 6 MP).
QByteArray exportBenchJpegRembourre(QByteArray jpeg, qsizetype taille) {
    QByteArray commentaires;
    while (jpeg.size() + commentaires.size() + 4 < taille) {
        const qsizetype n = std::min<qsizetype>(65533, taille - jpeg.size() - commentaires.size() - 4);
        commentaires += QByteArray("\xFF\xFE", 2) + char((n + 2) >> 8) + char((n + 2) & 0xFF) + QByteArray(n, 'c');
    }
    return jpeg.left(2) + commentaires + jpeg.mid(2);
}

// A WebP padded with an unknown chunk up to about `taille` bytes.
QByteArray exportBenchWebpRembourre(const QByteArray& webp, qsizetype taille) {
    std::string octets(webp.constData(), std::size_t(webp.size()));
    const qsizetype n = std::max<qsizetype>(0, taille - webp.size() - 8);
    vantorel::exporter::ecrireChunkWebP(octets, "PADD", std::string(std::size_t(n), 'p'));
    const uint32_t riff = uint32_t(octets.size() - 8);
    for (int i = 0; i < 4; ++i) octets[4 + i] = char((riff >> (8 * i)) & 0xFF);
    return QByteArray(octets.data(), qsizetype(octets.size()));
}

struct ExportBenchFichiers {
    QString jpeg24, jpeg6, webp24, webp6;
};

const ExportBenchFichiers& exportBenchFichiers() {
    static const ExportBenchFichiers f = [] {
        ExportBenchFichiers r;
        const QString d = exportBenchDossier();
        const QImage photo = exportBenchPhoto();
        if (photo.isNull()) return r;
        const QByteArray jpeg = exportBenchEncoder(photo, "jpeg", 90);
        r.jpeg24 = d + "/photo24.jpg";
        exportBenchEcrire(r.jpeg24, jpeg);
        r.jpeg6 = d + "/photo6.jpg";
        exportBenchEcrire(r.jpeg6, exportBenchJpegRembourre(exportBenchEncoder(exportBenchPhoto(3000), "jpeg", 90), jpeg.size()));
        if (QImageWriter::supportedImageFormats().contains("webp")) {
            const QByteArray webp = exportBenchEncoder(photo, "webp", 80);
            r.webp24 = d + "/photo24.webp";
            exportBenchEcrire(r.webp24, webp);
            r.webp6 = d + "/photo6.webp";
            exportBenchEcrire(r.webp6, exportBenchWebpRembourre(exportBenchEncoder(exportBenchPhoto(3000), "webp", 80), webp.size()));
        }
        return r;
    }();
    return f;
}

void exportBenchOctets(benchmark::State& state, const QString& chemin) {
    state.counters["Mo"] = double(QFileInfo(chemin).size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(chemin).size());
}

void BM_CopyFile(benchmark::State& state, bool webp) {
    const QString source = webp ? exportBenchFichiers().webp24 : exportBenchFichiers().jpeg24;
    if (source.isEmpty()) return state.SkipWithError("photo ou écrivain absents");
    const std::filesystem::path src = source.toStdString(), dst = source.toStdString() + ".copie";
    for (auto _ : state)
        std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing);
    exportBenchOctets(state, source);
}

void BM_IccJpeg(benchmark::State& state, bool six) {
    const QString chemin = six ? exportBenchFichiers().jpeg6 : exportBenchFichiers().jpeg24;
    if (chemin.isEmpty()) return state.SkipWithError("photo absente");
    // 3 KB of profile: the container does not read it.
    QByteArray profil(3072, '\0');
    for (int i = 0; i < profil.size(); ++i) profil[i] = char(i * 7);
    QString erreur;
    for (auto _ : state)
        if (!vantorel::exporter::incorporerProfilIcc(chemin, ExportSettings::Jpeg, profil, &erreur))
            return state.SkipWithError(erreur.toStdString().c_str());
    exportBenchOctets(state, chemin);
}

void BM_XmpWebp(benchmark::State& state, bool six) {
    const QString chemin = six ? exportBenchFichiers().webp6 : exportBenchFichiers().webp24;
    if (chemin.isEmpty()) return state.SkipWithError("photo ou écrivain WebP absents");
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + std::string(10 * 1024 - 50, ' ') + "</x:xmpmeta>";
    std::string erreur;
    for (auto _ : state)
        if (!vantorel::exporter::injecterMetadonneesWebP(chemin.toStdString(), xmp, "", &erreur))
            return state.SkipWithError(erreur.c_str());
    exportBenchOctets(state, chemin);
}

BENCHMARK_CAPTURE(BM_CopyFile, jpeg24, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IccJpeg, jpeg24, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IccJpeg, jpeg6_same_bytes, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_CopyFile, webp24, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_XmpWebp, webp24, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_XmpWebp, webp6_same_bytes, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- AVIF plug-in against avifenc and avifdec -----------------------------

int exportBenchFils() { return std::max(1, QThread::idealThreadCount()); }

struct ExportBenchAvif {
    QImage photo;
    QString png, avif;
};

const ExportBenchAvif& exportBenchAvif() {
    static const ExportBenchAvif a = [] {
        ExportBenchAvif r;
        r.photo = exportBenchPhoto();
        if (r.photo.isNull() || !QImageWriter::supportedImageFormats().contains("avif")) return r;
        r.png = exportBenchDossier() + "/photo24.png";
        QImageWriter png(r.png, "png");
        png.setCompression(1);
        png.write(r.photo);
        r.avif = exportBenchDossier() + "/photo24.avif";
        QImageWriter w(r.avif, "avif");
        w.setQuality(75);
        w.write(r.photo);
        return r;
    }();
    return a;
}

double exportBenchLancer(const QString& programme, const QStringList& arguments) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(programme, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_AvifEcriture(benchmark::State& state) {
    const ExportBenchAvif& a = exportBenchAvif();
    if (a.avif.isEmpty()) return state.SkipWithError("greffon AVIF absent");
    for (auto _ : state) {
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter w(&tampon, "avif");
        w.setQuality(75);
        if (!w.write(a.photo)) return state.SkipWithError("écriture AVIF");
        state.counters["Mo"] = double(octets.size()) / 1e6;
    }
}

// avifenc from a PNG (its decoding included, as a user would run it), at
// speed 6, quantizer 16 (quality 75) and one job per core, 4:4:4.
void BM_Avifenc(benchmark::State& state) {
    const ExportBenchAvif& a = exportBenchAvif();
    const QString avifenc = QStandardPaths::findExecutable("avifenc");
    if (a.avif.isEmpty() || avifenc.isEmpty()) return state.SkipWithError("avifenc ou greffon absents");
    const QString sortie = exportBenchDossier() + "/avifenc.avif";
    for (auto _ : state) {
        const double s = exportBenchLancer(avifenc, {"-s", "6", "-j", QString::number(exportBenchFils()), "-y", "444",
                                                     "--min", "16", "--max", "16", "--minalpha", "16", "--maxalpha",
                                                     "16", a.png, sortie});
        if (s < 0) return state.SkipWithError("avifenc a échoué");
        state.SetIterationTime(s);
    }
}

void BM_AvifLecture(benchmark::State& state) {
    const ExportBenchAvif& a = exportBenchAvif();
    if (a.avif.isEmpty()) return state.SkipWithError("greffon AVIF absent");
    for (auto _ : state) {
        QImageReader r(a.avif, "avif");
        const QImage image = r.read();
        if (image.isNull()) return state.SkipWithError("lecture AVIF");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// avifdec to Y4M (no RGB conversion, no PNG compression), one job per core.
void BM_Avifdec(benchmark::State& state) {
    const ExportBenchAvif& a = exportBenchAvif();
    const QString avifdec = QStandardPaths::findExecutable("avifdec");
    if (a.avif.isEmpty() || avifdec.isEmpty()) return state.SkipWithError("avifdec ou greffon absents");
    const QString sortie = exportBenchDossier() + "/avifdec.y4m";
    for (auto _ : state) {
        const double s = exportBenchLancer(avifdec, {"-j", QString::number(exportBenchFils()), a.avif, sortie});
        if (s < 0) return state.SkipWithError("avifdec a échoué");
        state.SetIterationTime(s);
    }
}

BENCHMARK(BM_AvifEcriture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Avifenc)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_AvifLecture)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Avifdec)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// ---- diagnostics -----------------------------------------------------------

void BM_DiagOff(benchmark::State& state) {
    if (vantorel::diag::exportActif()) return state.SkipWithError("ARL_DIAG_EXPORT est actif");
    vantorel::diag::detail::photoCourante() = "photo.cr3";  // off: a photo changes nothing
    for (auto _ : state) {
        vantorel::diag::ChronoEtape chrono("banc");
        vantorel::diag::tracerExport("valeur=%d", 1);
        vantorel::diag::tracerMemoire("banc");
    }
    vantorel::diag::detail::photoCourante().clear();
}

void BM_DiagOnLines(benchmark::State& state) {
    if (!vantorel::diag::exportActif() || !qEnvironmentVariableIsSet("ARL_DIAG_EXPORT_FICHIER"))
        return state.SkipWithError("lancer avec ARL_DIAG_EXPORT=1 et ARL_DIAG_EXPORT_FICHIER");
    vantorel::diag::PorteePhoto portee("photo.cr3");
    int64_t lignes = 0;
    for (auto _ : state) {
        vantorel::diag::ChronoEtape chrono("banc");
        vantorel::diag::tracerExport("valeur=%d", 1);
        lignes += 2;
    }
    state.counters["lignes/s"] = benchmark::Counter(double(lignes), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DiagOff);
BENCHMARK(BM_DiagOnLines)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The build's plug-ins, as the program finds them: build/bench/../plugins.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/../plugins");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_export_files

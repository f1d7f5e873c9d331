// Gallery publishing: the "$apr1$" hash, the site of 1,000 photos, the
// republish difference of 5,000 photos with 2 KB develop texts, and the
// stored zip of 300 MB of camera JPEG copies beside `zip -0 -q -r` of the
// same files into the same folder (run under taskset -c 0,1).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "publish/gallery_site.h"
#include "publish/gallery_zip.h"
#include "publish/htpasswd.h"
#include "publish/republish.h"

namespace banc_galerie {

namespace {

// Times gallery publishing calls on generated input that is ready before each timed loop starts.
// The two zip benchmarks share one folder of photo copies: zipSources builds it on its first call
// and hands the same path back afterwards, or an empty one as the signal to skip. Both write their
// archive next to that folder, inside the same temporary directory, so their rates compare the
// same bytes on the same file system.
void BM_Apr1Hash(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::gallery::apr1Hash(QStringLiteral("secret"), QStringLiteral("abcdefgh")));
}
BENCHMARK(BM_Apr1Hash)->Unit(benchmark::kMicrosecond);

void BM_Generate1000(benchmark::State& state) {
    using namespace vantorel::gallery;
    GalleryConfig config;
    config.title = QStringLiteral("Mariage Léa & Noé");
    config.selectionLists = {{QStringLiteral("Album"), 40}, {QStringLiteral("Tirages"), 0}};
    QList<GalleryPhoto> photos;
    for (int i = 0; i < 1000; ++i) {
        GalleryPhoto p;
        // The three names of a photo are equal, and the index is padded to four digits: i = 7
        // gives DSC_0007.jpg.
        p.largeName = p.thumbName = p.originalName = QStringLiteral("DSC_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        p.caption = QStringLiteral("Légende de la photo %1").arg(i);
        p.width = 2048, p.height = 1365, p.photoId = 1000 + i, p.proofNumber = i + 1;
        photos << p;
    }
    for (auto _ : state) benchmark::DoNotOptimize(generate(config, photos, {}, {}));
}
BENCHMARK(BM_Generate1000)->Unit(benchmark::kMillisecond);

void BM_Diff5000(benchmark::State& state) {
    using namespace vantorel::publish;
    RenderProfile profile;
    profile.watermark = QStringLiteral("t=©|o=45|p=8|s=28");
    QList<PhotoState> current;
    QList<PublishedPhoto> published;
    // The 5,000 develop texts share these 2,048 characters and differ only in the number appended
    // at the end, so two of them can't be told apart early.
    const QString dev = QString(2048, QLatin1Char('d'));
    for (int i = 0; i < 5000; ++i) {
        PhotoState s;
        s.photoId = i + 1;
        s.developParams = dev + QString::number(i);
        current << s;
        // Odd indexes carry the fingerprint of the very state in current, even ones a null string:
        // 2,500 photos of each kind, in the same order as current.
        published << PublishedPhoto{s.photoId, QStringLiteral("IMG_%1.CR3").arg(i), i % 2 ? fingerprint(profile, s) : QString()};
    }
    for (auto _ : state) benchmark::DoNotOptimize(computeDiff(profile, current, published));
}
BENCHMARK(BM_Diff5000)->Unit(benchmark::kMillisecond);

// ~300 MB of copies of the shared camera JPEGs (or those of ARL_BENCH_JPEGS), made once.
const QString& zipSources() {
    // Declared before folder because the lambda below builds its path from dir; being static, it
    // keeps the copies until exit, when its destructor removes them.
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString out = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(out);
        // The default holds only while the variable is unset; one set to an empty text is taken as
        // it is, and QDir then reads the current directory.
        const QString from = qEnvironmentVariable("ARL_BENCH_JPEGS", QStringLiteral(ARL_BENCH_TESTDATA "/jpeg"));
        // Sorting by name makes the choice of copies repeatable. Name filters ignore case by
        // default, so .jpg files match too.
        const QFileInfoList jpegs = QDir(from)
                                        .entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
        if (jpegs.isEmpty()) return QString();
        qint64 total = 0;
        // The loop stops on bytes, not on a count, and goes round the list as often as needed:
        // with files of 8 MB each it makes 38 copies, 304 MB.
        for (int i = 0; total < 300LL * 1000 * 1000; ++i) {
            const QFileInfo& src = jpegs[i % jpegs.size()];
            // The index in front keeps repeated copies of one source apart, since QFile::copy
            // refuses to overwrite an existing file.
            QFile::copy(src.filePath(), out + QStringLiteral("/%1_%2").arg(i, 4, 10, QLatin1Char('0')).arg(src.fileName()));
            total += src.size();
        }
        return out;
    }();
    return folder;
}

// Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far and never goes
// down.
double maxRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_ZipWriter300MB(benchmark::State& state) {
    const QString src = zipSources();
    if (src.isEmpty()) return state.SkipWithError("no camera JPEGs");
    const QFileInfoList files = QDir(src).entryInfoList(QDir::Files, QDir::Name);
    qint64 bytes = 0;
    // The counter therefore shows only growth beyond the earlier peak, and stays at 0 if a
    // previous benchmark already used more memory.
    const double rssBefore = maxRssMb();
    for (auto _ : state) {
        QFile out(src + QStringLiteral("/../ours.zip"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        vantorel::gallery::ZipWriter zip(&out);
        for (const QFileInfo& f : files) {
            QFile in(f.filePath());
            in.open(QIODevice::ReadOnly);
            zip.addFile(QStringLiteral("photos/") + f.fileName(), &in);
            // This sum runs across the iterations, so it goes to SetBytesProcessed as it is; the
            // peer adds up one pass and multiplies by the iteration count.
            bytes += f.size();
        }
        if (!zip.finish()) state.SkipWithError(zip.error().toStdString().c_str());
    }
    state.SetBytesProcessed(bytes);
    state.counters["rss_growth_MB"] = maxRssMb() - rssBefore;
}
BENCHMARK(BM_ZipWriter300MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Zip0Peer300MB(benchmark::State& state) {
    const QString src = zipSources();
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (src.isEmpty() || zip.isEmpty()) return state.SkipWithError("no camera JPEGs or no zip");
    qint64 size = 0;
    for (const QFileInfo& f : QDir(src).entryInfoList(QDir::Files)) size += f.size();
    for (auto _ : state) {
        // zip updates an archive that already exists, so the old one must go for each iteration to
        // write a new one.
        QFile::remove(src + QStringLiteral("/../peer.zip"));
        QProcess p;
        p.setWorkingDirectory(src + QStringLiteral("/.."));
        p.start(zip, {"-0", "-q", "-r", "peer.zip", "photos"});
        // -1 turns off the default limit of 30 seconds, so a slow run is waited for to its end.
        p.waitForFinished(-1);
    }
    state.SetBytesProcessed(size * state.iterations());
}
// The work happens in a child process, which this process's CPU time leaves out; wall-clock time
// covers it.
BENCHMARK(BM_Zip0Peer300MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

}  // namespace banc_galerie

// The gallery job's cost per photo beyond the export (run by hand, pinned
// with taskset): the exports of the photos alone as the job asks for them
// (originals: full size, quality 92), then the job on the first photo and
// on all of them (read-back, two scales, watermark, two JPEG writes and two
// metadata embeds a photo, the pages), each the median of three interleaved
// runs; vipsthumbnail of an exported JPEG to 640 px as the reference.
#include "export/export_photo.h"
#include "publish/job/gallery_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantorel;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO [PHOTO...]\n", argv[0]);
        return 2;
    }
    QList<PhotoRecord> photos;
    for (int k = 1; k < argc; ++k) {
        const QString path = QFileInfo(QString::fromLocal8Bit(argv[k])).absoluteFilePath();
        PhotoRecord p;
        p.id = k;
        p.file_path = QFile::encodeName(path).toStdString();
        p.file_name = QFileInfo(path).fileName().toStdString();
        p.ext = QFileInfo(path).suffix().toLower().toStdString();
        photos << p;
    }
    QTemporaryDir dir;
    constexpr int kRuns = 3;
    std::vector<double> exports, ones, alls, vips;
    QString exported;
    int serie = 0;
    // The photos exported one after the other alone, with the job's settings
    // for originals.
    const auto exportAlone = [&](const QList<PhotoRecord>& liste) {
        QElapsedTimer t;
        t.start();
        for (const PhotoRecord& p : liste) {
            exporter::ExportSettings s;
            s.format = exporter::ExportSettings::Jpeg;
            s.depth = 8;
            s.resolutionPpp = 300;
            s.profile = 0;
            s.quality = 92;
            s.metadata = 2;
            s.resizeMode = 0;
            s.outputSharpening = 0;
            s.destinationDir = dir.filePath(QStringLiteral("export-%1").arg(++serie));
            const exporter::ExportResult r = exporter::exportPhoto(p, s, nullptr, nullptr);
            if (!r.ok) {
                std::fprintf(stderr, "%s\n", qPrintable(r.error));
                return -1.0;
            }
            exported = r.outputPath;
        }
        return t.nsecsElapsed() / 1e6;
    };
    const auto timeJob = [&](const QList<PhotoRecord>& liste) {
        GalleryJob job;
        GalleryJob::Options o;
        o.config.title = QStringLiteral("Charge");
        o.config.downloadMode = 2;
        o.config.watermarkEnabled = true;
        o.config.watermarkText = QStringLiteral("ÉPREUVE");
        o.largeEdge = 2048;
        o.localDir = dir.filePath(QStringLiteral("galeries"));
        QSignalSpy spy(&job, &GalleryJob::finished);
        QElapsedTimer t;
        t.start();
        job.start(liste, o);
        if (!spy.wait(600000) || !spy.front().at(0).toBool()) return -1.0;
        return t.nsecsElapsed() / 1e6;
    };
    // Interleaved, so that the machine's load weighs on each alike: the
    // first photo alone, then all of them.
    std::vector<double> exportsOne;
    const int n = static_cast<int>(photos.size());
    for (int i = 0; i < kRuns; ++i) {
        exportsOne.push_back(exportAlone(photos.mid(0, 1)));
        ones.push_back(timeJob(photos.mid(0, 1)));
        exports.push_back(n > 1 ? exportAlone(photos) : exportsOne.back());
        alls.push_back(n > 1 ? timeJob(photos) : ones.back());
        for (const double v : {exportsOne.back(), ones.back(), exports.back(), alls.back()})
            if (v < 0) return 1;
    }
    const double one = median(ones), all = median(alls);
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess::execute(QStringLiteral("vipsthumbnail"),
                          {exported, QStringLiteral("--size"), QStringLiteral("640"), QStringLiteral("-o"),
                           dir.filePath(QStringLiteral("vips-%1.jpg")).arg(i)});
        vips.push_back(t.nsecsElapsed() / 1e6);
    }
    const double alone = median(exportsOne), allAlone = median(exports);
    std::printf("1 photo: export alone %.0f ms, job %.0f ms, %.0f ms beyond the export; %d photos: exports alone "
                "%.0f ms, job %.0f ms, %.0f ms a photo beyond the exports; vipsthumbnail to 640 px %.0f ms\n",
                alone, one, one - alone, n, allAlone, all, (all - allAlone) / n, median(vips));
    return 0;
}

// The gallery job's cost per photo beyond the export (run by hand, pinned
// with taskset): the export of a photo alone as the job asks for it
// (originals: full size, quality 92), then the job on that photo (read-back,
// two scales, watermark, two JPEG writes and two metadata embeds, the
// pages), each the median of five runs; vipsthumbnail of the exported JPEG
// to 640 px as the reference.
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
        std::fprintf(stderr, "usage: %s PHOTO\n", argv[0]);
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    PhotoRecord p;
    p.id = 1;
    p.file_path = QFile::encodeName(path).toStdString();
    p.file_name = QFileInfo(path).fileName().toStdString();
    p.ext = QFileInfo(path).suffix().toLower().toStdString();
    QTemporaryDir dir;
    constexpr int kRuns = 5;
    std::vector<double> exports, jobs, vips;
    QString exported;
    for (int i = 0; i < kRuns; ++i) {
        exporter::ExportSettings s;
        s.quality = 92;
        s.metadata = 2;
        s.destinationDir = dir.filePath(QStringLiteral("export-%1").arg(i));
        QElapsedTimer t;
        t.start();
        const exporter::ExportResult r = exporter::exportPhoto(p, s, nullptr, nullptr);
        exports.push_back(t.nsecsElapsed() / 1e6);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        exported = r.outputPath;
    }
    for (int i = 0; i < kRuns; ++i) {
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
        job.start({p}, o);
        spy.wait(600000);
        jobs.push_back(t.nsecsElapsed() / 1e6);
        if (spy.isEmpty() || !spy.front().at(0).toBool()) return 1;
    }
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess::execute(QStringLiteral("vipsthumbnail"),
                          {exported, QStringLiteral("--size"), QStringLiteral("640"), QStringLiteral("-o"),
                           dir.filePath(QStringLiteral("vips-%1.jpg")).arg(i)});
        vips.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("export alone %.0f ms, job %.0f ms, job beyond the export %.0f ms; vipsthumbnail to 640 px %.0f ms\n",
                median(exports), median(jobs), median(jobs) - median(exports), median(vips));
    return 0;
}

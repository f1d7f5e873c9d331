// The gallery job's cost per photo beyond the export (run by hand, pinned
// with taskset): the export of a photo alone as the job asks for it
// (originals: full size, quality 92), then the job on that photo and on a
// gallery of four copies of it (read-back, two scales, watermark, two JPEG
// writes and two metadata embeds a photo, the pages), each the median of
// five runs; vipsthumbnail of the exported JPEG to 640 px as the reference.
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
    // A gallery of kPhotos copies of the photo beside a single one: the job
    // runs a photo's export beside the previous photo's own steps.
    constexpr int kPhotos = 4;
    std::vector<double> exports, ones, manys, vips;
    QString exported;
    const auto exportAlone = [&](int i) {
        // The job's settings for originals.
        exporter::ExportSettings s;
        s.format = exporter::ExportSettings::Jpeg;
        s.depth = 8;
        s.resolutionPpp = 300;
        s.profile = 0;
        s.quality = 92;
        s.metadata = 2;
        s.resizeMode = 0;
        s.outputSharpening = 0;
        s.destinationDir = dir.filePath(QStringLiteral("export-%1").arg(i));
        QElapsedTimer t;
        t.start();
        const exporter::ExportResult r = exporter::exportPhoto(p, s, nullptr, nullptr);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return -1.0;
        }
        exported = r.outputPath;
        return t.nsecsElapsed() / 1e6;
    };
    const auto timeJob = [&](int count) {
        QList<PhotoRecord> photos;
        for (int k = 0; k < count; ++k) {
            PhotoRecord copy = p;
            copy.id = k + 1;
            photos << copy;
        }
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
        job.start(photos, o);
        if (!spy.wait(600000) || !spy.front().at(0).toBool()) return -1.0;
        return t.nsecsElapsed() / 1e6;
    };
    // Interleaved, so that the machine's load weighs on all three alike.
    for (int i = 0; i < kRuns; ++i) {
        exports.push_back(exportAlone(i));
        ones.push_back(timeJob(1));
        manys.push_back(timeJob(kPhotos));
        if (exports.back() < 0 || ones.back() < 0 || manys.back() < 0) return 1;
    }
    const double one = median(ones), many = median(manys);
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess::execute(QStringLiteral("vipsthumbnail"),
                          {exported, QStringLiteral("--size"), QStringLiteral("640"), QStringLiteral("-o"),
                           dir.filePath(QStringLiteral("vips-%1.jpg")).arg(i)});
        vips.push_back(t.nsecsElapsed() / 1e6);
    }
    const double alone = median(exports);
    std::printf("export alone %.0f ms; job on 1 photo %.0f ms, %.0f ms beyond the export; on %d photos %.0f ms, "
                "%.0f ms a photo beyond the export; vipsthumbnail to 640 px %.0f ms\n",
                alone, one, one - alone, kPhotos, many, (many - kPhotos * alone) / kPhotos, median(vips));
    return 0;
}

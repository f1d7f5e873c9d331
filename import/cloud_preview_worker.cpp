/*
 * Opens a copy of the cloud library, reads its photos and, if that went well and a catalogue is
 * set, computes import proposals, all within run(). Results stay in the public members, to be read
 * once finished() has been emitted. The long steps share two callbacks, one reporting progress and
 * one polling cancelRequested.
 */
#include "import/cloud_preview_worker.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "import/lightroom/cloud_import.h"
#include "import/lightroom/cloud_library.h"
#include "presets/film_sim_store.h"

namespace vantorel {

CloudPreviewWorker::CloudPreviewWorker(QString path, Catalog* c) : sourcePath(std::move(path)), catalog(c) {}

CloudPreviewWorker::~CloudPreviewWorker() = default;

void CloudPreviewWorker::run() {
    const auto avancement = [this](int done, int total, const std::string& phase) {
        // Phases arrive as source text and are translated here, under the "LightroomCloud"
        // context.
        emit progress(done, total, QCoreApplication::translate("LightroomCloud", phase.c_str()));
    };
    const auto annule = [this] { return cancelRequested.load(); };
    const std::string source = sourcePath.toStdString();
    std::unique_ptr<lrcat::LightroomCloud> copie = lrcat::LightroomCloud::openCopy(source, &error, {}, avancement, annule);
    if (copie) {
        std::vector<lrcat::CloudPhoto> photos = copie->readPhotos(&error, avancement, annule);
        photoCount = std::int64_t(photos.size());
        // After a read error the count of photos obtained is kept, but no proposal is made from a
        // partial list.
        if (error.empty() && catalog) {
            lrcat::CloudImportOptions options;
            options.replaceExistingSettings = true;
            options.proposeOnly = true;
            options.sourcePath = source;
            for (const QString& d : FilmSimStore::rootDirs()) options.filmSimRoots.push_back(d.toStdString());
            auto lecture = Catalog::openExistingForImport(catalog->catalogPath(), false, &error, false);
            if (lecture) {
                report = lrcat::importCloudInto(*lecture, photos, options, avancement, annule);
                lecture.reset();
            }
        }
    }
    // Emitted on success, failure and cancellation alike, so the receiver has to look at error.
    emit finished();
    // The copy and its temporary files go when run returns.
}

}  // namespace vantorel

#include "moc_cloud_preview_worker.cpp"

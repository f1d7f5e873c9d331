#pragma once
// One web gallery built, and published when asked, in the background (on
// the export pool of the window's tasks), one run at a time per job: every photo rendered through the export into the gallery folder, its
// thumbnail and large image (watermarked when asked), proof numbers, the
// zip, the pages, then the upload to the server and the deletion of stale
// remote files. Ends every run with exactly one `finished`.

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "publish/gallery_site.h"
#include "publish/transport.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vantorel {

class Catalog;

class GalleryJob : public QObject {
    Q_OBJECT
public:
    // One build and publish run.
    struct Options {
        gallery::GalleryConfig config;
        int largeEdge = 2048;          // pixels, long edge of the large images
        QString localDir;              // the gallery folder is made inside it
        bool publishRemote = false;
        publish::Target target;
        QString publicBaseUrl;         // public address of the target folder
        bool republish = false;
        QSet<qint64> uploadPhotoIds;   // republish: photos whose images go up again
        QList<QString> deletePaths;    // republish: relative to the target folder
        QString remoteFolder;          // republish: the set's remote folder
        Catalog* catalog = nullptr;    // proof numbers; none kept when null
    };

    explicit GalleryJob(QObject* parent = nullptr);
    // Cancels and waits for the run to end.
    ~GalleryJob() override;

    // Interface thread. Ignored while a run is in progress.
    void start(const QList<PhotoRecord>& photos, const Options& options);
    // Any thread: the run stops at its next check.
    void cancel();
    bool running() const { return running_.load(); }
    // The photos the last run rendered into its gallery, in order: a photo
    // that failed to render is missing although the run may end "ok".
    QList<qint64> renderedPhotoIds() const;

signals:
    // step: "Rendu", "Archive", "Écriture", "Publication" or "Suppression";
    // a total of 0: no count known yet. Emitted on the run's thread.
    void progress(const QString& step, int done, int total);
    // Once per run, on the run's thread, after the running flag is cleared.
    void finished(bool ok, const QString& galleryDir, const QString& publicUrl, const QList<QString>& messages);

private:
    void run(QList<PhotoRecord> photos, Options options);
    void finish(bool ok, const QString& dir, const QString& url, const QList<QString>& messages);

    std::atomic<bool> running_{false};
    // Runs handed to the pool and not returned yet (a run returns just
    // after its `finished`).
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    // Atomic as well as under mutex_: the waits' reads of it order the run's
    // writes before them even for a checker that misses the wait's relock.
    std::atomic<int> active_{0};
    QList<qint64> rendered_;  // under mutex_
    CancelToken cancel_;
};

// The gallery font and its licence from the installed data folder
// ("<prefix>/share/ardelune-studio/gallery-font"), which the build tree
// mirrors; both cleared when neither file pair opens. Either may be null.
void loadGalleryFont(QByteArray* font, QByteArray* licence);

struct HomonymPlan {
    QSet<QString> uploadNames;   // file names to upload again
    QList<QString> deletePaths;  // remote paths, relative to the target folder
};

// Republish: the photos whose base names clash, case-insensitively, with
// another photo of the set or with a removed one go up again, and every
// suffixed name the clash could have produced that no current photo uses
// is deleted, after the plan's own deletions less the current files.
HomonymPlan planHomonyms(const QList<PhotoRecord>& records, const QList<gallery::GalleryPhoto>& rendered,
                         const QList<qint64>& renderedIds, const QList<QString>& planDeletePaths,
                         const QString& remoteFolder, bool originalsPublished);

}  // namespace vantorel

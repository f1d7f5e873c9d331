/*
 * Runs whole gallery jobs and compares what they leave behind: the local folder, the tree on a
 * loopback SFTP or FTPS server, the server's log and the proof numbers in the catalog. The fixture
 * prepares a temporary catalog with six photo records, and runJob starts a job on some of them,
 * waits for its end and returns what its signals reported. The helpers above the fixture then turn
 * folders, logs and pictures into values the tests can compare. Tests that need a server are
 * skipped when it can't start. The last tests call two functions of the job directly, without
 * running one.
 */
#include "publish/job/gallery_job.h"

#include "catalog/catalog.h"
#include "tests/publish/gui_application.h"
#include "tests/publish/loopback_servers.h"
#include "tests/support/chemin_construction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>
#include <memory>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives. Without it a failed comparison would not show the string as readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace vantorel {
namespace {

using namespace publish::testing_servers;
using Clock = std::chrono::steady_clock;

const QString kPhotos = QStringLiteral(ARL_TESTDATA_DIR "/jpeg");

// Sorting by name gives the same files at the same indexes on each run. The list is shorter than
// `count` when the folder holds fewer pictures, which the caller has to check.
QStringList cameraJpegs(int count) {
    QStringList out;
    for (const QFileInfo& f : QDir(kPhotos).entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name))
        if (out.size() < count) out << f.absoluteFilePath();
    return out;
}

// The id is left for the caller to fill in, because only the catalog can give it, once the photo
// is added.
PhotoRecord recordOf(const QString& path) {
    PhotoRecord p;
    p.file_path = QFile::encodeName(path).toStdString();
    p.file_name = QFileInfo(path).fileName().toStdString();
    p.ext = QFileInfo(path).suffix().toLower().toStdString();
    p.develop_params = std::string("{}");
    return p;
}

// Remote files below `root`, relative to it.
QStringList treeOf(const QString& root) {
    QStringList out;
    // Hidden files have to be asked for explicitly, or ".htaccess" and ".htpasswd" would be
    // missing from the tree.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets two trees be compared directly as lists.
    out.sort();
    return out;
}

int countUnder(const QStringList& tree, const QString& folder) {
    int n = 0;
    // The slash is part of the prefix, so "large" counts "large/a.jpg" but not a file such as
    // "large-2/a.jpg".
    for (const QString& p : tree) n += p.startsWith(folder + QLatin1Char('/')) ? 1 : 0;
    return n;
}

// Files below `root` in the order the server finished writing them.
QStringList inWriteOrder(const QString& root) {
    // Seconds and nanoseconds come first in each entry, so the plain pair comparison sorts by
    // time, and by name only when two times are equal.
    QList<std::pair<std::pair<qint64, qint64>, QString>> timed;
    for (const QString& rel : treeOf(root)) {
        struct stat st {};
        // A file that can't be examined is left out, so callers compare the length of the result
        // with that of the tree before they rely on the order.
        if (::stat(QFile::encodeName(root + QLatin1Char('/') + rel).constData(), &st) != 0) continue;
        timed.append({{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, rel});
    }
    std::sort(timed.begin(), timed.end());
    QStringList out;
    for (const auto& t : timed) out << t.second;
    return out;
}

// The paths below `root` an SFTP server's log shows written and closed, in
// order (an open refused before its folder is made has no close).
QStringList writtenFiles(const QByteArray& log, const QString& root) {
    QStringList out;
    // The opening quote and the final slash tie the match to files below `root`. For the root
    // "/r/g", a line holding close "/r/g/large/a.jpg" yields "large/a.jpg", read up to the next
    // quote.
    const QByteArray prefix = "close \"" + QFile::encodeName(root) + '/';
    for (const QByteArray& line : log.split('\n')) {
        const qsizetype at = line.indexOf(prefix);
        if (at < 0) continue;
        const qsizetype from = at + prefix.size();
        out << QString::fromUtf8(line.mid(from, line.indexOf('"', from) - from));
    }
    return out;
}

// Mean absolute difference of the grey levels of two images of one size
// inside a rectangle.
double meanDifference(const QImage& a, const QImage& b, const QRect& r) {
    // QRect's right and bottom are the last pixels inside it, hence the "<=" in both loops: they
    // visit exactly width x height pixels, the divisor below. The rectangle must be non-empty and
    // lie within both images.
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (r.width() * r.height());
}

// A picture turned upright as its orientation tag says.
QImage uprightImage(const QString& path) {
    QImageReader reader(path);
    // QImageReader ignores the orientation tag unless told otherwise. Without this, the
    // bottom-right corner of a picture stored sideways would not be the corner where a viewer sees
    // the watermark.
    reader.setAutoTransform(true);
    return reader.read();
}

// How much more an image differs from a reference (scaled to its size) in
// the bottom-right corner, where the watermark sits (anchor 8), than in the
// top-left one.
double cornerExcess(const QImage& m, const QImage& o) {
    // A picture that failed to load gives NaN, which makes each "greater than" or "less than"
    // check on the result fail instead of passing by accident.
    if (m.isNull() || o.isNull()) return std::nan("");
    const QImage r = o.scaled(m.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The corners are a quarter of each side. For 800 x 533 that is 200 x 133, so the marked
    // corner starts at (600, 400). Subtracting the top-left difference removes what scaling and
    // JPEG compression change across the whole picture.
    const int w = m.width() / 4, h = m.height() / 4;
    return meanDifference(m, r, QRect(m.width() - w, m.height() - h, w, h)) - meanDifference(m, r, QRect(0, 0, w, h));
}

// What one run reported through its signals. The values are those of the first end, while
// `finishedCount` also counts later ones, so a test can tell a job that ended twice.
struct JobRun {
    bool ok = false;
    QString dir, url;
    QList<QString> messages;
    QStringList steps;
    int finishedCount = 0;
    Clock::time_point finishedAt;  // on the job's thread, as it ended
};

// `beforeDelete` runs once the run ended, before the job is destroyed.
JobRun runJob(const QList<PhotoRecord>& photos, const GalleryJob::Options& options,
           const std::function<void(GalleryJob&, const QString&, int)>& onProgress = {},
           const std::function<void()>& beforeDelete = {}) {
    JobRun r;
    // The end, written on the job's thread before `ended` is raised.
    std::atomic<int> ended{0};
    auto job = std::make_unique<GalleryJob>();
    GalleryJob* const j = job.get();
    // With a direct connection the callback runs on the thread that emits the signal, so
    // `onProgress` acts in the middle of the job's work and holds it up until it returns.
    // `r.steps` needs no lock because the waiting code doesn't read it before the end.
    QObject::connect(j, &GalleryJob::progress, j, [&r, j, onProgress](const QString& step, int done, int) {
        // Repeated reports of one step are merged: "Rendu", "Rendu", "Archive" is kept as "Rendu",
        // "Archive".
        if (r.steps.isEmpty() || r.steps.back() != step) r.steps << step;
        if (onProgress) onProgress(*j, step, done);
    }, Qt::DirectConnection);
    QObject::connect(j, &GalleryJob::finished, j,
                     [&](bool ok, const QString& dir, const QString& url, const QList<QString>& messages) {
                         // A second end is only counted. Writing `r` again could collide with the
                         // waiting thread, which is free to read it once `ended` is above zero.
                         if (ended.load() == 0) {
                             r.finishedAt = Clock::now();
                             r.ok = ok;
                             r.dir = dir;
                             r.url = url;
                             r.messages = messages;
                         }
                         ended.fetch_add(1);
                     }, Qt::DirectConnection);
    job->start(photos, options);
    EXPECT_TRUE(job->running());
    // The limit turns a job that never ends into a failed check below. qWait keeps this thread's
    // event loop turning, so events and signals queued to it are still delivered meanwhile.
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (ended.load() == 0 && !deadline.hasExpired()) QTest::qWait(5);
    EXPECT_GT(ended.load(), 0);
    EXPECT_FALSE(job->running());
    if (beforeDelete) beforeDelete();
    // The destructor waits for the thread: no second end may follow.
    job.reset();
    // Read only after the destruction, so that an end emitted during it is counted too.
    r.finishedCount = ended.load();
    return r;
}

class GalleryJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before the tests render text, read images or wait on the
        // event loop.
        vantorel::gallery::testing_tools::guiApplication();
        files = cameraJpegs(6);
        // A skip in SetUp also keeps the test body from running, so the tests can index `files`
        // and `records` from 0 to 5 without checking.
        if (files.size() < 6) GTEST_SKIP() << "the camera JPEGs of the test data are missing: " << qPrintable(kPhotos);
        catalog = Catalog::open(work.filePath(QStringLiteral("c.arl")).toStdString());
        ASSERT_TRUE(catalog);
        for (const QString& f : files) {
            PhotoRecord p = recordOf(f);
            const std::optional<std::int64_t> id = catalog->addPhoto(p);
            ASSERT_TRUE(id.has_value());
            // The record must carry the catalog's id, as the proof numbers and the list of photos
            // to upload are matched by it.
            p.id = *id;
            records << p;
        }
    }
    // Six pictures of 1200 x 800 in place of the camera files, for the tests
    // where the photos' size changes nothing but the time: the numbering and
    // the republishing. False when one could not be written or added.
    bool useSmallPhotos() {
        // The new lists replace the old ones only after all six pictures are saved and added, so a
        // failure leaves the camera set in place. The camera photos stay in the catalog, with
        // other ids.
        QStringList smallFiles;
        QList<PhotoRecord> smallRecords;
        for (int i = 0; i < 6; ++i) {
            const QString path = work.filePath(QStringLiteral("petite-%1.jpg").arg(i));
            QImage image(1200, 800, QImage::Format_RGB32);
            // Hues run from 0 to 250 in steps of 50, so no two pictures have the same colour.
            image.fill(QColor::fromHsv(i * 50, 120, 190));
            if (!image.save(path, "JPEG")) return false;
            PhotoRecord p = recordOf(path);
            const std::optional<std::int64_t> id = catalog->addPhoto(p);
            if (!id) return false;
            p.id = *id;
            smallFiles << path;
            smallRecords << p;
        }
        files = smallFiles;
        records = smallRecords;
        return true;
    }
    // The title "Mariage Léa" becomes the folder name "mariage-lea", which the tests expect
    // locally, on the server and in the catalog. The catalog pointer is borrowed: the fixture
    // keeps ownership and outlives the job, which runJob destroys before it returns.
    GalleryJob::Options baseOptions() const {
        GalleryJob::Options o;
        o.config.title = QStringLiteral("Mariage Léa");
        o.largeEdge = 800;
        o.localDir = work.filePath(QStringLiteral("galeries"));
        o.catalog = catalog.get();
        return o;
    }
    // Declared first, so destroyed last: the catalog closes its file before the folder around it
    // is removed.
    QTemporaryDir work;
    QStringList files;
    std::unique_ptr<Catalog> catalog;
    QList<PhotoRecord> records;
};

TEST_F(GalleryJobTest, AProtectedDeliveryIsPublishedOverSftpInItsOrder) {
    SftpServer server;
    if (!server.start()) GTEST_SKIP() << qPrintable(server.skipReason);
    QTemporaryDir home, data;
    // Both variables point to temporary folders during the run, so that whatever is looked up or
    // written through them stays apart from the user's own files.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    GalleryJob::Options o = baseOptions();
    o.config.downloadMode = 2;
    o.config.zipAll = true;
    o.config.watermarkEnabled = true;
    o.config.watermarkText = QStringLiteral("ÉPREUVE");
    o.config.watermarkSize = 60;
    o.config.watermarkOpacity = 80;
    o.config.passwordEnabled = true;
    o.config.password = QStringLiteral("secret-du-client");
    // This path ends with one slash and the public base address below with two. Both have to be
    // joined to the folder name with a single slash, as the checks on the result's address and on
    // ".htaccess" show.
    o.config.serverPath = QStringLiteral("/var/www/galeries/");
    o.publishRemote = true;
    o.target = server.target(QStringLiteral("www"));
    o.publicBaseUrl = QStringLiteral("https://exemple.fr/galeries//");
    const QList<PhotoRecord> five = records.mid(0, 5);
    const JobRun r = runJob(five, o);
    ASSERT_TRUE(r.ok) << qPrintable(QStringList(r.messages).join(QLatin1Char('\n')));
    EXPECT_EQ(r.finishedCount, 1);
    EXPECT_EQ(r.dir, o.localDir + QStringLiteral("/mariage-lea"));
    EXPECT_EQ(r.url, QStringLiteral("https://exemple.fr/galeries/mariage-lea/"));
    // The comparison covers the order as well: the archive is made after the render, and nothing
    // is sent before the local folder is written.
    EXPECT_EQ(r.steps, (QStringList{QStringLiteral("Rendu"), QStringLiteral("Archive"), QStringLiteral("Écriture"),
                                    QStringLiteral("Publication")}));

    const QString remote = server.root() + QStringLiteral("/www/mariage-lea");
    const QStringList tree = treeOf(remote);
    for (const char* f : {"index.html", "gallery.zip", ".htaccess", ".htpasswd"})
        EXPECT_TRUE(tree.contains(QLatin1String(f))) << f;
    EXPECT_GT(countUnder(tree, QStringLiteral("assets")), 0);
    for (const char* folder : {"thumbs", "large", "originals"}) EXPECT_EQ(countUnder(tree, QLatin1String(folder)), 5) << folder;
    EXPECT_EQ(treeOf(r.dir), tree);  // the local folder, file for file
    EXPECT_TRUE(readFile(remote + QStringLiteral("/.htaccess")).contains("/var/www/galeries/mariage-lea/.htpasswd"));

    const QStringList writes = inWriteOrder(remote);
    // Equal sizes show that no file was left out of the ordering, and that the accesses by
    // position below are within range.
    ASSERT_EQ(writes.size(), tree.size());
    // The two protection files go first, so no picture is ever on the server without the password.
    // The page goes last, so a visitor can't open it while files it refers to are still missing.
    EXPECT_EQ(writes.front(), QStringLiteral(".htaccess"));
    EXPECT_EQ(writes.at(1), QStringLiteral(".htpasswd"));
    EXPECT_EQ(writes.back(), QStringLiteral("index.html"));
    // The log is complete only once the session is closed. Reading it earlier could miss the last
    // closes.
    ASSERT_TRUE(server.waitForLog("Disconnected from user", 1));
    EXPECT_EQ(server.logins(), 1);
    // The server's own record of the files it opened for writing.
    const QStringList written = writtenFiles(server.log(), remote);
    EXPECT_EQ(written.size(), tree.size()) << server.log().constData();
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.front(), QStringLiteral(".htaccess"));
    EXPECT_EQ(written.back(), QStringLiteral("index.html"));

    // The job keeps the base name and writes ".jpg", so the camera file is found again by putting
    // ".JPG" after the same base name.
    for (const QString& name : QDir(remote + QStringLiteral("/originals")).entryList(QDir::Files)) {
        SCOPED_TRACE(qPrintable(name));
        const QString original = remote + QStringLiteral("/originals/") + name;
        const QString source = kPhotos + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".JPG");
        // Each picture decoded once: the originals are camera-sized.
        const QImage originalImage = uprightImage(original);
        const QImage largeImage = uprightImage(remote + QStringLiteral("/large/") + name);
        // The original serves as the reference for both smaller sizes, so the difference measured
        // is the watermark and not the rendering they share with it.
        const double largeExcess = cornerExcess(largeImage, originalImage);
        const double thumbExcess = cornerExcess(uprightImage(remote + QStringLiteral("/thumbs/") + name), originalImage);
        // The original against the camera file it was rendered from: what
        // the render alone changes there.
        const double unmarked = cornerExcess(originalImage, uprightImage(source));
        // A watermark would show there as strongly as in the large image.
        EXPECT_LT(unmarked, largeExcess / 2) << largeExcess;
        // The corner must differ by more than 2 grey levels on average beyond the opposite corner.
        // A reduced picture without a watermark changes about as much in both corners and would
        // stay near 0.
        EXPECT_GT(largeExcess, 2.0);
        EXPECT_GT(thumbExcess, 2.0);
        // Turned upright or not, the long edge is the same.
        EXPECT_EQ(std::max(largeImage.width(), largeImage.height()), 800);
        // The other sizes are limited to 800 here, so a long edge of at least 1000 shows that the
        // original wasn't reduced along with them.
        EXPECT_GE(std::max(originalImage.width(), originalImage.height()), 1000);
    }
    qputenv("HOME", oldHome);
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(GalleryJobTest, ProofNumbersPersistAndANewPhotoTakesTheNext) {
    ASSERT_TRUE(useSmallPhotos());
    GalleryJob::Options o = baseOptions();
    const JobRun first = runJob(records.mid(0, 5), o);
    ASSERT_TRUE(first.ok);
    // Reads the numbers afresh from the catalog at each call, keyed by photo, so the states before
    // and after the second run can be compared whatever the order of the photos.
    const auto numbers = [&] {
        QHash<qint64, int> h;
        for (const Catalog::GalleryProofNumberRecord& p : catalog->galleryProofNumbers("mariage-lea")) h.insert(p.photoId, p.proofNumber);
        return h;
    };
    const QHash<qint64, int> before = numbers();
    ASSERT_EQ(before.size(), 5);
    // Republishing names the existing folder, and the numbers are looked up under that name even
    // though the second local folder is called "mariage-lea-2", the first one being still there.
    o.republish = true;
    o.remoteFolder = QStringLiteral("mariage-lea");
    QList<PhotoRecord> six = records;
    // If numbers followed the position, the new photo would take 1 and shift the others. With 1 to
    // 5 already given, it has to get 6.
    std::swap(six[0], six[5]);  // the new photo comes first
    const JobRun second = runJob(six, o);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.dir, o.localDir + QStringLiteral("/mariage-lea-2"));
    const QHash<qint64, int> after = numbers();
    for (auto it = before.begin(); it != before.end(); ++it) EXPECT_EQ(after.value(it.key()), it.value());
    EXPECT_EQ(after.value(records.at(5).id), 6);
    EXPECT_TRUE(readFile(second.dir + QStringLiteral("/index.html")).contains("mariage-lea"));
}

TEST_F(GalleryJobTest, ARepublishSendsTheChangedPhotoAndDeletesTheRemovedOne) {
    FtpsServer server;
    if (!server.start()) GTEST_SKIP() << qPrintable(server.skipReason);
    ASSERT_TRUE(useSmallPhotos());
    GalleryJob::Options o = baseOptions();
    o.config.downloadMode = 2;
    o.publishRemote = true;
    o.target = server.target(QStringLiteral("pub"));
    const JobRun first = runJob(records.mid(0, 5), o);
    ASSERT_TRUE(first.ok) << qPrintable(QStringList(first.messages).join(QLatin1Char('\n')));
    const QString remote = server.root() + QStringLiteral("/pub/mariage-lea");
    const QString removed = QFileInfo(files.at(4)).completeBaseName() + QStringLiteral(".jpg");
    const QString changed = QFileInfo(files.at(1)).completeBaseName() + QStringLiteral(".jpg");
    // The file must be there after the first run, or its absence at the end would prove nothing.
    ASSERT_TRUE(QFile::exists(remote + QStringLiteral("/large/") + removed));

    o.republish = true;
    o.remoteFolder = QStringLiteral("mariage-lea");
    // Only the second photo is marked as changed. The fifth is left out of the run below and its
    // three files are listed for deletion.
    o.uploadPhotoIds = {records.at(1).id};
    for (const char* folder : {"thumbs/", "large/", "originals/"})
        o.deletePaths << QStringLiteral("mariage-lea/") + QLatin1String(folder) + removed;
    // The log keeps growing over both runs; the mark limits the reading below to what the second
    // one adds.
    const qsizetype mark = server.log().size();
    const JobRun second = runJob(records.mid(0, 4), o);
    ASSERT_TRUE(second.ok) << qPrintable(QStringList(second.messages).join(QLatin1Char('\n')));
    EXPECT_TRUE(second.steps.contains(QStringLiteral("Suppression")));
    QStringList stored, deleted;
    for (const QByteArray& line : server.log().mid(mark).split('\n')) {
        // Only commands the server confirmed count: 226 ends a successful transfer and 250 a
        // successful deletion. The search text is 6 characters long, so in "STOR petite-1.jpg"
        // with its quote at 0 the name starts at 6, the closing quote is at 18 and the length is
        // 18 - 0 - 6 = 12.
        const qsizetype at = line.indexOf("\"STOR ");
        if (at >= 0 && line.contains("\" 226")) stored << QString::fromUtf8(line.mid(at + 6, line.indexOf('"', at + 6) - at - 6));
        const qsizetype del = line.indexOf("\"DELE ");
        if (del >= 0 && line.contains("\" 250")) deleted << QString::fromUtf8(line.mid(del + 6, line.indexOf('"', del + 6) - del - 6));
    }
    // One image name only, three times (thumbs, large, originals).
    EXPECT_EQ(stored.count(changed), 3) << qPrintable(stored.join(QLatin1Char(',')));
    // Pages and other files may be sent again, but no image other than the changed one.
    for (const QString& s : stored)
        EXPECT_TRUE(s == changed || !s.endsWith(QLatin1String(".jpg"))) << qPrintable(s);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.back(), QStringLiteral("index.html"));
    EXPECT_EQ(deleted, (QStringList{removed, removed, removed}));
    for (const char* folder : {"/thumbs/", "/large/", "/originals/"}) {
        EXPECT_FALSE(QFile::exists(remote + QLatin1String(folder) + removed));
        EXPECT_TRUE(QFile::exists(remote + QLatin1String(folder) + changed));
    }
}

TEST_F(GalleryJobTest, CancelDuringTheRenderEndsOnceWithItsMessage) {
    std::atomic<qint64> cancelledAt{0};
    std::thread canceller;
    const auto now = [] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count(); };
    const JobRun r = runJob(records.mid(0, 5), baseOptions(), [&](GalleryJob& job, const QString& step, int done) {
        // Acting on a single value of `done` starts the thread once. Assigning to a std::thread
        // that is still joinable would end the program.
        if (step != QStringLiteral("Rendu") || done != 1) return;
        // Inside the second photo's export, which takes far longer.
        canceller = std::thread([&job, &cancelledAt, now, from = now()] {
            while (now() < from + 60) std::this_thread::yield();
            // The time is noted just before the call, so the delay measured includes the cancel
            // itself. The wait is on a thread of its own because this callback runs on the job's
            // thread, and waiting there would stop the render it is meant to interrupt.
            cancelledAt = now();
            job.cancel();
        });
    }, [&] {
        // The canceller holds the job: it ends before the job goes.
        if (canceller.joinable()) canceller.join();
    });
    // runJob has joined the canceller by now, so the time is final. A cancel at 5000 ms and an end
    // at 5040 ms give 40.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.finishedAt.time_since_epoch()).count() - cancelledAt;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.finishedCount, 1);
    // The list must hold this message alone: the photo interrupted halfway isn't reported as an
    // error of its own.
    EXPECT_EQ(r.messages, (QList<QString>{QStringLiteral("Création de la galerie annulée")}));
    // The camera JPEG's decode reads the token every few rows: the cancel
    // lands well before that decode's end (which alone took 265 ms on a
    // loaded machine), let alone the other four photos.
    EXPECT_LE(ms, 150);
    std::printf("cancel during the render honoured in %lld ms\n", static_cast<long long>(ms));
}

TEST_F(GalleryJobTest, NothingRenderedEndsOnceWithEachPhotosError) {
    // Neither file exists and neither record was added to the catalog, so each photo fails by
    // itself and the job still has to reach its end.
    const QList<PhotoRecord> missing = {recordOf(work.filePath(QStringLiteral("absent1.jpg"))),
                                        recordOf(work.filePath(QStringLiteral("absent2.jpg")))};
    const JobRun r = runJob(missing, baseOptions());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.finishedCount, 1);
    // One message for each of the two photos, then the general one. The assertion also protects
    // the accesses by position that follow.
    ASSERT_EQ(r.messages.size(), 3);
    EXPECT_TRUE(r.messages.at(0).startsWith(QStringLiteral("absent1.jpg\u00a0: ")));
    EXPECT_EQ(r.messages.back(), QStringLiteral("Aucune photo n'a pu être rendue"));
}

TEST(GalleryJobParts, HomonymsAreSentAgainAndTheirStaleNamesDeleted) {
    QList<PhotoRecord> records;
    // The first two names are the same once the extension and the case are set aside, "IMG_1" and
    // "img_1". The third is unique and must stay out of the plan.
    for (const auto& [id, name] : {std::pair<qint64, const char*>{1, "IMG_1.CR3"}, {2, "img_1.jpg"}, {3, "autre.jpg"}}) {
        PhotoRecord p;
        p.id = id;
        p.file_name = name;
        records << p;
    }
    QList<gallery::GalleryPhoto> rendered;
    for (const char* name : {"IMG_1.jpg", "img_1.jpg", "autre.jpg"}) {
        gallery::GalleryPhoto g;
        g.largeName = QString::fromLatin1(name);
        rendered << g;
    }
    // A removed third "Img_1" published as Img_1-3.jpg, and a plan path of a
    // current file, which stays.
    const QList<QString> planDeletes = {QStringLiteral("g/large/Img_1-3.jpg"), QStringLiteral("g/thumbs/Img_1-3.jpg"),
                                        QStringLiteral("g/large/img_1.jpg")};
    const HomonymPlan plan = planHomonyms(records, rendered, {1, 2, 3}, planDeletes, QStringLiteral("g"), false);
    EXPECT_EQ(plan.uploadNames, (QSet<QString>{QStringLiteral("IMG_1.jpg"), QStringLiteral("img_1.jpg")}));
    // The paths given come first, without "g/large/img_1.jpg", which is the name of a current
    // file. Then each of the two homonyms adds its numbered names, -2 before -3 and thumbs before
    // large.
    EXPECT_EQ(plan.deletePaths,
              (QList<QString>{QStringLiteral("g/large/Img_1-3.jpg"), QStringLiteral("g/thumbs/Img_1-3.jpg"),
                              QStringLiteral("g/thumbs/IMG_1-2.jpg"), QStringLiteral("g/large/IMG_1-2.jpg"),
                              QStringLiteral("g/thumbs/IMG_1-3.jpg"), QStringLiteral("g/large/IMG_1-3.jpg"),
                              QStringLiteral("g/thumbs/img_1-2.jpg"), QStringLiteral("g/large/img_1-2.jpg"),
                              QStringLiteral("g/thumbs/img_1-3.jpg"), QStringLiteral("g/large/img_1-3.jpg")}));
}

TEST(GalleryJobParts, TheFontComesFromTheDataFolderOfTheBuildTree) {
    vantorel::gallery::testing_tools::guiApplication();
    QByteArray font, licence;
    loadGalleryFont(&font, &licence);
    const QString source = vantorel::testsupport::cheminConstruitQt(ARL_POLICE_SOURCE "/");
    EXPECT_EQ(font, readFile(source + QStringLiteral("HankenGrotesk.ttf")));
    EXPECT_EQ(licence, readFile(source + QStringLiteral("OFL.txt")));
    // Two empty arrays would pass the comparison above, so the font has to have content as well.
    EXPECT_FALSE(font.isEmpty());
    // Both outputs are optional; with neither wanted, the call just has to return.
    loadGalleryFont(nullptr, nullptr);
}

}  // namespace
}  // namespace vantorel

// Figures of the gallery widgets on large catalogues made in code: a
// selection of 1,000 entries applied to 100,000 photos (beside the sqlite3
// shell running the same inserts), the Galeries list of 500 sets, and the
// Albums space of 300 collections with its covers arriving while a 5 ms
// timer watches the interface thread.
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"

#include "publish/selection_file.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/library/thumbnail_loader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace vantorel {
namespace {

// CPU time of the calling thread, in milliseconds.
double tempsProcesseurFilMs() {
    // Zero-initialised, so a failed clock call reads as 0. Time spent asleep does not count here,
    // so only the difference of two readings on one thread means anything; 2 s and 500,000,000 ns
    // give 2500 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times a first import, then a repeat that must add nothing, and last the same kind of rows
// written by the shell. Only the first duration has a limit; the others are printed for
// comparison.
TEST(PerformancesGaleries, SelectionDeMilleEntreesSurCentMillePhotos) {
    arl_publier::application();
    testsupport::TempDir dossier;
    const std::string chemin = dossier.file("grand.vtcat");
    testsupport::SyntheticLibrary forme;
    // The number of photos is not set here, so the 100000 in the printed figures rests on the
    // defaults of SyntheticLibrary.
    forme.developPercent = 0;
    forme.maskPercent = 0;
    forme.keywordLinks = 0;
    forme.stacks = 0;
    std::string erreur;
    ASSERT_TRUE(testsupport::generateCatalog(chemin, forme, &erreur)) << erreur;
    std::unique_ptr<Catalog> catalogue = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(catalogue) << erreur;

    std::vector<std::int64_t> ids;
    // Spreads the ids over the catalogue: 1, 98, 195, up to 1 + 999 * 97 = 96904, which stays
    // within 100,000 photos.
    for (int i = 0; i < 1000; ++i) ids.push_back(1 + std::int64_t(i) * 97);
    const std::vector<PhotoRecord> photos = catalogue->photosByIds(ids);
    // An id without a record would shorten the selection and make the count of 1000 below wrong.
    ASSERT_EQ(photos.size(), ids.size());
    gallery::ImportedSelection s;
    s.slug = QStringLiteral("grande");
    s.title = QStringLiteral("Grande");
    s.client = QStringLiteral("C");
    s.date = QStringLiteral("2026-03-06T10:00:00Z");
    gallery::ImportedList l;
    l.name = QStringLiteral("Toutes");
    for (const PhotoRecord& p : photos) {
        gallery::ImportedPhoto e;
        e.id = p.id;
        e.file = QString::fromStdString(p.file_name.str());
        // With ids of the form 1 + 97i this holds when i is a multiple of 10, so 100 of the 1000
        // entries carry a comment. The shell script repeats the condition to write as many.
        if (p.id % 10 == 1) e.comment = QStringLiteral("à revoir");
        l.photos << e;
    }
    s.lists = {l};

    QElapsedTimer montre;
    montre.start();
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, s);
    const double ms = double(montre.nsecsElapsed()) / 1e6;
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.photosAdded, 1000);
    std::printf("[figure] applySelection 1000 entries / 100000 photos: %.1f ms\n", ms);
    // A second import of the same file (found again, nothing changes).
    montre.restart();
    const GalleriesPanel::SelectionReport again = GalleriesPanel::applySelection(*catalogue, s);
    std::printf("[figure] applySelection again (collection synchronised): %.1f ms\n",
                double(montre.nsecsElapsed()) / 1e6);
    EXPECT_EQ(again.photosAdded, 0);
    // Within the interface thread's budget of one second, with room for a loaded machine.
    EXPECT_LT(ms, 3000.0);

    // The same writes through the sqlite3 shell, from a script file.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Without the shell the test ends here and still passes, its expectations on applySelection
    // already checked.
    if (shell.isEmpty()) return;
    // Drops the test's own Catalog before another process writes to the same file.
    catalogue.reset();
    const std::string script = dossier.file("inserts.sql");
    {
        // The enclosing block matters: the stream's destructor flushes and closes the script
        // before the shell reads it.
        std::ofstream f(script);
        // One transaction around all the inserts, so the shell pays for a single commit and not
        // one per row.
        f << "BEGIN IMMEDIATE;\nINSERT INTO collections(parent_id,name,kind,rules_json) VALUES(-1,'Reference',0,'');\n";
        // The new collection's id is not known when the script is written, so each insert looks it
        // up by name.
        for (std::int64_t id : ids)
            f << "INSERT OR IGNORE INTO collection_photos(collection_id,photo_id) SELECT id," << id
              << " FROM collections WHERE name='Reference';\n";
        for (std::int64_t id : ids)
            if (id % 10 == 1)
                f << "INSERT OR REPLACE INTO gallery_comments(gallery_slug,photo_id,sent_at,list_name,client_name,"
                     "proof_number,comment) VALUES('reference',"
                  << id << ",'2026-03-06T10:00:00Z','Toutes','C',0,'a revoir');\n";
        f << "COMMIT;\n";
    }
    QProcess p;
    p.setStandardInputFile(QString::fromStdString(script));
    // Restarted before the launch, so the figure includes starting the process and parsing the
    // script.
    montre.restart();
    p.start(shell, {QString::fromStdString(chemin)});
    ASSERT_TRUE(p.waitForFinished(60000));
    std::printf("[figure] sqlite3 shell, same inserts from a script: %.1f ms (exit %d)\n",
                double(montre.nsecsElapsed()) / 1e6, p.exitCode());
}

// Adds only a suite name; PublierTest opens a new catalogue in a new temporary folder for each
// test.
class PerformancesPanneaux : public arl_publier::PublierTest {};

TEST_F(PerformancesPanneaux, GaleriesDeCinqCentsEnsembles) {
    // One photo serves all 500 sets, so each set has exactly one photo row to read.
    const std::int64_t p = photo(QStringLiteral("IMG_0001.CR3"));
    for (int i = 0; i < 500; ++i) {
        Catalog::PublishedSetRecord e;
        e.name = "Galerie " + std::to_string(i);
        e.remotePath = "galerie-" + std::to_string(i);
        // Even numbers get a public address and odd ones none, so the list holds 250 sets of each
        // kind.
        if (i % 2 == 0) e.publicUrl = "https://exemple.fr/g/" + e.remotePath + "/";
        const std::optional<std::int64_t> id = catalogue->createPublishedSet(e);
        ASSERT_TRUE(id);
        ASSERT_TRUE(catalogue->setPublishedPhoto(*id, p, "a.jpg", "f"));
    }
    GalleriesPanel panneau;
    panneau.resize(800, 600);
    panneau.show();
    panneau.setCatalog(catalogue);
    // Starts above any real duration; keeping the minimum of five runs leaves out those slowed by
    // other load on the machine.
    double meilleur = 1e9;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer montre;
        montre.start();
        panneau.refresh();
        meilleur = std::min(meilleur, double(montre.nsecsElapsed()) / 1e6);
    }
    ASSERT_EQ(panneau.list()->count(), 500);
    // What of it is the catalogue's: the sets and their photo rows.
    QElapsedTimer lecture;
    lecture.start();
    for (const Catalog::PublishedSetRecord& e : catalogue->listPublishedSets()) catalogue->publishedPhotos(e.id);
    const double lectures = double(lecture.nsecsElapsed()) / 1e6;
    QElapsedTimer dates;
    dates.start();
    // This loop reads the sets again, so its figure overlaps the catalogue reads and the two
    // should not be added up.
    for (const Catalog::PublishedSetRecord& e : catalogue->listPublishedSets()) GalleriesPanel::formatDate(e.updatedAt);
    const double formats = double(dates.nsecsElapsed()) / 1e6;
    std::printf("[figure] GalleriesPanel::refresh, 500 sets: %.2f ms (best of 5), of which catalogue reads %.2f ms, "
                "dates %.2f ms\n",
                meilleur, lectures, formats);
    EXPECT_LT(meilleur, 90.0);
}

TEST_F(PerformancesPanneaux, AlbumsDeTroisCentsCollections) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(dossier.filePath(QStringLiteral("c0.png")), "PNG"));
    // The first file must exist before the loop, which copies it. QFile::copy refuses to
    // overwrite, hence a distinct name per turn. Each collection gets one photo, so 300 covers are
    // expected.
    for (int i = 0; i < 300; ++i) {
        const QString nom = QStringLiteral("c%1.png").arg(i);
        // The same bytes in every file: encoded once, copied.
        if (i > 0) ASSERT_TRUE(QFile::copy(dossier.filePath(QStringLiteral("c0.png")), dossier.filePath(nom)));
        const std::int64_t id = photo(nom);
        const std::optional<std::int64_t> c =
            catalogue->createCollection("Album " + std::to_string(i), kCollectionManual, -1, "");
        ASSERT_TRUE(c);
        ASSERT_TRUE(catalogue->addToCollection(*c, id));
    }
    // The probe's own longest gap on this machine, over 200 ticks with nothing else to do.
    double ecartAuRepos = 0;
    {
        int battements = 0;
        QElapsedTimer entre;
        entre.start();
        QTimer sonde;
        sonde.setInterval(5);
        QObject::connect(&sonde, &QTimer::timeout, [&] {
            // The first tick only starts the clock, since the time before it includes setting up
            // the loop. 200 ticks therefore give 199 gaps.
            if (battements++ > 0) ecartAuRepos = std::max(ecartAuRepos, double(entre.nsecsElapsed()) / 1e6);
            entre.restart();
        });
        QEventLoop boucle;
        // Slots run in the order they were connected, so the tick is already counted when this one
        // tests for 200.
        QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
            if (battements >= 200) boucle.quit();
        });
        sonde.start();
        // An event loop of its own: QTest's waits sleep between their turns.
        boucle.exec();
    }
    AlbumsPanel panneau;
    panneau.resize(1000, 700);
    panneau.show();
    QElapsedTimer montre;
    montre.start();
    panneau.setCatalog(catalogue);
    // grab() paints into a pixmap at once, without waiting for the event loop, so the figure
    // covers setCatalog and a full first rendering.
    QPixmap premier = panneau.grab();
    const double premierePeinture = double(montre.nsecsElapsed()) / 1e6;
    ASSERT_FALSE(premier.isNull());
    ASSERT_EQ(panneau.list()->count(), 300);

    // The covers arrive while a 5 ms timer measures the gaps of the interface thread.
    double ecartMax = 0;
    int battements = 0, ecartsLongs = 0;
    QElapsedTimer entre;
    entre.start();
    QTimer sonde;
    sonde.setInterval(5);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        const double ecart = double(entre.nsecsElapsed()) / 1e6;
        if (battements++ > 0) {
            ecartMax = std::max(ecartMax, ecart);
            // The comparison adds 1 or 0. A gap of 23 ms counts as one late tick however long it
            // is, and the final check wants fewer than one tick in ten late: 400 ticks allow at
            // most 39.
            ecartsLongs += ecart > 16.0;
        }
        entre.restart();
    });
    // Counts the tiles whose cover has arrived; until then the role yields a null image.
    auto couvertes = [&] {
        int n = 0;
        for (int i = 0; i < panneau.list()->count(); ++i)
            n += !panneau.list()->item(i)->data(AlbumsPanel::RoleCouverture).value<QImage>().isNull();
        return n;
    };
    QEventLoop boucle;
    // Connected after the measuring slot, which has just restarted the clock, so the cost of
    // scanning the 300 items falls into the next gap and into the thread's busy time.
    QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
        if (couvertes() == 300) boucle.quit();
    });
    QDeadlineTimer limite(60000);
    // Ends the wait after 60 s, so a cover that never comes fails the count below instead of
    // hanging the test.
    QTimer garde;
    QObject::connect(&garde, &QTimer::timeout, &boucle, [&] {
        if (limite.hasExpired()) boucle.quit();
    });
    garde.start(100);
    // Processor and wall clocks are both read just before the loop, which makes "busy" comparable
    // with the total. The printed arrival time uses the older clock, started before setCatalog.
    const double processeurAvant = tempsProcesseurFilMs();
    QElapsedTimer arrivee;
    arrivee.start();
    sonde.start();
    boucle.exec();
    sonde.stop();
    const double processeur = tempsProcesseurFilMs() - processeurAvant;
    const double duree = double(arrivee.nsecsElapsed()) / 1e6;
    ASSERT_EQ(couvertes(), 300);
    std::printf("[figure] AlbumsPanel, 300 collections: first paint %.1f ms, covers in %.0f ms, longest gap %.1f ms "
                "(%d of %d ticks above 16 ms; idle probe's longest gap %.1f ms); interface thread busy %.0f of %.0f ms\n",
                premierePeinture, double(montre.nsecsElapsed()) / 1e6, ecartMax, ecartsLongs, battements,
                ecartAuRepos, processeur, duree);
    EXPECT_LT(premierePeinture, 300.0);
    // Covers never hold the interface: a repaint of every tile per delivery did (most ticks late).
    EXPECT_LT(ecartsLongs * 10, battements);
}

}  // namespace
}  // namespace vantorel

// The duplicate search over real catalogue files and real photos: what it
// stores, what it counts, what it groups, a second run, a catalogue that
// refuses the writes, unreadable and hostile files, cancellation, and the
// finder on a thread of its own.
#include "auto/duplicate_finder.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Checks the finder from outside: through its signals, through the rows left in the SQLite file
// and through the catalogue's list of photos still to hash. A search test builds a temporary
// catalogue of five records over four files, runs a finder on it and compares the collected report
// with the stored columns. The sample photos may be absent, so the fixture's ready check comes
// before its catalogue is used, and the test is skipped when it fails. The picture tests call the
// reading function directly, without a catalogue. Both kinds first need the application object,
// created once per process and reused afterwards.
void chercheurApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so all
    // three must outlive this call.
    static int argc = 1;
    static char nom[] = "vt_auto_tests";
    static char* argv[] = {nom, nullptr};
    new QCoreApplication(argc, argv);
}

const fs::path kChercheurJpeg = fs::path(ARL_TESTDATA_DIR) / "jpeg";

// What one run reported.
struct RapportRecherche {
    std::vector<DuplicateGroup> groupes;
    // No test expects -1, so a run that never emits finished fails on the count instead of passing
    // for a run that hashed nothing.
    int hashed = -1;
    QString erreur;
    // Counts the finished signals: one is expected even when the run was cancelled or a write was
    // refused.
    int fins = 0;
    std::vector<std::pair<int, int>> progression;
};

// The connections have no receiver object, so the lambdas run directly inside each emission and
// the report is complete when run() returns. They keep references to the local report, so a given
// finder goes through here once only.
RapportRecherche chercheurLancer(DuplicateFinder& chercheur) {
    RapportRecherche c;
    QObject::connect(&chercheur, &DuplicateFinder::progress, [&c](int fait, int total) {
        c.progression.emplace_back(fait, total);
    });
    QObject::connect(&chercheur, &DuplicateFinder::finished,
                     [&c](const std::vector<DuplicateGroup>& g, int hashed, const QString& erreur) {
                         c.groupes = g;
                         c.hashed = hashed;
                         c.erreur = erreur;
                         ++c.fins;
                     });
    chercheur.run();
    return c;
}

// A catalogue of real photos: two identical copies and a half-size copy of
// one picture (one capture time), an unrelated picture, and a virtual copy of
// the first.
struct CatalogueDoublons {
    // Declared first because chemin is built from it. Members are destroyed in reverse order, so
    // the catalogue pointer is released before the folder.
    testsupport::TempDir dossier;
    std::string chemin = dossier.file("doublons.vtcat");
    std::shared_ptr<Catalog> catalogue;
    std::int64_t a = -1, b = -1, moitie = -1, autre = -1, copie = -1;

    // A constructor cannot return a failure: each early return leaves copie at -1, which pret()
    // reports to the test.
    CatalogueDoublons() {
        chercheurApplication();
        const fs::path source = kChercheurJpeg / "Olympus_C-5050_PB180005.JPG";
        const fs::path etrangere = kChercheurJpeg / "Nikon_D90_DSC_0010.JPG";
        if (!fs::exists(source) || !fs::exists(etrangere)) return;
        // Byte-identical files under two names, so their hashes are equal and the pair passes any
        // threshold.
        fs::copy_file(source, dossier.path() / "a.jpg");
        fs::copy_file(source, dossier.path() / "b.jpg");
        fs::copy_file(etrangere, dossier.path() / "d.jpg");
        const QImage image(QString::fromStdString(source.string()));
        // EXPECT rather than ASSERT: the fatal form returns from the function, which GoogleTest
        // does not support in a constructor.
        EXPECT_TRUE(image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(QString::fromStdString(dossier.file("moitie.jpg")), "JPEG", 90));
        std::string erreur;
        catalogue = Catalog::open(chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        if (!catalogue) return;
        // The three versions share one capture time, so the guard lets them through and only the
        // hashes decide.
        a = ajouter("a.jpg", "2002-11-18T10:21:05", 4.0f);
        b = ajouter("b.jpg", "2002-11-18T10:21:05", 4.0f);
        moitie = ajouter("moitie.jpg", "2002-11-18T10:21:05", 4.0f);
        // Another time and another aperture: the guard keeps this picture out of the group
        // whatever its hash.
        autre = ajouter("d.jpg", "2009-03-01T15:00:00", 8.0f);
        copie = catalogue->createVirtualCopy(a, &erreur).value_or(-1);
        EXPECT_GT(copie, 0) << erreur;
    }
    // The virtual copy is the last step of the constructor, so a positive id means that the set-up
    // ran to its end.
    bool pret() const { return catalogue != nullptr && copie > 0; }

    // Only the record is written: the file may be missing, as absente.jpg is in a later test.
    // Shutter and ISO are the same for every photo, so the aperture alone can tell two exposures
    // apart.
    std::int64_t ajouter(const std::string& nom, const std::string& date, float ouverture) {
        PhotoRecord r;
        r.file_path = dossier.file(nom);
        r.file_name = nom;
        r.ext = "jpg";
        r.captured_at = date;
        r.aperture = ouverture;
        r.shutter = 0.01f;
        r.iso = 100;
        std::string erreur;
        const auto id = catalogue->addPhoto(r, &erreur);
        EXPECT_TRUE(id) << erreur;
        return id.value_or(-1);
    }
    // Reads through a separate read-only connection, so the count reflects what reached the file
    // and not what the Catalog object holds. It works after the catalogue has been released too.
    std::int64_t compter(const std::string& sql) {
        testsupport::RawDb db(chemin, SQLITE_OPEN_READONLY);
        return db.integer(sql);
    }
};

TEST(DuplicateFinder, HashesTheMastersStoresTheirBlurAndGroupsTheCopies) {
    CatalogueDoublons c;
    if (!c.pret()) GTEST_SKIP() << "test photos missing in " << kChercheurJpeg;
    {
        DuplicateFinder chercheur(c.catalogue, 6);
        const RapportRecherche premier = chercheurLancer(chercheur);
        EXPECT_EQ(premier.fins, 1);
        EXPECT_TRUE(premier.erreur.isEmpty()) << premier.erreur.toStdString();
        // Four masters (a, b, the half-size copy and the unrelated one); the virtual copy, a fifth
        // record, is not hashed.
        EXPECT_EQ(premier.hashed, 4);
        ASSERT_EQ(premier.groupes.size(), 1u);
        EXPECT_EQ(premier.groupes[0].photoIds, (std::vector<std::int64_t>{c.a, c.b, c.moitie}));
        // One report at the last photo: fewer than 8.
        EXPECT_EQ(premier.progression, (std::vector<std::pair<int, int>>{{4, 4}}));
    }
    EXPECT_EQ(c.compter("SELECT COUNT(*) FROM photos WHERE phash IS NOT NULL AND blur_var IS NOT NULL"), 4);
    EXPECT_EQ(c.compter("SELECT COUNT(*) FROM photos WHERE blur_var > 0"), 4);
    // The virtual copy keeps a null hash, yet it is not listed as pending below; otherwise every
    // later run would start with work to do.
    EXPECT_EQ(c.compter("SELECT COUNT(*) FROM photos WHERE id=" + std::to_string(c.copie) + " AND phash IS NULL"), 1);
    EXPECT_EQ(c.catalogue->phashEntries().size(), 4u);
    EXPECT_TRUE(c.catalogue->photosNeedingPhash().empty());

    // A second run hashes nothing, reports no progress and groups the stored hashes.
    DuplicateFinder encore(c.catalogue, 6);
    const RapportRecherche second = chercheurLancer(encore);
    EXPECT_EQ(second.hashed, 0);
    EXPECT_TRUE(second.progression.empty());
    ASSERT_EQ(second.groupes.size(), 1u);
    EXPECT_EQ(second.groupes[0].photoIds.size(), 3u);

    // The threshold, read from a setting, is clamped to the hash's width.
    EXPECT_EQ(DuplicateFinder(c.catalogue, -3).hammingThreshold(), 0);
    // Two 64-bit hashes cannot differ by more than 64 bits, so 100 becomes 64, as -3 becomes 0.
    EXPECT_EQ(DuplicateFinder(c.catalogue, 100).hammingThreshold(), 64);
}

TEST(DuplicateFinder, ARefusedWriteEndsTheSearchWithTheCataloguesMessage) {
    CatalogueDoublons c;
    if (!c.pret()) GTEST_SKIP() << "test photos missing in " << kChercheurJpeg;
    // Drops the fixture's writable handle; the search then has only the read-only catalogue opened
    // next.
    c.catalogue.reset();
    std::string erreur;
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(c.chemin, &erreur);
    ASSERT_TRUE(lecture) << erreur;
    std::string attendu;
    // Provokes the refusal directly to learn the catalogue's own message, which the finder must
    // pass on word for word. No fixed text is needed here.
    ASSERT_FALSE(lecture->setPhash(c.a, 1, &attendu));
    ASSERT_FALSE(attendu.empty());

    DuplicateFinder chercheur(lecture, 6);
    const RapportRecherche r = chercheurLancer(chercheur);
    EXPECT_EQ(r.fins, 1);
    // The photo whose hash could not be stored is not counted as hashed.
    EXPECT_EQ(r.hashed, 0);
    EXPECT_EQ(r.erreur.toStdString(), attendu);
    EXPECT_TRUE(r.groupes.empty());
    // OR rather than AND, so that a row with just one of the two values written would be caught as
    // well.
    EXPECT_EQ(c.compter("SELECT COUNT(*) FROM photos WHERE phash IS NOT NULL OR blur_var IS NOT NULL"), 0);
}

TEST(DuplicateFinder, UnreadableFilesAreSkippedUncountedAndTriedAgain) {
    CatalogueDoublons c;
    if (!c.pret()) GTEST_SKIP() << "test photos missing in " << kChercheurJpeg;
    const std::string fifo = c.dossier.file("tube.jpg");
    // Opening a pipe that has no writer normally blocks, so a finder that opened it like an
    // ordinary file would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        QFile f(QString::fromStdString(c.dossier.file("faux.jpg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A JPEG start followed by plain text: the file exists and opens, but holds no picture.
        f.write("\xFF\xD8\xFF\xE0 pas une image");
    }
    const std::int64_t absente = c.ajouter("absente.jpg", "", 0);
    const std::int64_t tube = c.ajouter("tube.jpg", "", 0);
    const std::int64_t faux = c.ajouter("faux.jpg", "", 0);

    DuplicateFinder chercheur(c.catalogue, 6);
    const RapportRecherche r = chercheurLancer(chercheur);
    EXPECT_EQ(r.hashed, 4);
    // Progress counts the photos gone through, not those hashed: 4 readable + 3 unreadable = 7.
    // With fewer than 8 photos, the only report is the last one.
    EXPECT_EQ(r.progression, (std::vector<std::pair<int, int>>{{7, 7}}));
    std::vector<std::int64_t> restantes;
    for (const auto& [id, chemin] : c.catalogue->photosNeedingPhash()) restantes.push_back(id);
    // The three rows still lack a hash, so the next run takes them up again.
    EXPECT_EQ(restantes, (std::vector<std::int64_t>{absente, tube, faux}));
}

TEST(DuplicateFinder, CancellationSkipsTheGroupingAndStillFinishes) {
    CatalogueDoublons c;
    if (!c.pret()) GTEST_SKIP() << "test photos missing in " << kChercheurJpeg;
    DuplicateFinder arrete(c.catalogue, 6);
    // Cancelled before it starts: a run that cleared the request on entry would hash the four
    // photos.
    arrete.cancel();
    const RapportRecherche r = chercheurLancer(arrete);
    EXPECT_EQ(r.fins, 1);
    EXPECT_EQ(r.hashed, 0);
    EXPECT_TRUE(r.groupes.empty());
    EXPECT_EQ(c.catalogue->photosNeedingPhash().size(), 4u);

    // The caller's flag stops it too: raised after the first report.
    for (int i = 0; i < 12; ++i) {
        // 4 masters + 12 copies = 16 photos, enough for a report after the eighth with as many
        // still to do.
        const std::string nom = "a" + std::to_string(i) + ".jpg";
        fs::copy_file(c.dossier.path() / "a.jpg", c.dossier.path() / nom);
        c.ajouter(nom, "", 0);
    }
    // Declared before the finder that watches it, so it is destroyed after the finder.
    std::atomic<bool> drapeau{false};
    DuplicateFinder suivi(c.catalogue, 6);
    suivi.suivreAnnulation(drapeau);
    // The slot runs inside the emission, so the flag is already up when the finder turns to the
    // ninth photo.
    QObject::connect(&suivi, &DuplicateFinder::progress, [&drapeau](int, int) { drapeau.store(true); });
    const RapportRecherche s = chercheurLancer(suivi);
    EXPECT_EQ(s.hashed, 8);
    // One report, 8 of 16: stopping early adds no closing report.
    EXPECT_EQ(s.progression, (std::vector<std::pair<int, int>>{{8, 16}}));
    // At least 4 of the 8 hashed photos are undated copies of a.jpg, which would form a group. The
    // empty list therefore shows that grouping was skipped, not that nothing matched.
    EXPECT_TRUE(s.groupes.empty());
}

TEST(DuplicateFinder, RunsOnItsOwnThreadAndDeliversThroughQueuedSignals) {
    CatalogueDoublons c;
    if (!c.pret()) GTEST_SKIP() << "test photos missing in " << kChercheurJpeg;
    QThread fil;
    // Allocated without a parent: Qt does not move an object that has one to another thread. Its
    // release is left to the deleteLater connection below.
    auto* chercheur = new DuplicateFinder(c.catalogue, 6);
    chercheur->moveToThread(&fil);
    QObject::connect(&fil, &QThread::started, chercheur, &DuplicateFinder::run);
    QObject::connect(&fil, &QThread::finished, chercheur, &QObject::deleteLater);
    // Lives in the test's thread while the finder lives in fil, so the default connection queues
    // the call and the lambda runs here. That is why it can write the local variables without a
    // lock.
    QObject recepteur;
    std::vector<DuplicateGroup> recus;
    int hashed = -1;
    QObject::connect(chercheur, &DuplicateFinder::finished, &recepteur,
                     [&](const std::vector<DuplicateGroup>& g, int n, const QString&) {
                         EXPECT_EQ(QThread::currentThread(), recepteur.thread());
                         recus = g;
                         hashed = n;
                     });
    // Created before the thread starts; a quick run could otherwise emit finished before the spy
    // listens.
    QSignalSpy fin(chercheur, &DuplicateFinder::finished);
    fil.start();
    ASSERT_TRUE(fin.wait(60000));
    // The spy may end its wait before the receiver's queued call has been handled; this delivers
    // it before the results are read.
    QCoreApplication::processEvents();
    // The thread's event loop does not stop by itself when the search ends: without quit(), wait()
    // would never return.
    fil.quit();
    fil.wait();
    EXPECT_EQ(hashed, 4);
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(recus[0].photoIds.size(), 3u);
}

TEST(DuplicateFinderImages, HostileAndSpecialFilesGiveNoPictureAtOnce) {
    chercheurApplication();
    testsupport::TempDir dossier;
    // Named pipes, one named like a RAW file: refused at once, never waited on.
    for (const char* nom : {"tube.png", "tube.crw"}) {
        const std::string fifo = dossier.file(nom);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_TRUE(imageAEmpreinter(fifo).isNull());
    }
    EXPECT_TRUE(imageAEmpreinter(dossier.file("absente.jpg")).isNull());
    // A path that exists but is a folder gives a null picture, like a missing file.
    EXPECT_TRUE(imageAEmpreinter(dossier.path().string()).isNull());
    const fs::path hostiles = fs::path(ARL_TESTDATA_DIR) / "hostile";
    // A header announcing 60000 × 60000 pixels: refused before decoding.
    const fs::path geante = hostiles / "image_png_60000x60000_header.png";
    if (fs::exists(geante)) {
        EXPECT_TRUE(imageAEmpreinter(geante.string()).isNull());
    }
    for (const char* nom : {"image_cmyk_noprofile_recursion.jpg", "image_exif_ifd_offset_wrap.jpg"}) {
        const fs::path p = hostiles / nom;
        // An absent sample is passed over, so the test covers just the ones present.
        if (!fs::exists(p)) continue;
        SCOPED_TRACE(nom);
        const QImage image = imageAEmpreinter(p.string());  // whatever it gives, it returns
        if (!image.isNull()) {
            EXPECT_LE(std::max(image.width(), image.height()), 512);
        }
    }
}

// A small real JPEG whose frame header announces w × h pixels.
QByteArray chercheurJpegAnnoncant(int w, int h) {
    QImage petite(16, 16, QImage::Format_RGB32);
    petite.fill(qRgb(90, 140, 200));
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    petite.save(&tampon, "JPEG", 90);
    // Looks for the first baseline or progressive frame marker. After its two bytes come the
    // length (2 bytes), the precision (1), the height (2) and the width (2), high byte first,
    // hence offsets 5 to 8. A height of 16385 is 0x4001 and is written 0x40, 0x01. The bound i + 8
    // keeps the last byte written inside the array.
    for (int i = 0; i + 8 < octets.size(); ++i)
        if (uchar(octets[i]) == 0xFF && (uchar(octets[i + 1]) == 0xC0 || uchar(octets[i + 1]) == 0xC2)) {
            octets[i + 5] = char(h >> 8);
            octets[i + 6] = char(h & 0xFF);
            octets[i + 7] = char(w >> 8);
            octets[i + 8] = char(w & 0xFF);
            break;
        }
    return octets;
}

TEST(DuplicateFinderImages, AFrameOverTheBoundIsRefusedBeforeDecoding) {
    chercheurApplication();
    testsupport::TempDir dossier;
    struct Cas {
        int w, h;
        bool lisible;
    };
    // 2^28 pixels at most; a reduced read would otherwise make a picture of
    // the few bytes there are.
    for (const Cas& c : {Cas{16384, 16384, true}, Cas{16384, 16385, false}, Cas{60000, 60000, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::string chemin = dossier.file("annonce.jpg");
        QFile f(QString::fromStdString(chemin));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(chercheurJpegAnnoncant(c.w, c.h));
        // Closed before the read, so that the bytes are in the file and not in QFile's buffer.
        f.close();
        EXPECT_EQ(!imageAEmpreinter(chemin).isNull(), c.lisible);
    }
}

TEST(DuplicateFinderImages, PicturesAreReadReducedAndUpright) {
    chercheurApplication();
    // Stored 4608 × 3072 and turned 270° by its orientation.
    const fs::path tournee = kChercheurJpeg / "Nikon_D3100_DSC_0007.JPG";
    const fs::path raw = fs::path(ARL_TESTDATA_DIR) / "raw" / "Canon_PowerShot_G2_CRW_0305.CRW";
    if (!fs::exists(tournee) || !fs::exists(raw)) GTEST_SKIP() << "test photos missing";
    const QImage image = imageAEmpreinter(tournee.string());
    ASSERT_FALSE(image.isNull());
    // Upright, the picture is 3072 × 4608. A reader that ignored the orientation would return it
    // wider than high.
    EXPECT_LT(image.width(), image.height());
    EXPECT_LE(image.height(), 512);
    // With the line above, the long side must fall between 256 and 512, so a tiny thumbnail would
    // not pass for the reduced picture.
    EXPECT_GE(image.height(), 256);
    // A RAW file hashes its embedded preview.
    const QImage apercu = imageAEmpreinter(raw.string());
    ASSERT_FALSE(apercu.isNull());
    EXPECT_LE(std::max(apercu.width(), apercu.height()), 512);
}

}  // namespace
}  // namespace vantorel

/*
 * Exercises a disk cache of reduced JPEG copies of photos, from the naming of its files to their
 * eviction. Most tests write a source picture in one folder, point a PreviewPyramid at another
 * through configDans, then check both the images returned and the files left on disk. File dates
 * matter throughout: they enter the cache names, order the eviction and decide which temporaries
 * are stale, so vieillir moves them back instead of the tests waiting. The rebuild indication is
 * likewise fed with made-up times.
 */
#include "ui/library/preview_pyramid.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <thread>

#include "engine/color/color_transform.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/fichiers_cache.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

int grandCote(const QImage& i) { return std::max(i.width(), i.height()); }

// Sets a file's modification time `secondes` seconds in the past.
void vieillir(const QString& chemin, int secondes) {
    struct stat st {};
    // Fails here when the file is missing. An ASSERT in a helper leaves only the helper, so the
    // calling test goes on after the failure is recorded.
    ASSERT_EQ(::stat(QFile::encodeName(chemin).constData(), &st), 0);
    const time_t t = ::time(nullptr) - secondes;
    // Access and modification times both take the same whole second, so gaps between aged files
    // must be at least a second to give them an order.
    utimbuf b{t, t};
    ASSERT_EQ(::utime(QFile::encodeName(chemin).constData(), &b), 0);
}

// Seconds since the last change. A missing file has no valid date and gives 0, so a small age
// alone does not prove that the file is there.
int64_t ageModif(const QString& chemin) {
    return QFileInfo(chemin).lastModified().secsTo(QDateTime::currentDateTime());
}

// A budget of -1 means not configured: the pyramid then takes it from the settings. 0 is a budget
// like any other and lets enforcement empty the cache.
PreviewPyramid::Config configDans(const Dossier& d, int64_t budget = -1) {
    PreviewPyramid::Config c;
    c.cacheDir = d.chemin();
    c.budgetBytes = budget;
    return c;
}

class PreviewPyramidTest : public VignettesTest {};

TEST_F(PreviewPyramidTest, CacheNamesFollowTheFileAndTheLevel) {
    Dossier photos, cache;
    const QString photo = photos.fichier(QStringLiteral("a.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 64, 48));
    PreviewPyramid p(configDans(cache));
    const QFileInfo info(photo);
    // The key is spelled out by hand, so any change to its parts or their order shows up here: it
    // would give every cached file a new name and leave the existing ones unread. L4 is the
    // Quarter level's divisor.
    const QString cle = photo + QStringLiteral("#") + QString::number(info.size()) + QStringLiteral("#") +
                        info.lastModified().toString(Qt::ISODateWithMs) + QStringLiteral("#L4#rv2");
    const QString attendu =
        cache.chemin() + QStringLiteral("/") +
        QString::fromLatin1(QCryptographicHash::hash(cle.toUtf8(), QCryptographicHash::Sha1).toHex()) +
        QStringLiteral(".jpg");
    EXPECT_EQ(p.cacheFilePath(photo, PreviewPyramid::Quarter), attendu);

    // A new modification time names other files: nothing is cached for it.
    p.generateAll(photo);
    for (auto l : {PreviewPyramid::Half, PreviewPyramid::Quarter, PreviewPyramid::Eighth}) EXPECT_TRUE(p.isCached(photo, l));
    // Path and size stay the same; the date alone changes the key, and the three lookups below go
    // to names not yet written.
    vieillir(photo, 3600);
    for (auto l : {PreviewPyramid::Half, PreviewPyramid::Quarter, PreviewPyramid::Eighth}) EXPECT_FALSE(p.isCached(photo, l));
    p.generateAll(photo);
    for (auto l : {PreviewPyramid::Half, PreviewPyramid::Quarter, PreviewPyramid::Eighth}) EXPECT_TRUE(p.isCached(photo, l));
}

TEST_F(PreviewPyramidTest, LevelsAndTheLevelEachSizeReads) {
    Dossier photos, cache;
    const QString photo = photos.fichier(QStringLiteral("b.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 1200, 800));
    PreviewPyramid p(configDans(cache));
    EXPECT_EQ(p.nativeLongEdge(photo), 1200);
    struct Case {
        int minimum;
        int cote;  // long edge of the level read
    };
    // N = 1200: N/8 = 150, N/4 = 300.
    for (const Case c : {Case{100, 150}, Case{150, 150}, Case{151, 300}, Case{300, 300}, Case{301, 600}, Case{2000, 600}}) {
        SCOPED_TRACE(c.minimum);
        QString erreur;
        // A level serves when its long edge is at least the minimum. 150 is met by N/8, 151 needs
        // N/4 and 301 needs N/2. 2000 is more than N/2 = 600 offers, and still gets that level,
        // without enlargement.
        const QImage i = p.thumbnail(photo, c.minimum, &erreur);
        EXPECT_EQ(grandCote(i), c.cote) << erreur.toStdString();
    }
    // A 1-pixel-wide photo still gives levels of at least one pixel.
    const QString fine = photos.fichier(QStringLiteral("fine.png"));
    ASSERT_TRUE(imagePhoto(1, 40).save(fine, "PNG"));
    // 40 / 8 = 5, but 1 / 8 would round down to 0 and give an empty image, so the width is held at
    // 1.
    const QImage huitieme = p.level(fine, PreviewPyramid::Eighth);
    EXPECT_EQ(huitieme.height(), 5);
    EXPECT_EQ(huitieme.width(), 1);
}

TEST_F(PreviewPyramidTest, CachedLevelNeverBuildsAndPrefersTheSmallestSufficient) {
    Dossier photos, cache;
    const QString photo = photos.fichier(QStringLiteral("c.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 1600, 1200));
    PreviewPyramid p(configDans(cache));
    EXPECT_TRUE(p.cachedLevel(photo, 100).isNull());
    // The miss just above left no file behind.
    EXPECT_FALSE(p.isCached(photo, PreviewPyramid::Eighth));

    const QImage base = imagePhoto(1600, 1200);
    const int basses[2] = {PreviewPyramid::Quarter, PreviewPyramid::Eighth};
    // Stores only the levels listed, here with long edges of 1600 / 4 = 400 and 1600 / 8 = 200.
    // Half is left out so that a request for 1600 finds nothing large enough.
    p.deriveEtStocke(photo, base, basses, 2);
    EXPECT_EQ(grandCote(p.cachedLevel(photo, 150)), 200);   // Eighth suffices
    EXPECT_EQ(grandCote(p.cachedLevel(photo, 300)), 400);   // Quarter
    EXPECT_EQ(grandCote(p.cachedLevel(photo, 1600)), 400);  // none suffices: the largest present
    const int haute[1] = {PreviewPyramid::Half};
    p.deriveEtStocke(photo, base, haute, 1);
    // The same request as before now finds 1600 / 2 = 800, so the choice follows what is on disk
    // at the time of the call.
    EXPECT_EQ(grandCote(p.cachedLevel(photo, 1600)), 800);

    // An unknown native size: the largest cached level; built levels take
    // their size from the base.
    const QString inconnue = photos.fichier(QStringLiteral("inconnue.jpg"));
    ASSERT_TRUE(ecrire(inconnue, QByteArray("pas une image")));
    EXPECT_EQ(p.nativeLongEdge(inconnue), 0);
    p.deriveEtStocke(inconnue, imagePhoto(800, 400), basses, 2);
    // With a native size of 0 there is no telling which level suffices. Even a minimum of 10 gets
    // the Quarter, 800 / 4 = 200, and not the Eighth of 100.
    EXPECT_EQ(grandCote(p.cachedLevel(inconnue, 10)), 200);
    QString erreur;
    // Half was not stored, so it has to be built from the file, which cannot be decoded. The
    // failure gives a null image and a message, and leaves no cache entry.
    EXPECT_TRUE(p.level(inconnue, PreviewPyramid::Half, &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(p.isCached(inconnue, PreviewPyramid::Half));
}

TEST_F(PreviewPyramidTest, ReadsRefreshTheFileTimeThroughItsOwnName) {
    // A folder name with a composed accent: the refreshed file is the one read.
    Dossier photos, cache(QStringLiteral("caf\u00e9-aper\u00e7us"));
    ASSERT_TRUE(cache.valide());
    const QString photo = photos.fichier(QStringLiteral("d.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 400, 300));
    PreviewPyramid p(configDans(cache));
    p.generateAll(photo);
    const QString niveau = p.cacheFilePath(photo, PreviewPyramid::Eighth);
    vieillir(niveau, 7200);
    EXPECT_GT(ageModif(niveau), 7000);
    // Reading counts as use: the level's date moves to now. Eviction takes the oldest dates first,
    // so without this a level read often could go before one that is not read.
    EXPECT_FALSE(p.cachedLevel(photo, 10).isNull());
    EXPECT_LT(ageModif(niveau), 60);
}

TEST_F(PreviewPyramidTest, RawLevelsComeFromAHalfSizeDecodeAndAreNeverEnlarged) {
    Dossier photos, cache;
    const QString dng = photos.fichier(QStringLiteral("e.dng"));
    ASSERT_TRUE(ecrireDng(dng, 400, 264));
    PreviewPyramid p(configDans(cache));
    EXPECT_EQ(p.nativeLongEdge(dng), 400);
    const QImage base = p.acquireBase(dng);
    ASSERT_FALSE(base.isNull());
    EXPECT_EQ(grandCote(base), 200);
    p.generateAll(dng);
    // The half level is the half-size base itself.
    EXPECT_EQ(p.level(dng, PreviewPyramid::Half).size(), base.size());
    // Divisors apply to the native 400 pixels, not to the 200 of the decoded base: 400 / 4 = 100
    // and 400 / 8 = 50. Taken from the base, they would give 50 and 25.
    EXPECT_EQ(grandCote(p.level(dng, PreviewPyramid::Quarter)), 100);
    EXPECT_EQ(grandCote(p.level(dng, PreviewPyramid::Eighth)), 50);

    QString erreur;
    const QString cassee = photos.fichier(QStringLiteral("cassee.dng"));
    ASSERT_TRUE(ecrire(cassee, QByteArray(4000, 'x')));
    EXPECT_TRUE(p.level(cassee, PreviewPyramid::Quarter, &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
}

TEST_F(PreviewPyramidTest, BandConversionMatchesOneCallAndFailsWhole) {
    struct Case {
        int hauteur;
        int bandes;
    };
    // 257 rows do not divide by 3 (3 x 85 = 255), so the bands cannot all have the same height and
    // the leftover rows must still be converted. One band is the plain case.
    for (const Case c : {Case{100, 4}, Case{300, 4}, Case{257, 3}, Case{64, 1}}) {
        SCOPED_TRACE(c.hauteur);
        ImageBuffer b;
        b.width = 37;
        b.height = c.hauteur;
        b.pixels.resize(size_t(b.width) * b.height * 3);
        // Scatters the values so that neighbours differ widely (0, 40503, 15470 for the first
        // three). A row lost, repeated or shifted at a band's edge then changes the result.
        for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = uint16_t((i * 2654435761u) >> 16);
        const std::vector<uint8_t> entier = ColorTransform::linearToDisplaySRGB(b);
        // Two empty results would compare equal, so the reference must hold something.
        ASSERT_FALSE(entier.empty());
        EXPECT_EQ(PreviewPyramid::conversionAffichage(b, c.bandes), entier);
    }
    // A buffer the conversion refuses gives nothing, banded or not.
    ImageBuffer refuse;
    refuse.width = 10;
    refuse.height = 300;
    // Dimensions and pixel count agree with each other; the colour state is what gets the buffer
    // refused. The result must be empty as a whole, with no converted bands left in it.
    refuse.colorState = ImageBuffer::DisplaySRGB;
    refuse.pixels.resize(size_t(10) * 300 * 3);
    EXPECT_TRUE(PreviewPyramid::conversionAffichage(refuse, 4).empty());
}

TEST_F(PreviewPyramidTest, EvictionDeletesOnlyTheCachesOwnFilesOldestFirst) {
    Dossier photos, cache;
    // What a user may keep in a folder named as the cache: never counted, never deleted.
    const QStringList autres = {QStringLiteral("vacances.jpg"), QStringLiteral("IMG_0001.JPG"),
                                QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567.jpg"),
                                QStringLiteral("0123456789abcdef0123456789abcdef01234567.jpeg"),
                                QStringLiteral("0123456789abcdef0123456789abcdef0123456.jpg")};
    // Each name misses the cache's form of 40 lower-case hex digits and .jpg: two have no hash,
    // one has capitals, one ends in .jpeg and one has 39 digits. At 50000 bytes apiece, counting
    // them would also upset the second budget below.
    for (const QString& n : autres) ASSERT_TRUE(ecrire(cache.fichier(n), QByteArray(50000, 'p')));
    // A folder whose name does have the cache's form: the name alone must not be enough to delete
    // it.
    ASSERT_TRUE(QDir(cache.chemin()).mkdir(QStringLiteral("0123456789abcdef0123456789abcdef01234568.jpg")));

    PreviewPyramid p(configDans(cache, 0));
    std::vector<QString> photosFaites;
    for (int i = 0; i < 3; ++i) {
        photosFaites.push_back(photos.fichier(QStringLiteral("p%1.jpg").arg(i)));
        ASSERT_TRUE(ecrireJpeg(photosFaites.back(), 320, 240));
    }
    // Budget 0: every cache file goes at the next enforcement, nothing else.
    for (const QString& ph : photosFaites) {
        const int tous[3] = {2, 4, 8};
        p.deriveEtStocke(ph, imagePhoto(320, 240), tous, 3);
    }
    // Three photos with three levels each. The result counts the files this call deleted, so 9
    // also shows that storing them had removed none.
    EXPECT_EQ(p.enforceBudget(), 9);
    for (const QString& n : autres) EXPECT_TRUE(QFile::exists(cache.fichier(n))) << n.toStdString();
    EXPECT_TRUE(QFileInfo(cache.fichier(QStringLiteral("0123456789abcdef0123456789abcdef01234568.jpg"))).isDir());

    // A budget that holds part of them: the least recently used go first.
    int64_t total = 0;
    std::vector<QString> niveaux;
    for (size_t i = 0; i < photosFaites.size(); ++i) {
        const int tous[3] = {2, 4, 8};
        p.deriveEtStocke(photosFaites[i], imagePhoto(320, 240), tous, 3);
        for (int l : tous) {
            niveaux.push_back(p.cacheFilePath(photosFaites[i], l));
            // The size is read after the push, so ages run 990, 980, down to 910 seconds, and
            // niveaux is in order of eviction.
            vieillir(niveaux.back(), 1000 - int(niveaux.size()) * 10);  // older first
            total += QFileInfo(niveaux.back()).size();
        }
    }
    const int64_t premiers = QFileInfo(niveaux[0]).size() + QFileInfo(niveaux[1]).size();
    // The budget is the total less the two oldest files. With one gone the cache is still over;
    // with both gone it equals the budget exactly, which is within it, and deletion stops.
    PreviewPyramid borne(configDans(cache, total - premiers));
    EXPECT_EQ(borne.enforceBudget(), 2);
    EXPECT_FALSE(QFile::exists(niveaux[0]));
    EXPECT_FALSE(QFile::exists(niveaux[1]));
    for (size_t i = 2; i < niveaux.size(); ++i) EXPECT_TRUE(QFile::exists(niveaux[i]));
}

TEST_F(PreviewPyramidTest, BudgetComesFromTheSettingWhenNotConfigured) {
    Dossier cache;
    PreviewPyramid p(configDans(cache));
    EXPECT_EQ(p.diskBudgetBytes(), 2048LL * 1048576);
    QSettings().setValue(QStringLiteral("apercus/budgetDisqueMo"), 3);
    // The setting is in units of 1048576 bytes and is read at each call: the same pyramid follows
    // the change. A configured budget, in bytes, wins over it.
    EXPECT_EQ(p.diskBudgetBytes(), 3LL * 1048576);
    EXPECT_EQ(PreviewPyramid(configDans(cache, 5)).diskBudgetBytes(), 5);
}

TEST_F(PreviewPyramidTest, ConcurrentEnforcementsDeleteEachFileOnce) {
    Dossier cache;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray hex = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex();
        ASSERT_TRUE(ecrire(cache.fichier(QString::fromLatin1(hex) + QStringLiteral(".jpg")), QByteArray(10, 'x')));
    }
    // 2000 files of 10 bytes against a budget of 5000 bytes: 500 may stay and 1500 must go.
    PreviewPyramid p(configDans(cache, 10 * 500));
    std::atomic<int> pret{0};
    int resultats[2] = {-1, -1};
    auto appel = [&](int k) {
        ++pret;
        // Holds each thread until both have arrived, so that the two enforcements overlap as far
        // as possible.
        while (pret.load() < 2) {
        }
        resultats[k] = p.enforceBudget();
    };
    std::thread a(appel, 0), b(appel, 1);
    a.join();
    b.join();
    // A file counted by both calls would push the sum above 1500. A call working from outdated
    // totals could delete too much and leave fewer than 500 files.
    EXPECT_EQ(resultats[0] + resultats[1], 1500);
    EXPECT_EQ(QDir(cache.chemin()).entryList(QDir::Files).size(), 500);
}

TEST_F(PreviewPyramidTest, RebuildIndication) {
    struct Pas {
        char quoi;  // 'c' a build starts, 't' a build ends, '?' look
        int64_t t;
        int64_t periode;
        bool visible;
    };
    // Two builds 200 ms apart form one period, visible from its 500th ms
    // until 300 ms after the last end; a build more than 300 ms after the
    // last end starts a new period.
    const Pas pas[] = {{'?', 1000, 0, false},   {'c', 1000, 0, false},  {'?', 1400, 400, false},
                       {'t', 1450, 0, false},   {'c', 1650, 0, false},  {'?', 1700, 700, true},
                       {'t', 1800, 0, false},   {'?', 2100, 1100, true}, {'?', 2101, 0, false},
                       {'c', 2500, 0, false},   {'?', 2600, 100, false}};
    // Traced: at 1700 the period is 700, counted from 1000, because the pause from 1450 to 1650 is
    // only 200. After the end at 1800, 2100 is still inside the 300 ms and 2101 is not. The start
    // at 2500 counts afresh, giving 100 at 2600.
    SuiviConstructions s;
    for (const Pas& p : pas) {
        SCOPED_TRACE(p.t);
        if (p.quoi == 'c') s.commence(p.t);
        if (p.quoi == 't') s.termine(p.t);
        if (p.quoi != '?') continue;
        EXPECT_EQ(s.periode(p.t), p.periode);
        EXPECT_EQ(s.visible(p.t), p.visible);
    }
    // Arguments are the builds running, the period's length and the time since the last end, in
    // milliseconds. While a build runs the last one is ignored, as the 10000 shows; with none
    // running, 300 is the last value that still shows.
    EXPECT_FALSE(PreviewPyramid::doitMontrerRetour(1, 499, 0));
    EXPECT_TRUE(PreviewPyramid::doitMontrerRetour(1, 500, 10000));
    EXPECT_TRUE(PreviewPyramid::doitMontrerRetour(0, 800, 300));
    EXPECT_FALSE(PreviewPyramid::doitMontrerRetour(0, 800, 301));

    // Every build of the pyramid is counted and ended, failures included.
    Dossier cache;
    PreviewPyramid p(configDans(cache));
    EXPECT_TRUE(p.generateAndStore(cache.fichier(QStringLiteral("absente.jpg")), 8).isNull());
    // A failed build left in the count would make the indication stay on with nothing running.
    EXPECT_EQ(p.constructionsEnCours(), 0);
}

// A link planted at a cache name is a miss: the linked picture is never shown
// as the preview, and its time is left as it was.
TEST_F(PreviewPyramidTest, ALinkPlantedAtACacheNameIsNeverFollowed) {
    Dossier photos, cache;
    const QString photo = photos.fichier(QStringLiteral("d.jpg"));
    const QString autre = photos.fichier(QStringLiteral("privee.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 400, 300));
    ASSERT_TRUE(ecrireJpeg(autre, 64, 64));
    // An old date on the target makes any touch through the link visible.
    vieillir(autre, 7200);
    PreviewPyramid p(configDans(cache));
    const QString niveau = p.cacheFilePath(photo, PreviewPyramid::Eighth);
    ASSERT_EQ(::symlink(QFile::encodeName(autre).constData(), QFile::encodeName(niveau).constData()), 0);
    EXPECT_TRUE(p.cachedLevel(photo, 10).isNull()) << "the link's target was read as the preview";
    EXPECT_GT(ageModif(autre), 7000) << "the link's target was touched";
    QImage lue;
    EXPECT_FALSE(cache::lireDuCache(niveau, &lue));
    // The call succeeds on the link without going through it: the target keeps its old date.
    EXPECT_TRUE(cache::toucher(niveau));
    EXPECT_GT(ageModif(autre), 7000);
    // Built again, the level replaces the link and the target stays whole.
    const QImage construit = p.level(photo, PreviewPyramid::Eighth);
    ASSERT_FALSE(construit.isNull());
    // 400 / 8 = 50, whereas the linked picture measures 64, so the size tells which one came back.
    // Writing through the link would have overwritten the target, which the last check rules out.
    EXPECT_EQ(grandCote(construit), 50);
    EXPECT_FALSE(QFileInfo(niveau).isSymLink());
    QImage cible;
    ASSERT_TRUE(cible.load(autre));
    EXPECT_EQ(cible.size(), QSize(64, 64));
}

// Temporaries of killed writes go when old; young ones may be another
// process's write in progress, and other files are never the cache's.
TEST(FichiersCache, StaleTemporariesOfTheCachesOwnNamingAreRemoved) {
    Dossier d;
    const QString base = QStringLiteral("0123456789abcdef0123456789abcdef01234567.jpg");
    const struct {
        QString nom;
        int age;
        bool retire;
    } cas[] = {
        {base + QStringLiteral(".aB3xYz"), 7200, true},
        {base + QStringLiteral(".Qw9rt1"), 60, false},
        {base, 7200, false},
        {QStringLiteral("photo.jpg.aB3xYz"), 7200, false},
        {base + QStringLiteral(".aB3xY"), 7200, false},
    };
    for (const auto& c : cas) {
        ASSERT_TRUE(ecrire(d.fichier(c.nom), QByteArray("x")));
        vieillir(d.fichier(c.nom), c.age);
    }
    // Only the first case has both the full name with a six-character suffix and an age above 3600
    // seconds. The second is too young; the others are old but are a finished level, a name
    // without a hash and a suffix of five characters.
    EXPECT_EQ(cache::retirerTemporairesPerimes(d.chemin(), 3600), 1);
    for (const auto& c : cas) EXPECT_EQ(QFileInfo::exists(d.fichier(c.nom)), !c.retire) << c.nom.toStdString();
}

// The first pyramid of the process on a folder removes its stale
// temporaries; later ones on that folder leave it alone, and a pyramid on
// another folder sweeps that one.
TEST_F(PreviewPyramidTest, AFolderIsSweptOfStaleTemporariesOncePerProcess) {
    Dossier cache, autre;
    const QString base = QStringLiteral("0123456789abcdef0123456789abcdef01234567.jpg");
    const QString premier = cache.fichier(base + QStringLiteral(".aB3xYz"));
    ASSERT_TRUE(ecrire(premier, QByteArray("x")));
    vieillir(premier, 7200);
    ASSERT_TRUE(taches::attendreTout(10000));
    { PreviewPyramid p(configDans(cache)); }
    // The removal runs as a background task, so the folder can be looked at only once the tasks
    // have ended.
    ASSERT_TRUE(taches::attendreTout(10000)) << "the sweep ended";
    EXPECT_FALSE(QFileInfo::exists(premier));

    // Old enough to go, and met by a new pyramid: if it stays, it is the folder that is
    // remembered, not the object. The file in the other folder shows that sweeping still works at
    // that point.
    const QString second = cache.fichier(base + QStringLiteral(".Cd4eFg"));
    ASSERT_TRUE(ecrire(second, QByteArray("x")));
    vieillir(second, 7200);
    const QString ailleurs = autre.fichier(base + QStringLiteral(".Hi5jKl"));
    ASSERT_TRUE(ecrire(ailleurs, QByteArray("x")));
    vieillir(ailleurs, 7200);
    { PreviewPyramid p(configDans(cache)); }
    { PreviewPyramid p(configDans(autre)); }
    ASSERT_TRUE(taches::attendreTout(10000)) << "the sweep ended";
    EXPECT_TRUE(QFileInfo::exists(second)) << "swept once already";
    EXPECT_FALSE(QFileInfo::exists(ailleurs));
}

TEST(FichiersCache, DateTextIsQtsLocalIsoFormWithMilliseconds) {
    Dossier d;
    const QString f = d.fichier(QStringLiteral("x"));
    ASSERT_TRUE(ecrire(f, QByteArray("x")));
    const cache::FaitsFichier faits = cache::faitsFichier(f);
    EXPECT_TRUE(faits.existe);
    EXPECT_EQ(faits.taille, 1);
    // The same text goes into the cache key, so a different format would make every cached level a
    // miss.
    EXPECT_EQ(faits.dateModif, QFileInfo(f).lastModified().toString(Qt::ISODateWithMs));
    EXPECT_FALSE(cache::faitsFichier(d.fichier(QStringLiteral("absent"))).existe);
    EXPECT_TRUE(cache::estNomDuCache("0123456789abcdef0123456789abcdef01234567.jpg"));
    EXPECT_FALSE(cache::estNomDuCache("0123456789abcdef0123456789abcdef01234567.JPG"));
    EXPECT_FALSE(cache::estNomDuCache("photo.jpg"));
}

// A HEIC, which Qt's reader does not open, builds its levels through the
// engine's reader.
TEST_F(PreviewPyramidTest, HeifPicturesBuildTheirLevels) {
    const QString photo = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Apple_iPhone_XR_IMG_3578.HEIC");
    // GTEST_SKIP also returns from the test, so nothing below runs without the picture.
    if (!QFileInfo::exists(photo)) GTEST_SKIP() << "test material absent";
    Dossier cache;
    PreviewPyramid p(configDans(cache));
    QString erreur;
    const QImage niveau = p.level(photo, PreviewPyramid::Eighth, &erreur);
    // An eighth of 4032 by 3024.
    EXPECT_EQ(niveau.size(), QSize(504, 378)) << erreur.toStdString();
}

}  // namespace
}  // namespace vantorel

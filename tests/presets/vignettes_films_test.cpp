/*
 * Exercises VignettesFilms, which renders small film previews on a worker and announces each one
 * through the vignettePrete signal. The fixture moves settings and data to a temporary folder and
 * registers the film loader, because the settings, the loader and the film cache are shared by the
 * whole process. A test sets a source, asks for film names, then spins the event loop until the
 * spy or the queue shows the expected state. Delays set with differer hold the worker still, so
 * that the queue can be inspected without a race.
 */
#include "presets/vignettes_films.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include "engine/ops/effects/film_sim.h"
#include "presets/film_sim_store.h"

namespace vantorel::vignettes_test {
namespace {

const QString kHald = QStringLiteral(ARL_TESTDATA_DIR "/luts/haldclut");

// Built on the first call and never deleted, so it serves every test of the process. The argument
// count and array are static because QCoreApplication keeps references to them for its whole life.
QCoreApplication& application() {
    static int argc = 1;
    static char nom[] = "vignettes";
    static char* argv[] = {nom, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A linear gradient image: red across, green down, blue constant.
std::shared_ptr<const ImageBuffer> degrade(int w, int h, int channels = 3) {
    auto image = std::make_shared<ImageBuffer>();
    image->width = w;
    image->height = h;
    image->channels = channels;
    // The first factor is widened to size_t, so the product is not computed in int.
    image->pixels.resize(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = image->pixels.data() + (size_t(y) * w + x) * channels;
            // The divisor is held at 1 or more, so an image one pixel wide or high gives 0 instead
            // of dividing by zero. With w = 64, x = 63 gives exactly 65535.
            p[0] = uint16_t(65535.0 * x / std::max(1, w - 1));
            if (channels > 1) p[1] = uint16_t(65535.0 * y / std::max(1, h - 1));
            if (channels > 2) p[2] = 20000;
        }
    return image;
}

// The default photo number and ISO show up in the key that cleDe builds: "42:" at its start and
// ":400" near its end.
SourceApercuFilms source(std::shared_ptr<const ImageBuffer> image, qint64 photo = 42, float iso = 400) {
    SourceApercuFilms s;
    s.image = std::move(image);
    s.photoId = photo;
    s.iso = iso;
    return s;
}

// Runs the event loop until `fini` holds or a generous bound passes.
template <typename F>
bool attendre(F fini, int ms = 60000) {
    // The condition is tested before the clock and before any event is handled, so one that
    // already holds returns true at once with events still pending. Callers that must see late
    // signals call processEvents again afterwards.
    const QDeadlineTimer limite(ms);
    while (!fini()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class VignettesFilmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against the
        // user's own folders.
        ASSERT_TRUE(maison_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path()));
        // The default format must be INI for the path set next to apply to a plain QSettings(),
        // which is how the film folder is written below.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, maison_.path());
        QSettings().setValue(QStringLiteral("filmsim/dossier"), kHald);
        FilmSimStore::registerEngineLoader();
        // Emptied last, so no film loaded by an earlier test answers for this one.
        engine::filmsim::clearCache();
    }
    void TearDown() override {
        // The test's VignettesFilms is a local of the test body, so it is already destroyed when
        // the settings and the loader are emptied here.
        QSettings().clear();
        engine::filmsim::setLoader({});
    }
    QTemporaryDir maison_;
};

TEST_F(VignettesFilmsTest, ProxySideIsRoundedToMultiplesOf64Within160And768) {
    // Rounding goes up and comes before the bounds: 129 becomes 192, while 1 becomes 64 and is
    // then raised to 160. Bounding first would turn that 160 into 192, as 160 is not itself a
    // multiple of 64. At the top, 5000 is cut to 768.
    const std::pair<int, int> cas[] = {{0, 160},   {1, 160},   {100, 160}, {128, 160}, {129, 192}, {144, 192},
                                       {200, 256}, {300, 320}, {700, 704}, {705, 768}, {5000, 768}};
    for (const auto& [n, attendu] : cas) EXPECT_EQ(VignettesFilms::arrondirGrandCote(n), attendu) << n;
}

TEST_F(VignettesFilmsTest, ProxyHalvesThenBoxAverages) {
    struct Cas {
        int w, h, L, attenduW, attenduH;
    };
    // The short side follows the ratio, rounded, and never falls below 1: 4000 x 160 / 6000 =
    // 106.7 gives 107, and 3000 x 1 keeps a height of 1. An image already within the limit is not
    // enlarged.
    const Cas cas[] = {{700, 500, 768, 700, 500}, {6000, 4000, 160, 160, 107}, {6000, 4000, 192, 192, 128},
                       {3000, 1, 160, 160, 1},    {100, 1, 160, 100, 1}};
    for (const Cas& c : cas) {
        // Names the failing case by width and limit together: 6000 at 160 reads 60000160.
        SCOPED_TRACE(c.w * 10000 + c.L);
        const auto image = degrade(c.w, c.h);
        const ImageBuffer proxy = VignettesFilms::proxyDe(*image, c.L);
        EXPECT_EQ(proxy.width, c.attenduW);
        EXPECT_EQ(proxy.height, c.attenduH);
        EXPECT_EQ(proxy.channels, 3);
        ASSERT_EQ(proxy.pixels.size(), size_t(proxy.width) * proxy.height * 3);
        // This image fits within its limit, so its pixels must come through unchanged, with no
        // resampling.
        if (c.w == 700) {
            EXPECT_EQ(proxy.pixels, image->pixels);
        }
        // The gradient survives: first column dark, last bright, blue kept.
        EXPECT_LT(proxy.pixels[0], 1000);
        EXPECT_GT(proxy.pixels[(size_t(proxy.width) - 1) * 3], 64000);
        EXPECT_EQ(proxy.pixels[2], 20000);
    }
    // Rounded mean of a block: 2 x 1 pixels 0 and 3 give 2 (1.5 rounded up).
    ImageBuffer deux;
    deux.width = 4;
    deux.height = 1;
    deux.channels = 1;
    deux.pixels = {0, 3, 10, 10};
    const ImageBuffer moitie = VignettesFilms::proxyDe(deux, 2);
    ASSERT_EQ(moitie.width, 2);
    EXPECT_EQ(moitie.pixels, (std::vector<uint16_t>{2, 10}));
    const ImageBuffer vide = VignettesFilms::proxyDe(ImageBuffer(), 160);
    EXPECT_EQ(vide.width, 0);
    EXPECT_TRUE(vide.pixels.empty());
}

TEST_F(VignettesFilmsTest, SourceKeyIgnoresTheFilmAndNumbersEachImage) {
    VignettesFilms v;
    const auto image = degrade(64, 48);
    SourceApercuFilms s = source(image);
    // The result tells whether the source changed. Setting an equal one returns false and leaves
    // the generation alone, so work under way stays valid.
    EXPECT_TRUE(v.setSource(s));
    const quint64 g = v.generationCourante();
    EXPECT_FALSE(v.setSource(s));
    EXPECT_EQ(v.generationCourante(), g);
    // The photo's own film does not change the key.
    s.params.filmSim.clut = "Kodak_T-Max_400.png";
    s.params.filmSim.strength = 40;
    EXPECT_FALSE(v.setSource(s));
    const QString cle = v.cleDe(s);
    EXPECT_TRUE(cle.startsWith(QStringLiteral("42:"))) << cle.toStdString();
    EXPECT_TRUE(cle.endsWith(QStringLiteral(":400:160"))) << cle.toStdString();
    // Exposure, ISO, photo and a new image each change it.
    SourceApercuFilms autre = s;
    autre.params.exposure = 1.0;
    EXPECT_NE(v.cleDe(autre), cle);
    autre = s;
    autre.iso = 800;
    EXPECT_NE(v.cleDe(autre), cle);
    autre = s;
    autre.image = degrade(64, 48);
    EXPECT_NE(v.cleDe(autre), cle);
    // A later image, even at the address of one already freed, is another source.
    EXPECT_TRUE(v.setSource(SourceApercuFilms()));
    QString clesVues = cle;
    for (int i = 0; i < 20; ++i) {
        const SourceApercuFilms suivante = source(degrade(64, 48));
        EXPECT_TRUE(v.setSource(suivante));
        const QString nouvelle = v.cleDe(suivante);
        // The space after the key makes the search match a key through to its end, not the
        // beginning of a longer one.
        EXPECT_FALSE(clesVues.contains(nouvelle + QLatin1Char(' '))) << nouvelle.toStdString();
        clesVues += QLatin1Char(' ') + nouvelle + QLatin1Char(' ');
    }
}

TEST_F(VignettesFilmsTest, QueueKeepsOneOfEachAndPrioritiesMoveQueuedIdsToTheFront) {
    VignettesFilms v;
    v.setSource(source(degrade(64, 48)));
    // The worker takes "x" and waits on the postponement.
    v.differer(60000);
    v.demander({QStringLiteral("x")});
    // An empty queue means the worker has taken "x"; only then do the ids asked for next stay in
    // the queue to be compared.
    ASSERT_TRUE(attendre([&] { return v.fileEnAttente().isEmpty(); }));
    v.demander({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(v.fileEnAttente(), (QList<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // "x" is in the worker's hands and no longer queued, so naming it adds nothing. "c" and "a" go
    // to the front in the order given, and "b" and "d" keep theirs behind them.
    v.prioriser({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("x")});
    EXPECT_EQ(v.fileEnAttente(), (QList<QString>{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_TRUE(v.enCours());
    // Cancelling ends the waiting worker without a render; a result stamped
    // before the cancel is dropped.
    const quint64 avant = v.generationCourante();
    QSignalSpy pretes(&v, &VignettesFilms::vignettePrete);
    v.annuler();
    EXPECT_FALSE(v.enCours());
    QImage image(4, 4, QImage::Format_RGB888);
    // Called directly, in place of the worker, with the generation read before annuler, to play a
    // result that arrives too late.
    v.recevoir(avant, QStringLiteral("x"), image);
    EXPECT_TRUE(pretes.isEmpty());
}

TEST_F(VignettesFilmsTest, RealFilmsRenderOnceAndComeFromTheCacheAfterwards) {
    if (!QFileInfo::exists(kHald)) GTEST_SKIP() << "test material absent: " << qPrintable(kHald);
    VignettesFilms v;
    v.setSource(source(degrade(600, 400)));
    v.setGrandCoteProxy(144);
    EXPECT_EQ(v.grandCoteProxy(), 192);
    QSignalSpy pretes(&v, &VignettesFilms::vignettePrete);
    const QList<QString> films{QStringLiteral("Kodak_T-Max_400.png"), QStringLiteral("Hald_CLUT_Identity_12.png")};
    v.demander(films);
    ASSERT_TRUE(attendre([&] { return pretes.size() >= 2 && !v.enCours(); }));
    // One more round of events lets a surplus signal arrive before the exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(pretes.size(), 2);
    QHash<QString, QImage> images;
    for (const auto& args : pretes) images.insert(args[0].toString(), args[1].value<QImage>());
    const QImage nb = images.value(films[0]);
    const QImage identite = images.value(films[1]);
    ASSERT_FALSE(nb.isNull());
    ASSERT_FALSE(identite.isNull());
    // 600 x 400 is reduced to 192 x 128.
    EXPECT_EQ(std::max(nb.width(), nb.height()), 192);
    EXPECT_EQ(nb.size(), identite.size());
    // Black and white film: equal channels; identity: colour kept.
    const QColor gris = nb.pixelColor(nb.width() - 5, 5);
    EXPECT_NEAR(gris.red(), gris.green(), 2);
    EXPECT_NEAR(gris.red(), gris.blue(), 2);
    const QColor couleur = identite.pixelColor(identite.width() - 5, 5);
    EXPECT_GT(couleur.red() - couleur.green(), 60);
    // Asked again: all from the cache at once, nothing queued, one proxy.
    pretes.clear();
    v.demander(films);
    // Checked with no event handled since the request: cached previews are signalled from within
    // demander itself.
    EXPECT_EQ(pretes.size(), 2);
    EXPECT_FALSE(v.enCours());
    EXPECT_EQ(v.proxysConstruits(), 1);
}

TEST_F(VignettesFilmsTest, FailedRendersAreNotAskedAgainUntilAPurge) {
    qputenv("ARL_LOOK_STORE_ROOT", QFile::encodeName(maison_.path() + QStringLiteral("/looks")));
    VignettesFilms v;
    SourceApercuFilms s = source(degrade(120, 80));
    // A look that no store holds: the engine refuses every render.
    s.params.profilLookId = "look-sha256:" + std::string(64, '0');
    v.setSource(s);
    QSignalSpy pretes(&v, &VignettesFilms::vignettePrete);
    const QString film = QStringLiteral("CrispWarm.png");
    v.demander({film});
    // A failed render emits no signal, so the end of work is the only thing to wait for.
    ASSERT_TRUE(attendre([&] { return !v.enCours(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pretes.isEmpty());
    v.demander({film});
    // The failure is remembered, so the second request neither queues the film nor wakes the
    // worker.
    EXPECT_TRUE(v.fileEnAttente().isEmpty());
    EXPECT_FALSE(v.enCours());
    v.purger();
    v.differer(60000);  // keeps the retried film in sight
    v.demander({film, QStringLiteral("autre.png")});
    // Only the second film left in the queue means that the worker has taken the first one again,
    // so purger did forget its failure.
    ASSERT_TRUE(attendre([&] { return v.fileEnAttente() == QList<QString>{QStringLiteral("autre.png")}; }));
    EXPECT_TRUE(v.enCours());
    qunsetenv("ARL_LOOK_STORE_ROOT");
}

TEST_F(VignettesFilmsTest, PostponementNeverShortensAndNegativeDelaysAreNow) {
    VignettesFilms v;
    v.setSource(source(degrade(64, 48)));
    QSignalSpy pretes(&v, &VignettesFilms::vignettePrete);
    v.differer(-5);
    v.demander({QStringLiteral("Hald_CLUT_Identity_12.png")});
    ASSERT_TRUE(attendre([&] { return pretes.size() == 1; }));
    v.differer(1500);
    // The later but shorter delay must not bring the end of the first one forward.
    v.differer(750);
    pretes.clear();
    // A film not yet asked for in this test, so the preview cache cannot answer at once and hide
    // the delay.
    v.demander({QStringLiteral("CrispWarm.png")});
    // Past the shorter delay by a quarter of a second, half a second before the longer one.
    // The events handled as they come for that second, the timer ending the wait.
    QTimer uneSeconde;
    uneSeconde.setSingleShot(true);
    uneSeconde.start(1000);
    while (uneSeconde.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Still held back by the longer delay.
    EXPECT_TRUE(pretes.isEmpty());
    ASSERT_TRUE(attendre([&] { return pretes.size() == 1; }));
}

TEST_F(VignettesFilmsTest, ManySourceChangesWithALiveWorkerAndConcurrentLoads) {
    VignettesFilms v;
    QSignalSpy pretes(&v, &VignettesFilms::vignettePrete);
    std::atomic<bool> fin{false};
    std::vector<std::thread> chargeurs;
    for (int i = 0; i < 4; ++i)
        chargeurs.emplace_back([&] {
            while (!fin.load()) {
                // The film cache belongs to the process, so loading and clearing it here competes
                // with the worker's own loads.
                engine::filmsim::acquire("CrispWarm.png");
                engine::filmsim::clearCache();
            }
        });
    const QList<QString> films{QStringLiteral("CrispWarm.png"), QStringLiteral("Kodak_T-Max_400.png")};
    for (int i = 0; i < 500; ++i) {
        v.setSource(source(degrade(48 + i % 5, 32), i % 7));
        v.demander(films);
        // The sizes asked for are 160, 224 and 288, which round to 160, 256 and 320, so the proxy
        // changes size while work is under way.
        if (i % 50 == 0) v.setGrandCoteProxy(160 + (i % 3) * 64);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(attendre([&] { return !v.enCours(); }));
    QCoreApplication::processEvents();
    // Must come before the joins, since the loading threads loop until they see it.
    fin = true;
    for (auto& t : chargeurs) t.join();
    // Only the last source's results may have been delivered last.
    const int n = int(pretes.size());
    // The source has not changed since the loop, so both films must come once more, from the cache
    // or from a render.
    v.demander(films);
    ASSERT_TRUE(attendre([&] { return pretes.size() >= n + 2; }));
}

}  // namespace
}  // namespace vantorel::vignettes_test

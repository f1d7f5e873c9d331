/*
 * Checks the film simulation store from end to end: which folders count as roots, how their tables
 * are listed, how an identifier becomes a path, how files are decoded, and how LUTs are imported
 * and deleted. Identifiers are paths relative to a root, and the same form comes out of the scan
 * and the imports and goes into resolving, the engine's acquire and deletion. Refusals show as a
 * null table, an empty string or false, with a French message where an error pointer is passed.
 * The engine's loader and cache outlive a single test, so the fixture resets them. Tests that need
 * real LUT files skip themselves when the material is absent.
 */
#include "presets/film_sim_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/decode/lut_files.h"
#include "engine/ops/effects/film_sim.h"

namespace vantorel::filmsim_test {
namespace {

// ARL_TESTDATA_DIR must expand to a string literal, since it is joined to "/luts" at compile time.
const QString kLuts = QStringLiteral(ARL_TESTDATA_DIR "/luts");
// The no-break space looks like a plain one in an editor but compares as different, so it is
// spelled by its code where the messages need it.
const QString kNbsp = QStringLiteral("\u00a0");

// A temporary home for each test: the data folder and the INI settings live
// there, so imports never touch the user's own files.
class FilmSimStoreTest : public ::testing::Test {
protected:
    // The order matters. A default-constructed QSettings picks up the organization, application,
    // format and path in force at that moment, so all four are set before clear() runs; built
    // earlier, it would act on another file. The environment is redirected first so that the
    // store's data folder falls inside the temporary home.
    void SetUp() override {
        ASSERT_TRUE(maison_.isValid());
        qputenv("HOME", QFile::encodeName(maison_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path() + QStringLiteral("/.local/share")));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("filmsim"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, maison_.path() + QStringLiteral("/config"));
        QSettings().clear();
        // The cache is keyed by identifier and outlives the fixture, so a result from an earlier
        // test could otherwise answer for a file of this one.
        engine::filmsim::clearCache();
    }
    // Installing an empty loader drops the one a test may have registered.
    void TearDown() override { engine::filmsim::setLoader({}); }

    // Joins the text only: nothing is created, and a ".." in the argument stays in the result.
    QString chemin(const QString& relatif) const { return maison_.path() + QLatin1Char('/') + relatif; }
    // Creates the parent folders as well. A failed ASSERT in here ends this helper only; the
    // calling test is marked as failed but goes on. The default content is enough for tests that
    // look at names and paths without decoding.
    void ecrire(const QString& relatif, const QByteArray& contenu = "x") const {
        const QString c = chemin(relatif);
        QDir().mkpath(QFileInfo(c).absolutePath());
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    static QByteArray lire(const QString& c) {
        QFile f(c);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // GoogleTest builds a new fixture object for each test, so each one gets a new folder, deleted
    // with its content when the object goes.
    QTemporaryDir maison_;
};

TEST_F(FilmSimStoreTest, RootsKeepExistingFoldersInPrecedenceAndResourcesOnlyWithAttribution) {
    ecrire(QStringLiteral("conf/a.png"));
    ecrire(QStringLiteral("data/a.png"));
    // appDir is app/bin: ../Resources/filmsim has no attribution, the shared
    // data folder has one.
    ecrire(QStringLiteral("app/Resources/filmsim/a.png"));
    ecrire(QStringLiteral("app/share/ardelune-studio/filmsim/ATTRIBUTION.txt"));
    QDir().mkpath(chemin(QStringLiteral("app/bin")));
    const QString app = chemin(QStringLiteral("app/bin"));
    // The arguments run from application to data to configured folder, the reverse of the
    // precedence in the result.
    const QStringList racines =
        FilmSimStore::rootDirsFor(app, chemin(QStringLiteral("data")), chemin(QStringLiteral("conf")));
    // The roots come back in canonical form. The temporary folder may itself be reached through a
    // link, so the expected paths start from its canonical path too.
    const QString base = QFileInfo(maison_.path()).canonicalFilePath();
    EXPECT_EQ(racines, (QStringList{base + QStringLiteral("/conf"), base + QStringLiteral("/data"),
                                    base + QStringLiteral("/app/share/ardelune-studio/filmsim")}));
    // The same folder named twice (here through "..") is listed once; a
    // missing configured folder is left out.
    EXPECT_EQ(FilmSimStore::rootDirsFor(QString(), chemin(QStringLiteral("data")),
                                        chemin(QStringLiteral("conf/../data"))),
              QStringList{base + QStringLiteral("/data")});
    EXPECT_EQ(FilmSimStore::rootDirsFor(QString(), chemin(QStringLiteral("data")), chemin(QStringLiteral("absent"))),
              QStringList{base + QStringLiteral("/data")});
}

TEST_F(FilmSimStoreTest, ScanNamesGroupsTestsBlackAndWhiteAndSortsWithTheFirstRootWinning) {
    // A table in a subfolder takes the nearest folder as its group ("Couleur/Chaud/Film.png" gives
    // "Chaud"); one directly under a root takes the first word of its name, or the whole name when
    // it has no space.
    ecrire(QStringLiteral("r1/Couleur/Chaud/Film.png"));
    ecrire(QStringLiteral("r1/Kodak Portra.png"));
    ecrire(QStringLiteral("r1/Ilford HP5 BW.png"));
    ecrire(QStringLiteral("r1/Noir/Tri-X.png"));
    ecrire(QStringLiteral("r1/Film.nuit.cube"));
    ecrire(QStringLiteral("r1/Rainbow.png"));
    // Neither a hidden folder nor a file with another suffix is listed: of the ten files written
    // here, these two and the duplicate in r2 drop out, which leaves seven.
    ecrire(QStringLiteral("r1/.cache/Cache.png"));
    ecrire(QStringLiteral("r1/notes.txt"));
    ecrire(QStringLiteral("r2/Kodak Portra.png"));   // hidden by r1's file of the same path
    // Covers two rules: the suffix is accepted in upper case, and sorting ignores case. By
    // character code "a" (97) would come after "C" (67), yet this entry is expected before
    // "Couleur".
    ecrire(QStringLiteral("r2/agfa Vista.PNG"));
    const QList<FilmSimStore::Entry> e =
        FilmSimStore::scanRoots({chemin(QStringLiteral("r1")), chemin(QStringLiteral("r2"))});
    struct Attendu {
        const char* id;
        const char* name;
        const char* group;
        bool nb;
        bool cube;
        const char* racine;
    };
    // Colour images come first, then black and white ones, then .cube files. An entry of r2 leads
    // the list, so the sort runs over all roots together and not root by root.
    const Attendu attendus[] = {
        {"agfa Vista.PNG", "agfa Vista", "agfa", false, false, "r2"},
        {"Couleur/Chaud/Film.png", "Film", "Chaud", false, false, "r1"},
        {"Kodak Portra.png", "Kodak Portra", "Kodak", false, false, "r1"},
        {"Rainbow.png", "Rainbow", "Rainbow", false, false, "r1"},
        {"Ilford HP5 BW.png", "Ilford HP5 BW", "Ilford", true, false, "r1"},
        {"Noir/Tri-X.png", "Tri-X", "Noir", true, false, "r1"},
        {"Film.nuit.cube", "Film.nuit", "Film.nuit", false, true, "r1"},
    };
    // The loop below indexes attendus by the size of the result, so a longer result has to stop
    // here.
    ASSERT_EQ(e.size(), qsizetype(std::size(attendus)));
    for (qsizetype i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(attendus[i].id);
        EXPECT_EQ(e[i].id, QString::fromUtf8(attendus[i].id));
        EXPECT_EQ(e[i].name, QString::fromUtf8(attendus[i].name));
        EXPECT_EQ(e[i].group, QString::fromUtf8(attendus[i].group));
        EXPECT_EQ(e[i].blackAndWhite, attendus[i].nb);
        EXPECT_EQ(e[i].isCube, attendus[i].cube);
        // scanRoots joins the root as it was passed with the identifier; it does not turn it into
        // a canonical path as rootDirsFor does.
        EXPECT_EQ(e[i].path, chemin(QString::fromUtf8(attendus[i].racine) + QLatin1Char('/') + e[i].id));
    }
}

TEST_F(FilmSimStoreTest, BlackAndWhiteTestMatchesWordsNotLetters) {
    // The trailing spaces belong to the input. "Elbwerk " has the letters b and w inside a word
    // and must not match, and a lone "bw" does not either, while "BW" set between spaces does.
    const std::pair<const char*, bool> cas[] = {
        {"Kodak T-Max 400 BW ", true}, {"Noir intense", true},  {"Black and White/x", true},
        {"Agfa B&W", true},            {"Rainbow ", false},     {"Elbwerk ", false},
        {"bw", false},                 {"Couleur chaude ", false},
    };
    for (const auto& [texte, nb] : cas) EXPECT_EQ(FilmSimStore::texteNoirEtBlanc(QString::fromUtf8(texte)), nb) << texte;
}

TEST_F(FilmSimStoreTest, ResolveTakesTheFirstRootAndRefusesIdentifiersThatLeaveTheRoots) {
    ecrire(QStringLiteral("r1/Film.png"));
    ecrire(QStringLiteral("r2/Film.png"));
    ecrire(QStringLiteral("r2/Groupe/Autre.png"));
    ecrire(QStringLiteral("secret/cle.png"));
    // The link's own path lies inside r1, so only following it to its target shows that it leaves
    // the roots.
    ASSERT_TRUE(QFile::link(chemin(QStringLiteral("secret/cle.png")), chemin(QStringLiteral("r1/lien.png"))));
    const QStringList racines{chemin(QStringLiteral("r1")), chemin(QStringLiteral("r2"))};
    // Both roots hold Film.png and the first one listed wins. Groupe/Autre.png is missing from r1,
    // so the search has to go on to r2.
    EXPECT_EQ(FilmSimStore::resolveIn(racines, QStringLiteral("Film.png")), chemin(QStringLiteral("r1/Film.png")));
    EXPECT_EQ(FilmSimStore::resolveIn(racines, QStringLiteral("Groupe/Autre.png")),
              chemin(QStringLiteral("r2/Groupe/Autre.png")));
    // Covers the empty identifier, a missing file, a climb with ".." at the start and in the
    // middle, an absolute path, and the link. "./Film.png" is refused although the file exists: an
    // identifier has to be the plain relative path.
    for (const QString& refuse :
         {QString(), QStringLiteral("absent.png"), QStringLiteral("../secret/cle.png"),
          QStringLiteral("Groupe/../../secret/cle.png"), chemin(QStringLiteral("secret/cle.png")),
          QStringLiteral("./Film.png"), QStringLiteral("lien.png")}) {
        EXPECT_TRUE(FilmSimStore::resolveIn(racines, refuse).isEmpty()) << refuse.toStdString();
    }
    // The settings' own roots: the configured folder first.
    QSettings().setValue(QStringLiteral("filmsim/dossier"), chemin(QStringLiteral("r2")));
    // resolve works on canonical roots, unlike the call to resolveIn above, which gave back the
    // roots it was handed. The expected path is therefore built from the canonical folder.
    EXPECT_EQ(FilmSimStore::resolve(QStringLiteral("Film.png")),
              QFileInfo(chemin(QStringLiteral("r2"))).canonicalFilePath() + QStringLiteral("/Film.png"));
    EXPECT_TRUE(FilmSimStore::resolve(QStringLiteral("../secret/cle.png")).isEmpty());
}

TEST_F(FilmSimStoreTest, HaldLevelsGiveTheirTableSizeAndOtherSizesNone) {
    // A Hald image of level L has a side of L*L*L pixels and holds a table of L*L points per axis:
    // 8 is 2 cubed and gives 4, 27 gives 9, 512 is 8 cubed and gives 64. 500 is no cube. 1 is one,
    // but would give a table of a single point, which is refused.
    const std::pair<int, int> cas[] = {{8, 4}, {27, 9}, {512, 64}, {500, 0}, {1, 0}};
    for (const auto& [cote, taille] : cas) {
        SCOPED_TRACE(cote);
        QImage image(cote, cote, QImage::Format_RGB888);
        image.fill(QColor(10, 20, 30));
        const QString c = chemin(QStringLiteral("hald%1.png").arg(cote));
        ASSERT_TRUE(image.save(c));
        const auto table = FilmSimStore::charger(c);
        if (taille == 0) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->size, uint32_t(taille));
        // Index 16 is the green value of the sixth point. The image has one flat colour, so each
        // point must give 20/255, and even the smallest table here, with 4*4*4*3 = 192 values,
        // reaches that far.
        EXPECT_FLOAT_EQ(table->values[3 * 5 + 1], 20.0f / 255.0f);
    }
    // Not square, not an image.
    QImage large(64, 8, QImage::Format_RGB888);
    // 64 by 8 makes 512 pixels, the same number as a valid table of 8 points per axis, so the
    // shape alone is the reason to refuse it.
    large.fill(Qt::red);
    ASSERT_TRUE(large.save(chemin(QStringLiteral("large.png"))));
    EXPECT_EQ(FilmSimStore::charger(chemin(QStringLiteral("large.png"))), nullptr);
    // The suffix promises an image but the content does not decode as one.
    ecrire(QStringLiteral("faux.png"), "pas une image");
    EXPECT_EQ(FilmSimStore::charger(chemin(QStringLiteral("faux.png"))), nullptr);
}

// A FIFO or a link to a device under a table's name is refused at once, as
// is a file past the bound: the loader never waits nor reads without end.
TEST_F(FilmSimStoreTest, TablesThatAreNoRegularFilesWithinTheBoundAreRefusedAtOnce) {
    QDir().mkpath(chemin(QStringLiteral("t")));
    QStringList chemins;
    for (const QString& nom : {QStringLiteral("tube.png"), QStringLiteral("tube.cube")}) {
        // Each obstacle is made under both suffixes, as image tables and .cube tables are
        // different formats and both have to be guarded.
        chemins << chemin(QStringLiteral("t/") + nom);
        ASSERT_EQ(::mkfifo(QFile::encodeName(chemins.last()).constData(), 0600), 0);
    }
    for (const QString& nom : {QStringLiteral("zero.png"), QStringLiteral("zero.cube")}) {
        chemins << chemin(QStringLiteral("t/") + nom);
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(chemins.last()).constData()), 0);
    }
    chemins << chemin(QStringLiteral("t/geant.cube"));
    {
        QFile f(chemins.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(65) << 20));  // sparse
    }
    for (const QString& c : chemins) {
        SCOPED_TRACE(c.toStdString());
        // A loader that opened the pipe and waited would not fail this check but hang on it, so a
        // test run that never ends points here.
        EXPECT_EQ(FilmSimStore::charger(c), nullptr);
    }
}

TEST_F(FilmSimStoreTest, RealHaldImagesLoadTheIdentityExactlyAndGreyImagesAsRgb) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    const auto identite = FilmSimStore::charger(kLuts + QStringLiteral("/haldclut/Hald_CLUT_Identity_12.png"));
    ASSERT_NE(identite, nullptr);
    // Level 12 gives 12*12 = 144 points per axis. The loops below rely on this size for their
    // indexes, hence the ASSERT.
    ASSERT_EQ(identite->size, 144u);
    double pire = 0;
    // Samples 12 blue and 21 green steps with the full red axis, 36288 of nearly three million
    // points. Blue reaches its last value, as 143 is 11*13.
    for (uint32_t b = 0; b < 144; b += 13)
        for (uint32_t g = 0; g < 144; g += 7)
            for (uint32_t r = 0; r < 144; ++r) {
                // Red varies fastest, then green, then blue, with three values per point: one step
                // in red moves the index by 3, one in green by 432.
                const size_t k = (size_t(b) * 144 * 144 + g * 144 + r) * 3;
                pire = std::max({pire, std::abs(identite->values[k] - r / 143.0),
                                 std::abs(identite->values[k + 1] - g / 143.0),
                                 std::abs(identite->values[k + 2] - b / 143.0)});
            }
    // Half a step of an 8-bit channel, about 0.00196, is the most that rounding to 255 levels can
    // move a value.
    EXPECT_LE(pire, 0.5 / 255.0);
    // A greyscale Hald becomes three equal channels of a 144-point table.
    const auto gris = FilmSimStore::charger(kLuts + QStringLiteral("/haldclut/Kodak_T-Max_400.png"));
    ASSERT_NE(gris, nullptr);
    EXPECT_EQ(gris->size, 144u);
    // The point at blue 100, green 50, red 20, away from the corners, where black or white would
    // have equal channels in a colour table as well.
    const size_t k = (size_t(100) * 144 * 144 + 50 * 144 + 20) * 3;
    EXPECT_EQ(gris->values[k], gris->values[k + 1]);
    EXPECT_EQ(gris->values[k], gris->values[k + 2]);
}

TEST_F(FilmSimStoreTest, EngineLoaderResolvesIdentifiersThroughTheRootsAndCachesFailures) {
    const QString donnees = FilmSimStore::dataDir();
    ASSERT_TRUE(QDir().mkpath(donnees + QStringLiteral("/Groupe")));
    // The smallest useful table: 2*2*2 = 8 rows, with red varying fastest.
    const std::string cube =
        "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    {
        QFile f(donnees + QStringLiteral("/Groupe/Deux.cube"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cube.data(), qint64(cube.size()));
    }
    // From here on, acquire reaches the files through the store, so an identifier is looked up
    // under the data folder made above.
    FilmSimStore::registerEngineLoader();
    const auto table = engine::filmsim::acquire("Groupe/Deux.cube");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size, 2u);
    // The refusal of ".." holds on the engine's path too, not just in direct calls to resolve.
    EXPECT_EQ(engine::filmsim::acquire("../filmsim/Groupe/Deux.cube"), nullptr);
    EXPECT_EQ(engine::filmsim::acquire("Groupe/Absent.cube"), nullptr);
    // A failure is not retried until the cache is cleared.
    {
        QFile f(donnees + QStringLiteral("/Groupe/Absent.cube"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cube.data(), qint64(cube.size()));
    }
    EXPECT_EQ(engine::filmsim::acquire("Groupe/Absent.cube"), nullptr);
    // Files added after a failed lookup stay invisible to the engine until this call, so code that
    // adds tables has to make it.
    FilmSimStore::invalidateEngineCache();
    EXPECT_NE(engine::filmsim::acquire("Groupe/Absent.cube"), nullptr);
}

TEST_F(FilmSimStoreTest, LoadsOfOneHaldFromFourThreadsGiveTheSameTable) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    const QString hald = kLuts + QStringLiteral("/haldclut/CrispWarm.png");
    // Sized before the threads start: each one writes its own slot, and no growth of the vector
    // can move a slot under a running thread.
    std::vector<std::shared_ptr<const engine::Clut3D>> tables(4);
    std::vector<std::thread> fils;
    // The index is captured by value because the loop changes it; the vector and the path are
    // shared by reference and live until the joins.
    for (size_t i = 0; i < tables.size(); ++i) fils.emplace_back([&, i] { tables[i] = FilmSimStore::charger(hald); });
    // All threads are joined before the first ASSERT. Returning early with a joinable std::thread
    // in the vector would terminate the whole program.
    for (auto& f : fils) f.join();
    ASSERT_NE(tables[0], nullptr);
    for (const auto& t : tables) {
        ASSERT_NE(t, nullptr);
        // Compares the content, not the pointers, so the check holds whether or not the loads
        // share one table.
        EXPECT_EQ(*t, *tables[0]);
    }
}

TEST_F(FilmSimStoreTest, ImportsRealLutFilesAndRefusesBrokenOnesWithTheirMessages) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    // Starts with stale text, so the check for an empty message after the .cube import proves that
    // success clears it.
    QString erreur = QStringLiteral("ancien");
    const QString dossier = FilmSimStore::dataDir() + QStringLiteral("/LUT importées");
    // A .3dl without header becomes a 17-point .cube.
    EXPECT_EQ(FilmSimStore::importer3dl(kLuts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), &erreur),
              QStringLiteral("LUT importées/ocio_crosstalk.cube"));
    // The written file goes through the engine's own .cube parser, whose message explains a
    // failure; charger would give only a null.
    std::string message;
    const engine::Clut3D relue =
        engine::ops::parseCubeLut(lire(dossier + QStringLiteral("/ocio_crosstalk.cube")).toStdString(), &message);
    EXPECT_EQ(relue.size, 17u) << message;
    // The 3DMESH header of grading systems.
    EXPECT_EQ(FilmSimStore::importer3dl(kLuts + QStringLiteral("/3dl/ocio_lustre_33x33x33.3dl"), &erreur),
              QStringLiteral("LUT importées/ocio_lustre_33x33x33.cube"));
    const auto lustre = FilmSimStore::charger(dossier + QStringLiteral("/ocio_lustre_33x33x33.cube"));
    ASSERT_NE(lustre, nullptr);
    EXPECT_EQ(lustre->size, 33u);

    // A .cube is copied byte for byte, once only.
    const QString cube = chemin(QStringLiteral("sources/Crosstalk copie.cube"));
    QDir().mkpath(chemin(QStringLiteral("sources")));
    // The source is a copy of the table converted above, so this part depends on that import
    // having succeeded.
    ASSERT_TRUE(QFile::copy(dossier + QStringLiteral("/ocio_crosstalk.cube"), cube));
    EXPECT_EQ(FilmSimStore::importerCube(cube, &erreur), QStringLiteral("LUT importées/Crosstalk copie.cube"));
    EXPECT_TRUE(erreur.isEmpty());
    EXPECT_EQ(lire(dossier + QStringLiteral("/Crosstalk copie.cube")), lire(cube));
    // A name that is taken is refused, not overwritten, even when the bytes are the same as here.
    EXPECT_TRUE(FilmSimStore::importerCube(cube, &erreur).isEmpty());
    EXPECT_EQ(erreur, QStringLiteral("Une LUT nommée «\u00a0Crosstalk copie\u00a0» est déjà importée."));

    // Refusals carry the parser's message and write nothing.
    struct Refus {
        QString fichier;
        bool cube;
        // Only the start of the message is fixed here; the parser's own text follows it and may
        // change its wording.
        QString debut;
    };
    const Refus refus[] = {
        {QStringLiteral("3dl/ocio_error_truncated_file.3dl"), false,
         QStringLiteral("« ocio_error_truncated_file.3dl » n'est pas une LUT .3dl valide") + kNbsp + QStringLiteral(": ")},
        {QStringLiteral("cube/ocio_iridas_1d.cube"), true,
         QStringLiteral("« ocio_iridas_1d.cube » n'est pas une LUT .cube valide") + kNbsp + QStringLiteral(": ")},
        {QStringLiteral("cube/ocio_iridas_3d.cube"), true,
         QStringLiteral("« ocio_iridas_3d.cube » n'est pas une LUT .cube valide") + kNbsp + QStringLiteral(": ")},
        {QStringLiteral("cube/absent.cube"), true, QStringLiteral("Impossible de lire «\u00a0absent.cube\u00a0».")},
    };
    for (const Refus& r : refus) {
        SCOPED_TRACE(r.fichier.toStdString());
        const QString source = kLuts + QLatin1Char('/') + r.fichier;
        // The flag picks the importer, as each format has its own entry point with the same error
        // reporting.
        const QString id = r.cube ? FilmSimStore::importerCube(source, &erreur) : FilmSimStore::importer3dl(source, &erreur);
        EXPECT_TRUE(id.isEmpty());
        EXPECT_TRUE(erreur.startsWith(r.debut)) << erreur.toStdString();
        // Messages that end in a colon must go on with a reason from the parser. The one for the
        // missing file is complete as it stands and is left out of this check.
        if (r.debut.endsWith(QStringLiteral(": "))) {
            EXPECT_GT(erreur.size(), r.debut.size());
        }
        // An accepted source would be stored as its base name plus ".cube", also for a .3dl, so
        // that is the name that must not exist.
        EXPECT_FALSE(QFileInfo::exists(dossier + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                                       QStringLiteral(".cube")));
    }
    // The imported LUTs are listed in their group, after every table image.
    QSettings().setValue(QStringLiteral("filmsim/dossier"), kLuts + QStringLiteral("/haldclut"));
    const QList<FilmSimStore::Entry> entrees = FilmSimStore::scan();
    ASSERT_FALSE(entrees.isEmpty());
    EXPECT_EQ(entrees.back().group, QStringLiteral("LUT importées"));
    EXPECT_FALSE(entrees.front().isCube);
}

TEST_F(FilmSimStoreTest, FailedConversionIsReportedAndLeavesNoFile) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    // The imported-LUT folder is a place where no file can be made, even
    // with every right: the write must fail and be reported as such.
    const QString donnees = FilmSimStore::dataDir();
    ASSERT_TRUE(QDir().mkpath(donnees));
    // The link leads to a folder that does exist, so what fails is creating the file in it and not
    // making the folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fdinfo"), donnees + QStringLiteral("/LUT importées")));
    QString erreur;
    EXPECT_TRUE(FilmSimStore::importer3dl(kLuts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), &erreur).isEmpty());
    EXPECT_EQ(erreur, QStringLiteral("La conversion de «\u00a0ocio_crosstalk.3dl\u00a0» a échoué."));
    EXPECT_FALSE(QFileInfo::exists(donnees + QStringLiteral("/LUT importées/ocio_crosstalk.cube")));
    // A read-only folder, for a user whose rights the system enforces.
    QFile::remove(donnees + QStringLiteral("/LUT importées"));
    const QString dossier = FilmSimStore::importDir();
    ASSERT_TRUE(QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A superuser ignores the permission bits and the folder stays writable, in which case this
    // part proves nothing and is skipped.
    if (!QFileInfo(dossier).isWritable()) {
        EXPECT_TRUE(FilmSimStore::importer3dl(kLuts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), &erreur).isEmpty());
        EXPECT_EQ(erreur, QStringLiteral("La conversion de «\u00a0ocio_crosstalk.3dl\u00a0» a échoué."));
    }
    // The write permission is given back so that the temporary home can be deleted whatever the
    // folder holds.
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hidden files are included, so a temporary file left behind by a failed write would be
    // noticed too.
    EXPECT_TRUE(QDir(dossier).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A link planted at an import's target name is replaced by the imported
// table, never written through: the decoy it names keeps its bytes.
TEST_F(FilmSimStoreTest, ALinkAtTheImportsNameIsReplacedNeverWrittenThrough) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    const QString dossier = FilmSimStore::importDir();
    ASSERT_FALSE(dossier.isEmpty());
    // The content is no valid table, so a target that still led to the decoy would also fail to
    // load below.
    ecrire(QStringLiteral("leurre.cube"), "leurre");
    const QString leurre = chemin(QStringLiteral("leurre.cube"));
    const QString cube = chemin(QStringLiteral("sources/Cube lie.cube"));
    QDir().mkpath(chemin(QStringLiteral("sources")));
    struct Cas {
        QString source, cible;
        bool cube;
    };
    // The order of the two cases matters: the second copies the .cube that the first one has
    // written.
    for (const Cas& c : {Cas{kLuts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), dossier + QStringLiteral("/ocio_crosstalk.cube"), false},
                         Cas{cube, dossier + QStringLiteral("/Cube lie.cube"), true}}) {
        SCOPED_TRACE(c.cible.toStdString());
        // A link at the target does not count as an earlier import, whereas importerCube refuses a
        // regular file of the same name.
        ASSERT_TRUE(QFile::link(leurre, c.cible));
        // The .cube source: the table the .3dl import wrote.
        if (c.cube) ASSERT_TRUE(QFile::copy(dossier + QStringLiteral("/ocio_crosstalk.cube"), cube));
        QString erreur;
        const QString id = c.cube ? FilmSimStore::importerCube(c.source, &erreur) : FilmSimStore::importer3dl(c.source, &erreur);
        EXPECT_FALSE(id.isEmpty()) << erreur.toStdString();
        EXPECT_FALSE(QFileInfo(c.cible).isSymLink());
        // Loading the result shows that a complete table took the link's place, not just some
        // file.
        EXPECT_NE(FilmSimStore::charger(c.cible), nullptr);
        if (c.cube) EXPECT_EQ(lire(c.cible), lire(cube));
        EXPECT_EQ(lire(leurre), QByteArray("leurre"));
    }
}

TEST_F(FilmSimStoreTest, DeletionTouchesOnlyImportedLuts) {
    if (!QFileInfo::exists(kLuts)) GTEST_SKIP() << "test material absent: " << qPrintable(kLuts);
    QString erreur;
    // Comes first because it also creates the group folder in which the link below is placed.
    ASSERT_FALSE(FilmSimStore::importer3dl(kLuts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), &erreur).isEmpty());
    const QString donnees = FilmSimStore::dataDir();
    ecrire(QStringLiteral("dehors.cube"));
    ASSERT_TRUE(QFile::link(chemin(QStringLiteral("dehors.cube")), donnees + QStringLiteral("/LUT importées/lien.cube")));
    // Lies in the data folder but outside the group. Its content is irrelevant, as deletion is
    // decided by the identifier and the path.
    ASSERT_TRUE(QFile::copy(kLuts + QStringLiteral("/cube/ocio_iridas_3d.cube"), donnees + QStringLiteral("/Autre.cube")));
    struct Cas {
        QString id;
        QString message;
    };
    // The message shows which rule refused. The group name must match exactly, case included, so
    // "lut importées" counts as another group. The identifier with ".." and the one naming a link
    // both begin with the right group, and are refused because they lead out of its folder.
    const Cas cas[] = {
        {QStringLiteral("Autre.cube"), QStringLiteral("Seules les LUT du groupe «\u00a0LUT importées\u00a0» peuvent être supprimées.")},
        {QStringLiteral("lut importées/ocio_crosstalk.cube"),
         QStringLiteral("Seules les LUT du groupe «\u00a0LUT importées\u00a0» peuvent être supprimées.")},
        {QStringLiteral("LUT importées/absent.cube"), QStringLiteral("Fichier introuvable.")},
        {QStringLiteral("LUT importées/../Autre.cube"), QStringLiteral("Chemin de LUT invalide.")},
        {QStringLiteral("LUT importées/lien.cube"), QStringLiteral("Chemin de LUT invalide.")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_FALSE(FilmSimStore::supprimerLut(c.id, &erreur));
        EXPECT_EQ(erreur, c.message);
    }
    // Both files that the refused identifiers could have reached must still be there.
    EXPECT_TRUE(QFileInfo::exists(donnees + QStringLiteral("/Autre.cube")));
    EXPECT_TRUE(QFileInfo::exists(chemin(QStringLiteral("dehors.cube"))));
    // Uses the identifier in the form the import returns. The message still holds the last
    // refusal, so the check after it shows that success clears it.
    EXPECT_TRUE(FilmSimStore::supprimerLut(QStringLiteral("LUT importées/ocio_crosstalk.cube"), &erreur));
    EXPECT_TRUE(erreur.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(donnees + QStringLiteral("/LUT importées/ocio_crosstalk.cube")));
}

}  // namespace
}  // namespace vantorel::filmsim_test

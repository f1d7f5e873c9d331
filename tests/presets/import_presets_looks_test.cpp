/*
 * Exercises the import that sorts files into presets, look profiles and LUTs, the summary text
 * built from its counts, and the registry of look profiles. The fixture gives each test a fresh
 * temporary home, wired in through environment variables and the application's names, so stores
 * and registry start out empty. Tests write their sources with ecrire or take samples from the
 * test data, run the import, then compare the returned counts and messages with what the stores
 * and registry hold.
 */
#include "presets/import_presets_looks.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "presets/film_sim_store.h"
#include "presets/preset_store.h"
#include "presets/profils_look.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::import_test {
namespace {

// Messages put a no-break space before the colon; an ordinary space looks the same but would fail
// the comparisons.
const QString kNbsp = QStringLiteral("\u00a0");
// ARL_TESTDATA_DIR must expand to a string literal, as it is joined to the suffix at compile time.
const QString kPresets = QStringLiteral(ARL_TESTDATA_DIR "/presets");

// A temporary home: the preset store, the profile folder, the look store and
// the imported LUTs all live there.
class ImportPresetsTest : public ::testing::Test {
protected:
    // Both variables are needed: on Linux, Qt takes its data location from XDG_DATA_HOME when that
    // is set and from HOME otherwise. Everything must be in place before a test asks for a path.
    void SetUp() override {
        ASSERT_TRUE(maison_.isValid());
        qputenv("HOME", QFile::encodeName(maison_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path() + QStringLiteral("/.local/share")));
        qputenv("ARL_LOOK_STORE_ROOT", QFile::encodeName(maison_.path() + QStringLiteral("/look-store")));
        // Qt builds its per-application data paths from these two names.
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("import"));
        magasin_ = maison_.path() + QStringLiteral("/presets");
    }
    void TearDown() override { qunsetenv("ARL_LOOK_STORE_ROOT"); }

    // nom may contain subfolders, since the parent of the final path is created. The file is
    // closed, and so flushed, when f goes out of scope, which makes the returned path ready to
    // import.
    QString ecrire(const QString& nom, const std::string& contenu) const {
        const QString chemin = maison_.path() + QStringLiteral("/sources/") + nom;
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu.data(), qint64(contenu.size()));
        return chemin;
    }

    // Deletes its folder when destroyed; GoogleTest builds a new fixture object for each test, so
    // nothing carries over.
    QTemporaryDir maison_;
    // The preset folder is handed to the importer as an argument, unlike the locations set through
    // the environment.
    QString magasin_;
};

QStringList fichiersSous(const QString& dossier) {
    QStringList fichiers;
    QDirIterator it(dossier, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) fichiers << it.next();
    // Directory iteration has no defined order; sorting makes the order of the refusals
    // predictable.
    fichiers.sort();
    return fichiers;
}

TEST_F(ImportPresetsTest, RealPresetsGoIntoTheStoreAndCaptureOnePresetsAreRefused) {
    if (!QFileInfo::exists(kPresets)) GTEST_SKIP() << "test material absent: " << qPrintable(kPresets);
    const QStringList sources = fichiersSous(kPresets);
    QStringList presets;
    for (const QString& s : sources)
        if (!s.endsWith(QLatin1String(".md"))) presets << s;
    const ResultatImportPresets r = importerPresetsEtLooks(presets, magasin_);
    EXPECT_EQ(r.presets, 19);
    EXPECT_EQ(r.profils, 0);
    EXPECT_EQ(r.luts, 0);
    // List equality depends on order: the sorted sources put DynamicRange before
    // HighlightMinusTwo.
    EXPECT_EQ(r.ignores, (QList<QString>{
                             QStringLiteral("xtrans4-DynamicRangePriorityStrong.copreset") + kNbsp +
                                 QStringLiteral(": format non pris en charge"),
                             QStringLiteral("xtrans4-HighlightMinusTwo.copreset") + kNbsp +
                                 QStringLiteral(": format non pris en charge"),
                         }));
    EXPECT_TRUE(r.importes.contains(QStringLiteral("Caotun 1, preset"))) << r.importes.join(QLatin1Char('|')).toStdString();
    // What was counted is what the store reads back.
    const auto relus = presets::PresetStore(magasin_.toStdString()).loadAll();
    // Nineteen read back for nineteen counted also shows that no two samples overwrote each
    // other's file.
    EXPECT_EQ(relus.size(), 19u);
    // Kinds with a zero count are left out of the first line, and two refusals are few enough to
    // be listed in full.
    EXPECT_EQ(texteBilanImport(r),
              QStringLiteral("19 presets importés\nIgnorés") + kNbsp + QStringLiteral(": ") + r.ignores.join(QStringLiteral(" · ")));
    // The same preset twice replaces its file and counts twice.
    const QString caotun = kPresets + QStringLiteral("/lrtemplate/Caotun 1.lrtemplate");
    // The first import already stored this preset, so two more writes of it still leave 19.
    EXPECT_EQ(importerPresetsEtLooks({caotun, caotun}, magasin_).presets, 2);
    EXPECT_EQ(presets::PresetStore(magasin_.toStdString()).loadAll().size(), 19u);
}

TEST_F(ImportPresetsTest, FilesAreDispatchedBySuffixWithTheirReasons) {
    if (!QFileInfo::exists(kPresets)) GTEST_SKIP() << "test material absent: " << qPrintable(kPresets);
    const QString luts = QStringLiteral(ARL_TESTDATA_DIR "/luts");
    const QString json = ecrire(QStringLiteral("reglages.json"), "{}");
    // Size 2 needs 2 x 2 x 2 = 8 rows, with red changing fastest; these values form the identity.
    const QString cube = ecrire(QStringLiteral("Deux.cube"), "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    // Called only to create the sources folder and get a path. The empty file is then removed
    // because QFile::copy does not overwrite an existing one. The upper-case suffix checks that
    // dispatch ignores case.
    const QString casse = ecrire(QStringLiteral("Exposition.XMP"), std::string());
    QFile::remove(casse);
    QFile::copy(kPresets + QStringLiteral("/xmp/peva3_Exposure +0.30.xmp"), casse);
    const ResultatImportPresets r = importerPresetsEtLooks(
        {json, maison_.path() + QStringLiteral("/absent.cube"), cube,
         luts + QStringLiteral("/3dl/ocio_crosstalk.3dl"), luts + QStringLiteral("/cube/ocio_iridas_1d.cube"), casse},
        magasin_);
    // Deux.cube and the .3dl file count; the one-dimensional .cube is refused.
    EXPECT_EQ(r.luts, 2);
    EXPECT_EQ(r.presets, 1);
    EXPECT_EQ(r.importes.mid(0, 2),
              (QList<QString>{QStringLiteral("Deux, LUT"), QStringLiteral("ocio_crosstalk, LUT")}));
    ASSERT_EQ(r.ignores.size(), 3);
    EXPECT_EQ(r.ignores[0], QStringLiteral("reglages.json") + kNbsp + QStringLiteral(": format non pris en charge"));
    EXPECT_EQ(r.ignores[1], QStringLiteral("absent.cube") + kNbsp + QStringLiteral(": illisible"));
    // Only the beginning is compared; whatever detail follows the message is left free.
    EXPECT_TRUE(r.ignores[2].startsWith(QStringLiteral("ocio_iridas_1d.cube") + kNbsp +
                                        QStringLiteral(": « ocio_iridas_1d.cube » n'est pas une LUT .cube valide")))
        << r.ignores[2].toStdString();
    // The .3dl source ends up stored with a .cube suffix.
    EXPECT_TRUE(QFileInfo::exists(FilmSimStore::dataDir() + QStringLiteral("/LUT importées/ocio_crosstalk.cube")));
    EXPECT_EQ(texteBilanImport(r).section(QLatin1Char('\n'), 0, 0), QStringLiteral("1 preset importé, 2 LUT importées"));
}

TEST_F(ImportPresetsTest, SummaryNamesAtMostThreeRefusals) {
    // Up to three names are shown, then the remainder n - 3: four refusals give "et 1 autres",
    // five give "et 2 autres".
    const std::pair<int, const char*> cas[] = {{0, ""}, {3, ""}, {4, " · et 1 autres"}, {5, " · et 2 autres"}};
    for (const auto& [n, queue] : cas) {
        ResultatImportPresets r;
        for (int i = 0; i < n; ++i) r.ignores << QStringLiteral("f%1").arg(i);
        QString attendu = QStringLiteral("Rien n'a été importé.");
        if (n > 0)
            attendu += QStringLiteral("\nIgnorés") + kNbsp + QStringLiteral(": f0 · f1 · f2") + QString::fromUtf8(queue);
        EXPECT_EQ(texteBilanImport(r), attendu) << n;
    }
    // Three different counts, so swapping two of them would show; 1 also checks the singular.
    ResultatImportPresets r;
    r.presets = 1;
    r.profils = 3;
    r.luts = 4;
    EXPECT_EQ(texteBilanImport(r), QStringLiteral("1 preset importé, 3 profils importés, 4 LUT importées"));
    EXPECT_EQ(texteBilanImport(importerPresetsEtLooks({}, magasin_)), QStringLiteral("Rien n'a été importé."));
}

TEST_F(ImportPresetsTest, LookProfilesAreConvertedAndRegisteredOnce) {
    using namespace presets::lookfix;
    const QString profil = ecrire(QStringLiteral("Vivid.xmp"), profilFix(tableRgbFix()));
    QString premier = QString();
    QList<QString> erreurs;
    // The unreadable second path is reported without undoing the first, hence a count of 1, and
    // premier receives the id of the profile that was converted.
    EXPECT_EQ(importerProfilsLookXmp({profil, maison_.path() + QStringLiteral("/absent.xmp")}, &erreurs, &premier), 1);
    EXPECT_EQ(erreurs, QList<QString>{QStringLiteral("absent.xmp") + kNbsp + QStringLiteral(": illisible")});
    EXPECT_TRUE(premier.startsWith(QStringLiteral("look-sha256:"))) << premier.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dossierProfilsLook() + QStringLiteral("/Vivid.provenance-rgb.json")));
    // Content-addressed: the same profile again gives the same id, and the
    // registry keeps one entry.
    QString second;
    // The error list is optional and may be null.
    EXPECT_EQ(importerProfilsLookXmp({profil}, nullptr, &second), 1);
    EXPECT_EQ(second, premier);
    const auto registre = lireRegistreProfilsLook();
    ASSERT_EQ(registre.size(), 1);
    // Entries are pairs of id, then display name.
    EXPECT_EQ(registre[0], qMakePair(premier, QStringLiteral("Vivid")));
    // Through the import by suffix, as a profile and not a preset.
    const ResultatImportPresets r = importerPresetsEtLooks({profil}, magasin_);
    EXPECT_EQ(r.profils, 1);
    EXPECT_EQ(r.presets, 0);
    EXPECT_EQ(r.importes, QList<QString>{QStringLiteral("Vivid.xmp, profil")});
    // A look profile the converter refuses keeps its diagnostic.
    const QString casse = ecrire(QStringLiteral("Casse.xmp"), profilFix(tableRgbFix(), "crs:RGBTable=\"00\""));
    const ResultatImportPresets refus = importerPresetsEtLooks({casse}, magasin_);
    EXPECT_EQ(refus.profils, 0);
    ASSERT_EQ(refus.ignores.size(), 1);
    EXPECT_TRUE(refus.ignores[0].startsWith(QStringLiteral("Casse.xmp") + kNbsp + QStringLiteral(": "))) << refus.ignores[0].toStdString();
    // The plain space here has the same length as the no-break one, so a greater size means some
    // diagnostic follows the prefix.
    EXPECT_GT(refus.ignores[0].size(), QStringLiteral("Casse.xmp : ").size());
}

TEST_F(ImportPresetsTest, RegistryRecordsRenamesAndRefusesBuiltInIds) {
    EXPECT_TRUE(lireRegistreProfilsLook().isEmpty());
    for (const char* refuse : {"", "ardelune", "ardelune-rgb"}) EXPECT_FALSE(inscrireProfilLookCharge(QString::fromUtf8(refuse), QStringLiteral("x")));
    // A refused id must not even create the registry file.
    EXPECT_FALSE(QFileInfo::exists(fichierRegistreProfilsLook()));
    EXPECT_TRUE(inscrireProfilLookCharge(QStringLiteral("/a.json"), QStringLiteral("A")));
    EXPECT_TRUE(inscrireProfilLookCharge(QStringLiteral("/b.json"), QStringLiteral("B")));
    QFile f(fichierRegistreProfilsLook());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray avant = f.readAll();
    f.close();
    EXPECT_TRUE(inscrireProfilLookCharge(QStringLiteral("/a.json"), QStringLiteral("A")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Registering the same id and name again must leave the file identical byte for byte.
    EXPECT_EQ(f.readAll(), avant);
    f.close();
    EXPECT_TRUE(inscrireProfilLookCharge(QStringLiteral("/a.json"), QStringLiteral("A2")));
    // A rename changes the entry in place: /a.json stays first instead of moving behind /b.json.
    EXPECT_EQ(lireRegistreProfilsLook(), (QList<QPair<QString, QString>>{{QStringLiteral("/a.json"), QStringLiteral("A2")},
                                                                        {QStringLiteral("/b.json"), QStringLiteral("B")}}));
    // Foreign versions and elements without a string id are read past and
    // dropped at the next write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Of the four elements, only /c.json survives: the others have a numeric id, no id and an
    // empty id.
    f.write(R"({"version":7,"profils":[{"id":5},{"nom":"x"},{"id":"","nom":"y"},{"id":"/c.json","nom":"C"}]})");
    // Closing flushes the text, which the registry reader needs because it opens the file for
    // itself.
    f.close();
    EXPECT_EQ(lireRegistreProfilsLook(), (QList<QPair<QString, QString>>{{QStringLiteral("/c.json"), QStringLiteral("C")}}));
    // An empty name is accepted; only the id decides whether an entry may be recorded.
    EXPECT_TRUE(inscrireProfilLookCharge(QStringLiteral("/d.json"), QString()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject racine = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(racine.value(QStringLiteral("version")).toInt(), 1);
    // Two entries, /c.json and /d.json: the write dropped the unusable elements and put version 1
    // in place of 7.
    EXPECT_EQ(racine.value(QStringLiteral("profils")).toArray().size(), 2);
}

TEST_F(ImportPresetsTest, FileStemsKeepLettersAndNumbers) {
    // Characters other than letters, digits, underscores and hyphens each become one hyphen,
    // without merging: " (" gives "--". Accented letters stay. Only an empty name falls back to
    // "profil", so "!?;" gives "---", and 100 characters are cut to 80.
    const std::pair<QString, QString> cas[] = {
        {QStringLiteral("Portrait doux (2)"), QStringLiteral("Portrait-doux--2-")},
        {QStringLiteral("Été"), QStringLiteral("Été")},
        {QString(), QStringLiteral("profil")},
        {QStringLiteral("!?;"), QStringLiteral("---")},
        {QStringLiteral("a_b\u2014c"), QStringLiteral("a_b-c")},
        {QString(100, QLatin1Char('x')), QString(80, QLatin1Char('x'))},
    };
    for (const auto& [nom, souche] : cas) EXPECT_EQ(nomFichierProfilLook(nom), souche) << nom.toStdString();
}

}  // namespace
}  // namespace vantorel::import_test

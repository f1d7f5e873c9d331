// Start-up options carried out by the window: a folder of presets into the
// store, the focus mask of the first photo's detail, and the lines the
// program prints for them.
#include "tests/ui/shell/main_window/options_support.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "tests/ui/shell/main_window/entrees_acces.h"
#include "tests/ui/shell/main_window/lots_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <set>

#include "presets/preset_store.h"
#include "presets/xmp_preset.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

// A Camera Raw preset whose only setting is a look this program cannot apply.
const char kPresetSansEffet[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\">"
    "<crs:Look><rdf:Description crs:Name=\"Look Introuvable\"><crs:Parameters><rdf:Description "
    "crs:Exposure2012=\"3\"/></crs:Parameters></rdf:Description></crs:Look>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Gives each test a fresh source folder of six files: three copied real presets, vide.xmp that
// parses but has no effect, notes.xmp that is plain text, and lisez-moi.txt with another suffix.
// The tests import that folder through a window or through the program itself and compare the
// counts and messages with this mix. A change to the files written in SetUp therefore changes the
// 3 and the 1 expected further down.
class DemarrageTest : public ::testing::Test {
protected:
    void SetUp() override {
        lots_test::application();
        // A default QSettings takes its place from the application's names, so the application
        // exists first. Clearing it keeps settings stored by an earlier test out of this one.
        QSettings().clear();
        // Three real presets, one without effect, one text that is no preset
        // and a file of another kind.
        const QDir reels(QStringLiteral(ARL_TESTDATA_DIR "/presets/xmp"));
        // A skip in SetUp leaves SetUp at once, and the test body is then not run.
        if (!reels.exists()) GTEST_SKIP() << "no test material at " ARL_TESTDATA_DIR;
        // Sorted by name before the cut, so each run takes the same three files. A folder with
        // fewer gives a shorter list, which the import test checks through reelsCopies.
        for (const QString& nom : reels.entryList({QStringLiteral("*.xmp")}, QDir::Files, QDir::Name).mid(0, 3)) {
            ASSERT_TRUE(QFile::copy(reels.filePath(nom), source.filePath(nom)));
            reelsCopies << nom;
        }
        ecrire(QStringLiteral("vide.xmp"), kPresetSansEffet);
        ecrire(QStringLiteral("notes.xmp"), "pas un preset");
        ecrire(QStringLiteral("lisez-moi.txt"), "rien");
    }
    // ASSERT_TRUE returns from the function it stands in, so this one has to return void. The text
    // reaches the disk when f is destroyed at the end.
    void ecrire(const QString& nom, const QByteArray& texte) {
        QFile f(source.filePath(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texte);
    }
    QTemporaryDir source;
    QStringList reelsCopies;
};

TEST_F(DemarrageTest, PresetsOfAFolderGoToTheStoreAndThoseWithoutEffectAreSaid) {
    // Shows first that the text is read as a valid preset and counted as without effect, so that
    // the ignored one below is ignored for that reason and not for a reading error.
    const auto sansEffet = presets::parseLightroomXmp(kPresetSansEffet);
    ASSERT_TRUE(sansEffet);
    ASSERT_TRUE(presets::PresetStore::sansEffet(*sansEffet));
    ASSERT_EQ(reelsCopies.size(), 3);

    Fenetre w(1);
    QTemporaryDir magasin;
    w.effacerEtat();
    // Of the five .xmp files three are stored. Only vide.xmp is counted as ignored; notes.xmp and
    // the text file appear in neither number.
    EXPECT_EQ(w.f.importPresetsFromDir(source.path(), magasin.path()), 3);
    const std::vector<presets::LightroomPreset> stockes = presets::PresetStore(magasin.path().toStdString()).loadAll();
    ASSERT_EQ(stockes.size(), 3u);
    for (const presets::LightroomPreset& p : stockes) EXPECT_FALSE(p.name.empty());
    const QString nbsp(QChar(0x00A0));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Presets") + nbsp + QStringLiteral(": 3 presets ajoutés, 1 preset ignoré")))
        << w.etat().toStdString();

    // Only presets with effect: no summary.
    QFile::remove(source.filePath(QStringLiteral("vide.xmp")));
    // A second, empty store, so the count does not depend on how presets already stored are
    // treated.
    QTemporaryDir autre;
    w.effacerEtat();
    EXPECT_EQ(w.f.importPresetsFromDir(source.path(), autre.path()), 3);
    // notes.xmp is still in the folder here, so a file that is no preset does not bring up the
    // summary.
    EXPECT_FALSE(w.etat().contains(QStringLiteral("Presets"))) << w.etat().toStdString();
    EXPECT_EQ(w.f.importPresetsFromDir(source.filePath(QStringLiteral("absent")), autre.path()), 0);
}

TEST_F(DemarrageTest, FocusMaskOfTheFirstDetailOnlyForOne) {
    // Only the exact text 1 ticks the mask; 0 and a word like oui behave as if the variable were
    // unset.
    const struct {
        const char* valeur;  // null: unset
        bool coche;
    } cas[] = {{nullptr, false}, {"0", false}, {"oui", false}, {"1", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur ? c.valeur : "unset");
        if (c.valeur) qputenv("ARL_FOCUS_MASK", c.valeur);
        else qunsetenv("ARL_FOCUS_MASK");
        // Has to come after the change of the environment and before the window is made, so that
        // the window starts with the new value.
        testsfenetre::relireOptionsFenetre();
        Fenetre w(2);
        ASSERT_TRUE(w.f.espaceDeveloppement().openDetailOnFirstPhoto());
        EXPECT_EQ(EntreesTestAccess::masqueMiseAuPoint(w.f)->isChecked(), c.coche);
    }
    // The environment belongs to the whole process, so the variable is removed and the options
    // read again for the tests that follow.
    qunsetenv("ARL_FOCUS_MASK");
    testsfenetre::relireOptionsFenetre();
}

// The program's own lines on standard error, from a fresh process.
TEST_F(DemarrageTest, TheProgramPrintsItsStartupLines) {
    QTemporaryDir donnees;
    const QString vide = donnees.filePath(QStringLiteral("vide.vtcat"));
    {
        // The inner block closes the new, empty catalogue before the program opens the same file.
        std::string erreur;
        ASSERT_TRUE(Catalog::open(vide.toStdString(), &erreur)) << erreur;
    }
    // Both opening options expect the same line, which names --detail-first even when
    // --loupe-first was given.
    const struct {
        QStringList options;
        QStringList lignes;
    } cas[] = {
        {{QStringLiteral("--import-presets"), source.path()},
         {QStringLiteral("preset ignore : vide.xmp\u00a0: preset sans effet, non ajouté"),
          QStringLiteral("presets importes : 3")}},
        {{QStringLiteral("--detail-first")}, {QStringLiteral("--detail-first ignore (catalogue vide ?)")}},
        {{QStringLiteral("--loupe-first")}, {QStringLiteral("--detail-first ignore (catalogue vide ?)")}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
        env.insert(QStringLiteral("ARL_LANGUE"), QStringLiteral("fr"));  // the French lines, whatever the system
        // Keeps the presets and settings the program stores inside the temporary folder, away from
        // those of the user running the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), donnees.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), donnees.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
                QStringList{QStringLiteral("--catalog"), vide} + c.options +
                    QStringList{QStringLiteral("--snapshot"), donnees.filePath(QStringLiteral("x.png"))});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Each search starts at the previous hit, so the lines must come in the listed order: the
        // ignored preset first, then the total. A missing line leaves the start where it was and
        // the next one is still looked for.
        int depuis = 0;
        for (const QString& ligne : c.lignes) {
            const int trouve = err.indexOf(ligne + QLatin1Char('\n'), depuis);
            EXPECT_GE(trouve, 0) << ligne.toStdString() << "\n" << err.toStdString();
            if (trouve >= 0) depuis = trouve;
        }
    }
}

}  // namespace
}  // namespace vantorel

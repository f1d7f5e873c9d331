/*
 * Tests the program's start on two levels: its start functions called in this process, and the
 * built program run as a child. A child gets its home and temporary folder inside the test's own
 * folder, so a test can lay out a former store beforehand, then read the exit code, error text,
 * pictures and files left behind. startupRun handles a single run, while the proof tests start
 * several and collect them with startupFinish. Tests that change the language, session theme,
 * settings or environment of this process reset them at their end, because later tests share them.
 */
#include "app/startup.h"
#include "auto/edition_auto.h"
#include "presets/film_sim_store.h"
#include "ui/shell/service_simulations.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <memory>
#include <sstream>
#include <vector>

#include "app/a_propos.h"
#include "tests/engine/decode/decode_test_support.h"
#include "catalog/catalog.h"
#include "ui/shell/service_import.h"
#include "ui/shell/service_publication.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// The parser's help needs an application object.
void startupTestApplication() {
    // Static because the application object keeps using argc and argv after this function returns.
    static int argc = 1;
    static char nom[] = "ardelune-studio";
    static char* argv[] = {nom, nullptr};
    // Created on the first call only, and not at all if the process already has an application
    // object.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

TEST(Startup, OffscreenPlatformFromWholeArguments) {
    struct Case {
        std::vector<const char*> args;
        bool offscreen;
    };
    // Several rows come in near pairs. "export" counts right after the program name but not after
    // --catalog c.vtcat, and --help-all counts while --helpful does not, so a test on the
    // beginning of the argument would be wrong.
    const Case cases[] = {
        {{"p", "--selftest", "a.dng"}, true},
        {{"p", "--catalog", "c.vtcat", "--bench"}, true},
        {{"p", "export", "a.dng"}, true},
        {{"p", "--catalog", "c.vtcat", "export"}, false},  // export counts only first
        {{"p", "--snapshot=x.png"}, false},                // joined form: not the whole argument
        {{"p", "--snapshot", "x.png"}, true},
        {{"p", "--snapshot-widget", "import"}, false},
        {{"p", "--ab-presets", "d"}, true},
        // The help is printed without a display.
        {{"p", "--help"}, true},
        {{"p", "--catalog", "c.vtcat", "-h"}, true},
        {{"p", "-?"}, true},
        {{"p", "--help-all"}, true},
        {{"p", "--helpful"}, false},
        {{"p"}, false},
    };
    for (const Case& c : cases) {
        // The row with the program name alone has no second argument to show.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
        EXPECT_EQ(demarrage::plateformeHorsEcran(int(c.args.size()), c.args.data()), c.offscreen);
    }
}

TEST(Startup, IsolatedSettingsStoreChoice) {
    struct Case {
        QStringList args;
        bool env;
        bool isolated;
    };
    // A narrower list than the one for the offscreen platform: --bench runs offscreen in the test
    // above, yet keeps the ordinary settings here unless the second parameter is true. The joined
    // form --snapshot=x.png counts in neither.
    const Case cases[] = {
        {{"p", "--selftest", "a"}, false, true},   {{"p", "--snapshot", "x.png"}, false, true},
        {{"p", "--snapshot=x.png"}, false, false}, {{"p", "--snapshot-widget", "import"}, false, true},
        {{"p", "--render", "a"}, false, true},     {{"p", "--importer-profil", "x"}, false, true},
        {{"p", "--poser-rendu-boitier", "c"}, false, true},
        {{"p", "--bench"}, false, false},          {{"p", "--bench"}, true, true},
        {{"p"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(demarrage::reglagesIsolesDemandes(c.args, c.env), c.isolated);
    }
}

TEST(Startup, ProofSettingsEntries) {
    TempFolder dir;
    QSettings reglages(QString::fromStdString(dir.file("preuve.ini")), QSettings::IniFormat);
    std::ostringstream err;
    // Entries are separated by semicolons and split at their first equals sign, so f keeps "x=y".
    // The empty entry, b without a sign and "=c" without a key are passed over with no message,
    // which leaves four keys.
    demarrage::appliquerReglagesPreuve(QStringLiteral("a=1;;b;=c;d=true;e=false;f=x=y"), reglages, err);
    EXPECT_EQ(err.str(),
              "reglage de preuve : a = 1\nreglage de preuve : d = true\nreglage de preuve : e = false\n"
              "reglage de preuve : f = x=y\n");
    EXPECT_EQ(reglages.value("a").toString(), "1");
    // true and false are stored as booleans, not as text. The type is checked on the same
    // QSettings object, since an INI file read back gives strings.
    EXPECT_EQ(reglages.value("d").typeId(), QMetaType::Bool);
    EXPECT_TRUE(reglages.value("d").toBool());
    EXPECT_EQ(reglages.value("e").typeId(), QMetaType::Bool);
    EXPECT_FALSE(reglages.value("e").toBool());
    EXPECT_EQ(reglages.value("f").toString(), "x=y");
    EXPECT_FALSE(reglages.contains("b"));
    EXPECT_EQ(reglages.allKeys().size(), 4);
}

// Help text without its blanks: the help wraps long texts (even inside words).
std::string startupSansBlancs(const QString& texte) {
    // isSpace also accepts the no-break space, so the expected texts with French punctuation must
    // go through this function too before they are compared.
    QString out;
    for (QChar c : texte)
        if (!c.isSpace()) out += c;
    return out.toStdString();
}

TEST(Startup, CommandLineOptionsInTheirOrder) {
    startupTestApplication();
    QCommandLineParser parseur;
    demarrage::configurerParseur(parseur);
    const std::string aide = startupSansBlancs(parseur.helpText());
    EXPECT_NE(aide.find(startupSansBlancs("Ardelune Studio\u00a0: catalogueur et développeur RAW non destructif")),
              std::string::npos);
    // Each entry is the option, the name of its value and the start of its description run
    // together as the stripped help shows them: "--out <png>  PNG" becomes "--out<png>PNG".
    const char* ordre[] = {"--poser-rendu-boitier<catalogue.vtcat>Prépare", "--essaiListe", "--selftest<raw>Autotest",
                           "--render<raw>Rend", "--preset<nom|json>Preset", "--importer-profil<xmp>Importe", "--iaAutorise",
                           "--out<png>PNG", "--fullAutotest", "--catalog<vtcat>Catalogue", "--import<dir>Dossier",
                           "--snapshot<png>Capture", "--import-presets<dir>Importe", "--develop-first<preset>Ouvre",
                           "--snapshot-widget<nom>Capture", "--new-session<dir>Cree", "--session-name<nom>Nom",
                           "--benchBenchmarks", "--bench-catalog<N>Banc", "--detail-firstOuvre", "--loupe-firstAlias",
                           "--ab-presets<dossier-arw>Banc", "--references<dossier>Dossier", "--theme<"};
    // Each search starts where the previous one matched, so an option that comes too early in the
    // help is not found. Starting at the help option also requires it to precede the whole list.
    size_t position = aide.find("-h,--help");
    ASSERT_NE(position, std::string::npos);
    for (const char* o : ordre) {
        SCOPED_TRACE(o);
        const size_t suivante = aide.find(o, position);
        ASSERT_NE(suivante, std::string::npos);
        position = suivante;
    }
    EXPECT_NE(aide.find(startupSansBlancs(
                  "Capture un widget isole (import|preferences|print|metadata|gallery|duplicates|newsession|"
                  "lrcat|lrcatreport|shortcuts|map|palette|workspaces|density|sliders|capsule|presetsplus|icones|etats|"
                  "courbe|sections|auto|galeries|albums|export|apropos) dans le PNG de --snapshot puis quitte")),
              std::string::npos);
    EXPECT_NE(aide.find(startupSansBlancs("Autotest\u00a0: decode un RAW puis quitte")), std::string::npos);
    EXPECT_NE(aide.find("[arw]"), std::string::npos);
    EXPECT_NE(aide.find("FichierARWpour--bench"), std::string::npos);

    // parse() reports an error by returning false, whereas process() would end the test program.
    ASSERT_TRUE(parseur.parse({"p", "--selftest", "a.dng", "--out", "b.png", "--full", "pos.arw"}));
    EXPECT_EQ(parseur.value("selftest"), "a.dng");
    EXPECT_EQ(parseur.value("out"), "b.png");
    EXPECT_TRUE(parseur.isSet("full"));
    // This option and the next were not on the command line, so these are their declared defaults.
    EXPECT_EQ(parseur.value("session-name"), "Session démo");
    EXPECT_EQ(parseur.value("bench-catalog"), "100000");
    EXPECT_EQ(parseur.positionalArguments(), QStringList{"pos.arw"});

    // A separate parser for the failures, so that nothing from the successful parse above remains
    // in it.
    QCommandLineParser autre;
    demarrage::configurerParseur(autre);
    EXPECT_FALSE(autre.parse({"p", "--inconnue"}));
    EXPECT_FALSE(autre.parse({"p", "--selftest"}));  // a value is required
}

// The outcome of one run: its exit code, or -1 after a crash, and the full text of its two
// outputs.
struct StartupRun {
    int code;
    std::string out, err;
};

// The environment of a run: offscreen, HOME and the temporary folder inside
// `dir`, no session bus, none of the caller's own settings or hooks.
QProcessEnvironment startupEnvironment(const TempFolder& dir, const QStringList& extra = {}) {
    // Built in three steps whose order matters: the fixed values, then the removals, then the
    // extras. An extra can thus bring back a variable just removed, as the ARL_LANGUE and
    // ARL_DENSITY cases do.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    env.insert("HOME", QString::fromStdString(dir.path().string()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/arl-bus");
    env.insert("ARL_FENETRE_FERMER", "1");  // the main window closes at once
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ARL_PREFS_ISOLEES",
                          "ARL_PREUVE_REGLAGES", "ARL_LANGUE", "ARL_DENSITY", "ARL_VERRE", "ARL_SNAPSHOT_WIDGET_DELAI"})
        env.remove(v);
    // Cut at the first equals sign: "ARL_PREUVE_REGLAGES=apparence/mode=gris" sets the value
    // "apparence/mode=gris". An entry that ends with the sign sets an empty variable, which is not
    // the same as an absent one.
    for (const QString& e : extra) env.insert(e.section('=', 0, 0), e.section('=', 1));
    return env;
}

// Waits up to two minutes, then reads both outputs. A crash is turned into -1, a code that no test
// here expects, so it cannot pass for an ordinary refusal.
StartupRun startupFinish(QProcess& p) {
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// The program itself, offscreen, with HOME and its temporary folder inside `dir`.
StartupRun startupRun(const QStringList& args, const TempFolder& dir, const QStringList& env = {}) {
    QProcess p;
    p.setProcessEnvironment(startupEnvironment(dir, env));
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), args);
    return startupFinish(p);
}

TEST(Startup, ProgramRunsTheSelfTestInAnIsolatedStore) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const QString raw = QString::fromStdString((testdecode::testdata() / "raw/colorchart.dng").string());
    // --render after --selftest: only the self-test runs.
    const StartupRun r = startupRun({"--selftest", raw, "--render", raw}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("AUTOTEST OK\n"), std::string::npos) << r.out;
    // The path in the message lies under the test's folder because the child's TMPDIR points
    // there.
    EXPECT_NE(r.err.find("reglages isoles conserves : " + dir.path().string() + "/"), std::string::npos) << r.err;
}

TEST(Startup, ProgramRefusesConflictingModes) {
    TempFolder dir;
    struct Case {
        QStringList args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {{"--poser-rendu-boitier", "c.vtcat", "--selftest", "a.dng"}, 2, "La bascule ne se combine pas avec un autre mode.\n"},
        {{"--poser-rendu-boitier", "c.vtcat", "--catalog", "d.vtcat"}, 2, "La bascule ne se combine pas avec un autre mode.\n"},
        {{"--essai"}, 2, "--essai exige --poser-rendu-boitier.\n"},
        {{"--inconnue"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupRun r = startupRun(c.args, dir);
        EXPECT_EQ(r.code, c.code) << r.err;
        // An empty text means that only the exit code is checked for this case. Otherwise the end
        // of the error output is compared, as other lines may come first. The size check keeps the
        // subtraction from wrapping around.
        if (!c.err.empty()) {
            ASSERT_GE(r.err.size(), c.err.size());
            EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err);
        }
    }
}


// A file that cannot be opened gives "<absent>", which tells it apart from an empty one.
std::string startupLire(const std::filesystem::path& chemin) {
    QFile f(QString::fromStdString(chemin.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<absent>";
}

// Creates the missing parent folders. A failed assertion leaves this helper only, and the calling
// test goes on.
void startupEcrire(const std::filesystem::path& chemin, const std::string& contenu) {
    std::filesystem::create_directories(chemin.parent_path());
    QFile f(QString::fromStdString(chemin.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu.data(), qint64(contenu.size()));
}

// The user's store of the fake home: its settings file and data folder.
std::filesystem::path startupReglagesUtilisateur(const TempFolder& dir) {
    return dir.path() / ".config/Ardelune/Ardelune Studio.conf";
}
// The child's XDG variables are removed, so Qt falls back to .config and .local/share under the
// fake home; these two helpers rely on that.
std::filesystem::path startupDonneesUtilisateur(const TempFolder& dir) {
    return dir.path() / ".local/share/Ardelune/Ardelune Studio";
}

// The former store: settings under the former organisation name, one former
// data folder, and the profile folder under its former name.
void startupAncienMagasin(const TempFolder& dir) {
    // The former name is taken from the program, so the files laid here are where the program will
    // look for them.
    const std::string ancienne = demarrage::ancienneOrganisation().toStdString();
    ASSERT_FALSE(ancienne.empty());
    // Two settings here and two data files below: the counts that the start must report.
    startupEcrire(dir.path() / ".config" / ancienne / "Ardelune Studio.conf",
                  "[interface]\nlangue=fr\n\n[rendu]\ngpu=false\n");
    startupEcrire(dir.path() / ".local/share/Vantorel/Ardelune Studio/catalogue.vtcat", "ancien catalogue");
    startupEcrire(dir.path() / ".local/share/Vantorel/Ardelune Studio/presets/p.json", "{}");
    // Already inside the current data folder, so it is not part of the copy: it tests the renaming
    // of the profile folder alone.
    startupEcrire(startupDonneesUtilisateur(dir) / "CameraProfiles/RawTherapee/a.dcp", "profil");
}

TEST(Startup, NativeStoreStartTakesTheFormerStoreOverOnce) {
    TempFolder dir;
    startupAncienMagasin(dir);
    // Without arguments the program opens its main window on the ordinary store. The environment
    // makes that window close at once, so the run ends by itself.
    const StartupRun r = startupRun({}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string ancienne = demarrage::ancienneOrganisation().toStdString();
    const std::string source = (dir.path() / ".local/share/Vantorel/Ardelune Studio").string();
    for (const std::string& ligne :
         {"reglages repris de " + ancienne + " : 2 cles\n", "donnees reprises de " + source + " : 2 fichiers\n",
          std::string("dossier des profils d'appareil renomme en Camera Profiles\n")})
        EXPECT_NE(r.err.find(ligne), std::string::npos) << ligne << "\n" << r.err;
    EXPECT_EQ(r.err.find("reglages isoles"), std::string::npos) << r.err;
    EXPECT_EQ(startupLire(startupDonneesUtilisateur(dir) / "catalogue.vtcat"), "ancien catalogue");
    // The content is unchanged; only the folder around it went from RawTherapee to Camera
    // Profiles.
    EXPECT_EQ(startupLire(startupDonneesUtilisateur(dir) / "CameraProfiles/Camera Profiles/a.dcp"), "profil");
    {
        // The block closes this reader before the second start, which works on the same settings
        // file.
        QSettings courant(QString::fromStdString(startupReglagesUtilisateur(dir).string()), QSettings::IniFormat);
        EXPECT_EQ(courant.value("interface/langue").toString(), "fr");
        EXPECT_EQ(courant.value("rendu/gpu").toString(), "false");
        // The two migration keys record in the settings that the takeover was done, and the second
        // start below must then do nothing.
        EXPECT_EQ(courant.value("migration/domaine-2026-08-01").toString(), "true");
        EXPECT_EQ(courant.value("migration/dossier-donnees-2026-10-27").toString(), "true");
        EXPECT_EQ(courant.value("apparence/mode").toString(), "verre");  // the one-time appearance default
    }

    // Nothing left to do: no line, and a file removed since is not copied again.
    std::filesystem::remove(startupDonneesUtilisateur(dir) / "catalogue.vtcat");
    const StartupRun encore = startupRun({}, dir);
    EXPECT_EQ(encore.code, 0) << encore.err;
    // "reprise" is also the beginning of "reprises", so this one search rules out both the copy
    // message and the suspended one.
    EXPECT_EQ(encore.err.find("reprise"), std::string::npos) << encore.err;
    EXPECT_EQ(encore.err.find("reglages repris"), std::string::npos) << encore.err;
    EXPECT_EQ(encore.err.find("renomme"), std::string::npos) << encore.err;
    EXPECT_FALSE(std::filesystem::exists(startupDonneesUtilisateur(dir) / "catalogue.vtcat"));
}

TEST(Startup, TwoFormerDataFoldersSuspendTheCopyAtEveryStart) {
    TempFolder dir;
    startupAncienMagasin(dir);
    // A second organisation folder holding the same program folder. The program cannot tell which
    // one is the user's, so it must copy from neither.
    startupEcrire(dir.path() / ".local/share/Autre/Ardelune Studio/x", "x");
    // Run twice to show that a suspended copy is not recorded as done: the second start finds both
    // folders and says so again.
    for (int essai = 0; essai < 2; ++essai) {
        SCOPED_TRACE(essai);
        const StartupRun r = startupRun({}, dir);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("reprise des donnees suspendue, plusieurs sources possibles : "), std::string::npos) << r.err;
        // The message lists the possible sources with this separator, so its presence shows that
        // more than one was named.
        EXPECT_NE(r.err.find(" ; "), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(startupDonneesUtilisateur(dir) / "catalogue.vtcat"));
    }
}

TEST(Startup, IsolatedRunsLeaveTheUserStoreAlone) {
    TempFolder dir;
    startupAncienMagasin(dir);
    // The former store's helper also puts a profile in the current data folder. It is removed
    // here, so that if the folder exists at the end, a run has made it.
    std::filesystem::remove_all(startupDonneesUtilisateur(dir).parent_path());
    struct Case {
        QStringList args;
        QStringList env;
        std::string err;
        int code;
    };
    const std::string png = dir.file("x.png");
    // Two refusals and two starts of the window. In the third case the variable is set but empty,
    // and that is enough to isolate the run. In the last one the theme name has capitals and
    // blanks around it.
    const Case cases[] = {
        {{"--snapshot-widget", "menu", "--snapshot", QString::fromStdString(png)}, {}, "--snapshot-widget : nom inconnu menu\n", 2},
        {{"--snapshot-widget", "apropos"}, {}, "--snapshot-widget requiert --snapshot <png>\n", 2},
        {{}, {"ARL_PREFS_ISOLEES="}, "", 0},
        {{"--theme", " Studio-Hanken "}, {"ARL_PREFS_ISOLEES=1", "ARL_PREUVE_REGLAGES=apparence/mode=gris"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + c.env.join(' ').toStdString());
        const StartupRun r = startupRun(c.args, dir, c.env);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Expected of the refused runs too, so the isolated store is chosen before the arguments
        // are turned down.
        EXPECT_NE(r.err.find("reglages isoles conserves : " + dir.path().string() + "/"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    // The folders themselves must be missing: even an empty one would mean that a run had opened
    // the user's store.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".config/Ardelune"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".local/share/Ardelune"));
}

// The isolated settings folder lives as long as the run: headless runs,
// proofs and refusals leave nothing in the temporary folder.
TEST(Startup, IsolatedSettingsFolderIsRemovedAtExit) {
    TempFolder dir;
    const std::string png = dir.file("apropos.png");
    // The cases leave the program by different ways: a failed self-test, widget pictures, a window
    // that closes, an error in the arguments and a picture of the whole window. The folder has to
    // go in each of them.
    struct Case {
        QStringList args;
        QStringList env;
        int code;
    } const cases[] = {
        {{"--selftest", QString::fromStdString(dir.file("absent.dng"))}, {}, 1},
        {{"--snapshot-widget", "apropos", "--snapshot", QString::fromStdString(png)}, {"ARL_SNAPSHOT_WIDGET_DELAI=0"}, 0},
        {{}, {"ARL_PREFS_ISOLEES=1", "ARL_PREUVE_REGLAGES=apparence/mode=gris"}, 0},
        {{"--selftest"}, {}, 1},  // a missing value: the parser exits
        {{"--snapshot-widget", "map", "--snapshot", QString::fromStdString(dir.file("map.png"))},
         {"ARL_SNAPSHOT_WIDGET_DELAI=0"},
         0},
        {{"--snapshot-widget", "compare", "--snapshot", QString::fromStdString(dir.file("compare.png"))},
         {"ARL_SNAPSHOT_WIDGET_DELAI=0"},
         0},
        {{"--snapshot", QString::fromStdString(dir.file("fenetre.png"))}, {"ARL_SNAPSHOT_DELAI=0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + c.env.join(' ').toStdString());
        const StartupRun r = startupRun(c.args, dir, c.env);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Shows that the run really had a folder. Without this, the search below would also
        // succeed for a run that made none.
        EXPECT_NE(r.err.find("reglages isoles conserves : " + dir.path().string() + "/"), std::string::npos) << r.err;
        // rfind with position 0 matches only at the start of the name, so npos means that the
        // entry does not begin with the prefix of the isolated folders.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().rfind("Ardelune Studio-", 0), std::string::npos) << e.path();
    }
    // The picture asked for in the same temporary folder is still there, so the clean-up did not
    // take it along.
    EXPECT_TRUE(std::filesystem::exists(png));
}

// Pixels of `zone` with a clear colour: a rendered photo has many, a cell
// that only says its render is unavailable has none.
int startupPixelsColores(const QImage& image, const QRect& zone) {
    int n = 0;
    // Looks at one pixel in two in both directions, about a quarter of the zone, so the result is
    // a number of samples and not an area.
    for (int y = zone.top(); y <= zone.bottom(); y += 2)
        for (int x = zone.left(); x <= zone.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // The gap between the strongest and weakest channel measures colour: a grey gives 0,
            // while (200, 150, 120) gives 80 and counts. The comparison adds 1 or 0.
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40;
        }
    return n;
}

// The survey and compare proofs show photos of the test material, through
// working copies the run removes. Both run at once, as the program may.
TEST(Startup, SurveyAndCompareProofsRenderCopiesOfTestPhotos) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const char* const noms[] = {"survey", "compare"};
    QProcess runs[2];
    // Both processes are started before either is waited for, so they overlap and share one
    // temporary folder. Joining them in this loop would run them one after the other.
    for (int i = 0; i < 2; ++i) {
        runs[i].setProcessEnvironment(startupEnvironment(dir));
        runs[i].start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
                      {"--snapshot-widget", noms[i], "--snapshot", QString::fromStdString(dir.file(std::string(noms[i]) + ".png"))});
    }
    for (int i = 0; i < 2; ++i) {
        const char* nom = noms[i];
        SCOPED_TRACE(nom);
        const std::string png = dir.file(std::string(nom) + ".png");
        const StartupRun r = startupFinish(runs[i]);
        ASSERT_EQ(r.code, 0) << r.err;
        const QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        // The cells rendered within the proof's wait: at least one shows a photo.
        const int colonnes = std::string(nom) == "survey" ? 3 : 2;
        // Survey shows a grid of 3 by 2 cells, compare 2 cells side by side.
        const int lignes = std::string(nom) == "survey" ? 2 : 1;
        int rendues = 0;
        for (int l = 0; l < lignes; ++l)
            for (int c = 0; c < colonnes; ++c) {
                // Each cell is judged on its middle three quarters, which leaves out borders and
                // neighbours. In a compare picture 800 wide a cell takes 400, and pixels 50 to 349
                // of it are examined.
                const int w = image.width() / colonnes, h = image.height() / lignes;
                rendues += startupPixelsColores(image, QRect(c * w + w / 8, l * h + h / 8, w * 3 / 4, h * 3 / 4)) > 500;
            }
        // One rendered cell is enough, since the number ready within the wait depends on the
        // machine. The number itself is written to the test report below.
        EXPECT_GE(rendues, 1);
        RecordProperty(std::string("rendues_") + nom, rendues);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind("Ardelune Studio-", 0), std::string::npos) << e.path();
}

// The widget proofs below picture widgets built and shown before the wait:
// a short wait in place of the default 3 s (which the survey and compare
// proofs above keep as their limit, pictured once their renders arrived).
const QString kDelaiWidgetCourt = QStringLiteral("ARL_SNAPSHOT_WIDGET_DELAI=300");

// The preset tree on the user's store, and the sample presets column, whose
// two presets go to Qt's test location and never into the user's store.
TEST(Startup, PresetProofsShowTheTreeAndKeepTheUsersStore) {
    TempFolder dir;
    const std::string classics = dir.file("classics.png"), colonne = dir.file("presetsplus.png");
    QProcess arbre, exemple;
    // The tuples hold pointers because a QProcess cannot be copied. Both runs are started here and
    // collected in the next loop, so they share the wait.
    for (auto [p, nom, png] : {std::tuple{&arbre, "classics", classics}, std::tuple{&exemple, "presetsplus", colonne}}) {
        p->setProcessEnvironment(startupEnvironment(dir, {kDelaiWidgetCourt}));
        p->start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
                 {"--snapshot-widget", nom, "--snapshot", QString::fromStdString(png)});
    }
    for (QProcess* p : {&arbre, &exemple}) {
        const StartupRun r = startupFinish(*p);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    EXPECT_EQ(QImage(QString::fromStdString(classics)).width(), 300);
    EXPECT_EQ(QImage(QString::fromStdString(colonne)).width(), 280);
    std::vector<std::string> exemples;
    // Gathers the JSON files that lie directly in a folder named presets, wherever it is under the
    // fake home, with paths relative to that home.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.path().extension() == ".json" && e.path().parent_path().filename() == "presets")
            exemples.push_back(e.path().lexically_relative(dir.path()).string());
    ASSERT_EQ(exemples.size(), 2u);
    // A result of 0 means that the path begins with .qttest/. Exactly two files, both there,
    // leaves none in the user's store.
    for (const std::string& f : exemples) EXPECT_EQ(f.rfind(".qttest/", 0), 0u) << f;
}

// Every proof at once, plus one whose picture cannot be written.
TEST(Startup, WidgetProofsArePicturesOfTheirWidgets) {
    TempFolder dir;
    struct Case {
        const char* nom;
        QStringList env;
        std::string png;
    };
    // The order matters, because the checks at the end use positions: 0 for the menu, 1 to 3 for
    // the densities, 4 and 5 for the languages. The last row must stay the failing one; its
    // picture goes into a folder that does not exist.
    const Case cases[] = {
        {"workspaces", {}, dir.file("workspaces.png")},
        {"density", {"ARL_DENSITY=compact"}, dir.file("density-compact.png")},
        {"density", {}, dir.file("density-normale.png")},
        {"density", {"ARL_DENSITY=confortable"}, dir.file("density-confortable.png")},
        {"apropos", {"ARL_LANGUE=fr"}, dir.file("apropos-fr.png")},
        {"apropos", {"ARL_LANGUE=en"}, dir.file("apropos-en.png")},
        {"apropos", {}, dir.file("absent/apropos.png")},
    };
    // Held through pointers, as a QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<QProcess>());
        // The case's own variables and the short wait are joined on a copy, so the table stays
        // unchanged.
        runs.back()->setProcessEnvironment(startupEnvironment(dir, QStringList(c.env) << kDelaiWidgetCourt));
        runs.back()->start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
                           {"--snapshot-widget", c.nom, "--snapshot", QString::fromStdString(c.png)});
    }
    std::vector<QImage> images;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].png);
        const StartupRun r = startupFinish(*runs[i]);
        const bool echec = i + 1 == runs.size();
        EXPECT_EQ(r.code, echec ? 1 : 0) << r.err;
        if (echec) { EXPECT_NE(r.err.find("capture impossible a enregistrer : " + cases[i].png + "\n"), std::string::npos) << r.err; }
        // An image is added for the failed run as well, a null one, which keeps the positions of
        // images in step with those of cases.
        images.emplace_back(QString::fromStdString(cases[i].png));
        EXPECT_EQ(images.back().isNull(), echec);
    }
    EXPECT_GE(images[0].width(), 280);  // the menu's minimum width
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(images[i].width(), 320);
    EXPECT_LT(images[1].height(), images[2].height());  // compact, normale, confortable
    EXPECT_LT(images[2].height(), images[3].height());
    // The two pictures differ only in the language asked for, so equal images would mean that
    // ARL_LANGUE had no effect.
    EXPECT_NE(images[4], images[5]);  // French and English
}

TEST(Startup, AboutTextsInBothLanguages) {
    startupTestApplication();
    const QString version = QStringLiteral("1.0.16");
    langue::installer("fr");
    const QString fr = texteAPropos();
    EXPECT_EQ(titreAPropos(), QString::fromUtf8("À propos de Ardelune Studio"));
    // The text is one string with line breaks in HTML. Cut there, it gives 11 blocks, of which 3,
    // 6 and 9 are the blank lines between paragraphs.
    const QStringList blocsFr = fr.split("<br>");
    ASSERT_EQ(blocsFr.size(), 11) << fr.toStdString();
    EXPECT_EQ(blocsFr[0], "<b>Ardelune Studio</b> " + version);
    EXPECT_EQ(blocsFr[1], texteVersionBuild());
    for (int vide : {3, 6, 9}) EXPECT_TRUE(blocsFr[vide].isEmpty()) << vide;
    EXPECT_EQ(blocsFr[5], QString::fromUtf8("Moteur\u00a0: LibRaw, Little CMS 2, SQLite, Qt 6."));
    const IdentiteBuild b = identiteBuild();
    EXPECT_EQ(texteVersionBuild(), QString("Build %1 du %2, branche %3").arg(b.commit, b.date, b.branche));
    // The build date must be a full time in UTC, in the form of a date, T, a time and Z.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(b.date).hasMatch()) << b.date;

    langue::installer("en");
    const QStringList blocsEn = texteAPropos().split("<br>");
    ASSERT_EQ(blocsEn.size(), 11);
    EXPECT_EQ(titreAPropos(), "About Ardelune Studio");
    EXPECT_EQ(blocsEn[0], blocsFr[0]);
    EXPECT_EQ(blocsEn[1], QString("Build %1 of %2, branch %3").arg(b.commit, b.date, b.branche));
    EXPECT_EQ(blocsEn[4], blocsFr[4]);  // the maker's notice stays
    EXPECT_EQ(blocsEn[5], "Engine: LibRaw, Little CMS 2, SQLite, Qt 6.");
    // The remaining translated blocks. The no-break space is what French puts before a colon, so
    // finding one in the English text would point to a sentence left untranslated.
    for (int i : {2, 7, 8, 10}) {
        SCOPED_TRACE(i);
        EXPECT_NE(blocsEn[i], blocsFr[i]);
        EXPECT_FALSE(blocsEn[i].contains(QChar(0xa0)));
    }
    // The language is shared by the whole process, so it is put back to French for the tests that
    // follow.
    langue::installer("fr");
}

// The window's record holds the About texts, read in the language of the
// moment, and none of the services this build lacks.
TEST(Startup, TheProgramsServicesGiveTheAboutTextsAndNoAbsentService) {
    startupTestApplication();
    const Services services = demarrage::servicesDuProgramme();
    // These members are functions and are called below; an empty one would throw there, so the
    // test stops here instead.
    ASSERT_TRUE(services.titreAPropos && services.texteAPropos);
    // The record was made before this loop, so a text stored in it could not be right in both
    // languages.
    for (const char* code : {"fr", "en"}) {
        SCOPED_TRACE(code);
        langue::installer(code);
        EXPECT_EQ(services.titreAPropos(), titreAPropos());
        EXPECT_EQ(services.texteAPropos(), texteAPropos());
    }
    langue::installer("fr");
    // Joined with "or", so a single one of these services being present is enough to fail.
    EXPECT_FALSE(services.volumes ||
                 services.envoi ||
                 services.cibleDeveloppement ||
                 services.autoDeveloppement || services.carteNettete || services.renduSecondeFenetre ||
                 services.ligneBuild);
    // The export entries open the export dialog; Fichier › Importer un
    // catalogue Lightroom… its import dialog.
    EXPECT_TRUE(services.exportation);
    // The "Mode auto" page with its batches, and the develop view's
    // "Réglages de la base…" dialog.
    EXPECT_TRUE(services.autoEdition);
    // The dialog's factory is reached through a function of its own and not through the record,
    // hence a check apart from autoEdition.
    EXPECT_TRUE(fabriqueDialogueAuto());
    // The culling dock in Photo › Auto, and the assisted sort of imports.
    EXPECT_TRUE(services.docksAuto);
    EXPECT_TRUE(services.triAssiste);
    EXPECT_TRUE(services.importLightroom);
    // Bibliothèque › Rechercher les doublons… runs the search and shows its groups.
    EXPECT_TRUE(services.doublons);
    // Photo › Séries HDR… and the focus stacking open their dialogs.
    EXPECT_TRUE(services.fusions);
    // The book command opens the book editor.
    EXPECT_TRUE(services.livre);
    // Galeries › Importer une sélection… reads the client's file and applies it.
    EXPECT_TRUE(services.galeries);
    // Fichier › Extensions… lists the plug-ins found on disk; exports call them.
    EXPECT_TRUE(services.hoteExtensions);
    // Fichier › Synchroniser le catalogue runs the sync through the shared folder.
    EXPECT_TRUE(services.synchro);
    // Planche-contact PDF… writes the sheet through the printing library.
    EXPECT_TRUE(services.impression);
    // Galerie web… opens the wizard, runs the gallery job, and the published
    // set is recorded with its options and fingerprints.
    EXPECT_TRUE(services.galerieWeb);
    ASSERT_TRUE(services.publication);
    // A published set in the Galeries space reopens the wizard on it.
    EXPECT_TRUE(services.galerie);
    {
        OptionsGaleriePubliee options;
        options.titre = QStringLiteral("Mariage");
        options.grandCote = 1600;
        // The options come back as JSON text in which grandCote, set to 1600 above, appears under
        // the name largeEdge.
        const QString texte = services.publication->optionsEnsemble(options);
        EXPECT_TRUE(texte.contains(QStringLiteral("\"largeEdge\":1600"))) << texte.toStdString();
        PhotoRecord photo;
        photo.id = 7;
        // The fingerprint depends on the render profile read from that text and on the photo. It
        // is computed twice from the same input, because comparing it with a stored one makes
        // sense only if it does not vary.
        const QString empreinte = services.publication->empreinte(services.publication->profilRendu(texte), photo);
        EXPECT_TRUE(empreinte.startsWith(QStringLiteral("1:"))) << empreinte.toStdString();
        EXPECT_EQ(empreinte, services.publication->empreinte(services.publication->profilRendu(texte), photo));
    }
    // A dropped .cube goes into the imported LUTs of the per-user data folder.
    ASSERT_TRUE(services.simulations);
    {
        QTemporaryDir donnees;
        // The variable belongs to the whole process, so its value is kept and put back once the
        // import is checked.
        const QByteArray avant = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
        const QString cube = donnees.filePath(QStringLiteral("Soir.cube"));
        QFile f(cube);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Size 2 calls for 2 x 2 x 2 = 8 rows, with red changing fastest. Each row equals its own
        // position, so the table changes no colour.
        f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        // Closed before the import so that the buffered text is on disk when the service reads the
        // file.
        f.close();
        const ResultatImportLuts r = services.simulations->importerPresetsEtLooks({cube});
        EXPECT_EQ(r.lutsImportees, 1);
        EXPECT_EQ(r.bilan, QStringLiteral("1 LUT importée"));
        EXPECT_TRUE(QFileInfo::exists(FilmSimStore::dataDir() + QStringLiteral("/LUT importées/Soir.cube")));
        // An empty value is treated as absent and the variable is removed, rather than left set to
        // nothing.
        if (avant.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", avant);
    }
    // The import makes the import library's workers, which keep the
    // catalogue they are given, and reads the new photos' develop defaults
    // again at each call.
    ASSERT_TRUE(services.import);
    // Declared before the catalogue and the worker, so both are released before the folder is
    // deleted.
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue = Catalog::open(dossier.filePath(QStringLiteral("t.vtcat")).toStdString());
    ImportOptions options;
    options.sourceFolder = dossier.path();
    // The service returns a plain pointer and the caller owns it, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<ImportWorker> travail(services.import->creerTravailleur(catalogue, options));
    ASSERT_TRUE(travail);
    EXPECT_EQ(travail->catalog, catalogue);
    EXPECT_EQ(travail->options.sourceFolder, dossier.path());
    // Written after the record was made, so the values read below cannot have been stored in it
    // beforehand.
    QSettings().setValue(QStringLiteral("rendu/dematricage"), QStringLiteral("vng"));
    QSettings().setValue(QStringLiteral("import/correctionsObjectifAuto"), true);
    const ReglagesNouveauxImports neufs = services.import->reglagesNouveauxImports();
    EXPECT_EQ(neufs.dematricage, QStringLiteral("vng"));
    EXPECT_TRUE(neufs.correctionsObjectif);
    // The keys are removed so that later tests do not find them, and the last check then sees the
    // demosaicing go back to its default.
    QSettings().remove(QStringLiteral("rendu/dematricage"));
    QSettings().remove(QStringLiteral("import/correctionsObjectifAuto"));
    EXPECT_EQ(services.import->reglagesNouveauxImports().dematricage, QStringLiteral("menon"));
}

TEST(Startup, SessionThemeFromTheOption) {
    struct Case {
        const char* valeur;
        int theme;
        bool hanken;
        int modeSession;
    };
    // Blanks and capitals are ignored. Studio, studio-hanken, studio-clair and classique choose a
    // theme and leave the session mode at -1, as does an empty value. The others also set a mode:
    // "jour" gives theme 2 with mode 0, "nuit" theme 1 with mode 1.
    const Case cases[] = {
        {" Studio-Hanken ", 1, true, -1}, {"studio", 1, false, -1}, {"CLASSIQUE", 0, false, -1},
        {"studio-clair", 2, false, -1},   {"", 1, false, -1},       {"nuit", 1, false, 1},
        {" Jour", 2, false, 0},           {"verre", 1, false, 4},   {"gris", 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valeur);
        // choisirTheme writes this global for some values, so it is reset before each case;
        // otherwise the mode of one row would show up in the next.
        theme::detail::gModeSession = -1;
        const demarrage::ChoixTheme choix = demarrage::choisirTheme(true, c.valeur);
        EXPECT_EQ(choix.theme, c.theme);
        EXPECT_EQ(choix.hanken, c.hanken);
        EXPECT_EQ(theme::detail::gModeSession, c.modeSession);
    }
    // Without the option, the session's mode comes before the stored one.
    theme::detail::gModeSession = 3;
    EXPECT_EQ(demarrage::choisirTheme(false, {}).theme, 0);
    // Puts the global back to "no session mode", the value the loop above starts from, for the
    // tests that follow.
    theme::detail::gModeSession = -1;
}

TEST(Startup, ResourcesFolderGoesBeforeTheSystemDataFolders) {
    TempFolder dir;
    const QString bin = QString::fromStdString(dir.file("bin"));
    std::filesystem::create_directories(dir.path() / "bin");
    const QByteArray avant = qgetenv("XDG_DATA_DIRS");
    // Kept apart from the value because qgetenv gives the same empty result for an unset variable
    // and an empty one, and the end of the test has to restore the right one.
    const bool etaitPose = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_DIRS");
    demarrage::poserDossierRessources(bin);  // no lensfun folder: nothing
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_DATA_DIRS"));
    std::filesystem::create_directories(dir.path() / "share/ardelune-studio/lensfun");
    // Given bin, the folder is found beside it at share/ardelune-studio, and only if it contains
    // lensfun: the same call a few lines up changed nothing.
    demarrage::poserDossierRessources(bin);
    // The two standard folders follow the program's own. Once the variable is set its built-in
    // default no longer applies, so without them the system's data would be lost from the search.
    EXPECT_EQ(qgetenv("XDG_DATA_DIRS").toStdString(),
              std::filesystem::canonical(dir.path() / "share/ardelune-studio").string() + ":/usr/local/share:/usr/share");
    qputenv("XDG_DATA_DIRS", "/choisi");
    demarrage::poserDossierRessources(bin);  // set by the user: kept
    EXPECT_EQ(qgetenv("XDG_DATA_DIRS"), "/choisi");
    if (etaitPose) qputenv("XDG_DATA_DIRS", avant);
    else qunsetenv("XDG_DATA_DIRS");
}
}  // namespace
}  // namespace vantorel

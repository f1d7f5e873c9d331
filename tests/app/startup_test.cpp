#include "app/startup.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <sstream>
#include <vector>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// The parser's help needs an application object.
void startupTestApplication() {
    static int argc = 1;
    static char nom[] = "ardelune-studio";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

TEST(Startup, OffscreenPlatformFromWholeArguments) {
    struct Case {
        std::vector<const char*> args;
        bool offscreen;
    };
    const Case cases[] = {
        {{"p", "--selftest", "a.dng"}, true},
        {{"p", "--catalog", "c.vtcat", "--bench"}, true},
        {{"p", "export", "a.dng"}, true},
        {{"p", "--catalog", "c.vtcat", "export"}, false},  // export counts only first
        {{"p", "--snapshot=x.png"}, false},                // joined form: not the whole argument
        {{"p", "--snapshot", "x.png"}, true},
        {{"p", "--snapshot-widget", "import"}, false},
        {{"p", "--ab-presets", "d"}, true},
        {{"p"}, false},
    };
    for (const Case& c : cases) {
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
    demarrage::appliquerReglagesPreuve(QStringLiteral("a=1;;b;=c;d=true;e=false;f=x=y"), reglages, err);
    EXPECT_EQ(err.str(),
              "reglage de preuve : a = 1\nreglage de preuve : d = true\nreglage de preuve : e = false\n"
              "reglage de preuve : f = x=y\n");
    EXPECT_EQ(reglages.value("a").toString(), "1");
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
    const char* ordre[] = {"--poser-rendu-boitier<catalogue.vtcat>Prépare", "--essaiListe", "--selftest<raw>Autotest",
                           "--render<raw>Rend", "--preset<nom|json>Preset", "--importer-profil<xmp>Importe", "--iaAutorise",
                           "--out<png>PNG", "--fullAutotest", "--catalog<vtcat>Catalogue", "--import<dir>Dossier",
                           "--snapshot<png>Capture", "--import-presets<dir>Importe", "--develop-first<preset>Ouvre",
                           "--snapshot-widget<nom>Capture", "--new-session<dir>Cree", "--session-name<nom>Nom",
                           "--benchBenchmarks", "--bench-catalog<N>Banc", "--detail-firstOuvre", "--loupe-firstAlias",
                           "--ab-presets<dossier-arw>Banc", "--references<dossier>Dossier", "--theme<"};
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
                  "lrcat|lrcatreport|shortcuts|map|palette|workspaces|density|sliders|capsule|icones|etats|"
                  "courbe|sections|auto|galeries|albums|export|apropos) dans le PNG de --snapshot puis quitte")),
              std::string::npos);
    EXPECT_NE(aide.find(startupSansBlancs("Autotest\u00a0: decode un RAW puis quitte")), std::string::npos);
    EXPECT_NE(aide.find("[arw]"), std::string::npos);
    EXPECT_NE(aide.find("FichierARWpour--bench"), std::string::npos);

    ASSERT_TRUE(parseur.parse({"p", "--selftest", "a.dng", "--out", "b.png", "--full", "pos.arw"}));
    EXPECT_EQ(parseur.value("selftest"), "a.dng");
    EXPECT_EQ(parseur.value("out"), "b.png");
    EXPECT_TRUE(parseur.isSet("full"));
    EXPECT_EQ(parseur.value("session-name"), "Session démo");
    EXPECT_EQ(parseur.value("bench-catalog"), "100000");
    EXPECT_EQ(parseur.positionalArguments(), QStringList{"pos.arw"});

    QCommandLineParser autre;
    demarrage::configurerParseur(autre);
    EXPECT_FALSE(autre.parse({"p", "--inconnue"}));
    EXPECT_FALSE(autre.parse({"p", "--selftest"}));  // a value is required
}

struct StartupRun {
    int code;
    std::string out, err;
};

// The program itself, offscreen, with its temporary folder inside `dir`.
StartupRun startupRun(const QStringList& args, const TempFolder& dir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    env.remove("ARL_PREFS_ISOLEES");
    env.remove("ARL_PREUVE_REGLAGES");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ARL_APP_BINARY), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

TEST(Startup, ProgramRunsTheSelfTestInAnIsolatedStore) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const QString raw = QString::fromStdString((testdecode::testdata() / "raw/colorchart.dng").string());
    // --render after --selftest: only the self-test runs.
    const StartupRun r = startupRun({"--selftest", raw, "--render", raw}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("AUTOTEST OK\n"), std::string::npos) << r.out;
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
        if (!c.err.empty()) {
            ASSERT_GE(r.err.size(), c.err.size());
            EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err);
        }
    }
}

}  // namespace
}  // namespace vantorel

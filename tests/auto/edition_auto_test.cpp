// The automatic-editing port's own parts: carrying a run's changes onto
// settings that moved, the Auto settings and reference read for a catalogue,
// and the record of the photos the Auto wrote.
#include "auto/edition_auto.h"

#include "engine/model/develop_json.h"
#include "tests/support/catalog_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

namespace vantorel {
namespace {

QByteArray contenu(const std::string& chemin) {
    QFile f(QString::fromStdString(chemin));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void remplir(const std::string& chemin, const QByteArray& octets) {
    QFile f(QString::fromStdString(chemin));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

TEST(BaseSurReglagesCourants, CarriesWhatTheRunChangedAndKeepsTheRest) {
    engine::DevelopParams depart;
    depart.exposure = 0.5;
    depart.contrast = 10;
    engine::DevelopParams resultat = depart;
    resultat.exposure = 1.2;
    resultat.temperature = 14;
    struct Cas {
        const char* nom;
        std::function<void(engine::DevelopParams&)> entretemps;
        double exposition, contraste, temperature, saturation;
    };
    const Cas cas[] = {
        {"nothing moved", [](engine::DevelopParams&) {}, 1.2, 10, 14, 0},
        // Same section as the run's exposure: the hand-made contrast stays.
        {"contrast by hand", [](engine::DevelopParams& p) { p.contrast = 40; }, 1.2, 40, 14, 0},
        {"another section", [](engine::DevelopParams& p) { p.saturation = -20; }, 1.2, 10, 14, -20},
        // A setting the user changed meanwhile keeps the user's choice.
        {"exposure by hand", [](engine::DevelopParams& p) { p.exposure = -2; }, -2, 10, 14, 0},
    };
    for (const Cas& c : cas) {
        engine::DevelopParams courants = depart;
        c.entretemps(courants);
        const engine::DevelopParams porte = autoedit::baseSurReglagesCourants(depart, resultat, courants);
        EXPECT_DOUBLE_EQ(porte.exposure, c.exposition) << c.nom;
        EXPECT_DOUBLE_EQ(porte.contrast, c.contraste) << c.nom;
        EXPECT_DOUBLE_EQ(porte.temperature, c.temperature) << c.nom;
        EXPECT_DOUBLE_EQ(porte.saturation, c.saturation) << c.nom;
    }
    // A run that changed nothing leaves the current settings as they are.
    engine::DevelopParams courants = depart;
    courants.vibrance = 33;
    EXPECT_EQ(engine::toJson(autoedit::baseSurReglagesCourants(depart, depart, courants)), engine::toJson(courants));
}

class ReglagesAutoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char nom[] = "vt_auto_tests";
        static char* argv[] = {nom, nullptr};
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dossier.path().string()));
        QCoreApplication::setOrganizationName("arl-test-auto");
        QCoreApplication::setApplicationName("edition");
        QSettings().clear();
    }
    testsupport::TempDir dossier;
    QString catalogue = QString::fromStdString(dossier.file("cat.vtcat"));
};

TEST_F(ReglagesAutoTest, TheStoreIsReadWithItsFormerKeysAndBounds) {
    struct Cas {
        std::vector<std::pair<const char*, QVariant>> cles;
        int balance, chaleur;
        QString preset;
    };
    const Cas cas[] = {
        {{}, 0, 0, kPresetAutoDefaut},
        {{{"auto/balance", 4}}, 0, 0, kPresetAutoDefaut},
        {{{"auto/balance", -1}, {"auto/garderBalance", false}}, 0, 0, kPresetAutoDefaut},
        {{{"auto/garderBalance", false}}, 1, 0, kPresetAutoDefaut},
        {{{"auto/balance", 2}, {"auto/chaleurKelvins", 1234}}, 2, 1250, kPresetAutoDefaut},
        {{{"auto/chaleurKelvins", 1530}}, 0, 1500, kPresetAutoDefaut},
        {{{"auto/chaleurKelvins", -26}}, 0, -50, kPresetAutoDefaut},
        {{{"auto/chaleur", 2}}, 0, 300, kPresetAutoDefaut},
        {{{"auto/chaleur", 9}, {"auto/preset", ""}}, 0, 750, QString()},
        {{{"auto/preset", "Portrait doux"}, {"auto/balance", 3}}, 3, 0, "Portrait doux"},
    };
    for (const Cas& c : cas) {
        QSettings().clear();
        {
            QSettings s;
            for (const auto& [cle, valeur] : c.cles) s.setValue(cle, valeur);
        }
        const ReglagesAuto r = ReglagesAuto::lire();
        EXPECT_EQ(r.balance, c.balance) << c.cles.size();
        EXPECT_EQ(r.chaleurKelvins, c.chaleur) << c.cles.size();
        EXPECT_EQ(r.preset, c.preset) << c.cles.size();
        EXPECT_FALSE(r.avecReference);
    }
}

TEST_F(ReglagesAutoTest, ACatalogueGivesItsReferenceOnlyWhenUsable) {
    const std::string fichier = ReglagesAuto::cheminReference(catalogue).toStdString();
    EXPECT_EQ(fichier, dossier.file("cat.vtcat.auto-reference.json"));
    EXPECT_FALSE(ReglagesAuto::lirePour(catalogue).avecReference);  // no file

    const QByteArray bonne = R"({"version":1,"photoId":4,"nomFichier":"charte.dng","chemin":"/p/charte.dng",
        "reglages":{"v":1,"tone":{"exposure":0.4}},"medianeNeutre":0.42,"exposition":0.4,"temperature":3,"tint":1})";
    remplir(fichier, bonne);
    const ReglagesAuto r = ReglagesAuto::lirePour(catalogue);
    EXPECT_TRUE(r.avecReference);
    EXPECT_EQ(nomReferenceAuto(r), "charte.dng");
    EXPECT_FALSE(ReglagesAuto::lirePour(QString()).avecReference);

    for (const QByteArray& mauvaise :
         {QByteArray(R"({"nomFichier":"a.dng","reglages":{"v":1},"medianeNeutre":1})"),
          QByteArray(R"({"nomFichier":"a.dng","reglages":{"v":1},"medianeNeutre":0})"),
          QByteArray(R"({"nomFichier":"a.dng","medianeNeutre":0.5})"),
          QByteArray(R"({"nomFichier":"a.dng","reglages":{"v":9},"medianeNeutre":0.5})"), QByteArray("[1]"),
          QByteArray("{")}) {
        remplir(fichier, mauvaise);
        EXPECT_FALSE(ReglagesAuto::lirePour(catalogue).avecReference) << mauvaise.constData();
    }
}

TEST_F(ReglagesAutoTest, TheFingerprintIgnoresGeometryAndRenderVersionOnly) {
    const QString vide = RendusAuto::empreinte("");
    EXPECT_EQ(vide.size(), 40);
    EXPECT_EQ(vide, RendusAuto::empreinte("{}"));
    EXPECT_TRUE(RendusAuto::empreinte("{pas du json").isEmpty());

    engine::DevelopParams a;
    a.exposure = 0.7;
    engine::DevelopParams b = a;
    b.geometry.cropLeft = 0.1;
    b.geometry.angleDeg = 3;
    b.renderVersion = 2;
    EXPECT_EQ(RendusAuto::empreinte(engine::toJson(a)), RendusAuto::empreinte(engine::toJson(b)));
    b.exposure = 0.8;
    EXPECT_NE(RendusAuto::empreinte(engine::toJson(a)), RendusAuto::empreinte(engine::toJson(b)));
}

TEST_F(ReglagesAutoTest, WritesAreRecordedAndADamagedFileIsLeftAlone) {
    engine::DevelopParams p;
    p.exposure = 0.3;
    const std::string json = engine::toJson(p);
    EXPECT_FALSE(RendusAuto::noterEcriture(QString(), 1, json));
    EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, -1, json));
    EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, 1, "{pas du json"));

    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 42, json));
    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 7, "{}"));
    const std::string fichier = RendusAuto::cheminPourCatalogue(catalogue).toStdString();
    EXPECT_EQ(fichier, dossier.file("cat.vtcat.auto-rendus.json"));
    const QJsonObject rendus = QJsonDocument::fromJson(contenu(fichier)).object().value("rendus").toObject();
    EXPECT_EQ(rendus.value("42").toString(), RendusAuto::empreinte(json));
    EXPECT_EQ(rendus.value("7").toString(), RendusAuto::empreinte("{}"));

    for (const QByteArray& abime : {QByteArray("[1, 2]"), QByteArray(R"({"rendus": 3})"), QByteArray("{")}) {
        remplir(fichier, abime);
        EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, 42, json)) << abime.constData();
        EXPECT_EQ(contenu(fichier), abime);
    }
    // Keys that are not ids are dropped on the next write.
    remplir(fichier, R"({"rendus": {"x": "a", "5": "b"}})");
    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 6, json));
    const QJsonObject relu = QJsonDocument::fromJson(contenu(fichier)).object().value("rendus").toObject();
    EXPECT_EQ(relu.keys(), (QStringList{"5", "6"}));
}

TEST_F(ReglagesAutoTest, AShortWriteKeepsThePreviousRecordWhole) {
    engine::DevelopParams p;
    p.exposure = 0.3;
    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 1, engine::toJson(p)));
    const std::string fichier = RendusAuto::cheminPourCatalogue(catalogue).toStdString();
    const QByteArray avant = contenu(fichier);
    bool note = true;
    {
        // Writes beyond the present size fail in this process, as on a full disk.
        rlimit limite{};
        getrlimit(RLIMIT_FSIZE, &limite);
        const rlimit tenue = limite;
        auto* const signalAvant = std::signal(SIGXFSZ, SIG_IGN);
        limite.rlim_cur = rlim_t(avant.size());
        setrlimit(RLIMIT_FSIZE, &limite);
        note = RendusAuto::noterEcriture(catalogue, 2, engine::toJson(p));
        setrlimit(RLIMIT_FSIZE, &tenue);
        std::signal(SIGXFSZ, signalAvant);
    }
    EXPECT_FALSE(note);
    EXPECT_EQ(contenu(fichier), avant);
}

}  // namespace
}  // namespace vantorel

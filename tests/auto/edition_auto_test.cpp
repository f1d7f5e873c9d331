// The automatic-editing port's own parts: carrying a run's changes onto
// settings that moved, the Auto settings and reference read for a catalogue,
// and the record of the photos the Auto wrote.
#include "auto/edition_auto.h"

#include "engine/model/develop_json.h"
#include "tests/auto/application_test.h"
#include "tests/support/catalog_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSettings>

#include <atomic>
#include <functional>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

namespace vantorel {
namespace {

// Exercises the automatic edit's settings, its reference photo and its record of written renders,
// largely through real files in a temporary folder. The settings go through QSettings; the
// reference and the record are JSON files whose names extend the catalogue's path. Tests often
// plant keys or file contents by hand, read them back through the class, and compare raw bytes to
// see that a refused write changed nothing. In that comparison a file that cannot be opened reads
// as empty. The fixture sets up the application once, then isolates the settings before each test.
QByteArray contenu(const std::string& chemin) {
    QFile f(QString::fromStdString(chemin));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; the file is flushed and closed when f goes out of scope. A failed
// ASSERT leaves this helper only, not the calling test.
void remplir(const std::string& chemin, const QByteArray& octets) {
    QFile f(QString::fromStdString(chemin));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

// A three-way merge, setting by setting: the run's value is taken where the run changed it and the
// current value is still the starting one; otherwise the current value stays.
TEST(BaseSurReglagesCourants, CarriesWhatTheRunChangedAndKeepsTheRest) {
    engine::DevelopParams depart;
    depart.exposure = 0.5;
    depart.contrast = 10;
    // Starts as a copy, so the run differs from its start in exposure (0.5 to 1.2) and temperature
    // only. The contrast of 10 is inherited, not a change to carry.
    engine::DevelopParams resultat = depart;
    resultat.exposure = 1.2;
    resultat.temperature = 14;
    struct Cas {
        const char* nom;
        std::function<void(engine::DevelopParams&)> entretemps;
        double exposition, contraste, temperature, saturation;
    };
    // In the last row the user moved the exposure from 0.5 to -2 while the run chose 1.2: -2
    // stays, and the run's temperature of 14 is still carried over. One conflict does not discard
    // the rest of the run.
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
    // Comparing the JSON covers all the settings it writes, not just the four fields of the table.
    EXPECT_EQ(engine::toJson(autoedit::baseSurReglagesCourants(depart, depart, courants)), engine::toJson(courants));
}

class ReglagesAutoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { autoedit::testauto::assurerApplication(); }
    // Runs before each test with that test's own folder, so keys stored by one test do not reach
    // the next.
    void SetUp() override {
        autoedit::testauto::isolerReglages(dossier.path().string(), "edition");
    }
    testsupport::TempDir dossier;
    // Initialised from dossier, which must therefore be declared above it. No test creates this
    // file: its path only serves to name the JSON files beside it.
    QString catalogue = QString::fromStdString(dossier.file("cat.vtcat"));
};

TEST_F(ReglagesAutoTest, TheStoreIsReadWithItsFormerKeysAndBounds) {
    struct Cas {
        std::vector<std::pair<const char*, QVariant>> cles;
        int balance, chaleur;
        QString preset;
    };
    // A balance outside the range (4 or -1) reads as 0, and the former garderBalance counts only
    // when no balance is stored: false alone gives 1. Kelvins are rounded to steps of 50 and
    // bounded: 1234 gives 1250, -26 gives -50, and 1530 stops at 1500. A former chaleur step is
    // worth 150 K, up to five steps: 2 gives 300, 9 gives 750.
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
        // Without this, keys from the row before would still be stored; the first row, with none,
        // relies on it as well.
        QSettings().clear();
        {
            QSettings s;
            for (const auto& [cle, valeur] : c.cles) s.setValue(cle, valeur);
        }
        const ReglagesAuto r = ReglagesAuto::lire();
        EXPECT_EQ(r.balance, c.balance) << c.cles.size();
        EXPECT_EQ(r.chaleurKelvins, c.chaleur) << c.cles.size();
        EXPECT_EQ(r.preset, c.preset) << c.cles.size();
        // lire() is given no catalogue, so it has no reference to find.
        EXPECT_FALSE(r.avecReference);
    }
}

TEST_F(ReglagesAutoTest, WritingStoresTheFourKeysAndDropsTheFormerOnes) {
    {
        QSettings s;
        s.setValue("auto/chaleur", 3);
        s.setValue("auto/intensite", 70);
        s.setValue("auto/preset", "Cinematic - Blue and Yellow - Grainy");
    }
    // A former preset name reads as its current one.
    ReglagesAuto r = ReglagesAuto::lire();
    EXPECT_EQ(r.preset, "Ardelune Edit");
    // Three former steps of 150 K.
    EXPECT_EQ(r.chaleurKelvins, 450);
    r.balance = 1;
    r.chaleurKelvins = 1234;
    r.ecrire();
    const QSettings s;
    EXPECT_FALSE(s.contains("auto/chaleur"));
    EXPECT_FALSE(s.contains("auto/intensite"));
    EXPECT_EQ(s.value("auto/preset").toString(), "Ardelune Edit");
    EXPECT_EQ(s.value("auto/balance").toInt(), 1);
    // Derived from the balance on writing: false for 1 here, true for 3 at the end of the test.
    EXPECT_FALSE(s.value("auto/garderBalance").toBool());
    // The rounding applies on writing too: the field still holds 1234, the store gets 1250.
    EXPECT_EQ(s.value("auto/chaleurKelvins").toInt(), 1250);
    const ReglagesAuto relu = ReglagesAuto::lire();
    EXPECT_EQ(relu.balance, 1);
    EXPECT_EQ(relu.chaleurKelvins, 1250);
    r.balance = 3;
    r.ecrire();
    EXPECT_TRUE(QSettings().value("auto/garderBalance").toBool());
}

TEST_F(ReglagesAutoTest, TheJsonOfThePanelFollowsTheReadingRules) {
    ReglagesAuto r;
    r.preset = "Portrait doux";
    r.balance = 2;
    r.chaleurKelvins = -26;
    // Set to show that the reference does not travel in this JSON: the three keys below are all
    // there is, and the object read back has no valid reference.
    r.reference.valide = true;
    const QJsonObject o = r.versJson();
    EXPECT_EQ(o.keys(), (QStringList{"balance", "chaleurKelvins", "preset"}));
    EXPECT_EQ(o.value("chaleurKelvins").toInt(), -50);
    const ReglagesAuto relu = ReglagesAuto::depuisJson(o);
    EXPECT_EQ(relu.preset, "Portrait doux");
    EXPECT_EQ(relu.balance, 2);
    EXPECT_EQ(relu.chaleurKelvins, -50);
    EXPECT_FALSE(relu.reference.valide);

    struct Cas {
        const char* json;
        int balance, chaleur;
        const char* preset;
    };
    // The newer key wins when both are present: balance 0 over garderBalance false, and 1530 K
    // (bounded to 1500) over a chaleur of 2, which alone would give 300. A former preset name is
    // translated here as it is from the store.
    const Cas cas[] = {
        {"{}", 0, 0, "Ardelune Auto"},
        {R"({"balance": 4})", 0, 0, "Ardelune Auto"},
        {R"({"garderBalance": false})", 1, 0, "Ardelune Auto"},
        {R"({"garderBalance": false, "balance": 0})", 0, 0, "Ardelune Auto"},
        {R"({"chaleur": 9})", 0, 750, "Ardelune Auto"},
        {R"({"chaleur": 2, "chaleurKelvins": 1530})", 0, 1500, "Ardelune Auto"},
        {R"({"preset": "", "chaleurKelvins": 1234})", 0, 1250, ""},
        {R"({"preset": "Bright Natural"})", 0, 0, "Naturel lumineux"},
    };
    for (const Cas& c : cas) {
        const ReglagesAuto l = ReglagesAuto::depuisJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(l.balance, c.balance) << c.json;
        EXPECT_EQ(l.chaleurKelvins, c.chaleur) << c.json;
        EXPECT_EQ(l.preset, QString::fromUtf8(c.preset)) << c.json;
    }
}

TEST(LibelleChaleur, SignDigitGroupsAndUnitWithNoBreakSpaces) {
    struct Cas {
        int kelvins;
        QByteArray octets;
    };
    const Cas cas[] = {
        {1500, QByteArray::fromHex("2b31c2a0353030c2a04b")},
        {-50, QByteArray::fromHex("e288923530c2a04b")},
        {-1500, QString::fromUtf8("\u22121\u00a0500\u00a0K").toUtf8()},
        {300, QString::fromUtf8("+300\u00a0K").toUtf8()},
        {0, QString::fromUtf8("+0\u00a0K").toUtf8()},
        {1000, QString::fromUtf8("+1\u00a0000\u00a0K").toUtf8()},
    };
    // Compared in hexadecimal because a no-break space and a plain one look alike in a failure
    // message, as a minus sign and a hyphen nearly do. Zero takes a plus sign.
    for (const Cas& c : cas) EXPECT_EQ(libelleChaleur(c.kelvins).toUtf8().toHex(), c.octets.toHex()) << c.kelvins;
}

TEST_F(ReglagesAutoTest, ACatalogueGivesItsReferenceOnlyWhenUsable) {
    // The suffix is added to the full file name, extension included, so each catalogue in a folder
    // has its own reference.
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

    // Each text replaces the good file and must make the reference unusable: a median of exactly 1
    // or 0, no settings, settings of version 9, a root that is not an object, and JSON cut short.
    // The median has to lie strictly between 0 and 1.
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

TEST_F(ReglagesAutoTest, TheReferenceFileRoundTripsAndRefusesWhatIsNotAReference) {
    ReferenceAuto ref;
    // Larger than 32 bits can hold, so a narrowing anywhere on the way to the file and back would
    // change it.
    ref.photoId = 9000000000;
    ref.nomFichier = "Été.dng";
    ref.chemin = "/photos/Été.dng";
    engine::DevelopParams p;
    p.exposure = 0.6;
    p.contrast = 12;
    ref.reglages = QString::fromStdString(engine::toJson(p));
    ref.medianeNeutre = 0.41;
    ref.exposition = 0.6;
    ref.temperature = -5;
    ref.tint = 2;
    const std::string fichier = ReferenceAuto::cheminPourCatalogue(catalogue).toStdString();
    // Every field is filled in, but valide is still false: that flag alone blocks the write, and
    // no file may be left behind.
    EXPECT_FALSE(ref.enregistrer(catalogue));  // not valid yet
    EXPECT_FALSE(std::filesystem::exists(fichier));
    ref.valide = true;
    EXPECT_FALSE(ref.enregistrer(QString()));
    ASSERT_TRUE(ref.enregistrer(catalogue));
    EXPECT_TRUE(contenu(fichier).contains("\n    \"version\": 1"));  // indented
    const ReferenceAuto lue = ReferenceAuto::charger(catalogue);
    EXPECT_TRUE(lue.valide);
    EXPECT_EQ(lue.photoId, ref.photoId);
    EXPECT_EQ(lue.nomFichier, ref.nomFichier);
    EXPECT_EQ(lue.chemin, ref.chemin);
    EXPECT_EQ(lue.medianeNeutre, 0.41);
    EXPECT_EQ(lue.temperature, -5);
    // Turns the stored settings text back into parameters; the contrast of 12 checked below has
    // gone through JSON twice, inside the settings and in the file.
    const autoedit::ReferenceTons tons = lue.versTons();
    ASSERT_TRUE(tons.valide);
    EXPECT_FALSE(tons.memePhoto);
    EXPECT_EQ(tons.reglages.contrast, 12);
    EXPECT_EQ(tons.exposition, 0.6);
    EXPECT_EQ(tons.tint, 2);

    struct Cas {
        const char* json;
        int64_t photoId;
        bool valide;
    };
    // The id tells how far the reading went. Without settings it stops early and keeps the default
    // -1; with a median out of range, or settings given as a string, the id is read but the
    // reference is not valid. A missing id reads as 0 and does not invalidate the rest. Settings
    // without a version are refused.
    const Cas cas[] = {
        {R"({"photoId":4,"nomFichier":"a.dng","reglages":{"v":1},"medianeNeutre":1})", 4, false},
        {R"({"photoId":4,"nomFichier":"a.dng","reglages":{"v":1},"medianeNeutre":0})", 4, false},
        {R"({"photoId":4,"nomFichier":"a.dng","medianeNeutre":0.5})", -1, false},
        {R"({"photoId":4,"reglages":"{}","medianeNeutre":0.5})", 4, false},
        {R"({"nomFichier":"a.dng","reglages":{"v":1},"medianeNeutre":0.5})", 0, true},
        {R"({"nomFichier":"a.dng","reglages":{},"medianeNeutre":0.5})", 0, false},
        {R"({})", -1, false},
    };
    for (const Cas& c : cas) {
        const ReferenceAuto r = ReferenceAuto::depuisJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(r.photoId, c.photoId) << c.json;
        EXPECT_EQ(r.valide, c.valide) << c.json;
        EXPECT_EQ(r.versTons().valide, c.valide) << c.json;
    }
    EXPECT_TRUE(ReferenceAuto::effacer(catalogue));
    EXPECT_FALSE(std::filesystem::exists(fichier));
    // Removing what is not there counts as success, so callers need not check for the file first;
    // an empty catalogue path is still a failure.
    EXPECT_TRUE(ReferenceAuto::effacer(catalogue));  // none: nothing left to remove
    EXPECT_FALSE(ReferenceAuto::effacer(QString()));
    EXPECT_FALSE(ReferenceAuto::charger(catalogue).valide);
    // A missing file gives a default object, with id -1 and not valid, rather than an error.
    EXPECT_EQ(ReferenceAuto::charger(catalogue).photoId, -1);
}

TEST_F(ReglagesAutoTest, TheRendersFileAndConcurrentRecords) {
    RendusAuto r;
    r.rendus.insert(3, "aa");
    // enregistrer() stores the map as it stands, negative ids included; it is noterEcriture() that
    // refuses them, in a later test.
    r.rendus.insert(-2, "bb");
    EXPECT_FALSE(r.enregistrer(QString()));
    ASSERT_TRUE(r.enregistrer(catalogue));
    EXPECT_EQ(RendusAuto::charger(catalogue).rendus, r.rendus);
    EXPECT_TRUE(RendusAuto::charger(QString()).rendus.isEmpty());
    remplir(RendusAuto::cheminPourCatalogue(catalogue).toStdString(), R"({"rendus": {"12": 5, "x1": "c", "4": "d"}})");
    const RendusAuto lu = RendusAuto::charger(catalogue);
    // The key x1 is not a number and is dropped; 12 and 4 remain.
    EXPECT_EQ(lu.rendus.size(), 2);
    EXPECT_EQ(lu.rendus.value(12), QString());  // not a string: an empty fingerprint
    EXPECT_EQ(lu.rendus.value(4), "d");

    // Workers finishing photos on several threads lose none of each other's
    // records.
    std::filesystem::remove(RendusAuto::cheminPourCatalogue(catalogue).toStdString());
    std::vector<std::thread> fils;
    // Atomic because eight threads may add to it; the assertion is made once, after they have been
    // joined.
    std::atomic<int> refus{0};
    for (int f = 0; f < 8; ++f)
        fils.emplace_back([&, f] {
            for (int i = 0; i < 100; ++i) {
                engine::DevelopParams p;
                // Thread f takes the ids f × 100 to f × 100 + 99, so the 800 ids are distinct and
                // each has its own exposure, hence its own fingerprint.
                p.exposure = 0.001 * (f * 100 + i);
                if (!RendusAuto::noterEcriture(catalogue, f * 100 + i, engine::toJson(p))) ++refus;
            }
        });
    for (std::thread& t : fils) t.join();
    EXPECT_EQ(refus.load(), 0);
    const RendusAuto tous = RendusAuto::charger(catalogue);
    // Each record means reading the file, adding to it and writing it back. If two threads
    // overlapped in those steps, one would overwrite the other's entry and fewer than 800 would
    // remain.
    ASSERT_EQ(tous.rendus.size(), 800);
    engine::DevelopParams p;
    p.exposure = 0.001 * 647;
    // Written by thread 6 at step 47; the same product gives the same exposure, so the
    // fingerprints must be equal.
    EXPECT_EQ(tous.rendus.value(647), RendusAuto::empreinte(engine::toJson(p)));
}

TEST_F(ReglagesAutoTest, TheFingerprintIgnoresGeometryAndRenderVersionOnly) {
    const QString vide = RendusAuto::empreinte("");
    EXPECT_EQ(vide.size(), 40);
    EXPECT_EQ(vide, RendusAuto::empreinte("{}"));
    // The fingerprint depends on the settings read, not on their text: an object without keys and
    // the fully written defaults give the same one.
    EXPECT_EQ(vide, RendusAuto::empreinte(engine::toJson(engine::DevelopParams{})));
    EXPECT_EQ(vide, vide.toLower());
    // Text that does not parse gives an empty string, which cannot be mistaken for the
    // 40-character fingerprint of the defaults.
    EXPECT_TRUE(RendusAuto::empreinte("{pas du json").isEmpty());

    engine::DevelopParams a;
    a.exposure = 0.7;
    a.contrast = 9;
    const QString reference = RendusAuto::empreinte(engine::toJson(a));
    using Changement = std::function<void(engine::DevelopParams&)>;
    struct Cas {
        const char* nom;
        Changement changer;
        bool meme;
    };
    // Rows marked true change the geometry or the render version only. The contrast and crop row
    // checks that a change of geometry does not hide a change of tone made with it.
    const Cas cas[] = {
        {"crop", [](engine::DevelopParams& p) { p.geometry.cropLeft = 0.1; p.geometry.cropBottom = 0.8; }, true},
        {"angle", [](engine::DevelopParams& p) { p.geometry.angleDeg = 3; }, true},
        {"render version", [](engine::DevelopParams& p) { p.renderVersion = 6; }, true},
        {"flips and quarter turns",
         [](engine::DevelopParams& p) { p.geometry.flipH = true; p.geometry.flipV = true; p.geometry.quarterTurns = 1; },
         true},
        {"perspective and upright",
         [](engine::DevelopParams& p) {
             p.geometry.perspVert = 20;
             p.geometry.perspHorz = -5;
             p.geometry.upright = 2;
             p.geometry.uprightH[2] = 0.01;
             p.geometry.guides.push_back({0.1, 0.1, 0.1, 0.9});
         },
         true},
        {"framing",
         [](engine::DevelopParams& p) {
             p.geometry.rotation = 2;
             p.geometry.aspect = 10;
             p.geometry.echelle = 120;
             p.geometry.decalageX = 5;
             p.geometry.decalageY = -5;
             p.geometry.limiterCadre = true;
         },
         true},
        {"exposure", [](engine::DevelopParams& p) { p.exposure = 0.8; }, false},
        {"contrast and crop", [](engine::DevelopParams& p) { p.contrast = 10; p.geometry.cropTop = 0.2; }, false},
        {"white balance", [](engine::DevelopParams& p) { p.temperature = 1; }, false},
    };
    for (const Cas& c : cas) {
        engine::DevelopParams b = a;
        c.changer(b);
        // The change must show in the JSON first; a field that was never written would leave the
        // fingerprint unchanged and prove nothing.
        ASSERT_NE(engine::toJson(a), engine::toJson(b)) << c.nom;
        EXPECT_EQ(RendusAuto::empreinte(engine::toJson(b)) == reference, c.meme) << c.nom;
    }
}

TEST_F(ReglagesAutoTest, WritesAreRecordedAndADamagedFileIsLeftAlone) {
    engine::DevelopParams p;
    p.exposure = 0.3;
    const std::string json = engine::toJson(p);
    // Three refusals, each for one reason: no catalogue path, a negative id, settings that do not
    // parse.
    EXPECT_FALSE(RendusAuto::noterEcriture(QString(), 1, json));
    EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, -1, json));
    EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, 1, "{pas du json"));

    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 42, json));
    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 7, "{}"));
    const std::string fichier = RendusAuto::cheminPourCatalogue(catalogue).toStdString();
    EXPECT_EQ(fichier, dossier.file("cat.vtcat.auto-rendus.json"));
    const QJsonObject rendus = QJsonDocument::fromJson(contenu(fichier)).object().value("rendus").toObject();
    // JSON keys are text, so the id 42 is looked up as a string.
    EXPECT_EQ(rendus.value("42").toString(), RendusAuto::empreinte(json));
    EXPECT_EQ(rendus.value("7").toString(), RendusAuto::empreinte("{}"));

    for (const QByteArray& abime : {QByteArray("[1, 2]"), QByteArray(R"({"rendus": 3})"), QByteArray("{")}) {
        remplir(fichier, abime);
        EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, 42, json)) << abime.constData();
        // Byte for byte the same: starting afresh would have erased the records that a damaged
        // file may still hold.
        EXPECT_EQ(contenu(fichier), abime);
    }
    // Keys that are not ids are dropped on the next write.
    remplir(fichier, R"({"rendus": {"x": "a", "5": "b"}})");
    ASSERT_TRUE(RendusAuto::noterEcriture(catalogue, 6, json));
    const QJsonObject relu = QJsonDocument::fromJson(contenu(fichier)).object().value("rendus").toObject();
    // The unusable key x is gone, 5 is kept and 6 is added, in one rewrite of the file.
    EXPECT_EQ(relu.keys(), (QStringList{"5", "6"}));
}

TEST_F(ReglagesAutoTest, ManyWritesAreRecordedTogetherWithOneOutcomeEach) {
    engine::DevelopParams p;
    p.exposure = 0.4;
    const std::string json = engine::toJson(p);
    const std::vector<std::pair<int64_t, std::string>> ecritures = {
        {3, json}, {-2, json}, {4, "{pas du json"}, {5, "{}"}, {3, "{}"}};
    EXPECT_EQ(RendusAuto::noterEcritures(QString(), ecritures), std::vector<bool>(5, false));
    // Outcomes follow the order of the entries: the negative id and the unreadable settings fail
    // without stopping those after them.
    EXPECT_EQ(RendusAuto::noterEcritures(catalogue, ecritures), (std::vector<bool>{true, false, false, true, true}));
    const RendusAuto r = RendusAuto::charger(catalogue);
    EXPECT_EQ(r.rendus.size(), 2);
    // Id 3 occurs twice in the batch and both entries succeed; the later one, with default
    // settings, is the one kept. This is why five entries leave two records.
    EXPECT_EQ(r.rendus.value(3), RendusAuto::empreinte("{}"));
    EXPECT_EQ(r.rendus.value(5), RendusAuto::empreinte("{}"));
    EXPECT_TRUE(RendusAuto::noterEcritures(catalogue, {}).empty());

    const std::string fichier = RendusAuto::cheminPourCatalogue(catalogue).toStdString();
    remplir(fichier, "{");
    // A damaged file fails the whole batch, including the entries that are valid in themselves.
    EXPECT_EQ(RendusAuto::noterEcritures(catalogue, ecritures), std::vector<bool>(5, false));
    EXPECT_EQ(contenu(fichier), QByteArray("{"));
}

TEST_F(ReglagesAutoTest, ADamagedRendersFileIsReportedOnceAndKept) {
    engine::DevelopParams p;
    p.exposure = 0.2;
    const std::string json = engine::toJson(p);
    // Each damaged file is its own catalogue's, said once in the process.
    const QByteArray abimes[] = {"[]", R"({"rendus": []})", "{\"rendus\": {", ""};
    int k = 0;
    for (const QByteArray& abime : abimes) {
        const QString autre = QString::fromStdString(dossier.file("abime" + std::to_string(k++) + ".vtcat"));
        const std::string fichier = RendusAuto::cheminPourCatalogue(autre).toStdString();
        remplir(fichier, abime);
        RendusAuto::Signalement s;
        // Captured around the first call alone, then again around the later ones, to tell the
        // single message from the silence that follows.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RendusAuto::noterEcriture(autre, 3, json, &s));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), fichier + " illisible, laissé tel quel\n") << abime.constData();
        EXPECT_TRUE(s.illisible);
        EXPECT_TRUE(s.premier);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RendusAuto::noterEcriture(autre, 4, json, &s));
        // The batch call shares the once-only message with the single one, and accepts a null
        // pointer when the caller wants no report.
        EXPECT_EQ(RendusAuto::noterEcritures(autre, {{5, json}, {6, "{}"}}, nullptr), std::vector<bool>(2, false));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << abime.constData();
        EXPECT_TRUE(s.illisible);
        // Still unreadable, but no longer the first time: a caller can use this flag to warn its
        // user just once per file.
        EXPECT_FALSE(s.premier);
        EXPECT_EQ(contenu(fichier), abime);
    }
    // A good file and a refused record are no damaged file.
    RendusAuto::Signalement s{true, true};
    EXPECT_TRUE(RendusAuto::noterEcriture(catalogue, 3, json, &s));
    // Both flags were set to true beforehand, so the call must clear them itself and not merely
    // leave them alone.
    EXPECT_FALSE(s.illisible);
    EXPECT_FALSE(s.premier);
    s = {true, true};
    // Refused for its id, not for the file: the result is false while illisible stays false.
    EXPECT_FALSE(RendusAuto::noterEcriture(catalogue, -3, json, &s));
    EXPECT_FALSE(s.illisible);
    EXPECT_EQ(RendusAuto::texteRendusIllisibles(),
              QString::fromUtf8("Provenance du rendu Auto non enregistrée\u00a0: fichier des rendus illisible"));
}

TEST_F(ReglagesAutoTest, AnInvalidReferenceLeavesThePreviousFileAsItWas) {
    ReferenceAuto ref;
    ref.photoId = 3;
    ref.reglages = QStringLiteral(R"({"v":1})");
    ref.medianeNeutre = 0.3;
    ref.valide = true;
    ASSERT_TRUE(ref.enregistrer(catalogue));
    const std::string fichier = ReferenceAuto::cheminPourCatalogue(catalogue).toStdString();
    const QByteArray avant = contenu(fichier);
    ReferenceAuto mauvaise = ref;
    mauvaise.photoId = 8;
    // The other fields would make a usable reference, so the refusal comes from this flag.
    mauvaise.valide = false;
    EXPECT_FALSE(mauvaise.enregistrer(catalogue));
    // The check comes before the file is touched: the old reference is still there, with id 3 and
    // not 8.
    EXPECT_EQ(contenu(fichier), avant);
    EXPECT_EQ(ReferenceAuto::charger(catalogue).photoId, 3);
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
        // Kept to restore the limit afterwards: it applies to the whole process, later tests
        // included.
        const rlimit tenue = limite;
        // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that the code can handle.
        auto* const signalAvant = std::signal(SIGXFSZ, SIG_IGN);
        // Exactly the size of the file with one record: adding a second makes it longer, so the
        // write fails before its end. Only the soft limit is lowered, which is what allows it to
        // be raised again.
        limite.rlim_cur = rlim_t(avant.size());
        setrlimit(RLIMIT_FSIZE, &limite);
        // The outcome is kept and asserted after the limit is restored, so that no test output is
        // written under it.
        note = RendusAuto::noterEcriture(catalogue, 2, engine::toJson(p));
        // Restored before the signal handler, so at no point is the low limit in force with the
        // default action.
        setrlimit(RLIMIT_FSIZE, &tenue);
        std::signal(SIGXFSZ, signalAvant);
    }
    EXPECT_FALSE(note);
    // The first record is intact, which a file truncated and rewritten in place would not give.
    EXPECT_EQ(contenu(fichier), avant);
}

}  // namespace
}  // namespace vantorel

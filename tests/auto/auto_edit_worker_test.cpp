// The automatic editing of one photo: the Auto presets, the metered Auto and
// its white-balance modes, references, the reasons a photo cannot be
// measured, and the learned style's previews, statistics and summary.
#include "auto/auto_edit_worker.h"

#include "auto/style_learning.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "presets/preset_store.h"
#include "tests/auto/application_test.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/dng_make_dng.h"
#include "tests/engine/support/mire_rendu.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// The three paths are built in order at start-up: kCharte and kJpeg read kDonnees, so it has to
// stay declared before them in this file. ARL_TESTDATA_DIR must be supplied by the build.
const fs::path kDonnees = ARL_TESTDATA_DIR;
const fs::path kCharte = kDonnees / "raw/colorchart.dng";
const fs::path kJpeg = kDonnees / "jpeg/Nikon_D90_DSC_0010.JPG";

// A 24 MP camera DNG without preview, made by make-dng (with the build, else
// once per run).
const fs::path& dngSansApercu() {
#ifdef ARL_DNG_NIKON_24MPX
    // A function-local static, so the file is prepared on the first call and later calls in the
    // same process get the same path. The path may be empty, and each test using it checks that
    // first and skips.
    static const fs::path chemin = testsupport::copierDngConstruit(ARL_DNG_NIKON_24MPX, "auto");
#else
    static const fs::path chemin =
        testsupport::ecrireDngMakeDng(kDonnees / "jpeg/Nikon_D3100_DSC_0007.JPG", "6000x4000", "auto");
#endif
    return chemin;
}

// The worker takes its paths as QString while these tests build them with std::filesystem.
// fromStdString reads the bytes as UTF-8.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Every test gets its own temporary folder, but the preset folder and the read hook are static
// settings of AutoEditWorker, shared by the whole process. SetUp and TearDown therefore bracket
// each test so that nothing set by one reaches the next.
class AutoEditWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { autoedit::testauto::assurerApplication(); }
    void SetUp() override {
        // The store starts out existing but empty, so a preset saved by the person running the
        // tests cannot shadow a built-in one and change the expected numbers.
        fs::create_directories(dossier.path() / "presets");
        AutoEditWorker::definirDossierPresetsAuto(q(dossier.path() / "presets"));
    }
    void TearDown() override {
        // Tests install lambdas that capture their own locals by reference. Those locals are gone
        // once the test body ends, so the hook has to be emptied here, before anything else can
        // read a photo through it.
        AutoEditWorker::definirAttenteAvantLecture({});
        AutoEditWorker::definirDossierPresetsAuto(QString());
    }
    // The linear image of the colour chart as the develop view decodes it.
    static std::optional<ImageBuffer> charte() {
        // An absent chart gives an empty optional rather than a failure, which lets the calling
        // tests skip on a checkout without the raw files.
        if (!fs::exists(kCharte)) return std::nullopt;
        return loadLinearForDevelop(kCharte.string(), true, nullptr, DecodeOptions::Auto, false, nullptr);
    }
    // Saves a preset whose shadows are the only setting moved from its default. A test can then
    // recognise it by that value and by the defaults around it. The ASSERT inside ends this helper
    // only: the calling test goes on, with the failure recorded.
    void enregistrerPreset(const std::string& groupe, const std::string& nom, double ombres) {
        presets::LightroomPreset p;
        p.group = groupe;
        p.name = nom;
        p.params.shadows = ombres;
        std::string erreur;
        ASSERT_TRUE(presets::PresetStore(dossier.path() / "presets").save(p, &erreur)) << erreur;
    }
    testsupport::TempDir dossier;
};

TEST_F(AutoEditWorkerTest, TheFolderIsTheUserStoreUnlessATestSetsOne) {
    EXPECT_EQ(AutoEditWorker::dossierPresetsAuto(), q(dossier.path() / "presets"));
    // An empty path does not mean an empty folder: it drops the override, and the getter goes back
    // to the application data location.
    AutoEditWorker::definirDossierPresetsAuto(QString());
    EXPECT_EQ(AutoEditWorker::dossierPresetsAuto(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/presets");
}

TEST_F(AutoEditWorkerTest, TheBuiltInAutoPresetIsFoundAndAUserPresetOfItsNameWins) {
    // The store lists saved presets only. It is empty here although the next lookup by name
    // succeeds, because the built-in preset comes from elsewhere than this folder.
    EXPECT_TRUE(AutoEditWorker::presetsDuMagasin().empty());
    engine::DevelopParams p;
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &p));
    EXPECT_EQ(p.shadows, 14);
    EXPECT_EQ(p.whites, -4);
    EXPECT_EQ(p.highlights, -3);
    EXPECT_EQ(p.blacks, 4);
    EXPECT_EQ(p.vibrance, 40);
    EXPECT_EQ(p.texture, 10);
    EXPECT_EQ(p.grain.amount, 28);
    EXPECT_EQ(p.profilLookId, "ardelune-rgb");
    EXPECT_EQ(p.demosaic, "menon");
    // ASSERT rather than EXPECT because the next lines index into the curve: a shorter one would
    // be read out of bounds.
    ASSERT_EQ(p.master.size(), 6u);
    EXPECT_EQ(p.master[0].x, 1);
    EXPECT_EQ(p.master[0].y, 13);
    EXPECT_EQ(p.hsl[3].sat, -35);
    EXPECT_EQ(p.colorGrading.shadows.hue, 230);

    // A failed lookup must leave the caller's settings alone. The exposure of 0.25 is a marker
    // that has to survive an unknown name and an empty one. A null destination is refused even
    // though the name exists.
    engine::DevelopParams rien;
    rien.exposure = 0.25;
    EXPECT_FALSE(AutoEditWorker::presetAuto("nope", &rien));
    EXPECT_FALSE(AutoEditWorker::presetAuto("", &rien));
    EXPECT_FALSE(AutoEditWorker::presetAuto("Ardelune Auto", nullptr));
    EXPECT_EQ(rien.exposure, 0.25);

    // The two presets are saved in an order that tells the sorting apart. By save order or by name
    // alone, "Ardelune Auto" would come first; the list is expected by group, so the empty group's
    // "Autre" precedes the one in "Mes réglages".
    enregistrerPreset("Mes réglages", "Ardelune Auto", -7);
    enregistrerPreset("", "Autre", 3);
    const auto liste = AutoEditWorker::presetsDuMagasin();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0], std::make_pair(QString(), QString("Autre")));
    EXPECT_EQ(liste[1], std::make_pair(QString("Mes réglages"), QString("Ardelune Auto")));
    // p still holds the built-in values from the first lookup. Shadows at -7 show the user's
    // preset won, and vibrance back at 0 instead of 40 shows that loading replaces the settings as
    // a whole rather than laying them over the old ones.
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &p));
    EXPECT_EQ(p.shadows, -7);
    EXPECT_EQ(p.vibrance, 0);

    // Deleting it brings the built-in one back.
    fs::remove_all(dossier.path() / "presets");
    // The folder itself is gone now, not just its files, so this also checks that a lookup copes
    // with a store that does not exist.
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &p));
    EXPECT_EQ(p.shadows, 14);
}

// The built-in Auto preset's settings, member by member as they are stored.
constexpr const char* kParamsArdeluneAuto = R"({"v": 1,
  "wb": {"temperature": 0, "tint": 0},
  "tone": {"blacks": 4, "contrast": 0, "exposure": 0, "highlights": -3, "shadows": 14, "whites": -4},
  "presence": {"clarity": 0, "dehaze": 0, "saturation": 0, "texture": 10, "vibrance": 40},
  "parametricCurve": {"darks": 0, "highlightSplit": 75, "highlights": 0, "lights": 0, "midtoneSplit": 50,
                      "shadowSplit": 25, "shadows": 0},
  "curves": {"master": [[1, 13], [30, 16], [68, 47], [139, 147], [218, 225], [255, 255]],
             "red": [[0, 0], [131, 122], [255, 255]],
             "green": [[0, 0], [61, 53], [157, 148], [255, 255]],
             "blue": [[0, 0], [121, 115], [188, 183], [255, 255]]},
  "hsl": [{"hue": 8, "lum": 5, "sat": 0}, {"hue": -4, "lum": 16, "sat": 4}, {"hue": -21, "lum": 15, "sat": -19},
          {"hue": 9, "lum": -21, "sat": -35}, {"hue": -2, "lum": 0, "sat": 0}, {"hue": -14, "lum": -20, "sat": 0},
          {"hue": 0, "lum": 0, "sat": -2}, {"hue": 0, "lum": 0, "sat": -32}],
  "colorGrading": {"balance": 0, "blending": 50, "global": {"hue": 0, "lum": 0, "sat": 0},
                   "shadows": {"hue": 230, "lum": -9, "sat": 3}, "midtones": {"hue": 57, "lum": 0, "sat": 6},
                   "highlights": {"hue": 37, "lum": 7, "sat": 6}},
  "splitToning": {"balance": 0, "highlightHue": 0, "highlightSaturation": 0, "shadowHue": 0, "shadowSaturation": 0},
  "calibration": {"blueHue": -6, "blueSaturation": 0, "greenHue": 0, "greenSaturation": 0, "redHue": 0,
                  "redSaturation": 0, "shadowTint": 0},
  "detail": {"colorNoise": 0, "luminanceNoise": 0, "sharpenAmount": 0, "sharpenDetail": 25, "sharpenRadius": 1},
  "grain": {"amount": 28, "frequency": 50, "size": 25},
  "vignette": {"amount": 0, "feather": 50, "highlightContrast": 0, "midpoint": 50, "roundness": 0},
  "bw": {"enabled": false, "mix": [0, 0, 0, 0, 0, 0, 0, 0]},
  "lens": {"aperture": 0, "cameraMaker": "", "cameraModel": "", "chromaticAberration": true, "distanceM": 1000,
           "distortion": true, "enabled": false, "focalLen": 0, "lensModel": "", "vignetting": true},
  "geometry": {"angleDeg": 0, "cropBottom": 1, "cropLeft": 0, "cropRight": 1, "cropTop": 0, "flipH": false,
               "flipV": false},
  "demosaic": "menon",
  "masks": [],
  "profilLook": {"id": "ardelune-rgb", "intensite": 100}})";

// Returns the raw JSON of a built-in preset, so that its stored members can be compared without
// going through the settings parser. It uses EXPECT because a gtest ASSERT needs a function
// returning void. If the file cannot be opened, the result is an empty object and the caller's
// comparisons fail.
QJsonObject presetIntegre(const QString& nom) {
    engine::DevelopParams charge;
    EXPECT_TRUE(AutoEditWorker::presetAuto(nom, &charge));  // makes the resource known
    QFile f(":/presets-auto/" + nom + ".json");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nom.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

TEST_F(AutoEditWorkerTest, TheBuiltInPresetsHoldTheirStoredMembers) {
    const QJsonObject attendus = QJsonDocument::fromJson(kParamsArdeluneAuto).object();
    // A slip in the literal above would parse to an empty object, and the loop over expected
    // members would then have nothing to compare.
    ASSERT_FALSE(attendus.isEmpty());
    // Ardelune Edit: the same but for these members.
    QJsonObject edition = attendus;
    edition.remove("profilLook");
    // Changes some members of one group and keeps the others. QJsonObject::value returns a copy,
    // so the edited group has to be inserted back or the change would be lost. For "tone" below,
    // blacks, exposure, highlights and whites move while contrast 0 and shadows 14 stay.
    const auto changer = [&edition](const char* groupe, std::initializer_list<std::pair<const char*, QJsonValue>> v) {
        QJsonObject g = edition.value(groupe).toObject();
        for (const auto& [cle, valeur] : v) g.insert(cle, valeur);
        edition.insert(groupe, g);
    };
    changer("tone", {{"blacks", -1}, {"exposure", -0.01}, {"highlights", 0}, {"whites", 4}});
    changer("presence", {{"saturation", 4}, {"vibrance", 16}});
    // Only the master curve is swapped; the red, green and blue curves of the group remain those
    // of the Auto preset.
    changer("curves", {{"master", QJsonDocument::fromJson("[[0,0],[35,28],[62,52],[139,147],[218,225],[255,255]]").array()}});
    QJsonArray hsl = edition.value("hsl").toArray();
    // Each pair is an index in the hsl array and its new saturation: entry 4 goes from 0 to -3,
    // entry 5 from 0 to -48, entry 6 from -2 to -6. Hue and lum are kept, and the copy b must be
    // written back into the array.
    for (const auto& [bande, sat] : {std::pair{4, -3}, std::pair{5, -48}, std::pair{6, -6}}) {
        QJsonObject b = hsl[bande].toObject();
        b.insert("sat", sat);
        hsl[bande] = b;
    }
    edition.insert("hsl", hsl);
    // Zeroes three of the colour grading entries; "balance", "blending" and "global" are not
    // named, so they keep the Auto preset's values.
    const QJsonObject neutre{{"hue", 0}, {"lum", 0}, {"sat", 0}};
    changer("colorGrading", {{"shadows", neutre}, {"midtones", neutre}, {"highlights", neutre}});

    struct Cas {
        QString nom;
        QJsonObject params;
    };
    for (const Cas& c : {Cas{"Ardelune Auto", attendus}, Cas{"Ardelune Edit", edition}}) {
        const QJsonObject fichier = presetIntegre(c.nom);
        EXPECT_EQ(fichier.value("name").toString(), c.nom);
        EXPECT_EQ(fichier.value("group").toString(), "Looks");
        const QJsonObject params = fichier.value("params").toObject();
        // Comparing one member at a time makes a failure name the group that moved. This loop sees
        // only the expected members, so the comparison of the key lists after it is what catches a
        // member the file has in excess.
        for (const QString& cle : c.params.keys())
            EXPECT_EQ(params.value(cle), c.params.value(cle)) << c.nom.toStdString() << " " << cle.toStdString();
        EXPECT_EQ(params.keys(), c.params.keys()) << c.nom.toStdString();
        // Read as settings, the file gives the settings of its members.
        engine::DevelopParams lu;
        engine::DevelopParams attendu;
        ASSERT_TRUE(AutoEditWorker::presetAuto(c.nom, &lu));
        ASSERT_TRUE(engine::fromJson(QJsonDocument(c.params).toJson().toStdString(), &attendu, nullptr));
        // Both sides are written out by the same toJson, so the parsed preset and the parsed
        // expectation are compared in a single text covering all that toJson stores.
        EXPECT_EQ(engine::toJson(lu), engine::toJson(attendu)) << c.nom.toStdString();
    }
}

TEST_F(AutoEditWorkerTest, TheBuiltInEditPresetDiffersFromTheAutoOneOnlyWhereItShould) {
    engine::DevelopParams autoP;
    engine::DevelopParams edition;
    ASSERT_TRUE(AutoEditWorker::presetAuto("Ardelune Auto", &autoP));
    // Its former name finds it under the current one.
    ASSERT_TRUE(AutoEditWorker::presetAuto("Cinematic - Blue and Yellow - Grainy", &edition));
    // Starting from a copy of the Auto settings makes the list below exhaustive: any further
    // difference between the two presets that toJson writes fails the final comparison. Adding a
    // deliberate difference to the Edit preset means adding it here and in the test of the stored
    // members.
    engine::DevelopParams attendu = autoP;
    attendu.profilLookId.clear();
    attendu.blacks = -1;
    attendu.exposure = -0.01;
    attendu.highlights = 0;
    attendu.whites = 4;
    attendu.saturation = 4;
    attendu.vibrance = 16;
    attendu.master = {{0, 0}, {35, 28}, {62, 52}, {139, 147}, {218, 225}, {255, 255}};
    attendu.hsl[4].sat = -3;
    attendu.hsl[5].sat = -48;
    attendu.hsl[6].sat = -6;
    // Assigning {} puts the entry back to its default values, the counterpart of the zeroed JSON
    // objects in the previous test.
    attendu.colorGrading.shadows = {};
    attendu.colorGrading.midtones = {};
    attendu.colorGrading.highlights = {};
    EXPECT_EQ(engine::toJson(edition), engine::toJson(attendu));
}

TEST_F(AutoEditWorkerTest, TheWhiteBalanceFollowsItsModeWithoutReference) {
    const std::optional<ImageBuffer> image = charte();
    if (!image) GTEST_SKIP() << "colorchart.dng absent";
    // The expected white balance is worked out here independently: the chart is reduced to a 1024
    // base and its 16-bit samples are scaled so that 65535 becomes 1.0. The results are compared
    // as doubles, so the reduction and the scale both matter.
    const ImageBuffer base = engine::makeDragPreviewBase(*image, 1024);
    engine::ImageF32 f(base.width, base.height);
    for (std::size_t i = 0; i < base.pixels.size(); ++i) f.data[i] = float(base.pixels[i]) / 65535.0f;
    const engine::ops::WhiteBalanceSliders mesuree = engine::ops::autoWhiteBalance(f);
    // Without a found balance the mode 1 row of the table would be filled with numbers that mean
    // nothing.
    ASSERT_TRUE(mesuree.found);
    const std::optional<CouleurBoitier> couleur = lireCouleurBoitier(kCharte.string(), nullptr);
    ASSERT_TRUE(couleur);
    // Mode 2 turns a warmth in kelvins into a temperature setting, and that conversion depends on
    // the kelvins of the camera's own white. The anchor is therefore computed from the colour data
    // read out of the same DNG.
    const engine::wb::TemperatureAnchor ancre = engine::wb::anchorFromCameraWhite(
        couleur->matrice, couleur->balanceBoitier, couleur->balanceJour, couleur->marque, couleur->modele);
    ASSERT_TRUE(ancre.valid);

    struct Cas {
        int balance, chaleur;
        double temperature, tint;
    };
    // One row per behaviour. Mode 0 writes zeros, mode 1 the measured balance, mode 2 the
    // requested warmth with no tint, and mode 3 leaves what the photo already had. The second mode
    // 2 row shows that a warmth of 0 kelvins gives a temperature of 0.
    const Cas cas[] = {
        {0, 0, 0, 0},
        {1, 0, mesuree.temperature, mesuree.tint},
        {2, 600, autoedit::temperaturePourChaleur(600, ancre.kelvins), 0},
        {2, 0, 0, 0},
        {3, 0, 17, -6},
    };
    for (const Cas& c : cas) {
        ReglagesAuto reglages;
        reglages.balance = c.balance;
        reglages.chaleurKelvins = c.chaleur;
        engine::DevelopParams p;
        // The settings start at 17 and -6, not at zero, so that a zero found afterwards was really
        // written, and so that mode 3 can be seen to keep them.
        p.temperature = 17;
        p.tint = -6;
        autoedit::ResultatAuto r;
        ASSERT_TRUE(AutoEditWorker::autoSurApercu(*image, 200, reglages, &p, &r, q(kCharte))) << c.balance;
        EXPECT_TRUE(r.presetApplique) << c.balance;
        EXPECT_EQ(r.preset, "Ardelune Auto");
        EXPECT_DOUBLE_EQ(p.temperature, c.temperature) << c.balance;
        EXPECT_DOUBLE_EQ(p.tint, c.tint) << c.balance;
        EXPECT_EQ(p.vibrance, 40) << c.balance;
        // The preset applied here stores an exposure of 0, so the exposure in the settings is the
        // metered one, which the result must report unchanged.
        EXPECT_EQ(p.exposure, r.exposition);
    }
    // Were this conversion to give 0, the row with 600 kelvins could not be told from the row with
    // none.
    EXPECT_NE(autoedit::temperaturePourChaleur(600, ancre.kelvins), 0);

    // A JPEG carries no camera colour data: mode 2 is the as-shot balance.
    if (fs::exists(kJpeg)) {
        ReglagesAuto reglages;
        reglages.balance = 2;
        reglages.chaleurKelvins = 600;
        engine::DevelopParams p;
        // Starts at 9 so that the expected 0 proves the temperature was reset and not merely left
        // alone. The null result pointer also checks that the report is optional.
        p.temperature = 9;
        ASSERT_TRUE(AutoEditWorker::autoPourPhoto(q(kJpeg), 100, reglages, &p, nullptr));
        EXPECT_EQ(p.temperature, 0);
    }
}

// A well-exposed ColorChecker through the Auto preset and its look, as the
// develop view renders it: the look's settings are composed once, so neutral
// 5 keeps its lightness, the grey patches stay near neutral and each colour
// patch keeps its hue within today's bounds (mean CIEDE2000 9.2, mean hue
// shift 6.8 degrees, grey C* 7.2, neutral 5 at L* 50.8).
TEST_F(AutoEditWorkerTest, TheAutoPresetKeepsAWellExposedChartsColours) {
    using namespace testmire;
    const fs::path cheminReference = kDonnees / ".." / "data" / "colorchecker-24-lab-d50.csv";
    const auto reference = lireReferenceLab(cheminReference.string());
    if (!reference) GTEST_SKIP() << "reference table absent: " << cheminReference;
    if (dngSansApercu().empty()) GTEST_SKIP() << "make-dng or the Nikon photo absent";
    const std::string chemin = dngSansApercu().string();
    // The photo starts from the default settings for this file, and Auto works on top of them, so
    // the render below reflects both.
    engine::DevelopParams p = reglagesParDefaut(chemin);
    autoedit::ResultatAuto r;
    ASSERT_TRUE(AutoEditWorker::autoPourPhoto(q(dngSansApercu()), 100, ReglagesAuto{}, &p, &r));
    ASSERT_TRUE(r.presetApplique);
    ASSERT_EQ(p.profilLookId, "ardelune-rgb");
    std::string erreur;
    const auto rendu = rendreAvec(chemin, p, &erreur, true);
    ASSERT_TRUE(rendu) << erreur;
    const auto patches = mesurerPatches(*rendu, kMireNikonD3100);
    const auto labsRendus = labs(patches);
    // Lightness is judged on the render as it is, before any gain, so an exposure or tone shift
    // shows up here rather than in the colour figures.
    EXPECT_NEAR(labsRendus[kNeutre5].L, (*reference)[kNeutre5].L, 3.0);
    EXPECT_LE(chromaGrisMax(labsRendus, patches), 8.5);
    // For the colour differences the patches are first scaled by a gain taken from neutral 5 and
    // its reference lightness. A global brightness offset, already checked above, then does not
    // weigh on the mean.
    const Ecarts e = ecarts(*reference, labs(patches, gainPourL(patches[kNeutre5], (*reference)[kNeutre5].L)), patches);
    // The mean is only comparable with its limit if all patches were measured; a few dropped ones
    // could lower it.
    ASSERT_EQ(e.mesures, kPatches);
    // The limits sit a little above the figures noted over the test: 10.0 for a mean of 9.2, 8.5
    // for a grey chroma of 7.2 and 8.0 degrees for a mean hue shift of 6.8.
    EXPECT_LE(e.moyenne, 10.0);
    double somme = 0;
    // Only the 18 coloured patches count. The remaining six are greys, whose hue angle is
    // meaningless because a and b are close to zero.
    for (int i = 0; i < 18; ++i) {
        // std::remainder brings the angle difference into the range from -180 to 180 degrees. A
        // rendered hue of 179 degrees against a reference of -179 differs by 358 before wrapping
        // and by -2 after it, the real gap.
        const double ecart = std::remainder(std::atan2(labsRendus[i].b, labsRendus[i].a) -
                                                std::atan2((*reference)[i].b, (*reference)[i].a),
                                            2 * M_PI) * 180 / M_PI;
        EXPECT_LE(std::abs(ecart), 20.0) << kNomsPatches[i];
        somme += std::abs(ecart);
    }
    EXPECT_LE(somme / 18, 8.0);
}

TEST_F(AutoEditWorkerTest, AValidReferenceWinsOverThePresetAndTheBalanceMode) {
    const std::optional<ImageBuffer> image = charte();
    if (!image) GTEST_SKIP() << "colorchart.dng absent";
    engine::DevelopParams reglagesRef;
    reglagesRef.contrast = 33;
    reglagesRef.temperature = 21;
    reglagesRef.tint = 4;
    reglagesRef.exposure = 1.4;
    PhotoRecord photo;
    photo.id = 12;
    photo.file_path = SharedText(kCharte.string());
    photo.file_name = SharedText("colorchart.dng");
    photo.iso = 100;
    // The decoded image is handed over so the reference can be measured without decoding the file
    // again. A null pointer instead makes the function read the photo itself, which the last check
    // of this group relies on.
    const ReferenceAuto ref = AutoEditWorker::referenceDepuis(photo, reglagesRef, &*image);
    ASSERT_TRUE(ref.valide);
    EXPECT_EQ(ref.photoId, 12);
    EXPECT_EQ(ref.nomFichier, "colorchart.dng");
    EXPECT_EQ(ref.chemin, q(kCharte));
    // The reference keeps the settings as JSON text, and only after reglagesDeReference has
    // reduced them to what may pass from one photo to another.
    EXPECT_EQ(ref.reglages.toStdString(), engine::toJson(autoedit::reglagesDeReference(reglagesRef)));
    EXPECT_EQ(ref.exposition, 1.4);
    EXPECT_EQ(ref.temperature, 21);
    EXPECT_EQ(ref.medianeNeutre, AutoEditWorker::mesureNeutre(*image, 100).p50);
    // Decoding the photo itself measures the same.
    EXPECT_EQ(AutoEditWorker::referenceDepuis(photo, reglagesRef, nullptr).medianeNeutre, ref.medianeNeutre);

    // All four modes must give the reference's 21 and 4, including mode 3, which without a
    // reference would keep the photo's own -3. Vibrance at 0, where the Auto preset would set 40,
    // shows the preset is not mixed in.
    for (int balance = 0; balance <= 3; ++balance) {
        ReglagesAuto reglages;
        reglages.balance = balance;
        reglages.reference = ref;
        engine::DevelopParams p;
        p.temperature = -3;
        autoedit::ResultatAuto r;
        ASSERT_TRUE(AutoEditWorker::autoSurApercu(*image, 100, reglages, &p, &r, "/ailleurs/autre.dng"));
        EXPECT_TRUE(r.referenceUtilisee);
        EXPECT_FALSE(r.presetApplique);
        EXPECT_EQ(r.reference, "colorchart.dng");
        EXPECT_EQ(p.temperature, 21) << balance;
        EXPECT_EQ(p.tint, 4) << balance;
        EXPECT_EQ(p.contrast, 33) << balance;
        EXPECT_EQ(p.vibrance, 0) << balance;
    }
    // The reference photo itself, spelled with a "." and "..", keeps its
    // exposure; elsewhere the meter follows it by half a stop at most, and a
    // path differing in letter case is another photo.
    ReglagesAuto reglages;
    reglages.reference = ref;
    // Spells the same file the long way round, in the form raw/./../raw/colorchart.dng, so a plain
    // comparison of the path strings would take it for another photo.
    const fs::path detour = kCharte.parent_path() / "." / ".." / kCharte.parent_path().filename() / "colorchart.dng";
    const fs::path majuscules = kCharte.parent_path() / "COLORCHART.dng";
    struct Cas {
        fs::path chemin;
        bool meme;
    };
    for (const Cas& c : {Cas{detour, true}, Cas{majuscules, false}, Cas{"/ailleurs/colorchart.dng", false}}) {
        engine::DevelopParams p;
        ASSERT_TRUE(AutoEditWorker::autoSurApercu(*image, 100, reglages, &p, nullptr, q(c.chemin)));
        // The three calls pass the same pixels and settings, so the path alone decides. Comparing
        // the two booleans checks both ways: exactly 1.4 for the reference photo, anything else
        // for the others.
        EXPECT_EQ(p.exposure == 1.4, c.meme) << c.chemin << " " << p.exposure;
    }

    // Masks and heal spots stay with the photo: the reference passes on its
    // global groups only, never a catalogue's resource paths.
    engine::DevelopParams avecMasques = reglagesRef;
    // One default mask and one default heal spot are enough: what counts is that the lists are not
    // empty before and are empty after.
    avecMasques.masks.emplace_back();
    avecMasques.heals.emplace_back();
    const ReferenceAuto sansMasques = AutoEditWorker::referenceDepuis(photo, avecMasques, &*image);
    ASSERT_TRUE(sansMasques.valide);
    engine::DevelopParams relus;
    ASSERT_TRUE(engine::fromJson(sansMasques.reglages.toStdString(), &relus, nullptr));
    EXPECT_TRUE(relus.masks.empty());
    EXPECT_TRUE(relus.heals.empty());
    EXPECT_EQ(relus.contrast, 33);
    // Settings bound to their catalogue's resources give a reference bound to
    // none: the binding never leaves the photo.
    static const int temoin = 0;
    // The fake catalogue is an aliasing shared_ptr with an empty owner: it holds a non-null
    // address, owns nothing and deletes nothing. That address is really an int's, so it may be
    // compared with null but must not be read through.
    engine::DevelopParams liees = avecMasques;
    engine::lierRessourcesCatalogue(
        &liees, std::shared_ptr<const resources::CatalogResources>(
                    std::shared_ptr<const int>(), reinterpret_cast<const resources::CatalogResources*>(&temoin)),
        77, "/catalogue/originaux/liee.dng");
    // The binding has to be in place first, otherwise the checks that it was removed would pass
    // without proving anything.
    ASSERT_TRUE(liees.hasCatalogResources);
    const engine::DevelopParams global = autoedit::reglagesDeReference(liees);
    EXPECT_FALSE(global.hasCatalogResources);
    EXPECT_EQ(global.catalogResources, nullptr);
    EXPECT_EQ(global.resourcesPhotoId, -1);
    EXPECT_TRUE(global.resourcesOriginalPath.empty());
    const ReferenceAuto deLiees = AutoEditWorker::referenceDepuis(photo, liees, &*image);
    ASSERT_TRUE(deLiees.valide);
    // Both references come from the same settings and differ only in the binding, so identical
    // texts mean the binding left no trace. The search for "originaux", a folder in the bound
    // path, looks for the path itself.
    EXPECT_EQ(deLiees.reglages, sansMasques.reglages);
    EXPECT_FALSE(deLiees.reglages.contains("originaux"));
    EXPECT_FALSE(deLiees.versTons().reglages.hasCatalogResources);

    // A black photo measures no median: no reference.
    ImageBuffer noir = *image;
    std::fill(noir.pixels.begin(), noir.pixels.end(), uint16_t(0));
    EXPECT_FALSE(AutoEditWorker::referenceDepuis(photo, reglagesRef, &noir).valide);
}

TEST_F(AutoEditWorkerTest, FailuresLeaveTheSettingsAsTheyWere) {
    ReglagesAuto reglages;
    engine::DevelopParams p;
    p.exposure = 0.7;
    ImageBuffer vide;
    // An image with no pixels, a missing file and a null destination must each return false. The
    // marker exposure of 0.7 is checked after all of them, so a partial write by any one would
    // show.
    EXPECT_FALSE(AutoEditWorker::autoSurApercu(vide, 100, reglages, &p, nullptr, QString()));
    EXPECT_FALSE(AutoEditWorker::autoPourPhoto(q(dossier.path() / "absente.dng"), 100, reglages, &p, nullptr));
    EXPECT_FALSE(AutoEditWorker::autoPourPhoto(q(dossier.path() / "absente.dng"), 100, reglages, nullptr, nullptr));
    EXPECT_EQ(p.exposure, 0.7);
    EXPECT_FALSE(AutoEditWorker::mesureNeutre(vide, 100).valide);
    EXPECT_FALSE(AutoEditWorker::mesureNeutrePourPhoto(q(dossier.path() / "absente.dng"), 100).valide);
}

TEST_F(AutoEditWorkerTest, TheReasonAPhotoCannotBeMeasured) {
    // The whole sentence is compared, including the no-break space before the colon, so rewording
    // the message means changing it here too.
    EXPECT_EQ(AutoEditWorker::raisonMesureImpossible(q(dossier.path() / "absente.dng")),
              QString::fromUtf8("original introuvable et aucun aperçu dynamique de cette photo\u00a0: reconnectez le "
                                "disque ou le dossier des originaux"));
    if (!fs::exists(kJpeg)) GTEST_SKIP() << "test JPEG absent";
    // An empty string is the answer for a photo that can be measured; any other text is a reason
    // to show.
    EXPECT_EQ(AutoEditWorker::raisonMesureImpossible(q(kJpeg)), QString());
    QFile source(q(kJpeg));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray entier = source.readAll();
    // Cut within its headers, the photo cannot be read.
    for (const int taille : {0, 2, 300, 2000}) {
        // The lengths go from an empty file, through the two bytes of the JPEG start marker alone,
        // to cuts further along. Each one must give the same reason and a null preview.
        QFile coupe(q(dossier.path() / ("coupee" + std::to_string(taille) + ".jpg")));
        ASSERT_TRUE(coupe.open(QIODevice::WriteOnly));
        coupe.write(entier.left(taille));
        coupe.close();
        EXPECT_EQ(AutoEditWorker::raisonMesureImpossible(coupe.fileName()), "fichier illisible pour la mesure")
            << taille;
        EXPECT_TRUE(AutoEditWorker::previewForStats(coupe.fileName()).isNull()) << taille;
    }
    QFile coupe(q(dossier.path() / "coupee300.jpg"));
    // A FIFO under a photo's name is refused at once, never waited on.
    const std::string fifo = (dossier.path() / "tube.jpg").string();
    // Opening a FIFO for reading normally blocks until someone opens it for writing. No one does
    // here, so code that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AutoEditWorker::raisonMesureImpossible(QString::fromStdString(fifo)), "fichier illisible pour la mesure");
    EXPECT_TRUE(AutoEditWorker::rendFinalPourMesure(QString::fromStdString(fifo)).isNull());
    EXPECT_TRUE(AutoEditWorker::previewForStats(coupe.fileName()).isNull());
    // A null image gives statistics marked invalid, so a failed preview can be passed on to the
    // measure without a check in between.
    EXPECT_FALSE(AutoEditWorker::statsOf(QImage()).valid);
}

TEST_F(AutoEditWorkerTest, TheStatisticsPreviewFitsIn1024AndCallsTheReadHookOnce) {
    QImage grande(3000, 2000, QImage::Format_RGB888);
    for (int y = 0; y < grande.height(); ++y)
        for (int x = 0; x < grande.width(); ++x) grande.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString chemin = q(dossier.path() / "grande.jpg");
    ASSERT_TRUE(grande.save(chemin, "JPEG", 90));
    std::mutex verrou;
    QStringList lus;
    AutoEditWorker::definirAttenteAvantLecture([&](const QString& c) {
        const std::lock_guard<std::mutex> tenu(verrou);
        lus << c;
    });
    const QImage apercu = AutoEditWorker::previewForStats(chemin);
    // The longer side comes down from 3000 to 1024 and the other follows: 2000 * 1024 / 3000 is
    // 682.67, cut to 682 and not rounded to 683.
    EXPECT_EQ(apercu.size(), QSize(1024, 682));
    EXPECT_EQ(lus, QStringList{chemin});
    EXPECT_TRUE(AutoEditWorker::statsOf(apercu).valid);

    // A small picture is kept as it is.
    const QString petite = q(dossier.path() / "petite.png");
    // 1024 is exactly the limit, the edge case where no reduction may happen.
    ASSERT_TRUE(grande.copy(0, 0, 1024, 800).save(petite));
    EXPECT_EQ(AutoEditWorker::previewForStats(petite).size(), QSize(1024, 800));
    EXPECT_TRUE(AutoEditWorker::previewForStats(q(dossier.path() / "absente.jpg")).isNull());

    // The learned style with no stage reads nothing.
    lus.clear();
    // The hook is still installed, so it witnesses any read of the photo. With a default profile
    // the call must return false before it gets that far, leaving the list empty.
    autoedit::StyleProfile profil;
    engine::DevelopParams p;
    EXPECT_FALSE(AutoEditWorker::modeAutoPourPhoto(chemin, 100, 50, profil, &p, nullptr));
    EXPECT_TRUE(lus.isEmpty());
}

// FNV-1a of bytes, added to h.
uint64_t fnv(uint64_t h, const void* donnees, std::size_t n) {
    // The bytes are read as unsigned: a signed 0x80 would be sign-extended before the XOR and flip
    // the upper bits of h. Since h comes in and goes out, calls can be chained over separate
    // pieces; the multiplication wraps modulo 2^64.
    const auto* o = static_cast<const unsigned char*>(donnees);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ o[i]) * 0x100000001b3ull;
    return h;
}

// Every field of the statistics, the cells included, bit for bit.
uint64_t empreinteStats(const autoedit::ImageStats& s) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Hashes the raw bytes of one value, so its type counts: a double adds 8 bytes and a float 4.
    // Pass it plain numbers only. A whole struct could bring in padding bytes with no fixed
    // content, which is why the cells are fed field by field.
    const auto ajouter = [&](const auto& v) { h = fnv(h, &v, sizeof v); };
    for (const double v : s.logLumaPercentiles) ajouter(v);
    for (const double v : {s.meanSaturation, s.logRedBlue, s.logGreenMagenta, s.blackFraction, s.whiteFraction})
        ajouter(v);
    for (const double v : s.quadrantLogRedBlue) ajouter(v);
    for (const double v : {s.castLogRG, s.castLogBG, s.castDensity, s.castCoherence}) ajouter(v);
    for (const autoedit::StatsCell& c : s.cells)
        for (const float v : {c.luma, c.linR, c.linG, c.linB}) ajouter(v);
    // The counts go in a second pass over the cells, after all their colours. The order is part of
    // the print: merging the two loops would change every recorded value.
    for (const autoedit::StatsCell& c : s.cells) ajouter(c.count);
    // Packs the two flags into one byte, 1 for hasCast and 2 for valid, so a valid image with a
    // cast adds 3.
    const uint8_t drapeaux = uint8_t((s.hasCast ? 1 : 0) | (s.valid ? 2 : 0));
    ajouter(drapeaux);
    return h;
}

TEST_F(AutoEditWorkerTest, TheStatisticsOfRealPreviewsKeepTheirBits) {
    // The previews of four camera JPEGs and their statistics, pinned: the
    // Auto settings follow every bit of them. The preview's own print tells a
    // decoder's change from the measure's.
    struct Cas {
        const char* photo;
        uint64_t apercu, stats;
    };
    const Cas cas[] = {
        {"Canon_EOS5D-MIII__K6A7944.JPG", 0x2a5312713e1dbf1ull, 0xc14730f5d67388d7ull},
        {"Nikon_D90_DSC_0010.JPG", 0x17a2af6764bbd39dull, 0xeb3fda6eb1df2a4aull},
        {"Olympus_C-5050_PB180005.JPG", 0xad4ecc7c3c3b780bull, 0xcf3e0d434960a12dull},
        {"Pentax_xist_DL_IMGP6675.JPG", 0xd7e0cb9ae505123aull, 0x4f115fe88ae3f439ull},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.photo);
        const fs::path photo = kDonnees / "jpeg" / c.photo;
        if (!fs::exists(photo)) GTEST_SKIP() << "test photo absent: " << photo;
        const QImage apercu = AutoEditWorker::previewForStats(q(photo)).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(std::max(apercu.width(), apercu.height()), 1024);
        uint64_t h = 0xcbf29ce484222325ull;
        // Only the width * 3 bytes of pixels are hashed in each row. QImage pads rows to a
        // multiple of 4 bytes: a width of 682 uses 2046 bytes of 2048, and the last two have no
        // defined value.
        for (int y = 0; y < apercu.height(); ++y) h = fnv(h, apercu.constScanLine(y), std::size_t(apercu.width()) * 3);
        // Different pixels would give different statistics anyway, so the second comparison is
        // left out and the failure points at the preview alone.
        if (h != c.apercu) {
            ADD_FAILURE() << "the preview itself changed: " << std::hex << "0x" << h;
            continue;
        }
        const autoedit::ImageStats s = AutoEditWorker::statsOf(apercu);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(empreinteStats(s), c.stats) << std::hex << "0x" << empreinteStats(s);
        // The same pixels with rows 16 bytes further apart measure the same.
        const std::size_t ligne = std::size_t(apercu.width()) * 3, pas = ligne + 16;
        // The gaps between rows are filled with a non-zero byte, so a measure that ran over them,
        // or assumed the usual row length, would get another result.
        std::vector<uchar> espace(pas * std::size_t(apercu.height()), 0xa5);
        for (int y = 0; y < apercu.height(); ++y)
            std::memcpy(espace.data() + std::size_t(y) * pas, apercu.constScanLine(y), ligne);
        // This QImage constructor does not copy: it looks straight into the vector, which must
        // outlive it. Declared earlier in the same scope, the vector is destroyed after the image.
        const QImage espacee(espace.data(), apercu.width(), apercu.height(), qsizetype(pas), QImage::Format_RGB888);
        EXPECT_EQ(empreinteStats(AutoEditWorker::statsOf(espacee)), c.stats);
    }
}

TEST_F(AutoEditWorkerTest, ARawWithoutPreviewGivesItsNeutralRenderOfBlockMeans) {
    if (dngSansApercu().empty()) GTEST_SKIP() << "make-dng absent";
    const std::string chemin = dngSansApercu().string();
    // The test only means something if the DNG really has no embedded preview; with one,
    // previewForStats could use it instead of rendering.
    ASSERT_TRUE(embeddedPreviewToImageRgb(chemin).isNull());
    const std::optional<ImageBuffer> image =
        loadLinearForDevelop(chemin, true, nullptr, DecodeOptions::Auto, false, nullptr);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 3000);
    ASSERT_EQ(image->height, 2000);
    // The reduction by 3 written out here, sample by sample.
    ImageBuffer reduite;
    // The factor is 3 because halving would leave 1500 columns, above the 1024 limit. 3000 / 3 is
    // 1000 and 2000 / 3 is 666, so the last two rows of the image take no part.
    reduite.width = 1000;
    reduite.height = 666;
    reduite.colorState = image->colorState;
    reduite.pixels.resize(1000u * 666u * 3u);
    for (int y = 0; y < 666; ++y)
        for (int x = 0; x < 1000; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned somme = 0;
                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = 0; dx < 3; ++dx)
                        somme += image->pixels[(std::size_t(y * 3 + dy) * 3000 + std::size_t(x * 3 + dx)) * 3 + c];
                // The mean is cut, not rounded: a sum of 17 gives 1. Nine samples of 65535 add up
                // to 589815, far within an unsigned. The preview is compared byte for byte, so the
                // division has to stay as it is.
                reduite.pixels[(std::size_t(y) * 1000 + std::size_t(x)) * 3 + c] = uint16_t(somme / 9);
            }
    engine::DevelopParams neutre;
    neutre.renderVersion = 6;
    const engine::RenderOutput rendu =
        engine::render(reduite, neutre, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_EQ(rendu.width, 1000);
    ASSERT_EQ(rendu.height, 666);

    int appels = 0;
    AutoEditWorker::definirAttenteAvantLecture([&](const QString&) { ++appels; });
    const QImage apercu =
        AutoEditWorker::previewForStats(QString::fromStdString(chemin)).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(appels, 1);
    ASSERT_EQ(apercu.size(), QSize(1000, 666));
    // A row is 1000 pixels of 3 bytes. Rows are compared one by one because the render's buffer is
    // packed while a QImage sets its own row length. ASSERT stops at the first row that differs.
    for (int y = 0; y < 666; ++y)
        ASSERT_EQ(std::memcmp(apercu.constScanLine(y), rendu.rgb.data() + std::size_t(y) * 3000, 3000), 0) << y;

    // The learned base of the photo: its exposure and white balance only.
    engine::DevelopParams base;
    base.contrast = 21;
    autoedit::Suggestion s;
    ASSERT_TRUE(AutoEditWorker::baseForPhoto(QString::fromStdString(chemin), 100, 50, autoedit::factoryProfile(),
                                             &base, &s));
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(base.exposure, s.exposure);
}

TEST_F(AutoEditWorkerTest, TheLearnedBaseOnlyProfileIsTheBase) {
    if (!fs::exists(kJpeg)) GTEST_SKIP() << "test JPEG absent";
    // Turns the factory profile into a learned one limited to its base. The stage is raised to at
    // least 1 because a profile without a stage makes modeAutoPourPhoto return false.
    autoedit::StyleProfile profil = autoedit::factoryProfile();
    profil.usine = false;
    profil.baseSeule = true;
    if (profil.palier == 0) profil.palier = 1;
    engine::DevelopParams a;
    engine::DevelopParams b;
    autoedit::Suggestion sa;
    autoedit::Suggestion sb;
    const bool okA = AutoEditWorker::modeAutoPourPhoto(q(kJpeg), 200, 35, profil, &a, &sa);
    const bool okB = AutoEditWorker::baseForPhoto(q(kJpeg), 200, 35, profil, &b, &sb);
    // Checked before the two results are compared, since two failures would leave both settings at
    // their defaults and look like agreement.
    ASSERT_TRUE(okA);
    EXPECT_EQ(okA, okB);
    EXPECT_EQ(engine::toJson(a), engine::toJson(b));
    EXPECT_EQ(sa.exposure, sb.exposure);
    // The photo and the profile are the ones that just succeeded, so the null settings pointer is
    // the only reason left to refuse.
    EXPECT_FALSE(AutoEditWorker::baseForPhoto(q(kJpeg), 200, 35, profil, nullptr, nullptr));
}

TEST_F(AutoEditWorkerTest, AFinishedRenderInDisplayP3IsMeasuredInSrgb) {
    QImage p3(1600, 800, QImage::Format_RGBX64);
    // The fill comes before the colour space is set, and setColorSpace only labels the pixels
    // without converting them. The stored values 0.9, 0.2 and 0.1 are thus Display P3 values.
    p3.fill(QColor::fromRgbF(0.9f, 0.2f, 0.1f));
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString tiff = q(dossier.path() / "rendu.tif");
    ASSERT_TRUE(p3.save(tiff, "TIFF"));
    // Makes sure the colour space survived the trip through the TIFF file. If it had been lost,
    // there would be nothing to convert and the checks below would not test the conversion.
    ASSERT_TRUE(QImageReader(tiff).read().colorSpace() == QColorSpace(QColorSpace::DisplayP3));
    int appels = 0;
    AutoEditWorker::definirAttenteAvantLecture([&](const QString&) { ++appels; });
    const QImage lue = AutoEditWorker::rendFinalPourMesure(tiff);
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(lue.size(), QSize(1024, 512));
    EXPECT_TRUE(lue.colorSpace() == QColorSpace(QColorSpace::SRgb));
    // Display P3's red lies outside sRGB: its red stays full, green drops.
    const QColor c = lue.pixelColor(10, 10);
    // If the pixels had merely been relabelled as sRGB, red and green would have stayed at about
    // 0.9 and 0.2.
    EXPECT_GT(c.redF(), 0.9);
    EXPECT_LT(c.greenF(), 0.2);

    // A picture with no colour space and already under the size limit: it must come back at its
    // own size and not in the 16-bit format of the wide-gamut case.
    QImage sans(200, 100, QImage::Format_RGB888);
    sans.fill(Qt::gray);
    const QString png = q(dossier.path() / "sans.png");
    ASSERT_TRUE(sans.save(png));
    const QImage telle = AutoEditWorker::rendFinalPourMesure(png);
    EXPECT_EQ(telle.size(), QSize(200, 100));
    EXPECT_NE(telle.format(), QImage::Format_RGBX64);
    EXPECT_TRUE(AutoEditWorker::rendFinalPourMesure(q(dossier.path() / "absente.png")).isNull());
}

// A plain TEST, without the fixture: the message depends on four counts only and needs neither the
// temporary folder nor the preset store.
TEST(MessageApprentissage, CountsDuplicatesAndTheProfileStage) {
    struct Cas {
        int analysees, total, illisibles, distinctes;
        const char* texte;
    };
    // Duplicates are analysed minus distinct, 14 - 11 = 3 in the first row, and the influence
    // counts distinct references. The profile is complete at 12 distinct ones, as in the third
    // row. With nothing unreadable the short form is used, and the last row covers the singulars.
    const Cas cas[] = {
        {14, 16, 2, 11,
         "14 références analysées sur 16 (2 illisibles), dont 3 en double comptées une fois\u00a0: profil partiel, "
         "influence 11 / 12."},
        {5, 5, 0, 5, "5 références\u00a0: profil partiel, influence 5 / 12."},
        {13, 13, 0, 12, "13 références, dont 1 en double comptée une fois\u00a0: profil complet."},
        {1, 2, 1, 1, "1 référence analysée sur 2 (1 illisible)\u00a0: profil partiel, influence 1 / 12."},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(AutoEditWorker::messageApprentissage(c.analysees, c.total, c.illisibles, c.distinctes).toStdString(),
                  c.texte);
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

std::uint64_t fnv1a(const std::string& s) {
    // The prints recorded in the table below depend on this starting value and on the multiplier,
    // so neither can change, nor can fnv above take over with its own seed, without recording them
    // again.
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The settings and measurements the metered Auto gives real photos, recorded
// from the plain per-pixel implementation: faster paths must keep every bit.
TEST_F(AutoEditWorkerTest, TheAutoOfRealPhotosKeepsItsRecordedSettings) {
    // The table below keeps raw pointers into this optional and the next one, so both must stay
    // alive and unmoved until the loop ends.
    const std::optional<ImageBuffer> charteLineaire = charte();
    if (!charteLineaire || !fs::exists(kJpeg)) GTEST_SKIP() << "photos de test absentes";
    const std::optional<ImageBuffer> jpeg =
        loadLinearForDevelop(kJpeg.string(), true, nullptr, DecodeOptions::Auto, false, nullptr);
    ASSERT_TRUE(jpeg);
    struct Cas {
        const ImageBuffer* image;
        int balance;
        const char* preset;
        double iso;
        double exposition, ombres, hautesLumieres, temperature, tint;
        double neutreP50, neutreP99, neutreEcretee, finaleP25, finaleEcretee;
        std::uint64_t empreinte;  // FNV-1a of the settings' JSON
    };
    // The numbers are written with enough digits to read back as the same doubles, and they are
    // compared without tolerance: 0.070000000000000007 is simply the double nearest 0.07. The
    // neutral measures are the same in all three chart rows, since neither the preset nor the
    // balance mode enters into them.
    const Cas cas[] = {
        {&*charteLineaire, 0, "Ardelune Auto", 100, 0.070000000000000007, 22.62756598240469, -3, 0, 0,
         0.28347996089931576, 0.5405669599217986, 1.7959555081955435e-05, 0.045943304007820138, 0,
         0xced0a037af7816baull},
        {&*charteLineaire, 1, "Ardelune Auto", 200, 0.070000000000000007, 22.62756598240469, -3, 6.7495228185129932,
         -100, 0.28347996089931576, 0.5405669599217986, 1.7959555081955435e-05, 0.045943304007820138, 0,
         0x63f41c9cc51f0fffull},
        {&*charteLineaire, 0, "nope", 100, 0.070000000000000007, 0, 0, 0, 0, 0.28347996089931576, 0.5405669599217986,
         1.7959555081955435e-05, 0.10263929618768329, 1.5964048961738166e-05, 0x6812abccd3a1a5e8ull},
        {&*jpeg, 0, "Ardelune Auto", 100, 0.059999999999999998, 22.55425219941349, -3, 0, 0, 0.28543499511241449,
         0.58455522971652008, 0, 0.045943304007820138, 0, 0x116c47a2cc16f2c7ull},
        {&*jpeg, 1, "nope", 400, 0.059999999999999998, 0, 0, -145.88354060381815, -21.889305665620736,
         0.28543499511241449, 0.58455522971652008, 0, 0.10263929618768329, 0, 0x7f3eb34e4d312372ull},
    };
    for (const Cas& c : cas) {
        ReglagesAuto reglages;
        reglages.balance = c.balance;
        // The unknown name "nope" is not an error: the call still succeeds and meters the
        // exposure, but with no preset the shadows and highlights stay at 0. With the Auto preset
        // the shadows end near 22.6, above its stored 14, while the highlights keep its -3.
        reglages.preset = QString::fromUtf8(c.preset);
        engine::DevelopParams p;
        autoedit::ResultatAuto r;
        // No path is given: balance modes 0 and 1 work from the pixels alone, so the result cannot
        // depend on the file's camera data.
        ASSERT_TRUE(AutoEditWorker::autoSurApercu(*c.image, c.iso, reglages, &p, &r, QString()));
        const std::string nom = std::string(c.preset) + " balance " + std::to_string(c.balance);
        EXPECT_EQ(p.exposure, c.exposition) << nom;
        EXPECT_EQ(r.exposition, c.exposition) << nom;
        EXPECT_EQ(p.shadows, c.ombres) << nom;
        EXPECT_EQ(p.highlights, c.hautesLumieres) << nom;
        EXPECT_EQ(p.temperature, c.temperature) << nom;
        EXPECT_EQ(p.tint, c.tint) << nom;
        EXPECT_EQ(r.mesureNeutre.p50, c.neutreP50) << nom;
        EXPECT_EQ(r.mesureNeutre.p99, c.neutreP99) << nom;
        EXPECT_EQ(r.mesureNeutre.partEcretee, c.neutreEcretee) << nom;
        EXPECT_EQ(r.mesureFinale.p25, c.finaleP25) << nom;
        EXPECT_EQ(r.mesureFinale.partEcretee, c.finaleEcretee) << nom;
        // The fields above are checked one by one so that a failure names what moved. This print
        // of the whole JSON then covers the settings they do not mention, and on failure the text
        // is shown for comparison.
        EXPECT_EQ(fnv1a(engine::toJson(p)), c.empreinte) << nom << " " << engine::toJson(p);
    }
}

}  // namespace
}  // namespace vantorel

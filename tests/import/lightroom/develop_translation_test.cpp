/*
 * Checks how Lightroom develop settings, given as Lua text or as an XMP packet, become
 * DevelopParams plus lists of the lines mapped, approximated and ignored. The tests feed small
 * tables to translateDevelopSettings or packets to translateCameraRawXmp, then compare the
 * parameters and the exact French notes, so rewording a note breaks them. Two pieces of
 * process-wide state are changed and put back afterwards: the installed mask reader and the C
 * locale. Tests that need the real catalogue, the sidecar or a comma locale skip when it is
 * absent.
 */
#include "import/lightroom/develop_translation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/lua_table.h"
#include "import/lightroom/photo_context.h"
#include "presets/camera_raw_tree.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

using Liste = std::vector<std::string>;

// Compares whole lines, so a note counts as present only when its text matches to the last
// character. Checks on a family of notes use a prefix search instead.
bool dtTestContient(const Liste& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

// Writes the lists to the test log and asserts nothing. The error appears in parentheses only when
// there is one.
void dtTestMontrer(const std::string& titre, const DevelopTranslation& t) {
    std::cout << titre << " : ok " << t.ok << (t.error.empty() ? "" : " (" + t.error + ")") << "\n";
    // The pairs hold pointers, so the three lists are walked without being copied.
    for (const auto& [nom, liste] : {std::pair{"  fidèle", &t.mapped}, std::pair{"  approché", &t.approximated},
                                     std::pair{"  ignoré", &t.ignored}})
        for (const std::string& l : *liste) std::cout << nom << " : " << l << "\n";
}

// Only the orientation varies. The ratio and the photo flag stay fixed, so that a difference
// between two contexts comes from the orientation alone.
presets::PhotoContext dtTestContexte(int orientation) {
    presets::PhotoContext c;
    c.orientation = orientation;
    c.aspectRatio = 1.5;
    c.forPhoto = true;
    return c;
}

// The orientation the mask translation was handed, through a stand-in.
int gDtOrientationMasques = -1;
// Has the signature that installerLectureMasquesLightroom expects. It returns no masks: the
// orientation test looks only at the argument it received.
MasquesLightroom dtTestMasques(const ConteneursMasques&, double, bool, int orientation) {
    gDtOrientationMasques = orientation;
    return {};
}

// Each row pairs Lightroom's orientation with the file's and expects only the difference as
// geometry. For 8 on 6, three quarter turns against one leave two; for 1 on 8, none against three
// wraps round to one. An unknown value (9 from Lightroom, or a file at 0) turns nothing and leaves
// an approximated note, while 0 or -1 from Lightroom leaves no note at all.
TEST(DevelopTranslation, OrientationReconciliation) {
    const std::string lua =
        "s = { Exposure2012 = 0.5, HasCrop = true, CropLeft = 0.1, CropRight = 0.7, CropTop = 0, CropBottom = 1, "
        "GradientBasedCorrections = { { What = 'Correction' } } }";
    // A negative gauche means the crop is not compared in that row. Where it is, 0.1 to 0.7
    // becomes 1 - 0.7 = 0.3 to 1 - 0.1 = 0.9 under a half turn or a mirror. The row 3 on 3 shows
    // that the crop follows the file's own half turn even when no quarter turn is left to apply.
    // The last column repeats the file's orientation in every row.
    const struct {
        int lightroom, fichier;
        int tours;
        bool miroir;
        double gauche, droite;
        const char* note;  // null: none
        bool approchee;
        int orientationMasques;
    } cas[] = {
        {6, 1, 1, false, -1, -1, "Orientation (rotation de Lightroom reprise)", false, 1},
        {8, 6, 2, false, -1, -1, "Orientation (rotation de Lightroom reprise)", false, 6},
        {1, 8, 1, false, -1, -1, "Orientation (rotation de Lightroom reprise)", false, 8},
        {3, 3, 0, false, 0.3, 0.9, "Orientation (celle du fichier)", false, 3},
        {2, 1, 0, true, 0.3, 0.9, "Orientation (miroir de Lightroom repris)", false, 1},
        {1, 2, 0, true, -1, -1, "Orientation (miroir de Lightroom repris)", false, 2},
        {5, 1, 1, true, -1, -1, "Orientation (miroir de Lightroom repris)", false, 1},
        {9, 1, 0, false, 0.1, 0.7, "Orientation (orientation inconnue, non reprise)", true, 1},
        {6, 0, 0, false, -1, -1, "Orientation (orientation inconnue, non reprise)", true, 0},
        {0, 6, 0, false, -1, -1, nullptr, false, 6},
        {-1, 1, 0, false, 0.1, 0.7, nullptr, false, 1},
    };
    // The call returns the reader that was installed before, which has to be kept to put it back
    // after the loop.
    const LectureMasquesLightroom avant = installerLectureMasquesLightroom(&dtTestMasques);
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.lightroom) + " sur " + std::to_string(c.fichier));
        const presets::PhotoContext contexte = dtTestContexte(c.fichier);
        // Reset before each row, so that a value left by the previous row cannot pass for a call
        // made in this one. No row has a file orientation of -1.
        gDtOrientationMasques = -1;
        const DevelopTranslation t = translateDevelopSettings(lua, &contexte, nullptr, c.lightroom);
        ASSERT_TRUE(t.ok) << t.error;
        // The exposure must come through whatever becomes of the orientation, even an unknown one.
        EXPECT_EQ(t.params.exposure, 0.5);
        EXPECT_EQ(t.params.geometry.quarterTurns, c.tours);
        EXPECT_EQ(t.params.geometry.flipH, c.miroir);
        // The masks get the file's orientation, not Lightroom's: for 8 on 6 the reader is handed
        // 6.
        EXPECT_EQ(gDtOrientationMasques, c.orientationMasques);
        if (c.gauche >= 0) {
            EXPECT_NEAR(t.params.geometry.cropLeft, c.gauche, 1e-12);
            EXPECT_NEAR(t.params.geometry.cropRight, c.droite, 1e-12);
        }
        const std::string attendue = c.note ? c.note : "";
        // The note belongs to exactly one list: approximated when the orientation could not be
        // taken over, mapped otherwise.
        const Liste& liste = c.approchee ? t.approximated : t.mapped;
        if (c.note) {
            // The orientation line is added last, after those of the settings themselves, hence
            // back().
            EXPECT_EQ(liste.back(), attendue);
            EXPECT_FALSE(dtTestContient(c.approchee ? t.mapped : t.approximated, attendue));
        } else {
            // rfind with position 0 matches only at the start of the string, so this refuses any
            // line that begins with Orientation, whatever its wording.
            for (const Liste* l : {&t.mapped, &t.approximated})
                for (const std::string& s : *l) EXPECT_EQ(s.rfind("Orientation", 0), std::string::npos) << s;
        }
    }
    installerLectureMasquesLightroom(avant);

    // Without a context Lightroom's orientation changes nothing.
    const DevelopTranslation sans = translateDevelopSettings(lua, nullptr, nullptr, 6);
    // The context carries the file's orientation. With a null one there is nothing to compare
    // Lightroom's 6 with, so the text is still translated but not turned.
    ASSERT_TRUE(sans.ok);
    EXPECT_EQ(sans.params.geometry.quarterTurns, 0);
    EXPECT_FALSE(dtTestContient(sans.mapped, "Orientation (rotation de Lightroom reprise)"));
}

// The mirror turns the crop and the straightening with the image.
TEST(DevelopTranslation, MirrorTurnsTheCropAndAngle) {
    const presets::PhotoContext contexte = dtTestContexte(1);
    const std::string lua = "s = { HasCrop = true, CropLeft = 0.2, CropRight = 0.6, CropTop = 0.1, CropBottom = 0.5, "
                            "CropAngle = 3 }";
    // The same table at orientation 1 serves as the reference: the mirrored result is compared
    // with it, not only with fixed numbers.
    const DevelopTranslation droit = translateDevelopSettings(lua, &contexte, nullptr, 1);
    const DevelopTranslation t = translateDevelopSettings(lua, &contexte, nullptr, 2);
    ASSERT_TRUE(t.ok && droit.ok) << t.error;
    dtTestMontrer("miroir", t);
    EXPECT_FALSE(droit.params.geometry.flipH);
    EXPECT_TRUE(t.params.geometry.flipH);
    // Left and right swap roles: 1 - 0.6 = 0.4 and 1 - 0.2 = 0.8. Top and bottom stay as they are,
    // and the angle changes sign.
    EXPECT_NEAR(t.params.geometry.cropLeft, 0.4, 1e-12);
    EXPECT_NEAR(t.params.geometry.cropRight, 0.8, 1e-12);
    EXPECT_EQ(t.params.geometry.cropTop, droit.params.geometry.cropTop);
    EXPECT_EQ(t.params.geometry.cropBottom, droit.params.geometry.cropBottom);
    EXPECT_EQ(droit.params.geometry.angleDeg, 3);
    EXPECT_EQ(t.params.geometry.angleDeg, -3);
    // A mirror and a quarter turn (Lightroom 7 on a file at 1): turned, then mirrored.
    const DevelopTranslation sept = translateDevelopSettings(lua, &contexte, nullptr, 7);
    ASSERT_TRUE(sept.ok);
    EXPECT_EQ(sept.params.geometry.quarterTurns, 3);
    EXPECT_TRUE(sept.params.geometry.flipH);
    // Three quarter turns give (0.1, 0.4, 0.5, 0.8), the mirror (0.5, 0.4, 0.9, 0.8).
    EXPECT_NEAR(sept.params.geometry.cropLeft, 0.5, 1e-12);
    EXPECT_NEAR(sept.params.geometry.cropTop, 0.4, 1e-12);
    EXPECT_NEAR(sept.params.geometry.cropRight, 0.9, 1e-12);
    EXPECT_NEAR(sept.params.geometry.cropBottom, 0.8, 1e-12);
    // The quarter turns leave the straightening angle alone; only the mirror negates it, so the
    // result is the same -3 as for orientation 2.
    EXPECT_EQ(sept.params.geometry.angleDeg, -3);
}

// Separates three outcomes: an empty table succeeds with default parameters, broken Lua fails with
// a parse error, and a table without usable keys fails in the converter. Both failures leave the
// parameters at their defaults.
TEST(DevelopTranslation, EmptyUnreadableAndRefusedTables) {
    DevelopTranslation t = translateDevelopSettings("s = {}", nullptr, nullptr, 0);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.params, engine::DevelopParams{});
    EXPECT_TRUE(t.mapped.empty() && t.approximated.empty() && t.ignored.empty());
    // A nil value, an empty table and an entry without a key carry no setting, so they are dropped
    // without an ignored line.
    t = translateDevelopSettings("s = { Nothing = nil, Empty = {}, 4 }", nullptr, nullptr, 0);
    EXPECT_TRUE(t.ok);
    EXPECT_TRUE(t.ignored.empty());

    t = translateDevelopSettings("s = { Exposure2012 = ", nullptr, nullptr, 0);
    EXPECT_FALSE(t.ok);
    // The position is the offset where reading stopped: the text has 21 characters, so 21 is its
    // end, where a value was still expected.
    EXPECT_EQ(t.error, "table Lua illisible : valeur attendue (position 21)");
    EXPECT_EQ(t.params, engine::DevelopParams{});

    // Settings that the converter refuses are not a translation into the
    // defaults: the photo would be counted as developed.
    t = translateDevelopSettings("s = { ToneCurve = { 0, 0, 255, 255 }, Foo = { 1 } }", nullptr, nullptr, 6);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, "aucune cle Camera Raw (crs) trouvee dans le XMP");
    EXPECT_EQ(t.params, engine::DevelopParams{});
    // The ignored lines survive the failure, so a caller can still tell the user what was in the
    // table. The comparison also fixes their order.
    EXPECT_EQ(t.ignored, (Liste{"ToneCurve (courbe de l'ancien processus de rendu non reprise)",
                                "Foo (table non traduite)"}));
    EXPECT_TRUE(t.mapped.empty());

    // The notes of the Lua conversion follow the converter's own lines.
    t = translateDevelopSettings("s = { RetouchInfo = { 1 }, Exposure2012 = 1, Mystere = 3 }", nullptr, nullptr, 0);
    ASSERT_TRUE(t.ok);
    ASSERT_GE(t.ignored.size(), 2u);
    // RetouchInfo stands first in the table, yet its note comes last.
    EXPECT_EQ(t.ignored.back(), "RetouchInfo (corrections locales ou retouches non reprises)");
    EXPECT_EQ(t.params.exposure, 1);
}

// The real catalogue's four develop texts, translated as an import would.
TEST(DevelopTranslation, RealCatalogueTexts) {
    if (!std::filesystem::exists(testlr::catalogueReel())) GTEST_SKIP() << "catalogue Lightroom absent";
    std::string erreur;
    auto r = LrcatReader::openImmutableCopy(testlr::catalogueReel().string(), &erreur);
    ASSERT_TRUE(r) << erreur;
    const std::vector<LrPhoto> photos = r->readPhotos();
    const auto reglages = r->readDevelopSettings();
    // Fatal, because the loop below uses at(), which throws for a photo without settings.
    ASSERT_EQ(reglages.size(), 4u);
    for (const LrPhoto& p : photos) {
        const presets::PhotoContext contexte = defaultPhotoContext(p);
        // Passing 0 as Lightroom's orientation keeps the orientation step out of these results.
        const DevelopTranslation t = translateDevelopSettings(reglages.at(p.id), &contexte, nullptr, 0);
        dtTestMontrer(p.fileName, t);
        ASSERT_TRUE(t.ok) << t.error;
        EXPECT_TRUE(dtTestContient(t.ignored, "ToneCurve (courbe de l'ancien processus de rendu non reprise)"));
        EXPECT_TRUE(dtTestContient(t.ignored, "ToneCurveRed (courbe de l'ancien processus de rendu non reprise)"));
        EXPECT_FALSE(t.mapped.empty());
        EXPECT_TRUE(t.masquesIA.empty());
    }
    const presets::PhotoContext contexte = defaultPhotoContext(photos[0]);
    const DevelopTranslation t = translateDevelopSettings(reglages.at(21), &contexte, nullptr, 0);
    EXPECT_EQ(t.params.exposure, 0);
    EXPECT_TRUE(dtTestContient(t.mapped, "Exposure2012"));
    // Compares the tail of the list as a block, so these notes must be the last four, in
    // alphabetical order of their keys and with nothing in between. It relies on the list holding
    // at least four lines.
    EXPECT_EQ(Liste(t.ignored.end() - 4, t.ignored.end()),
              (Liste{"ToneCurve (courbe de l'ancien processus de rendu non reprise)",
                     "ToneCurveBlue (courbe de l'ancien processus de rendu non reprise)",
                     "ToneCurveGreen (courbe de l'ancien processus de rendu non reprise)",
                     "ToneCurveRed (courbe de l'ancien processus de rendu non reprise)"}));
}

// The caller takes an empty result as a missing sidecar and skips.
std::string dtTestSidecar() {
    return testlr::lireOctets(std::filesystem::path(ARL_TESTDATA_DIR) / "sidecars" / "IMG_5910.xmp");
}

// Replaces the first occurrence only. A missing search text fails the test, because the packet
// would otherwise go on unchanged and the case would check something else than it says.
std::string dtTestRemplacer(std::string s, const std::string& de, const std::string& par) {
    const std::size_t p = s.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) s.replace(p, de.size(), par);
    return s;
}

// Walks the reasons for which a packet is refused, then translates the same packet with its
// AlreadyApplied flag turned off. The second row still has AlreadyApplied set but expects the
// HasSettings message, so HasSettings is looked at first. The value 0 counts as False there.
// Declaring the crs namespace gets a packet past the first check, but without any settings it then
// fails in the converter.
TEST(DevelopTranslation, CameraRawPacketGates) {
    const std::string xmp = dtTestSidecar();
    if (xmp.empty()) GTEST_SKIP() << "IMG_5910.xmp absent";
    const presets::PhotoContext contexte = dtTestContexte(1);
    const std::string nonApplique = dtTestRemplacer(xmp, "crs:AlreadyApplied=\"True\"", "crs:AlreadyApplied=\"False\"");
    const struct {
        std::string xmp, erreur;
    } refus[] = {
        {xmp, "réglages déjà appliqués aux pixels par Lightroom (fichier exporté)"},
        {dtTestRemplacer(xmp, "crs:HasSettings=\"True\"", "crs:HasSettings=\"False\""),
         "Lightroom n'y a enregistré aucun réglage (HasSettings)"},
        {dtTestRemplacer(nonApplique, "crs:HasSettings=\"True\"", "crs:HasSettings=\"0\""),
         "Lightroom n'y a enregistré aucun réglage (HasSettings)"},
        {"<x:xmpmeta/>", "aucun réglage Lightroom dans le XMP"},
        {"camera-raw-setting", "aucun réglage Lightroom dans le XMP"},  // 18 bytes
        {"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" a=\"camera raw settings\"/>", "aucun réglage Lightroom dans le XMP"},
        {testlr::lireOctets(std::filesystem::path(ARL_TESTDATA_DIR) / "sidecars" / "exiv2_BlueSquare.xmp"),
         "aucun réglage Lightroom dans le XMP"},
        {"<x xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"/>",
         "aucune cle Camera Raw (crs) trouvee dans le XMP"},
        {"<x xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Name2=\"a\"><crs:Name><rdf:Alt><rdf:li>"
         "N</rdf:li></rdf:Alt></crs:Name></x>",
         "aucun réglage Lightroom traduisible"},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.erreur);
        const DevelopTranslation t = translateCameraRawXmp(r.xmp, &contexte, nullptr);
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.error, r.erreur);
        EXPECT_EQ(t.params, engine::DevelopParams{});
        EXPECT_TRUE(t.mapped.empty() && t.approximated.empty());
        // A packet holding only names is read but yields nothing to apply. It is refused, yet what
        // was found is listed as ignored, unlike the earlier refusals, where no such line is
        // required.
        if (r.erreur == "aucun réglage Lightroom traduisible") {
            EXPECT_FALSE(t.ignored.empty());
        }
    }

    DevelopTranslation t = translateCameraRawXmp(nonApplique, &contexte, nullptr);
    dtTestMontrer("IMG_5910.xmp", t);
    ASSERT_TRUE(t.ok) << t.error;
    // The numbers come from the sidecar itself, so replacing that fixture means updating them.
    EXPECT_EQ(t.params.exposure, 0.12);
    EXPECT_EQ(t.params.highlights, -83);
    EXPECT_NEAR(t.params.geometry.cropTop, 0.231776, 1e-12);
    EXPECT_TRUE(dtTestContient(t.mapped, "Exposure2012"));
    for (const Liste* l : {&t.mapped, &t.approximated})
        for (const std::string& s : *l) EXPECT_EQ(s.rfind("tiff:Orientation", 0), std::string::npos) << s;

    // Gives the packet an orientation of its own. The same text is then read for a file at 6,
    // where nothing is left to turn, and for a file at 1, where one quarter turn is.
    const std::string oriente = dtTestRemplacer(nonApplique, "crs:Version=", "tiff:Orientation=\"6\" crs:Version=");
    const presets::PhotoContext six = dtTestContexte(6);
    t = translateCameraRawXmp(oriente, &six, nullptr);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.mapped.back(), "tiff:Orientation (celle du fichier)");
    t = translateCameraRawXmp(oriente, &contexte, nullptr);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.params.geometry.quarterTurns, 1);
    EXPECT_EQ(t.mapped.back(), "tiff:Orientation (rotation de Lightroom reprise)");
}

// Its exposure of 1 differs from the 0.5 set by the tests, which shows which of the two wins.
// Contrast and vibrance are not in the basic table, so they can only come from the look.
engine::DevelopParams dtTestLookVif() {
    engine::DevelopParams p;
    p.exposure = 1;
    p.contrast = 20;
    p.vibrance = 10;
    return p;
}

// A Lightroom profile is rendered by the look of the same name, but only at practically full
// strength, and settings present in the table win over those of the look. The look Autre comes
// first in the list, so taking the first entry instead of searching by name would fail.
TEST(DevelopTranslation, LookStep) {
    const std::vector<LookArdelune> looks{{"Autre", "Autre", engine::DevelopParams{}},
                                          {"Vivid", "Vif", dtTestLookVif()}};
    const auto traduire = [&](const std::string& look, const std::string& plus = "") {
        return translateDevelopSettings("s = { Exposure2012 = 0.5" + plus + ", Look = { " + look + " } }", nullptr,
                                        &looks, 0);
    };
    const std::string nonApplique = "Look/Name (profil Vivid non appliqué)";

    DevelopTranslation t = traduire("Name = 'Vivid', Amount = 1");
    dtTestMontrer("look", t);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.params.exposure, 0.5);  // set in Lightroom: it wins
    EXPECT_EQ(t.params.contrast, 20);
    EXPECT_EQ(t.params.vibrance, 10);
    EXPECT_FALSE(dtTestContient(t.approximated, nonApplique));
    EXPECT_EQ(t.mapped.back(), "Look/Name (profil Vivid rendu par le preset « Vif »)");

    // Without an Amount the profile counts as fully applied: vibrance 10 arrives, while the
    // contrast set in the table stays at -10.
    t = traduire("Name = 'Vivid'", ", Contrast2012 = -10");
    EXPECT_EQ(t.params.contrast, -10);
    EXPECT_EQ(t.params.vibrance, 10);

    // An amount may also be a string. 0.989 is still refused and 0.995 below is accepted, so the
    // limit lies between them.
    for (const char* partiel : {"Name = 'Vivid', Amount = 0.5", "Name = 'Vivid', Amount = '0.989'"}) {
        t = traduire(partiel);
        EXPECT_EQ(t.params.contrast, 0) << partiel;
        EXPECT_TRUE(dtTestContient(t.approximated, nonApplique)) << partiel;
    }
    t = traduire("Name = 'Vivid', Amount = 0.995");
    EXPECT_EQ(t.params.contrast, 20);

    t = traduire("Name = 'Inconnu', Amount = 1");
    EXPECT_EQ(t.params.contrast, 0);
    EXPECT_TRUE(dtTestContient(t.approximated, "Look/Name (profil Inconnu non appliqué)"));
    // With no list of looks, the profile is left unapplied and the translation goes on.
    t = translateDevelopSettings("s = { Exposure2012 = 0.5, Look = { Name = 'Vivid' } }", nullptr, nullptr, 0);
    EXPECT_EQ(t.params.contrast, 0);

    // Black and white profiles, with or without looks.
    const std::string bw = "Look/Parameters (profil Mono rendu en noir et blanc, table du profil non appliquée)";
    // A profile turns the photo black and white through ConvertToGrayscale, as true or 1, or
    // through a Saturation of exactly -100. It needs an Amount of at least 0.5 (0.4 is not
    // enough), and a missing Amount is accepted.
    const struct {
        std::string look;
        bool noirEtBlanc;
    } profils[] = {
        {"Name = 'Mono', Amount = 0.5, Parameters = { ConvertToGrayscale = true }", true},
        {"Name = 'Mono', Amount = 0.4, Parameters = { ConvertToGrayscale = true }", false},
        {"Name = 'Mono', Parameters = { Saturation = -100 }", true},
        {"Name = 'Mono', Parameters = { Saturation = -99 }", false},
        {"Name = 'Mono', Parameters = { ConvertToGrayscale = 1 }", true},
        {"Name = 'Mono', Parameters = { ConvertToGrayscale = false }", false},
    };
    for (const auto& p : profils) {
        SCOPED_TRACE(p.look);
        // The cast gives both list elements the same pointer type; a bare nullptr would stop the
        // loop's type from being deduced.
        for (const std::vector<LookArdelune>* l : {&looks, static_cast<const std::vector<LookArdelune>*>(nullptr)}) {
            t = translateDevelopSettings("s = { Look = { " + p.look + " } }", nullptr, l, 0);
            ASSERT_TRUE(t.ok);
            EXPECT_EQ(t.params.bwEnabled, p.noirEtBlanc);
            EXPECT_EQ(dtTestContient(t.approximated, bw), p.noirEtBlanc);
        }
    }
}

// Foreign numbers under a locale whose decimal mark is a comma, as a program
// has it once QCoreApplication took the locale from the environment.
class LightroomLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string at once, because a later setlocale call may overwrite the buffer
        // that the returned pointer refers to.
        avant_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "");
        // The environment's locale is tried first, and the French one only when its decimal mark
        // is not a comma.
        if (std::localeconv()->decimal_point[0] != ',') std::setlocale(LC_ALL, "fr_FR.UTF-8");
        if (std::localeconv()->decimal_point[0] != ',') {
            std::setlocale(LC_ALL, avant_.c_str());
            GTEST_SKIP() << "locale fr_FR.UTF-8 absente (scripts/setup la crée)";
        }
    }
    // Also runs after a skip in SetUp. The locale belongs to the whole process, so leaving it
    // changed would affect the tests that follow.
    void TearDown() override { std::setlocale(LC_ALL, avant_.c_str()); }
    std::string avant_;
};

TEST_F(LightroomLocale, NumbersReadWithAPoint) {
    // Proves that the comma locale is in force: atof stops at the point and returns 0. Without
    // this the test could pass without testing anything.
    EXPECT_EQ(std::atof("0.5"), 0);  // what the locale itself makes of them
    const std::vector<LookArdelune> looks{{"Vivid", "Vif", dtTestLookVif()}};
    DevelopTranslation t =
        translateDevelopSettings("s = { Exposure2012 = 0.5, Look = { Name = 'Vivid', Amount = 0.995 } }", nullptr, &looks, 0);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.params.exposure, 0.5);
    EXPECT_EQ(t.params.contrast, 20);  // the look applied: 0.995 is not read as 0
    // Read as 0, the Amount of 0.5 would fall below the black and white limit and the flag would
    // stay off.
    t = translateDevelopSettings(
        "s = { Look = { Name = 'Mono', Amount = 0.5, Parameters = { Saturation = -100.0 } } }", nullptr, nullptr, 0);
    EXPECT_TRUE(t.params.bwEnabled);
    LuaValue v;
    ASSERT_TRUE(parseLua("s = { a = 2.25 }", &v, nullptr));
    EXPECT_EQ(v.number("a", 0), 2.25);
    const presets::PhotoContext contexte = dtTestContexte(1);
    t = translateDevelopSettings(
        "s = { GradientBasedCorrections = { { What = 'Correction', CorrectionAmount = 0.5, LocalExposure2012 = 0.25, "
        "CorrectionMasks = { { What = 'Mask/Gradient', ZeroX = 0.25 } } } } }",
        &contexte, nullptr, 0);
    // The mask's numbers are fractions below 1, so a reader stopping at the point would turn them
    // into 0. Read properly, an amount of 0.5 gives opacity 50, a local exposure of 0.25 gives 1
    // (four times the value), and ZeroX passes unchanged.
    ASSERT_EQ(t.params.masks.size(), 1u);
    EXPECT_EQ(t.params.masks[0].opacity, 50);
    EXPECT_EQ(t.params.masks[0].adjust.exposure, 1);
    EXPECT_EQ(t.params.masks[0].components.at(0).x1, 0.25);
}

}  // namespace
}  // namespace vantorel::lrcat

// The foreign presets of ../shared/testdata converted whole: every file of
// presets/ and the Lightroom sidecar IMG_5910.xmp.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "engine/ops/camera/wb_anchors.h"
#include "presets/capture_one_style.h"
#include "presets/lrtemplate_preset.h"
#include "presets/xmp_preset.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

namespace fs = std::filesystem;
using Liste = std::vector<std::string>;

// With no preset, erreur holds the reason for the refusal.
struct ReelConversion {
    std::optional<LightroomPreset> preset;
    std::string erreur;
};

// The extension picks the parser, and the parser gets just the text, so a preset's name cannot
// come from its path. Whatever is neither .xmp nor .lrtemplate goes to the Capture One parser,
// which covers .costyle and .copreset.
ReelConversion reelConvertir(const fs::path& f) {
    const std::string texte = testsupport::lireTexte(f);
    const std::string ext = f.extension().string();
    ReelConversion r;
    if (ext == ".xmp") r.preset = parseLightroomXmp(texte, &r.erreur);
    else if (ext == ".lrtemplate") r.preset = parseLightroomLrtemplate(texte, &r.erreur);
    else r.preset = parseCaptureOneStyle(texte, &r.erreur);
    return r;
}

// Compares whole entries, with the reason in brackets: "ProcessVersion" alone does not find
// "ProcessVersion (...)".
bool reelContient(const Liste& l, const std::string& entree) {
    return std::find(l.begin(), l.end(), entree) != l.end();
}

struct ReelDonnees : ::testing::Test {
    void SetUp() override {
        // A skip in SetUp also skips the test body, so a checkout without the test data reports
        // skipped tests, not failures.
        if (!fs::exists(racine)) GTEST_SKIP() << "testdata absent: " << racine;
    }
    // A refusal is recorded as a failure and a default preset returned, so the caller's
    // comparisons go on without reading an empty optional.
    LightroomPreset convertir(const std::string& relatif) {
        const ReelConversion r = reelConvertir(racine / relatif);
        EXPECT_TRUE(r.preset) << relatif << " : " << r.erreur;
        return r.preset ? *r.preset : LightroomPreset{};
    }
    const fs::path racine = testsupport::donneesTest("");
};

// Name, group and the three report counts of each file; a refusal by its
// message.
TEST_F(ReelDonnees, EveryFileConverts) {
    // A line reads name | group | mapped / approximated / ignored. Most templates have no group,
    // which leaves two spaces between the bars, and the sidecar has neither name nor group. The
    // two .copreset files are refused, so their line is the error message itself.
    const std::map<std::string, std::string> attendu = {
        {"presets/costyle/Agfa Optima 100 II.costyle", "Agfa Optima 100 II | Capture One | 2 / 2 / 23"},
        {"presets/costyle/Agfa Scala 200 - -.costyle", "Agfa Scala 200 - - | Capture One | 1 / 2 / 33"},
        {"presets/costyle/Fuji Velvia 50.costyle", "Fuji Velvia 50 | Capture One | 2 / 2 / 22"},
        {"presets/costyle/Ilford HP5.costyle", "Ilford HP5 | Capture One | 1 / 2 / 34"},
        {"presets/costyle/Kodak Portra 400.costyle", "Kodak Portra 400 | Capture One | 2 / 2 / 23"},
        {"presets/costyle/Polaroid 665.costyle", "Polaroid 665 | Capture One | 1 / 2 / 36"},
        {"presets/costyle/xtrans4-DynamicRangePriorityStrong.copreset",
         "Aucun réglage de ce style n'a d'équivalent dans Ardelune (7 clés lues)."},
        {"presets/costyle/xtrans4-HighlightMinusTwo.copreset",
         "Aucun réglage de ce style n'a d'équivalent dans Ardelune (7 clés lues)."},
        {"presets/lrtemplate/ASLR-Z Nikon 35mm f-1.8.lrtemplate", "ASLR-Z Nikon 35mm f/1.8 |  | 16 / 2 / 11"},
        {"presets/lrtemplate/Caotun 1.lrtemplate", "Caotun 1 |  | 53 / 2 / 8"},
        {"presets/lrtemplate/Dark Vignette 1.lrtemplate", "Dark Vignette 1 |  | 5 / 2 / 2"},
        {"presets/lrtemplate/Lens Correction Plus.lrtemplate", "Lens Correction Plus |  | 21 / 7 / 8"},
        {"presets/lrtemplate/Noise Reduction 1.lrtemplate", "Noise Reduction 1 |  | 5 / 5 / 2"},
        {"presets/lrtemplate/Ossington 2.lrtemplate", "Ossington 2 |  | 58 / 7 / 8"},
        {"presets/lrtemplate/PV2010_Synaptic LRP- Retro Postcard 2.lrtemplate",
         "Synaptic LRP: Retro Postcard 2 |  | 61 / 10 / 16"},
        {"presets/xmp/peva3_Adox Color Implosion.xmp", "Adox Color Implosion | Color Negative | 34 / 6 / 21"},
        {"presets/xmp/peva3_AgfaChrome RS 100.xmp", "16 AgfaChrome RS 100 | Slide | 27 / 5 / 21"},
        {"presets/xmp/peva3_Cross Process E6-C41.xmp", "23 Cross Process E6→C41 | Alternative Process | 36 / 6 / 21"},
        {"presets/xmp/peva3_Exposure +0.30.xmp", "Exposure +0.30 | Utility | 52 / 8 / 24"},
        {"presets/xmp/peva3_Ilford Delta 3200.xmp", "11 Ilford Delta 3200 | Black White | 30 / 5 / 21"},
        {"presets/xmp/peva3_Lens Correction - Enable.xmp", "Lens Correction - Enable | Utility | 58 / 10 / 25"},
        {"sidecars/IMG_5910.xmp", " |  | 84 / 12 / 11"},
    };
    // The keys come from the disk, not from attendu, so a file added to or missing from the test
    // data fails the comparison too. The map sorts them, which makes the directory order
    // irrelevant.
    std::map<std::string, std::string> vu;
    for (const char* dossier : {"presets/xmp", "presets/lrtemplate", "presets/costyle"})
        for (const auto& e : fs::directory_iterator(racine / dossier))
            if (e.path().extension() != ".md") vu[std::string(dossier) + "/" + e.path().filename().string()];
    // Indexing alone inserts the key with an empty line; the loop below fills it in.
    vu["sidecars/IMG_5910.xmp"];
    for (auto& [f, ligne] : vu) {
        const ReelConversion r = reelConvertir(racine / f);
        if (!r.preset) {
            ligne = r.erreur;
            continue;
        }
        const auto& rapport = r.preset->report;
        ligne = r.preset->name + " | " + r.preset->group + " | " + std::to_string(rapport.mapped.size()) + " / " +
                std::to_string(rapport.approximated.size()) + " / " + std::to_string(rapport.ignored.size());
    }
    // One comparison of both maps shows every differing file at once.
    EXPECT_EQ(vu, attendu);
}

// Real templates write their curve as one flat list of numbers.
TEST_F(ReelDonnees, TemplateCurvesAreRead) {
    const LightroomPreset p = convertir("presets/lrtemplate/Ossington 2.lrtemplate");
    // Read in pairs, the flat list gives 16 points whose x rises by 17, from 0 to 15 x 17 = 255.
    // An error of one position in the pairing would swap x and y from there on.
    const std::vector<engine::CurvePoint> courbe = {{0, 0},     {17, 11},   {34, 27},   {51, 45},  {68, 63},   {85, 81},
                                                    {102, 99},  {119, 118}, {136, 137}, {153, 156}, {170, 175}, {187, 193},
                                                    {204, 210}, {221, 226}, {238, 241}, {255, 255}};
    EXPECT_EQ(p.params.master, courbe);
    // The red curve is the plain diagonal, which shows that the master points did not spill into a
    // channel.
    EXPECT_EQ(p.params.red, (std::vector<engine::CurvePoint>{{0, 0}, {255, 255}}));
    EXPECT_TRUE(reelContient(p.report.mapped, "ToneCurvePV2012"));
    EXPECT_EQ(convertir("presets/lrtemplate/Caotun 1.lrtemplate").params.master,
              (std::vector<engine::CurvePoint>{{0, 0}, {255, 255}}));
}

// Real templates name themselves by title; the internal name is a fallback.
TEST_F(ReelDonnees, TemplatesAreNamedByTheirTitle) {
    // Two titles hold characters their file names replace, a slash in "f/1.8" and a colon after
    // "LRP", so they show that the text inside the template is used unchanged.
    const struct {
        const char* fichier;
        const char* nom;
    } cas[] = {
        {"Ossington 2", "Ossington 2"},
        {"Dark Vignette 1", "Dark Vignette 1"},
        {"Lens Correction Plus", "Lens Correction Plus"},
        {"Noise Reduction 1", "Noise Reduction 1"},
        {"PV2010_Synaptic LRP- Retro Postcard 2", "Synaptic LRP: Retro Postcard 2"},
        {"Caotun 1", "Caotun 1"},
        {"ASLR-Z Nikon 35mm f-1.8", "ASLR-Z Nikon 35mm f/1.8"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(convertir(std::string("presets/lrtemplate/") + c.fichier + ".lrtemplate").name, c.nom);
}

// String settings of real templates reach the XMP rules and the report.
TEST_F(ReelDonnees, TemplateStringsAreReported) {
    LightroomPreset p = convertir("presets/lrtemplate/PV2010_Synaptic LRP- Retro Postcard 2.lrtemplate");
    EXPECT_TRUE(reelContient(p.report.mapped, "WhiteBalance"));
    EXPECT_TRUE(reelContient(p.report.approximated, "Temperature (preset sans photo, ancre supposée 5500 K)"));
    EXPECT_TRUE(reelContient(p.report.approximated, "Tint (teinte boîtier supposée neutre)"));
    // The template gives 4024 K but no photo, so the slider is worked out against an assumed 5500
    // K. The report lists this as approximated because the real reference is unknown.
    EXPECT_NEAR(p.params.temperature, engine::wb::sliderForKelvins({5500, true, true}, 4024), 1e-9);
    // The template's tint of 3 becomes 3 x 2.08 = 6.24; the tolerance absorbs rounding.
    EXPECT_NEAR(p.params.tint, 3 * 2.08, 1e-12);
    EXPECT_TRUE(reelContient(p.report.approximated, "CameraProfile (profil ACR 4.4 non appliqué)"));
    EXPECT_TRUE(reelContient(p.report.ignored, "ProcessVersion (un preset ne change pas la version de rendu)"));
    EXPECT_TRUE(reelContient(p.report.ignored, "Brightness (réglage de l'ancien processus non repris)"));
    EXPECT_TRUE(reelContient(p.report.ignored, "ToneCurveName (sans effet sur le rendu)"));
    p = convertir("presets/lrtemplate/ASLR-Z Nikon 35mm f-1.8.lrtemplate");
    EXPECT_TRUE(reelContient(p.report.ignored, "LensProfileName (sans effet sur le rendu)"));
    // A key the rules do not know is listed as ignored, not dropped without a word.
    EXPECT_TRUE(reelContient(p.report.ignored, "orientation (clé inconnue)"));
    EXPECT_TRUE(p.params.lens.enabled);
}

// Capture One writes its styles as <SL>/<E K V>, not as property lists.
TEST_F(ReelDonnees, CaptureOneStylesAreRead) {
    const LightroomPreset p = convertir("presets/costyle/Kodak Portra 400.costyle");
    EXPECT_EQ(p.name, "Kodak Portra 400");
    EXPECT_EQ(p.group, "Capture One");
    EXPECT_EQ(p.params.saturation, 5);
    // The full lists are compared, so order counts and an extra entry fails. Their sizes are the 2
    // / 2 given for this file in EveryFileConverts.
    EXPECT_EQ(p.report.mapped, (Liste{"Contrast", "Saturation"}));
    EXPECT_EQ(p.report.approximated,
              (Liste{"Clarity (rendu Clarté approché)", "ClarityStructure (rendu Texture approché)"}));
    EXPECT_TRUE(reelContient(p.report.ignored, "GradationCurveY"));
    // The style's name is used as the preset's name, so it must not also be reported as ignored.
    EXPECT_FALSE(reelContient(p.report.ignored, "Name"));
    EXPECT_EQ(convertir("presets/costyle/Agfa Scala 200 - -.costyle").report.mapped, Liste{"Contrast"});
}

TEST_F(ReelDonnees, SidecarWithItsPhoto) {
    const std::string xmp = testsupport::lireTexte(racine / "sidecars/IMG_5910.xmp");
    // With a photo's context the same parser behaves differently: the process version now sets the
    // render version, where a preset's is ignored, and the temperature is measured from the
    // photo's own anchor instead of an assumed one.
    PhotoContext photo;
    photo.anchor = {5200, false, true};
    photo.orientation = 1;
    // The decimal point matters: as integers 1394 / 930 would give 1 instead of about 1.499.
    photo.aspectRatio = 1394.0 / 930;
    photo.forPhoto = true;
    const auto p = parseLightroomXmp(xmp, nullptr, &photo);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->params.renderVersion, 9);
    EXPECT_EQ(p->params.exposure, 0.12);
    EXPECT_EQ(p->params.highlights, -83);
    EXPECT_EQ(p->params.hsl[0].sat, 24);
    // Exact equality holds because the crop values are read and stored without any arithmetic.
    EXPECT_EQ(p->params.geometry.cropTop, 0.231776);
    EXPECT_EQ(p->params.geometry.cropRight, 0.768224);
    EXPECT_TRUE(reelContient(p->report.mapped, "CropTop"));
    EXPECT_TRUE(reelContient(p->report.approximated, "ProcessVersion (processus 6.7 rendu en version 9 de Ardelune)"));
    EXPECT_TRUE(reelContient(p->report.mapped, "Temperature (balance telle que prise, aucun décalage)"));
}

// Thousands of local-correction containers in a real sidecar: each is cut
// once and the search resumes after it.
TEST_F(ReelDonnees, ManyContainersTakeLinearTime) {
    const std::string xmp = testsupport::lireTexte(racine / "sidecars/IMG_5910.xmp");
    // The containers go in just before the tone curve, so settings are read on both sides of them
    // and must come out as before.
    const std::size_t ici = xmp.find("<crs:ToneCurve>");
    ASSERT_NE(ici, std::string::npos);
    std::string conteneurs;
    // Each container carries its own crs:Exposure2012="9". If the cut missed one, that value could
    // replace the photo's 0.12, which the comparison of params would reveal.
    for (int i = 0; i < 20000; ++i)
        conteneurs += "<crs:GradientBasedCorrections><rdf:Seq><rdf:li><rdf:Description crs:What=\"Correction\" "
                      "crs:CorrectionAmount=\"1\" crs:LocalExposure2012=\"0.5\" crs:Exposure2012=\"9\"/></rdf:li>"
                      "</rdf:Seq></crs:GradientBasedCorrections>\n";
    // Keeps the input at 4 MiB or more, about 210 bytes per container, so that the time limit
    // keeps its meaning if the text above is shortened.
    ASSERT_GE(conteneurs.size(), 4u << 20);
    const std::string gros = xmp.substr(0, ici) + conteneurs + xmp.substr(ici);
    // The clock covers the large parse alone; the reference parse comes after it.
    const auto t0 = std::chrono::steady_clock::now();
    const auto p = parseLightroomXmp(gros);
    const auto duree = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(p);
    const auto seul = parseLightroomXmp(xmp);
    ASSERT_TRUE(seul);
    EXPECT_EQ(p->params, seul->params);
    // One ignored line per container, no more and no fewer; the entry numbered 20000 shows that
    // the count reaches the last.
    EXPECT_EQ(p->report.ignored.size(), seul->report.ignored.size() + 20000);
    EXPECT_TRUE(reelContient(p->report.ignored, "Masque 20000 : Correction (aucune composante reprise)"));
    // Searching again from the start after each cut would read about half of 4 MiB 20000 times,
    // some 40 GB, far beyond five seconds. A single pass has ample room.
    EXPECT_LT(duree, std::chrono::seconds(5));
}

}  // namespace
}  // namespace vantorel::presets

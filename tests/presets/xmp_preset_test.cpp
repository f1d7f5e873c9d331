/*
 * Checks how parseLightroomXmp turns an XMP text into develop settings and into a report of
 * mapped, approximated and ignored keys. Most tests wrap a few attributes or elements with
 * paquetCrs, convert them and compare both the settings and the report. Report entries and error
 * messages are compared word for word and in order, so rewording or reordering them in the
 * converter breaks these tests. The look resolver and the mask reader are process-wide hooks,
 * which the fixtures take out or put back in their destructors. The last tests cover malformed and
 * very large texts, extreme values and conversions on several threads.
 */
#include "presets/xmp_preset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/render/render.h"
#include "presets/capture_one_style.h"
#include "presets/camera_raw_tree.h"
#include "presets/look_resolver.h"
#include "presets/lrtemplate_preset.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

using testsupport::paquetCrs;
using Liste = std::vector<std::string>;

// Records a failed conversion with its message and returns a default preset, so the calling test
// goes on to its own checks without reading an empty result.
LightroomPreset xmpTestConvertir(const std::string& xmp, const PhotoContext* contexte = nullptr) {
    std::string erreur;
    auto p = parseLightroomXmp(xmp, &erreur, contexte);
    EXPECT_TRUE(p) << erreur;
    return p ? *p : LightroomPreset{};
}

// The text goes in without escaping, so the caller supplies the rdf:li tags and chooses between
// raw and escaped characters.
std::string xmpTestNom(const std::string& li) {
    return "<crs:Name><rdf:Alt>" + li + "</rdf:Alt></crs:Name>";
}

TEST(XmpPreset, Failures) {
    // Given a value beforehand, so that the next check proves the failure replaced the message.
    std::string erreur = "avant";
    EXPECT_FALSE(parseLightroomXmp("", &erreur));
    EXPECT_EQ(erreur, "XMP vide");
    // White space does not count as an empty text: it is scanned, and fails for want of a key.
    EXPECT_FALSE(parseLightroomXmp(" \n\t ", &erreur));
    EXPECT_EQ(erreur, "aucune cle Camera Raw (crs) trouvee dans le XMP");
    // Settings written as elements are not read; only attributes are.
    EXPECT_FALSE(parseLightroomXmp(paquetCrs("", "<crs:Exposure2012>0.5</crs:Exposure2012>"), &erreur));
    EXPECT_EQ(erreur, "aucune cle Camera Raw (crs) trouvee dans le XMP");
    // The error pointer may be null, on failure as well.
    EXPECT_FALSE(parseLightroomXmp("<x a=\"1\"/>", nullptr));
    // A success leaves the caller's message as it was.
    erreur = "intact";
    EXPECT_TRUE(parseLightroomXmp(paquetCrs("crs:Exposure2012=\"1\""), &erreur));
    EXPECT_EQ(erreur, "intact");
}

TEST(XmpPreset, LenientNumbersAndFirstListItem) {
    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not fit: "1,5" gives 1 and "-1.5xyz" gives -1.5. Text with no number, or with a value that
    // is not finite such as "1e999", gives 0. Hexadecimal is understood, so "0x10" is 16.
    const struct {
        std::string texte;
        double v;
    } nombres[] = {{"12", 12},    {" \t-1.5xyz", -1.5}, {"+50", 50},  {"abc", 0},    {"", 0},
                   {"1e999", 0},  {"inf", 0},           {"nan", 0},   {"0x10", 16},  {"50.0", 50},
                   {"1,5", 1},    {"-0", 0},            {"1e300", 1e300}};
    for (const auto& n : nombres) EXPECT_EQ(lireNombreSouple(n.texte), n.v) << n.texte;
    // A hundred digits are read as one number of about 1.1e99, not cut at some fixed length.
    EXPECT_EQ(lireNombreSouple(std::string(100, '1')), 1.1111111111111111e99);

    // The tag name must match in full, so "rdf:list" is not taken for "rdf:li", but a line break
    // may follow the name. Entities are decoded once only: "&amp;lt;" becomes "&lt;", not "<". An
    // item without its closing tag gives no value, which differs from an empty one.
    const struct {
        std::string contenu;
        std::optional<std::string> valeur;
    } items[] = {
        {"<rdf:li xml:lang=\"fr\">Chaud</rdf:li><rdf:li xml:lang=\"x-default\">Warm</rdf:li>", "Chaud"},
        {"<rdf:list>x</rdf:list><rdf:li>A &amp;lt; B</rdf:li>", "A &lt; B"},
        {"<rdf:li\n>x</rdf:li>", "x"},
        {"<rdf:li>", std::nullopt},
        {"<rdf:li>sans fin", std::nullopt},
        {"<rdf:li", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& i : items) EXPECT_EQ(lirePremierLi(i.contenu, "rdf"), i.valeur) << i.contenu;
}

TEST(XmpPreset, NamesGroupsAndDescriptiveElements) {
    // A name alone is content: default settings, "Name" ignored.
    LightroomPreset p = xmpTestConvertir(paquetCrs("", xmpTestNom("<rdf:li xml:lang=\"x-default\">Chaud &amp; doux</rdf:li>")));
    EXPECT_EQ(p.name, "Chaud & doux");
    EXPECT_EQ(p.params, engine::DevelopParams());
    // The name fills its own field and is still listed as ignored, since it changes no setting.
    EXPECT_EQ(p.report.ignored, Liste{"Name"});
    EXPECT_TRUE(p.report.mapped.empty());

    // The first item wins, whatever its language.
    p = xmpTestConvertir(paquetCrs("", xmpTestNom("<rdf:li xml:lang=\"fr\">Chaud</rdf:li><rdf:li xml:lang=\"x-default\">Warm</rdf:li>") +
                                           "<crs:Group><rdf:Alt><rdf:li xml:lang=\"x-default\">Films</rdf:li></rdf:Alt></crs:Group>"
                                           "<crs:ShortName/><crs:SortName></crs:SortName><crs:Description>d</crs:Description>"));
    EXPECT_EQ(p.name, "Chaud");
    EXPECT_EQ(p.group, "Films");
    EXPECT_EQ(p.report.ignored, (Liste{"Name", "Group", "SortName", "Description"}));  // ShortName self-closed: absent

    // An attribute Name is a descriptive key and names nothing.
    p = xmpTestConvertir(paquetCrs("crs:Name=\"X\""));
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.report.ignored, Liste{"Name"});

    // A name holding a closing tag, escaped or raw, never breaks the scan.
    p = xmpTestConvertir(paquetCrs("crs:Exposure2012=\"1\"", xmpTestNom("<rdf:li>a&lt;/crs:Name&gt;b</rdf:li>")));
    // The end of the element is searched for in the undecoded text, so an escaped closing tag
    // remains part of the name.
    EXPECT_EQ(p.name, "a</crs:Name>b");
    p = xmpTestConvertir(paquetCrs("crs:Exposure2012=\"1\"", xmpTestNom("<rdf:li>a</crs:Name>b</rdf:li>")));
    // A raw closing tag ends the name element early and leaves its rdf:li unclosed, so no name is
    // found. The exposure is still read.
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.params.exposure, 1);
}

TEST(XmpPreset, FollowsTheDeclaredPrefixAndAttributesOnly) {
    // The packet declares "cr" as its prefix, so the attribute written with the usual "crs" is not
    // a setting: contrast stays at 0 and does not appear among the mapped keys.
    const LightroomPreset p = xmpTestConvertir(paquetCrs("cr:Exposure2012=\"0.5\" crs:Contrast2012=\"30\"", "", "cr"));
    EXPECT_EQ(p.params.exposure, 0.5);
    EXPECT_EQ(p.params.contrast, 0);
    EXPECT_EQ(p.report.mapped, Liste{"Exposure2012"});
}

TEST(XmpPreset, AttributeRules) {
    const LightroomPreset p = xmpTestConvertir(paquetCrs(
        "crs:Exposure2012=\"0.5\" crs:Exposure2012=\"+1.25\" crs:Clarity2012=\"30\" crs:HueAdjustmentOrange=\"-12\" "
        "crs:GrayMixerBlue=\"40\" crs:ConvertToGrayscale=\"1\" crs:HueAdjustmentTeal=\"5\" crs:CameraProfile=\"Adobe Standard\" "
        "crs:PostCropVignetteStyle=\"1\" crs:VignetteMidpoint=\"50\" crs:PerspectiveScale=\"+100.0\" "
        "crs:VignetteAmount=\"-49\" crs:UprightVersion=\"151388160\" crs:SupportsAmount=\"True\" "
        "crs:AlreadyApplied=\"True\" crs:Version=\"15.4\" crs:Saturation=\"abc\" crs:Mystere=\"1\""));
    // When a setting is given twice the last value wins, and the key is reported once.
    EXPECT_EQ(p.params.exposure, 1.25);
    EXPECT_EQ(p.params.clarity, 30);
    // The colours are stored by position: orange is entry 1 of hsl, and blue is entry 5 of bwMix.
    EXPECT_EQ(p.params.hsl[1].hue, -12);
    EXPECT_EQ(p.params.bwMix[5], 40);
    EXPECT_FALSE(p.params.bwEnabled);  // only "True" and "true" switch it on
    // "abc" reads as 0 by the lenient number rule, and the key still counts as mapped.
    EXPECT_EQ(p.params.saturation, 0);
    // Each list follows the order of the attributes in the text. A key with no equivalent counts
    // as mapped when its value is the neutral one, as with a midpoint of 50 or a scale of
    // "+100.0".
    EXPECT_EQ(p.report.mapped, (Liste{"Exposure2012", "HueAdjustmentOrange", "GrayMixerBlue", "ConvertToGrayscale",
                                      "VignetteMidpoint (valeur neutre)", "PerspectiveScale (valeur neutre)",
                                      "Saturation"}));
    EXPECT_EQ(p.report.approximated, (Liste{"Clarity2012", "CameraProfile (profil Adobe Standard non appliqué)",
                                            "PostCropVignetteStyle (style de vignette non reproduit)"}));
    // A known beginning is not enough: HueAdjustmentTeal names a colour the settings do not have,
    // so it is an unknown key like Mystere.
    EXPECT_EQ(p.report.ignored, (Liste{"HueAdjustmentTeal (clé inconnue)",
                                       "VignetteAmount (vignetage manuel d'objectif sans équivalent)",
                                       "UprightVersion (sans effet sur le rendu)", "SupportsAmount",
                                       "AlreadyApplied (sans effet sur le rendu)", "Version", "Mystere (clé inconnue)"}));
    EXPECT_TRUE(xmpTestConvertir(paquetCrs("crs:ConvertToGrayscale=\"true\"")).params.bwEnabled);
    // One step from the neutral 50, the same key moves from the mapped list to the ignored one.
    EXPECT_EQ(xmpTestConvertir(paquetCrs("crs:VignetteMidpoint=\"49\"")).report.ignored,
              Liste{"VignetteMidpoint (vignetage manuel d'objectif sans équivalent)"});
}

TEST(XmpPreset, ToneCurves) {
    const LightroomPreset p = xmpTestConvertir(paquetCrs(
        "", "<crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 10</rdf:li><rdf:li>255, 240</rdf:li></rdf:Seq></crs:ToneCurvePV2012>"
            "<crs:ToneCurvePV2012Blue><rdf:Seq></rdf:Seq></crs:ToneCurvePV2012Blue>"));
    // Each "x, y" item becomes one point, in the order of the text. The blue curve has no item, so
    // it stays empty but is still reported as mapped.
    EXPECT_EQ(p.params.master, (std::vector<engine::CurvePoint>{{0, 10}, {255, 240}}));
    EXPECT_TRUE(p.params.blue.empty());
    EXPECT_EQ(p.report.mapped, (Liste{"ToneCurvePV2012", "ToneCurvePV2012Blue"}));
}

// Every test leaves the process without a resolver.
struct XmpLookTest : ::testing::Test {
    ~XmpLookTest() override { definirResolveurProfilLook(nullptr); }
};

// Builds a look with its own group and an exposure of 3, both of which would show in the preset if
// the converter read inside the look.
std::string xmpTestLook(const std::string& attributs) {
    return "<crs:Look><rdf:Description " + attributs +
           "><crs:Group><rdf:Alt><rdf:li xml:lang=\"x-default\">Profils</rdf:li></rdf:Alt></crs:Group>"
           "<crs:Parameters><rdf:Description crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"3\"/></crs:Parameters>"
           "</rdf:Description></crs:Look>";
}

TEST_F(XmpLookTest, LookStrengthAndReport) {
    // The amount is multiplied by 100 and held between 0 and 200: 0.5 gives 50, 3 gives 200 and -1
    // gives 0. Inside a look the first of two equal attributes wins, unlike the settings: 0.3
    // before 0.9 gives 30. An empty first amount counts as absent and gives 100, without falling
    // back to the second.
    const struct {
        std::string attributs;
        double intensite;
    } cas[] = {
        {"crs:Name=\"Ardelune profile\" crs:Amount=\"0.5\"", 50},
        {"crs:Name=\"Ardelune profile\" crs:Amount=\"3\"", 200},
        {"crs:Name=\"Ardelune profile\" crs:Amount=\"-1\"", 0},
        {"crs:Name=\"Ardelune profile\" crs:Amount=\"\" crs:Amount=\"0.2\"", 100},
        {"crs:Amount=\"0.3\" crs:Name=\"Ardelune profile\" crs:Amount=\"0.9\"", 30},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attributs);
        const LightroomPreset p = xmpTestConvertir(paquetCrs("crs:Contrast2012=\"10\"", xmpTestLook(c.attributs)));
        EXPECT_EQ(p.params.profilLookId, "ardelune");
        EXPECT_EQ(p.params.profilLookIntensite, c.intensite);
        // The look's entry comes ahead of those of the plain settings.
        EXPECT_EQ(p.report.mapped, (Liste{"Look/Name (profil Ardelune profile rendu par « Ardelune profile »)", "Contrast2012"}));
        // What lies inside the look never reaches the settings or the name.
        EXPECT_EQ(p.params.exposure, 0);
        EXPECT_EQ(p.group, "");
        EXPECT_TRUE(p.report.ignored.empty());
    }
    // No known look answers to this name, so the identifier stays empty and the loss is reported
    // as an approximation, not as an error.
    LightroomPreset p = xmpTestConvertir(paquetCrs("", xmpTestLook("crs:Name=\"Adobe Color\"")));
    EXPECT_EQ(p.params.profilLookId, "");
    EXPECT_EQ(p.report.approximated, Liste{"Look/Name (profil Adobe Color non appliqué)"});
    // A look without any name is reported as the base profile, and its strength stays at 100.
    p = xmpTestConvertir(paquetCrs("", "<crs:Look></crs:Look>"));
    EXPECT_EQ(p.report.approximated, Liste{"Look/Name (profil de base Adobe non appliqué)"});
    EXPECT_EQ(p.params.profilLookIntensite, 100);
    p = xmpTestConvertir(paquetCrs("", xmpTestLook("crs:Name=\"Sony To Leica V1 [Orvalis]\" crs:Amount=\"1.5\"")));
    EXPECT_EQ(p.params.profilLookId, "ardelune-rgb");
    EXPECT_EQ(p.params.profilLookIntensite, 150);
    EXPECT_EQ(p.report.mapped, Liste{"Look/Name (profil Sony To Leica V1 [Orvalis] rendu par « Ardelune RGB »)"});
}

TEST_F(XmpLookTest, TheResolverGetsTheRgbTableFirst) {
    // Static, so the resolver can write to it without capturing a local of the test.
    static std::string reference;
    definirResolveurProfilLook([](const std::string& nom, const std::string& ref) {
        reference = ref;
        // An empty string is the resolver's way of saying that it knows no such look.
        return nom == "Mon look" ? std::string("look-sha256:x") : std::string();
    });
    LightroomPreset p = xmpTestConvertir(
        paquetCrs("", xmpTestLook("crs:Name=\"Mon look\" crs:LookTable=\"L1\" crs:RGBTable=\"R1\"")));
    // With both tables present the resolver receives the RGBTable value. LookTable is passed on
    // only when the other is absent, as in the second packet.
    EXPECT_EQ(reference, "R1");
    EXPECT_EQ(p.params.profilLookId, "look-sha256:x");
    EXPECT_EQ(p.report.mapped, Liste{"Look/Name (profil Mon look rendu par « Mon look »)"});
    p = xmpTestConvertir(paquetCrs("", xmpTestLook("crs:Name=\"Autre\" crs:LookTable=\"L2\"")));
    EXPECT_EQ(reference, "L2");
    EXPECT_EQ(p.report.approximated, Liste{"Look/Name (profil Autre non appliqué)"});
}

// A stand-in for the mask translation, recording what it was given.
struct XmpMasquesAppel {
    lrcat::ConteneursMasques conteneurs;
    // The starting values differ from those the tests expect, so a reader that was never called
    // cannot pass for one that was.
    double aspect = -1;
    bool parPhoto = false;
    int orientation = -1;
};
// A global, because the hook is a plain function with no object of its own to write to. It holds
// the last call only, and no test resets it.
XmpMasquesAppel gXmpMasquesAppel;

// Returns the same masks and report lines whatever it is given, so the tests can follow each part
// into the preset. Its input is checked only through the recorded call.
lrcat::MasquesLightroom xmpTestMasques(const lrcat::ConteneursMasques& c, double aspect, bool parPhoto, int orientation) {
    gXmpMasquesAppel = {c, aspect, parPhoto, orientation};
    lrcat::MasquesLightroom m;
    m.masques.resize(2);
    m.masques[1].name = "Ciel";
    m.aCalculer.push_back({1, 0, 2, 0, 1, 0});
    m.aCalculer.push_back({0, 2, 3, 0.2, 0.6, 0.1});
    m.repris = {"Mask/Brush", "Exposure2012"};
    m.approximes = {"Mask/Sky (calculé photo par photo, absent d'un preset)"};
    m.ignores = {"Name", "Mask/Depth"};
    return m;
}

struct XmpMasquesTest : ::testing::Test {
    // Keeps the reader it replaces, and the destructor puts it back, so the tests outside this
    // fixture use the usual translation.
    XmpMasquesTest() { ancienne = lrcat::installerLectureMasquesLightroom(&xmpTestMasques); }
    ~XmpMasquesTest() override { lrcat::installerLectureMasquesLightroom(ancienne); }
    lrcat::LectureMasquesLightroom ancienne = nullptr;
};

// The What value marks each container so that its place can be checked later. The exposure of 4 is
// there to show up if a container's attributes were taken for settings.
std::string xmpTestConteneur(const std::string& cle, const std::string& quoi) {
    return "<crs:" + cle + "><rdf:Seq><rdf:li><rdf:Description crs:What=\"" + quoi +
           "\" crs:Exposure2012=\"4\"/></rdf:li></rdf:Seq></crs:" + cle + ">";
}

TEST_F(XmpMasquesTest, ContainersGoToTheMaskTranslationInTableAndTextOrder) {
    // The containers are written in the order P1, G1, a broken one, P2, M1. They must arrive as
    // M1, G1, P1, P2: by kind first, in the converter's own order, then by place in the text
    // within one kind.
    const std::string xmp = paquetCrs(
        "crs:Exposure2012=\"0.5\"",
        xmpTestConteneur("PaintBasedCorrections", "P1") + xmpTestConteneur("GradientBasedCorrections", "G1") +
            "<crs:CircularGradientBasedCorrections><rdf:Seq><rdf:li x=1/></rdf:Seq></crs:CircularGradientBasedCorrections>" +
            xmpTestConteneur("PaintBasedCorrections", "P2") + xmpTestConteneur("MaskGroupBasedCorrections", "M1") +
            xmpTestNom("<rdf:li>Masques</rdf:li>"));
    PhotoContext contexte;
    contexte.aspectRatio = 1.25;
    contexte.forPhoto = true;
    contexte.orientation = 6;
    const LightroomPreset p = xmpTestConvertir(xmp, &contexte);
    // The broken container, whose attribute has no quotes, is left out without stopping the
    // others. The count is asserted because the loop below indexes the list.
    ASSERT_EQ(gXmpMasquesAppel.conteneurs.size(), 4u);
    const char* const cles[] = {"MaskGroupBasedCorrections", "GradientBasedCorrections", "PaintBasedCorrections",
                                "PaintBasedCorrections"};
    const char* const quoi[] = {"M1", "G1", "P1", "P2"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gXmpMasquesAppel.conteneurs[i].first, cles[i]);
        ASSERT_EQ(gXmpMasquesAppel.conteneurs[i].second.elements.size(), 1u);
        EXPECT_EQ(gXmpMasquesAppel.conteneurs[i].second.elements[0].valeur("What"), quoi[i]);
    }
    EXPECT_EQ(gXmpMasquesAppel.aspect, 1.25);
    EXPECT_TRUE(gXmpMasquesAppel.parPhoto);
    EXPECT_EQ(gXmpMasquesAppel.orientation, 6);
    // The attributes inside the containers are not settings of the preset.
    EXPECT_EQ(p.params.exposure, 0.5);
    EXPECT_EQ(p.name, "Masques");
    ASSERT_EQ(p.params.masks.size(), 2u);
    EXPECT_EQ(p.params.masks[1].name, "Ciel");
    // The settings held no mask before: the indices are the translation's.
    EXPECT_EQ(p.masquesIAACalculer, (std::vector<lrcat::MasqueIAACalculer>{{1, 0, 2, 0, 1, 0}, {0, 2, 3, 0.2, 0.6, 0.1}}));
    EXPECT_EQ(p.report.mapped, (Liste{"Mask/Brush", "Exposure2012"}));
    EXPECT_EQ(p.report.approximated, Liste{"Mask/Sky (calculé photo par photo, absent d'un preset)"});
    // The converter's own entry for the unreadable container comes before the lines returned by
    // the translation.
    EXPECT_EQ(p.report.ignored, (Liste{"CircularGradientBasedCorrections (structure de masques illisible)", "Name",
                                       "Mask/Depth"}));

    xmpTestConvertir(paquetCrs("", xmpTestConteneur("GradientBasedCorrections", "G")));
    // Without a context the reader gets an aspect of 0, no photo and orientation 1. The call above
    // left 1.25, true and 6, so these values prove that a new call was made.
    EXPECT_EQ(gXmpMasquesAppel.aspect, 0);
    EXPECT_FALSE(gXmpMasquesAppel.parPhoto);
    EXPECT_EQ(gXmpMasquesAppel.orientation, 1);
}

// The masks read their coordinates in the mask orientation when the context
// sets one.
TEST_F(XmpMasquesTest, MaskOrientationOfTheContextWins) {
    PhotoContext contexte;
    contexte.orientation = 6;
    contexte.maskOrientation = 1;
    xmpTestConvertir(paquetCrs("", xmpTestConteneur("GradientBasedCorrections", "G")), &contexte);
    EXPECT_EQ(gXmpMasquesAppel.orientation, 1);
    // Zero means that no mask orientation is set, so the photo's orientation of 6 is used again.
    contexte.maskOrientation = 0;
    xmpTestConvertir(paquetCrs("", xmpTestConteneur("GradientBasedCorrections", "G")), &contexte);
    EXPECT_EQ(gXmpMasquesAppel.orientation, 6);
}

TEST(XmpPreset, UntranslatedMasksAreReported) {
    const LightroomPreset p = xmpTestConvertir(paquetCrs("", xmpTestConteneur("PaintBasedCorrections", "P") +
                                                                 xmpTestConteneur("PaintBasedCorrections", "Q")));
    EXPECT_TRUE(p.params.masks.empty());
    EXPECT_EQ(p.report.ignored, (Liste{"Masque 1 : Correction (aucune composante reprise)",
                                       "Masque 2 : Correction (aucune composante reprise)"}));
    // A container alone is content; one too deep is unreadable, not fatal.
    std::string profond = "<crs:GradientBasedCorrections>";
    // Seventy nested elements exceed the depth that noeudDepuisXmp accepts. Called directly it
    // fails with a message, while the whole conversion only lists the container as ignored.
    for (int i = 0; i < 70; ++i) profond += "<a>";
    for (int i = 0; i < 70; ++i) profond += "</a>";
    profond += "</crs:GradientBasedCorrections>";
    std::string erreur;
    EXPECT_FALSE(lrcat::noeudDepuisXmp(profond, nullptr, &erreur));
    EXPECT_EQ(erreur, "XMP de masques illisible : structure trop profonde");
    // A tint has no effect without a temperature, so it is listed as ignored with its reason.
    EXPECT_EQ(xmpTestConvertir(paquetCrs("crs:Tint=\"5\"", profond)).report.ignored,
              (Liste{"GradientBasedCorrections (structure de masques illisible)", "Tint (sans température associée)"}));
}

// Bad input gives a result or a clear message, in time proportional to the
// text.
TEST(XmpPreset, HostileTexts) {
    // One clock covers the whole test. The bound at the end is wide for a scan in proportion to
    // the text, but not for one that goes over these large texts again for each element.
    const auto t0 = std::chrono::steady_clock::now();
    std::string erreur;
    // Not well-formed: what the scanners find is used.
    LightroomPreset p = xmpTestConvertir("<x crs:Exposure2012=\"1\" <<< crs:Contrast2012='5' </y>");
    EXPECT_EQ(p.params.exposure, 1);
    // Single quotes delimit a value just as double quotes do.
    EXPECT_EQ(p.params.contrast, 5);
    EXPECT_FALSE(parseLightroomXmp("<crs:Name><rdf:Alt><rdf:li>x</rdf:li></rdf:Alt>", &erreur));  // unclosed: absent
    EXPECT_EQ(erreur, "aucune cle Camera Raw (crs) trouvee dans le XMP");

    // 16 MiB of digits serve as the value of an unknown key. The first MiB of them, read as an
    // exposure, is far beyond the range of a double.
    const std::string grand(16u << 20, '7');
    p = xmpTestConvertir(paquetCrs("crs:Mystere=\"" + grand + "\" crs:Exposure2012=\"" + grand.substr(0, 1 << 20) + "\""));
    EXPECT_EQ(p.params.exposure, 0);  // not finite: 0
    // The quote is never closed, so the text holds no complete attribute and the conversion fails.
    EXPECT_FALSE(parseLightroomXmp(paquetCrs("crs:Exposure2012=\"" + grand), &erreur));

    std::string conteneurs;
    std::size_t corrections = 0;
    // Containers are added until the text reaches 4 MiB, and counted on the way. Each must give
    // its own report line, the last one bearing the total as its number.
    for (; conteneurs.size() < (4u << 20); ++corrections) conteneurs += xmpTestConteneur("PaintBasedCorrections", "P");
    p = xmpTestConvertir(paquetCrs("crs:Exposure2012=\"1\"", conteneurs));
    EXPECT_EQ(p.params.exposure, 1);
    ASSERT_EQ(p.report.ignored.size(), corrections);
    EXPECT_EQ(p.report.ignored.back(),
              "Masque " + std::to_string(corrections) + " : Correction (aucune composante reprise)");
    std::string ouverts;  // openers without their closing tag
    // A search for the closing tag that ran to the end of the text for each opener would repeat
    // that cost 20000 times.
    for (int i = 0; i < 20000; ++i) ouverts += "<crs:MaskGroupBasedCorrections><rdf:Seq>";
    EXPECT_EQ(xmpTestConvertir(paquetCrs("crs:Contrast2012=\"2\"", ouverts)).params.contrast, 2);

    std::string esperluettes;
    // Each entity takes five characters, so this makes about 1 MiB of text, which decodes to one
    // ampersand for every five characters.
    for (int i = 0; i < (1 << 20) / 5; ++i) esperluettes += "&amp;";
    p = xmpTestConvertir(paquetCrs("crs:CameraProfile=\"" + esperluettes + "\"", xmpTestNom("<rdf:li>" + esperluettes + "</rdf:li>")));
    EXPECT_EQ(p.name, std::string((1 << 20) / 5, '&'));
    // The first number lies just past U+10FFFF, the last code point, and the second is a
    // surrogate. Neither is a character, so both stay as written, while the third becomes its four
    // UTF-8 bytes.
    p = xmpTestConvertir(paquetCrs("", xmpTestNom("<rdf:li>&#x110000;&#xD800;&#x1F600;</rdf:li>")));
    EXPECT_EQ(p.name, "&#x110000;&#xD800;\xF0\x9F\x98\x80");

    std::string cles;  // distinct unknown keys
    // All the keys differ, so looking for repeats by walking through the keys already seen would
    // grow with the square of their number.
    for (int i = 0; i < 200000; ++i) cles += " crs:K" + std::to_string(i) + "=\"1\"";
    EXPECT_EQ(xmpTestConvertir(paquetCrs(cles)).report.ignored.size(), 200000u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
}

// Foreign values reach the settings unbounded; the engine renders them or
// refuses, never crashes.
TEST(XmpPreset, UnboundedValuesRenderOrAreRefused) {
    const LightroomPreset p = xmpTestConvertir(paquetCrs("crs:Exposure2012=\"1e300\" crs:Contrast2012=\"-1e300\""));
    // The converter does not limit the value: 1e300 is finite and passes as it is. Only values
    // that are not finite become 0.
    EXPECT_EQ(p.params.exposure, 1e300);
    ImageBuffer source;
    source.width = 8;
    source.height = 6;
    source.pixels.assign(std::size_t(8 * 6 * 3), 20000);
    const engine::RenderOutput r =
        engine::render(source, p.params, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // Both outcomes are accepted, but not a mixture: without an error the image has its full size,
    // and with one it has no pixels at all.
    if (r.error.empty()) {
        EXPECT_EQ(r.width, 8);
        EXPECT_EQ(r.rgb.size(), std::size_t(8 * 6 * 3));
    } else {
        EXPECT_TRUE(r.rgb.empty());
    }
}

// The three converters on eight threads at once, a look resolver installed:
// every result equals the one-thread result.
TEST_F(XmpLookTest, ConcurrentConversionsAgree) {
    const std::filesystem::path racine = testsupport::donneesTest("");
    if (!std::filesystem::exists(racine / "presets")) GTEST_SKIP() << "testdata absent: " << racine;
    // Answers every name with a result that depends on the name alone and touches no shared state,
    // so it can be called from several threads.
    definirResolveurProfilLook([](const std::string& nom, const std::string&) { return "look:" + nom; });
    const std::string sidecar = testsupport::lireTexte(racine / "sidecars/IMG_5910.xmp");
    const std::string look = testsupport::lireTexte(racine / "presets/xmp/peva3_Ilford Delta 3200.xmp");
    const std::string modele = testsupport::lireTexte(racine / "presets/lrtemplate/Ossington 2.lrtemplate");
    const std::string style = testsupport::lireTexte(racine / "presets/costyle/Kodak Portra 400.costyle");
    PhotoContext contexte;
    contexte.anchor = {5200, false, true};
    contexte.orientation = 6;
    // The number picks one of four texts in turn, two for the XMP converter and one for each of
    // the others. Only the first is converted with a photo context.
    const auto convertir = [&](int i) {
        switch (i % 4) {
            case 0: return parseLightroomXmp(sidecar, nullptr, &contexte);
            case 1: return parseLightroomXmp(look);
            case 2: return parseLightroomLrtemplate(modele);
            default: return parseCaptureOneStyle(style);
        }
    };
    std::vector<LightroomPreset> attendus;
    for (int i = 0; i < 4; ++i) {
        const auto p = convertir(i);
        // Stops the test before the threads start if a file cannot be converted, since each result
        // is dereferenced on the next line.
        ASSERT_TRUE(p);
        attendus.push_back(*p);
    }
    // Proves that the installed resolver takes part in the conversions being compared.
    EXPECT_EQ(attendus[1].params.profilLookId.rfind("look:", 0), 0u);
    std::vector<std::thread> fils;
    std::atomic<int> ecarts{0};
    for (int t = 0; t < 8; ++t)
        fils.emplace_back([&, t] {
            // Each thread starts at its own number, so neighbouring threads begin with different
            // converters. Forty rounds convert each of the four texts ten times.
            for (int i = t; i < t + 40; ++i) {
                const auto p = convertir(i);
                const LightroomPreset& a = attendus[std::size_t(i % 4)];
                // The result is tested for presence before it is read. Differences go to an atomic
                // counter and are checked once, on the main thread.
                if (!p || p->params != a.params || !(p->report == a.report) || p->name != a.name) ++ecarts;
            }
        });
    // The joins come before the counter is read and before the texts and expected presets, which
    // the threads hold by reference, go out of scope.
    for (auto& f : fils) f.join();
    EXPECT_EQ(ecarts.load(), 0);
}

}  // namespace
}  // namespace vantorel::presets

/*
 * Checks the import of Capture One styles into a preset, for the two forms a style can take: a
 * property list with keys and values, and an SL document made of E elements. The lowest tests
 * cover the reader of one element and the reader of dictionary entries, on which the property list
 * form rests. The later ones follow a whole text to its settings and to a report that sorts the
 * keys into mapped, approximated and ignored. A style from which no setting can be used is an
 * error, not an empty preset.
 */
#include "presets/capture_one_style.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vantorel::presets {
namespace {

using Liste = std::vector<std::string>;

std::string styleTestPlist(const std::string& dict) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>" + dict + "</dict>\n</plist>\n";
}

// Expects a refusal and returns its message, so each caller can compare the exact wording shown to
// the user. Only the first 80 characters go into the failure text, as some inputs are megabytes
// long.
std::string styleTestErreur(const std::string& texte) {
    std::string erreur;
    EXPECT_FALSE(parseCaptureOneStyle(texte, &erreur)) << texte.substr(0, 80);
    return erreur;
}

// The message starts with a marker because success must not write to it. If parsing fails, an
// empty preset is returned, so the caller's checks go on without reading an empty result.
LightroomPreset styleTestConvertir(const std::string& texte) {
    std::string erreur = "intact";
    auto p = parseCaptureOneStyle(texte, &erreur);
    EXPECT_TRUE(p) << erreur;
    EXPECT_EQ(erreur, "intact");
    return p ? *p : LightroomPreset{};
}

// The reader starts at a position, returns the tag and its raw content, and moves the position
// just past the closing tag. Openers of the same name are counted to find the matching end: in the
// second row the inner <dict > is balanced by the first </dict>, and reading ends at 35. An
// opening tag with attributes is not read as an element, yet it still counts as an opener inside
// another.
TEST(CaptureOneStyle, ReadingElements) {
    const struct {
        std::string texte;
        std::size_t depart;
        bool ok;
        std::string balise, contenu;
        bool autoFerme;
        std::size_t fin;
    } cas[] = {
        {"<true/>x", 0, true, "true", "", true, 7},
        {"<dict><dict/><dict >a</dict></dict>z", 0, true, "dict", "<dict/><dict >a</dict>", false, 35},
        {"<a><a><a></a></a></a>", 0, true, "a", "<a><a></a></a>", false, 21},
        {"<a><ab></a>", 0, true, "a", "<ab>", false, 11},  // "<ab" is no opener of a
        {"<a><a x=\"1\"></a>", 0, false, "", "", false, 0},  // the inner a stays open
        {"<string k=\"v\">x</string>", 0, false, "", "", false, 0},
        {"<a>", 0, false, "", "", false, 0},
        {"x<a/>", 0, false, "", "", false, 0},
        {"<a", 0, false, "", "", false, 0},
        {"<a/>", 4, false, "", "", false, 0},
        {"..<b>c</b>", 2, true, "b", "c", false, 10},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        std::size_t pos = c.depart;
        ElementXml e;
        ASSERT_EQ(lireElementXml(c.texte, pos, e), c.ok);
        if (!c.ok) {
            // After a failure the position is unchanged, so the caller can tell where reading
            // stopped.
            EXPECT_EQ(pos, c.depart);
            continue;
        }
        EXPECT_EQ(e.balise, c.balise);
        EXPECT_EQ(e.contenu, c.contenu);
        EXPECT_EQ(e.autoFerme, c.autoFerme);
        EXPECT_EQ(pos, c.fin);
    }
}

TEST(CaptureOneStyle, ReadingDictEntries) {
    const auto e = lireEntreesDict(
        "<key>A</key> <real>1</real><key>B</key><dict><key>C</key><true/></dict><key>D</key><false/>"
        "<key>E</key><string a=\"1\">x</string><key>F</key><real>2</real>");
    // Three entries, A, B and D. The value of E has an attribute and cannot be read, which ends
    // the scan, so F is never reached. What was read before that is kept.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].cle, "A");
    EXPECT_EQ(e[0].contenu, "1");
    EXPECT_EQ(e[1].balise, "dict");
    // The content of a nested dictionary stays as raw text, ready to be passed to the same
    // function again.
    EXPECT_EQ(e[1].contenu, "<key>C</key><true/>");
    EXPECT_TRUE(e[2].autoFerme);
    EXPECT_EQ(e[2].balise, "false");
    // An entry needs both parts: a key without a value gives nothing.
    EXPECT_TRUE(lireEntreesDict("<key>A</key>").empty());
    EXPECT_TRUE(lireEntreesDict("<key>A").empty());
}

TEST(CaptureOneStyle, PropertyListFailures) {
    // The refusals follow the steps of reading: blank text, no plist, no dictionary, a dictionary
    // that cannot be read, one without entries, and last a style whose keys have no equivalent.
    EXPECT_EQ(styleTestErreur("\n\n \t\r\n"), "Fichier vide.");
    EXPECT_EQ(styleTestErreur("<xml/>"), "Ce fichier n'est pas un style .costyle (plist attendue).");
    EXPECT_EQ(styleTestErreur("bonjour"), "Ce fichier n'est pas un style .costyle (plist attendue).");
    EXPECT_EQ(styleTestErreur("<plist></plist>"), "Aucun dictionnaire dans la plist.");
    EXPECT_EQ(styleTestErreur("<plist><dict k=\"1\"></dict k=\"1\"></plist>"), "plist illisible.");
    EXPECT_EQ(styleTestErreur("<plist><dict><key>T</key>"), "plist illisible.");
    EXPECT_EQ(styleTestErreur("<plist><dict/></plist>"), "Aucun réglage dans ce style.");
    // White balance alone is not enough to make a preset, as those two keys are only reported as
    // ignored. The message counts them as read.
    EXPECT_EQ(styleTestErreur(styleTestPlist("<key>WhiteBalanceTempKey</key><real>5000</real>"
                                             "<key>WhiteBalanceTintKey</key><real>3</real>")),
              "Aucun réglage de ce style n'a d'équivalent dans Ardelune (2 clés lues).");
}

TEST(CaptureOneStyle, PropertyListValues) {
    // Repeated keys are applied in order. The second exposure wins with -1, and the key is listed
    // twice as mapped. The second contrast, "inf", is not a usable number, so it is ignored and
    // the earlier 12 stays.
    LightroomPreset p = styleTestConvertir(styleTestPlist(
        "<key>T</key><string>Portrait &amp; chaud</string>"
        "<key>ExposureRegularKey</key><real>7.5</real>"
        "<key>ContrastRegularKey</key><string> 12 </string>"
        "<key>SaturationRegularKey</key><true/>"
        "<key>ClarityRegularKey</key><real>-150</real>"
        "<key>StructureRegularKey</key><real>12abc</real>"
        "<key>WhiteBalanceTempKey</key><real>5000</real>"
        "<key>ColorBalance</key><string>0;1</string>"
        "<key></key><real>1</real>"
        "<key>ContrastRegularKey</key><real>inf</real>"
        "<key>ExposureRegularKey</key><real>-1</real>"));
    // In this form the name keeps its entity as written, whereas the SL form decodes it.
    EXPECT_EQ(p.name, "Portrait &amp; chaud");
    EXPECT_EQ(p.group, "Capture One");
    EXPECT_EQ(p.params.exposure, -1);
    EXPECT_EQ(p.params.contrast, 12);
    EXPECT_EQ(p.params.saturation, 0);
    // -150 is brought back to the limit of -100 and still counts as approximated, not as ignored.
    EXPECT_EQ(p.params.clarity, -100);
    // "12abc" is refused as a whole; its leading 12 is not used.
    EXPECT_EQ(p.params.texture, 0);
    EXPECT_EQ(p.report.mapped, (Liste{"ExposureRegularKey", "ContrastRegularKey", "ExposureRegularKey"}));
    EXPECT_EQ(p.report.approximated, Liste{"ClarityRegularKey (rendu Clarté approché)"});
    // Follows the order of the keys in the style. The entry with an empty key leaves no trace, and
    // only white balance comes with an explanation.
    EXPECT_EQ(p.report.ignored, (Liste{"SaturationRegularKey", "StructureRegularKey",
                                       "WhiteBalanceTempKey (balance des blancs dépendant du boîtier)", "ColorBalance",
                                       "ContrastRegularKey"}));
    // Without "<plist", a well-formed dict is read.
    p = styleTestConvertir("<dict><key>StructureRegularKey</key><integer>40</integer></dict>");
    EXPECT_EQ(p.params.texture, 40);
    EXPECT_EQ(p.report.approximated, Liste{"StructureRegularKey (rendu Texture approché)"});
    EXPECT_EQ(p.name, "");
}

TEST(CaptureOneStyle, SubStyles) {
    const std::string sous = "<key>SubStyles</key><array><dict><key>ContrastRegularKey</key><real>20</real></dict>"
                             "<dict><key>ExposureRegularKey</key><real>1</real></dict></array>";
    // When the first sub-style has settings, it replaces those of the outer dictionary instead of
    // adding to them: saturation 9 is dropped, and the second sub-style with its exposure is not
    // read. The name still comes from the outer level.
    LightroomPreset p = styleTestConvertir(
        styleTestPlist("<key>T</key><string>Haut</string><key>SaturationRegularKey</key><real>9</real>" + sous));
    EXPECT_EQ(p.name, "Haut");
    EXPECT_EQ(p.params.contrast, 20);
    EXPECT_EQ(p.params.saturation, 0);
    EXPECT_EQ(p.params.exposure, 0);
    EXPECT_EQ(p.report.mapped, Liste{"ContrastRegularKey"});
    // An empty first sub-style does not replace anything, so the outer saturation is used.
    p = styleTestConvertir(styleTestPlist(
        "<key>SaturationRegularKey</key><real>9</real><key>SubStyles</key><array><dict></dict></array>"));
    EXPECT_EQ(p.params.saturation, 9);
    EXPECT_TRUE(p.report.ignored.empty());  // SubStyles leaves no trace
}

// The form Capture One writes.
TEST(CaptureOneStyle, EngineForm) {
    LightroomPreset p = styleTestConvertir(
        "<?xml version=\"1.0\"?>\n<SL Engine=\"900\">\n"
        "<E K=\"Name\" V=\"Velvia &amp; co\" />\n<E K=\"Exposure\" V=\"9\" />\n<E K=\"Contrast\" V=\" -120 \" />\n"
        "<E K=\"Saturation\" V=\"x\" />\n<E K=\"Clarity\" V=\"15\" />\n<E K=\"ClarityStructure\" V=\"-5\" />\n"
        "<E K=\"UsmAmount\" V=\"10\" />\n<E V=\"3\" />\n<E K=\"Exposure\" />\n<Autre K=\"Contrast\" V=\"1\" />\n"
        "</SL>");
    EXPECT_EQ(p.name, "Velvia & co");
    EXPECT_EQ(p.group, "Capture One");
    // Values are limited to the range of the setting: 9 becomes 5 here, and " -120 " is trimmed
    // and becomes -100.
    EXPECT_EQ(p.params.exposure, 5);
    EXPECT_EQ(p.params.contrast, -100);
    EXPECT_EQ(p.params.saturation, 0);
    EXPECT_EQ(p.params.clarity, 15);
    EXPECT_EQ(p.params.texture, -5);
    // The <Autre> element has a valid key and value but adds no second Contrast, because only E
    // elements are read.
    EXPECT_EQ(p.report.mapped, (Liste{"Exposure", "Contrast"}));
    EXPECT_EQ(p.report.approximated,
              (Liste{"Clarity (rendu Clarté approché)", "ClarityStructure (rendu Texture approché)"}));
    // An E without a value is reported as ignored, which is why Exposure stands here as well as
    // among the mapped keys. An E without a key has nothing to report and is skipped.
    EXPECT_EQ(p.report.ignored, (Liste{"Saturation", "UsmAmount", "Exposure"}));

    // Two keys are counted, GradationCurve and UUID: the name is not a setting and is left out of
    // the number.
    EXPECT_EQ(styleTestErreur("<SL Engine=\"1300\"><E K=\"Name\" V=\"Courbe\"/><E K=\"GradationCurve\" V=\"0,0;1,1\"/>"
                              "<E K=\"UUID\" V=\"1\"/></SL>"),
              "Aucun réglage de ce style n'a d'équivalent dans Ardelune (2 clés lues).");
    // The line number counts from 1 and points at the line where the markup breaks off.
    EXPECT_EQ(styleTestErreur("<SL><E K=\"Contrast\" V=\"1\"/>\n<E K=\"x\""),
              "Style Capture One illisible (XML mal formé, ligne 2).");
    EXPECT_EQ(styleTestErreur("<SL/>"), "Aucun réglage de ce style n'a d'équivalent dans Ardelune (0 clés lues).");
    // E elements are accepted only under an SL root; any other root is taken for a failed property
    // list.
    EXPECT_EQ(styleTestErreur("<Style><E K=\"Contrast\" V=\"1\"/></Style>"),
              "Ce fichier n'est pas un style .costyle (plist attendue).");
}

TEST(CaptureOneStyle, HostileTextsStayLinear) {
    // One time limit covers all the texts of this test. Each is built so that searching for a
    // closing tag again from every opener would take quadratic time.
    const auto t0 = std::chrono::steady_clock::now();
    std::string imbrique = "<plist>";
    for (int i = 0; i < 100000; ++i) imbrique += "<dict>";
    std::string corps = imbrique;
    for (int i = 0; i < 100000; ++i) corps += "</dict>";
    // The outer dictionary closes properly but holds only another dictionary and no key, so there
    // are no entries to read.
    EXPECT_EQ(styleTestErreur(corps), "Aucun réglage dans ce style.");
    EXPECT_EQ(styleTestErreur(imbrique), "plist illisible.");
    std::string ouvreurs = "<plist><dict>";
    for (int i = 0; i < 100000; ++i) ouvreurs += "<dict ";
    EXPECT_EQ(styleTestErreur(ouvreurs), "plist illisible.");
    // The one closing tag cannot balance 100000 openers, so the dictionary still counts as
    // unclosed.
    EXPECT_EQ(styleTestErreur(ouvreurs + "</dict></plist>"), "plist illisible.");

    std::string attributs = "<plist><dict>";
    for (int i = 0; i < 100000; ++i) attributs += "<key>K</key><string a=\"" + std::to_string(i) + "\">1</string>";
    attributs += "<key>ContrastRegularKey</key><real>5</real></dict></plist>";
    // The first value already has an attribute, which ends the scan of entries. The contrast at
    // the end is therefore not reached, and the style has no settings.
    EXPECT_EQ(styleTestErreur(attributs), "Aucun réglage dans ce style.");
    std::string uniques = "<plist><dict>";
    // Each value has a tag name of its own, so anything remembered about one closing tag does not
    // help with the next.
    for (int i = 0; i < 50000; ++i) uniques += "<key>K</key><v" + std::to_string(i) + ">1</v" + std::to_string(i) + ">";
    uniques += "<key>ContrastRegularKey</key><real>5</real></dict></plist>";
    // The single contrast at the end makes the style usable. Without it the 50000 ignored keys
    // would give an error and no report.
    EXPECT_EQ(styleTestConvertir(uniques).report.ignored.size(), 50000u);
    // A tag name of 1 MiB followed by as many "<" signs, each of which could begin a closing tag.
    // Comparing the full name at every one of them would be far too slow.
    const std::string longue = "<plist><dict><key>K</key><" + std::string(1 << 20, 'a') + ">" +
                               std::string(1 << 20, '<') + "</dict></plist>";
    EXPECT_EQ(styleTestErreur(longue), "Aucun réglage dans ce style.");

    std::string sl = "<SL>";
    for (int i = 0; i < 100000; ++i) sl += "<E>";
    // Also shows that the error pointer may be null when parsing fails.
    EXPECT_FALSE(parseCaptureOneStyle(sl, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

}  // namespace
}  // namespace vantorel::presets

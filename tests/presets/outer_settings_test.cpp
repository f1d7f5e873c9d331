/*
 * Checks which settings may stand beside a look in an XMP document, and in what form.
 * verifierExterieurTest wraps an attribute fragment and an element fragment in a document, parses
 * it and hands the description to verifierReglagesExterieurs, which returns flags or throws
 * RefusXmp; the throw becomes a message, so each row is plain data. The tests cover single
 * settings, then a preset that restates the outer settings, then the order of the checks. Messages
 * are compared whole, so a refusal that names another property than expected fails the row.
 */
#include "presets/outer_settings.h"

#include <gtest/gtest.h>

#include "tests/presets/look_test_support.h"

namespace vantorel::presets {
namespace {

using namespace looktest;

// The property name is appended to this prefix. The character before the colon is a no-break
// space, so an ordinary space would make the comparisons fail.
const std::string kRefusExterieurTest = "Propriété Lightroom extérieure non prise en charge\u00a0: ";

struct IssueExterieureTest {
    std::string message;  // empty when accepted
    DrapeauxReglagesExterieurs drapeaux;
};

IssueExterieureTest verifierExterieurTest(const std::string& attributs, const std::string& elements) {
    // The dc prefix is declared here so that rows can place names in a second namespace. Parsing
    // stays outside the try block: a fragment that cannot be parsed ends the test with an
    // exception and cannot pass for a refusal of an outer setting.
    const NoeudXmp racine = lireDocumentXmp(xmpLookTest(attributs + " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"",
                                                        elements));
    IssueExterieureTest r;
    try {
        r.drapeaux = verifierReglagesExterieurs(racine.enfants.at(0).enfants.at(0));
    } catch (const RefusXmp& e) {
        r.message = e.what();
    }
    return r;
}

// Joins n copies of item with commas and puts fin straight after the last. With n at 18 and fin at
// ", -1.0" the list has 19 entries, the last one in short form. The line breaks and indents
// between the elements have to be tolerated, since the list of 19 is accepted in this layout.
std::string pointColorsTest(int n, const std::string& item = "-1.000000", const std::string& fin = "") {
    std::string li;
    for (int i = 0; i < n; ++i) li += (i ? ", " : "") + item;
    return "<crs:PointColors>\n <rdf:Seq>\n  <rdf:li>" + li + fin + "</rdf:li>\n </rdf:Seq>\n</crs:PointColors>";
}

const std::string kColorVarianceTest =
    "<crs:ColorVariance><rdf:Seq><rdf:li>-50.000000</rdf:li></rdf:Seq></crs:ColorVariance>";

std::string courbeTest(const std::string& nom, const std::string& corps = "<rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li>") {
    return "<crs:" + nom + "><rdf:Seq>" + corps + "</rdf:Seq></crs:" + nom + ">";
}

// A preset record that passes as it stands, next to outer settings with Exposure2012 at +0.50. The
// members are pasted unescaped into the text, so a variant can alter attributes, children or even
// the tag structure.
struct PresetTest {
    std::string attributsPreset = "rdf:parseType=\"Resource\"";
    std::string attributsDescription = "rdf:about=\"\" crs:Name=\"P\" crs:UUID=\"0\" crs:Amount=\"1.0\"";
    std::string enfantsDescription = "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">P</rdf:li></rdf:Alt></crs:Name>";
    std::string attributsParametres = "rdf:parseType=\"Resource\"";
    bool parametres = true;
    std::string attributsValeurs = "crs:Version=\"17.0\" crs:Exposure2012=\"+0.50\"";
    std::string enfantsValeurs;
    std::string texte() const {
        return "<crs:Preset " + attributsPreset + "><rdf:Description " + attributsDescription + ">" +
               enfantsDescription +
               (parametres ? "<crs:Parameters " + attributsParametres + "><rdf:Description " + attributsValeurs + ">" +
                                 enfantsValeurs + "</rdf:Description></crs:Parameters>"
                           : std::string()) +
               "</rdf:Description></crs:Preset>";
    }
};

// Starts from the accepted record, so a row states only its difference. With += the row keeps the
// accepted attributes and adds to them; with = it replaces them, and whatever is still needed,
// such as Amount, must be written again.
PresetTest presetVarianteTest(const std::function<void(PresetTest&)>& changer) {
    PresetTest p;
    changer(p);
    return p;
}

TEST(OuterSettings, WhatMayStandAroundALook) {
    const std::string courbes = courbeTest("ToneCurvePV2012") + courbeTest("ToneCurvePV2012Red") +
                                courbeTest("ToneCurvePV2012Green", "") + courbeTest("ToneCurvePV2012Blue");
    const std::string outre = "crs:Exposure2012=\"+0.50\" crs:Contrast2012=\"+10\"";
    // PointColors is compared as text: 19 items of -1.000000 pass, while 18, 20 or a last item of
    // -1.0 do not, though -1.0 is the same number. A comment or a CDATA section in a list is
    // refused even if the visible value is right. Attributes are refused by local name:
    // PointColors under dc and ColorVariance without a prefix fail too.
    const struct {
        const char* nom;
        std::string attributs, elements, message;
        // In order, the flags stand for neutral point colours, neutral colour variance and a
        // preset that restates the outer settings; the rows rely on that order. Colour variance
        // written before the point colours it depends on is still accepted, so it is judged after
        // the children have been read.
        DrapeauxReglagesExterieurs drapeaux;
    } cas[] = {
        {"attributes, curves, look and metadata", outre,
         courbes + "<crs:Look><rdf:Description crs:Name=\"L\"/></crs:Look><crs:Name><rdf:Alt/></crs:Name>"
                   "<crs:ShortName/><crs:SortName/><crs:Group/><crs:Description/><dc:title>t</dc:title>",
         "", {}},
        {"a local-correction container", outre, "<crs:MaskGroupBasedCorrections/>",
         kRefusExterieurTest + "MaskGroupBasedCorrections", {}},
        {"a plain curve of the older process", outre, courbeTest("ToneCurve"), kRefusExterieurTest + "ToneCurve", {}},
        {"attribute PointColors", "crs:PointColors=\"-1.000000\"", "", kRefusExterieurTest + "PointColors", {}},
        {"attribute PointColors elsewhere", "dc:PointColors=\"x\"", "", kRefusExterieurTest + "PointColors", {}},
        {"attribute ColorVariance", "ColorVariance=\"x\"", "", kRefusExterieurTest + "ColorVariance", {}},
        {"attribute Preset", "crs:Preset=\"x\"", pointColorsTest(19), kRefusExterieurTest + "Preset", {}},
        {"neutral point colours", outre, pointColorsTest(19), "", {true, false, false}},
        {"18 items", outre, pointColorsTest(18), kRefusExterieurTest + "PointColors", {}},
        {"20 items", outre, pointColorsTest(20), kRefusExterieurTest + "PointColors", {}},
        {"an item -1.0", outre, pointColorsTest(18, "-1.000000", ", -1.0"), kRefusExterieurTest + "PointColors", {}},
        {"trailing comma", outre, pointColorsTest(19, "-1.000000", ", "), kRefusExterieurTest + "PointColors", {}},
        {"another value", outre, pointColorsTest(19, "-1.000001"), kRefusExterieurTest + "PointColors", {}},
        {"twice", outre, pointColorsTest(19) + pointColorsTest(19), kRefusExterieurTest + "PointColors", {}},
        {"in another namespace", outre,
         "<dc:PointColors><rdf:Seq><rdf:li>-1.000000</rdf:li></rdf:Seq></dc:PointColors>",
         kRefusExterieurTest + "PointColors", {}},
        {"with an attribute", outre,
         "<crs:PointColors rdf:parseType=\"Resource\"><rdf:Seq><rdf:li/></rdf:Seq></crs:PointColors>",
         kRefusExterieurTest + "PointColors", {}},
        {"a Bag", outre, "<crs:PointColors><rdf:Bag><rdf:li>-1.000000</rdf:li></rdf:Bag></crs:PointColors>",
         kRefusExterieurTest + "PointColors", {}},
        {"a comment in the list", outre,
         "<crs:ColorVariance><rdf:Seq><!--x--><rdf:li>-50.000000</rdf:li></rdf:Seq></crs:ColorVariance>" +
             pointColorsTest(19),
         kRefusExterieurTest + "ColorVariance", {}},
        {"CDATA in the item", outre,
         "<crs:ColorVariance><rdf:Seq><rdf:li><![CDATA[-50.000000]]></rdf:li></rdf:Seq></crs:ColorVariance>",
         kRefusExterieurTest + "ColorVariance", {}},
        {"colour variance alone", outre, kColorVarianceTest, kRefusExterieurTest + "ColorVariance", {}},
        {"colour variance with point colours", outre, kColorVarianceTest + pointColorsTest(19), "", {true, true, false}},
        {"colour variance -50.0", outre,
         pointColorsTest(19) + "<crs:ColorVariance><rdf:Seq><rdf:li>-50.0</rdf:li></rdf:Seq></crs:ColorVariance>",
         kRefusExterieurTest + "ColorVariance", {}},
        {"a curve twice", outre, courbeTest("ToneCurvePV2012Red") + courbeTest("ToneCurvePV2012Red"),
         "Courbe extérieure Lightroom dupliquée", {}},
        {"points outside the list", outre, "<crs:ToneCurvePV2012>0, 0</crs:ToneCurvePV2012>",
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"two lists", outre, "<crs:ToneCurvePV2012><rdf:Seq/><rdf:Seq/></crs:ToneCurvePV2012>", "Élément XML dupliqué",
         {}},
        {"a list and text", outre, "<crs:ToneCurvePV2012>x<rdf:Seq/></crs:ToneCurvePV2012>",
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"an attribute on the curve", outre,
         "<crs:ToneCurvePV2012 rdf:parseType=\"Resource\"><rdf:Seq/></crs:ToneCurvePV2012>",
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"an attribute on the list", outre, "<crs:ToneCurvePV2012><rdf:Seq rdf:about=\"\"/></crs:ToneCurvePV2012>",
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"an item with a child", outre, courbeTest("ToneCurvePV2012Blue", "<rdf:li><rdf:Description/></rdf:li>"),
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"another element in the list", outre, courbeTest("ToneCurvePV2012Blue", "<rdf:Description/>"),
         "Structure de courbe extérieure Lightroom invalide", {}},
        {"an item with an attribute", outre, courbeTest("ToneCurvePV2012Blue", "<rdf:li xml:lang=\"fr\">0, 0</rdf:li>"),
         "Structure de courbe extérieure Lightroom invalide", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const IssueExterieureTest r = verifierExterieurTest(c.attributs, c.elements);
        EXPECT_EQ(r.message, c.message);
        // A refused row holds empty braces only to fill the column, so its flags are not compared.
        if (c.message.empty()) EXPECT_EQ(r.drapeaux, c.drapeaux);
    }
}

TEST(OuterSettings, PresetRestatingOuterSettings) {
    const std::string outre = "crs:Exposure2012=\"+0.50\" crs:Contrast2012=\"+10\"";
    const std::string courbe = courbeTest("ToneCurvePV2012", "<rdf:li>0, 10</rdf:li><rdf:li>255, 255</rdf:li>");
    const std::string refus = kRefusExterieurTest + "Preset";
    // Settings must match the photo as text: 0.50 against +0.50 is refused, and so is Clarity2012
    // at 0 when the photo has none. The amount is read as a number, so 1.0 and +1e0 both pass, but
    // it has to be present and equal 1. The preset may leave out settings the photo has, as it
    // does with Contrast2012. All refusals share one message, so the row name is the only clue to
    // the cause.
    const struct {
        const char* nom;
        std::string elements, message;
    } cas[] = {
        {"restates an attribute", PresetTest().texte(), ""},
        {"restates a curve", courbe + presetVarianteTest([&](PresetTest& p) { p.enfantsValeurs = courbe; }).texte(), ""},
        {"look amount 1, version not compared",
         presetVarianteTest([](PresetTest& p) {
             // LookAmount follows the rule for Amount: 1 passes and 0.8 is refused below. Cluster
             // and the two Supports attributes are accepted without a counterpart in outre.
             p.attributsDescription += " crs:LookAmount=\"1\" crs:Cluster=\"c\" crs:SupportsAmount=\"True\" "
                                       "crs:SupportsMonochrome=\"False\"";
             // ProcessVersion passes although outre does not hold it, unlike an ordinary setting.
             // An empty rdf:about is accepted too; a filled one on the description is refused
             // below.
             p.attributsValeurs += " crs:ProcessVersion=\"15.4\" rdf:about=\"\"";
             p.enfantsDescription += "<crs:Group><rdf:Alt/></crs:Group>";
         }).texte(),
         ""},
        {"amount +1", presetVarianteTest([](PresetTest& p) { p.attributsDescription = "crs:Amount=\"+1e0\""; }).texte(),
         ""},
        {"sign on one side only",
         presetVarianteTest([](PresetTest& p) { p.attributsValeurs = "crs:Exposure2012=\"0.50\""; }).texte(), refus},
        {"a value the photo lacks",
         presetVarianteTest([](PresetTest& p) { p.attributsValeurs += " crs:Clarity2012=\"0\""; }).texte(), refus},
        {"a value in another namespace",
         presetVarianteTest([](PresetTest& p) { p.attributsValeurs += " dc:format=\"x\""; }).texte(), refus},
        {"no parameters", presetVarianteTest([](PresetTest& p) { p.parametres = false; }).texte(), refus},
        {"amount 0.5", presetVarianteTest([](PresetTest& p) { p.attributsDescription = "crs:Amount=\"0.5\""; }).texte(),
         refus},
        {"no amount", presetVarianteTest([](PresetTest& p) { p.attributsDescription = "crs:Name=\"P\""; }).texte(), refus},
        {"amount as text", presetVarianteTest([](PresetTest& p) { p.attributsDescription = "crs:Amount=\"un\""; }).texte(),
         refus},
        {"look amount 0.8",
         presetVarianteTest([](PresetTest& p) { p.attributsDescription += " crs:LookAmount=\"0.8\""; }).texte(), refus},
        {"an unknown attribute",
         presetVarianteTest([](PresetTest& p) { p.attributsDescription += " crs:Exposure2012=\"+0.50\""; }).texte(), refus},
        {"an about with a value",
         presetVarianteTest([](PresetTest& p) { p.attributsDescription = "crs:Amount=\"1\" rdf:about=\"x\""; }).texte(),
         refus},
        {"a curve that differs in one attribute",
         courbe + presetVarianteTest([&](PresetTest& p) {
                      // The points equal the photo's; only the language attribute on the second
                      // item differs, and that is enough to refuse.
                      p.enfantsValeurs = courbeTest("ToneCurvePV2012", "<rdf:li>0, 10</rdf:li><rdf:li xml:lang=\"x\">255, "
                                                                       "255</rdf:li>");
                  }).texte(),
         refus},
        {"a curve the photo lacks", presetVarianteTest([&](PresetTest& p) { p.enfantsValeurs = courbe; }).texte(), refus},
        {"a second preset", PresetTest().texte() + PresetTest().texte(), refus},
        {"a preset in another namespace", "<dc:Preset/>", refus},
        {"text in the preset", presetVarianteTest([](PresetTest& p) { p.attributsPreset += ">x<dc:y/"; }).texte(), refus},
        {"a Literal preset",
         presetVarianteTest([](PresetTest& p) { p.attributsPreset = "rdf:parseType=\"Literal\""; }).texte(), refus},
        {"two parameter blocks",
         presetVarianteTest([](PresetTest& p) {
             // This block lands before the usual one, so the description ends up with two
             // Parameters elements.
             p.enfantsDescription += "<crs:Parameters><rdf:Description/></crs:Parameters>";
         }).texte(),
         refus},
        {"a name without its Alt",
         presetVarianteTest([](PresetTest& p) { p.enfantsDescription = "<crs:Name>P</crs:Name>"; }).texte(), refus},
        {"another child", presetVarianteTest([](PresetTest& p) { p.enfantsDescription = "<crs:Look/>"; }).texte(), refus},
        {"parameters with an attribute",
         presetVarianteTest([](PresetTest& p) { p.attributsParametres = "crs:Version=\"1\""; }).texte(), refus},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const IssueExterieureTest r = verifierExterieurTest(outre, c.elements);
        EXPECT_EQ(r.message, c.message);
        if (c.message.empty()) EXPECT_EQ(r.drapeaux, (DrapeauxReglagesExterieurs{false, false, true}));
    }
}

TEST(OuterSettings, ChecksRunInOrder) {
    // Attributes first, then the children in order, then colour variance, then the preset.
    EXPECT_EQ(verifierExterieurTest("crs:Preset=\"x\"", "<crs:Masks/>").message, kRefusExterieurTest + "Preset");
    // The repeated curve would be refused with its own message, but Masks stands first in the
    // document and stops the check.
    EXPECT_EQ(verifierExterieurTest("", "<crs:Masks/>" + courbeTest("ToneCurvePV2012") + courbeTest("ToneCurvePV2012"))
                  .message,
              kRefusExterieurTest + "Masks");
    // The empty preset would be refused as well and is written first, yet the colour variance is
    // reported, because the preset is judged last.
    EXPECT_EQ(verifierExterieurTest("", "<crs:Preset/>" + kColorVarianceTest).message,
              kRefusExterieurTest + "ColorVariance");
}

}  // namespace
}  // namespace vantorel::presets

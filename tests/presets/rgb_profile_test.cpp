/*
 * Tests the conversion of a standalone Look profile, an XMP document that carries its own RGB
 * table, into a record with names, digests, settings and native parameters. The fixtures compose
 * such a document from attributes and child elements, so each case can alter one detail and
 * compare the resulting record or the exact refusal. A refusal also fills the record, with its
 * diagnostic, instead of leaving the old contents. Recognition is tested apart from conversion,
 * because it accepts documents that conversion then refuses. Adobe RGB tables need an engine
 * option that one test turns on for part of its length.
 */
#include "presets/rgb_profile.h"

#include <gtest/gtest.h>

#include "engine/compute/engine_options.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/model/develop_json.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;

// The Adobe RGB tables open only with the experimental switch.
engine::EngineOptions optionsAdobeRgbOuvert() {
    // Starts from the options in force and changes one field, so the rest of the engine
    // configuration stays as it was.
    engine::EngineOptions o = engine::engineOptions();
    o.adobeRgbTables = true;
    return o;
}
// Opens the switch for the lifetime of the object. It must therefore be a named local: a temporary
// would close the switch again at the end of its own statement.
class VerrouAdobeRgbOuvert {
public:
    VerrouAdobeRgbOuvert() : options_(optionsAdobeRgbOuvert()) {}

private:
    engine::ScopedEngineOptions options_;
};

// Covers the accepting path with a document whose extra settings are all tolerated and whose
// curves are straight lines, so the profile comes out as a bare table with default develop
// settings.
TEST(StandaloneRgbProfile, ConvertsEveryFact) {
    const TableRgbFix t = tableRgbFix();
    // Zero is accepted in several spellings here, "0.0" for RedHue and "-0" for ShadowTint. The
    // crs:Name attribute competes with a Name element, and the element wins. The second curve
    // writes its last point without a space, to show below that point texts are kept as written.
    const std::string xmp =
        profilFix(t, "crs:Sharpness=\"40\" crs:SharpenRadius=\"+1.0\" crs:RedHue=\"0.0\" crs:ShadowTint=\"-0\" "
                     "crs:GrainAmount=\"0\" crs:OverrideLookVignette=\"False\" crs:CameraModelRestriction=\"\" "
                     "crs:Name=\"Autre\" crs:SharpenEdgeMasking=\"0\"",
                  altFix("Name", "Vivid") + altFix("ShortName", "V") + altFix("Group", "Creative") +
                      altFix("Description", "Bright") + courbeFix("ToneCurvePV2012") +
                      courbeFix("ToneCurvePV2012Red", "<rdf:li>0, 0</rdf:li><rdf:li>255,255</rdf:li>"));
    ProfilRgbAutonome p;
    std::string erreur = "ancien";
    ASSERT_TRUE(convertirProfilRgbCameraRaw(xmp, &p, &erreur)) << erreur;
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(p.diagnostic, "");
    EXPECT_EQ(p.typeTable, 1u);
    EXPECT_EQ(p.nom, "Vivid");
    EXPECT_EQ(p.groupe, "Creative");
    EXPECT_EQ(p.origine, "Converti du profil autonome « Vivid » de Camera Raw.");
    EXPECT_EQ(p.uuid, "0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    // The digest covers the whole document text as received, so any change to the file, even in
    // blanks, gives another value.
    EXPECT_EQ(p.xmpSha256, sha256Test(xmp));
    EXPECT_EQ(p.referenceExterne, t.MD5());
    EXPECT_TRUE(p.referenceConcordante);
    EXPECT_FALSE(p.compositionInterne);
    // Sharpening values are not applied but listed as reserves, with their text unchanged: "+1.0"
    // keeps its sign and its decimal. The neutral calibration, grain and vignette attributes leave
    // no trace in this list.
    EXPECT_EQ(p.reserves, (std::vector<std::string>{"Sharpness=40", "SharpenRadius=+1.0", "SharpenEdgeMasking=0"}));
    EXPECT_TRUE(p.supportsAmountPresent);
    EXPECT_TRUE(p.intensiteReglable);
    EXPECT_EQ(p.tableRgb.adobeDigest, t.md5);
    EXPECT_EQ(p.tableRgb.canonicalSha256, t.sha256);
    EXPECT_EQ(p.recette, "rgb-operator-v1");
    EXPECT_EQ(p.reglagesCaches, "");
    EXPECT_EQ(engine::toJson(p.reglages), engine::toJson(engine::DevelopParams{}));
    // Compared as an exact string, so key order and spacing count. Attribute names come out in
    // alphabetical order, and the points "255, 255" and "255,255" keep their different spacing.
    // Sharpening and calibration attributes do not appear.
    EXPECT_EQ(p.parametresNatifs,
              "{\"attributs\":{\"ConvertToGrayscale\":\"False\",\"ProcessVersion\":\"11.0\",\"RGBTable\":\"" + t.MD5() +
                  "\",\"Version\":\"14.0\"},\"autres\":[],\"courbes\":{\"ToneCurvePV2012\":[\"0, 0\",\"255, "
                  "255\"],\"ToneCurvePV2012Red\":[\"0, 0\",\"255,255\"]}}");
    EXPECT_FALSE(engine::looks::ecrireJsonRgb(p).empty());
}

TEST(StandaloneRgbProfile, NamesReferencesAndAmountSwitch) {
    const TableRgbFix t = tableRgbFix();
    // Two languages under one name: the expected result is the en-US item, which also comes first.
    const std::string vivid =
        "<crs:Name><rdf:Alt><rdf:li xml:lang=\"en-US\">Vivid</rdf:li><rdf:li xml:lang=\"fr\">Vif</rdf:li></rdf:Alt>"
        "</crs:Name>";
    const std::string reference = "crs:RGBTable=\"" + t.MD5() + "\"";
    const std::string base = "crs:PresetType=\"Look\" ";
    struct Case {
        const char* what;
        std::string xmp;
        const char* nom;
        bool concordante, supportsPresent, supports;
    };
    // The two amount flags tell an absent attribute from a stated one: without SupportsAmount both
    // are false, with "False" the first is true and the second false. The last case has a
    // reference and a resource name that agree with each other, apart from letter case, but not
    // with the table's digest. It is accepted, and only the agreement flag turns false.
    const Case cases[] = {
        {"element beats attribute", xmpLookTest(base + reference + " crs:Name=\"Other\" " + ressourceFix(t), vivid),
         "Vivid", true, false, false},
        {"attribute alone", xmpLookTest(base + reference + " crs:Name=\"Other\" " + ressourceFix(t)), "Other", true,
         false, false},
        {"no name", xmpLookTest(base + reference + " " + ressourceFix(t) + " crs:SupportsAmount=\"False\""), "", true,
         true, false},
        {"lower-case reference, upper-case resource",
         xmpLookTest(base + "crs:RGBTable=\"" + t.md5 + "\" " + ressourceFix(t)), "", true, false, false},
        {"upper-case reference, lower-case resource",
         xmpLookTest(base + reference + " crs:Table_" + t.md5 + "=\"" + t.texte + "\""), "", true, false, false},
        {"a reference that is not the table's digest",
         xmpLookTest(base + "crs:RGBTable=\"0123456789abcdef0123456789ABCDEF\" "
                            "crs:Table_0123456789ABCDEF0123456789abcdef=\"" + t.texte + "\""),
         "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfilRgbAutonome p;
        std::string erreur;
        ASSERT_TRUE(convertirProfilRgbCameraRaw(c.xmp, &p, &erreur)) << erreur;
        EXPECT_EQ(p.nom, c.nom);
        EXPECT_EQ(p.origine, std::string("Converti du profil autonome « ") + c.nom + " » de Camera Raw.");
        EXPECT_EQ(p.referenceConcordante, c.concordante);
        EXPECT_EQ(p.supportsAmountPresent, c.supportsPresent);
        EXPECT_EQ(p.intensiteReglable, c.supports);
        // The native parameters name the decoded table, whatever the file says.
        EXPECT_NE(p.parametresNatifs.find("\"RGBTable\":\"" + t.MD5() + "\""), std::string::npos);
        // The stored reference is 32 digits with no lower-case letter, even when the file writes
        // it in lower or mixed case.
        EXPECT_EQ(p.referenceExterne.size(), 32u);
        EXPECT_EQ(p.referenceExterne.find_first_of("abcdef"), std::string::npos);
    }
}

// Here the contrast, the saturation and a bent curve are active, so the table alone no longer
// describes the profile. The record must then name another recipe and carry the settings with it.
TEST(StandaloneRgbProfile, ActiveInternalSettingsCarryTheHiddenSettings) {
    const TableRgbFix t = tableRgbFix();
    const std::string xmp =
        profilFix(t, "crs:Contrast2012=\"+20\" crs:Saturation=\"-10\"",
                  altFix("Name", "Punch") +
                      courbeFix("ToneCurvePV2012", "<rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li>"));
    ProfilRgbAutonome p;
    std::string erreur;
    ASSERT_TRUE(convertirProfilRgbCameraRaw(xmp, &p, &erreur)) << erreur;
    EXPECT_TRUE(p.compositionInterne);
    EXPECT_EQ(p.recette, "rgb-operator-reglages-v1");
    EXPECT_EQ(p.reglages.contrast, 20);
    EXPECT_EQ(p.reglages.saturation, -10);
    ASSERT_EQ(p.reglages.master.size(), 3u);
    // The middle point (128, 140) is the one that departs from a straight line; the end points
    // alone would be neutral.
    EXPECT_EQ(p.reglages.master[1].y, 140);
    engine::DevelopParams relu;
    // The hidden settings are a JSON text that must read back. Comparing the two objects after
    // writing both again avoids any dependence on the layout of the stored text, which is only
    // required to hold no line break.
    ASSERT_TRUE(engine::fromJson(p.reglagesCaches, &relu, nullptr));
    EXPECT_EQ(engine::toJson(relu), engine::toJson(p.reglages));
    EXPECT_EQ(p.reglagesCaches.find('\n'), std::string::npos);
    EXPECT_FALSE(engine::looks::ecrireJsonRgb(p).empty());
}

TEST(StandaloneRgbProfile, AdobeRgbTables) {
    EnteteRgbTest adobe;
    adobe.primaires = 1;
    adobe.gamma = 3;
    const TableRgbFix t = tableRgbFix(900, adobe);
    ProfilRgbAutonome p;
    std::string erreur;
    // Runs before the switch is opened, so it relies on the surrounding options having it closed.
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t), &p, &erreur));
    EXPECT_EQ(erreur, "RGBTable Adobe RGB : rendu expérimental fermé");
    // Stays in force until the end of the test. The last refusal below therefore cannot come from
    // a closed switch: it comes from joining an active setting to an Adobe RGB table.
    const VerrouAdobeRgbOuvert ouvert;
    ASSERT_TRUE(convertirProfilRgbCameraRaw(profilFix(t), &p, &erreur)) << erreur;
    EXPECT_EQ(p.tableRgb.contrat(true), 2);
    EXPECT_EQ(p.recette, "rgb-operator-v1");
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t, "crs:Contrast2012=\"+20\""), &p, &erreur));
    EXPECT_EQ(erreur, "Composition interne avec table Adobe RGB non qualifiée");
    // p still holds the record of the successful conversion above, so this also shows that a later
    // refusal writes its diagnostic over it.
    EXPECT_EQ(p.diagnostic, erreur);
}

// Fixes one message per broken document. Because the texts are compared exactly, the table also
// fixes which check speaks first when a document breaks more than one rule, so reordering checks
// in the converter can fail cases here.
TEST(StandaloneRgbProfile, RefusalsLeaveTheRecordWithItsDiagnostic) {
    const TableRgbFix t = tableRgbFix();
    // A second table with another digest, used to add a surplus resource or to put the wrong
    // resource beside a reference.
    const TableRgbFix autre = tableRgbFix(300);
    const std::string rdf = "<rdf:RDF xmlns:rdf=\"" + kUriRdfTest + "\" xmlns:crs=\"" + kUriCrsTest + "\">";
    const std::string description = "<rdf:Description crs:PresetType=\"Look\"/>";
    const std::string reglage = "Réglage interne du profil non pris en charge : ";
    const std::string etalonnage = "Étalonnage interne du profil non pris en charge : ";
    // Has the resource but no reference, so the cases that use it can add a malformed one or none
    // at all.
    const std::string base = "crs:PresetType=\"Look\" " + ressourceFix(t) + " ";
    struct Case {
        std::string what, xmp, erreur;
    };
    // Several cases sit just beside an accepted value: sharpness 41 against 40, calibration "0,0"
    // against "0.0", vignette "false" against "False". Exposure2012 is refused even at zero. The
    // cases that use replace look up a position in one copy of the profile and edit another; the
    // copies must be identical, and the counts 6 and 12 are the lengths of the quoted texts
    // replaced. If the searched text disappeared from the fixture, replace would throw instead of
    // quietly testing a valid profile.
    std::vector<Case> cases = {
        {"no RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "RDF absent"},
        {"two RDF", "<x:x xmlns:x=\"adobe:ns:meta/\">" + rdf + description + "</rdf:RDF>" + rdf + "</rdf:RDF></x:x>",
         "Élément XML dupliqué"},
        {"a second element in RDF", rdf + description + "<rdf:Description/></rdf:RDF>",
         "Structure de profil autonome non prise en charge"},
        {"text in RDF", rdf + description + "texte</rdf:RDF>", "Structure de profil autonome non prise en charge"},
        {"no description", rdf + "<rdf:Bag/></rdf:RDF>", "Description du profil absente"},
        {"a preset, not a look", profilFix(t, "").replace(profilFix(t, "").find("\"Look\""), 6, "\"Normal\""),
         "Ce fichier n'est pas un profil Look de Camera Raw"},
        {"text between elements", profilFix(t, "", altFix("Name", "V") + " texte " + courbeFix("ToneCurvePV2012")),
         "Texte sémantique dans une enveloppe Look non prise en charge"},
        {"a descriptive element with an attribute",
         profilFix(t, "", "<crs:Name xml:lang=\"fr\"><rdf:Alt><rdf:li>V</rdf:li></rdf:Alt></crs:Name>"),
         "Structure descriptive Look non prise en charge"},
        {"a descriptive element without its Alt", profilFix(t, "", "<crs:Group>Creative</crs:Group>"),
         "Structure descriptive Look non prise en charge"},
        {"an item with another attribute",
         profilFix(t, "", "<crs:Name><rdf:Alt><rdf:li crs:x=\"1\">V</rdf:li></rdf:Alt></crs:Name>"),
         "Structure descriptive Look non prise en charge"},
        {"a nested look", profilFix(t, "", "<crs:Look/>"), "Look imbriqué dans un profil autonome non pris en charge"},
        {"text in a curve", profilFix(t, "", "<crs:ToneCurvePV2012> x <rdf:Seq/></crs:ToneCurvePV2012>"),
         "Texte sémantique dans une enveloppe Look non prise en charge"},
        {"two well-formed curves",
         profilFix(t, "", courbeFix("ToneCurvePV2012Red") + courbeFix("ToneCurvePV2012Red") + "<crs:ToneCurvePV2012Red/>"),
         "Courbe interne dupliquée"},
        {"a curve gone to autres is no duplicate",
         profilFix(t, "", courbeFix("ToneCurvePV2012Red", "", " crs:x=\"1\"") + courbeFix("ToneCurvePV2012Red")),
         "Look/Parameters contient une structure non prise en charge"},
        {"text in a curve's Seq goes to autres",
         profilFix(t, "", "<crs:ToneCurvePV2012><rdf:Seq>x</rdf:Seq></crs:ToneCurvePV2012>"),
         "Look/Parameters contient une structure non prise en charge"},
        {"an empty curve", profilFix(t, "", courbeFix("ToneCurvePV2012Green", "")), "Courbe interne invalide"},
        {"two Seq in a curve", profilFix(t, "", "<crs:ToneCurvePV2012><rdf:Seq/><rdf:Seq/></crs:ToneCurvePV2012>"),
         "Élément XML dupliqué"},
        {"an HSV table beside the RGB one", profilFix(t, "crs:LookTable=\"ABCD\""),
         "Look RGB absent ou combinaison HSV/RGB non qualifiée"},
        {"a reference of 31 digits", xmpLookTest(base + "crs:RGBTable=\"" + t.MD5().substr(1) + "\""),
         "Référence RGBTable invalide"},
        {"a reference of 33 digits", xmpLookTest(base + "crs:RGBTable=\"" + t.MD5() + "0\""),
         "Référence RGBTable invalide"},
        {"a reference with a g", xmpLookTest(base + "crs:RGBTable=\"g" + t.MD5().substr(1) + "\""),
         "Référence RGBTable invalide"},
        {"an empty reference", xmpLookTest(base + "crs:RGBTable=\"\""), "Référence RGBTable invalide"},
        {"no reference", xmpLookTest(base), "Référence RGBTable invalide"},
        {"two resources on the description", profilFix(t, ressourceFix(autre)),
         "Profil autonome à plusieurs ressources RGBTable non pris en charge"},
        {"a second resource in a child",
         profilFix(t, "", "<crs:Extra crs:Table_" + autre.MD5() + "=\"" + autre.texte + "\"/>"),
         "Profil autonome à plusieurs ressources RGBTable non pris en charge"},
        {"its table in a child element",
         xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"" + t.MD5() + "\"",
                     "<crs:Extra " + ressourceFix(t) + "/>"),
         "Ressource RGBTable absente"},
        {"a resource of 31 digits",
         xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"" + t.MD5() + "\" crs:Table_" + t.MD5().substr(1) +
                     "=\"" + t.texte + "\""),
         "Ressource RGBTable absente"},
        {"the resource of another table", xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"" + t.MD5() + "\" " +
                                                      ressourceFix(autre)),
         "Ressource RGBTable absente"},
        {"a table text too short", xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"" + t.MD5() + "\" crs:Table_" +
                                               t.MD5() + "=\"00000\""),
         "Taille RGBTable non prise en charge"},
        {"a non-empty rdf:about", profilFix(t).replace(profilFix(t).find("rdf:about=\"\""), 12, "rdf:about=\"x\""),
         "Structure descriptive Look non prise en charge"},
        {"xml:lang on the description", profilFix(t, "xml:lang=\"fr\""),
         "Structure descriptive Look non prise en charge"},
        {"an attribute without namespace", profilFix(t, "plain=\"1\""),
         "Structure descriptive Look non prise en charge"},
        {"a camera restriction", profilFix(t, "crs:CameraModelRestriction=\"Canon EOS R5\""),
         "Profil réservé à un modèle d'appareil non pris en charge"},
        {"calibration 1", profilFix(t, "crs:RedHue=\"1\""), etalonnage + "RedHue"},
        {"calibration 0,0", profilFix(t, "crs:BlueSaturation=\"0,0\""), etalonnage + "BlueSaturation"},
        {"sharpness 41", profilFix(t, "crs:Sharpness=\"41\""), reglage + "Sharpness"},
        {"grain", profilFix(t, "crs:GrainAmount=\"10\""), reglage + "GrainAmount"},
        {"vignette override in lower case", profilFix(t, "crs:OverrideLookVignette=\"false\""),
         reglage + "OverrideLookVignette"},
        {"SupportsAmount true", profilFix(t).replace(profilFix(t).find("\"True\""), 6, "\"true\""),
         "Look/SupportsAmount invalide"},
        {"an unknown setting", profilFix(t, "crs:Exposure2012=\"0\""),
         "Look/Parameters/Exposure2012 actif ou inconnu, non pris en charge"},
        {"an unknown element", profilFix(t, "", "<crs:Unknown/>"),
         "Look/Parameters contient une structure non prise en charge"},
    };
    // The hostile documents bring their own expected refusal and go through the same checks as the
    // table above.
    for (const DocumentHostileFix& h : documentsHostilesFix()) cases.push_back({h.quoi, h.texte, h.refus});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfilRgbAutonome p;
        // A marker in a field the caller had filled: the refusal must replace the whole record,
        // not only set its diagnostic.
        p.groupe = "témoin";
        std::string erreur = "ancien";
        EXPECT_FALSE(convertirProfilRgbCameraRaw(c.xmp, &p, &erreur));
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_EQ(p.diagnostic, c.erreur);
        // Each refusal must be a known catalogue text or shape, otherwise the interface would have
        // nothing to translate it with.
        EXPECT_TRUE(dansCatalogueRgbFix(c.erreur)) << c.erreur;
        EXPECT_EQ(p.groupe.find("témoin"), std::string::npos);  // the partial record replaced it
        // The digest is set even for documents that are refused very early, so the record still
        // identifies the file it speaks of.
        EXPECT_EQ(p.xmpSha256, sha256Test(c.xmp));
        // Both outputs are optional, and the verdict must be the same without them.
        EXPECT_FALSE(convertirProfilRgbCameraRaw(c.xmp, nullptr, nullptr));
    }
}

// Recognition only decides whether a document is to be handled as a standalone profile. It looks
// for a single description with the Look type and an RGBTable attribute, without judging the value
// of that attribute.
TEST(StandaloneRgbProfile, Recognition) {
    const TableRgbFix t = tableRgbFix();
    struct Case {
        const char* what;
        std::string xmp;
        bool profil;
    };
    // An empty reference is recognised here although conversion refuses it, so the user gets a
    // precise message instead of having the file taken for something else. The prefix "cr" counts
    // as much as "crs", because the namespace address decides and not the prefix. Without an
    // RGBTable attribute, a Look is not claimed.
    std::vector<Case> cases = {
        {"a profile", profilFix(t), true},
        {"another prefix", xmpLookTest("cr:PresetType=\"Look\" cr:RGBTable=\"\"", "", "cr"), true},
        {"an empty reference", xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"\""), true},
        {"no reference", xmpLookTest("crs:PresetType=\"Look\" crs:LookTable=\"ABCD\""), false},
        {"a preset", xmpLookTest("crs:PresetType=\"Normal\" crs:RGBTable=\"\""), false},
        {"two descriptions",
         "<rdf:RDF xmlns:rdf=\"" + kUriRdfTest + "\" xmlns:crs=\"" + kUriCrsTest +
             "\"><rdf:Description crs:PresetType=\"Look\" crs:RGBTable=\"\"/><rdf:Description/></rdf:RDF>",
         false},
        {"not XML", "crs:PresetType=\"Look\" crs:RGBTable=\"\"", false},
    };
    // None of the hostile documents may be recognised, so recognition has to fail quietly where
    // conversion reports a refusal.
    for (const DocumentHostileFix& h : documentsHostilesFix()) cases.push_back({"hostile", h.texte, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(estProfilRgbAutonome(c.xmp), c.profil);
    }
}

// Guards against the opposite mistake: ordinary presets stored as XMP must not be taken for
// profiles, whatever settings they hold.
TEST(StandaloneRgbProfile, RealPresetsAreNoProfiles) {
    const std::filesystem::path dossier = std::filesystem::path(ARL_TESTDATA_DIR) / "presets" / "xmp";
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "testdata absent: " << dossier;
    for (const auto& e : std::filesystem::directory_iterator(dossier)) {
        SCOPED_TRACE(e.path().filename().string());
        // Binary mode keeps line endings as they are on disk, so the readers see the same bytes on
        // every platform.
        std::ifstream f(e.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed; without them the line would
        // declare a function instead of a string.
        const std::string xmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(estProfilRgbAutonome(xmp));
        std::string erreur;
        EXPECT_FALSE(convertirProfilRgbCameraRaw(xmp, nullptr, &erreur));
        // The refusal must concern the kind of document, not a missing table or an unsupported
        // setting, so the type has to be checked before those.
        EXPECT_EQ(erreur, "Ce fichier n'est pas un profil Look de Camera Raw");
    }
}

}  // namespace
}  // namespace vantorel::presets

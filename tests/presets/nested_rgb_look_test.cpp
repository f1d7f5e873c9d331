/*
 * Holds extraireLookRgbImbrique to its contract: true with a filled record, or false with an exact
 * reason and the caller's record untouched. The tests assemble XMP text with the lookfix helpers,
 * and one table fixture usually supplies both the embedded resource and the digest the look refers
 * to, so a row can break a single link between them. An accepted look is checked through the
 * verdict fields of the record and through the profile nested in it. Doubtful settings change that
 * verdict without turning the extraction into a refusal.
 */
#include "presets/nested_rgb_look.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;

// The values differ from what a successful call on a photo without a look writes (empty nom,
// quantite 1.0), so a stray write by a refused call becomes visible. 0.25 is exact in binary,
// which lets the check use plain equality.
LookRgbExtrait extraitTemoinImbrique() {
    LookRgbExtrait t;
    t.nom = "témoin";
    t.quantite = 0.25;
    t.motif = "inchangé";
    return t;
}

// Looks at the three marked fields and at lookTrouve, which the witness leaves at its default. A
// field added to the witness has to be added here too, or a change to it would go unnoticed.
void attendreTemoinImbrique(const LookRgbExtrait& r) {
    EXPECT_EQ(r.nom, "témoin");
    EXPECT_EQ(r.quantite, 0.25);
    EXPECT_EQ(r.motif, "inchangé");
    EXPECT_FALSE(r.lookTrouve);
}

TEST(NestedRgbLook, PhotoWithoutLookKeepsItsOuterFacts) {
    const TableRgbFix t = tableRgbFix();
    const std::string xmp = photoFix(ressourceFix(t) + " crs:Contrast2012=\"+10\"",
                                     courbeFix("ToneCurvePV2012Red") + pointColorsNeutresFix() + presetCoherentFix());
    LookRgbExtrait r = extraitTemoinImbrique();
    std::string erreur = "ancien";
    ASSERT_TRUE(extraireLookRgbImbrique(xmp, &r, &erreur)) << erreur;
    EXPECT_EQ(erreur, "");
    EXPECT_FALSE(r.lookTrouve);
    EXPECT_EQ(r.sha256Xmp, sha256Test(xmp));
    // One crs:Table_ attribute gives one entry, keyed by the digest in upper case and holding the
    // attribute's text. It is collected even though no look refers to it.
    ASSERT_EQ(r.ressourcesRgb.size(), 1u);
    EXPECT_EQ(r.ressourcesRgb.begin()->first, t.MD5());
    EXPECT_EQ(r.ressourcesRgb.begin()->second, t.texte);
    EXPECT_TRUE(r.pointColorsNeutre);
    EXPECT_TRUE(r.colorVarianceNeutre);
    EXPECT_TRUE(r.presetCoherent);
    // The projection keeps the outer settings, drops the resource, the preset
    // record and the colour variance.
    EXPECT_NE(r.projectionXmp.find("crs:Contrast2012=\"+10\""), std::string::npos);
    EXPECT_NE(r.projectionXmp.find("ToneCurvePV2012Red"), std::string::npos);
    EXPECT_NE(r.projectionXmp.find("PointColors"), std::string::npos);
    for (const char* absent : {"Table_", "crs:Preset", "ColorVariance"})
        EXPECT_EQ(r.projectionXmp.find(absent), std::string::npos) << absent;
    // The profile is left as a default record.
    EXPECT_EQ(r.nom, "");
    EXPECT_EQ(r.quantite, 1.0);
    EXPECT_EQ(r.profil.typeTable, 0u);
    EXPECT_EQ(r.profil.parametresNatifs, "{}");
    // An RGB look that cannot be a plain operator gets this recipe too, so the recipe alone does
    // not tell whether a look was found; lookTrouve does.
    EXPECT_EQ(r.profil.recette, "rgb-transport-v1");
    EXPECT_TRUE(r.profil.tableRgb.samples.empty());
    // Both pointers may be null.
    EXPECT_TRUE(extraireLookRgbImbrique(xmp, nullptr, nullptr));
}

// A contrast of 0 and a curve through 0, 0 and 255, 255 change nothing, so the look reduces to its
// table. That gives the operator recipe and an empty motif, even at an amount of 2.
TEST(NestedRgbLook, NeutralRgbLookIsAPlainOperator) {
    const TableRgbFix t = tableRgbFix();
    // The reference in lower case finds the resource stored under upper case.
    std::string xmp = photoFix(
        ressourceFix(t),
        lookFix("crs:Name=\"Cinema\" crs:UUID=\"A1B2\" crs:Amount=\"2\" crs:SupportsAmount=\"True\" rdf:about=\"\" "
                "crs:Version=\"14.0\"",
                "crs:Version=\"14.0\" crs:ProcessVersion=\"11.0\" crs:ConvertToGrayscale=\"False\" "
                "crs:Contrast2012=\"0\" crs:RGBTable=\"" + t.md5 + "\"",
                courbeFix("ToneCurvePV2012"), altFix("Group", "Profiles") + altFix("ShortName", "C")));
    LookRgbExtrait r;
    std::string erreur;
    ASSERT_TRUE(extraireLookRgbImbrique(xmp, &r, &erreur)) << erreur;
    EXPECT_TRUE(r.lookTrouve);
    EXPECT_FALSE(r.lookHsv);
    EXPECT_EQ(r.nom, "Cinema");
    EXPECT_EQ(r.uuid, "A1B2");
    EXPECT_EQ(r.quantite, 2.0);
    EXPECT_TRUE(r.supportsAmountPresent);
    EXPECT_TRUE(r.supportsAmount);
    EXPECT_TRUE(r.qualifie);
    EXPECT_FALSE(r.compositionInterne);
    EXPECT_EQ(r.motif, "");
    const engine::looks::ProfilLookDonnees& p = r.profil;
    EXPECT_EQ(p.typeTable, 1u);
    EXPECT_EQ(p.nom, "Cinema");
    EXPECT_TRUE(p.intensiteReglable);
    EXPECT_TRUE(p.supportsAmountPresent);
    EXPECT_EQ(p.recette, "rgb-operator-v1");
    // The profile carries the digest in lower case, while the resource map in the previous test is
    // keyed in upper case, so comparing the two needs a change of case.
    EXPECT_EQ(p.tableRgb.adobeDigest, t.md5);
    EXPECT_EQ(p.tableRgb.canonicalSha256, t.sha256);
    // The string is compared whole, so its order matters. Attributes come out sorted by name, not
    // in document order: Version is written first in the XMP and ends last here. Prefixes are
    // dropped, the curve becomes a list of its item texts, and autres stays present when empty.
    EXPECT_EQ(p.parametresNatifs,
              "{\"attributs\":{\"Contrast2012\":\"0\",\"ConvertToGrayscale\":\"False\",\"ProcessVersion\":\"11.0\","
              "\"RGBTable\":\"" + t.md5 + "\",\"Version\":\"14.0\"},\"autres\":[],"
              "\"courbes\":{\"ToneCurvePV2012\":[\"0, 0\",\"255, 255\"]}}");
    // The envelope leaves the parameters out; the projections leave the
    // resources out.
    EXPECT_EQ(r.enveloppeJson.find("Parameters"), std::string::npos);
    EXPECT_NE(r.enveloppeJson.find("\"Profiles\""), std::string::npos);
    EXPECT_NE(r.projectionParametres.find("crs:Contrast2012=\"0\""), std::string::npos);
    EXPECT_EQ(r.projectionXmp.find("Look"), std::string::npos);
    EXPECT_EQ(r.projectionXmp.find("Table_"), std::string::npos);

    // Without crs:Name, the last Name element with an item names the look.
    xmp = photoFix(ressourceFix(t),
                   lookFix("", "crs:RGBTable=\"" + t.MD5() + "\"", "",
                           altFix("Name", "Premier") + "<crs:Name><rdf:Alt/></crs:Name>" + altFix("Name", "Dernier")));
    // The record still holds the first look here, so the checks below also show that old values
    // are reset: quantite goes from 2.0 to 1.0 and supportsAmountPresent from true to false when
    // the attributes are missing.
    ASSERT_TRUE(extraireLookRgbImbrique(xmp, &r, &erreur)) << erreur;
    EXPECT_EQ(r.nom, "Dernier");
    EXPECT_EQ(r.quantite, 1.0);
    EXPECT_FALSE(r.supportsAmountPresent);
    EXPECT_FALSE(r.profil.intensiteReglable);
}

// The verdict depends on the settings first and on the amount second. Neutral settings give an
// operator, even at 0.5. Known but active settings make an internal composition, qualified at 1
// and not at 0.5, with a motif in both cases. Structures or settings that are not understood are
// not qualified, even with the amount left at its default of 1.
TEST(NestedRgbLook, VerdictsOnInternalSettings) {
    const TableRgbFix t = tableRgbFix();
    struct Case {
        const char* what;
        std::string attributsLook, attributsParametres, enfants;
        bool qualifie, composition;
        const char* motif;
        const char* recette;
    };
    // The amount is read as a number, since 1 and 1.0 lead to the same verdict. A curve is active
    // once a point leaves the diagonal, as 128, 140 does between the two ends. An attribute on a
    // curve or on one of its items sends it to autres, which blocks qualification even when its
    // point, 0, 0, lies on the diagonal.
    const Case cases[] = {
        {"active setting at amount 1", "crs:Amount=\"1\"", "crs:Contrast2012=\"+20\"", "", true, true,
         "Composition interne Camera Raw non qualifiée", "rgb-transport-v1"},
        {"active curve at amount 1", "crs:Amount=\"1.0\"", "",
         courbeFix("ToneCurvePV2012", "<rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li>"),
         true, true, "Composition interne Camera Raw non qualifiée", "rgb-transport-v1"},
        {"active setting at amount 0.5", "crs:Amount=\"0.5\"", "crs:Contrast2012=\"+20\"", "", false, true,
         "Quantité du Look complet non qualifiée hors 1", "rgb-transport-v1"},
        {"neutral settings at amount 0.5", "crs:Amount=\"0.5\"", "crs:Contrast2012=\"0\"", "", true, false, "",
         "rgb-operator-v1"},
        {"rdf:about on the parameters goes to autres", "", "rdf:about=\"\"", "", false, false,
         "Look/Parameters contient une structure non prise en charge", "rgb-transport-v1"},
        {"a curve item with an attribute goes to autres", "", "",
         courbeFix("ToneCurvePV2012Blue", "<rdf:li xml:lang=\"fr\">0, 0</rdf:li>"), false, false,
         "Look/Parameters contient une structure non prise en charge", "rgb-transport-v1"},
        {"a curve with an attribute goes to autres", "", "",
         courbeFix("ToneCurvePV2012", "<rdf:li>0, 0</rdf:li>", " rdf:parseType=\"Resource\""), false, false,
         "Look/Parameters contient une structure non prise en charge", "rgb-transport-v1"},
        {"an unknown setting", "", "crs:Exposure2012=\"0.5\"", "", false, false,
         "Look/Parameters/Exposure2012 actif ou inconnu, non pris en charge", "rgb-transport-v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookRgbExtrait r;
        std::string erreur;
        // Each row must extract, whatever its verdict. A failure here ends the whole test, so the
        // rows after it are not run.
        ASSERT_TRUE(extraireLookRgbImbrique(photoLookRgbFix(t, c.attributsLook, c.attributsParametres, c.enfants), &r,
                                            &erreur))
            << erreur;
        EXPECT_EQ(r.qualifie, c.qualifie);
        EXPECT_EQ(r.compositionInterne, c.composition);
        EXPECT_EQ(r.motif, c.motif);
        EXPECT_EQ(r.profil.recette, c.recette);
        EXPECT_EQ(r.profil.typeTable, 1u);
    }
    // The rdf:about attribute is kept in the transport form.
    LookRgbExtrait r;
    ASSERT_TRUE(extraireLookRgbImbrique(photoLookRgbFix(t, "", "rdf:about=\"x\""), &r, nullptr));
    // The entry keeps local name, namespace URI and value apart, so it can be read without knowing
    // the document's prefixes.
    EXPECT_NE(r.profil.parametresNatifs.find(
                  "\"autres\":[{\"attribut\":\"about\",\"uri\":\"" + kUriRdfTest + "\",\"valeur\":\"x\"}]"),
              std::string::npos);
}

// A LookTable without an RGBTable takes the HSV branch: the call succeeds but gives no verdict.
// The active contrast at an amount of 0.7 would earn an RGB look a motif; here motif stays empty
// and qualifie stays false, so lookHsv has to be read before those two.
TEST(NestedRgbLook, HsvLookIsLeftToItsQualification) {
    const TableRgbFix t = tableRgbFix();
    const std::string xmp = photoFix(
        ressourceFix(t), lookFix("crs:Name=\"Ardelune profile\" crs:Amount=\"0.7\"",
                                 "crs:Version=\"14.0\" crs:Contrast2012=\"+20\" crs:LookTable=\"e1095149fdb39d7a\""));
    LookRgbExtrait r;
    std::string erreur;
    ASSERT_TRUE(extraireLookRgbImbrique(xmp, &r, &erreur)) << erreur;
    EXPECT_TRUE(r.lookTrouve);
    EXPECT_TRUE(r.lookHsv);
    EXPECT_EQ(r.lookTableHsv, "E1095149FDB39D7A");
    EXPECT_EQ(r.nom, "Ardelune profile");
    EXPECT_EQ(r.quantite, 0.7);
    EXPECT_FALSE(r.qualifie);
    EXPECT_EQ(r.motif, "");
    EXPECT_EQ(r.profil.typeTable, 0u);
    EXPECT_EQ(r.profil.parametresNatifs, "{}");
    EXPECT_NE(r.projectionParametres.find("crs:Contrast2012=\"+20\""), std::string::npos);
    EXPECT_NE(r.projectionParametres.find("crs:LookTable"), std::string::npos);
}

TEST(NestedRgbLook, RefusalsKeepTheCallersRecord) {
    const TableRgbFix t = tableRgbFix();
    // A second table with its own text. Filed under t's digest, it gives a contradiction when t's
    // table is also there, and a digest mismatch when it stands alone.
    const TableRgbFix autre = tableRgbFix(400);
    const std::string ref = "crs:RGBTable=\"" + t.MD5() + "\"";
    // The messages put a no-break space before the colon. With an ordinary space the comparison
    // would fail although both print alike.
    const std::string nbsp = "\u00a0";
    struct Case {
        std::string what, xmp, erreur;
    };
    // A row may fail more than one check, and its message then shows which comes first. The digest
    // of 31 digits is made by dropping the first digit of t's; the look then also lacks its
    // resource, yet the malformed name is reported. Where replace is given length 0 it inserts
    // text, at a position found in a second, identical string, so both calls must keep the same
    // arguments.
    std::vector<Case> cases = {
        {"no RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "RDF absent"},
        {"no photo description", "<rdf:RDF xmlns:rdf=\"" + kUriRdfTest + "\"/>", "Description photo absente"},
        {"two photo descriptions",
         "<rdf:RDF xmlns:rdf=\"" + kUriRdfTest + "\"><rdf:Description/><rdf:Description/></rdf:RDF>",
         "Élément XML dupliqué"},
        {"two looks", photoFix(ressourceFix(t), lookRgbFix(t) + lookRgbFix(t)), "Élément XML dupliqué"},
        {"a look inside the preset record",
         photoFix(ressourceFix(t),
                  "<crs:Preset rdf:parseType=\"Resource\"><rdf:Description crs:Amount=\"1\">" + lookRgbFix(t) +
                      "</rdf:Description></crs:Preset>"),
         "Emplacement ou namespace Look non pris en charge"},
        {"a look in another namespace",
         photoFix(ressourceFix(t), "<o:Look xmlns:o=\"urn:autre\"/>"),
         "Emplacement ou namespace Look non pris en charge"},
        {"a look as an attribute", photoFix(ressourceFix(t) + " crs:Look=\"Vivid\"", ""),
         "Look sous forme d'attribut non pris en charge"},
        {"an outer setting that changes the look", photoFix(ressourceFix(t), lookRgbFix(t) + "<crs:Foo/>"),
         "Propriété Lightroom extérieure non prise en charge" + nbsp + ": Foo"},
        {"an outer number out of range", photoFix(ressourceFix(t) + " crs:Contrast2012=\"+500\"", lookRgbFix(t)),
         "Valeur numérique Lightroom invalide" + nbsp + ": Contrast2012"},
        {"two resources with one digest and different tables",
         photoFix(ressourceFix(t), lookRgbFix(t) + "<crs:Name><rdf:Alt><rdf:li crs:Table_" + t.MD5() + "=\"" +
                                      autre.texte + "\">x</rdf:li></rdf:Alt></crs:Name>"),
         "Ressources contradictoires pour un digest"},
        {"a resource digest of 31 digits", photoFix("crs:Table_" + t.MD5().substr(1) + "=\"x\"", lookRgbFix(t)),
         "Digest de ressource invalide"},
        {"text in the look description",
         photoFix(ressourceFix(t), lookFix("", ref).replace(lookFix("", ref).find("<crs:Parameters"), 0, "texte")),
         "Texte sémantique dans une enveloppe Look non prise en charge"},
        {"an attribute on the look element",
         photoFix(ressourceFix(t), "<crs:Look crs:Amount=\"1\"><rdf:Description/></crs:Look>"),
         "Attribut sémantique dans une enveloppe Look non prise en charge"},
        {"a look without description", photoFix(ressourceFix(t), "<crs:Look/>"), "Look/Description absent"},
        {"a look without parameters", photoFix(ressourceFix(t), "<crs:Look><rdf:Description/></crs:Look>"),
         "Look/Parameters absent"},
        {"parameters without description",
         photoFix(ressourceFix(t), "<crs:Look><rdf:Description><crs:Parameters/></rdf:Description></crs:Look>"),
         "Look/Parameters/Description absent"},
        {"a second child in the look",
         photoFix(ressourceFix(t), lookRgbFix(t).replace(lookRgbFix(t).rfind("</crs:Look>"), 0, "<crs:Autre/>")),
         "Structure Look multiple non prise en charge"},
        {"an unknown descriptive element", photoFix(ressourceFix(t), lookFix("", ref, "", altFix("Copyright", "x"))),
         "Structure descriptive Look non prise en charge"},
        {"a descriptive element without its Alt",
         photoFix(ressourceFix(t), lookFix("", ref, "", "<crs:Group>Profiles</crs:Group>")),
         "Structure descriptive Look non prise en charge"},
        {"an unknown look attribute",
         photoFix(ressourceFix(t), lookFix("crs:SupportsMonochrome=\"False\"", ref)),
         "Structure descriptive Look non prise en charge"},
        {"amount 2.01", photoLookRgbFix(t, "crs:Amount=\"2.01\""), "Look/Amount invalide"},
        {"amount 1,0", photoLookRgbFix(t, "crs:Amount=\"1,0\""), "Look/Amount invalide"},
        {"SupportsAmount true", photoFix(ressourceFix(t), lookFix("crs:SupportsAmount=\"true\"", ref)),
         "Look/SupportsAmount invalide"},
        {"both tables", photoLookRgbFix(t, "", "crs:LookTable=\"ABCD\""),
         "Look RGB absent ou combinaison HSV/RGB non qualifiée"},
        {"no table", photoFix("", lookFix("", "crs:Version=\"14.0\"")),
         "Look RGB absent ou combinaison HSV/RGB non qualifiée"},
        {"a reference without resource", photoFix("", lookRgbFix(t)), "Ressource RGBTable absente"},
        {"a resource under another digest's name",
         photoFix("crs:Table_" + t.MD5() + "=\"" + autre.texte + "\"", lookRgbFix(t)),
         "Empreinte Adobe RGBTable différente"},
        {"two well-formed internal curves",
         photoLookRgbFix(t, "", "", courbeFix("ToneCurvePV2012") + courbeFix("ToneCurvePV2012")),
         "Courbe interne dupliquée"},
        {"two Seq in an internal curve",
         photoLookRgbFix(t, "", "", "<crs:ToneCurvePV2012Red><rdf:Seq/><rdf:Seq/></crs:ToneCurvePV2012Red>"),
         "Élément XML dupliqué"},
        {"text in an internal curve's Seq",
         photoLookRgbFix(t, "", "", "<crs:ToneCurvePV2012Red><rdf:Seq>x</rdf:Seq></crs:ToneCurvePV2012Red>"),
         "Texte sémantique dans une enveloppe Look non prise en charge"},
    };
    // The hostile documents join the same table, so they too must leave the record alone and use a
    // catalogued message.
    for (const DocumentHostileFix& h : documentsHostilesFix()) cases.push_back({h.quoi, h.texte, h.refus});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookRgbExtrait r = extraitTemoinImbrique();
        std::string erreur = "ancien";
        EXPECT_FALSE(extraireLookRgbImbrique(c.xmp, &r, &erreur));
        EXPECT_EQ(erreur, c.erreur);
        attendreTemoinImbrique(r);
        // Asks about the expected text, not the returned one: a new message has to enter the
        // catalogue even when the extractor and the row agree on it.
        EXPECT_TRUE(dansCatalogueRgbFix(c.erreur)) << c.erreur;
        EXPECT_FALSE(extraireLookRgbImbrique(c.xmp, nullptr, nullptr));
    }
}

// Tool-written presets whose look names a built-in profile without a table.
TEST(NestedRgbLook, RealPresetsWithABuiltInLookAreRefused) {
    const std::filesystem::path dossier = std::filesystem::path(ARL_TESTDATA_DIR) / "presets" / "xmp";
    // A missing folder skips the test, but a folder that exists without any matching preset fails
    // it through the count at the end.
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "testdata absent: " << dossier;
    int vus = 0;
    for (const auto& e : std::filesystem::directory_iterator(dossier)) {
        std::ifstream f(e.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string xmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (xmp.find("<crs:Look>") == std::string::npos) continue;
        SCOPED_TRACE(e.path().filename().string());
        ++vus;
        LookRgbExtrait r = extraitTemoinImbrique();
        std::string erreur;
        // The outer settings pass; the look has no parameters, so no table.
        EXPECT_FALSE(extraireLookRgbImbrique(xmp, &r, &erreur));
        EXPECT_EQ(erreur, "Look/Parameters absent");
        attendreTemoinImbrique(r);
    }
    EXPECT_GT(vus, 0);
}

}  // namespace
}  // namespace vantorel::presets

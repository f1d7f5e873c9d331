/*
 * Checks how a Camera Raw profile is recognised and turned into a look record, on XMP texts built
 * in memory. The attribute reader is tested first, then the test that tells a look from a preset,
 * then the conversion, which brings together the name, the amount flag, the colour table and the
 * few settings a look may carry. A table travels as two linked attributes: a reference, and a
 * second attribute whose name ends with that reference. A refused conversion has to leave the
 * caller's record as it was and replace the error message.
 */
#include "presets/camera_raw_look.h"

#include <gtest/gtest.h>

#include "engine/model/develop_json.h"
#include "presets/look_table.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;

// A 6 x 2 x 1 table, so 12 entries of three floats. Entry i is (2i, 1 + 0.01i, 1), which makes the
// last one (22, 1.11, 1). As no two entries are equal, a lost or swapped entry shows when the data
// is compared after conversion.
engine::dcp::TableHsv tableHsvLookCr() {
    engine::dcp::TableHsv t;
    t.teintes = 6;
    t.saturations = 2;
    t.valeurs = 1;
    t.encodageSrgb = true;
    for (int i = 0; i < 6 * 2; ++i) t.donnees.insert(t.donnees.end(), {float(i * 2), 1.0f + 0.01f * i, 1.0f});
    return t;
}

// The reader looks for crs: plus the name at the start of the text or after a blank, and takes
// what stands before the next double quote. A match glued to another word is passed over and the
// search goes on, hence "Y" in that case. An absent attribute, an empty one and an unclosed one
// all give an empty string, so a caller cannot tell them apart.
TEST(CameraRawLook, AttributeReader) {
    struct Case {
        const char* what;
        std::string texte, nom, valeur;
    };
    const Case cases[] = {
        {"at the start", "crs:Name=\"A\"", "Name", "A"},
        {"after a space", "<d crs:Name=\"A\"/>", "Name", "A"},
        {"after a tab", "<d\tcrs:Name=\"A\"/>", "Name", "A"},
        {"after a vertical tab", "<d\vcrs:Name=\"A\"/>", "Name", "A"},
        {"after a form feed", "<d\fcrs:Name=\"A\"/>", "Name", "A"},
        {"after a carriage return", "<d\rcrs:Name=\"A\"/>", "Name", "A"},
        {"a longer name ending like it", "<d crs:ShortName=\"S\" crs:Name=\"N\"/>", "Name", "N"},
        {"a longer name starting like it", "<d crs:NameX=\"X\"/>", "Name", ""},
        {"glued to another word, then free", "<dcrs:Name=\"X\" crs:Name=\"Y\"/>", "Name", "Y"},
        {"as written, entities kept", "<d crs:Name=\"a &amp; b\"/>", "Name", "a &amp; b"},
        {"empty", "<d crs:Name=\"\"/>", "Name", ""},
        {"unclosed", "<d crs:Name=\"abc", "Name", ""},
        {"single quotes are not read", "<d crs:Name='A'/>", "Name", ""},
        {"another prefix", "<d cr:Name=\"A\"/>", "Name", ""},
        {"first of two", "<d crs:Name=\"A\" crs:Name=\"B\"/>", "Name", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lireAttributCrs(c.texte, c.nom), c.valeur);
    }
}

// The type attribute counts only under the crs prefix: the same "Look" written with cr is refused
// until an RGB table reference comes with it.
TEST(CameraRawLook, Recognition) {
    const TableRgbFix t = tableRgbFix();
    EXPECT_TRUE(estProfilLook(xmpLookTest("crs:PresetType=\"Look\"")));
    EXPECT_FALSE(estProfilLook(xmpLookTest("crs:PresetType=\"Normal\"")));
    EXPECT_FALSE(estProfilLook(xmpLookTest("cr:PresetType=\"Look\"", "", "cr")));
    // A standalone RGB profile counts, whatever its prefix.
    EXPECT_TRUE(estProfilLook(xmpLookTest("cr:PresetType=\"Look\" cr:RGBTable=\"" + t.MD5() + "\"", "", "cr")));
    EXPECT_FALSE(estProfilLook(""));
    for (const DocumentHostileFix& h : documentsHostilesFix()) EXPECT_FALSE(estProfilLook(h.texte)) << h.quoi;
}

TEST(CameraRawLook, ConvertsAnHsvLook) {
    const engine::dcp::TableHsv table = tableHsvLookCr();
    // The fingerprint is used twice below, as the value of LookTable and as the suffix of the
    // Table_ attribute. Both must match or the table is not found.
    const std::string reference = empreinteTableLook(table);
    const std::string xmp = xmpLookTest(
        "crs:PresetType=\"Look\" crs:Name=\"Attribut\" crs:SupportsAmount=\"False\" crs:LookTable=\"" + reference +
            "\" crs:Table_" + reference + "=\"" + encoderTableLook(table) + "\" crs:Contrast2012=\"+20\" "
            "crs:Exposure2012=\"+1\" crs:Sharpness=\"60\"",
        "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">Mon look &amp; co</rdf:li></rdf:Alt></crs:Name>");
    engine::looks::ProfilLookDonnees d;
    std::string erreur;
    ASSERT_TRUE(convertirLookCameraRaw(xmp, &d, &erreur)) << erreur;
    EXPECT_EQ(d.typeTable, 0u);
    // The localised name element wins over the attribute "Attribut", and its entity is decoded,
    // although the attribute reader itself returns entities as written.
    EXPECT_EQ(d.nom, "Mon look & co");
    EXPECT_EQ(d.origine, "Converti du profil Look « Mon look & co » de Camera Raw.");
    // "False" with a capital switches the amount off. The next test shows that lower-case "false"
    // leaves it on.
    EXPECT_FALSE(d.intensiteReglable);
    EXPECT_EQ(d.table.teintes, 6u);
    // Exact equality of floats: encoding the table to text and decoding it must lose no bits.
    EXPECT_EQ(d.table.donnees, table.donnees);
    EXPECT_TRUE(d.table.encodageSrgb);
    // Only what a look may carry: not the exposure, not the sharpening.
    EXPECT_EQ(d.reglages.contrast, 20);
    EXPECT_EQ(d.reglages.exposure, 0);
    EXPECT_EQ(d.reglages.detail.sharpenAmount, 0);
    // Every other field keeps its default.
    EXPECT_EQ(d.parametresNatifs, "{}");
    EXPECT_EQ(d.recette, "rgb-transport-v1");
    EXPECT_TRUE(d.tableRgb.samples.empty());
}

TEST(CameraRawLook, NamesAmountsAndMissingTables) {
    struct Case {
        const char* what;
        std::string xmp;
        const char* nom;
        bool intensite;
    };
    // A look without a table reference is valid and gives an empty table. The name falls back from
    // element to attribute to empty string, and none of these steps is an error.
    const Case cases[] = {
        {"no table, attribute name with an entity",
         xmpLookTest("crs:PresetType=\"Look\" crs:Name=\"A &amp; B\" crs:SupportsAmount=\"false\""), "A & B", true},
        {"empty name element falls back on the attribute",
         xmpLookTest("crs:PresetType=\"Look\" crs:Name=\"Repli\"",
                     "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\"></rdf:li></rdf:Alt></crs:Name>"),
         "Repli", true},
        {"no name at all", xmpLookTest("crs:PresetType=\"Look\""), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::looks::ProfilLookDonnees d;
        std::string erreur;
        ASSERT_TRUE(convertirLookCameraRaw(c.xmp, &d, &erreur)) << erreur;
        EXPECT_EQ(d.nom, c.nom);
        EXPECT_EQ(d.intensiteReglable, c.intensite);
        EXPECT_EQ(d.table.teintes, 0u);
        EXPECT_TRUE(d.table.donnees.empty());
    }
    // Both outputs are optional, so a caller may ask only whether the text converts.
    EXPECT_TRUE(convertirLookCameraRaw(xmpLookTest("crs:PresetType=\"Look\""), nullptr, nullptr));
}

TEST(CameraRawLook, Refusals) {
    const engine::dcp::TableHsv table = tableHsvLookCr();
    const std::string reference = empreinteTableLook(table);
    const std::string avecTable =
        "crs:LookTable=\"" + reference + "\" crs:Table_" + reference + "=\"" + encoderTableLook(table) + "\"";
    struct Case {
        const char* what;
        std::string xmp, erreurAvant, erreur;
    };
    // The order of the checks shows here: the type comes first, and an RGB reference is refused
    // even when a readable HSV table stands beside it.
    std::vector<Case> cases = {
        {"a preset", xmpLookTest("crs:PresetType=\"Normal\""), "", "ce fichier n'est pas un profil Look de Camera Raw"},
        {"no type", "<x/>", "", "ce fichier n'est pas un profil Look de Camera Raw"},
        {"an RGB table beside the HSV one",
         xmpLookTest("crs:PresetType=\"Look\" crs:RGBTable=\"0123\" " + avecTable), "",
         "profil à table RVB, non pris en charge"},
        {"a table reference without its table", xmpLookTest("crs:PresetType=\"Look\" crs:LookTable=\"ABCD\""), "",
         "table du profil introuvable"},
        // An earlier message of the caller is not passed off as this refusal.
        {"the same after another failure", xmpLookTest("crs:PresetType=\"Look\" crs:LookTable=\"ABCD\""),
         "message antérieur", "table du profil introuvable"},
        {"an unreadable table",
         xmpLookTest("crs:PresetType=\"Look\" crs:LookTable=\"ABCD\" crs:Table_ABCD=\"0000000000\""), "",
         "table de profil illisible"},
    };
    // The text is scanned, not parsed: hostile documents are no look.
    for (const DocumentHostileFix& h : documentsHostilesFix())
        cases.push_back({"hostile", h.texte, "", "ce fichier n'est pas un profil Look de Camera Raw"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::looks::ProfilLookDonnees d;
        // A marker value: if the conversion wrote to the record before it knew the outcome, this
        // name would be lost.
        d.nom = "témoin";
        std::string erreur = c.erreurAvant;
        EXPECT_FALSE(convertirLookCameraRaw(c.xmp, &d, &erreur));
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_EQ(d.nom, "témoin");
        EXPECT_FALSE(convertirLookCameraRaw(c.xmp, nullptr, nullptr));
    }
}

}  // namespace
}  // namespace vantorel::presets

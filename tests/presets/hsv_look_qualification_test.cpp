/*
 * Checks which extracted looks qualifierLookHsvArdelune accepts and which diagnostic it gives for
 * the rest. The helpers take the shipped look from the cache, write its hidden settings back as
 * Camera Raw attributes and curves, nest them in a photo description and pass that text to
 * extraireLookRgbImbrique, so the qualifier receives what the extractor really produces. The case
 * table then varies name, amount, table reference and settings around that baseline.
 */
#include "presets/hsv_look_qualification.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/looks/look_cache.h"
#include "presets/camera_raw_tables.h"
#include "presets/look_hidden_settings.h"
#include "presets/look_table.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;

// Seventeen significant digits bring a double back from text unchanged, so a restated setting can
// compare equal to the shipped one: 0.1 is written 0.10000000000000001.
std::string nombreQualifHsv(double v) {
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%.17g", v);
    return tampon;
}

// The look parameters that restate the shipped profile's hidden settings,
// written back through the Camera Raw vocabulary.
struct ParametresArdeluneFix {
    std::string attributs, courbes;
};

// Writes only what differs from a default-constructed DevelopParams, so an absent key has to count
// as the default when the text is read back.
ParametresArdeluneFix parametresArdeluneFix() {
    const auto livre = engine::looks::acquire(engine::looks::kIdArdelune);
    engine::DevelopParams r = restreindreAuxReglagesCaches(livre->reglages);
    engine::DevelopParams defaut;
    ParametresArdeluneFix p;
    for (const ReglageScalaire& s : kReglagesScalaires)
        if (s.champ(r) != s.champ(defaut))
            p.attributs += " crs:" + std::string(s.cle) + "=\"" + nombreQualifHsv(s.champ(r)) + "\"";
    // The index i picks both the colour's value and its name, so kNomsCouleurs must follow the
    // order that champ uses.
    for (const PrefixeCouleur& c : kPrefixesCouleur)
        for (int i = 0; i < 8; ++i)
            if (c.champ(r, i) != c.champ(defaut, i))
                p.attributs += " crs:" + std::string(c.prefixe) + std::string(kNomsCouleurs[std::size_t(i)]) + "=\"" +
                               nombreQualifHsv(c.champ(r, i)) + "\"";
    for (const CourbeTonale& c : kCourbesTonales) {
        std::string li;
        for (const engine::CurvePoint& pt : c.courbe(r))
            li += "<rdf:li>" + nombreQualifHsv(pt.x) + ", " + nombreQualifHsv(pt.y) + "</rdf:li>";
        // Curves are child elements, not attributes; an empty one is left out instead of giving an
        // empty sequence.
        if (!li.empty()) p.courbes += courbeFix(std::string(c.cle), li);
    }
    return p;
}

// extra is glued straight after the shipped attributes, so it must begin with a space.
LookRgbExtrait lookHsvQualifFix(const std::string& nom, const std::string& quantite, const std::string& table,
                                const std::string& extra = "") {
    const ParametresArdeluneFix p = parametresArdeluneFix();
    const std::string xmp = photoFix(
        "", lookFix("crs:Name=\"" + nom + "\" crs:Amount=\"" + quantite + "\"",
                    "crs:Version=\"14.0\" crs:LookTable=\"" + table + "\"" + p.attributs + extra, p.courbes));
    LookRgbExtrait r;
    std::string erreur;
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failure
    // the caller still gets r.
    EXPECT_TRUE(extraireLookRgbImbrique(xmp, &r, &erreur)) << erreur;
    return r;
}

TEST(HsvLookQualification, OnlyTheShippedProfileQualifies) {
    const auto livre = engine::looks::acquire(engine::looks::kIdArdelune);
    // Stops here before the case table is built, since its helpers dereference the same shipped
    // look.
    ASSERT_NE(livre, nullptr);
    const std::string empreinte = empreinteTableLook(livre->table);
    std::string minuscules = empreinte;
    for (char& c : minuscules) c = char(std::tolower(static_cast<unsigned char>(c)));
    const TableRgbFix rgb = tableRgbFix();
    LookRgbExtrait rgbLook;
    ASSERT_TRUE(extraireLookRgbImbrique(photoLookRgbFix(rgb), &rgbLook, nullptr));
    // A photo without a look still extracts successfully; it is the qualifier that has to turn it
    // down.
    LookRgbExtrait sansLook;
    ASSERT_TRUE(extraireLookRgbImbrique(photoFix("", ""), &sansLook, nullptr));

    const std::string nonQualifie =
        "Look HSV non qualifié\u00a0: seul le profil livré « Ardelune profile » est reconnu";
    const std::string table = "Table du Look HSV différente du profil Ardelune";
    const std::string reglages = "Réglages internes du Look HSV différents du profil Ardelune";
    const std::string quantite = "Quantité du Look HSV hors 1 non qualifiée";
    struct Case {
        const char* what;
        LookRgbExtrait look;
        std::string erreur;  // empty: qualified
    };
    // The row with both Vibrance 12 and amount 0.5 fixes the order of the checks: two things
    // differ, yet only the settings diagnostic is expected.
    const Case cases[] = {
        {"the shipped profile", lookHsvQualifFix("Ardelune profile", "1", empreinte), ""},
        {"its other name, a lower-case reference", lookHsvQualifFix("Leica Look on Sony", "1.0", minuscules), ""},
        {"amount 0.5", lookHsvQualifFix("Ardelune profile", "0.5", empreinte), quantite},
        {"an extra hidden setting is found first",
         lookHsvQualifFix("Ardelune profile", "0.5", empreinte, " crs:Vibrance=\"12\""), reglages},
        {"a setting a look may not carry is no difference",
         lookHsvQualifFix("Ardelune profile", "1", empreinte, " crs:Exposure2012=\"+1\""), ""},
        {"another table", lookHsvQualifFix("Ardelune profile", "1", std::string(32, 'A')), table},
        {"another shipped look", lookHsvQualifFix("Ardelune RGB", "1", empreinte), nonQualifie},
        {"an unknown look", lookHsvQualifFix("Adobe Vivid", "1", empreinte), nonQualifie},
        {"an RGB look", rgbLook, nonQualifie},
        {"no look", sansLook, nonQualifie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stale text shows that success must clear the message, not merely leave it alone.
        std::string erreur = "ancien";
        EXPECT_EQ(qualifierLookHsvArdelune(c.look, &erreur), c.erreur.empty());
        EXPECT_EQ(erreur, c.erreur);
        if (!c.erreur.empty()) EXPECT_TRUE(dansCatalogueRgbFix(c.erreur));
        // A null message pointer must be accepted and give the same verdict.
        EXPECT_EQ(qualifierLookHsvArdelune(c.look, nullptr), c.erreur.empty());
    }
}

}  // namespace
}  // namespace vantorel::presets

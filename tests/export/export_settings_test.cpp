/*
 * These tests pin down the default export settings, the table of output formats and the JSON form
 * in which export recipes are kept. Recipes go out through recipesToJson and come back through
 * recipesFromJson, and expectSameStored compares the two ends. Some tests look at the written text
 * itself through settingsOf, because a key left out on purpose reads back as its default and a
 * round trip alone would not show the omission. A new stored field therefore touches three places:
 * the comparison helper, the key lists and the round trip recipes.
 */
#include "export/export_settings.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace vantorel::exporter {
namespace {

// Reads the written text with Qt's own parser instead of recipesFromJson, so a test sees which
// keys are really there. Qt answers a bad index or a missing "settings" with an empty object, not
// an error, so checks for absent keys mean something only beside checks for present ones.
QJsonObject settingsOf(const QString& json, int index = 0) {
    return QJsonDocument::fromJson(json.toUtf8()).array().at(index).toObject().value("settings").toObject();
}

// Every stored field compared; the fields the JSON does not keep are checked apart.
void expectSameStored(const ExportRecipe& a, const ExportRecipe& b) {
    // EXPECT, not ASSERT, so one run reports all the fields that differ. A stored field missing
    // from this list could be lost in the JSON without the tests that rely on this helper
    // noticing.
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.subfolder, b.subfolder);
    EXPECT_EQ(a.enabled, b.enabled);
    const ExportSettings& x = a.settings;
    const ExportSettings& y = b.settings;
    EXPECT_EQ(x.format, y.format);
    EXPECT_EQ(x.quality, y.quality);
    EXPECT_EQ(x.depth, y.depth);
    EXPECT_EQ(x.resizeMode, y.resizeMode);
    EXPECT_EQ(x.resizeEdge, y.resizeEdge);
    EXPECT_EQ(x.resizeWidth, y.resizeWidth);
    EXPECT_EQ(x.resizeHeight, y.resizeHeight);
    EXPECT_EQ(x.maxMegaPixels, y.maxMegaPixels);
    EXPECT_EQ(x.agrandissementIA, y.agrandissementIA);
    EXPECT_EQ(x.longEdge, y.longEdge);
    EXPECT_EQ(x.resolutionPpp, y.resolutionPpp);
    EXPECT_EQ(x.profile, y.profile);
    EXPECT_EQ(x.fichierIcc, y.fichierIcc);
    EXPECT_EQ(x.intentionRendu, y.intentionRendu);
    EXPECT_EQ(x.suffix, y.suffix);
    EXPECT_EQ(x.outputSharpening, y.outputSharpening);
    EXPECT_EQ(x.watermarkText, y.watermarkText);
    EXPECT_EQ(x.watermarkOpacity, y.watermarkOpacity);
    EXPECT_EQ(x.watermarkAnchor, y.watermarkAnchor);
    EXPECT_EQ(x.watermarkSize, y.watermarkSize);
    EXPECT_EQ(x.watermarkKind, y.watermarkKind);
    EXPECT_EQ(x.watermarkImage, y.watermarkImage);
    EXPECT_EQ(x.watermarkMargin, y.watermarkMargin);
    EXPECT_EQ(x.borderWidth, y.borderWidth);
    EXPECT_EQ(x.borderColor, y.borderColor);
    EXPECT_EQ(x.metadata, y.metadata);
    EXPECT_EQ(x.hdrGainMap, y.hdrGainMap);
    EXPECT_EQ(x.fondTransparent, y.fondTransparent);
}

TEST(ExportSettings, DefaultsAndFormats) {
    const ExportSettings s;
    EXPECT_EQ(s.format, ExportSettings::Jpeg);
    EXPECT_EQ(s.quality, 90);
    EXPECT_EQ(s.depth, 8);
    EXPECT_EQ(s.resolutionPpp, 300);
    EXPECT_EQ(s.watermarkOpacity, 50);
    EXPECT_EQ(s.watermarkAnchor, 8);
    EXPECT_EQ(s.watermarkSize, -1);
    // The default margin is also the lowest value the reader gives back: a stored -7 comes back as
    // -1.
    EXPECT_EQ(s.watermarkMargin, -1);
    EXPECT_EQ(s.borderColor, QColor(255, 255, 255, 255));
    EXPECT_EQ(s.metadata, 1);
    EXPECT_FALSE(s.overwrite || s.reprise || s.hdrGainMap || s.fondTransparent);
    EXPECT_TRUE(s.recipes.empty());

    struct Case {
        int format;
        const char* libelle;
        const char* ecrivain;
        const char* extension;
    };
    // The last two rows are numbers with no entry of their own: they get an empty label but still
    // a usable writer and extension, those of JPEG. The two DNG rows share writer and extension,
    // so only the label tells them apart.
    const Case cases[] = {{0, "JPEG", "jpeg", "jpg"},         {1, "TIFF", "tiff", "tif"},
                          {2, "PNG", "png", "png"},           {3, "WebP", "webp", "webp"},
                          {4, "AVIF", "avif", "avif"},        {5, "DNG linéaire", "dng", "dng"},
                          {6, "DNG mosaïque", "dng", "dng"},  {7, "", "jpeg", "jpg"},
                          {-1, "", "jpeg", "jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const InfoFormat info = infoFormat(static_cast<ExportSettings::Format>(c.format));
        // These are C strings: EXPECT_STREQ compares the characters, where EXPECT_EQ would compare
        // the pointers.
        EXPECT_STREQ(info.libelle, c.libelle);
        EXPECT_STREQ(info.nomEcrivain, c.ecrivain);
        EXPECT_STREQ(info.extension, c.extension);
    }
}

TEST(ExportRecipes, UnusableTextGivesNoRecipe) {
    // The texts fail at different stages: nothing to parse, an object where an array is expected,
    // a valid array whose elements are not objects, an array cut short, and plain words. Each ends
    // in an empty list, so a caller gets the same answer for damaged text as for no recipes.
    for (const char* texte : {"", "   \n\t ", R"({"name":"a"})", R"([1, "deux", null, true])", "[{\"name\":",
                              "not json"}) {
        SCOPED_TRACE(texte);
        EXPECT_TRUE(recipesFromJson(QString::fromUtf8(texte)).isEmpty());
    }
    EXPECT_EQ(recipesToJson({}), "[]");
}

TEST(ExportRecipes, ValuesOutsideTheReadRules) {
    struct Case {
        const char* settings;  // the "settings" object's text
        std::function<void(const ExportSettings&)> check;
    };
    // Three behaviours are told apart. Some values are pulled into range: a margin of 40 becomes
    // 25 and a border of -3 becomes 0. Others fall back to the default: a quality that is
    // fractional, a string or too big for an int gives 90, and an enlargement of 4 or -1 gives 0.
    // The rest pass unchanged if they fit the type, so quality -2147483648 and format 9 are kept.
    // Booleans must be real JSON booleans: 1 and "true" both read as false.
    const Case cases[] = {
        {R"({"watermarkMargin":40})", [](const ExportSettings& s) { EXPECT_EQ(s.watermarkMargin, 25); }},
        {R"({"watermarkMargin":-7})", [](const ExportSettings& s) { EXPECT_EQ(s.watermarkMargin, -1); }},
        {R"({"borderWidth":-3})", [](const ExportSettings& s) { EXPECT_EQ(s.borderWidth, 0); }},
        {R"({"watermarkKind":2})", [](const ExportSettings& s) { EXPECT_EQ(s.watermarkKind, 0); }},
        {R"({"watermarkKind":1})", [](const ExportSettings& s) { EXPECT_EQ(s.watermarkKind, 1); }},
        {R"({"quality":85.5})", [](const ExportSettings& s) { EXPECT_EQ(s.quality, 90); }},
        {R"({"quality":"85"})", [](const ExportSettings& s) { EXPECT_EQ(s.quality, 90); }},
        {R"({"quality":3000000000})", [](const ExportSettings& s) { EXPECT_EQ(s.quality, 90); }},
        {R"({"quality":-2147483648})", [](const ExportSettings& s) { EXPECT_EQ(s.quality, INT32_MIN); }},
        {R"({"format":9})", [](const ExportSettings& s) { EXPECT_EQ(int(s.format), 9); }},
        {R"({"maxMegaPixels":12.5})", [](const ExportSettings& s) { EXPECT_EQ(s.maxMegaPixels, 12.5); }},
        {R"({"maxMegaPixels":"12"})", [](const ExportSettings& s) { EXPECT_EQ(s.maxMegaPixels, 0.0); }},
        {R"({"borderColor":"pas une couleur","borderWidth":4})",
         [](const ExportSettings& s) { EXPECT_EQ(s.borderColor, QColor(255, 255, 255)); }},
        {R"({"borderColor":"#0a0","borderWidth":4})",
         [](const ExportSettings& s) { EXPECT_EQ(s.borderColor, QColor(0, 0xAA, 0)); }},
        {R"({"borderColor":"navy"})", [](const ExportSettings& s) { EXPECT_EQ(s.borderColor, QColor(0, 0, 128)); }},
        {R"({"hdrGainMap":1,"fondTransparent":"true"})",
         [](const ExportSettings& s) { EXPECT_FALSE(s.hdrGainMap || s.fondTransparent); }},
        {R"({"fichierIcc":"/p/a.icc","intentionRendu":1,"profile":2})",
         [](const ExportSettings& s) {
             EXPECT_EQ(s.fichierIcc, "/p/a.icc");  // read whatever the profile
             EXPECT_EQ(s.intentionRendu, 1);
         }},
        // Not stored: they read back with their defaults.
        {R"({"ordreDebruitageIA":1,"overwrite":true,"reprise":true,"auteur":"A","destinationDir":"/x"})",
         [](const ExportSettings& s) {
             EXPECT_EQ(s.ordreDebruitageIA, 0);
             EXPECT_FALSE(s.overwrite || s.reprise);
             EXPECT_TRUE(s.auteur.isEmpty() && s.destinationDir.isEmpty());
         }},
        {R"({"agrandissementIA":2})", [](const ExportSettings& s) { EXPECT_EQ(s.agrandissementIA, 2); }},
        {R"({"agrandissementIA":4})", [](const ExportSettings& s) { EXPECT_EQ(s.agrandissementIA, 0); }},
        {R"({"agrandissementIA":-1})", [](const ExportSettings& s) { EXPECT_EQ(s.agrandissementIA, 0); }},
        {R"({"agrandissementIA":1.5})", [](const ExportSettings& s) { EXPECT_EQ(s.agrandissementIA, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The row's text becomes the settings of a single named recipe. The name is needed, since
        // an element without one is dropped and there would be nothing to check.
        const QString json = QStringLiteral(R"([{"name":"r","settings":%1}])").arg(QString::fromUtf8(c.settings));
        const QList<ExportRecipe> r = recipesFromJson(json);
        // ASSERT stops the test here, because r[0] on an empty list would be out of range.
        ASSERT_EQ(r.size(), 1);
        c.check(r[0].settings);
    }
}

TEST(ExportRecipes, ElementsWithoutSettingsOrName) {
    // Six elements go in. The second has no name, the third an empty one and the last is not an
    // object, so three remain, in their original order. Settings of 7 are not an object and count
    // as missing, which leaves the defaults; "oui" is not a boolean and reads as not enabled.
    const QList<ExportRecipe> r = recipesFromJson(QStringLiteral(
        R"([{"name":"seul"}, {"subfolder":"x","settings":{}}, {"name":""}, {"name":"  ","settings":7},
            {"name":"seul","enabled":"oui"}, 12])"));
    ASSERT_EQ(r.size(), 3);  // nameless and empty names dropped; blanks and duplicates kept
    // The expected value is a freshly built recipe with only its name set, so this check follows
    // the struct's defaults if they change.
    ExportRecipe defaut;
    defaut.name = "seul";
    expectSameStored(r[0], defaut);
    EXPECT_EQ(r[1].name, "  ");
    defaut.name = "  ";
    expectSameStored(r[1], defaut);
    EXPECT_EQ(r[2].name, "seul");
    EXPECT_FALSE(r[2].enabled);
}

TEST(ExportRecipes, WrittenKeysFollowTheirRules) {
    ExportRecipe a;
    a.name = "a";
    // Recipes a and b carry the same ICC path but differ in profile: with 2 the path and the
    // intent are left out of the text, with 4 the path is written. No file is needed there, as the
    // path is handled as plain text.
    a.settings.profile = 2;
    a.settings.fichierIcc = "/profils/ecran.icc";
    a.settings.intentionRendu = 1;
    ExportRecipe b;
    b.name = "b";
    b.settings.profile = 4;
    b.settings.fichierIcc = "/profils/ecran.icc";
    b.settings.watermarkKind = 1;
    b.settings.watermarkImage = "/logo.png";
    b.settings.watermarkMargin = 0;
    b.settings.borderWidth = 12;
    // Half-transparent on purpose: the colour is written as "#12abef", so the alpha of 0x80 does
    // not survive.
    b.settings.borderColor = QColor(0x12, 0xAB, 0xEF, 0x80);
    b.settings.fondTransparent = true;
    b.settings.agrandissementIA = 3;
    const QString json = recipesToJson({a, b});
    EXPECT_FALSE(json.contains('\n'));
    // Together with the line above, this requires the compact form of JSON. It works because no
    // name, path or suffix used here contains a line break or a colon followed by a space.
    EXPECT_FALSE(json.contains(": "));

    const QJsonObject sa = settingsOf(json, 0);
    for (const char* absent : {"fichierIcc", "intentionRendu", "watermarkKind", "watermarkImage", "watermarkMargin",
                               "borderWidth", "borderColor", "fondTransparent", "agrandissementIA"})
        EXPECT_FALSE(sa.contains(absent)) << absent;
    for (const char* present : {"format", "quality", "depth", "resizeMode", "resizeEdge", "resizeWidth",
                                "resizeHeight", "maxMegaPixels", "longEdge", "resolutionPpp", "profile", "suffix",
                                "outputSharpening", "watermarkText", "watermarkOpacity", "watermarkAnchor",
                                "watermarkSize", "metadata", "hdrGainMap"})
        EXPECT_TRUE(sa.contains(present)) << present;
    // The list above holds 19 names, so this count proves that no other key is written for a plain
    // recipe. A new key that is written unconditionally must be added to the list and counted
    // here.
    EXPECT_EQ(sa.size(), 19);

    const QJsonObject sb = settingsOf(json, 1);
    EXPECT_EQ(sb.value("fichierIcc").toString(), "/profils/ecran.icc");
    EXPECT_EQ(sb.value("intentionRendu").toInt(), 0);
    EXPECT_EQ(sb.value("watermarkKind").toInt(), 1);
    EXPECT_EQ(sb.value("watermarkMargin").toInt(), 0);
    EXPECT_EQ(sb.value("borderColor").toString(), "#12abef");
    EXPECT_TRUE(sb.value("fondTransparent").toBool());
    EXPECT_EQ(sb.value("agrandissementIA").toInt(), 3);

    const QList<ExportRecipe> lu = recipesFromJson(json);
    ASSERT_EQ(lu.size(), 2);
    // The path set on the first recipe is gone after reading, because it was left out when
    // writing.
    EXPECT_TRUE(lu[0].settings.fichierIcc.isEmpty());
    EXPECT_EQ(lu[0].settings.intentionRendu, 0);
    EXPECT_EQ(lu[1].settings.borderColor, QColor(0x12, 0xAB, 0xEF));  // opaque again
}

TEST(ExportRecipes, RoundTripKeepsEveryStoredField) {
    QList<ExportRecipe> recettes;
    // The four recipes vary the fields by index, so a swapped or dropped key shows up. Fields that
    // are written only under a condition must be given a non-default value only where that
    // condition holds, or the comparison below would fail for a correct writer.
    for (int i = 0; i < 4; ++i) {
        ExportRecipe r;
        r.name = QStringLiteral("Recette é %1").arg(i);
        r.subfolder = i % 2 ? QStringLiteral("Sous/Dossier") : QString();
        r.enabled = i % 2 == 0;
        ExportSettings& s = r.settings;
        // Gives formats 0, 2, 4 and 6, the last being the highest number with a label of its own.
        s.format = static_cast<ExportSettings::Format>(i * 2);
        s.quality = 40 + i;
        s.depth = i % 2 ? 16 : 8;
        s.resizeMode = i + 2;
        s.resizeEdge = 1000 + i;
        s.resizeWidth = 2000 + i;
        s.resizeHeight = 1500 + i;
        // 0, 7.25, 14.5 and 21.75 are exact in binary, so comparing the doubles with EXPECT_EQ is
        // sound.
        s.maxMegaPixels = 7.25 * i;
        // Covers 0 to 3, the whole range the reader accepts; 4 would come back as 0.
        s.agrandissementIA = i;
        s.longEdge = i * 10;
        s.resolutionPpp = i == 3 ? 0 : 240;
        // The profiles are 0, 4, 2 and 3. Only the second recipe has profile 4, and it is the only
        // one given an ICC path and an intent.
        s.profile = i == 1 ? 4 : i;
        s.fichierIcc = i == 1 ? QStringLiteral("/icc/écran.icc") : QString();
        s.intentionRendu = i == 1 ? 1 : 0;
        s.suffix = QStringLiteral("-v%1").arg(i);
        s.outputSharpening = 25 * i;
        // The quotation marks need escaping in JSON and the sign is not ASCII, so both must
        // survive writing and parsing.
        s.watermarkText = i == 2 ? QStringLiteral("© Ardelune \"guillemets\"") : QString();
        s.watermarkOpacity = 10 + i;
        s.watermarkAnchor = i;
        s.watermarkSize = i == 0 ? -1 : 5 * i;
        s.watermarkKind = i % 2;
        s.watermarkImage = i % 2 ? QStringLiteral("/logo%1.png").arg(i) : QString();
        s.watermarkMargin = i * 8 - 1;  // -1, 7, 15, 23
        s.borderWidth = i == 2 ? 30 : 0;
        // Coloured only in the recipe that has a border; the others keep white, which is what a
        // missing colour reads as.
        s.borderColor = i == 2 ? QColor(10, 20, 30) : QColor(255, 255, 255);
        s.metadata = i % 3;
        s.hdrGainMap = i == 0;
        s.fondTransparent = i == 3;
        // Not stored.
        s.ordreDebruitageIA = 1;
        // These values differ from the defaults, so finding the defaults again after reading shows
        // that the fields were not stored.
        s.destinationDir = "/dest";
        s.overwrite = s.reprise = true;
        s.auteur = s.copyright = "moi";
        recettes.append(r);
    }
    const QList<ExportRecipe> lu = recipesFromJson(recipesToJson(recettes));
    ASSERT_EQ(lu.size(), recettes.size());
    for (int i = 0; i < lu.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared index by index, so the order of the recipes must be kept too.
        expectSameStored(lu[i], recettes[i]);
        EXPECT_EQ(lu[i].settings.ordreDebruitageIA, 0);
        EXPECT_TRUE(lu[i].settings.destinationDir.isEmpty() && lu[i].settings.auteur.isEmpty() &&
                    lu[i].settings.copyright.isEmpty());
        EXPECT_FALSE(lu[i].settings.overwrite || lu[i].settings.reprise);
    }
    // A frame colour without a frame is not stored: white again.
    recettes[0].settings.borderColor = QColor(1, 2, 3);
    // The first recipe was built with a border width of 0, which is why its new colour is left out
    // of the text.
    EXPECT_EQ(recipesFromJson(recipesToJson({recettes[0]}))[0].settings.borderColor, QColor(255, 255, 255));
}

TEST(ExportRecipes, BuiltInRecipes) {
    const QList<ExportRecipe> r = defaultRecipes();
    // The checks below go by position, so adding or reordering a built-in recipe means updating
    // the indexes as well as the count.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].name, QString::fromUtf8("JPEG pleine résolution"));
    EXPECT_EQ(r[0].subfolder, "JPEG");
    EXPECT_EQ(r[0].settings.format, ExportSettings::Jpeg);
    EXPECT_EQ(r[0].settings.quality, 90);
    EXPECT_EQ(r[1].name, "JPEG 2048 px (web)");
    EXPECT_EQ(r[1].subfolder, "Web");
    EXPECT_EQ(r[1].settings.quality, 80);
    EXPECT_EQ(r[1].settings.resizeMode, 1);
    EXPECT_EQ(r[1].settings.resizeEdge, 2048);
    EXPECT_EQ(r[1].settings.suffix, "-web");
    EXPECT_EQ(r[2].name, "TIFF 16 bits (archive)");
    EXPECT_EQ(r[2].subfolder, "Archives");
    EXPECT_EQ(r[2].settings.format, ExportSettings::Tiff);
    EXPECT_EQ(r[2].settings.depth, 16);
    EXPECT_EQ(r[2].settings.profile, 2);
    for (const ExportRecipe& x : r) {
        // Built-in recipes come disabled.
        EXPECT_FALSE(x.enabled);
        EXPECT_EQ(x.settings.resolutionPpp, 300);
    }
    // They survive their own JSON.
    const QList<ExportRecipe> lu = recipesFromJson(recipesToJson(r));
    ASSERT_EQ(lu.size(), 3);
    for (int i = 0; i < 3; ++i) expectSameStored(lu[i], r[i]);
}

}  // namespace
}  // namespace vantorel::exporter

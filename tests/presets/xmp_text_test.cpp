/*
 * Pins the behaviour of tools that work on a Camera Raw packet as plain text. Small tables run
 * number parsing, entity decoding, prefix lookup, attribute scanning, element search and curve
 * reading one at a time. The validator is then run on packets put together by two builders, where
 * a malformed or out-of-range value must be refused with a message naming its subject. The last
 * test sends 16 MiB texts through the validator and the main readers to hold their running time
 * down.
 */
#include "presets/xmp_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

// The validator table expects this text followed by the subject, compared byte for byte. The
// character before the colon is a no-break space, so retyping it as an ordinary space breaks the
// comparison.
const std::string kMessageXmp = "Valeur numérique Lightroom invalide\u00A0: ";

// A Camera Raw packet around attributes and elements.
std::string xmpTestPaquet(const std::string& attributs, const std::string& elements = "",
                          const std::string& prefixe = "crs") {
    // Both strings go in unescaped, so a case can carry entities or broken markup through to the
    // validator. Only the Camera Raw prefix varies: an element written with crs: while prefixe is
    // something else has no declaration in the packet.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + std::string(kUriRdf) +
           "\"><rdf:Description rdf:about=\"\" xmlns:" + prefixe + "=\"" + std::string(kUriCameraRaw) + "\" " +
           attributs + ">" + elements + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Each string becomes the raw text of one rdf:li, so malformed pairs such as "128 64" can be built
// too. The tags are fixed to crs:, which matches the default prefix of xmpTestPaquet.
std::string xmpTestCourbe(const std::string& cle, const std::vector<std::string>& points) {
    std::string s = "<crs:" + cle + "><rdf:Seq>";
    for (const std::string& p : points) s += "<rdf:li>" + p + "</rdf:li>";
    return s + "</rdf:Seq></crs:" + cle + ">";
}

// The text is trimmed in place even when the number is then refused: three spaces leave an empty
// string and false. Space, tab, CR and LF are trimmed, a vertical tab is not. What remains must be
// one whole decimal number, so "1,5", "1 2" and "0x10" fail, as do magnitudes a double cannot
// hold, 1e400 above and 1e-400 below.
TEST(XmpText, LireNombreRogne) {
    const struct {
        std::string in;
        bool ok;
        double v;
        std::string reste;
    } cas[] = {
        {" 12.5\t", true, 12.5, "12.5"}, {"\r\n-0\n", true, -0.0, "-0"}, {"+3", true, 3, "+3"},
        {"5.", true, 5, "5."},           {".5", true, 0.5, ".5"},        {"1E-2", true, 0.01, "1E-2"},
        {"-2.5e+3", true, -2500, "-2.5e+3"},
        {"   ", false, 0, ""},           {"", false, 0, ""},             {"-.", false, 0, "-."},
        {"1,5", false, 0, "1,5"},        {"1e400", false, 0, "1e400"},   {"1e-400", false, 0, "1e-400"},
        {"\v1", false, 0, "\v1"},        {"1 2", false, 0, "1 2"},       {"0x10", false, 0, "0x10"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.in);
        std::string t = c.in;
        // No case expects -99, so finding it afterwards shows that a refusal left the output
        // untouched.
        double v = -99;
        EXPECT_EQ(lireNombreRogne(t, &v), c.ok);
        EXPECT_EQ(t, c.reste);
        if (c.ok) EXPECT_EQ(v, c.v);
        else EXPECT_EQ(v, -99);
    }
    // A null output pointer gives false even though the text is a valid number.
    std::string t = "1";
    EXPECT_FALSE(lireNombreRogne(t, nullptr));
}

// Decoding is a single pass: the ampersand that comes out of the first case is not read again as
// the start of an entity. What is not recognised stays as written. The 11-byte limit counts what
// lies between & and the semicolon: #x000000041 is 2 + 9 bytes and decodes, one more zero does
// not.
TEST(XmpText, DecoderEntitesXml) {
    const struct {
        std::string in, out;
    } cas[] = {
        {"&amp;lt;", "&lt;"},
        {"&#x41;&#65;&#X41;", "AAA"},
        {"&quot;&apos;&lt;&gt;", "\"'<>"},
        {"&#0;", "&#0;"},
        {"&unknown;", "&unknown;"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#xE9;", "\xC3\xA9"},
        {"&;", "&;"},
        {"&#;", "&#;"},
        {"&#-65;", "&#-65;"},
        {"&#65abc;", "A"},  // read like strtol
        {"a & b", "a & b"},
        {"&#x000000041;", "A"},                // the name may take 11 bytes
        {"&#x0000000041;", "&#x0000000041;"},  // not 12
        {"&amp", "&amp"},
        // Surrogates and code points past U+10FFFF are not characters: the
        // entity stays as text rather than becoming bytes that are not UTF-8.
        {"&#xD800;", "&#xD800;"},
        {"&#xDFFF;x", "&#xDFFF;x"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#x110000;", "&#x110000;"},
        {"&#9999999999;", "&#9999999999;"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(decoderEntitesXml(c.in), c.out);
    }
}

// The first non-empty prefix bound to exactly this URI wins; a trailing slash is already another
// URI. An unquoted value is passed over, while a missing quote or equals sign ends the search with
// the default. Values are not skipped whole here: a declaration sitting inside the value of
// xmlns:a is found, unlike in lireAttributsXmp.
TEST(XmpText, PrefixeEspaceDeNoms) {
    const std::string uri(kUriCameraRaw);
    const struct {
        std::string xmp, out;
    } cas[] = {
        {"xmlns:cr=\"" + uri + "\"", "cr"},
        {"xmlns:a=\"autre\" xmlns:cr = '" + uri + "'", "cr"},
        {"xmlns:crs  =  \"" + uri + "\"", "crs"},
        {"xmlns:=\"" + uri + "\" xmlns:b=\"" + uri + "\"", "b"},
        {"xmlns:a=x xmlns:b=\"" + uri + "\"", "b"},
        {"xmlns:a=\"" + uri, "defaut"},   // no closing quote: stop
        {"xmlns:a", "defaut"},            // no "=": stop
        {"xmlns:a=\"xmlns:b='" + uri + "'\"", "b"},
        {"", "defaut"},
        {"xmlns:a=\"" + uri + "/\"", "defaut"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.xmp);
        EXPECT_EQ(prefixeEspaceDeNoms(c.xmp, uri, "defaut"), c.out);
    }
}

TEST(XmpText, LireAttributsXmp) {
    // Three of these count: A, B with blanks around the equals sign, single quotes and an entity
    // to decode, and F-g_1 with an empty value. The rest each lack something: an equals sign
    // (Name, C), quotes (D), a name, a closing quote (G), or, for xcrs:E, a prefix that starts
    // where the name starts.
    const auto paires = lireAttributsXmp(
        "crs:A=\"1\" <crs:Name>x</crs:Name> crs:B = 'd&amp;e'\ncrs:C\"x\" crs:D=x crs:=\"3\" xcrs:E=\"4\" "
        "\tcrs:F-g_1=\"\" crs:G=\"non fermé",
        "crs");
    EXPECT_EQ(paires, (std::vector<PaireAttributXmp>{{"A", "1"}, {"B", "d&e"}, {"F-g_1", ""}}));
    EXPECT_TRUE(lireAttributsXmp("", "crs").empty());
    // A value is skipped whole: what looks like an attribute inside it is not one.
    EXPECT_EQ(lireAttributsXmp("crs:A=\" crs:B='2' \"", "crs"), (std::vector<PaireAttributXmp>{{"A", " crs:B='2' "}}));
}

// The index is the rank of the colour name left once the group prefix is removed, from 0 for Red
// to 7 for Magenta. An unknown colour, a wrong case or a name without the prefix gives -1, so
// callers must test the result before indexing with it.
TEST(XmpText, IndiceCouleurHsl) {
    EXPECT_EQ(indiceCouleurHsl("HueAdjustmentRed", "HueAdjustment"), 0);
    EXPECT_EQ(indiceCouleurHsl("GrayMixerMagenta", "GrayMixer"), 7);
    EXPECT_EQ(indiceCouleurHsl("HueAdjustmentTeal", "HueAdjustment"), -1);
    EXPECT_EQ(indiceCouleurHsl("HueAdjustmentred", "HueAdjustment"), -1);
    EXPECT_EQ(indiceCouleurHsl("Red", "HueAdjustment"), -1);
}

TEST(XmpText, TrouverElementXmp) {
    const std::string xmp =
        "<crs:ToneCurvePV2012Red>r</crs:ToneCurvePV2012Red><crs:X/><crs:ToneCurvePV2012 a=\"1\">corps</crs:ToneCurvePV2012>";
    // d and f bound the content between the tags, de and fe the element with its tags; both pairs
    // are half-open offsets into the text, and the second pair may be left out. The longer name
    // ToneCurvePV2012Red comes first in the text and must not match. Self-closing and unclosed
    // elements give false.
    std::size_t d = 0, f = 0, de = 0, fe = 0;
    ASSERT_TRUE(trouverElementXmp(xmp, "crs", "ToneCurvePV2012", d, f, &de, &fe));
    EXPECT_EQ(xmp.substr(d, f - d), "corps");
    EXPECT_EQ(xmp.substr(de, fe - de), "<crs:ToneCurvePV2012 a=\"1\">corps</crs:ToneCurvePV2012>");
    EXPECT_FALSE(trouverElementXmp(xmp, "crs", "X", d, f));
    EXPECT_FALSE(trouverElementXmp("<crs:Look>sans fin", "crs", "Look", d, f));
    EXPECT_FALSE(trouverElementXmp("<crs:Look", "crs", "Look", d, f));
    ASSERT_TRUE(trouverElementXmp("<crs:Look><crs:Look>a</crs:Look></crs:Look>", "crs", "Look", d, f));
    // The opening tag takes 10 bytes, so the content starts at 10. The inner opening tag and the
    // letter a add 11, which puts the first closing tag at 21.
    EXPECT_EQ(d, 10u);
    EXPECT_EQ(f, 21u);  // the first closing tag, nesting not counted
}

TEST(XmpText, LirePointsCourbe) {
    // Reading is lenient where the validator is strict. Words, 1e999 and nan become 0, and
    // hexadecimal 0x10 becomes 16, although lireNombreRogne refuses it. An item is dropped only
    // when it is not an rdf:li (rdf:lix) or has no closing tag, so curves should be validated
    // before their points are trusted.
    const auto points = lirePointsCourbe(
        "<rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li xml:lang=\"x\">64 ,, 70.5</rdf:li><rdf:lix>9, 9</rdf:li>"
        "<rdf:li>texte</rdf:li><rdf:li>1e999, nan</rdf:li><rdf:li>0x10,2</rdf:li><rdf:li>5, 6",
        "rdf");
    EXPECT_EQ(points, (std::vector<engine::CurvePoint>{{0, 0}, {64, 70.5}, {0, 0}, {0, 0}, {16, 2}}));
}

TEST(XmpText, ValiderNombresLightroomXmp) {
    // Bounds are inclusive: exposure 5 passes and 5.01 fails. Names without a rule, such as
    // HueAdjustmentPink, pass with any value. Every occurrence of a repeated attribute is checked,
    // and a bad single value is reported before a bad crop pair. Crop edges must differ, so 0.5
    // against 0.5 fails. Curves need two points, a comma in each, values up to 255 and an x that
    // grows: 0 followed by 0 is refused.
    const struct {
        std::string attributs, elements, sujet;  // empty subject: passes
    } cas[] = {
        {"crs:Exposure2012=\"5\"", "", ""},
        {"crs:Exposure2012=\" 5 \"", "", ""},
        {"crs:Exposure2012=\"5.01\"", "", "Exposure2012"},
        {"crs:Exposure2012=\"&#53;\"", "", ""},
        {"crs:ConvertToGrayscale=\"1\"", "", "ConvertToGrayscale"},
        {"crs:ConvertToGrayscale=\"True\"", "", ""},
        {"crs:EnableDetail=\"1\"", "", ""},
        {"crs:EnableDetail=\" True\"", "", "EnableDetail"},
        {"crs:EnableDetail=\"TRUE\"", "", "EnableDetail"},
        {"crs:Contrast2012=\"-100\"", "", ""},
        {"crs:Contrast2012=\"-100.5\"", "", "Contrast2012"},
        {"crs:Exposure=\"2500\"", "", ""},
        {"crs:HueAdjustmentMagenta=\"101\"", "", "HueAdjustmentMagenta"},
        {"crs:HueAdjustmentPink=\"500\"", "", ""},
        {"crs:WhiteBalance=\"As Shot\" crs:CameraProfile=\"Adobe Standard\"", "", ""},
        {"crs:Temperature=\"1e999\"", "", "Temperature"},
        {"crs:Tint=\"nan\"", "", "Tint"},
        {"crs:Vibrance=\"0x10\"", "", "Vibrance"},
        {"crs:PerspectiveScale=\"-999999\"", "", ""},
        {"crs:Temperature=\"1499\"", "", "Temperature"},
        {"crs:ParametricShadowSplit=\"60\"", "", "ParametricSplits"},
        {"crs:ParametricShadowSplit=\"60\" crs:ParametricMidtoneSplit=\"70\" crs:ParametricHighlightSplit=\"80\"", "",
         ""},
        {"crs:CropLeft=\"0.5\" crs:CropRight=\"0.5\"", "", "CropLeft/CropRight"},
        {"crs:CropLeft=\"0.5\"", "", ""},
        {"crs:CropTop=\"0.6\" crs:CropBottom=\"0.2\"", "", "CropTop/CropBottom"},
        {"crs:Exposure2012=\"1\" crs:Exposure2012=\"9\"", "", "Exposure2012"},
        {"crs:Exposure2012=\"9\" crs:CropLeft=\"0.5\" crs:CropRight=\"0.5\"", "", "Exposure2012"},
        {"", xmpTestCourbe("ToneCurvePV2012", {"0, 0", "255, 255"}), ""},
        {"", xmpTestCourbe("ToneCurvePV2012", {"10 , 20", "255, 255"}), ""},
        {"", xmpTestCourbe("ToneCurvePV2012", {"0, 0"}), "ToneCurvePV2012"},
        {"", xmpTestCourbe("ToneCurvePV2012Red", {"0, 0", "0, 10"}), "ToneCurvePV2012Red"},
        {"", xmpTestCourbe("ToneCurvePV2012Green", {"0, 0", "128, 256"}), "ToneCurvePV2012Green"},
        {"", xmpTestCourbe("ToneCurvePV2012Blue", {"0, 0", "128 64"}), "ToneCurvePV2012Blue"},
        {"", xmpTestCourbe("ToneCurvePV2012", {"0, 0", "1e2, 1"}), ""},
        {"", xmpTestCourbe("ToneCurvePV2012", {"0, 0", "nan, 1"}), "ToneCurvePV2012"},
        {"", "<crs:ToneCurvePV2012/>", "ToneCurvePV2012"},
        {"", "<crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li>", "ToneCurvePV2012"},
        {"", "<crs:ToneCurvePV2012Xyz/>", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attributs + c.elements);
        // Starting from an old message shows that success empties the string and does not merely
        // leave it alone.
        std::string erreur = "ancienne";
        const bool ok = validerNombresLightroomXmp(xmpTestPaquet(c.attributs, c.elements), &erreur);
        EXPECT_EQ(ok, c.sujet.empty());
        EXPECT_EQ(erreur, c.sujet.empty() ? "" : kMessageXmp + c.sujet);
    }
    std::vector<std::string> points;
    // x runs from 0 to 4096 * 255 / 4096 = 255 in steps of about 0.062, so order and range are
    // valid and only the count can be refused. Dropping the last point leaves 4096, the largest
    // curve accepted.
    for (int i = 0; i < 4097; ++i) points.push_back(std::to_string(i * 255.0 / 4096) + ", 0");
    EXPECT_FALSE(validerNombresLightroomXmp(xmpTestPaquet("", xmpTestCourbe("ToneCurvePV2012", points))));
    points.pop_back();
    EXPECT_TRUE(validerNombresLightroomXmp(xmpTestPaquet("", xmpTestCourbe("ToneCurvePV2012", points))));
    EXPECT_FALSE(validerNombresLightroomXmp(xmpTestPaquet("crs:Tint=\"500\"")));  // no message asked
}

TEST(XmpText, ValidatorFollowsTheDeclaredPrefix) {
    // cr is the Camera Raw prefix here: crs: attributes are someone else's.
    const std::string xmp = xmpTestPaquet("cr:Exposure2012=\"2\" crs:Exposure2012=\"99\"", "", "cr");
    EXPECT_TRUE(validerNombresLightroomXmp(xmp));
    // The same value that was ignored under crs: is refused under cr:, so the pass above comes
    // from the prefix and not from a missing check.
    EXPECT_FALSE(validerNombresLightroomXmp(xmpTestPaquet("cr:Exposure2012=\"99\"", "", "cr")));
}

TEST(XmpText, RealLightroomSidecarPasses) {
    const std::filesystem::path f = std::filesystem::path(ARL_TESTDATA_DIR) / "sidecars" / "IMG_5910.xmp";
    // The sample is optional: without it the test is skipped, not failed.
    if (!std::filesystem::exists(f)) GTEST_SKIP() << "testdata absent: " << f;
    const std::string xmp = testsupport::lireTexte(f);
    std::string erreur;
    EXPECT_TRUE(validerNombresLightroomXmp(xmp, &erreur)) << erreur;
    EXPECT_EQ(prefixeEspaceDeNoms(xmp, kUriCameraRaw, "x"), "crs");
    std::size_t d = 0, fin = 0;
    ASSERT_TRUE(trouverElementXmp(xmp, "crs", "ToneCurvePV2012", d, fin));
    // The view borrows from xmp, which must stay alive and unchanged while the points are read.
    EXPECT_EQ(lirePointsCourbe(std::string_view(xmp).substr(d, fin - d), "rdf"),
              (std::vector<engine::CurvePoint>{{0, 0}, {255, 255}}));
    const auto paires = lireAttributsXmp(xmp, "crs");
    ASSERT_FALSE(paires.empty());
    // Pairs come back in text order, so the first attribute of the packet is the first pair.
    EXPECT_EQ(paires[0], (PaireAttributXmp{"Version", "9.1"}));
}

// Hostile packets of 16 MiB: every tool stays linear in the text.
TEST(XmpText, HostilePacketsTakeTimeProportionalToTheText) {
    constexpr std::size_t kTaille = 16u << 20;
    const auto repeter = [](const std::string& motif, const std::string& fin = "") {
        std::string s;
        // The loop stops at the first length that reaches kTaille, so it can overshoot by less
        // than one motif; the extra room covers that.
        s.reserve(kTaille + fin.size() + motif.size());
        while (s.size() < kTaille) s += motif;
        return s + fin;
    };
    const std::string uri(kUriCameraRaw);
    // Each text aims at one way of rescanning. With many xmlns: before a single equals sign, for
    // example, looking ahead from each of them would cross the whole text every time. Only the
    // first case declares the Camera Raw URI; the refusals among the others show that the
    // validator falls back on crs. Unfinished attributes are not attributes, which is why those
    // cases are valid.
    const struct {
        const char* nom;
        std::string xmp;
        bool valide;
    } cas[] = {
        {"attributs", "xmlns:crs=\"" + uri + "\" " + repeter(" crs:Exposure2012=\"1.5\" crs:HueAdjustmentRed='-3'"),
         true},
        {"declarations sans egal", repeter("xmlns:"), true},
        {"declarations vers un seul egal", repeter("xmlns:", "= \"x\""), true},
        {"declarations blanches", repeter("xmlns:a   ", "=" + std::string(1000, ' ') + "\"x\""), true},
        {"declarations", repeter("xmlns:a=\"x\" xmlns:b='y' "), true},
        {"guillemet ouvert", "crs:Tint=\"" + repeter("a"), true},
        {"esperluettes", "crs:Exposure2012=\"" + repeter("&") + "\"", false},
        {"entites", "crs:Exposure2012=\"" + repeter("&#x41;&amp;") + "\"", false},
        {"cles seules", repeter(" crs:Exposure2012  "), true},
        {"elements ouverts", repeter("<crs:ToneCurvePV2012 "), false},
        {"elements courts", repeter("<crs:ToneCurvePV2012x"), true},
        {"items", "<crs:ToneCurvePV2012>" + repeter("<rdf:li>1, 2</rdf:li>") + "</crs:ToneCurvePV2012>", false},
        {"items ouverts", "<crs:ToneCurvePV2012>" + repeter("<rdf:li ") + "</crs:ToneCurvePV2012>", false},
        {"nombre long", "crs:Exposure2012=\"" + repeter("1") + "\"", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The texts are already built at this point, so only the tools are timed, all under one
        // limit.
        const auto t0 = std::chrono::steady_clock::now();
        std::string erreur;
        EXPECT_EQ(validerNombresLightroomXmp(c.xmp, &erreur), c.valide) << erreur;
        (void)lireAttributsXmp(c.xmp, "crs");
        (void)decoderEntitesXml(c.xmp);
        // The bounds mean something only when the element is found, so the curve reader runs
        // behind that test.
        std::size_t d = 0, f = 0;
        if (trouverElementXmp(c.xmp, "crs", "ToneCurvePV2012", d, f))
            (void)lirePointsCourbe(std::string_view(c.xmp).substr(d, f - d), "rdf");
        const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A quadratic scan of 16 MiB takes hours; a linear one well under a second.
        EXPECT_LT(secondes, 10.0);
    }
}

}  // namespace
}  // namespace vantorel::presets

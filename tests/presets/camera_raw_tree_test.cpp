/*
 * Checks the small tree that stands between Camera Raw XMP and the mask code: reading text into
 * nodes, writing nodes back, and handing containers to the mask translation. A node holds named
 * fields in order, list elements and a text, and the tests compare whole nodes, so field order
 * matters. Reading is tolerant about prefixes and about the two RDF ways of writing a structure,
 * but strict about unclosed markup. A failed read leaves both the reason and the caller's node in
 * a known state.
 */
#include "presets/camera_raw_tree.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vantorel::lrcat {
namespace {

NoeudCrs arbreTestFeuille(const std::string& texte) {
    NoeudCrs n;
    n.texte = texte;
    return n;
}

// EXPECT_TRUE does not stop the test, so after a failed read the caller goes on with an empty node
// and its own comparison may fail as well. The first message carries the cause.
NoeudCrs arbreTestLire(const std::string& xmp) {
    NoeudCrs n;
    std::string erreur;
    EXPECT_TRUE(noeudDepuisXmp(xmp, &n, &erreur)) << xmp << " : " << erreur;
    return n;
}

// Gives well-formed nesting of any depth, for instance "<a><a></a></a>" for 2, so that only the
// depth limit can refuse it.
std::string arbreTestImbrique(int niveaux) {
    std::string s;
    for (int i = 0; i < niveaux; ++i) s += "<a>";
    for (int i = 0; i < niveaux; ++i) s += "</a>";
    return s;
}

// An empty reason marks a text that must be accepted. The last two rows set the limit on both
// sides: 65 nested elements are read, 66 are refused. CDATA and DOCTYPE are not supported and fail
// as elements without a name.
TEST(CameraRawTree, MalformedElementsGiveTheirReason) {
    const std::string prefixe = "XMP de masques illisible : ";
    const struct {
        std::string xmp, raison;
    } cas[] = {
        {"", "élément attendu"},
        {"texte", "élément attendu"},
        {"<!-- jamais fermé <a/>", "élément attendu"},
        {"<a><b></a>", "balise fermante de « b » attendue"},
        {"<a>", "balise fermante absente"},
        {"<a x=\"1\"", "élément non fermé"},
        {"<a x=1/>", "valeur d'attribut sans guillemets"},
        {"<a x=\"1/>", "valeur d'attribut non fermée"},
        {"<a x/>", "« = » attendu"},
        {"<a \"x\"/>", "attribut illisible"},
        {"<!DOCTYPE a><a/>", "nom d'élément vide"},
        {"<a><![CDATA[x]]></a>", "nom d'élément vide"},
        {"< a/>", "nom d'élément vide"},
        {"<a></a >x", ""},  // blanks before ">" are allowed, trailing text ignored
        {"<a></ab>", "balise fermante de « a » attendue"},
        {"<a></a", "balise fermante de « a » attendue"},
        {arbreTestImbrique(65), ""},
        {arbreTestImbrique(66), "structure trop profonde"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.xmp.substr(0, 60));
        // Both outputs start with marker values. Success must not touch the message, and failure
        // must not touch the node.
        NoeudCrs n;
        n.texte = "intact";
        std::string erreur = "avant";
        const bool ok = noeudDepuisXmp(c.xmp, &n, &erreur);
        EXPECT_EQ(ok, c.raison.empty());
        if (!ok) {
            EXPECT_EQ(erreur, prefixe + c.raison);
            EXPECT_EQ(n, arbreTestFeuille("intact"));
        } else {
            EXPECT_EQ(erreur, "avant");
        }
        // The same text without outputs must give the same verdict, so null pointers are allowed
        // on both paths.
        EXPECT_EQ(noeudDepuisXmp(c.xmp, nullptr, nullptr), c.raison.empty());
    }
}

TEST(CameraRawTree, LeavesTextsAndSkippedParts) {
    EXPECT_EQ(arbreTestLire("<crs:What/>"), arbreTestFeuille(""));
    // Text is trimmed at both ends and its entities decoded; blanks between words are kept.
    EXPECT_EQ(arbreTestLire("<crs:What>\n  Mask &amp; Image \t</crs:What>"), arbreTestFeuille("Mask & Image"));
    // The declaration, the comment and the processing instruction ahead of the first element are
    // skipped. Reading stops at the end of that element, so <b> is ignored.
    EXPECT_EQ(arbreTestLire("<?xml version=\"1.0\"?>\n<!-- c -->\n<?xpacket begin=\"\"?> <a>x</a><b>y</b>"),
              arbreTestFeuille("x"));
    // A comment inside the content and the blanks after it are not text.
    EXPECT_EQ(arbreTestLire("<a>x<!-- c -->   y<?pi ?>z</a>"), arbreTestFeuille("xyz"));
    const struct {
        std::string in, out;
    } entites[] = {
        {"&#233;", "\xC3\xA9"},
        {"&#x41;", "A"},
        {"&inconnu;", "&inconnu;"},
        {"a & b", "a & b"},
        {"&#0;", "&#0;"},
        {"&amp;lt;", "&lt;"},
        {"&quot;&apos;&gt;", "\"'>"},
        // No bytes that are not UTF-8: a code point past U+10FFFF or a
        // surrogate stays as written.
        {"&#x110000;", "&#x110000;"},
        {"&#xD800;", "&#xD800;"},
    };
    // Each sample is read as text and as an attribute value, which must decode alike. Decoding is
    // a single pass: "&amp;lt;" gives "&lt;" and not "<". What cannot be decoded, such as an
    // unknown name or code point 0, stays as written.
    for (const auto& e : entites) {
        SCOPED_TRACE(e.in);
        EXPECT_EQ(arbreTestLire("<a v=\"" + e.in + "\">" + e.in + "</a>").texte, e.out);
        EXPECT_EQ(arbreTestLire("<a v=\"" + e.in + "\"/>").valeur("v"), e.out);
    }
}

TEST(CameraRawTree, FieldsListsAndDescriptions) {
    const NoeudCrs n = arbreTestLire(
        "<crs:MaskGroupBasedCorrections xmlns:crs=\"ns\" xmlns=\"d\" rdf:about=\"\" rdf:parseType=\"Resource\" "
        "xml:lang=\"fr\" crs:Top=\" 1 \" Plain='2'>"
        "<rdf:Bag>"
        "<rdf:li rdf:parseType=\"Resource\"><crs:What>Correction</crs:What><crs:CorrectionAmount>1</crs:CorrectionAmount></rdf:li>"
        "<rdf:li><rdf:Description crs:What=\"Correction\" crs:CorrectionAmount=\"1\"/></rdf:li>"
        "<rdf:li>  feuille  </rdf:li>"
        "<autre/>"
        "</rdf:Bag>"
        "<x:Objet>v</x:Objet>"
        "</crs:MaskGroupBasedCorrections>");
    // Three fields remain from the attributes and children: Top, Plain and Objet, without their
    // prefixes. Namespace declarations and the rdf: and xml: attributes are not data and are
    // dropped. The Bag is not a field either, as its items go to elements, and <autre/> inside it
    // is skipped because it is no rdf:li.
    ASSERT_EQ(n.champs.size(), 3u);
    EXPECT_EQ(n.champs[0].first, "Top");
    EXPECT_EQ(n.valeur("Top"), " 1 ");  // attribute values are not trimmed
    EXPECT_EQ(n.valeur("Plain"), "2");
    EXPECT_EQ(n.valeur("Objet"), "v");
    EXPECT_EQ(n.champ("xmlns"), nullptr);
    EXPECT_EQ(n.champ("about"), nullptr);
    ASSERT_EQ(n.elements.size(), 3u);
    // The resource form and the description form give one node.
    EXPECT_EQ(n.elements[0], n.elements[1]);
    EXPECT_EQ(n.elements[0].valeur("What"), "Correction");
    EXPECT_EQ(n.elements[2], arbreTestFeuille("feuille"));
    EXPECT_TRUE(n.texte.empty());

    // Repeated keys: the first wins; missing keys.
    const NoeudCrs d = arbreTestLire("<a k=\"1\"><k>2</k></a>");
    // Both entries are kept, the attribute ahead of the child element, and the lookup returns the
    // first. It returns a pointer into the node, so changing champs can leave it dangling.
    EXPECT_EQ(d.champs.size(), 2u);
    EXPECT_EQ(d.valeur("k"), "1");
    EXPECT_EQ(d.champ("k"), &d.champs[0].second);
    EXPECT_EQ(d.champ("absent"), nullptr);
    EXPECT_EQ(d.valeur("absent"), "");
}

TEST(CameraRawTree, WritesNormalisedXmp) {
    NoeudCrs n;
    n.champs.push_back({"What", arbreTestFeuille("Mask/\"Paint\" & <x>'")});
    NoeudCrs sous;
    sous.elements.push_back(arbreTestFeuille("0.5"));
    n.champs.push_back({"Dabs", sous});
    n.champs.push_back({"Amount", arbreTestFeuille("1")});
    // Fields that are plain text become attributes of the description, and fields with structure
    // follow as child elements. That is why Amount comes ahead of Dabs here although it was added
    // after it. The apostrophe needs no escape, because values are written between double quotes.
    EXPECT_EQ(noeudVersXmp("Correction", n),
              "<crs:Correction><rdf:Description crs:What=\"Mask/&quot;Paint&quot; &amp; &lt;x&gt;'\" "
              "crs:Amount=\"1\"><crs:Dabs><rdf:Seq><rdf:li>0.5</rdf:li></rdf:Seq></crs:Dabs>"
              "</rdf:Description></crs:Correction>");
    // Leaf fields come first and nothing has both kinds of children: the
    // written text reads back to the same tree.
    NoeudCrs attendu;
    // The same fields in the order the writer uses, What, Amount, Dabs. The original order would
    // not survive the round trip, since equality takes order into account.
    attendu.champs = {n.champs[0], n.champs[2], n.champs[1]};
    EXPECT_EQ(arbreTestLire(noeudVersXmp("Correction", attendu)), attendu);

    // Both kinds of children: the list only. A Bag becomes a Seq.
    NoeudCrs mixte = arbreTestLire("<c:X c:A=\"1\"><rdf:Bag><rdf:li>a</rdf:li><rdf:li c:B=\"2\"/></rdf:Bag></c:X>");
    // The field A is lost because the list takes precedence. An item that is plain text is written
    // directly, while an item with fields gets its own description.
    EXPECT_EQ(noeudVersXmp("K", mixte),
              "<crs:K><rdf:Seq><rdf:li>a</rdf:li><rdf:li><rdf:Description crs:B=\"2\"></rdf:Description></rdf:li>"
              "</rdf:Seq></crs:K>");
    EXPECT_EQ(noeudVersXmp("K", arbreTestFeuille("a<b")), "<crs:K>a&lt;b</crs:K>");
    EXPECT_EQ(noeudVersXmp("K", NoeudCrs{}), "<crs:K></crs:K>");
}

TEST(CameraRawTree, MaskContainers) {
    const struct {
        const char* cle;
        bool oui;
    } cas[] = {
        {"PaintBasedCorrections", true},
        {"GradientBasedCorrections", true},
        {"CircularGradientBasedCorrections", true},
        {"MaskGroupBasedCorrections", true},
        {"paintBasedCorrections", false},
        {"RetouchAreas", false},
        {"PaintBasedCorrection", false},
        {"", false},
    };
    // Names are compared whole and by case, so the singular form and a lower-case first letter are
    // both refused.
    for (const auto& c : cas) EXPECT_EQ(estConteneurMasques(c.cle), c.oui) << c.cle;
}

TEST(CameraRawTree, BuiltInMaskTranslationNumbersEveryCorrection) {
    // A correction with no mask component in it. Nothing can be taken over from it, so it has to
    // show up in the ignored list instead of vanishing.
    NoeudCrs correction;
    correction.champs.emplace_back("What", arbreTestFeuille("Correction"));
    NoeudCrs conteneur;
    conteneur.elements = {correction};
    // A container key may occur twice. Both paint containers count, which gives three corrections
    // in all, and the gradient one is numbered first although it stands second here.
    ConteneursMasques c = {{"PaintBasedCorrections", conteneur}, {"GradientBasedCorrections", conteneur},
                           {"PaintBasedCorrections", conteneur}};
    const MasquesLightroom m = lireMasquesLightroom(c, 1.5, true, 6);
    EXPECT_TRUE(m.masques.empty());
    EXPECT_TRUE(m.aCalculer.empty());
    EXPECT_TRUE(m.repris.empty());
    EXPECT_TRUE(m.approximes.empty());
    // Gradients come before brushes; corrections are numbered across containers.
    EXPECT_EQ(m.ignores, (std::vector<std::string>{"Masque 1 : Correction (aucune composante reprise)",
                                                   "Masque 2 : Correction (aucune composante reprise)",
                                                   "Masque 3 : Correction (aucune composante reprise)"}));
}

// Hostile texts: long runs read in time proportional to the text.
TEST(CameraRawTree, HostileTextsStayLinear) {
    // One clock covers all the texts below. The limit is wide enough for a slow machine, yet work
    // that grows with the square of these lengths would go past it.
    const auto t0 = std::chrono::steady_clock::now();
    std::string entites = "<a v=\"";
    // 209715 entities of five characters, about 1 MiB, each giving one character. Decoding that
    // moved the rest of the text at each entity would be quadratic.
    for (int i = 0; i < (1 << 20) / 5; ++i) entites += "&amp;";
    entites += "\">";
    for (int i = 0; i < (1 << 20) / 5; ++i) entites += "&amp;";
    entites += "</a>";
    const NoeudCrs e = arbreTestLire(entites);
    EXPECT_EQ(e.texte.size(), std::size_t((1 << 20) / 5));

    std::string freres = "<a>";
    for (int i = 0; i < 200000; ++i) freres += "<b x=\"1\"/>";
    freres += "</a>";
    // All the siblings share the name b and all are kept, so adding a field must not search the
    // earlier ones.
    EXPECT_EQ(arbreTestLire(freres).champs.size(), 200000u);

    std::string commentaires = "<a>";
    for (int i = 0; i < 200000; ++i) commentaires += "<!-- --> ";
    // The comments are skipped one by one before the missing closing tag is noticed.
    EXPECT_FALSE(noeudDepuisXmp(commentaires, nullptr, nullptr));
    const std::string attribut = "<a v=\"" + std::string(16u << 20, 'x') + "\"/>";
    EXPECT_EQ(arbreTestLire(attribut).valeur("v").size(), 16u << 20);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

}  // namespace
}  // namespace vantorel::lrcat

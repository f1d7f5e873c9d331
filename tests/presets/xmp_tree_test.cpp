/*
 * Pins the reading of an XMP document into a tree of NoeudXmp, and what is then done with that
 * tree: checks on Look elements, collection of embedded tables, JSON forms and projection back to
 * text. Refusals travel as RefusXmp exceptions, which refusArbreTest turns into strings so that
 * tables of cases can compare exact messages. Several projection tests close the loop by reading
 * the projected text again and comparing the trees. Limits on size, depth and element count are
 * tested on both sides of their edge.
 */
#include "presets/xmp_tree.h"

#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>

#include "presets/look_table.h"
#include "presets/xmp_text.h"
#include "tests/presets/look_test_support.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

using namespace looktest;

// The diagnostic a call throws; empty when it does not.
template <typename F>
std::string refusArbreTest(F&& f) {
    // Only RefusXmp is caught: any other exception escapes and fails the test. In the tables of
    // cases an empty message therefore means that the call was accepted.
    try {
        f();
    } catch (const RefusXmp& e) {
        return e.what();
    }
    return {};
}

std::string imbriqueArbreTest(int niveaux) {
    std::string s;
    // One level costs 7 bytes, 3 for the opening tag and 4 for the closing one.
    s.reserve(std::size_t(niveaux) * 7);
    for (int i = 0; i < niveaux; ++i) s += "<a>";
    for (int i = 0; i < niveaux; ++i) s += "</a>";
    return s;
}

// The root counts as an element too, so the document holds enfants + 1 of them.
std::string elementsArbreTest(std::size_t enfants) {
    std::string s = "<r>";
    for (std::size_t i = 0; i < enfants; ++i) s += "<b/>";
    return s + "</r>";
}

std::string billionLaughsTest() {
    std::string s = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each entity is ten references to the one before, the first pointing at plain lol, which has
    // no number. Expanding lol9 would give 10 to the power 9 copies of lol from a very short text.
    for (int i = 1; i < 10; ++i) {
        s += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        s += "\">";
    }
    return s + "]><lolz>&lol9;</lolz>";
}

// Uses the steady clock, so a change of system time during the call cannot distort the result.
double millisecondesArbreTest(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Goes from the packet root through rdf:RDF to its first child. A tree of another shape makes at()
// throw. The reference points into racine, which must outlive it.
const NoeudXmp& descriptionArbreTest(const NoeudXmp& racine) { return racine.enfants.at(0).enfants.at(0); }

TEST(XmpTree, ReadsElementsAttributesTextAndSpecialContent) {
    const NoeudXmp r = lireDocumentXmp(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<!-- avant -->"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + kUriRdfTest + "\">"
        "<rdf:Description rdf:about=\"\" xmlns:cr=\"" + kUriCrsTest + "\" cr:Exposure2012=\"+1 &amp; &#x41;\" "
        "xml:lang=\"fr\" plain=\"a\tb\">avant<cr:Look/> milieu <![CDATA[<x>]]>"
        "<cr:Name><!-- c --></cr:Name><?pi x?>fin</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>");
    EXPECT_TRUE(estElement(r, "adobe:ns:meta/", "xmpmeta"));
    const NoeudXmp& d = descriptionArbreTest(r);
    EXPECT_TRUE(estElement(d, kUriRdf, "Description"));
    // Namespace declarations are not attributes: xmlns:cr is on this element but not among the
    // four. Each attribute carries the URI its prefix stands for, so later lookups do not depend
    // on the prefix chosen.
    ASSERT_EQ(d.attributs.size(), 4u);
    EXPECT_EQ(d.attributs[0], (AttributXmp{kUriRdfTest, "about", ""}));
    EXPECT_EQ(d.attributs[1], (AttributXmp{kUriCrsTest, "Exposure2012", "+1 & A"}));
    EXPECT_EQ(d.attributs[2], (AttributXmp{std::string(kUriXml), "lang", "fr"}));
    EXPECT_EQ(d.attributs[3], (AttributXmp{"", "plain", "a b"}));  // normalised by the reader
    // The text of a node joins its own runs, CDATA included, across the children between them.
    // Text inside a child belongs to that child, and the position of the runs is lost.
    EXPECT_EQ(d.texte, "avant milieu <x>fin");
    // The flag is kept per node: Look stays false although its parent is marked.
    EXPECT_TRUE(d.contenuSpecial);
    ASSERT_EQ(d.enfants.size(), 2u);
    EXPECT_TRUE(estElement(d.enfants[0], kUriCameraRaw, "Look"));
    EXPECT_FALSE(d.enfants[0].contenuSpecial);
    EXPECT_TRUE(d.enfants[1].contenuSpecial);  // the comment
    EXPECT_FALSE(r.contenuSpecial);            // outside the root nothing counts

    // These lookups see only the Camera Raw namespace, so plain (no namespace) and about (RDF) do
    // not exist for them. An absent attribute reads as an empty value; aAttributCrs is what tells
    // it from an empty one.
    EXPECT_EQ(valeurCrs(d, "Exposure2012"), "+1 & A");
    EXPECT_TRUE(aAttributCrs(d, "Exposure2012"));
    EXPECT_EQ(valeurCrs(d, "plain"), "");
    EXPECT_FALSE(aAttributCrs(d, "plain"));
    EXPECT_FALSE(aAttributCrs(d, "about"));
    EXPECT_FALSE(estElement(d, kUriCameraRaw, "Description"));
}

// The same two bytes must come back whatever encoding the declaration names. Were Latin-1
// honoured, C3 A9 would be read as two characters and come back as four bytes.
TEST(XmpTree, TextIsReadAsUtf8WhateverItDeclares) {
    const struct {
        const char* nom;
        std::string texte;
    } cas[] = {
        {"plain", "<r a=\"\xC3\xA9\"/>"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF<r a=\"\xC3\xA9\"/>"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xC3\xA9\"/>"},
        {"UTF-16 declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r a=\"\xC3\xA9\"/>"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(lireDocumentXmp(c.texte).attributs.at(0).valeur, "\xC3\xA9");
    }
    // UTF-16 bytes are not taken for UTF-16.
    EXPECT_EQ(refusArbreTest([] { lireDocumentXmp(std::string("\xFF\xFE<\0r\0/\0>\0", 10)); }), "XMP XML mal formé");
}

TEST(XmpTree, Refusals) {
    const std::string crs = "xmlns:crs=\"" + kUriCrsTest + "\"";
    // The message tells where reading failed. Errors before, at or after the root are "mal formé";
    // errors once inside the root are "tronqué", even for a wrong end tag. A document type is
    // refused wherever it appears, with or without entities, and so before any entity or external
    // file matters.
    const struct {
        const char* nom;
        std::string texte;
        std::string message;
    } cas[] = {
        {"empty", "", "XMP XML mal formé"},
        {"blanks", " \n\t", "XMP XML mal formé"},
        {"comment only", "<!-- rien -->", "XMP XML mal formé"},
        {"text only", "du texte", "XMP XML mal formé"},
        {"doctype without entities", "<!DOCTYPE x:xmpmeta><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>",
         "DTD et entités XML interdites"},
        {"doctype with a system id", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&x;</r>", "DTD et entités XML interdites"},
        {"billion laughs", billionLaughsTest(), "DTD et entités XML interdites"},
        {"parameter entities", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><r>&q;</r>",
         "DTD et entités XML interdites"},
        {"root never closed", "<r><a></a>", "XMP XML tronqué"},
        {"wrong end tag", "<r><a></b></r>", "XMP XML tronqué"},
        {"undeclared entity", "<r>&x;</r>", "XMP XML tronqué"},
        {"undeclared prefix inside", "<r><p:a/></r>", "XMP XML tronqué"},
        {"duplicate expanded attribute", "<r xmlns:p=\"u\" xmlns:q=\"u\"><a p:x=\"1\" q:x=\"2\"/></r>",
         "XMP XML tronqué"},
        // QXmlStreamReader reports a second root as its own error.
        {"second root", "<r/><s/>", "XMP XML mal formé"},
        {"text after the root", "<r/>x", "XMP XML mal formé"},
        {"doctype after the root", "<r/><!DOCTYPE r>", "DTD et entités XML interdites"},
        {"undeclared prefix on the root", "<p:r/>", "XMP XML mal formé"},
        {"invalid UTF-8 is replaced, not refused", "<r a=\"\xFF\xFE\"/>", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(refusArbreTest([&] { lireDocumentXmp(c.texte); }), c.message);
    }
    // The byte FF cannot occur in UTF-8 and comes back as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(lireDocumentXmp("<r a=\"\xFF\"/>").attributs.at(0).valeur, "\xEF\xBF\xBD");
}

TEST(XmpTree, HostileDocumentsAreRefusedQuickly) {
    const std::string rires = billionLaughsTest();
    const double ms = millisecondesArbreTest([&] {
        EXPECT_EQ(refusArbreTest([&] { lireDocumentXmp(rires); }), "DTD et entités XML interdites");
    });
    EXPECT_LT(ms, 100.0);  // about 0.05 ms: the entities are never expanded
    // The text has 100,000 levels, yet the refusal is due at the 34th, well before the limit on
    // elements. The time allowed covers that early stop, not a walk through the whole nesting.
    const std::string profond = imbriqueArbreTest(100000);
    const double msProfond = millisecondesArbreTest([&] {
        EXPECT_EQ(refusArbreTest([&] { lireDocumentXmp(profond); }), "Structure XMP trop grande");
    });
    EXPECT_LT(msProfond, 500.0);
}

TEST(XmpTree, LimitsArePinned) {
    // Depth: 33 levels (the deepest at depth 32) are read, 34 refused.
    EXPECT_NO_THROW(lireDocumentXmp(imbriqueArbreTest(33)));
    EXPECT_EQ(refusArbreTest([] { lireDocumentXmp(imbriqueArbreTest(34)); }), "Structure XMP trop grande");
    // Elements: 50,000 read, 50,001 refused.
    const NoeudXmp n = lireDocumentXmp(elementsArbreTest(49999));
    EXPECT_EQ(n.enfants.size(), 49999u);
    EXPECT_EQ(refusArbreTest([] { lireDocumentXmp(elementsArbreTest(50000)); }), "Structure XMP trop grande");
    // Size: 8 MiB read (one attribute of nearly that size), one byte more refused before parsing.
    std::string grand = "<r a=\"" + std::string(kTailleMaxXmp - 12, 'x') + "\"/>";
    grand.resize(kTailleMaxXmp, ' ');
    const NoeudXmp g = lireDocumentXmp(grand);
    EXPECT_EQ(g.attributs.at(0).valeur.size(), kTailleMaxXmp - 12);
    std::string trop = grand + " ";
    EXPECT_EQ(refusArbreTest([&] { lireDocumentXmp(trop); }), "XMP trop grand");
    trop.replace(0, 2, "<!");  // not even looked at
    EXPECT_EQ(refusArbreTest([&] { lireDocumentXmp(trop); }), "XMP trop grand");
}

TEST(XmpTree, ElementReaderChecksDepthAndCountFirst) {
    QXmlStreamReader lecteur(QStringLiteral("<a><b/></a>"));
    // The first call yields the start of the document, the second the start tag of a, where
    // lireElementXmp expects to be called.
    lecteur.readNext();
    lecteur.readNext();  // on <a>
    // With the counter already at the limit, one more element is too many. The refusal must come
    // before the reader moves, since the same reader is used again below, still on a.
    std::size_t compteur = kElementsMaxXmp;
    EXPECT_EQ(refusArbreTest([&] { lireElementXmp(lecteur, 0, compteur); }), "Structure XMP trop grande");
    compteur = 0;
    EXPECT_EQ(refusArbreTest([&] { lireElementXmp(lecteur, kProfondeurMaxXmp + 1, compteur); }),
              "Structure XMP trop grande");
    // A refusal for depth leaves the count as it was.
    EXPECT_EQ(compteur, 0u);
    // Starting one level above the limit puts b exactly on it, which is still allowed. The counter
    // is shared down the tree and ends at 2, for a and b.
    const NoeudXmp a = lireElementXmp(lecteur, kProfondeurMaxXmp - 1, compteur);
    EXPECT_EQ(a.enfants.size(), 1u);
    EXPECT_EQ(compteur, 2u);
}

TEST(XmpTree, Envelopes) {
    const std::string ns = "xmlns:crs=\"" + kUriCrsTest + "\" xmlns:rdf=\"" + kUriRdfTest + "\" xmlns:o=\"urn:o\"";
    // An envelope may carry child elements, XML blanks and rdf:parseType="Resource", and nothing
    // else that has a meaning. The no-break space A0 is not an XML blank, so it counts as text.
    // parseType is recognised by its namespace, so o:parseType is refused even with the right
    // value.
    const struct {
        std::string xml;
        std::string message;
    } cas[] = {
        {"<crs:Look " + ns + ">\n\t <rdf:Description/>\r\n</crs:Look>", ""},
        {"<crs:Look " + ns + " rdf:parseType=\"Resource\"><crs:Name/></crs:Look>", ""},
        {"<crs:Look " + ns + ">x<rdf:Description/></crs:Look>",
         "Texte sémantique dans une enveloppe Look non prise en charge"},
        {"<crs:Look " + ns + ">&#xA0;</crs:Look>", "Texte sémantique dans une enveloppe Look non prise en charge"},
        {"<crs:Look " + ns + " rdf:parseType=\"Literal\"/>",
         "Attribut sémantique dans une enveloppe Look non prise en charge"},
        {"<crs:Look " + ns + " o:parseType=\"Resource\"/>",
         "Attribut sémantique dans une enveloppe Look non prise en charge"},
        {"<crs:Look " + ns + " crs:Name=\"L\"/>", "Attribut sémantique dans une enveloppe Look non prise en charge"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.xml);
        const NoeudXmp n = lireDocumentXmp(c.xml);
        EXPECT_EQ(refusArbreTest([&] { verifierEnveloppe(n); }), c.message);
    }
}

TEST(XmpTree, LookPlacement) {
    const std::string base = xmpLookTest("", "<crs:Look><rdf:Description crs:Name=\"L\"/></crs:Look>");
    const NoeudXmp r = lireDocumentXmp(base);
    // The pointer leads into r, so r must stay alive and unmodified while look is used.
    const NoeudXmp* look = &descriptionArbreTest(r).enfants.at(0);
    EXPECT_EQ(refusArbreTest([&] { verifierPlacementLook(r, look); }), "");
    EXPECT_EQ(refusArbreTest([&] { verifierPlacementLook(r, nullptr); }),
              "Emplacement ou namespace Look non pris en charge");
    // The tree may hold no other element named Look, at whatever depth or in whatever namespace,
    // and no attribute of that name, with or without a namespace. What decides is the URI: c:Look
    // bound to Camera Raw passes, while crs:Look bound to something else is refused even when it
    // is the node handed in.
    const struct {
        const char* nom;
        std::string xmp;
        std::string message;
    } cas[] = {
        {"a second Look deeper",
         xmpLookTest("", "<crs:Look><rdf:Description><crs:Look/></rdf:Description></crs:Look>"),
         "Emplacement ou namespace Look non pris en charge"},
        {"Look in another namespace",
         xmpLookTest("xmlns:o=\"urn:o\"", "<crs:Look/><o:Look/>"), "Emplacement ou namespace Look non pris en charge"},
        {"Look as an attribute", xmpLookTest("crs:Look=\"Adobe Color\"", "<crs:Look/>"),
         "Look sous forme d'attribut non pris en charge"},
        {"Look as an attribute without namespace", xmpLookTest("", "<crs:Look><rdf:Description Look=\"x\"/></crs:Look>"),
         "Look sous forme d'attribut non pris en charge"},
        {"crs bound to another prefix", xmpLookTest("", "<c:Look/>", "c"), ""},
        {"crs prefix bound to another namespace",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + kUriRdfTest +
             "\"><rdf:Description xmlns:crs=\"urn:pas-camera-raw\"><crs:Look/></rdf:Description></rdf:RDF></x:xmpmeta>",
         "Emplacement ou namespace Look non pris en charge"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const NoeudXmp n = lireDocumentXmp(c.xmp);
        const NoeudXmp* premier = &descriptionArbreTest(n).enfants.at(0);
        EXPECT_EQ(refusArbreTest([&] { verifierPlacementLook(n, premier); }), c.message);
    }
}

// One RGB block shared by the table tests, along with its encoded text and its digest. The digest
// is in upper case because that is the form of the keys collected.
class TablesArbreTest : public testing::Test {
protected:
    void SetUp() override {
        // The sum can be negative and then wraps modulo 65536: with i, j and c at 0 and k at 1, -7
        // is stored as 65529.
        bloc_ = blocRgbTest([](int i, int j, int k, int c) { return uint16_t(i * 3 + j * 5 - k * 7 + c); });
        texte_ = texteTableTest(bloc_);
        digest_ = QByteArray::fromStdString(md5Test(bloc_)).toUpper().toStdString();
    }
    // Puts the attributes on the packet's description and the elements inside it, then gathers the
    // tables of the whole tree. A RefusXmp passes straight through to the caller, which the
    // refusal cases rely on.
    std::map<std::string, std::string> collecte(const std::string& attributs, const std::string& elements = "") {
        const NoeudXmp r = lireDocumentXmp(xmpLookTest(attributs, elements));
        std::map<std::string, std::string> tables;
        collecterTablesRgb(r, tables);
        return tables;
    }
    std::string bloc_, texte_, digest_;
};

TEST_F(TablesArbreTest, CollectsByUpperCaseDigest) {
    std::string minuscules = digest_;
    // The cast matters because tolower is undefined for a negative char.
    for (char& c : minuscules) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The same table appears once with a lower-case digest and once in upper case inside the Look,
    // and must end up as one entry. o:Table_x is in another namespace and is ignored; taken as a
    // table, its one-letter digest would be refused. Its xmlns:o may follow it, as a declaration
    // covers its whole tag.
    const auto tables = collecte("crs:Table_" + minuscules + "=\"" + texte_ + "\" crs:Other=\"1\"",
                                 "<crs:Look><rdf:Description crs:Table_" + digest_ + "=\"" + texte_ +
                                     "\" o:Table_x=\"y\" xmlns:o=\"urn:o\"/></crs:Look>");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables.begin()->first, digest_);
    EXPECT_EQ(tables.begin()->second, texte_);
}

TEST_F(TablesArbreTest, SameTableWrittenTwiceKeepsTheFirstText) {
    // Another encoding of the same block. The assertion below makes sure the texts really differ,
    // otherwise the test would compare a text with itself.
    const std::string autreNiveau = texteTableTest(bloc_, std::nullopt, 9);
    ASSERT_NE(autreNiveau, texte_);
    const auto tables = collecte("crs:Table_" + digest_ + "=\"" + texte_ + "\"",
                                 "<crs:Look><rdf:Description crs:Table_" + digest_ + "=\"" + autreNiveau +
                                     "\"/></crs:Look>");
    ASSERT_EQ(tables.size(), 1u);
    // The two texts decode to the same block, so they agree, and the one met first in the document
    // is kept.
    EXPECT_EQ(tables.at(digest_), texte_);
}

TEST_F(TablesArbreTest, Refusals) {
    const std::string autreTable = texteTableTest(blocRgbTest(nullptr));
    // A digest is exactly 32 hexadecimal digits: dropping the first digit leaves 31, adding one
    // makes 33, and replacing one by G keeps the length but not the alphabet. When a digest comes
    // back with a different text, both texts must decode to the same table; if either one fails to
    // decode, that is a contradiction too.
    const struct {
        const char* nom;
        std::string attributs, elements, message;
    } cas[] = {
        {"31 digits", "crs:Table_" + digest_.substr(1) + "=\"x\"", "", "Digest de ressource invalide"},
        {"33 digits", "crs:Table_" + digest_ + "0=\"x\"", "", "Digest de ressource invalide"},
        {"not hexadecimal", "crs:Table_" + digest_.substr(1) + "G=\"x\"", "", "Digest de ressource invalide"},
        {"empty digest", "crs:Table_=\"x\"", "", "Digest de ressource invalide"},
        {"second text does not decode", "crs:Table_" + digest_ + "=\"" + texte_ + "\"",
         "<crs:Look><rdf:Description crs:Table_" + digest_ + "=\"abc\"/></crs:Look>",
         "Ressources contradictoires pour un digest"},
        {"first text does not decode", "crs:Table_" + digest_ + "=\"abc\"",
         "<crs:Look><rdf:Description crs:Table_" + digest_ + "=\"" + texte_ + "\"/></crs:Look>",
         "Ressources contradictoires pour un digest"},
        {"another table under the digest", "crs:Table_" + digest_ + "=\"" + texte_ + "\"",
         "<crs:Look><rdf:Description crs:Table_" + digest_ + "=\"" + autreTable + "\"/></crs:Look>",
         "Ressources contradictoires pour un digest"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(refusArbreTest([&] { collecte(c.attributs, c.elements); }), c.message);
    }
}

TEST(XmpTree, LookTableTextsSurviveTheTree) {
    engine::dcp::TableHsv t;
    t.teintes = 36;
    t.saturations = 8;
    t.valeurs = 16;
    // Fills 36 * 8 * 16 * 3 = 13,824 values spread between -2 and 1.996, so negative numbers make
    // the trip as well. For i = 1, 7919 % 1000 = 919 gives 3.676 - 2 = 1.676.
    for (int i = 0; i < 36 * 8 * 16 * 3; ++i) t.donnees.push_back(float((i * 7919) % 1000) / 250.f - 2.f);
    const std::string texte = encoderTableLook(t);
    // The encoding must produce at least one apostrophe here, so that the test shows it surviving
    // inside a double-quoted attribute.
    ASSERT_NE(texte.find('\''), std::string::npos);
    const std::string id = empreinteTableLook(t);
    const NoeudXmp r = lireDocumentXmp(
        xmpLookTest("crs:PresetType=\"Look\" crs:LookTable=\"" + id + "\" crs:Table_" + id + "=\"" + texte + "\""));
    const NoeudXmp& d = descriptionArbreTest(r);
    EXPECT_EQ(valeurCrs(d, "LookTable"), id);
    engine::dcp::TableHsv lue;
    // Decoding the value read from the tree and computing its fingerprint again must give the id,
    // which shows that the attribute text was not altered on the way.
    ASSERT_TRUE(decoderTableLook(valeurCrs(d, "Table_" + id), &lue, nullptr));
    EXPECT_EQ(empreinteTableLook(lue), id);
    std::map<std::string, std::string> tables;
    collecterTablesRgb(r, tables);
    EXPECT_EQ(tables.at(id), texte);
}

TEST(XmpTree, JsonForms) {
    const NoeudXmp n = lireDocumentXmp("<r xmlns:c=\"urn:c\" c:a=\"1\" b=\"2\">t<e> </e><!--x--></r>");
    // The object form leaves contenuSpecial out and keeps the blank text of e. Its keys come out
    // in alphabetical order, as nlohmann::json sorts them.
    EXPECT_EQ(noeudVersJson(n).dump(),
              R"({"attributs":[{"nom":"a","uri":"urn:c","valeur":"1"},{"nom":"b","uri":"","valeur":"2"}],)"
              R"("enfants":[{"attributs":[],"enfants":[],"nom":"e","texte":" ","uri":""}],"nom":"r","texte":"t","uri":""})");
    // The array form lists URI, name, text, attributes, children and contenuSpecial by position.
    // The blank text of e comes out empty here, so trees compared through this form may differ in
    // blanks.
    EXPECT_EQ(noeudVersTableauJson(n).dump(),
              R"(["","r","t",[["urn:c","a","1"],["","b","2"]],[["","e","",[],[],false]],true])");
}

TEST(XmpTree, Projection) {
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + kUriRdfTest +
        "\"><rdf:Description rdf:about=\"\" xmlns:c=\"" + kUriCrsTest +
        "\" xmlns:zz=\"http://z.example/\" xmlns:aa=\"http://a.example/\" c:Exposure2012=\"+1\" "
        "c:Table_0123456789ABCDEF0123456789ABCDEF=\"abc\" zz:k=\"w &lt;\" aa:k=\"v\" c:Look=\"x\">avant"
        "<c:Look><rdf:Description c:Name=\"L\" c:Table_0123456789ABCDEF0123456789ABCDEE=\"d\"/></c:Look>"
        " milieu<c:PointColors/><!--c--><zz:e xml:lang=\"fr\">t &amp; u<![CDATA[<v>]]></zz:e><c:Preset/>"
        "<c:ColorVariance/><e/>après</rdf:Description></rdf:RDF></x:xmpmeta>";
    // The description is copied, because the tree it comes from is a temporary that ends with this
    // statement.
    const NoeudXmp d = descriptionArbreTest(lireDocumentXmp(xmp));
    // Prefixes of the source are not kept. Camera Raw and RDF get fixed ones, and the others are
    // numbered by URI order: a.example is ns1 although zz is declared and used before aa. This
    // makes the text independent of how the source was written.
    const std::string entete = "<rdf:RDF xmlns:ns1=\"http://a.example/\" xmlns:crs=\"" + kUriCrsTest +
                               "\" xmlns:rdf=\"" + kUriRdfTest + "\" xmlns:ns2=\"http://z.example/\">";
    // With true, the top element loses its Look attribute and its Look, Preset and ColorVariance
    // children, while PointColors stays. The text runs are joined and written ahead of the
    // children, the comment disappears and CDATA becomes escaped text.
    EXPECT_EQ(projeterXmp(d, true),
              entete +
                  "<rdf:Description rdf:about=\"\" crs:Exposure2012=\"+1\" ns2:k=\"w &lt;\" ns1:k=\"v\">"
                  "avant milieuaprès<crs:PointColors/><ns2:e xml:lang=\"fr\">t &amp; u&lt;v&gt;</ns2:e><e/>"
                  "</rdf:Description></rdf:RDF>");
    // With false, the look parts stay, but the Table_ attributes are still dropped, including the
    // one inside the Look.
    EXPECT_EQ(projeterXmp(d, false),
              entete +
                  "<rdf:Description rdf:about=\"\" crs:Exposure2012=\"+1\" ns2:k=\"w &lt;\" ns1:k=\"v\" "
                  "crs:Look=\"x\">avant milieuaprès<crs:Look><rdf:Description crs:Name=\"L\"/></crs:Look>"
                  "<crs:PointColors/><ns2:e xml:lang=\"fr\">t &amp; u&lt;v&gt;</ns2:e><crs:Preset/>"
                  "<crs:ColorVariance/><e/></rdf:Description></rdf:RDF>");
    // Only the top element loses its look: a Look deeper down stays.
    const NoeudXmp r = lireDocumentXmp(xmp);
    EXPECT_NE(projeterXmp(r, true).find("<crs:Look>"), std::string::npos);

    // Projections re-read to the same tree, Table_ attributes and special content aside.
    NoeudXmp attendu = d;
    // Index 2 is the Table_ attribute, after about and Exposure2012. The next line removes the one
    // that ends the description inside the Look.
    attendu.attributs.erase(attendu.attributs.begin() + 2);
    attendu.enfants[0].enfants[0].attributs.pop_back();
    // The comment and the CDATA section are not written back, so nodes read again from the
    // projection carry no mark for them.
    attendu.contenuSpecial = false;
    attendu.enfants[2].contenuSpecial = false;
    const NoeudXmp relu = lireDocumentXmp(projeterXmp(d, false));
    EXPECT_TRUE(estElement(relu, kUriRdf, "RDF"));
    // The projection wraps the node in an rdf:RDF root, so the node to compare is the only child
    // of what is read.
    ASSERT_EQ(relu.enfants.size(), 1u);
    EXPECT_EQ(noeudVersTableauJson(relu.enfants[0]), noeudVersTableauJson(attendu));
}

TEST(XmpTree, ProjectionOfARealPhotoDescriptionReReads) {
    const auto chemin = testsupport::donneesTest("sidecars/IMG_5910.xmp");
    if (!std::filesystem::exists(chemin)) GTEST_SKIP() << "sans " << chemin;
    const NoeudXmp r = lireDocumentXmp(testsupport::lireTexte(chemin));
    const NoeudXmp& d = descriptionArbreTest(r);
    ASSERT_TRUE(estElement(d, kUriRdf, "Description"));
    EXPECT_EQ(valeurCrs(d, "Exposure2012"), "+0.12");
    // Both settings must give back the same tree, because this photo has no look at the top of its
    // description to remove.
    for (const bool retirer : {false, true}) {
        const std::string p = projeterXmp(d, retirer);
        const NoeudXmp relu = lireDocumentXmp(p);
        ASSERT_EQ(relu.enfants.size(), 1u);
        EXPECT_EQ(noeudVersTableauJson(relu.enfants[0]), noeudVersTableauJson(d));
        // Projecting the node read back must repeat the text exactly, so the projection is a
        // stable form.
        EXPECT_EQ(projeterXmp(relu.enfants[0], retirer), p);
        EXPECT_NE(p.find(" crs:Exposure2012=\"+0.12\" "), std::string::npos);
        EXPECT_NE(p.find(" xmlns:ns1=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\" "), std::string::npos);
    }
}

TEST(XmpTree, ProjectionKeepsCarriageReturns) {
    const NoeudXmp n = lireDocumentXmp("<r a=\"x&#13;y\">a&#13;&#10;b&#13;</r>");
    ASSERT_EQ(n.texte, "a\r\nb\r");
    const std::string p = projeterXmp(n, false);
    // An XML reader turns a raw carriage return into a line feed, so each one is written as a
    // character reference; the line feed itself can stay raw. The crs and rdf prefixes are
    // declared although the node uses neither.
    EXPECT_EQ(p, "<rdf:RDF xmlns:crs=\"" + kUriCrsTest + "\" xmlns:rdf=\"" + kUriRdfTest +
                     "\"><r a=\"x&#13;y\">a&#13;\nb&#13;</r></rdf:RDF>");
    // Nodes are compared directly here, which is stricter than the array form: blanks count as
    // well.
    EXPECT_EQ(lireDocumentXmp(p).enfants.at(0), n);
}

// U+FEFF inside a tree is a character, not a byte-order mark: it stays at the
// start of a text run (after a carriage return), of a text and of a value.
TEST(XmpTree, ProjectionKeepsZeroWidthNoBreakSpaces) {
    // The literals are split after BF because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and b and c are such digits.
    const NoeudXmp n = lireDocumentXmp(
        "<r a=\"\xEF\xBB\xBF" "v\"><s>a&#13;\xEF\xBB\xBF" "b</s><t>\xEF\xBB\xBF" "c</t></r>");
    ASSERT_EQ(n.attributs.at(0).valeur, "\xEF\xBB\xBF" "v");
    ASSERT_EQ(n.enfants.at(0).texte, "a\r\xEF\xBB\xBF" "b");
    ASSERT_EQ(n.enfants.at(1).texte, "\xEF\xBB\xBF" "c");
    EXPECT_EQ(lireDocumentXmp(projeterXmp(n, false)).enfants.at(0), n);
}

TEST(XmpTree, ProjectionRefusals) {
    // The node is filled in by hand because no document that can be read gives such content.
    // U+0001 is not allowed in XML, so the writing itself fails.
    NoeudXmp n;
    n.nom = "a";
    n.texte = std::string("x\x01y");
    EXPECT_EQ(refusArbreTest([&] { projeterXmp(n, false); }), "Écriture de projection XMP impossible");
    // The text is made valid again so that only the name is wrong. A name with a space can be
    // written but does not read back, hence the other message.
    n.texte = "x";
    n.nom = "a b";
    EXPECT_EQ(refusArbreTest([&] { projeterXmp(n, false); }), "Projection XMP produite invalide");
    n.nom = "a";
    // The same attribute twice is not well-formed either, and is caught in the text produced.
    n.attributs = {{"", "k", "1"}, {"", "k", "2"}};
    EXPECT_EQ(refusArbreTest([&] { projeterXmp(n, false); }), "Projection XMP produite invalide");
}

}  // namespace
}  // namespace vantorel::presets

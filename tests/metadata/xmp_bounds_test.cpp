// The pre-scan that keeps documents the XMP parser would spend minutes or
// gigabytes on away from it.

#include <string>

#include <gtest/gtest.h>

#include "metadata/xmp_bounds.h"

namespace vantorel::metadata {
namespace {

const std::string kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
const std::string kTail = "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
const std::string kNs = " xmlns:t=\"http://t.example/\"";

std::string doc(const std::string& body) { return kHead + body + kTail; }

// n top-level properties as attributes of one description.
std::string attributes(int n) {
    std::string d = "<rdf:Description rdf:about=\"\"" + kNs;
    for (int i = 0; i < n; ++i) d += " t:p" + std::to_string(i) + "=\"v\"";
    return doc(d + "/>");
}

// n top-level properties spread over n descriptions (the parser merges them).
std::string descriptions(int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += "<rdf:Description" + kNs + " t:p" + std::to_string(i) + "=\"v\"/>";
    return doc(d);
}

// One structure with n fields.
std::string structure(int n) {
    std::string d = "<rdf:Description" + kNs + "><t:s rdf:parseType=\"Resource\">";
    for (int i = 0; i < n; ++i) d += "<t:f" + std::to_string(i) + ">1</t:f" + std::to_string(i) + ">";
    return doc(d + "</t:s></rdf:Description>");
}

// One bag of n items, with another spelling of the RDF prefix.
std::string bag(int n, const std::string& rdf = "rdf") {
    std::string d = "<rdf:Description" + kNs + "><t:b><" + rdf + ":Bag xmlns:" + rdf +
                    "=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    for (int i = 0; i < n; ++i) d += "<" + rdf + ":li>k</" + rdf + ":li>";
    return doc(d + "</" + rdf + ":Bag></t:b></rdf:Description>");
}

// n items named li in a namespace that is not RDF: ordinary fields.
std::string fakeItems(int n) {
    std::string d = "<rdf:Description" + kNs + "><t:s rdf:parseType=\"Resource\">";
    for (int i = 0; i < n; ++i) d += "<t:li>x</t:li>";
    return doc(d + "</t:s></rdf:Description>");
}

std::string nested(int depth) {
    std::string d = "<rdf:Description" + kNs + ">";
    for (int i = 0; i < depth; ++i) d += "<t:s rdf:parseType=\"Resource\">";
    for (int i = 0; i < depth; ++i) d += "</t:s>";
    return doc(d + "</rdf:Description>");
}

TEST(XmpBounds, CountsPropertiesWhereTheParserIsQuadratic) {
    const XmpBounds b;
    const struct {
        const char* name;
        std::string document;
        bool accepted;
    } cases[] = {
        {"top-level attributes at the bound", attributes(int(b.maxTopLevelProperties) - 1), true},
        {"top-level attributes past the bound", attributes(int(b.maxTopLevelProperties) + 1), false},
        {"descriptions merged past the bound", descriptions(int(b.maxTopLevelProperties) + 1), false},
        {"structure fields at the bound", structure(int(b.maxPropertiesPerElement)), true},
        {"structure fields past the bound", structure(int(b.maxPropertiesPerElement) + 1), false},
        {"non-RDF li are fields", fakeItems(int(b.maxPropertiesPerElement) + 1), false},
        {"array items are not bounded one by one", bag(50000), true},
        {"array items with another RDF prefix", bag(50000, "z"), true},
        {"elements past the bound", bag(int(b.maxNodes)), false},
        {"deep nesting within the bounds passes to the parser", nested(2000), true},
    };
    for (const auto& c : cases) EXPECT_EQ(xmpWithinBounds(c.document), c.accepted) << c.name;
}

TEST(XmpBounds, RefusesWhatHasNoPlaceInXmp) {
    EXPECT_FALSE(xmpWithinBounds(doc("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><rdf:Description/>")));
    EXPECT_FALSE(xmpWithinBounds(std::string("<x:xmpmeta>\0</x:xmpmeta>", 24)));
}

TEST(XmpBounds, ScansEveryXmlConstruct) {
    // Comments, processing instructions, CDATA, '>' inside attribute values
    // and single quotes hide no elements from the count.
    std::string d = "<rdf:Description" + kNs + " t:a='x > y' t:b = \"1\">";
    d += "<!-- <t:hidden/> --><?pi <t:hidden/> ?><t:c><![CDATA[<t:hidden/>]]></t:c>";
    d += "</rdf:Description>";
    XmpBounds tight;
    tight.maxTopLevelProperties = 3;
    EXPECT_TRUE(xmpWithinBounds(doc(d), tight));
    tight.maxTopLevelProperties = 2;
    EXPECT_FALSE(xmpWithinBounds(doc(d), tight));
    // Not well-formed: scanned as far as possible, then left to the parser.
    EXPECT_TRUE(xmpWithinBounds("<x:xmpmeta <<< unterminated"));
    EXPECT_TRUE(xmpWithinBounds(""));
}

}  // namespace
}  // namespace vantorel::metadata

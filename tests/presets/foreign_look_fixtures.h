#pragma once
// Foreign look documents built in code (no Camera Raw profile or cloud photo
// XMP with a nested look exists under an open licence): RGB tables assembled
// byte by byte, standalone RGB profiles, and photo descriptions carrying a
// nested RGB or HSV look, with the neutral point colours and a preset record.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "presets/rgb_look_texts.h"
#include "tests/presets/look_test_support.h"

namespace vantorel::presets::lookfix {

using namespace looktest;

// An RGB table resource: its content text and the MD5 of its block.
struct TableRgbFix {
    std::string texte;  // base 85 of the length word and zlib stream
    std::string md5;    // lower-case, as the table's adobeDigest
    std::string sha256;
    std::string MD5() const {
        std::string s = md5;
        for (char& c : s)
            if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        return s;
    }
};

// Red raised by up to `chaleur` levels (clamped at full scale), the rest
// identity; 0 gives the identity table.
inline TableRgbFix tableRgbFix(uint16_t chaleur = 900, const EnteteRgbTest& entete = {}) {
    const std::string bloc = blocRgbTest(
        [chaleur](int i, int, int, int c) -> uint16_t {
            if (c != 0) return 0;
            const uint32_t id = (uint32_t(i) * 65535u + 16u) / 31u;
            return uint16_t(std::min<uint32_t>(chaleur, 65535u - id));
        },
        entete);
    const std::string sansDrapeaux = bloc.substr(0, 196652);
    return {texteTableTest(bloc), md5Test(sansDrapeaux), sha256Test(sansDrapeaux)};
}

// A block whose deltas vary pseudo-randomly (a large, poorly compressible
// resource, as real creative tables are).
inline TableRgbFix tableRgbBruiteeFix(uint32_t graine = 1) {
    uint32_t etat = graine;
    const std::string bloc = blocRgbTest([&etat](int i, int j, int k, int c) -> uint16_t {
        etat = etat * 1664525u + 1013904223u;
        const uint32_t index = c == 0 ? uint32_t(i) : c == 1 ? uint32_t(j) : uint32_t(k);
        const uint32_t id = (index * 65535u + 16u) / 31u;
        return uint16_t(std::min<uint32_t>((etat >> 16) & 0x3FF, 65535u - id));
    });
    return {texteTableTest(bloc), md5Test(bloc), sha256Test(bloc)};
}

// --- Standalone profiles ---------------------------------------------------

// The usual attributes of a Camera Raw profile naming and carrying t.
inline std::string attributsProfilFix(const TableRgbFix& t, const std::string& extra = "") {
    return "crs:PresetType=\"Look\" crs:Cluster=\"\" crs:UUID=\"0F1E2D3C4B5A69788796A5B4C3D2E1F0\" "
           "crs:SupportsAmount=\"True\" crs:SupportsColor=\"True\" crs:SupportsMonochrome=\"False\" "
           "crs:Copyright=\"\u00a9 Test\" crs:Version=\"14.0\" crs:ProcessVersion=\"11.0\" "
           "crs:ConvertToGrayscale=\"False\" crs:RGBTable=\"" + t.MD5() + "\" crs:Table_" + t.MD5() + "=\"" +
           t.texte + "\" " + extra;
}

inline std::string altFix(const std::string& element, const std::string& texte) {
    return "<crs:" + element + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + texte + "</rdf:li></rdf:Alt></crs:" +
           element + ">";
}

inline std::string courbeFix(const std::string& nom, const std::string& points = "<rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li>",
                             const std::string& attributs = "") {
    return "<crs:" + nom + attributs + "><rdf:Seq>" + points + "</rdf:Seq></crs:" + nom + ">";
}

// A whole standalone profile: named Vivid, grouped, two identity curves.
inline std::string profilFix(const TableRgbFix& t, const std::string& extra = "",
                             const std::string& elements = altFix("Name", "Vivid") + altFix("Group", "Creative") +
                                                           courbeFix("ToneCurvePV2012")) {
    return xmpLookTest(attributsProfilFix(t, extra), elements);
}

// --- Photo descriptions with a nested look -----------------------------------

// The nested look element: look-description attributes, parameter
// attributes and parameter children.
inline std::string lookFix(const std::string& attributsLook, const std::string& attributsParametres,
                           const std::string& enfantsParametres = "", const std::string& descriptifs = "") {
    return "<crs:Look rdf:parseType=\"Resource\"><rdf:Description " + attributsLook + ">" + descriptifs +
           "<crs:Parameters rdf:parseType=\"Resource\"><rdf:Description " + attributsParametres + ">" +
           enfantsParametres + "</rdf:Description></crs:Parameters></rdf:Description></crs:Look>";
}

inline std::string lookRgbFix(const TableRgbFix& t, const std::string& attributsLook = "crs:Amount=\"1\"",
                              const std::string& attributsParametres = "",
                              const std::string& enfantsParametres = "") {
    return lookFix("crs:Name=\"Cinema\" crs:UUID=\"A1B2C3D4E5F60718293A4B5C6D7E8F90\" crs:SupportsAmount=\"True\" " +
                       attributsLook,
                   "crs:Version=\"14.0\" crs:ProcessVersion=\"11.0\" crs:ConvertToGrayscale=\"False\" crs:RGBTable=\"" +
                       t.MD5() + "\" " + attributsParametres,
                   enfantsParametres);
}

// A cloud photo description: outer settings, the resources as attributes,
// then the children (the look among them).
inline std::string photoFix(const std::string& attributs, const std::string& enfants) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + kUriRdfTest +
           "\"><rdf:Description rdf:about=\"\" xmlns:crs=\"" + kUriCrsTest +
           "\" crs:Version=\"15.4\" crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"+0.35\" " + attributs + ">\n" +
           enfants + "\n</rdf:Description></rdf:RDF></x:xmpmeta>";
}

inline std::string ressourceFix(const TableRgbFix& t) { return "crs:Table_" + t.MD5() + "=\"" + t.texte + "\""; }

// A photo with t nested as an RGB look.
inline std::string photoLookRgbFix(const TableRgbFix& t, const std::string& attributsLook = "crs:Amount=\"1\"",
                                   const std::string& attributsParametres = "",
                                   const std::string& enfantsParametres = "") {
    return photoFix(ressourceFix(t), lookRgbFix(t, attributsLook, attributsParametres, enfantsParametres) +
                                         courbeFix("ToneCurvePV2012"));
}

// The neutral point colours and colour variance of a cloud description.
inline std::string pointColorsNeutresFix() {
    std::string li;
    for (int i = 0; i < 19; ++i) li += std::string(i ? ", " : "") + "-1.000000";
    return "<crs:PointColors><rdf:Seq><rdf:li>" + li + "</rdf:li></rdf:Seq></crs:PointColors>"
           "<crs:ColorVariance><rdf:Seq><rdf:li>-50.000000</rdf:li></rdf:Seq></crs:ColorVariance>";
}

// A preset record restating the outer exposure.
inline std::string presetCoherentFix() {
    return "<crs:Preset rdf:parseType=\"Resource\"><rdf:Description crs:Name=\"Mine\" crs:Amount=\"1\">"
           "<crs:Parameters rdf:parseType=\"Resource\"><rdf:Description crs:Version=\"15.4\" "
           "crs:Exposure2012=\"+0.35\"/></crs:Parameters></rdf:Description></crs:Preset>";
}

// Whether a diagnostic is a text of the "RgbLook" catalogue, whole or as one
// of its "...%1..." templates with some variable part.
inline bool dansCatalogueRgbFix(const std::string& diagnostic) {
    for (const char* texte : textesRgbLook()) {
        const std::string t = texte;
        if (t == diagnostic) return true;
        const std::size_t marque = t.find("%1");
        if (marque == std::string::npos) continue;
        const std::string avant = t.substr(0, marque), apres = t.substr(marque + 2);
        if (diagnostic.size() >= avant.size() + apres.size() && diagnostic.compare(0, avant.size(), avant) == 0 &&
            diagnostic.compare(diagnostic.size() - apres.size(), apres.size(), apres) == 0)
            return true;
    }
    return false;
}

// --- Hostile documents every reader must refuse -----------------------------

struct DocumentHostileFix {
    std::string quoi, texte, refus;  // refus: the bounded tree's diagnostic
};

inline std::vector<DocumentHostileFix> documentsHostilesFix() {
    std::string rires = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        rires += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) rires += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        rires += "\">";
    }
    rires += "]><lolz>&lol9;</lolz>";
    std::string imbrique;
    imbrique.reserve(700000);
    for (int i = 0; i < 100000; ++i) imbrique += "<a>";
    for (int i = 0; i < 100000; ++i) imbrique += "</a>";
    return {{"billion laughs", rires, "DTD et entités XML interdites"},
            {"100,000 nested elements", imbrique, "Structure XMP trop grande"},
            {"8 MiB + 1 byte", std::string(8388609, ' '), "XMP trop grand"}};
}

}  // namespace vantorel::presets::lookfix

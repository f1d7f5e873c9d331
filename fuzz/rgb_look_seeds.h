/*
 * Builds a binary table block, packs it into text and splices that text into XMP. The block's
 * digest ties the parts together: the text is stored in an attribute named Table_ plus the digest,
 * and a look names its table by the same digest. Both document builders therefore take text and
 * digest from one TableRgbGraine. Arguments are inserted without escaping, so callers must pass
 * valid XML fragments.
 */
#pragma once
// Seeds of the foreign-look targets: a 32-division RGB table written as
// Camera Raw writes it (base 85 of the length word and the zlib stream), a
// standalone RGB profile around it and a photo description carrying it as a
// nested look.

#include <zlib.h>

#include <cstdint>
#include <string>

#include "presets/base85.h"
#include "presets/rgb_look_table.h"

namespace arl_fuzz {

struct TableRgbGraine {
    std::string texte;      // the content text
    // Taken over the uncompressed block, not over texte.
    std::string reference;  // its MD5, upper case
};

// Red raised by chaleur levels where it fits, the rest identity.
inline TableRgbGraine tableRgbGraine(uint16_t chaleur) {
    std::string bloc;
    // Writes the low byte first whatever the host's byte order.
    const auto u32 = [&bloc](uint32_t v) {
        for (int i = 0; i < 4; ++i) bloc += char(uint8_t(v >> (8 * i)));
    };
    u32(1);
    u32(1);
    u32(3);
    u32(32);
    for (uint32_t i = 0; i < 32; ++i)
        for (uint32_t p = 0; p < 32 * 32; ++p)
            for (uint32_t c = 0; c < 3; ++c) {
                // Rounded position of division i on 0..65535: i = 1 gives 2114, i = 31 gives
                // 65535. Since i is the outermost loop, red is the slowest axis.
                const uint32_t id = (i * 65535u + 16u) / 31u;
                // Entries are offsets from identity, so 0 leaves a channel alone. Red is capped at
                // the room left: with chaleur 5000, i = 30 sits at 63421 and gets 2114, and i = 31
                // gets 0.
                const uint16_t d = c == 0 ? uint16_t(chaleur <= 65535u - id ? chaleur : 65535u - id) : 0;
                bloc += char(uint8_t(d));
                bloc += char(uint8_t(d >> 8));
            }
    u32(0);
    u32(1);
    u32(0);
    bloc.append(8, '\0');                            // minAmount 0.0
    bloc += std::string("\0\0\0\0\0\0\xf0\x3f", 8);  // maxAmount 1.0
    // compressBound gives the worst case; compress2 then sets taille to the real size and the
    // resize below drops the unused tail. The 4 extra bytes in front hold the uncompressed length,
    // low byte first.
    uLongf taille = compressBound(uLong(bloc.size()));
    std::string flux(4 + taille, '\0');
    for (int i = 0; i < 4; ++i) flux[std::size_t(i)] = char(uint8_t(bloc.size() >> (8 * i)));
    compress2(reinterpret_cast<Bytef*>(flux.data() + 4), &taille, reinterpret_cast<const Bytef*>(bloc.data()),
              uLong(bloc.size()), 9);
    flux.resize(4 + taille);
    TableRgbGraine t;
    vantorel::presets::ajouterBase85(t.texte, reinterpret_cast<const uint8_t*>(flux.data()), flux.size());
    t.reference = vantorel::presets::condenseHex(bloc, vantorel::presets::AlgorithmeCondense::Md5);
    for (char& c : t.reference)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return t;
}

// Ends inside the open rdf:Description tag: callers add attributes, then close it with ">" before
// any child element.
inline const char* const kDebutXmpGraine =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" ";
inline const char* const kFinXmpGraine = "</rdf:Description></rdf:RDF></x:xmpmeta>";

// extra goes among the attributes, enfants after the crs:Name element.
inline std::string profilRgbGraine(const TableRgbGraine& t, const std::string& extra, const std::string& enfants) {
    return std::string(kDebutXmpGraine) + "crs:PresetType=\"Look\" crs:UUID=\"0F1E\" crs:SupportsAmount=\"True\" "
           "crs:Version=\"14.0\" crs:Sharpness=\"40\" crs:RGBTable=\"" + t.reference + "\" crs:Table_" + t.reference +
           "=\"" + t.texte + "\" " + extra + "><crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">Vivid</rdf:li>"
           "</rdf:Alt></crs:Name>" + enfants + kFinXmpGraine;
}

// The table text sits on the outer description while the nested look only refers to it, so a
// reader must look outside the look to find it.
inline std::string photoLookGraine(const TableRgbGraine& t, const std::string& parametres,
                                   const std::string& tableHsv = "") {
    // A non-empty tableHsv replaces the RGB reference in the look, but the outer description still
    // carries the RGB table's text.
    const std::string table = tableHsv.empty() ? "crs:RGBTable=\"" + t.reference + "\"" : "crs:LookTable=\"" + tableHsv + "\"";
    return std::string(kDebutXmpGraine) + "crs:Exposure2012=\"+0.35\" crs:Table_" + t.reference + "=\"" + t.texte +
           "\"><crs:Look rdf:parseType=\"Resource\"><rdf:Description crs:Name=\"Cinema\" crs:Amount=\"1\" "
           "crs:SupportsAmount=\"True\"><crs:Group><rdf:Alt><rdf:li xml:lang=\"x-default\">Profiles</rdf:li>"
           "</rdf:Alt></crs:Group><crs:Parameters rdf:parseType=\"Resource\"><rdf:Description crs:Version=\"14.0\" " +
           table + " " + parametres + "><crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li>"
           "</rdf:Seq></crs:ToneCurvePV2012></rdf:Description></crs:Parameters></rdf:Description></crs:Look>"
           "<crs:ToneCurvePV2012Red><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq>"
           "</crs:ToneCurvePV2012Red>" + kFinXmpGraine;
}

}  // namespace arl_fuzz

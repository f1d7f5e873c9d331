#pragma once
// Look-table fixtures written independently of the code under test: a plain
// base-85 writer, zlib streams, RGB blocks assembled byte by byte, digests
// through Qt's hashes, and look XMP texts.

#include <zlib.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace vantorel::presets::looktest {

inline const std::string kUriCrsTest = "http://ns.adobe.com/camera-raw-settings/1.0/";
inline const std::string kUriRdfTest = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Base 85, five digits a 4-byte little-endian group, least significant
// first; a last group of r bytes as r + 1 digits.
inline std::string base85Test(const std::string& octets) {
    static const char* const alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?`'|()[]{}@%$#";
    std::string out;
    for (std::size_t i = 0; i < octets.size(); i += 4) {
        const std::size_t r = std::min<std::size_t>(4, octets.size() - i);
        uint64_t v = 0;
        for (std::size_t k = 0; k < r; ++k) v |= uint64_t(static_cast<unsigned char>(octets[i + k])) << (8 * k);
        for (std::size_t k = 0; k < (r == 4 ? 5 : r + 1); ++k) {
            out += alphabet[v % 85];
            v /= 85;
        }
    }
    return out;
}

inline std::string deflateTest(const std::string& bloc, int niveau = 6) {
    uLongf taille = compressBound(uLong(bloc.size()));
    std::string out(taille, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &taille, reinterpret_cast<const Bytef*>(bloc.data()),
              uLong(bloc.size()), niveau);
    out.resize(taille);
    return out;
}

inline void u32Test(std::string& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o += char(uint8_t(v >> (8 * i)));
}

inline void f64Test(std::string& o, double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    for (int i = 0; i < 8; ++i) o += char(uint8_t(b >> (8 * i)));
}

// The text of a block: its length word (or annonce) then its zlib stream.
inline std::string texteTableTest(const std::string& bloc, std::optional<uint32_t> annonce = std::nullopt,
                                  int niveau = 6) {
    std::string flux;
    u32Test(flux, annonce.value_or(uint32_t(bloc.size())));
    return base85Test(flux + deflateTest(bloc, niveau));
}

struct EnteteRgbTest {
    uint32_t type = 1, version = 1, dimensions = 3, divisions = 32;
    uint32_t primaires = 0, gamma = 1, gamut = 0;
    double minAmount = 0.0, maxAmount = 1.0;
    std::optional<uint32_t> flags;  // the 196,656-byte form
};

// An RGB block of 32^3 points; delta(i, j, k, c) gives the stored delta.
inline std::string blocRgbTest(const std::function<uint16_t(int, int, int, int)>& delta, const EnteteRgbTest& e = {}) {
    std::string o;
    u32Test(o, e.type);
    u32Test(o, e.version);
    u32Test(o, e.dimensions);
    u32Test(o, e.divisions);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 32; ++k)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t d = delta ? delta(i, j, k, c) : 0;
                    o += char(uint8_t(d));
                    o += char(uint8_t(d >> 8));
                }
    u32Test(o, e.primaires);
    u32Test(o, e.gamma);
    u32Test(o, e.gamut);
    f64Test(o, e.minAmount);
    f64Test(o, e.maxAmount);
    if (e.flags) u32Test(o, *e.flags);
    return o;
}

inline std::string hashTest(const std::string& octets, QCryptographicHash::Algorithm a) {
    return QCryptographicHash::hash(QByteArray(octets.data(), qsizetype(octets.size())), a).toHex().toStdString();
}
inline std::string md5Test(const std::string& octets) { return hashTest(octets, QCryptographicHash::Md5); }
inline std::string sha256Test(const std::string& octets) { return hashTest(octets, QCryptographicHash::Sha256); }

// A look XMP: one rdf:Description with the Camera Raw namespace bound to
// prefixe, its attributes and its elements.
inline std::string xmpLookTest(const std::string& attributs, const std::string& elements = "",
                               const std::string& prefixe = "crs") {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + kUriRdfTest +
           "\"><rdf:Description rdf:about=\"\" xmlns:" + prefixe + "=\"" + kUriCrsTest + "\" " + attributs + ">" +
           elements + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

}  // namespace vantorel::presets::looktest

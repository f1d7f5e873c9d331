#pragma once
// DCP profiles written in code for the tests: a first directory with the
// chosen entries, in either byte order, and the real profiles of the
// rawtherapee-data package.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::engine::dcptest {

inline const std::string kDossierProfilsReels = "/usr/share/rawtherapee/dcpprofiles/";
// Dual illuminant (17, 21), two 90x30 maps, a 90x30x30 sRGB-encoded look table, forward matrices.
inline const std::string kProfilDoubleLook = kDossierProfilsReels + "Canon EOS 6D Mark II.dcp";
// Dual illuminant (17, 23), two maps, forward matrices, no look table, default black render 1.
inline const std::string kProfilDouble = kDossierProfilsReels + "Canon EOS 5D Mark II.dcp";
// Single illuminant (23), one 6x6x3 map.
inline const std::string kProfilSimple = kDossierProfilsReels + "Nikon D3S.dcp";

inline std::vector<uint8_t> lireFichier(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// One directory entry: its values as units of 1, 2 or 4 bytes (a rational is
// two 4-byte units), written in the file's byte order.
struct DcpEntreeTest {
    uint16_t tag, type;
    uint32_t count;
    std::vector<std::pair<int, uint32_t>> unites;  // (size in bytes, value)
};

class DcpEcrivain {
public:
    DcpEcrivain& texte(uint16_t tag, const std::string& s) {
        DcpEntreeTest e{tag, 2, uint32_t(s.size() + 1), {}};
        for (char c : s) e.unites.push_back({1, uint8_t(c)});
        e.unites.push_back({1, 0});
        entrees_.push_back(std::move(e));
        return *this;
    }
    DcpEcrivain& court(uint16_t tag, uint16_t v) {
        entrees_.push_back({tag, 3, 1, {{2, v}}});
        return *this;
    }
    DcpEcrivain& longs(uint16_t tag, std::vector<uint32_t> v) {
        DcpEntreeTest e{tag, 4, uint32_t(v.size()), {}};
        for (uint32_t x : v) e.unites.push_back({4, x});
        entrees_.push_back(std::move(e));
        return *this;
    }
    DcpEcrivain& flottants(uint16_t tag, const std::vector<float>& v) {
        DcpEntreeTest e{tag, 11, uint32_t(v.size()), {}};
        for (float x : v) {
            uint32_t b;
            std::memcpy(&b, &x, 4);
            e.unites.push_back({4, b});
        }
        entrees_.push_back(std::move(e));
        return *this;
    }
    // Signed rationals num/den, row by row.
    DcpEcrivain& rationnels(uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& v, uint16_t type = 10) {
        DcpEntreeTest e{tag, type, uint32_t(v.size()), {}};
        for (auto [n, d] : v) {
            e.unites.push_back({4, uint32_t(n)});
            e.unites.push_back({4, uint32_t(d)});
        }
        entrees_.push_back(std::move(e));
        return *this;
    }
    // A matrix of values given to 1/10000.
    DcpEcrivain& matrice(uint16_t tag, const double (&m)[9]) {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (double x : m) v.push_back({int32_t(x * 10000 + (x < 0 ? -0.5 : 0.5)), 10000});
        return rationnels(tag, v);
    }
    // An entry written as it stands: count and inline value or offset as given.
    DcpEcrivain& brut(uint16_t tag, uint16_t type, uint32_t count, uint32_t valeur) {
        DcpEntreeTest e{tag, type, count, {{4, valeur}}};
        e.type |= 0x8000;  // marks "value field as given"
        entrees_.push_back(std::move(e));
        return *this;
    }

    std::vector<uint8_t> octets(bool bigEndian = false, uint16_t magic = 0x4352) const {
        std::vector<uint8_t> out;
        auto put = [&](std::vector<uint8_t>& o, int taille, uint32_t v) {
            for (int i = 0; i < taille; ++i) {
                const int shift = bigEndian ? 8 * (taille - 1 - i) : 8 * i;
                o.push_back(uint8_t(v >> shift));
            }
        };
        out.push_back(bigEndian ? 'M' : 'I');
        out.push_back(bigEndian ? 'M' : 'I');
        put(out, 2, magic);
        put(out, 4, 8);
        put(out, 2, uint32_t(entrees_.size()));
        const std::size_t debutDonnees = 8 + 2 + 12 * entrees_.size() + 4;
        std::vector<uint8_t> donnees;
        for (const DcpEntreeTest& e : entrees_) {
            put(out, 2, e.tag);
            put(out, 2, e.type & 0x7FFF);
            put(out, 4, e.count);
            if (e.type & 0x8000) {
                put(out, 4, e.unites[0].second);
                continue;
            }
            std::vector<uint8_t> v;
            for (auto [t, x] : e.unites) put(v, t, x);
            if (v.size() <= 4) {
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                put(out, 4, uint32_t(debutDonnees + donnees.size()));
                donnees.insert(donnees.end(), v.begin(), v.end());
            }
        }
        put(out, 4, 0);
        out.insert(out.end(), donnees.begin(), donnees.end());
        return out;
    }

private:
    std::vector<DcpEntreeTest> entrees_;
};

// Re-writes a little-endian profile in big-endian order, swapping every value
// by its type's unit size (rationals as two 4-byte units).
inline std::vector<uint8_t> versGrosBoutiste(std::vector<uint8_t> d) {
    auto u16 = [&](std::size_t at) { return uint32_t(d[at] | d[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return uint32_t(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24); };
    auto inverser = [&](std::size_t at, int taille) { std::reverse(d.begin() + long(at), d.begin() + long(at) + taille); };
    const std::size_t ifd = u32(4);
    const std::size_t n = u16(ifd);
    d[0] = d[1] = 'M';
    inverser(2, 2);
    inverser(4, 4);
    inverser(ifd, 2);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        const uint32_t type = u16(at + 2), count = u32(at + 4);
        const int unite = type == 3 || type == 8 ? 2 : (type == 1 || type == 2 || type == 6 || type == 7) ? 1 : 4;
        const std::size_t octets = std::size_t(count) * (type == 5 || type == 10 || type == 12 ? 8 : unite);
        const std::size_t valeur = octets <= 4 ? at + 8 : u32(at + 8);
        if (octets > 4) inverser(at + 8, 4);
        for (std::size_t k = 0; k < octets; k += std::size_t(unite)) inverser(valeur + k, unite);
        inverser(at, 2);
        inverser(at + 2, 2);
        inverser(at + 4, 4);
    }
    return d;
}

}  // namespace vantorel::engine::dcptest

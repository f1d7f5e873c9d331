/*
 * Turns bytes into base-85 text and back, a four-byte group at a time. Both readers share one
 * structure: whole groups of five digits go through a fast path, and anything else is gathered
 * digit by digit in chiffres until a group is complete. They differ in what they do with foreign
 * characters and with values too large for their bytes: the lenient one skips or truncates, the
 * strict one stops with a message.
 */
#include "presets/base85.h"

#include <array>
#include <bit>
#include <cstring>

namespace vantorel::presets {

namespace {

// Digit value of each byte; -1 outside the alphabet, -2 for the four blanks
// the strict reader skips.
constexpr std::array<int8_t, 256> kValeursBase85 = [] {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    // Both markers are negative, so one sign test separates digits from everything else; only the
    // strict reader tells them apart.
    t[' '] = t['\t'] = t['\n'] = t['\r'] = -2;
    for (std::size_t i = 0; i < kAlphabetBase85.size(); ++i) t[static_cast<unsigned char>(kAlphabetBase85[i])] = int8_t(i);
    return t;
}();

// Horner's scheme from the last digit down, since the first digit is the least significant: digits
// 0 and 3 give 3 * 85 + 0 = 255. Five digits can reach 85^5 - 1 = 4437053124, beyond 32 bits,
// hence the 64-bit result.
inline uint64_t valeurGroupe85(const int8_t* chiffres, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v * 85 + uint64_t(chiffres[i]);
    return v;
}

// A full group with independent products (no chain of multiplications).
inline uint64_t valeurGroupe85Plein(const int8_t* d) {
    return uint64_t(d[0]) + uint64_t(d[1]) * 85 + uint64_t(d[2]) * 7225 + uint64_t(d[3]) * 614125 +
           uint64_t(d[4]) * 52200625;
}

// The five characters at c when all are digits (values into chiffres).
inline bool groupeBase85Direct(const unsigned char* c, int8_t* chiffres) {
    chiffres[0] = kValeursBase85[c[0]];
    chiffres[1] = kValeursBase85[c[1]];
    chiffres[2] = kValeursBase85[c[2]];
    chiffres[3] = kValeursBase85[c[3]];
    chiffres[4] = kValeursBase85[c[4]];
    // One negative value sets the sign bit of the whole OR, so a single test covers the five
    // characters.
    return (chiffres[0] | chiffres[1] | chiffres[2] | chiffres[3] | chiffres[4]) >= 0;
}

// Writes the n low bytes of v and returns the position after them; the caller guarantees the room.
inline uint8_t* ecrireOctetsLe(uint8_t* p, uint64_t v, int n) {
    if (n == 4 && std::endian::native == std::endian::little) {
        const uint32_t m = uint32_t(v);
        std::memcpy(p, &m, 4);
        return p + 4;
    }
    for (int i = 0; i < n; ++i) *p++ = uint8_t(v >> (8 * i));
    return p;
}

bool refusBase85(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

void ajouterBase85(std::string& out, const uint8_t* octets, std::size_t taille) {
    // An upper bound for the added text: 7 bytes reserve 10 characters and use 5 + 4 = 9.
    out.reserve(out.size() + taille / 4 * 5 + 5);
    std::size_t i = 0;
    char groupe[5];
    for (; i + 4 <= taille; i += 4) {
        uint32_t v = uint32_t(octets[i]) | uint32_t(octets[i + 1]) << 8 | uint32_t(octets[i + 2]) << 16 |
                     uint32_t(octets[i + 3]) << 24;
        for (char& c : groupe) {
            c = kAlphabetBase85[v % 85];
            v /= 85;
        }
        out.append(groupe, 5);
    }
    const std::size_t reste = taille - i;
    if (reste == 0) return;
    uint32_t v = 0;
    for (std::size_t k = 0; k < reste; ++k) v |= uint32_t(octets[i + k]) << (8 * k);
    // One digit more than the bytes left is enough, as 256 <= 85^2, 65536 <= 85^3 and 16777216 <=
    // 85^4.
    for (std::size_t k = 0; k <= reste; ++k) {
        out += kAlphabetBase85[v % 85];
        v /= 85;
    }
}

std::vector<uint8_t> lireBase85Souple(std::string_view texte) {
    // Sized for the worst case, so the writes need no bounds check: 9 digits give at most 4 + 3 =
    // 7 bytes. The final resize trims the excess.
    std::vector<uint8_t> out(texte.size() / 5 * 4 + 3);
    uint8_t* p = out.data();
    const auto* c = reinterpret_cast<const unsigned char*>(texte.data());
    const unsigned char* const fin = c + texte.size();
    int8_t chiffres[5];
    int n = 0;
    for (;;) {
        // Runs of five digits in a row, the common case, go as whole groups.
        if (n == 0)
            while (fin - c >= 5 && groupeBase85Direct(c, chiffres)) {
                p = ecrireOctetsLe(p, uint32_t(valeurGroupe85Plein(chiffres)), 4);  // low 32 bits
                c += 5;
            }
        if (c == fin) break;
        // A failed fast attempt has not moved c, so its characters are read again here one by one.
        // The fast path resumes once n is back to 0.
        const int8_t d = kValeursBase85[*c++];
        if (d < 0) continue;
        chiffres[n++] = d;
        if (n == 5) {
            p = ecrireOctetsLe(p, uint32_t(valeurGroupe85(chiffres, 5)), 4);
            n = 0;
        }
    }
    if (n >= 2) p = ecrireOctetsLe(p, valeurGroupe85(chiffres, n), n - 1);
    out.resize(std::size_t(p - out.data()));
    return out;
}

bool lireBase85Strict(std::string_view texte, std::vector<uint8_t>& out, std::string* erreur) {
    out.resize(texte.size() / 5 * 4 + 3);
    uint8_t* const debut = out.data();
    uint8_t* p = debut;
    // Cuts out down to the groups already decoded. debut stays valid because out only shrinks
    // after the first resize.
    const auto refus = [&](const char* message) {
        out.resize(std::size_t(p - debut));
        return refusBase85(erreur, message);
    };
    const auto* c = reinterpret_cast<const unsigned char*>(texte.data());
    const unsigned char* const fin = c + texte.size();
    int8_t chiffres[5];
    int n = 0;
    for (;;) {
        if (n == 0)
            while (fin - c >= 5 && groupeBase85Direct(c, chiffres)) {
                const uint64_t v = valeurGroupe85Plein(chiffres);
                if (v > 0xFFFFFFFFu) return refus("Groupe base85 impossible");
                p = ecrireOctetsLe(p, v, 4);
                c += 5;
            }
        if (c == fin) break;
        const int8_t d = kValeursBase85[*c++];
        if (d == -2) continue;
        if (d < 0) return refus("Caractère base85 inconnu");
        chiffres[n++] = d;
        if (n == 5) {
            const uint64_t v = valeurGroupe85(chiffres, 5);
            if (v > 0xFFFFFFFFu) return refus("Groupe base85 impossible");
            p = ecrireOctetsLe(p, v, 4);
            n = 0;
        }
    }
    if (n == 1) return refus("Groupe base85 tronqué");
    if (n >= 2) {
        const uint64_t v = valeurGroupe85(chiffres, n);
        // A short group can hold more than its bytes: two digits reach 7224, while one byte stops
        // at 255.
        if (v >= (uint64_t(1) << (8 * (n - 1)))) return refus("Dernier groupe base85 hors limites");
        p = ecrireOctetsLe(p, v, n - 1);
    }
    out.resize(std::size_t(p - debut));
    return true;
}

}  // namespace vantorel::presets

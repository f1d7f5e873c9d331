#include "presets/utf8_text.h"

namespace vantorel::presets {

namespace {

// Length of the well-formed sequence at s[i], or 0 when the bytes there do not
// start one; *sousPartie receives the length of the maximal ill-formed
// subpart to replace (at least 1) in that case.
std::size_t utf8LongueurSequence(std::string_view s, std::size_t i, std::size_t* sousPartie) {
    const auto u = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = u(i);
    *sousPartie = 1;
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char bas = 0x80, haut = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 == 0xE0) n = 3, bas = 0xA0;
    else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) n = 3;
    else if (b0 == 0xED) n = 3, haut = 0x9F;
    else if (b0 == 0xF0) n = 4, bas = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
    else if (b0 == 0xF4) n = 4, haut = 0x8F;
    else return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char b = u(i + k);
        const bool ok = k == 1 ? (b >= bas && b <= haut) : (b >= 0x80 && b <= 0xBF);
        if (!ok) return 0;
        *sousPartie = k + 1;
    }
    return n;
}

}  // namespace

std::string texteUtf8Valide(std::string_view texte) {
    std::string out;
    out.reserve(texte.size());
    std::size_t i = 0;
    while (i < texte.size()) {
        std::size_t sousPartie = 1;
        const std::size_t n = utf8LongueurSequence(texte, i, &sousPartie);
        if (n > 0) {
            out.append(texte.data() + i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += sousPartie;  // the bytes accepted before the failing one
        }
    }
    return out;
}

}  // namespace vantorel::presets

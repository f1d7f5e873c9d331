/*
 * Reads a decimal number in two passes: a hand-written scan checks the grammar over the whole
 * range, then std::from_chars converts it. The output is assigned only after both succeed.
 */
#include "engine/model/strict_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vantorel::presets {

bool lireNombreStrict(const char* texte, std::size_t longueur, double& valeur) {
    if (texte == nullptr || longueur == 0) return false;
    const char* p = texte;
    const char* fin = texte + longueur;
    bool negatif = false;
    if (*p == '+' || *p == '-') negatif = *p++ == '-';
    // The conversion starts after the sign because from_chars rejects a leading "+"; "-1.5e3" is
    // converted as 1500 and negated at the end.
    const char* debut = p;
    int chiffres = 0;
    while (p < fin && *p >= '0' && *p <= '9') ++p, ++chiffres;
    if (p < fin && *p == '.') {
        ++p;
        while (p < fin && *p >= '0' && *p <= '9') ++p, ++chiffres;
    }
    // Digits on either side of the point count together, so "5." and ".5" pass while "." and "+"
    // fail.
    if (chiffres == 0) return false;
    if (p < fin && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < fin && (*p == '+' || *p == '-')) ++p;
        int exp = 0;
        while (p < fin && *p >= '0' && *p <= '9') ++p, ++exp;
        if (exp == 0) return false;
    }
    if (p != fin) return false;
    double v = 0;
    const auto r = std::from_chars(debut, fin, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != fin || !std::isfinite(v)) return false;
    valeur = negatif ? -v : v;
    return true;
}

}  // namespace vantorel::presets

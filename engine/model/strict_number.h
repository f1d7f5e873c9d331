#pragma once
// The strict decimal number reader shared by preset and look readers.

#include <cstddef>

namespace vantorel::presets {

// Reads the whole range [texte, texte + longueur) as a decimal number: an
// optional "+" or "-", digits with an optional "." and fraction (at least one
// digit in all), an optional exponent ("e" or "E", optional sign, digits),
// nothing else. Locale-independent. False for an empty range, any other
// character, a range error or a non-finite result; valeur untouched then.
bool lireNombreStrict(const char* texte, std::size_t longueur, double& valeur);

}  // namespace vantorel::presets

#pragma once
// The base-85 text form of Camera Raw look and RGB tables: bytes cut into
// 4-byte little-endian groups, each written as five digits, least
// significant first; a last group of r bytes (1 to 3, missing bytes 0) as
// its first r + 1 digits. No padding, no markers. Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::presets {

// Digit values 0 to 84, in order.
inline constexpr std::string_view kAlphabetBase85 =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?`'|()[]{}@%$#";

// The text of taille bytes, appended to out.
void ajouterBase85(std::string& out, const uint8_t* octets, std::size_t taille);

// Lenient reading: every character outside the alphabet is skipped; a full
// group keeps the low 32 bits of its value; a last group of 2 to 4 digits
// gives 1 to 3 bytes (the low bytes of its value); one left-over digit is
// dropped.
std::vector<uint8_t> lireBase85Souple(std::string_view texte);

// Strict reading: tab, line feed, carriage return and space are skipped and
// any other character outside the alphabet fails with "Caractère base85
// inconnu"; a full group above 4294967295 fails with "Groupe base85
// impossible"; one left-over digit with "Groupe base85 tronqué"; a last
// group of k digits (2 to 4) must stay below 256^(k - 1), else "Dernier
// groupe base85 hors limites". False with the message in *erreur (when not
// null); octets then holds what was read so far.
bool lireBase85Strict(std::string_view texte, std::vector<uint8_t>& octets, std::string* erreur);

}  // namespace vantorel::presets

#pragma once
// RGB 3D tables of Camera Raw looks and profiles, from their content text
// (the base-85 zlib stream of a 32-division table block), read strictly, with
// the two digests by which the table is named: MD5 (the reference Camera Raw
// writes) and SHA-256 of the block's first 196,652 bytes. Pure functions;
// any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::presets {

// Largest content text read (1 MiB of characters).
inline constexpr std::size_t kTailleMaxContenuTableRgb = 1048576;
// The block without and with its trailing flags word.
inline constexpr uint32_t kTailleBlocTableRgb = 196652;
inline constexpr uint32_t kTailleBlocTableRgbDrapeaux = 196656;

enum class AlgorithmeCondense { Md5, Sha256 };

// Lower-case hexadecimal digest of the bytes.
std::string condenseHex(const std::string& octets, AlgorithmeCondense algorithme);

// The table of a content text. *erreur (when not null) is cleared first; on
// failure *table is untouched and *erreur holds one of "Taille RGBTable non
// prise en charge", "Caractère base85 inconnu", "Groupe base85 impossible",
// "Groupe base85 tronqué", "Dernier groupe base85 hors limites",
// "Initialisation zlib impossible", "Flux RGBTable zlib tronqué ou
// résiduel", "Format RGBTable non pris en charge" or the refusal of
// motifRefusContratRgb for a table that is not usable.
bool decoderContenuTableRgb(const std::string& contenu, engine::looks::TableRgb3D* table, std::string* erreur);

// The same, checked against its reference (32 hexadecimal digits, either
// case): "Référence RGBTable invalide" for a malformed reference or a
// content over 1 MiB, before decoding; "Empreinte Adobe RGBTable
// différente" when the table's MD5 is another.
bool decoderTableRgb(const std::string& contenu, const std::string& reference, engine::looks::TableRgb3D* table,
                     std::string* erreur);

}  // namespace vantorel::presets

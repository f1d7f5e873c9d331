#pragma once
// Hue/saturation/value look tables of Camera Raw looks, as the text of their
// crs:Table_ attribute: a little-endian length word and the zlib stream of
// the table block, written in base 85. Decoding, encoding and the MD5
// fingerprint by which a look names its table. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ops/camera/dcp_profile.h"

namespace vantorel::presets {

// Largest uncompressed block a table text may announce (64 MiB).
inline constexpr uint32_t kTailleMaxBlocTableLook = 67108864;

// The table of a text. Entities are replaced first (remplacerEntitesXml) and
// characters outside the base-85 alphabet skipped. False, *table untouched,
// with one message in *erreur (when not null; left as it was on success):
// "table de profil vide", "table de profil illisible", "table de profil
// illisible (compression)", "profil à table RVB, non pris en charge", "type
// de table de profil inconnu", "dimensions de la table de profil invalides"
// or "table de profil tronquée". Divisions: hue 1..360, saturation 2..256,
// value 1..256. The block may announce up to 64 MiB, allocated zeroed
// before inflating.
bool decoderTableLook(const std::string& texte, engine::dcp::TableHsv* table, std::string* erreur);

// The text of a table (zlib's default level). Never fails.
std::string encoderTableLook(const engine::dcp::TableHsv& table);

// MD5 of the table's block, 32 upper-case hexadecimal digits.
std::string empreinteTableLook(const engine::dcp::TableHsv& table);

// The block: kind 0, version 1, the three divisions (value divisions at
// least 1), every sample's bit pattern in order, then the encoding word (1
// for sRGB-encoded values, else 0); all little-endian.
std::vector<uint8_t> serialiserTableLook(const engine::dcp::TableHsv& table);

// "&quot;", "&apos;", "&lt;", "&gt;" then "&amp;" replaced, one entity after
// the other over the whole text, a replacement never scanned again (so
// "&amp;lt;" gives "&lt;").
std::string remplacerEntitesXml(std::string texte);

}  // namespace vantorel::presets

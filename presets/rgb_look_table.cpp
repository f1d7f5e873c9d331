/*
 * Decodes an RGB table from its text: base-85 to bytes, a four-byte length, a zlib stream, then a
 * fixed little-endian block of header, deltas and tail. decoderContenuTableRgb does this work and
 * computes the digests; decoderTableRgb wraps it and also requires the MD5 to equal a given
 * reference. Both fill a local table and move it out only at the end, so a refusal leaves the
 * caller's table alone.
 */
#include "presets/rgb_look_table.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "presets/base85.h"

namespace vantorel::presets {

namespace {

constexpr uint32_t kDivisionsRgb = 32;
constexpr std::size_t kDebutDeltasRgb = 16;
// The deltas take 32 x 32 x 32 x 6 = 196,608 bytes, so the tail starts at 196,624. Its three words
// and two doubles add 28 bytes, which gives kTailleBlocTableRgb; the optional flags word adds 4
// more.
constexpr std::size_t kDebutQueueRgb = kDebutDeltasRgb + std::size_t(kDivisionsRgb) * kDivisionsRgb * kDivisionsRgb * 6;

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool refusTableRgb(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Widening before the shifts matters: a byte of 128 or more shifted by 24 would not fit a signed
// int.
inline uint32_t lireU32Rgb(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Builds the bits from the highest byte down, so the result does not depend on the host's byte
// order. Eight bytes must be readable at p.
inline double lireDoubleRgb(const unsigned char* p) {
    uint64_t b = 0;
    for (int i = 7; i >= 0; --i) b = b << 8 | p[i];
    return std::bit_cast<double>(b);
}

// Identity level of each grid index: floor((65535 x + 16) / 31).
constexpr std::array<uint16_t, kDivisionsRgb> kIdentiteRgb = [] {
    std::array<uint16_t, kDivisionsRgb> g{};
    // The added 16 sends remainders of 15 and more upward: x = 1 gives 65551 / 31 = 2114, x = 15
    // gives 31711, and x = 31 gives exactly 65535. Stored deltas are relative to these values, so
    // another rounding would shift the decoded samples.
    for (uint32_t x = 0; x < kDivisionsRgb; ++x) g[x] = uint16_t((x * 65535u + 16u) / 31u);
    return g;
}();

// Inflates the whole stream into exactly bloc.size() bytes: true only when
// the stream ends there with no input left.
enum class InflationRgb { Ok, Init, Flux };
InflationRgb inflerTableRgb(const uint8_t* entree, std::size_t taille, std::string& bloc) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return InflationRgb::Init;
    zs.next_in = const_cast<Bytef*>(entree);
    // The narrowing loses nothing, because the caller has already limited the text to 1 MiB.
    zs.avail_in = uInt(taille);
    zs.next_out = reinterpret_cast<Bytef*>(bloc.data());
    zs.avail_out = uInt(bloc.size());
    const int r = inflate(&zs, Z_FINISH);
    // A stream that holds more than the block does not reach Z_STREAM_END, a shorter one fails on
    // total_out, and trailing bytes fail on avail_in.
    const bool complet = r == Z_STREAM_END && zs.total_out == bloc.size() && zs.avail_in == 0;
    inflateEnd(&zs);
    return complet ? InflationRgb::Ok : InflationRgb::Flux;
}

}  // namespace

std::string condenseHex(const std::string& octets, AlgorithmeCondense algorithme) {
    if (algorithme == AlgorithmeCondense::Md5)
        return engine::looks::md5Hex(reinterpret_cast<const uint8_t*>(octets.data()), octets.size());
    return engine::looks::sha256LookBytes(octets);
}

bool decoderContenuTableRgb(const std::string& contenu, engine::looks::TableRgb3D* table, std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    if (contenu.size() > kTailleMaxContenuTableRgb) return refusTableRgb(erreur, "Taille RGBTable non prise en charge");
    std::vector<uint8_t> flux;
    if (!lireBase85Strict(contenu, flux, erreur)) return false;
    // Four bytes of length come first and the zlib stream follows; the length is read only once
    // they are known to be there.
    if (flux.size() < 8) return refusTableRgb(erreur, "Taille RGBTable non prise en charge");
    const uint32_t n = lireU32Rgb(flux.data());
    // Accepting just the two known lengths also bounds the allocation below, since n comes from
    // the input.
    if (n != kTailleBlocTableRgb && n != kTailleBlocTableRgbDrapeaux)
        return refusTableRgb(erreur, "Taille RGBTable non prise en charge");

    std::string bloc(n, '\0');
    switch (inflerTableRgb(flux.data() + 4, flux.size() - 4, bloc)) {
    case InflationRgb::Init:
        return refusTableRgb(erreur, "Initialisation zlib impossible");
    case InflationRgb::Flux:
        return refusTableRgb(erreur, "Flux RGBTable zlib tronqué ou résiduel");
    case InflationRgb::Ok:
        break;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bloc.data());
    if (lireU32Rgb(b) != 1 || lireU32Rgb(b + 4) != 1 || lireU32Rgb(b + 8) != 3 || lireU32Rgb(b + 12) != kDivisionsRgb)
        return refusTableRgb(erreur, "Format RGBTable non pris en charge");

    engine::looks::TableRgb3D t;
    t.divisions = kDivisionsRgb;
    t.samples.resize(std::size_t(kDivisionsRgb) * kDivisionsRgb * kDivisionsRgb * 3);
    uint16_t* s = t.samples.data();
    const unsigned char* d = b + kDebutDeltasRgb;
    for (uint32_t i = 0; i < kDivisionsRgb; ++i)
        for (uint32_t j = 0; j < kDivisionsRgb; ++j)
            for (uint32_t k = 0; k < kDivisionsRgb; ++k, s += 3, d += 6) {
                // Deltas are added modulo 65536, so 0xFFFF means minus one: at index 1, 2114 +
                // 65535 wraps to 2113. The first channel follows the outermost index and the third
                // the innermost, which is also the order of the samples in memory.
                s[0] = uint16_t(kIdentiteRgb[i] + (d[0] | d[1] << 8));
                s[1] = uint16_t(kIdentiteRgb[j] + (d[2] | d[3] << 8));
                s[2] = uint16_t(kIdentiteRgb[k] + (d[4] | d[5] << 8));
            }
    const unsigned char* q = b + kDebutQueueRgb;
    t.primaires = lireU32Rgb(q);
    t.gamma = lireU32Rgb(q + 4);
    t.gamut = lireU32Rgb(q + 8);
    t.minAmount = lireDoubleRgb(q + 12);
    t.maxAmount = lireDoubleRgb(q + 20);
    // The flags word exists only in the longer block; reading it from the shorter one would run
    // past the end.
    t.flags = n == kTailleBlocTableRgbDrapeaux ? lireU32Rgb(q + 28) : 0;
    if (!t.utilisable(true)) {
        if (erreur != nullptr) *erreur = engine::looks::motifRefusContratRgb(t, true);
        return false;
    }
    // The digests leave the flags word out.
    bloc.resize(kTailleBlocTableRgb);
    t.adobeDigest = condenseHex(bloc, AlgorithmeCondense::Md5);
    t.canonicalSha256 = condenseHex(bloc, AlgorithmeCondense::Sha256);
    if (table != nullptr) *table = std::move(t);
    return true;
}

bool decoderTableRgb(const std::string& contenu, const std::string& reference, engine::looks::TableRgb3D* table,
                     std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    // The length test comes first, so an empty reference is refused even though the loop would
    // find no bad character in it.
    bool referenceValide = reference.size() == 32;
    for (const char c : reference)
        referenceValide = referenceValide && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (contenu.size() > kTailleMaxContenuTableRgb || !referenceValide)
        return refusTableRgb(erreur, "Référence RGBTable invalide");
    engine::looks::TableRgb3D t;
    if (!decoderContenuTableRgb(contenu, &t, erreur)) return false;
    // The computed digest is in lower case, so the reference is folded before the comparison.
    std::string minuscules = reference;
    for (char& c : minuscules)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (minuscules != t.adobeDigest) return refusTableRgb(erreur, "Empreinte Adobe RGBTable différente");
    if (table != nullptr) *table = std::move(t);
    return true;
}

}  // namespace vantorel::presets

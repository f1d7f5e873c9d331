// RGB look-table contents: any bytes decoded strictly; an accepted table is
// usable, its digests are those of the look store's canonical bytes, and it
// decodes again against its own reference. A refusal leaves one message and
// the table untouched.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "engine/looks/look_profile.h"
#include "fuzz_support.h"
#include "presets/base85.h"
#include "presets/rgb_look_table.h"

namespace {

// Packs the table as little-endian fields, compresses them with zlib behind a four-byte length,
// and encodes the result as base85 text.
std::string contenuRgbFuzz(uint32_t graine, bool drapeaux) {
    std::string bloc;
    const auto u32 = [&bloc](uint32_t v) {
        for (int i = 0; i < 4; ++i) bloc += char(uint8_t(v >> (8 * i)));
    };
    u32(1);
    u32(1);
    u32(3);
    u32(32);
    // Three 16-bit values for each of 32 x 32 x 32 nodes make 196608 bytes. With graine 7, i = 139
    // gives 973 and i = 140 wraps to 3.
    for (uint32_t i = 0; i < 32 * 32 * 32 * 3; ++i) {
        const uint16_t d = uint16_t(graine == 0 ? 0 : (i * graine) % 977);
        bloc += char(uint8_t(d));
        bloc += char(uint8_t(d >> 8));
    }
    u32(0);
    u32(1);
    u32(0);
    bloc.append(8, '\0');                      // minAmount 0.0
    // The explicit length keeps the leading zero bytes, at which a plain C string would end.
    bloc += std::string("\0\0\0\0\0\0\xf0\x3f", 8);  // maxAmount 1.0
    if (drapeaux) u32(0);
    uLongf taille = compressBound(uLong(bloc.size()));
    std::string flux(4 + taille, '\0');
    // The prefix holds the uncompressed size, low byte first: without the flags the block is
    // 196652 bytes, stored as 2C 00 03 00.
    for (int i = 0; i < 4; ++i) flux[std::size_t(i)] = char(uint8_t(bloc.size() >> (8 * i)));
    compress(reinterpret_cast<Bytef*>(flux.data() + 4), &taille, reinterpret_cast<const Bytef*>(bloc.data()),
             uLong(bloc.size()));
    // compress has replaced taille, at first the buffer's capacity, with the real stream length,
    // so the unused tail is cut off.
    flux.resize(4 + taille);
    std::string texte;
    vantorel::presets::ajouterBase85(texte, reinterpret_cast<const uint8_t*>(flux.data()), flux.size());
    return texte;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("identite", contenuRgbFuzz(0, false));
    arl_fuzz::seed("deltas_drapeaux", contenuRgbFuzz(7, true));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    using namespace vantorel::engine::looks;
    const std::string contenu(reinterpret_cast<const char*>(data), size);
    TableRgb3D t;
    // The odd division count shows whether a refusal touched the table, and the preset message
    // shows whether a success clears it.
    t.divisions = 5;
    std::string erreur = "avant";
    if (!decoderContenuTableRgb(contenu, &t, &erreur)) {
        if (erreur.empty() || t.divisions != 5 || !t.samples.empty()) std::abort();
        return 0;
    }
    if (!erreur.empty() || !t.utilisable(true) || !verifierEmpreintesRgb(t, nullptr)) std::abort();
    TableRgb3D u;
    // The second decoding goes into a fresh table and is checked against the digest the first one
    // produced.
    if (!decoderTableRgb(contenu, t.adobeDigest, &u, &erreur) || u.canonicalSha256 != t.canonicalSha256) std::abort();
    return 0;
}

/*
 * Converts look tables between their in-memory samples and a compact text, through one
 * intermediate form, the uncompressed block. Encoding serialises the table to that block, deflates
 * it behind a four-byte length and writes the result in base 85; decoding undoes these steps in
 * reverse and checks sizes before each read that relies on them. The fingerprint hashes the same
 * block, so it depends on the table's content and not on how the text was compressed. Nothing is
 * shared between calls.
 */
#include "presets/look_table.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "engine/looks/look_profile.h"
#include "presets/base85.h"

namespace vantorel::presets {

namespace {

// Five 32-bit words stand before the samples: kind, version and the three division counts.
constexpr std::size_t kEnteteBlocHsv = 20;

// Returns false so that a caller can record the message and refuse in a single return statement.
bool refusTableLook(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

inline uint32_t lireU32Hsv(const uint8_t* p) {
    // Each byte is widened before its shift: a top byte of 0x80 or more would otherwise land in
    // the sign bit of an int. Reading byte by byte also works at unaligned addresses and on either
    // byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void ajouterU32Hsv(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v >> 16));
    o.push_back(uint8_t(v >> 24));
}

// The block comes from calloc, so it must go back through free, not delete.
struct LiberateurHsv {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Every occurrence of entite replaced by remplacement, left to right; the
// text is untouched when the entity does not occur.
void remplacerUneEntite(std::string& texte, std::string_view entite, char remplacement) {
    std::size_t p = texte.find(entite);
    if (p == std::string::npos) return;
    std::string out;
    out.reserve(texte.size());
    std::size_t debut = 0;
    while (p != std::string::npos) {
        out.append(texte, debut, p - debut);
        out += remplacement;
        debut = p + entite.size();
        p = texte.find(entite, debut);
    }
    out.append(texte, debut, std::string::npos);
    texte = std::move(out);
}

}  // namespace

std::string remplacerEntitesXml(std::string texte) {
    if (texte.find('&') == std::string::npos) return texte;
    remplacerUneEntite(texte, "&quot;", '"');
    remplacerUneEntite(texte, "&apos;", '\'');
    remplacerUneEntite(texte, "&lt;", '<');
    remplacerUneEntite(texte, "&gt;", '>');
    // Must stay last: done earlier, it could create a new "&lt;" that a later pass would turn into
    // "<".
    remplacerUneEntite(texte, "&amp;", '&');
    return texte;
}

std::vector<uint8_t> serialiserTableLook(const engine::dcp::TableHsv& table) {
    std::vector<uint8_t> o;
    o.reserve(kEnteteBlocHsv + table.donnees.size() * 4 + 4);
    ajouterU32Hsv(o, 0);
    ajouterU32Hsv(o, 1);
    ajouterU32Hsv(o, table.teintes);
    ajouterU32Hsv(o, table.saturations);
    // A count of 0 is written as 1 because the decoder refuses 0; such a table reads back with one
    // value division.
    ajouterU32Hsv(o, std::max<uint32_t>(table.valeurs, 1));
    const std::size_t debut = o.size();
    o.resize(debut + table.donnees.size() * 4);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector may hand out a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (!table.donnees.empty()) std::memcpy(o.data() + debut, table.donnees.data(), table.donnees.size() * 4);
    } else {
        for (std::size_t i = 0; i < table.donnees.size(); ++i) {
            const uint32_t b = std::bit_cast<uint32_t>(table.donnees[i]);
            for (int k = 0; k < 4; ++k) o[debut + 4 * i + k] = uint8_t(b >> (8 * k));
        }
    }
    ajouterU32Hsv(o, table.encodageSrgb ? 1 : 0);
    return o;
}

std::string encoderTableLook(const engine::dcp::TableHsv& table) {
    const std::vector<uint8_t> bloc = serialiserTableLook(table);
    const uLong taille = uLong(bloc.size());
    uLongf compresse = compressBound(taille);
    std::vector<uint8_t> flux(4 + compresse);
    flux[0] = uint8_t(taille);
    flux[1] = uint8_t(taille >> 8);
    flux[2] = uint8_t(taille >> 16);
    flux[3] = uint8_t(taille >> 24);
    // The buffer has compressBound's size, so it cannot be too short. On return compresse holds
    // the real stream length, and only that part is encoded.
    if (compress(flux.data() + 4, &compresse, bloc.data(), taille) != Z_OK) throw std::bad_alloc();
    std::string texte;
    ajouterBase85(texte, flux.data(), 4 + compresse);
    return texte;
}

std::string empreinteTableLook(const engine::dcp::TableHsv& table) {
    const std::vector<uint8_t> bloc = serialiserTableLook(table);
    std::string hex = engine::looks::md5Hex(bloc.data(), bloc.size());
    for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

bool decoderTableLook(const std::string& texte, engine::dcp::TableHsv* table, std::string* erreur) {
    // Entities are rare in table texts: the text is copied only when it has one.
    const std::vector<uint8_t> flux = texte.find('&') == std::string::npos
                                          ? lireBase85Souple(texte)
                                          : lireBase85Souple(remplacerEntitesXml(texte));
    if (flux.size() < 8) return refusTableLook(erreur, "table de profil vide");
    const uint32_t n = lireU32Hsv(flux.data());
    // Checked before allocating, since the text itself supplies n. The lower bound lets the five
    // header words be read without further checks.
    if (n < kEnteteBlocHsv || n > kTailleMaxBlocTableLook) return refusTableLook(erreur, "table de profil illisible");

    // Zeroed pages from calloc cost nothing until inflation writes them.
    std::unique_ptr<uint8_t, LiberateurHsv> bloc(static_cast<uint8_t*>(std::calloc(n, 1)));
    if (!bloc) throw std::bad_alloc();
    uLongf sortie = n;
    // A stream shorter than announced still inflates with Z_OK; without the length comparison, its
    // zero-filled tail would pass for samples.
    if (uncompress(bloc.get(), &sortie, flux.data() + 4, uLong(flux.size() - 4)) != Z_OK || sortie != n)
        return refusTableLook(erreur, "table de profil illisible (compression)");
    const uint8_t* b = bloc.get();

    const uint32_t type = lireU32Hsv(b);
    if (type == 1) return refusTableLook(erreur, "profil à table RVB, non pris en charge");
    if (type != 0) return refusTableLook(erreur, "type de table de profil inconnu");
    const uint32_t teintes = lireU32Hsv(b + 8), saturations = lireU32Hsv(b + 12), valeurs = lireU32Hsv(b + 16);
    if (teintes < 1 || teintes > 360 || saturations < 2 || saturations > 256 || valeurs < 1 || valeurs > 256)
        return refusTableLook(erreur, "dimensions de la table de profil invalides");
    const uint64_t entrees = uint64_t(teintes) * saturations * valeurs;
    // Each entry holds three four-byte floats. For 90 x 30 x 1 divisions, 2,700 entries need 20 +
    // 32,400 = 32,420 bytes.
    if (uint64_t(n) < kEnteteBlocHsv + 12 * entrees) return refusTableLook(erreur, "table de profil tronquée");

    engine::dcp::TableHsv t;
    t.teintes = teintes;
    t.saturations = saturations;
    t.valeurs = valeurs;
    t.donnees.resize(std::size_t(entrees) * 3);
    const uint8_t* echantillons = b + kEnteteBlocHsv;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(t.donnees.data(), echantillons, t.donnees.size() * 4);
    } else {
        for (std::size_t i = 0; i < t.donnees.size(); ++i)
            t.donnees[i] = std::bit_cast<float>(lireU32Hsv(echantillons + 4 * i));
    }
    const uint64_t finEchantillons = kEnteteBlocHsv + 12 * entrees;
    // The encoding word is optional: a block ending right after its samples, or holding a word
    // other than 1 there, gives false.
    t.encodageSrgb = uint64_t(n) >= finEchantillons + 4 && lireU32Hsv(b + finEchantillons) == 1;
    // The result is built in a local and moved out only here, after the last refusal; a null table
    // makes the call a pure check.
    if (table != nullptr) *table = std::move(t);
    return true;
}

}  // namespace vantorel::presets

// The look file (HSV form) and the built-in look texts.
#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>

#include "engine/looks/look_profile.h"
#include "engine/model/base64.h"
#include "engine/model/develop_json.h"
#include "engine/model/json_bounds.h"

namespace vantorel::engine::looks {

namespace {

using json = nlohmann::json;

// Maps one Base64 character to its 6-bit value, or -1 for anything outside the standard alphabet.
// Padding and white space also give -1, so the decoder has to skip them before calling.
int base64ValeurLook(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Lenient Base64: line breaks, spaces and "=" are skipped anywhere.
bool decoderDonneesLook(const std::string& s, std::vector<uint8_t>& out) {
    // acc keeps just the bits not yet written out: at most 6 remain after a step, so adding 6 more
    // never overflows. "AACAPw==" gives the bytes 00 00 80 3F, which the reader below turns into
    // 1.0f.
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '=') continue;
        const int v = base64ValeurLook(c);
        if (v < 0) return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // Leftover bits that do not fill a byte are dropped without an error. The caller therefore
    // checks for itself that the byte count is a whole number of floats.
    return true;
}

// A table size: a boolean counts 0 or 1, a number is truncated toward zero;
// nothing outside 0 .. 2^32 - 1 or of another kind.
std::optional<uint32_t> compteLook(const json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (const auto n = jsonEntierDans(v, 0, UINT32_MAX)) return uint32_t(*n);
    return std::nullopt;
}

// Writes each float's bits least significant byte first, whatever the host's byte order, so
// lireJson gets back exactly the same values: 1.0f (0x3F800000) is stored as 00 00 80 3F.
std::string donneesEnBase64Look(const std::vector<float>& f) {
    std::vector<uint8_t> b(f.size() * 4);
    for (std::size_t i = 0; i < f.size(); ++i) {
        uint32_t u;
        std::memcpy(&u, &f[i], 4);
        for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(u >> (8 * k));
    }
    return base64Encode(b.data(), b.size());
}

// Goes through the text form of toJson so that a look stores its settings in the same form as
// fromJson reads back in lireJson.
json reglagesEnObjetLook(const DevelopParams& p) { return json::parse(toJson(p)); }

// Placeholder neutral table of the built-in looks: 36 x 16 x 16 entries of
// (no shift, scale 1, scale 1).
dcp::TableHsv tableIntegreeLook() {
    dcp::TableHsv t;
    t.teintes = 36;
    t.saturations = 16;
    t.valeurs = 16;
    // Three floats per entry: 36 x 16 x 16 = 9216 entries, so 27648 floats.
    t.donnees.resize(std::size_t(36) * 16 * 16 * 3);
    for (std::size_t i = 0; i < t.donnees.size(); i += 3) {
        t.donnees[i] = 0.0f;
        t.donnees[i + 1] = 1.0f;
        t.donnees[i + 2] = 1.0f;
    }
    return t;
}

// Each row is one band, its three numbers in the field order of HslBand; the row index is the band
// index in p.hsl.
void bandesHslLook(DevelopParams& p, const double (&v)[8][3]) {
    for (int b = 0; b < 8; ++b) p.hsl[b] = HslBand{v[b][0], v[b][1], v[b][2]};
}

// The inputs are implied by position, 17 apart: output 0 sits at 0, output 1 at 17 and output 15
// at 255, so the sixteen points span the full 0..255 range.
std::vector<CurvePoint> maitresseLook(const int (&sorties)[16]) {
    std::vector<CurvePoint> c;
    for (int i = 0; i < 16; ++i) c.push_back(CurvePoint{17.0 * i, double(sorties[i])});
    return c;
}

// Shared by both revisions of the look, which differ just in the orange saturation and the origin
// text. Changing any other number here changes both revisions at once.
ProfilLookDonnees lookArdeluneRgbIntegre(double orangeSat, const char* origine) {
    ProfilLookDonnees d;
    d.nom = kNomArdeluneRgb;
    d.origine = origine;
    d.table = tableIntegreeLook();
    DevelopParams& p = d.reglages;
    p.contrast = 12, p.highlights = -47, p.shadows = -28, p.whites = 12, p.blacks = -24;
    p.vibrance = 25, p.saturation = -8;
    const double hsl[8][3] = {{2, 1, 8},    {-19, orangeSat, 11}, {-12, -10, -6}, {8, -35, -10},
                              {-3, -28, 3}, {-15, -23, -9},       {0, -18, 8},    {10, -19, 16}};
    bandesHslLook(p, hsl);
    p.colorGrading.shadows = {27, 7, 0};
    p.colorGrading.midtones = {47, 4, 0};
    p.colorGrading.highlights = {59, 2, 0};
    p.colorGrading.blending = 50;
    p.master = maitresseLook({0, 11, 26, 44, 62, 79, 95, 111, 128, 144, 161, 180, 200, 221, 242, 255});
    return d;
}

}  // namespace

// Reads into a local record and hands over to lireJsonRgb when the version is 2. Either pointer
// may be null: without donnees the text is merely checked, without erreur the reason for a refusal
// is lost.
bool lireJson(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur) {
    const auto echec = [&](const std::string& m) {
        if (erreur != nullptr) *erreur = m;
        return false;
    };
    json j;
    try {
        j = json::parse(texte);
    } catch (const std::exception&) {
        return echec("le fichier n'est pas un JSON lisible");
    }
    // Nesting is bounded before the value is copied or dumped further down, since both recurse
    // with its depth.
    if (!jsonProfondeurAuPlus(j)) return echec("profil Look trop imbriqué");
    try {
        // contains has to come before j["format"]: on a mutable object, operator[] would insert a
        // missing key as null.
        if (!j.is_object() || !j.contains("format") || !j["format"].is_string() ||
            j["format"].get<std::string>() != "ardelune-profil-look")
            return echec("ce n'est pas un profil Look de Ardelune");
        // A file without a version counts as version 1. The comparison is between JSON values, so
        // the string "2" is an unknown version rather than version 2.
        const json version = j.value("version", json(1));
        if (version == 2) return lireJsonRgb(texte, donnees, erreur);
        if (version != 1) return echec("version du profil Look inconnue");
        ProfilLookDonnees r;
        // value() falls back to the default when the key is absent, but throws when it holds
        // another type; the outer catch turns that into a refusal of the whole file.
        r.nom = j.value("nom", std::string());
        r.origine = j.value("origine", std::string());
        r.intensiteReglable = j.value("intensiteReglable", true);
        // The look's other known name is replaced on reading, so both names load as the same look;
        // origine is left as written.
        if (r.nom == kNomOrigineArdeluneRgb) r.nom = kNomArdeluneRgb;
        // A table that is absent, empty or not an object leaves the default table in place, and
        // the look carries settings alone.
        const json table = j.value("table", json::object());
        if (table.is_object() && !table.empty()) {
            dcp::TableHsv& t = r.table;
            const auto teintes = compteLook(table.value("teintes", json(0)));
            const auto saturations = compteLook(table.value("saturations", json(0)));
            // valeurs defaults to 1, so a table that varies with hue and saturation only may leave
            // it out.
            const auto valeurs = compteLook(table.value("valeurs", json(1)));
            if (!teintes || !saturations || !valeurs) return echec("dimensions de la table incohérentes");
            t.teintes = *teintes;
            t.saturations = *saturations;
            t.valeurs = *valeurs;
            t.encodageSrgb = table.value("encodageSrgb", false);
            std::vector<uint8_t> octets;
            if (!decoderDonneesLook(table.value("donnees", std::string()), octets) || octets.size() % 4 != 0)
                return echec("table du profil illisible");
            t.donnees.resize(octets.size() / 4);
            // The casts come before the shifts because a byte promotes to int, where a high byte
            // such as 0xBF shifted by 24 would not fit.
            for (std::size_t i = 0; i < t.donnees.size(); ++i) {
                const uint32_t u = uint32_t(octets[4 * i]) | uint32_t(octets[4 * i + 1]) << 8 |
                                   uint32_t(octets[4 * i + 2]) << 16 | uint32_t(octets[4 * i + 3]) << 24;
                std::memcpy(&t.donnees[i], &u, 4);
            }
            // Checked after the dimensions and the data are both in place, so that they can be
            // judged together.
            if (!t.valide()) return echec("dimensions de la table incohérentes");
        }
        const json reglages = j.value("reglages", json::object());
        if (reglages.is_object() && !reglages.empty()) {
            json copie = reglages;
            // Settings that lack "v" are passed to fromJson with v = 1; a value already present
            // goes through unchanged. The edit is made on a copy because reglages is const.
            if (!copie.contains("v")) copie["v"] = 1;
            std::string m;
            if (!fromJson(copie.dump(), &r.reglages, &m)) return echec("réglages du profil illisibles : " + m);
        }
        // The only write to the caller's record in this form, made once everything has been read,
        // so a refused file leaves it untouched.
        if (donnees != nullptr) *donnees = std::move(r);
        return true;
    } catch (const std::exception&) {
        return echec("ce n'est pas un profil Look de Ardelune");
    }
}

// RGB looks go to their own writer. A table that is not valid is left out altogether, and lireJson
// then reads the result as a look without a table.
std::string ecrireJson(const ProfilLookDonnees& d) {
    if (d.typeTable == 1) return ecrireJsonRgb(d);
    json o = json::object();
    o["format"] = "ardelune-profil-look";
    o["version"] = 1;
    o["nom"] = d.nom;
    o["origine"] = d.origine;
    o["intensiteReglable"] = d.intensiteReglable;
    if (d.table.valide()) {
        o["table"] = json{{"teintes", d.table.teintes},
                          {"saturations", d.table.saturations},
                          {"valeurs", d.table.valeurs},
                          {"encodageSrgb", d.table.encodageSrgb},
                          {"donnees", donneesEnBase64Look(d.table.donnees)}};
    }
    o["reglages"] = reglagesEnObjetLook(d.reglages);
    // Invalid UTF-8 in a name or origin is written as the replacement character; the default
    // handler would throw.
    return o.dump(1, ' ', false, json::error_handler_t::replace);
}

// The text is built on the first call and kept in a static, whose initialization is thread-safe,
// so the returned pointer stays valid for later callers.
const char* jsonProfilArdelune() {
    static const std::string texte = [] {
        DevelopParams p;
        p.contrast = -17, p.highlights = -19, p.shadows = 16, p.whites = -5, p.blacks = 5;
        p.texture = -4, p.clarity = -9, p.dehaze = -5, p.saturation = -7;
        const double hsl[8][3] = {{0, 7, -3}, {13, 5, -14}, {9, 22, -10}, {0, 0, 0},
                                  {0, 0, 0},  {-14, 0, 5},  {0, 0, 0},    {0, 0, 0}};
        bandesHslLook(p, hsl);
        p.colorGrading.shadows = {15, 1, -46};
        p.colorGrading.midtones = {0, 15, 0};
        p.master = maitresseLook({0, 12, 28, 47, 66, 83, 101, 119, 136, 154, 172, 189, 206, 222, 238, 250});
        p.red = {{0, 7}, {66, 61}, {129, 127}, {187, 189}, {255, 255}};
        p.green = {{0, 0}, {66, 61}, {127, 128}, {187, 189}, {255, 255}};
        p.blue = {{0, 0}, {66, 61}, {129, 127}, {187, 189}, {255, 255}};
        const dcp::TableHsv t = tableIntegreeLook();
        const json table{{"teintes", t.teintes},
                         {"saturations", t.saturations},
                         {"valeurs", t.valeurs},
                         {"encodageSrgb", false},
                         {"donnees", donneesEnBase64Look(t.donnees)}};
        // Keys in the order of the historical file, not sorted.
        std::string s = "{\n \"format\": \"ardelune-profil-look\",\n \"version\": 1,\n \"nom\": ";
        // dump() adds the quotes and escapes the content, which keeps the hand-assembled text
        // valid JSON whatever the name contains.
        s += json(kNomArdelune).dump();
        s += ",\n \"origine\": ";
        s += json("Profil intégré provisoire : table neutre en attendant la table définitive.").dump();
        s += ",\n \"intensiteReglable\": true,\n \"table\": " + table.dump();
        s += ",\n \"reglages\": " + reglagesEnObjetLook(p).dump() + "\n}";
        return s;
    }();
    return texte.c_str();
}

// Orange saturation is -2 here against 3 in the earlier revision, the five points that the origin
// text mentions.
const char* jsonProfilArdeluneRgb() {
    static const std::string texte = ecrireJson(lookArdeluneRgbIntegre(
        -2, "Look créatif livré avec le programme, révision à saturation orange réduite de cinq points "
            "(table neutre provisoire)."));
    return texte.c_str();
}

const char* jsonProfilArdeluneRgbHistorique() {
    static const std::string texte = ecrireJson(
        lookArdeluneRgbIntegre(3, "Révision antérieure, tirée du profil importé « Ardelune RGB LUT profil 1 »."));
    return texte.c_str();
}

}  // namespace vantorel::engine::looks

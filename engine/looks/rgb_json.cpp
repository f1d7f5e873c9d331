// Native RGB look parameters and the canonical RGB look text.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>

#include "engine/looks/look_profile.h"
#include "engine/model/develop_json.h"
#include "engine/model/json_bounds.h"
#include "engine/model/strict_number.h"

namespace vantorel::engine::looks {

namespace {

using json = nlohmann::json;

constexpr std::size_t kTailleMaxProfilRgb = 2097152;
// 32,768 grid points of three outputs give 98,304 samples, the one count the reader accepts.
constexpr std::size_t kEchantillonsRgb = 32 * 32 * 32 * 3;
// Stands in for the samples array on both sides: the writer dumps it and then swaps in the digits,
// the reader swaps the digits out before parsing.
constexpr const char* kJetonEchantillons = "@echantillons@";

bool nombreNatif(const std::string& s, double& v) { return presets::lireNombreStrict(s.data(), s.size(), v); }

bool dansListeNat(const std::string& nom, std::initializer_list<const char*> liste) {
    return std::any_of(liste.begin(), liste.end(), [&](const char* n) { return nom == n; });
}

// A name counts only as one of the three prefixes followed by exactly one of the eight colours:
// "HueAdjustmentRed" matches, "HueAdjustment" and "HueAdjustmentRed2" do not.
bool estReglageCouleurNat(const std::string& nom) {
    for (const char* pre : {"HueAdjustment", "SaturationAdjustment", "LuminanceAdjustment"}) {
        const std::string p(pre);
        if (nom.rfind(p, 0) == 0)
            return dansListeNat(nom.substr(p.size()),
                                {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"});
    }
    return false;
}

// Digits and single inner dots, with at least one digit other than zero: "6.7" and "11.0" pass,
// while "0.0", ".5" and "1..2" fail.
bool versionNatValide(const std::string& s) {
    if (s.empty() || s.front() == '.' || s.back() == '.' || s.find("..") != std::string::npos) return false;
    bool nonNul = false;
    for (char c : s) {
        if (c != '.' && (c < '0' || c > '9')) return false;
        if (c >= '1' && c <= '9') nonNul = true;
    }
    return nonNul;
}

std::string rognerNat(const std::string& s) {
    const char* blancs = " \t\n\r";
    const auto a = s.find_first_not_of(blancs);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(blancs) - a + 1);
}

// Reports the activity found so far even on failure, so after a refusal actif reflects only the
// entries read before the one that failed.
bool echecNat(std::string* erreur, bool* actif, bool act, const std::string& message) {
    if (actif != nullptr) *actif = act;
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The JSON library keeps signed and unsigned integers as separate kinds, and both are accepted
// here. A number written as 5.0 is a float and is refused.
bool entierNonNegatifRgb(const json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0); }

}  // namespace

// Answers two questions in one pass: the return value tells whether every parameter is supported,
// actif whether at least one departs from neutral. An unknown name is a refusal, not something to
// skip, so a look is never accepted with a setting silently dropped.
bool qualifierParametresRgb(const std::string& texte, bool* actif, std::string* erreur) {
    bool act = false;
    try {
        const json j = json::parse(texte);
        if (!jsonProfondeurAuPlus(j)) return echecNat(erreur, actif, act, "Paramètres internes trop imbriqués");
        // Exactly three keys, each of which is looked up by name, leaves no room for a fourth. A
        // missing key makes at() throw, which ends in the catch below.
        if (!j.is_object() || j.size() != 3 || !j.at("attributs").is_object() || !j.at("courbes").is_object() ||
            !j.at("autres").is_array())
            return echecNat(erreur, actif, act, "Structure des paramètres internes invalide");
        if (!j.at("autres").empty())
            return echecNat(erreur, actif, act, "Look/Parameters contient une structure non prise en charge");
        bool splitsRequis = false;
        for (const auto& [nom, valeur] : j.at("attributs").items()) {
            if (!valeur.is_string()) return echecNat(erreur, actif, act, "Valeur native interne non textuelle");
            const std::string s = valeur.get<std::string>();
            if (nom == "RGBTable") {
                // Only the form is checked, in either letter case. Whether the digest names the
                // table that comes with the look is decided by lireJsonRgbInterne, which has both.
                if (s.size() != 32 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit((unsigned char)c); }))
                    return echecNat(erreur, actif, act, "Look/Parameters/RGBTable invalide");
                continue;
            }
            if (nom == "ConvertToGrayscale") {
                if (s != "False")
                    return echecNat(erreur, actif, act, "Look/Parameters/ConvertToGrayscale actif non pris en charge");
                continue;
            }
            if (nom == "Version" || nom == "ProcessVersion") {
                if (!versionNatValide(s)) return echecNat(erreur, actif, act, "Version interne invalide");
                continue;
            }
            // From here on each attribute must be a number, so an unknown name with a textual
            // value is reported as not numeric before it is reported as unsupported.
            double v = 0;
            if (!nombreNatif(s, v))
                return echecNat(erreur, actif, act, "Look/Parameters/" + nom + " n'est pas un nombre fini");
            // These seven are the settings traduireInterieursRgb can carry over, so they may be
            // non-zero, within -100..100. A non-zero Parametric value also makes the three splits
            // mandatory.
            if (dansListeNat(nom, {"Contrast2012", "Highlights2012", "Saturation", "ParametricShadows",
                                   "ParametricDarks", "ParametricLights", "ParametricHighlights"})) {
                if (std::fabs(v) > 100) return echecNat(erreur, actif, act, "Look/Parameters/" + nom + " hors limites");
                if (v != 0) {
                    act = true;
                    if (nom.rfind("Parametric", 0) == 0) splitsRequis = true;
                }
            } else if (dansListeNat(nom, {"ParametricShadowSplit", "ParametricMidtoneSplit", "ParametricHighlightSplit"})) {
                if (!(v > 0 && v < 100)) return echecNat(erreur, actif, act, "Séparation paramétrique interne invalide");
            } else if (nom == "ColorGradeBlending" && v == 50) {
            } else if ((estReglageCouleurNat(nom) ||
                        dansListeNat(nom, {"Shadows2012", "Whites2012", "Blacks2012", "Clarity2012", "Vibrance",
                                           "SplitToningShadowHue", "SplitToningShadowSaturation",
                                           "SplitToningHighlightHue", "SplitToningHighlightSaturation",
                                           "SplitToningBalance", "ColorGradeMidtoneHue", "ColorGradeMidtoneSat",
                                           "ColorGradeShadowLum", "ColorGradeMidtoneLum", "ColorGradeHighlightLum",
                                           "ColorGradeGlobalHue", "ColorGradeGlobalSat", "ColorGradeGlobalLum"})) &&
                       v == 0) {
            } else {
                return echecNat(erreur, actif, act, "Look/Parameters/" + nom + " actif ou inconnu, non pris en charge");
            }
        }
        const json& at = j.at("attributs");
        const bool unSplit = at.contains("ParametricShadowSplit") || at.contains("ParametricMidtoneSplit") ||
                             at.contains("ParametricHighlightSplit");
        // Splits come all together or not at all. Having one requires the other two, and an active
        // Parametric value requires all three even when none was given.
        if (unSplit || splitsRequis) {
            if (!at.contains("ParametricShadowSplit") || !at.contains("ParametricMidtoneSplit") ||
                !at.contains("ParametricHighlightSplit"))
                return echecNat(erreur, actif, act, "Séparations paramétriques internes incomplètes");
            double s = 0, m = 0, h = 0;
            // The results of these conversions need no check, because the loop above has already
            // refused any split that is not a number strictly between 0 and 100.
            nombreNatif(at.at("ParametricShadowSplit").get<std::string>(), s);
            nombreNatif(at.at("ParametricMidtoneSplit").get<std::string>(), m);
            nombreNatif(at.at("ParametricHighlightSplit").get<std::string>(), h);
            // Strict order: 25, 50, 75 passes, and 50, 50, 75 fails.
            if (!(0 < s && s < m && m < h))
                return echecNat(erreur, actif, act, "Séparations paramétriques internes non ordonnées");
        }
        for (const auto& [nom, valeur] : j.at("courbes").items()) {
            if (!dansListeNat(nom, {"ToneCurvePV2012", "ToneCurvePV2012Red", "ToneCurvePV2012Green",
                                    "ToneCurvePV2012Blue"}) ||
                !valeur.is_array() || valeur.size() < 2 || valeur.size() > 4096)
                return echecNat(erreur, actif, act, "Courbe interne invalide");
            // Each point is a text such as "64, 70", with both values in 0..255 and x strictly
            // increasing. The first point is exempt from the order test, since precedent starts at
            // 0 and a curve may well begin there.
            double precedent = 0, premier = 0, dernier = 0;
            bool debut = true;
            for (const json& point : valeur) {
                if (!point.is_string()) return echecNat(erreur, actif, act, "Point de courbe interne invalide");
                const std::string s = point.get<std::string>();
                const auto virgule = s.find(',');
                double x = 0, y = 0;
                if (virgule == std::string::npos || !nombreNatif(rognerNat(s.substr(0, virgule)), x) ||
                    !nombreNatif(rognerNat(s.substr(virgule + 1)), y) || x < 0 || x > 255 || y < 0 || y > 255 ||
                    (!debut && !(x > precedent)))
                    return echecNat(erreur, actif, act, "Point de courbe interne hors limites");
                if (debut) premier = x;
                debut = false;
                precedent = dernier = x;
                if (y != x) act = true;
            }
            // A curve is neutral only if it lies on the diagonal and spans the whole range. Points
            // "10, 10" and "255, 255" are on the diagonal but start at 10, so they make the look
            // active.
            if (premier != 0 || dernier != 255) act = true;
        }
    } catch (const std::exception&) {
        // Malformed JSON and missing keys arrive here as exceptions, which keeps the function from
        // throwing on bad input.
        return echecNat(erreur, actif, act, "Paramètres internes illisibles");
    }
    if (actif != nullptr) *actif = act;
    if (erreur != nullptr) erreur->clear();
    return true;
}

// Turns native parameters into develop settings. Qualification runs first, so the conversions
// below can ignore their results. Attributes accepted only at a neutral value, such as "Vibrance"
// at "0", have no entry in the table and leave the default untouched.
bool traduireInterieursRgb(const std::string& texte, DevelopParams* params, std::string* erreur) {
    std::string message;
    if (!qualifierParametresRgb(texte, nullptr, &message)) {
        if (erreur != nullptr) *erreur = message;
        return false;
    }
    // Filled locally and moved out at the end, so a failure leaves the caller's params as they
    // were. An absent attribute or curve keeps the default of DevelopParams.
    DevelopParams r;
    try {
        const json j = json::parse(texte);
        const json& at = j.at("attributs");
        if (at.is_object()) {
            const std::pair<const char*, double*> table[] = {
                {"Contrast2012", &r.contrast},
                {"Highlights2012", &r.highlights},
                {"Saturation", &r.saturation},
                {"ParametricShadows", &r.parametricCurve.shadows},
                {"ParametricDarks", &r.parametricCurve.darks},
                {"ParametricLights", &r.parametricCurve.lights},
                {"ParametricHighlights", &r.parametricCurve.highlights},
                {"ParametricShadowSplit", &r.parametricCurve.shadowSplit},
                {"ParametricMidtoneSplit", &r.parametricCurve.midtoneSplit},
                {"ParametricHighlightSplit", &r.parametricCurve.highlightSplit},
            };
            for (const auto& [cle, champ] : table)
                if (at.contains(cle)) nombreNatif(at.at(cle).get<std::string>(), *champ);
        }
        const json& courbes = j.at("courbes");
        if (courbes.is_object()) {
            const std::pair<const char*, std::vector<CurvePoint>*> noms[] = {
                {"ToneCurvePV2012", &r.master},
                {"ToneCurvePV2012Red", &r.red},
                {"ToneCurvePV2012Green", &r.green},
                {"ToneCurvePV2012Blue", &r.blue},
            };
            for (const auto& [cle, courbe] : noms) {
                if (!courbes.contains(cle)) continue;
                // A curve that is present replaces the default points; without this its points
                // would be appended to them.
                courbe->clear();
                for (const json& point : courbes.at(cle)) {
                    const std::string s = point.get<std::string>();
                    const auto virgule = s.find(',');
                    CurvePoint p;
                    if (virgule == std::string::npos) {
                        const std::string t = rognerNat(s);
                        nombreNatif(t, p.x);
                        nombreNatif(t, p.y);
                    } else {
                        nombreNatif(rognerNat(s.substr(0, virgule)), p.x);
                        nombreNatif(rognerNat(s.substr(virgule + 1)), p.y);
                    }
                    courbe->push_back(p);
                }
            }
        }
    } catch (const std::exception&) {
        if (erreur != nullptr) *erreur = "Paramètres internes RGB illisibles après qualification";
        return false;
    }
    if (params != nullptr) *params = std::move(r);
    return true;
}

// Builds the one text a look may have: the store hashes it to get the id, and the reader compares
// its input with it byte for byte. Changing a key, a number format or the order therefore changes
// ids and makes texts already stored unreadable.
std::string ecrireJsonRgb(const ProfilLookDonnees& d) {
    const TableRgb3D& t = d.tableRgb;
    // Only 32-division tables are ever read back: a smaller one is refused
    // here too, so no look gets an id it can never be loaded under.
    if (d.typeTable != 1 || !t.utilisable(true) || !verifierEmpreintesRgb(t, nullptr)) return {};
    // An Adobe RGB table can be written only with the operator recipe; the reader enforces the
    // same pairing.
    if (t.contrat(true) == 2 && d.recette != "rgb-operator-v1") return {};
    const bool avecReglages = d.recette == kRecetteRgbReglages;
    // Refuses when the two flags are equal: either the recipe needs settings and the text is
    // empty, or settings are present under a recipe that has no place for them.
    if (d.reglagesCaches.empty() == avecReglages) return {};
    try {
        // The library's default object sorts its keys, so the dumped text does not depend on the
        // order of the assignments below.
        json o = json::object();
        const json natifs = json::parse(d.parametresNatifs);
        if (!natifs.is_object() || !jsonProfondeurAuPlus(natifs)) return {};
        o["format"] = "ardelune-profil-look";
        o["parametresNatifs"] = natifs;
        o["recette"] = d.recette;
        if (avecReglages) {
            const json caches = json::parse(d.reglagesCaches);
            if (!caches.is_object() || !jsonProfondeurAuPlus(caches)) return {};
            o["reglages"] = caches;
        }
        // When the source did not state supportsAmount, false is written whatever
        // intensiteReglable holds, so records differing only in that ignored value share one text
        // and one id.
        o["supportsAmount"] = d.supportsAmountPresent ? d.intensiteReglable : false;
        o["supportsAmountPresent"] = d.supportsAmountPresent;
        json table = json::object();
        table["adobeDigest"] = t.adobeDigest;
        table["canonicalSha256"] = t.canonicalSha256;
        table["divisions"] = t.divisions;
        table["flags"] = t.flags;
        table["gamma"] = t.gamma;
        table["gamut"] = t.gamut;
        table["primaires"] = t.primaires;
        table["maxAmount"] = t.maxAmount;
        table["minAmount"] = t.minAmount;
        // The 98,304 samples are written by hand: the same text as the
        // library's, without building as many JSON values.
        table["samples"] = kJetonEchantillons;
        o["table"] = std::move(table);
        o["type"] = "rgb3d";
        o["version"] = 2;
        const std::string cadre = o.dump();
        const std::string jeton = std::string("\"samples\":\"") + kJetonEchantillons + "\"";
        // Searched from the end because the native parameters come earlier and could hold the same
        // key and token. In sorted order only "type" and "version" follow the table.
        const std::size_t pos = cadre.rfind(jeton);
        if (pos == std::string::npos) return {};
        // One pass into a buffer sized for the worst case (five digits and a
        // comma per sample): the text is the id's input, so it is built often.
        static constexpr std::string_view ouverture = "\"samples\":[";
        const std::size_t fin = pos + jeton.size();
        std::string texte;
        // The 98,304 samples reserve 589,824 characters at six each, and the extra one is for the
        // closing bracket. The pointer writes below have no other bound, so this sum must cover
        // every character they produce.
        texte.resize(cadre.size() - jeton.size() + ouverture.size() + t.samples.size() * 6 + 1);
        char* p = std::copy_n(cadre.data(), pos, texte.data());
        p = std::copy(ouverture.begin(), ouverture.end(), p);
        for (std::size_t i = 0; i < t.samples.size(); ++i) {
            if (i != 0) *p++ = ',';
            // Five characters always suffice, as the largest 16-bit value is 65535, so the error
            // code of to_chars is not examined.
            p = std::to_chars(p, p + 5, unsigned(t.samples[i])).ptr;
        }
        *p++ = ']';
        p = std::copy(cadre.begin() + std::ptrdiff_t(fin), cadre.end(), p);
        // Cuts the unused tail. Left in place, its null characters would enter the hash and the
        // stored file.
        texte.resize(std::size_t(p - texte.data()));
        return texte;
    } catch (const std::exception&) {
        // Reached when a stored text does not parse, or when a string is not valid UTF-8 and dump
        // throws. Callers see the same empty text as for a refused table.
        return {};
    }
}

namespace {

// The samples array of a look text, when it holds plain integers only (as
// every canonical text does): the text with the array replaced by a token
// string, and the values. False sends the reader through the JSON library.
bool extraireEchantillonsRgb(const std::string& texte, std::string& allege, std::vector<uint32_t>& valeurs) {
    static constexpr std::string_view cle = "\"samples\":[";
    // The last occurrence is the table's array in a canonical text. In another key order it may
    // belong to something else, which the reader detects by looking for the token in the table.
    const std::size_t pos = texte.rfind(cle);
    if (pos == std::string::npos) return false;
    std::size_t i = pos + cle.size();
    valeurs.clear();
    valeurs.reserve(kEchantillonsRgb);
    while (true) {
        const std::size_t debut = i;
        // At most ten digits are read, so the sum stays far below the 64-bit limit. An eleventh
        // digit is neither a comma nor a bracket and sends the text to the library.
        uint64_t v = 0;
        while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9' && i - debut < 10) v = v * 10 + (texte[i++] - '0');
        // No digit at all, as in an empty array or before a space, and a leading zero as in "007"
        // both leave the fast path; a lone "0" is fine.
        if (i == debut || (texte[debut] == '0' && i - debut > 1) || i >= texte.size()) return false;
        // Capped rather than cut to 32 bits: 4294967301 would otherwise wrap to 5 and pass for a
        // valid sample. The cap stays above 65535, so the reader refuses it.
        valeurs.push_back(uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)));
        if (texte[i] == ']') break;
        if (texte[i] != ',') return false;
        ++i;
    }
    allege.assign(texte, 0, pos);
    allege += "\"samples\":\"";
    allege += kJetonEchantillons;
    allege += '"';
    // i stands on the closing bracket, so the copy resumes right after it and the rest of the text
    // is unchanged.
    allege.append(texte, i + 1, std::string::npos);
    return true;
}

bool lireJsonRgbInterne(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur, bool rapide);

}  // namespace

bool lireJsonRgb(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur) {
    return lireJsonRgbInterne(texte, donnees, erreur, true);
}

namespace {

// Checks run from the outer form to the table, its digests and the native parameters, and end with
// the comparison against the canonical text. With rapide set, the samples skip the JSON library;
// this saves time but relaxes no check.
bool lireJsonRgbInterne(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur, bool rapide) {
    const auto echec = [&](const std::string& m) {
        if (erreur != nullptr) *erreur = m;
        return false;
    };
    if (texte.size() > kTailleMaxProfilRgb) return echec("Profil RGB trop grand");
    ProfilLookDonnees r;
    std::string allege;
    std::vector<uint32_t> rapides;
    rapide = rapide && texte.size() <= kTailleMaxProfilRgb && extraireEchantillonsRgb(texte, allege, rapides);
    try {
        const json j = json::parse(rapide ? allege : texte);
        // The native settings are dumped and compared below: recursive.
        if (!jsonProfondeurAuPlus(j)) return echec("Profil RGB trop imbriqué");
        if (!j.is_object() || j.at("format") != "ardelune-profil-look" || j.at("version") != 2 ||
            j.at("type") != "rgb3d")
            return echec("Format RGB v2 invalide");
        const bool avecReglages = j.contains("reglages");
        // Eight keys, or nine with "reglages". Since each of them is also read by name, an unknown
        // key cannot go unnoticed.
        if (j.size() != (avecReglages ? 9u : 8u)) return echec("Format RGB v2 invalide");
        r.typeTable = 1;
        r.intensiteReglable = false;
        r.recette = j.at("recette").get<std::string>();
        r.supportsAmountPresent = j.at("supportsAmountPresent").get<bool>();
        r.intensiteReglable = j.at("supportsAmount").get<bool>();
        if (!dansListeNat(r.recette, {"rgb-transport-v1", "rgb-operator-v1", kRecetteRgbReglages,
                                      "rgb-experimental-internal-first-v1"}))
            return echec("Recette RGB inconnue");
        if (avecReglages != (r.recette == kRecetteRgbReglages))
            return echec("Réglages cachés RGB hors de leur recette");
        r.parametresNatifs = j.at("parametresNatifs").dump();
        if (avecReglages) {
            const json& reg = j.at("reglages");
            if (!reg.is_object()) return echec("Réglages cachés RGB illisibles");
            r.reglagesCaches = reg.dump();
            if (!fromJson(r.reglagesCaches, &r.reglages, nullptr)) return echec("Réglages cachés RGB illisibles");
        }
        const json& t = j.at("table");
        // The ten keys are all read by name below, so the count excludes any other.
        if (!t.is_object() || t.size() != 10) return echec("Définition RGB v2 incomplète");
        for (const char* cle : {"divisions", "primaires", "gamma", "gamut", "flags"})
            if (!entierNonNegatifRgb(t.at(cle))) return echec("Caractéristique RGB non entière");
        TableRgb3D& tr = r.tableRgb;
        // Values past 32 bits are refused by the contract, never wrapped.
        const auto u32 = [](const json& v) { return uint32_t(std::min<uint64_t>(v.get<uint64_t>(), 0xFFFFFFFFu)); };
        tr.divisions = u32(t.at("divisions"));
        tr.primaires = u32(t.at("primaires"));
        tr.gamma = u32(t.at("gamma"));
        tr.gamut = u32(t.at("gamut"));
        tr.flags = u32(t.at("flags"));
        if (!t.at("minAmount").is_number() || !t.at("maxAmount").is_number()) return echec("JSON RGB v2 illisible");
        tr.minAmount = t.at("minAmount").get<double>();
        tr.maxAmount = t.at("maxAmount").get<double>();
        tr.adobeDigest = t.at("adobeDigest").get<std::string>();
        tr.canonicalSha256 = t.at("canonicalSha256").get<std::string>();
        const json& s = t.at("samples");
        // The array taken out was not the table's, so the parsed text is no longer faithful. The
        // original is read again with rapide false, which also ends the recursion after one step.
        if (rapide && !(s.is_string() && s.get<std::string>() == kJetonEchantillons))
            return lireJsonRgbInterne(texte, donnees, erreur, false);  // the token is not the table's
        if (rapide) {
            // The extraction accepts any number of values, so the count is checked here before the
            // loop indexes them.
            if (rapides.size() != kEchantillonsRgb) return echec("Taille des échantillons RGB invalide");
            tr.samples.resize(kEchantillonsRgb);
            for (std::size_t i = 0; i < kEchantillonsRgb; ++i) {
                if (rapides[i] >= 65536) return echec("Échantillon RGB hors limites");
                tr.samples[i] = uint16_t(rapides[i]);
            }
        } else {
            if (!s.is_array() || s.size() != kEchantillonsRgb) return echec("Taille des échantillons RGB invalide");
            tr.samples.resize(kEchantillonsRgb);
            for (std::size_t i = 0; i < kEchantillonsRgb; ++i) {
                const json& e = s[i];
                if (!entierNonNegatifRgb(e) || e.get<uint64_t>() >= 65536) return echec("Échantillon RGB hors limites");
                tr.samples[i] = uint16_t(e.get<uint64_t>());
            }
        }
        // A table that is refused although its contract is non-zero is an Adobe RGB one while the
        // lock is closed, and it gets the specific reason; contract 0 gets the general message.
        if (!tr.utilisable(false)) {
            if (tr.contrat(false) != 0) return echec(motifRefusContratRgb(tr, false));
            return echec("Caractéristiques RGB v2 non prises en charge");
        }
        if (tr.contrat(false) == 2 && r.recette != "rgb-operator-v1")
            return echec("Composition interne avec table Adobe RGB non qualifiée");
        std::string m;
        if (!verifierEmpreintesRgb(tr, &m)) return echec(m);
        const json& natifs = j.at("parametresNatifs");
        // The native reference is optional, but when present it must name this table. It may be in
        // uppercase while adobeDigest is lowercase, hence the conversion before the comparison.
        if (natifs.is_object() && natifs.contains("attributs") && natifs.at("attributs").is_object() &&
            natifs.at("attributs").contains("RGBTable")) {
            std::string ref = natifs.at("attributs").at("RGBTable").get<std::string>();
            for (char& c : ref)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (ref != tr.adobeDigest) return echec("Référence RGBTable native différente de la ressource");
        }
        // This recipe stands for the table alone, so native parameters that are unsupported or
        // active contradict it and refuse the look.
        if (r.recette == "rgb-operator-v1") {
            bool actif = false;
            if (!qualifierParametresRgb(r.parametresNatifs, &actif, nullptr) || actif)
                return echec("Recette opérateur seule avec paramètres internes actifs");
        }
        if (avecReglages) {
            DevelopParams traduits;
            // Both sides go through toJson, so the stored settings must equal, in that form, what
            // the native parameters translate to today. A change in traduireInterieursRgb can
            // therefore invalidate existing looks.
            if (!traduireInterieursRgb(r.parametresNatifs, &traduits, nullptr) || toJson(traduits) != toJson(r.reglages))
                return echec("Réglages cachés RGB différents des paramètres natifs");
        }
        // Writing the record again and comparing it with the input refuses extra spaces, another
        // key order, duplicate keys and other spellings of a number. This gives each look one
        // text, hence one id. A record the writer refuses yields "" and fails here too.
        if (ecrireJsonRgb(r) != texte) return echec("JSON RGB v2 non canonique");
    } catch (const std::exception&) {
        return echec("JSON RGB v2 illisible");
    }
    // The caller's record is touched only after every check has passed. A null donnees turns the
    // call into a pure validation, which publier uses.
    if (donnees != nullptr) *donnees = std::move(r);
    return true;
}

}  // namespace

}  // namespace vantorel::engine::looks

/*
 * Scans XMP text for attributes, elements and list items by plain substring search, without
 * building a document, and converts or checks what it finds. Callers first ask which prefix the
 * packet binds to a namespace, then pass that prefix to the scans. Shared walkers hand raw slices
 * of the input to callbacks, so entities are decoded only after the delimiters have been found.
 * Conversion is lenient and puts 0 for a number it cannot read, while validation is strict and
 * fails on the first bad value. Only a rule table, built on first use, outlives a call.
 */
#include "presets/xmp_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "presets/c_numbers.h"
#include "presets/camera_raw_tables.h"

namespace vantorel::presets {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// The "C" locale's isspace, whatever the user's locale.
bool xmpBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ASCII only. Any other byte ends the key, so in "crs:Tone.x" the key stops at "." and the
// attribute is passed over, since neither a blank nor "=" follows.
bool xmpCaractereCle(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Expects a code point already checked by the caller; surrogates and values past U+10FFFF are not
// refused here. U+00E9 takes the two-byte branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six
// bits are 0x29, giving 0xA9.
void xmpAjouterUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Code point of a character reference name ("#65", "#x41"), read like strtol
// (reading stops at the first byte that is not a digit of the base); 0 when
// none.
long xmpCodeReference(std::string_view nom) {
    // nom starts with "#", so the base marker is its second byte. The name must not be empty,
    // because substr(1) would then throw.
    const bool hexa = nom.size() >= 2 && (nom[1] == 'x' || nom[1] == 'X');
    const std::string_view chiffres = nom.substr(hexa ? 2 : 1);
    char tampon[16];  // the name is at most 11 bytes
    // The bound keeps the copy and its NUL inside the buffer whatever the length of the name.
    const std::size_t n = std::min(chiffres.size(), sizeof tampon - 1);
    std::memcpy(tampon, chiffres.data(), n);
    tampon[n] = '\0';
    // "#65" and "#x41" both give 65. Without digits strtol returns 0, which the caller refuses as
    // a character.
    return std::strtol(tampon, nullptr, hexa ? 16 : 10);
}

// Calls visiter(key, raw value) for each attribute prefix:KEY="VALUE" of the
// text, in order.
void xmpParcourirAttributs(std::string_view xmp, std::string_view prefixe,
                           const std::function<void(std::string_view, std::string_view)>& visiter) {
    std::string motif(prefixe);
    motif += ':';
    std::size_t pos = 0;
    for (;;) {
        const std::size_t p = xmp.find(motif, pos);
        if (p == kNpos) return;
        // Set before any test, so that each continue below resumes just after this prefix and the
        // loop always moves forward.
        pos = p + motif.size();
        // Only a prefix at the very start or after a blank opens an attribute. This leaves out the
        // tags "<crs:Name>" and "</crs:Name>" as well as a longer prefix that merely ends in the
        // same letters.
        if (p > 0 && !xmpBlanc(xmp[p - 1])) continue;
        std::size_t j = p + motif.size();
        const std::size_t debutCle = j;
        while (j < xmp.size() && xmpCaractereCle(xmp[j])) ++j;
        if (j == debutCle) continue;
        const std::string_view cle = xmp.substr(debutCle, j - debutCle);
        while (j < xmp.size() && xmpBlanc(xmp[j])) ++j;
        if (j >= xmp.size() || xmp[j] != '=') continue;
        ++j;
        while (j < xmp.size() && xmpBlanc(xmp[j])) ++j;
        if (j >= xmp.size() || (xmp[j] != '"' && xmp[j] != '\'')) continue;
        // The value ends at the same quote that opened it, so the other kind may appear inside.
        const std::size_t fermeture = xmp.find(xmp[j], j + 1);
        // With no closing quote the extent of the value is unknown, and the walk ends instead of
        // reading on into other markup.
        if (fermeture == kNpos) return;
        visiter(cle, xmp.substr(j + 1, fermeture - j - 1));
        // Resuming after the closing quote keeps text inside a value, such as "see crs:Tint='5'",
        // from being read as an attribute of its own.
        pos = fermeture + 1;
    }
}

// Items "<rdf:li" + (">" or blank) ... ">" ... "</rdf:li>" of a content, in
// order; visiter receives each item's text. Stops at the first incomplete
// item.
void xmpParcourirItems(std::string_view contenu, std::string_view prefixeRdf,
                       const std::function<void(std::string_view)>& visiter) {
    const std::string ouverture = "<" + std::string(prefixeRdf) + ":li";
    const std::string fermeture = "</" + std::string(prefixeRdf) + ":li>";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t p = contenu.find(ouverture, pos);
        if (p == kNpos) return;
        const std::size_t apres = p + ouverture.size();
        if (apres >= contenu.size()) return;
        // The name must end here: "<rdf:link>" is not an item, and neither is the empty
        // "<rdf:li/>".
        if (contenu[apres] != '>' && !xmpBlanc(contenu[apres])) {
            pos = p + 1;
            continue;
        }
        // Attributes of the item, such as a language, are skipped by going straight to the end of
        // its opening tag.
        const std::size_t chevron = contenu.find('>', apres);
        if (chevron == kNpos) return;
        const std::size_t fin = contenu.find(fermeture, chevron + 1);
        if (fin == kNpos) return;
        visiter(contenu.substr(chevron + 1, fin - chevron - 1));
        pos = fin + fermeture.size();
    }
}

// Most useful for plain values, which then skip the decoder; the result is an owned copy in both
// cases.
std::string xmpDecoderSiBesoin(std::string_view brut) {
    if (brut.find('&') == kNpos) return std::string(brut);
    return decoderEntitesXml(brut);
}

// What the validator knows of a key.
enum class GenreCleXmp { Booleen, BooleenStrict, Nombre };
// Remembered numbers the cross checks read.
enum MemoireXmp { kMemOmbres, kMemTonsMoyens, kMemHautes, kMemGauche, kMemDroite, kMemHaut, kMemBas, kMemAucune };

// minimum and maximum are inclusive and read only for Nombre. memoire indexes arrays of kMemAucune
// entries, so that enumerator must stay last and must never be used as an index itself.
struct RegleCleXmp {
    GenreCleXmp genre;
    double minimum;
    double maximum;
    MemoireXmp memoire;
};

// A narrower or wider range that replaces the default one a key received from its setting table.
struct PlageXmp {
    std::string_view cle;
    double minimum;
    double maximum;
};

// Each key here must also be registered by one of the tables read in xmpReglesCles, whose at()
// throws for an unknown key.
constexpr PlageXmp kPlagesXmp[] = {
    {"Exposure2012", -5, 5},
    {"Temperature", 1500, 50000},
    {"Tint", -150, 150},
    {"ProcessVersion", 1, 100},
    {"Sharpness", 0, 150},
    {"SharpenRadius", 0.5, 3},
    {"SharpenDetail", 0, 100},
    {"SharpenEdgeMasking", 0, 100},
    {"LuminanceSmoothing", 0, 100},
    {"ColorNoiseReduction", 0, 100},
    {"GrainAmount", 0, 100},
    {"GrainSize", 0, 100},
    {"GrainFrequency", 0, 100},
    {"PostCropVignetteMidpoint", 0, 100},
    {"PostCropVignetteFeather", 0, 100},
    {"PostCropVignetteHighlightContrast", 0, 100},
    {"ParametricShadowSplit", 0, 100},
    {"ParametricMidtoneSplit", 0, 100},
    {"ParametricHighlightSplit", 0, 100},
    {"SplitToningShadowHue", 0, 360},
    {"SplitToningHighlightHue", 0, 360},
    {"ColorGradeMidtoneHue", 0, 360},
    {"ColorGradeGlobalHue", 0, 360},
    {"SplitToningShadowSaturation", 0, 100},
    {"SplitToningHighlightSaturation", 0, 100},
    {"ColorGradeMidtoneSat", 0, 100},
    {"ColorGradeGlobalSat", 0, 100},
    {"ColorGradeBlending", 0, 100},
    {"CropLeft", 0, 1},
    {"CropTop", 0, 1},
    {"CropRight", 0, 1},
    {"CropBottom", 0, 1},
    {"CropAngle", -45, 45},
    {"LensProfileDistortionScale", 0, 200},
    {"LensProfileVignettingScale", 0, 200},
    {"DefringePurpleAmount", 0, 20},
    {"DefringeGreenAmount", 0, 20},
};
// Stops the build when a row is added or removed without this count being updated.
static_assert(std::size(kPlagesXmp) == 37);

constexpr std::string_view kBooleensXmp[] = {
    "ConvertToGrayscale", "HasCrop", "AutoLateralCA", "LensProfileEnable", "EnableToneCurve",
    "EnableColorAdjustments", "EnableSplitToning", "EnableGrayscaleMix", "EnableDetail", "EnableEffects",
    "EnableCalibration", "EnableLensCorrections", "EnableTransform", "EnableRetouch", "EnableRedEye"};
static_assert(std::size(kBooleensXmp) == 15);

// The validator's key classes, made once from the setting tables; the
// colour-suffixed keys are recognised apart.
const std::unordered_map<std::string_view, RegleCleXmp>& xmpReglesCles() {
    // Built once, even with several threads calling, and only read afterwards. The keys are views,
    // so the tables and literals they come from must have static storage.
    static const std::unordered_map<std::string_view, RegleCleXmp> regles = [] {
        std::unordered_map<std::string_view, RegleCleXmp> r;
        // ConvertToGrayscale accepts only the words for true and false; the other switches accept
        // "0" and "1" as well.
        for (std::string_view b : kBooleensXmp)
            r[b] = {b == "ConvertToGrayscale" ? GenreCleXmp::BooleenStrict : GenreCleXmp::Booleen, 0, 0, kMemAucune};
        // The first registration of a key wins. Booleans go in first and so stay booleans when a
        // table below names them again, and a scalar setting keeps its bound of 100 rather than
        // the million of a later table.
        const auto nombre = [&r](std::string_view cle, double borne) {
            if (!r.contains(cle)) r[cle] = {GenreCleXmp::Nombre, -borne, borne, kMemAucune};
        };
        for (const ReglageScalaire& s : kReglagesScalaires) nombre(s.cle, 100);
        for (const CleSansEquivalent& s : kClesSansEquivalent) nombre(s.cle, 1000000);
        for (std::string_view c : kClesAncienProcessus) nombre(c, 1000000);
        // WhiteBalance is left out of this loop because it holds a word, such as "As Shot", and
        // not a number.
        for (std::string_view c : kClesSpeciales)
            if (c != "WhiteBalance") nombre(c, 100);  // booleans are already in
        // Runs after all registrations, since it changes existing rules: a key registered with
        // -100 to 100, such as Sharpness, ends up with 0 to 150.
        for (const PlageXmp& p : kPlagesXmp) {
            RegleCleXmp& regle = r.at(p.cle);
            regle.minimum = p.minimum;
            regle.maximum = p.maximum;
        }
        // These seven values are remembered during the scan because their checks compare one key
        // with another, whatever the order in which they appear.
        r.at("ParametricShadowSplit").memoire = kMemOmbres;
        r.at("ParametricMidtoneSplit").memoire = kMemTonsMoyens;
        r.at("ParametricHighlightSplit").memoire = kMemHautes;
        r.at("CropLeft").memoire = kMemGauche;
        r.at("CropRight").memoire = kMemDroite;
        r.at("CropTop").memoire = kMemHaut;
        r.at("CropBottom").memoire = kMemBas;
        return r;
    }();
    return regles;
}

// Always returns false, so a caller can set the message and fail in one return statement. A null
// erreur is accepted.
bool xmpEchecValidation(std::string* erreur, std::string_view sujet) {
    if (erreur) {
        *erreur = "Valeur numérique Lightroom invalide\u00A0: ";
        *erreur += sujet;
    }
    return false;
}

// The points of one tone curve, checked strictly.
bool xmpCourbeValide(std::string_view contenu, std::string_view rdf) {
    // A first pass counts the items, so a curve with fewer than 2 or more than 4096 points is
    // refused before any number is read.
    std::size_t points = 0;
    xmpParcourirItems(contenu, rdf, [&points](std::string_view) { ++points; });
    if (points < 2 || points > 4096) return false;
    const std::string ouverture = "<" + std::string(rdf) + ":li";
    const std::string fermeture = "</" + std::string(rdf) + ":li>";
    std::size_t pos = 0;
    double precedent = 0;
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t p = contenu.find(ouverture, pos);
        if (p == kNpos) return false;
        const std::size_t chevron = contenu.find('>', p + ouverture.size());
        if (chevron == kNpos) return false;
        const std::size_t fin = contenu.find(fermeture, chevron + 1);
        if (fin == kNpos) return false;
        const std::string_view item = contenu.substr(chevron + 1, fin - chevron - 1);
        // Each search starts after the previous item's closing tag, so the items are checked in
        // text order.
        pos = fin + fermeture.size();
        const std::size_t virgule = item.find(',');
        if (virgule == kNpos) return false;
        // Copies are needed because lireNombreRogne trims its argument in place. For "128, 140"
        // they hold "128" and " 140", and the second is trimmed to "140".
        std::string tx(item.substr(0, virgule)), ty(item.substr(virgule + 1));
        double x = 0, y = 0;
        if (!lireNombreRogne(tx, &x) || !lireNombreRogne(ty, &y)) return false;
        if (x < 0 || x > 255 || y < 0 || y > 255) return false;
        // x must rise strictly: 0, 128, 255 passes, while 0, 128, 128 fails at the third point. y
        // may go either way within 0 to 255.
        if (i > 0 && !(x > precedent)) return false;
        precedent = x;
    }
    return true;
}

// "<crs:KEY" directly followed by a blank, "/" or ">": an element that is
// there but cannot be read.
bool xmpElementPresent(std::string_view xmp, std::string_view prefixe, std::string_view cle) {
    // The byte after the key is tested because one key can begin another:
    // "<crs:ToneCurvePV2012Red>" must not count as ToneCurvePV2012.
    const std::string motif = "<" + std::string(prefixe) + ":" + std::string(cle);
    for (std::size_t pos = 0;;) {
        const std::size_t p = xmp.find(motif, pos);
        if (p == kNpos) return false;
        const std::size_t apres = p + motif.size();
        if (apres < xmp.size() && (xmpBlanc(xmp[apres]) || xmp[apres] == '/' || xmp[apres] == '>')) return true;
        pos = p + 1;
    }
}

}  // namespace

// Trims texte in place, even when the reading then fails, and returns false for a blank text or a
// null out. Unlike lireNombreSouple, it reports a bad number to the caller instead of giving 0.
bool lireNombreRogne(std::string& texte, double* out) {
    const auto rogne = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t debut = 0, fin = texte.size();
    while (debut < fin && rogne(texte[debut])) ++debut;
    while (fin > debut && rogne(texte[fin - 1])) --fin;
    texte = texte.substr(debut, fin - debut);
    if (!out || texte.empty()) return false;
    return lireNombreStrict(texte.data(), texte.size(), *out);
}

// Decodes the five named entities and numeric references in a single pass, so "&amp;lt;" becomes
// "&lt;" and is not decoded again. Anything it does not recognise stays as written.
std::string decoderEntitesXml(std::string_view texte) {
    std::string out;
    // Enough for any input, as a reference is never shorter than the bytes it stands for: "&#9;"
    // takes four bytes and gives one.
    out.reserve(texte.size());
    const std::size_t n = texte.size();
    for (std::size_t i = 0; i < n;) {
        const char c = texte[i];
        if (c != '&') {
            // Copy the run up to the next "&" at once.
            const void* amp = std::memchr(texte.data() + i, '&', n - i);
            const std::size_t fin = amp ? std::size_t(static_cast<const char*>(amp) - texte.data()) : n;
            out.append(texte.data() + i, fin - i);
            i = fin;
            continue;
        }
        // The ";" must lie at most 12 bytes after the "&" (a name of 11 bytes).
        const std::size_t borne = std::min(n, i + 13);
        // For an "&" at the very end the length is 0 and nothing is found, so no byte past the
        // text is read.
        const void* pv = std::memchr(texte.data() + i + 1, ';', borne - (i + 1));
        if (!pv) {
            // Only the "&" is written, and reading goes on at the next byte, so a complete
            // reference a little further on is still decoded.
            out += '&';
            ++i;
            continue;
        }
        const std::size_t pointVirgule = std::size_t(static_cast<const char*>(pv) - texte.data());
        const std::string_view nom = texte.substr(i + 1, pointVirgule - i - 1);
        const char* remplacement = nullptr;
        if (nom == "quot") remplacement = "\"";
        else if (nom == "apos") remplacement = "'";
        else if (nom == "amp") remplacement = "&";
        else if (nom == "lt") remplacement = "<";
        else if (nom == "gt") remplacement = ">";
        if (remplacement) {
            out += remplacement;
            i = pointVirgule + 1;
            continue;
        }
        // "&#x41;" is consumed whole and gives "A". "&#0;" fails the range test and falls through
        // to the literal copy below.
        if (!nom.empty() && nom[0] == '#') {
            const long cp = xmpCodeReference(nom);
            // Surrogates and values past U+10FFFF are no characters: their
            // bytes would not be UTF-8.
            if (cp >= 1 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                xmpAjouterUtf8(out, static_cast<unsigned long>(cp));
                i = pointVirgule + 1;
                continue;
            }
        }
        // Reached by an unknown name such as "&nbsp;": the "&" is kept and the remaining bytes are
        // copied as ordinary text.
        out += '&';
        ++i;
    }
    return out;
}

// Appends to out without clearing it. The apostrophe is not escaped, so the result fits element
// text and values in double quotes.
void ajouterEchappeXml(std::string& out, std::string_view texte) {
    // Start of the run not yet copied. For "a<b", the "<" at 1 flushes "a", adds "&lt;" and moves
    // debut to 2; the last append then writes "b".
    std::size_t debut = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char* entite = nullptr;
        switch (texte[i]) {
            case '"': entite = "&quot;"; break;
            case '&': entite = "&amp;"; break;
            case '<': entite = "&lt;"; break;
            case '>': entite = "&gt;"; break;
            // This continue belongs to the for loop: an ordinary byte just lengthens the current
            // run.
            default: continue;
        }
        out.append(texte.data() + debut, i - debut);
        out += entite;
        debut = i + 1;
    }
    out.append(texte.data() + debut, texte.size() - debut);
}

std::string echapperXml(std::string_view texte) {
    std::string out;
    out.reserve(texte.size());
    ajouterEchappeXml(out, texte);
    return out;
}

// Returns the prefix of the first declaration whose value equals uri byte for byte:
// xmlns:crs="URI" gives "crs". Where a declaration stands in the document plays no part, and
// defaut is returned when none matches.
std::string prefixeEspaceDeNoms(std::string_view xmp, std::string_view uri, std::string_view defaut) {
    // Occurrences that share one "=" share its value: each "=", value and
    // closing quote is searched once, which keeps the scan linear.
    constexpr std::string_view kMotif = "xmlns:";
    std::size_t pos = 0;
    bool dejaVu = false;
    std::size_t egal = 0;         // the "=" of the current declarations
    std::size_t finCandidat = 0;  // end of their candidate, blanks trimmed
    std::size_t q = 0;            // first byte after the "=" and its blanks
    std::size_t fermeture = kNpos;
    for (;;) {
        const std::size_t p = xmp.find(kMotif, pos);
        if (p == kNpos) return std::string(defaut);
        const std::size_t debut = p + kMotif.size();
        pos = debut;
        // The "=" found earlier is still the next one as long as it does not lie before this
        // declaration's name; only past it is a new search needed.
        if (!dejaVu || egal < debut) {
            dejaVu = true;
            egal = xmp.find('=', debut);
            if (egal == kNpos) return std::string(defaut);
            // Blanks before the "=" are not part of the prefix, so "xmlns:crs =" still gives
            // "crs".
            finCandidat = egal;
            while (finCandidat > 0 && xmpBlanc(xmp[finCandidat - 1])) --finCandidat;
            q = egal + 1;
            while (q < xmp.size() && xmpBlanc(xmp[q])) ++q;
            fermeture = q < xmp.size() && (xmp[q] == '"' || xmp[q] == '\'') ? xmp.find(xmp[q], q + 1) : kNpos;
        }
        const std::size_t finPrefixe = std::max(debut, finCandidat);
        // A value without quotes disqualifies this declaration only, and the search goes on.
        if (q >= xmp.size() || (xmp[q] != '"' && xmp[q] != '\'')) continue;
        if (fermeture == kNpos) return std::string(defaut);
        // The second condition refuses an empty prefix, as in "xmlns:=", with which no later
        // search could be built.
        if (xmp.substr(q + 1, fermeture - q - 1) == uri && finPrefixe > debut)
            return std::string(xmp.substr(debut, finPrefixe - debut));
    }
}

// Returns owned, decoded copies in text order with duplicates kept, for callers that need the
// values after the text has changed.
std::vector<PaireAttributXmp> lireAttributsXmp(std::string_view xmp, std::string_view prefixe) {
    std::vector<PaireAttributXmp> paires;
    xmpParcourirAttributs(xmp, prefixe, [&paires](std::string_view cle, std::string_view brut) {
        paires.push_back({std::string(cle), xmpDecoderSiBesoin(brut)});
    });
    return paires;
}

// Same walk as lireAttributsXmp but without a list. The value is a view into xmp or, when it holds
// an "&", into one buffer overwritten by the next such value, so it is valid only during the call
// to visiter.
void parcourirAttributsXmp(std::string_view xmp, std::string_view prefixe,
                           const std::function<void(std::string_view cle, std::string_view valeur)>& visiter) {
    std::string decode;
    xmpParcourirAttributs(xmp, prefixe, [&](std::string_view cle, std::string_view brut) {
        if (brut.find('&') == kNpos) return visiter(cle, brut);
        decode = decoderEntitesXml(brut);
        visiter(cle, decode);
    });
}

// The rest of the key must equal a colour name exactly: with prefix "HueAdjustment", the key
// "HueAdjustmentRed" looks up "Red", while "HueAdjustmentRedder" gives -1.
int indiceCouleurHsl(std::string_view cle, std::string_view prefixe) {
    if (!cle.starts_with(prefixe)) return -1;
    const std::string_view nom = cle.substr(prefixe.size());
    for (std::size_t i = 0; i < kNomsCouleurs.size(); ++i)
        if (kNomsCouleurs[i] == nom) return int(i);
    return -1;
}

// Offsets count from the start of xmp and the end offsets are excluded. For
// "<crs:Name>A</crs:Name>" the content is 10 to 11 and the element 0 to 22. On false, none of the
// outputs is touched.
bool trouverElementXmp(std::string_view xmp, std::string_view prefixe, std::string_view nom,
                       std::size_t& debutContenu, std::size_t& finContenu, std::size_t* debutElement,
                       std::size_t* finElement) {
    const std::string ouverture = "<" + std::string(prefixe) + ":" + std::string(nom);
    for (std::size_t pos = 0;;) {
        const std::size_t p = xmp.find(ouverture, pos);
        if (p == kNpos) return false;
        const std::size_t apres = p + ouverture.size();
        // Without this test a search for "Look" would stop at "<crs:LookTable>". The search
        // resumes one byte further on.
        if (apres >= xmp.size() || (xmp[apres] != '>' && !xmpBlanc(xmp[apres]))) {
            pos = p + 1;
            continue;
        }
        const std::size_t chevron = xmp.find('>', apres);
        if (chevron == kNpos) return false;
        const std::string fermeture = "</" + std::string(prefixe) + ":" + std::string(nom) + ">";
        // The first closing tag of that name after the opening tag ends the element.
        const std::size_t fin = xmp.find(fermeture, chevron + 1);
        if (fin == kNpos) return false;
        debutContenu = chevron + 1;
        finContenu = fin;
        if (debutElement) *debutElement = p;
        if (finElement) *finElement = fin + fermeture.size();
        return true;
    }
}

// Lenient counterpart of xmpCourbeValide: no point is refused, and neither order nor range is
// checked.
std::vector<engine::CurvePoint> lirePointsCourbe(std::string_view contenu, std::string_view prefixeRdf) {
    std::vector<engine::CurvePoint> points;
    xmpParcourirItems(contenu, prefixeRdf, [&points](std::string_view item) {
        // The reader needs a NUL-terminated text, and the NUL also stops the loop below that skips
        // commas and blanks.
        const std::string texte(item);
        char* fin = nullptr;
        // For "128, 140" this reads 128 and leaves fin on the comma; the loop moves it to "140"
        // for y. With "128" alone, y is 0.
        double x = lireDoubleC(texte.c_str(), &fin);
        while (*fin == ',' || xmpBlanc(*fin)) ++fin;
        double y = lireDoubleC(fin, nullptr);
        if (!std::isfinite(x)) x = 0;
        if (!std::isfinite(y)) y = 0;
        points.push_back({x, y});
    });
    return points;
}

bool validerNombresLightroomXmp(const std::string& xmp, std::string* erreur) {
    try {
        const std::string crs = prefixeEspaceDeNoms(xmp, kUriCameraRaw, "crs");
        const std::string rdf = prefixeEspaceDeNoms(xmp, kUriRdf, "rdf");
        const auto& regles = xmpReglesCles();

        // One slot per remembered value; retenu tells a value that was read from the initial 0,
        // which is itself a valid crop edge.
        double memoire[kMemAucune] = {};
        bool retenu[kMemAucune] = {};
        std::string_view echec;
        bool arret = false;
        std::string valeur;
        xmpParcourirAttributs(xmp, crs, [&](std::string_view cle, std::string_view brut) {
            // The walker cannot be stopped from inside the callback, so after the first failure
            // the remaining attributes are passed over and the reported key stays the first bad
            // one.
            if (arret) return;
            const auto it = regles.find(cle);
            const RegleCleXmp* regle = it == regles.end() ? nullptr : &it->second;
            // Colour keys are not in the table: they are recognised by their prefix and share this
            // range of -100 to 100.
            RegleCleXmp couleur{GenreCleXmp::Nombre, -100, 100, kMemAucune};
            if (!regle) {
                if (!trouverPrefixeCouleur(cle, nullptr)) return;  // not a key the validator checks
                regle = &couleur;
            }
            valeur = xmpDecoderSiBesoin(brut);
            if (regle->genre != GenreCleXmp::Nombre) {
                const bool mot = valeur == "True" || valeur == "False" || valeur == "true" || valeur == "false";
                const bool chiffre = regle->genre == GenreCleXmp::Booleen && (valeur == "0" || valeur == "1");
                if (!mot && !chiffre) echec = cle, arret = true;
                return;
            }
            double v = 0;
            // Both bounds are allowed: an Exposure2012 of "5" passes and "5.01" fails. Text that
            // is not a number fails too, where the converter would use 0.
            if (!lireNombreRogne(valeur, &v) || v < regle->minimum || v > regle->maximum) {
                echec = cle;
                arret = true;
                return;
            }
            if (regle->memoire != kMemAucune) {
                memoire[regle->memoire] = v;
                retenu[regle->memoire] = true;
            }
        });
        if (arret) return xmpEchecValidation(erreur, echec);

        // A split that is absent takes 25, 50 or 75, so one value alone can break the order:
        // ParametricShadowSplit at 60 fails against the default midtone of 50.
        const auto lu = [&](MemoireXmp m, double defaut) { return retenu[m] ? memoire[m] : defaut; };
        if (!(lu(kMemOmbres, 25) < lu(kMemTonsMoyens, 50)) || !(lu(kMemTonsMoyens, 50) < lu(kMemHautes, 75)))
            return xmpEchecValidation(erreur, "ParametricSplits");
        // Opposite crop edges are compared only when both are given, and equal edges are refused
        // because the crop would be empty.
        if (retenu[kMemGauche] && retenu[kMemDroite] && !(memoire[kMemGauche] < memoire[kMemDroite]))
            return xmpEchecValidation(erreur, "CropLeft/CropRight");
        if (retenu[kMemHaut] && retenu[kMemBas] && !(memoire[kMemHaut] < memoire[kMemBas]))
            return xmpEchecValidation(erreur, "CropTop/CropBottom");

        // A missing curve is accepted, but one whose opening tag is there without readable content
        // is refused, so damage does not pass for absence.
        for (const CourbeTonale& courbe : kCourbesTonales) {
            std::size_t debut = 0, fin = 0;
            if (trouverElementXmp(xmp, crs, courbe.cle, debut, fin)) {
                if (!xmpCourbeValide(std::string_view(xmp).substr(debut, fin - debut), rdf))
                    return xmpEchecValidation(erreur, courbe.cle);
            } else if (xmpElementPresent(xmp, crs, courbe.cle)) {
                return xmpEchecValidation(erreur, courbe.cle);
            }
        }
        // On success a message left from an earlier call is removed.
        if (erreur) erreur->clear();
        return true;
    } catch (const std::exception&) {
        // Only memory can fail here; a packet that cannot be checked is not trusted.
        return xmpEchecValidation(erreur, "XMP");
    }
}

}  // namespace vantorel::presets

/*
 * Turns the text of a Capture One style into a develop preset with a report. parseCaptureOneStyle
 * chooses between two forms: a property list, cut up by lireElementXml and lireEntreesDict as
 * plain text, and the SL form, read with QXmlStreamReader. Both pass their keys to styleAppliquer,
 * each with its own rule table, which stores the numbers and fills the report. Both end in
 * styleResultat, which refuses a preset where nothing was applied.
 */
#include "presets/capture_one_style.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/model/setting_fields.h"
#include "presets/c_numbers.h"

namespace vantorel::presets {

namespace {

constexpr std::size_t kStyleNpos = std::string::npos;

// Occurrences of one pattern in a text, found left to right by the
// Knuth-Morris-Pratt automaton: every byte is looked at once whatever the
// pattern, overlapping occurrences included.
class BalayeurMotifStyle {
public:
    BalayeurMotifStyle(std::string_view texte, std::string motif, std::size_t depuis)
        : t_(texte), motif_(std::move(motif)), echec_(motif_.size(), 0), i_(depuis) {
        // echec_[k] is the length of the longest proper prefix of the pattern that also ends at k:
        // "abab" gives 0, 0, 1, 2. After a mismatch the scan resumes from that length without
        // rereading the text.
        for (std::size_t k = 1, e = 0; k < motif_.size(); ++k) {
            while (e > 0 && motif_[k] != motif_[e]) e = echec_[e - 1];
            if (motif_[k] == motif_[e]) ++e;
            echec_[k] = e;
        }
    }
    std::size_t taille() const { return motif_.size(); }
    // Starts again at depuis, forgetting any partial match.
    void repartir(std::size_t depuis) {
        i_ = depuis;
        etat_ = 0;
    }
    // Start of the next occurrence that starts before limite, or npos; the
    // text is read no further than such an occurrence could reach.
    std::size_t suivant(std::size_t limite = kStyleNpos) {
        const std::size_t m = motif_.size();
        if (m == 0) return kStyleNpos;
        // An occurrence starting at limite - 1 ends at limite + m - 1: limit 10 and length 5 read
        // up to 14, excluded. The first test also keeps npos + m - 1 from wrapping round. A
        // partial match stays in etat_, so a later call with a larger limit carries on.
        const std::size_t bout = limite >= t_.size() ? t_.size() : std::min(t_.size(), limite + m - 1);
        while (i_ < bout) {
            const char c = t_[i_++];
            while (etat_ > 0 && c != motif_[etat_]) etat_ = echec_[etat_ - 1];
            if (c == motif_[etat_]) ++etat_;
            if (etat_ == m) {
                // Falling back to the longest border keeps etat_ below m, a valid index for the
                // next byte, and lets the next occurrence overlap this one.
                etat_ = echec_[m - 1];
                return i_ - m;
            }
        }
        return kStyleNpos;
    }

private:
    std::string_view t_;
    // Declared before echec_, whose size is taken from it: members are initialised in declaration
    // order.
    std::string motif_;
    std::vector<std::size_t> echec_;
    std::size_t i_;
    std::size_t etat_ = 0;
};

bool styleBlanc(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

std::string_view styleRogne(std::string_view s) {
    while (!s.empty() && styleBlanc(s.front())) s.remove_prefix(1);
    while (!s.empty() && styleBlanc(s.back())) s.remove_suffix(1);
    return s;
}

// The whole trimmed text read as one finite number in the "C" locale.
std::optional<double> styleNombre(std::string_view texte) {
    const std::string s(styleRogne(texte));
    if (s.empty()) return std::nullopt;
    char* fin = nullptr;
    const double v = lireDoubleC(s.c_str(), &fin);
    // Text left over after the number refuses the whole value, so "12px" is no number; neither is
    // an infinite or NaN result.
    if (fin != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool styleEchec(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

std::string styleMessageSansEquivalent(std::size_t n) {
    return "Aucun réglage de ce style n'a d'équivalent dans Ardelune (" + std::to_string(n) + " clés lues).";
}

// The keys with an equivalent, each clamping its number into the range of
// its setting; ignoring a key is the caller's part.
struct RegleStyle {
    const char* cle;
    const engine::SettingField& champ;
    const char* approximation;  // null: mapped as the bare key
};

constexpr RegleStyle kReglesPlist[] = {
    {"ExposureRegularKey", engine::champReglage("exposure"), nullptr},
    {"ContrastRegularKey", engine::champReglage("contrast"), nullptr},
    {"SaturationRegularKey", engine::champReglage("saturation"), nullptr},
    {"ClarityRegularKey", engine::champReglage("clarity"), " (rendu Clarté approché)"},
    {"StructureRegularKey", engine::champReglage("texture"), " (rendu Texture approché)"},
};
constexpr RegleStyle kReglesSl[] = {
    {"Exposure", engine::champReglage("exposure"), nullptr},
    {"Contrast", engine::champReglage("contrast"), nullptr},
    {"Saturation", engine::champReglage("saturation"), nullptr},
    {"Clarity", engine::champReglage("clarity"), " (rendu Clarté approché)"},
    {"ClarityStructure", engine::champReglage("texture"), " (rendu Texture approché)"},
};

// Applies one key with its number (empty when the value is not one); a key
// met twice is applied and listed twice. False when the key has no rule.
template <std::size_t N>
bool styleAppliquer(const RegleStyle (&regles)[N], const std::string& cle, std::optional<double> nombre,
                    LightroomPreset& preset) {
    for (const RegleStyle& r : regles) {
        if (cle != r.cle) continue;
        // A known key without a number is reported as ignored here and still returns true;
        // otherwise the caller would list it a second time.
        if (!nombre) {
            preset.report.ignored.push_back(cle);
        } else {
            // An out-of-range number is still reported as applied: with a range of -100 to 100,
            // 150 would be stored as 100. When a key comes twice, the last number stays.
            r.champ.ref(preset.params) = std::clamp(*nombre, r.champ.minimum, r.champ.maximum);
            if (r.approximation) preset.report.approximated.push_back(cle + r.approximation);
            else preset.report.mapped.push_back(cle);
        }
        return true;
    }
    return false;
}

std::optional<LightroomPreset> styleResultat(LightroomPreset preset, std::string* erreur) {
    if (preset.report.mapped.empty() && preset.report.approximated.empty()) {
        styleEchec(erreur, styleMessageSansEquivalent(preset.report.ignored.size()));
        return std::nullopt;
    }
    return preset;
}

// The form Capture One writes: <SL Engine="..."> holding <E K="..." V="..."/>.
// *reconnu false when the text's root element is not SL.
std::optional<LightroomPreset> styleLireSl(const std::string& texte, std::string* erreur, bool* reconnu) {
    *reconnu = false;
    QXmlStreamReader xml(QByteArray::fromRawData(texte.data(), qsizetype(texte.size())));
    while (!xml.atEnd() && !xml.isStartElement()) xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("SL")) return std::nullopt;
    *reconnu = true;

    LightroomPreset preset;
    preset.group = "Capture One";
    // Each child must be consumed before the next turn; without skipCurrentElement the loop would
    // enter it. The call returns false at the end of SL and on an error alike.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("E")) {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributs = xml.attributes();
        const std::string cle = attributs.value(QLatin1String("K")).toString().toStdString();
        const std::string valeur = attributs.value(QLatin1String("V")).toString().toStdString();
        xml.skipCurrentElement();
        if (cle.empty()) continue;
        if (cle == "Name") {
            if (!valeur.empty()) preset.name = valeur;
            continue;
        }
        const std::optional<double> nombre =
            attributs.hasAttribute(QLatin1String("V")) ? styleNombre(valeur) : std::nullopt;
        if (!styleAppliquer(kReglesSl, cle, nombre, preset)) preset.report.ignored.push_back(cle);
    }
    // An error ends the loop just like the end of SL, so it is checked before the half-filled
    // preset can be returned.
    if (xml.hasError()) {
        styleEchec(erreur, "Style Capture One illisible (XML mal formé, ligne " + std::to_string(xml.lineNumber()) + ").");
        return std::nullopt;
    }
    return styleResultat(std::move(preset), erreur);
}

}  // namespace

// Reads the element whose "<" is at pos and moves pos just past it; on failure pos and out are
// unchanged. The content is raw text, nested elements included and entities not decoded.
bool lireElementXml(const std::string& texte, std::size_t& pos, ElementXml& out) {
    if (pos >= texte.size() || texte[pos] != '<') return false;
    const std::size_t chevron = texte.find('>', pos);
    if (chevron == kStyleNpos) return false;
    std::string balise = texte.substr(pos + 1, chevron - pos - 1);
    if (!balise.empty() && balise.back() == '/') {
        balise.pop_back();
        out.balise = std::move(balise);
        out.contenu.clear();
        out.autoFerme = true;
        pos = chevron + 1;
        return true;
    }

    const std::size_t debutContenu = chevron + 1;
    BalayeurMotifStyle fermeture(texte, "</" + balise + ">", debutContenu);
    BalayeurMotifStyle ouvreur(texte, "<" + balise, debutContenu);
    // The first ">" at or after some position, kept while it stays ahead.
    std::size_t chevronConnu = 0;
    // Tells whether a search has been made yet. The cached position can be reused because openers
    // come in increasing order, and npos is final: there is no ">" further on either.
    bool chevronCherche = false;
    const auto chevronApres = [&](std::size_t p) {
        if (!chevronCherche || (chevronConnu != kStyleNpos && chevronConnu < p)) {
            chevronConnu = texte.find('>', p);
            chevronCherche = true;
        }
        return chevronConnu;
    };

    std::size_t depuis = debutContenu;
    // Counts the open elements of this name, the outer one included. For a dict holding one empty
    // dict, the inner opener raises it to 2, the first closing tag brings it back to 1, and the
    // second closes the element.
    std::size_t profondeur = 1;
    for (;;) {
        fermeture.repartir(depuis);
        const std::size_t c = fermeture.suivant();
        if (c == kStyleNpos) return false;
        // Openers that start between the search start and this closing tag;
        // those inside a closing tag already passed are never counted.
        for (;;) {
            // Bounded by c, the scan stops with its place kept, and openers beyond this closing
            // tag are counted in a later round.
            const std::size_t o = ouvreur.suivant(c);
            if (o == kStyleNpos) break;
            if (o < depuis) continue;
            const std::size_t apres = o + ouvreur.taille();
            // The name must end here: with "dict" sought, a tag such as "dictionary" is another
            // element.
            const bool frontiere = apres >= texte.size() || styleBlanc(texte[apres]) || texte[apres] == '/' ||
                                   texte[apres] == '>';
            if (!frontiere) continue;
            const std::size_t g = chevronApres(o + 1);
            if (g != kStyleNpos && texte[g - 1] == '/') continue;  // self-closing
            ++profondeur;
        }
        if (profondeur == 1) {
            out.balise = std::move(balise);
            out.contenu = texte.substr(debutContenu, c - debutContenu);
            out.autoFerme = false;
            pos = c + fermeture.taille();
            return true;
        }
        --profondeur;
        depuis = c + fermeture.taille();
    }
}

// Lists the key and value pairs of one level, in order. The first pair that cannot be read ends
// the list, and the pairs before it are kept.
std::vector<EntreeDict> lireEntreesDict(const std::string& contenu) {
    std::vector<EntreeDict> entrees;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t k = contenu.find("<key>", pos);
        if (k == kStyleNpos) break;
        const std::size_t fk = contenu.find("</key>", k + 5);
        if (fk == kStyleNpos) break;
        EntreeDict e;
        // 5 and 6 are the lengths of the opening and closing key tags: with k = 0 and fk = 6 the
        // key is the single byte at 5, and its value is sought from 12.
        e.cle = contenu.substr(k + 5, fk - k - 5);
        std::size_t v = contenu.find('<', fk + 6);
        if (v == kStyleNpos) v = contenu.size();
        ElementXml valeur;
        if (!lireElementXml(contenu, v, valeur)) break;
        e.balise = std::move(valeur.balise);
        e.contenu = std::move(valeur.contenu);
        e.autoFerme = valeur.autoFerme;
        entrees.push_back(std::move(e));
        // pos jumps over the whole value, so the keys of a nested dict stay in its contenu and are
        // not taken for keys of this level.
        pos = v;
    }
    return entrees;
}

std::optional<LightroomPreset> parseCaptureOneStyle(const std::string& texte, std::string* erreur) {
    if (styleRogne(texte).empty()) {
        styleEchec(erreur, "Fichier vide.");
        return std::nullopt;
    }
    const bool plist = texte.find("<plist") != kStyleNpos;
    const std::size_t dict = texte.find("<dict");
    if (!plist && dict == kStyleNpos) {
        bool reconnu = false;
        auto sl = styleLireSl(texte, erreur, &reconnu);
        // Once the root is SL its result stands, even empty, with the message already set; the
        // message below is for text of neither form.
        if (reconnu) return sl;
        styleEchec(erreur, "Ce fichier n'est pas un style .costyle (plist attendue).");
        return std::nullopt;
    }
    if (dict == kStyleNpos) {
        styleEchec(erreur, "Aucun dictionnaire dans la plist.");
        return std::nullopt;
    }
    std::size_t pos = dict;
    ElementXml racine;
    if (!lireElementXml(texte, pos, racine) || racine.balise != "dict") {
        styleEchec(erreur, "plist illisible.");
        return std::nullopt;
    }

    const std::vector<EntreeDict> hautes = lireEntreesDict(racine.contenu);
    std::vector<EntreeDict> travail;
    std::string nom;
    // Name and settings may come in either order. A later non-empty T replaces an earlier one, and
    // only the first dict of a SubStyles array is read.
    for (const EntreeDict& e : hautes) {
        if (e.cle == "T" && e.balise == "string" && !e.contenu.empty()) {
            nom = e.contenu;
        } else if (e.cle == "SubStyles" && e.balise == "array") {
            std::size_t p = e.contenu.find("<dict");
            ElementXml sous;
            if (p != kStyleNpos && lireElementXml(e.contenu, p, sous) && sous.balise == "dict")
                travail = lireEntreesDict(sous.contenu);
        }
    }
    // Without a usable sub-style the top-level entries serve as the settings, which is why T and
    // SubStyles are passed over again below.
    if (travail.empty()) travail = hautes;
    if (travail.empty()) {
        styleEchec(erreur, "Aucun réglage dans ce style.");
        return std::nullopt;
    }

    LightroomPreset preset;
    preset.name = std::move(nom);
    preset.group = "Capture One";
    for (const EntreeDict& e : travail) {
        if (e.cle.empty() || e.cle == "T" || e.cle == "SubStyles") continue;
        // Kept apart to give the reason in the report. They count as ignored, so a style with
        // nothing else is refused by styleResultat.
        if (e.cle == "WhiteBalanceTempKey" || e.cle == "WhiteBalanceTintKey") {
            preset.report.ignored.push_back(e.cle + " (balance des blancs dépendant du boîtier)");
            continue;
        }
        const std::optional<double> nombre = e.autoFerme ? std::nullopt : styleNombre(e.contenu);
        if (!styleAppliquer(kReglesPlist, e.cle, nombre, preset)) preset.report.ignored.push_back(e.cle);
    }
    return styleResultat(std::move(preset), erreur);
}

}  // namespace vantorel::presets

/*
 * Turns a text into the id list a CLIP text model takes, using a vocabulary and ranked merge rules
 * loaded once by charger. In encoder, pointsDeCodeClip cleans the text into code points, which are
 * cut into pre-tokens; each one's UTF-8 bytes go through tableOctets, and fusionner splits the
 * result into pieces to look up. Both the cleaning and the cut rely on classeClip, so they agree
 * on what a space is. charger fills the two tables and hands the tokeniser over once they pass its
 * checks; encoder and fusionner then only read them.
 */
#include "ai/runtime/tokeniseur_clip.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace {

constexpr std::size_t kOctetsMaxFichierClip = std::size_t(32) << 20;
// Counts the outer object as level 1, so a value may sit in at most 127 further levels before the
// parse is stopped.
constexpr int kProfondeurMaxVocabulaire = 128;

enum class ClasseClip { blanc, lettre, nombre, autre };

// The one classification of code points the tokeniser uses: white space for
// the simplification and the cut, letters and numbers for the cut.
ClasseClip classeClip(UChar32 c) {
    // ASCII is settled by hand, without asking ICU; codes 9 to 13 are tab, the line and page
    // breaks and carriage return.
    if (c < 128) {
        if (c == 32 || (c >= 9 && c <= 13)) return ClasseClip::blanc;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return ClasseClip::lettre;
        if (c >= '0' && c <= '9') return ClasseClip::nombre;
        return ClasseClip::autre;
    }
    // U+0085 is a control character by its Unicode category, so the separator mask below would
    // miss it.
    if (c == 0x85 || c == 0xA0) return ClasseClip::blanc;
    const uint32_t masque = U_GET_GC_MASK(c);
    if (masque & U_GC_Z_MASK) return ClasseClip::blanc;
    if (masque & U_GC_L_MASK) return ClasseClip::lettre;
    // The number mask covers more than decimal digits: "½" or a Roman numeral sign also counts as
    // a number and is cut off alone.
    if (masque & U_GC_N_MASK) return ClasseClip::nombre;
    return ClasseClip::autre;
}

// The text's code points: NFC, white space trimmed and each inner run made
// one space, lower case.
std::vector<UChar32> pointsDeCodeClip(const std::string& texte) {
    std::vector<UChar32> bruts;
    bruts.reserve(texte.size());
    bool ascii = true;
    for (unsigned char c : texte) ascii = ascii && c < 0x80;
    // NFC leaves pure ASCII unchanged, so such a text skips the conversion to UTF-16 and back.
    if (ascii) {
        for (unsigned char c : texte) bruts.push_back(UChar32(c));
    } else {
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), int32_t(texte.size())));
        UErrorCode etat = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(etat);
        icu::UnicodeString normal;
        if (U_SUCCESS(etat)) normal = nfc->normalize(u, etat);
        // When ICU cannot supply or apply NFC, the text is used as decoded rather than refused,
        // which is how encoder can do without an error path.
        const icu::UnicodeString& lu = U_SUCCESS(etat) ? normal : u;
        for (int32_t k = 0; k < lu.length();) {
            const UChar32 c = lu.char32At(k);
            bruts.push_back(c);
            // A code point beyond U+FFFF takes two UTF-16 units; stepping by one would read its
            // second half again as a lone surrogate.
            k += U16_LENGTH(c);
        }
    }
    std::vector<UChar32> out;
    out.reserve(bruts.size());
    bool blancEnAttente = false;
    for (UChar32 c : bruts) {
        if (classeClip(c) == ClasseClip::blanc) {
            // A space is only owed here and is written when a later visible character arrives.
            // Leading blanks owe nothing since out is still empty, and trailing ones are never
            // paid: " A  b " gives "a b".
            blancEnAttente = !out.empty();
            continue;
        }
        if (blancEnAttente) out.push_back(32);
        blancEnAttente = false;
        // u_tolower maps one code point to one code point, so lower-casing never lengthens the
        // list.
        out.push_back(u_tolower(c));
    }
    return out;
}

// The end of the contraction at i ("'s", "'t", "'re", "'ve", "'m", "'ll",
// "'d", tried in this order), i when none.
std::size_t finContractionClip(const std::vector<UChar32>& cp, std::size_t i) {
    // The text is already in lower case, so these forms also catch "'S" or "'LL". Only a prefix
    // has to match: "'tis" is cut into "'t" and "is".
    static constexpr const char* kContractions[] = {"'s", "'t", "'re", "'ve", "'m", "'ll", "'d"};
    for (const char* c : kContractions) {
        std::size_t k = 0;
        while (c[k] != '\0' && i + k < cp.size() && cp[i + k] == UChar32(static_cast<unsigned char>(c[k]))) ++k;
        if (c[k] == '\0') return i + k;
    }
    return i;
}

bool echecClip(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

// The vocabulary's JSON read as events: one flat object of names to ids,
// nested values taken as 0 and walked through up to the depth bound.
struct LectureVocabulaireClip : nlohmann::json_sax<nlohmann::json> {
    TokeniseurClip::Table<long long>* jetons = nullptr;
    // The latest name read at depth 1; names inside nested values leave it alone.
    std::string cle;
    // Objects and arrays open at this moment: 0 outside the document, 1 among the vocabulary's own
    // entries.
    int profondeur = 0;
    bool objet = false;  // the document is an object

    // Stores an entry only at depth 1, where a repeated name keeps its last value. Returning false
    // at depth 0 stops the parse, so a document that is a bare number or string is refused.
    bool valeur(long long v) {
        if (profondeur == 1) jetons->insert_or_assign(cle, v);
        return profondeur > 0;
    }
    bool null() override { return valeur(0); }
    bool boolean(bool) override { return valeur(0); }
    bool number_integer(number_integer_t v) override { return valeur(v); }
    bool number_unsigned(number_unsigned_t v) override {
        // An id too large for long long becomes 0 instead of wrapping to a negative number.
        return valeur(v <= number_unsigned_t(std::numeric_limits<long long>::max()) ? (long long)v : 0);
    }
    bool number_float(number_float_t, const string_t&) override { return valeur(0); }
    bool string(string_t&) override { return valeur(0); }
    bool binary(binary_t&) override { return valeur(0); }
    bool start_object(std::size_t) override {
        if (profondeur == 0) objet = true;
        // Must run before the depth goes up, because valeur stores only at depth 1. With
        // {"a":{"b":5}}, "a" is stored as 0 and "b", met at depth 2, is ignored.
        if (profondeur == 1) valeur(0);
        return ++profondeur <= kProfondeurMaxVocabulaire;
    }
    bool key(string_t& k) override {
        if (profondeur == 1) cle = std::move(k);
        return true;
    }
    bool end_object() override {
        --profondeur;
        return true;
    }
    bool start_array(std::size_t) override {
        if (profondeur == 0) return false;
        if (profondeur == 1) valeur(0);
        return ++profondeur <= kProfondeurMaxVocabulaire;
    }
    bool end_array() override {
        --profondeur;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

const std::array<std::string, 256>& TokeniseurClip::tableOctets() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        int suivant = 256;
        for (int b = 0; b < 256; ++b) {
            // These 188 byte values stand for themselves. The other 68 take code points 256 to 323
            // in order, so all 256 results differ: bytes 0 to 32 come first, which puts the space
            // at 288 (U+0120).
            const bool imprimable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
            const UChar32 c = imprimable ? b : suivant++;
            char octets[4];
            int32_t n = 0;
            U8_APPEND_UNSAFE(octets, n, c);
            t[std::size_t(b)].assign(octets, std::size_t(n));
        }
        return t;
    }();
    return table;
}

TokeniseurClip::Table<int> TokeniseurClip::lireFusions(std::string_view texte) {
    Table<int> fusions;
    fusions.reserve(std::size_t(kFusionsClip));
    // debut is the newline before the line to read, so starting at the first newline skips the
    // first line. In "v\na b\nc d", "a b" gets rank 0 and "c d", which runs to the end of the
    // text, rank 1.
    std::size_t debut = texte.find('\n');
    for (int k = 1; debut != std::string_view::npos && k <= kFusionsClip; ++k) {
        const std::size_t fin = texte.find('\n', debut + 1);
        const std::string_view ligne =
            texte.substr(debut + 1, (fin == std::string_view::npos ? texte.size() : fin) - debut - 1);
        // A blank or repeated line leaves the table short of kFusionsClip entries, and charger
        // then refuses the file.
        if (!ligne.empty()) fusions.emplace(std::string(ligne), k - 1);
        debut = fin;
    }
    return fusions;
}

std::unique_ptr<TokeniseurClip> TokeniseurClip::charger(const std::string& vocabulaire, const std::string& fusions,
                                                        std::string* erreur) {
    auto t = std::make_unique<TokeniseurClip>();
    std::string texte;
    if (engine::lireFichierRegulier(vocabulaire, kOctetsMaxFichierClip, texte) != engine::LectureFichier::ok) {
        echecClip(erreur, "vocabulaire illisible : " + vocabulaire);
        return nullptr;
    }
    LectureVocabulaireClip lecture;
    // The parse writes straight into the new tokeniser; on failure the half-filled table goes away
    // with t.
    lecture.jetons = &t->jetons_;
    if (!nlohmann::json::sax_parse(texte, &lecture) || !lecture.objet) {
        echecClip(erreur, "vocabulaire mal formé : " + vocabulaire);
        return nullptr;
    }
    if (engine::lireFichierRegulier(fusions, kOctetsMaxFichierClip, texte) != engine::LectureFichier::ok) {
        echecClip(erreur, "fusions illisibles : " + fusions);
        return nullptr;
    }
    t->fusions_ = lireFusions(texte);
    const auto debutTexte = t->jetons_.find(std::string_view("<|startoftext|>"));
    const auto finTexte = t->jetons_.find(std::string_view("<|endoftext|>"));
    // encoder writes the start and end ids from the constants without a lookup, so the file has to
    // agree with them here.
    if (t->jetons_.size() < kEntreesVocabulaireClip || t->fusions_.size() != std::size_t(kFusionsClip) ||
        debutTexte == t->jetons_.end() || debutTexte->second != kJetonDebutClip || finTexte == t->jetons_.end() ||
        finTexte->second != kJetonFinClip) {
        echecClip(erreur, "vocabulaire ou fusions inattendus pour CLIP");
        return nullptr;
    }
    return t;
}

std::vector<std::string> TokeniseurClip::fusionner(const std::string& preJeton) const {
    if (preJeton.empty()) return {};
    // Symbols are ranges of `mot`, side by side: merging joins two ranges.
    const std::string mot = preJeton + "</w>";
    const std::string_view vue(mot);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> symboles;
    for (std::size_t i = 0; i < preJeton.size();) {
        const unsigned char c = static_cast<unsigned char>(preJeton[i]);
        // The lead byte gives the character's length: 110xxxxx is 2 bytes, 1110xxxx is 3. The min
        // below keeps a cut-off last character inside the string.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        const std::size_t fin = std::min(preJeton.size(), i + n);
        symboles.emplace_back(std::uint32_t(i), std::uint32_t(fin));
        i = fin;
    }
    // The end mark belongs to the last character from the start: "cat" begins as "c", "a",
    // "t</w>", so rules can tell a word's end from its middle.
    symboles.back().second = std::uint32_t(mot.size());
    const auto texteDe = [&](const std::pair<std::uint32_t, std::uint32_t>& s) {
        return vue.substr(s.first, s.second - s.first);
    };
    std::string regle;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> suite;
    while (symboles.size() >= 2) {
        int meilleur = INT_MAX;
        std::size_t choisi = symboles.size();
        for (std::size_t j = 0; j + 1 < symboles.size(); ++j) {
            regle.assign(texteDe(symboles[j]));
            // A rule's key is its two halves with a space between. The byte table maps the space
            // elsewhere, so a piece built by encoder has none and the key is unambiguous.
            regle.push_back(' ');
            regle.append(texteDe(symboles[j + 1]));
            const auto it = fusions_.find(std::string_view(regle));
            // The lowest rank wins wherever it stands in the word; the strict comparison keeps the
            // leftmost place of a pair that occurs twice.
            if (it != fusions_.end() && it->second < meilleur) {
                meilleur = it->second;
                choisi = j;
            }
        }
        if (choisi == symboles.size()) break;
        // These views point into mot, which does not change, so they stay valid while the symbol
        // list is rebuilt.
        const std::string_view gauche = texteDe(symboles[choisi]);
        const std::string_view droite = texteDe(symboles[choisi + 1]);
        suite.clear();
        // Joins every occurrence of the chosen pair in one pass, left to right and without
        // overlap. With the rule "a a", the symbols a, a, a, a</w> become aa, a, a</w>. Each round
        // removes at least one symbol, so the outer loop ends.
        for (std::size_t j = 0; j < symboles.size();) {
            if (j + 1 < symboles.size() && texteDe(symboles[j]) == gauche && texteDe(symboles[j + 1]) == droite) {
                suite.emplace_back(symboles[j].first, symboles[j + 1].second);
                j += 2;
            } else {
                suite.push_back(symboles[j++]);
            }
        }
        symboles.swap(suite);
    }
    std::vector<std::string> pieces;
    pieces.reserve(symboles.size());
    for (const auto& s : symboles) pieces.emplace_back(texteDe(s));
    return pieces;
}

std::vector<long long> TokeniseurClip::encoder(const std::string& texte) const {
    std::vector<long long> ids{kJetonDebutClip};
    const std::vector<UChar32> cp = pointsDeCodeClip(texte);
    const std::array<std::string, 256>& table = tableOctets();
    std::string mappe;
    // Stops once 77 ids are held, since further text could not survive the cut at the end.
    for (std::size_t i = 0; i < cp.size() && ids.size() <= std::size_t(kContexteClip - 1);) {
        const ClasseClip classe = classeClip(cp[i]);
        if (classe == ClasseClip::blanc) {
            ++i;
            continue;
        }
        // Contractions are looked for only where a pre-token starts. In "!'s" the run of marks
        // takes "!'" first, leaving "s" as a letter run.
        std::size_t fin = finContractionClip(cp, i);
        if (fin == i) {
            // A number keeps this length of one, so "2024" yields four pre-tokens.
            fin = i + 1;
            if (classe == ClasseClip::lettre) {
                while (fin < cp.size() && classeClip(cp[fin]) == ClasseClip::lettre) ++fin;
            } else if (classe == ClasseClip::autre) {
                while (fin < cp.size() && classeClip(cp[fin]) == ClasseClip::autre) ++fin;
            }
        }
        mappe.clear();
        for (std::size_t k = i; k < fin; ++k) {
            char octets[4];
            int32_t n = 0;
            UBool faute = false;
            U8_APPEND(octets, n, 4, cp[k], faute);
            if (faute) {  // a lone surrogate: U+FFFD
                n = 0;
                U8_APPEND_UNSAFE(octets, n, 0xFFFD);
            }
            for (int32_t b = 0; b < n; ++b) mappe += table[static_cast<unsigned char>(octets[b])];
        }
        // A piece absent from the vocabulary is dropped without a substitute id; with empty tables
        // any text gives just the start and end ids.
        for (const std::string& piece : fusionner(mappe))
            if (const auto it = jetons_.find(std::string_view(piece)); it != jetons_.end()) ids.push_back(it->second);
        i = fin;
    }
    ids.push_back(kJetonFinClip);
    // 76 ids plus the end id fit exactly. From 77 on, the cut would lose the end id, so it is
    // written over the last one kept.
    if (ids.size() > std::size_t(kContexteClip)) {
        ids.resize(std::size_t(kContexteClip));
        ids.back() = kJetonFinClip;
    }
    return ids;
}

}  // namespace vantorel::ai

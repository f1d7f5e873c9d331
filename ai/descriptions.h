#pragma once
// Typed object descriptions: "ciel, personnes, voiture…" in French or
// English turned into COCO panoptic categories through a built-in bilingual
// vocabulary, with near words for the unknown ones and the completion list
// of the description field. Pure text on static tables; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::ai {

struct CategorieCoco {
    int32_t id = 0;
    const char* nom = "";  // published English name, "sky-other-merged"
    bool chose = false;    // a thing (else a stuff) category
};

struct EntreeVocabulaire {
    const char* libelle;             // French label shown to the user
    std::vector<int> categories;     // COCO panoptic ids
    std::vector<const char*> mots;   // words and phrases naming it, UTF-8
};

struct TermeDecrit {
    std::string texte;    // the piece as typed, trimmed
    std::string forme;    // the normalised word it was recognised through
    std::string libelle;  // the entry's label
    std::vector<int> categories;
};

struct Description {
    std::vector<TermeDecrit> termes;
    std::vector<std::string> inconnus;     // unrecognised pieces, trimmed
    std::vector<std::string> suggestions;  // labels proposed for them, once each

    // Every term's categories, each once, in order of first appearance.
    std::vector<int> categories() const;
    // The terms' labels joined with ", ", each label once; empty without term.
    std::string libelle() const;
};

// The 133 categories of COCO panoptic segmentation, by ascending id.
const std::vector<CategorieCoco>& categoriesCoco();
const char* nomCategorieCoco(int id);  // empty for an unknown id
bool categorieEstUneChose(int id);     // false for an unknown id

const std::vector<EntreeVocabulaire>& vocabulaire();
// Lower case, Latin accents folded, separators as single spaces, trimmed.
std::string normaliserMot(const std::string& mot);
// The entry of a normalised word, trying plural and article variants; the
// variant found goes to *forme. Null when none.
const EntreeVocabulaire* chercherMot(const std::string& motNormalise, std::string* forme);
std::string rognerEspaces(const std::string& texte);
// Pieces split at "," and ";", each recognised or listed as unknown.
Description interpreterDescription(const std::string& texte);
// Up to `nombre` entry labels within two edits of the word.
std::vector<std::string> motsProches(const std::string& mot, std::size_t nombre);
// Every vocabulary word as written, sorted by bytes, once each.
const std::vector<std::string>& motsDuVocabulaire();
// "Rien ne correspond à « … » dans cette photo"
std::string messageRienTrouve(const std::string& texte);
// "Mot inconnu : « … »." with the suggestions or the hint; empty when none.
std::string messageMotsInconnus(const Description& description);

}  // namespace vantorel::ai

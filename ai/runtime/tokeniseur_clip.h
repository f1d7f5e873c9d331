#pragma once
// The CLIP text model's tokeniser: byte-level BPE over the model package's
// "vocab.json" and "merges.txt". A text is normalised (Unicode NFC), its
// white space simplified, lower-cased, cut into pre-tokens (contractions,
// letter runs, single digits, runs of other marks), each pre-token's UTF-8
// bytes mapped to printable characters, merged by ranked pairs and looked up
// in the vocabulary. Unicode comes from ICU.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantorel::ai {

inline constexpr long long kJetonDebutClip = 49406;
inline constexpr long long kJetonFinClip = 49407;
// Ids of one text at most, the start and end ids included.
inline constexpr int kContexteClip = 77;
// What a CLIP vocabulary holds: at least this many entries, exactly this
// many merge rules.
inline constexpr std::size_t kEntreesVocabulaireClip = 49408;
inline constexpr int kFusionsClip = 48894;

class TokeniseurClip {
public:
    // An empty tokeniser: every piece is unknown.
    TokeniseurClip() = default;

    // Both files read whole (regular files of at most 32 MiB); null with
    // "vocabulaire illisible : " path, "vocabulaire mal formé : " path (not
    // one JSON object, or nested past 128 levels), "fusions illisibles : "
    // path, or "vocabulaire ou fusions inattendus pour CLIP" (fewer than
    // 49,408 entries, not exactly 48,894 rules, or the start and end texts
    // not at 49406 and 49407). A member whose value is not an integral
    // number maps to 0. Any thread.
    static std::unique_ptr<TokeniseurClip> charger(const std::string& vocabulaire, const std::string& fusions,
                                                   std::string* erreur);

    std::size_t tailleVocabulaire() const { return jetons_.size(); }

    // One mapped pre-token split into its pieces by the ranked merges, the
    // last one ending in "</w>"; empty for an empty input.
    std::vector<std::string> fusionner(const std::string& preJeton) const;

    // The ids of a UTF-8 text (ill-formed sequences read as U+FFFD): 49406,
    // the ids of its pieces found in the vocabulary, 49407; 77 ids at most,
    // the last one 49407 then. Never fails. Any thread, at once.
    std::vector<long long> encoder(const std::string& texte) const;

    // The printable character (UTF-8) each byte value maps to. Built once.
    static const std::array<std::string, 256>& tableOctets();

    struct Hachage {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using Table = std::unordered_map<std::string, V, Hachage, std::equal_to<>>;

    // The rules of a merges text with their ranks, as charger reads them:
    // the first line skipped, then lines 1 to 48,894, line k of rank k - 1,
    // a blank line using its rank up, a repeated rule keeping its first.
    static Table<int> lireFusions(std::string_view texte);

private:
    Table<long long> jetons_;
    Table<int> fusions_;

    friend struct LectureVocabulaireClip;
};

}  // namespace vantorel::ai

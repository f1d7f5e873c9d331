// The CLIP tokeniser on the CLIP-shaped vocabulary of the test files: the
// byte table, what the loader accepts and refuses, the Unicode handling and
// the pre-token rules, the context bound.

#include "ai/runtime/tokeniseur_clip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/ai/runtime/clip_test_support.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::fichierClip;

// The files are read once, at the first call, and the single const instance then serves the tests
// that call this, so the cost of loading is paid once for the whole run.
const TokeniseurClip& tokeniseurEssai() {
    static const std::unique_ptr<TokeniseurClip> t = [] {
        std::string erreur;
        auto r = TokeniseurClip::charger(fichierClip("vocab.json"), fichierClip("merges.txt"), &erreur);
        // ASSERT_NE returns without a value, which a lambda returning a pointer cannot do, hence
        // EXPECT_NE here.
        EXPECT_NE(r, nullptr) << erreur;
        return r;
    }();
    return *t;
}

// Handles one to three bytes, so c must stay below 0x10000. For 0x120 the second branch gives 0xC0
// | 4 = 0xC4, then 0x80 | 0x20 = 0xA0.
std::string encodeUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The expected id comes from the reference data, not from the tokeniser, so a check never compares
// the tokeniser with itself.
long long id(const std::string& mot) { return essai::referenceClip()["jetons"][mot].get<long long>(); }

TEST(TokeniseurClip, ByteTableMapsThePrintableBytesToThemselvesAndTheOthersFrom256) {
    const auto& t = TokeniseurClip::tableOctets();
    // The cases sit on the edges of the printable ranges. The other bytes take code points from
    // 0x100 in byte order: 0 to 32 give 0x100 to 0x120, 127 follows with 0x121, 128 to 160 run up
    // to 0x142, and 173 comes next with 0x143.
    const struct {
        int octet;
        char32_t caractere;
    } cas[] = {{0, 0x100}, {32, 0x120}, {33, '!'}, {126, '~'}, {127, 0x121}, {160, 0x142},
               {161, 0xA1}, {172, 0xAC}, {173, 0x143}, {174, 0xAE}, {255, 0xFF}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.octet);
        EXPECT_EQ(t[std::size_t(c.octet)], encodeUtf8(c.caractere));
    }
    // 256 distinct characters.
    std::set<std::string> distincts(t.begin(), t.end());
    // Two bytes sharing a character would make different texts give the same pieces.
    EXPECT_EQ(distincts.size(), 256u);
}

TEST(TokeniseurClip, LoadsTheClipShapedVocabulary) {
    EXPECT_EQ(tokeniseurEssai().tailleVocabulaire(), kEntreesVocabulaireClip);
}

// The loader's refusals, each from the good files with one change.
TEST(TokeniseurClip, RefusesFilesOtherThanClips) {
    essai::DossierTemporaire dossier("tokeniseur");
    const std::string vocab = essai::lireTexteClip(fichierClip("vocab.json"));
    const std::string fusions = essai::lireTexteClip(fichierClip("merges.txt"));
    const std::string inattendu = "vocabulaire ou fusions inattendus pour CLIP";
    // The text must end in a newline: pop_back removes it so that rfind lands on the one before
    // the last rule. "a b\nc d\n" becomes "a b\n".
    const auto sansDerniereRegle = [&] {
        std::string f = fusions;
        f.pop_back();
        return f.substr(0, f.rfind('\n') + 1);
    };
    // The blank line goes in after the first newline from the middle on. It takes up a rank, which
    // pushes the last rule past the last line read.
    const auto avecLigneVide = [&] {
        std::string f = fusions;
        const std::size_t milieu = f.find('\n', f.size() / 2);
        return f.insert(milieu + 1, "\n");
    };
    // Only the first occurrence changes. That is what lets a replacement of "{" add an entry at
    // the head of the object.
    const auto remplacer = [&](const std::string& de, const std::string& par) {
        std::string v = vocab;
        const std::size_t p = v.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return v.replace(p, de.size(), par);
    };
    // Erases from the name up to and including the next ", ", so the entry must not be the last
    // one and the file must keep that separator.
    const auto sansEntree = [&](const std::string& nom) {
        std::string v = vocab;
        const std::size_t p = v.find(nom);
        EXPECT_NE(p, std::string::npos) << nom;
        return v.erase(p, v.find(", ", p) + 2 - p);
    };
    // The brackets balance and the text is valid JSON, so its 201 levels are the only reason to
    // refuse it.
    const auto imbrique = [] {
        std::string v = "{\"a\":";
        for (int i = 0; i < 200; ++i) v += "[";
        for (int i = 0; i < 200; ++i) v += "]";
        return v + "}";
    };
    // Each case holds the full text of both files. The messages tell two refusals apart: a text
    // that is not an object, or cannot be parsed, names its path, while a well-formed object with
    // the wrong content gets the fixed sentence.
    const struct Cas {
        const char* nom;
        std::string vocab;
        std::string fusions;
        std::string message;  // "" : accepted; a trailing '@' stands for the path
    } cas[] = {
        {"as written", vocab, fusions, ""},
        {"a rule fewer", vocab, sansDerniereRegle(), inattendu},
        {"a rule more (not read)", vocab, fusions + "zz yy\n", ""},
        {"a blank line", vocab, avecLigneVide(), inattendu},
        {"end of text at 49405", remplacer("\"<|endoftext|>\": 49407", "\"<|endoftext|>\": 49405"), fusions, inattendu},
        {"end of text as a float", remplacer("\"<|endoftext|>\": 49407", "\"<|endoftext|>\": 49407.0"), fusions,
         inattendu},
        {"an entry more", remplacer("{", "{\"zz-en-plus\": 3, "), fusions, ""},
        {"an entry fewer", sansEntree("\"rouge</w>\": "), fusions, inattendu},
        {"start of text missing", remplacer("\"<|startoftext|>\"", "\"<|debut|>\""), fusions, inattendu},
        {"an array", "[1, 2, 3]", fusions, "vocabulaire mal formé : @"},
        {"a number", "49408", fusions, "vocabulaire mal formé : @"},
        {"not JSON", "{\"a\": 1,", fusions, "vocabulaire mal formé : @"},
        {"nested past 128 levels", imbrique(), fusions, "vocabulaire mal formé : @"},
        {"nested values", "{\"a\": {\"b\": [1, {\"c\": 2}]}, \"d\": 3}", fusions, inattendu},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both files are rewritten for each case, so no case inherits the change of the one
        // before.
        essai::ecrireTexteClip(dossier / "vocab.json", c.vocab);
        essai::ecrireTexteClip(dossier / "merges.txt", c.fusions);
        std::string erreur;
        auto t = TokeniseurClip::charger(dossier / "vocab.json", dossier / "merges.txt", &erreur);
        if (c.message.empty()) {
            EXPECT_NE(t, nullptr) << erreur;
            continue;
        }
        EXPECT_EQ(t, nullptr);
        std::string attendu = c.message;
        // The temporary folder's path is known only at run time. back() needs a non-empty message,
        // which the continue above ensures.
        if (attendu.back() == '@') attendu = attendu.substr(0, attendu.size() - 1) + (dossier / "vocab.json");
        EXPECT_EQ(erreur, attendu);
    }
    std::string erreur;
    // merges.txt is still there from the last case, so only the vocabulary is absent.
    EXPECT_EQ(TokeniseurClip::charger(dossier / "absent.json", dossier / "merges.txt", &erreur), nullptr);
    EXPECT_EQ(erreur, "vocabulaire illisible : " + (dossier / "absent.json"));
    // The vocab.json left by the last case has the wrong content, yet the message names the
    // merges: an unreadable file is reported before the content is judged.
    EXPECT_EQ(TokeniseurClip::charger(dossier / "vocab.json", dossier / "absent.txt", &erreur), nullptr);
    EXPECT_EQ(erreur, "fusions illisibles : " + (dossier / "absent.txt"));
    // The path exists but is a directory, so testing for existence alone would not be enough to
    // refuse it.
    std::filesystem::create_directories(dossier / "dossier.json");
    EXPECT_EQ(TokeniseurClip::charger(dossier / "dossier.json", dossier / "merges.txt", &erreur), nullptr);
    EXPECT_EQ(erreur, "vocabulaire illisible : " + (dossier / "dossier.json"));
}

TEST(TokeniseurClip, ABlankMergesLineUsesItsRankAndARepeatedRuleKeepsItsFirst) {
    // The header has no rank. The lines after it count from 0: "a b" 0, blank 1, "c d" 2, the
    // repeat 3, "e f\r" 4, blank 5, "g h" 6. The last line needs no newline.
    const auto rangs = TokeniseurClip::lireFusions("#version\na b\n\nc d\na b\ne f\r\n\ng h");
    EXPECT_EQ(rangs.size(), 4u);
    EXPECT_EQ(rangs.at("a b"), 0);
    EXPECT_EQ(rangs.at("c d"), 2);
    EXPECT_EQ(rangs.at("e f\r"), 4);  // the line's bytes as they stand
    EXPECT_EQ(rangs.at("g h"), 6);
    // Lines past the 48,894th are not read.
    std::string beaucoup = "#version\n";
    // Every rule is distinct and rule k stands at rank k, so the size of the map is the number of
    // lines read.
    for (int k = 0; k < kFusionsClip + 5; ++k) beaucoup += "x" + std::to_string(k) + " y\n";
    const auto lus = TokeniseurClip::lireFusions(beaucoup);
    EXPECT_EQ(lus.size(), std::size_t(kFusionsClip));
    // This rule is the first one past the bound and the next check takes the last one within it,
    // which pins the limit to the exact line.
    EXPECT_EQ(lus.count("x" + std::to_string(kFusionsClip) + " y"), 0u);
    EXPECT_EQ(lus.at("x" + std::to_string(kFusionsClip - 1) + " y"), kFusionsClip - 1);
}

TEST(TokeniseurClip, MergesByRankAndLeavesUnknownPairs) {
    const TokeniseurClip& t = tokeniseurEssai();
    // An empty word gives no piece at all, not a lone "</w>".
    EXPECT_TRUE(t.fusionner("").empty());
    EXPECT_EQ(t.fusionner("rouge"), (std::vector<std::string>{"rouge</w>"}));
    EXPECT_EQ(t.fusionner("xq"), (std::vector<std::string>{"x", "q</w>"}));
    // The word's rules end on "e</w>": a word cut short keeps its last piece apart.
    EXPECT_EQ(t.fusionner("rou"), (std::vector<std::string>{"ro", "u</w>"}));
    // The exact split depends on the vocabulary's rules, so only what holds for any split is
    // checked: one end mark, on the last piece, and no character lost, repeated or moved.
    const std::vector<std::string> r = t.fusionner("rougerouge");
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.back().substr(r.back().size() - 4), "</w>");
    std::string joint;
    for (const std::string& p : r) joint += p;
    EXPECT_EQ(joint, "rougerouge</w>");
}

TEST(TokeniseurClip, EncodesTheReferenceTexts) {
    for (const auto& cas : essai::referenceClip()["textes"]) {
        SCOPED_TRACE(cas["texte"].get<std::string>());
        // Whole sequences are compared, start and end ids included.
        EXPECT_EQ(tokeniseurEssai().encoder(cas["texte"].get<std::string>()), cas["ids"].get<std::vector<long long>>());
    }
}

// Texts that must give the same ids, and their number of ids.
TEST(TokeniseurClip, NormalisesCasesSpacesAndCutsPreTokens) {
    const TokeniseurClip& t = tokeniseurEssai();
    const std::string e = "\xC3\xA9";             // é
    // The bytes CC 81 follow a plain e, whereas the composed letter is C3 A9. The ids can only
    // agree if the pair is composed before the lookup.
    const std::string eDecompose = "e\xCC\x81";   // e + combining acute
    const std::string nbsp = "\xC2\xA0", ideographique = "\xE3\x80\x80";
    // ids counts the start and end ids: "chien2chat" is three pre-tokens, hence 5. A 0 means the
    // count is not checked, only that a and b agree.
    const struct {
        std::string a, b;
        std::size_t ids;
    } cas[] = {
        {"", "   \t\n ", 2},
        {"CHIEN", "chien", 3},
        {"Chien  ROUGE", " chien rouge ", 4},
        {eDecompose + "glise", e + "glise", 3},
        {"\xC3\x89GLISE", e + "glise", 3},                  // É upper case
        {"chien" + nbsp + "rouge" + ideographique, "chien rouge", 4},
        {"dog's", "dog 's", 0},                                // a letter run, then "'s"
        {"DOG'S", "dog's", 0},
        {"!'s", "!' s", 0},                                    // the mark with the apostrophe, then s
        {"2024", "2 0 2 4", 6},                                // one pre-token a digit
        {"chien2chat", "chien 2 chat", 5},
        {"a,b", "a , b", 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.a);
        const std::vector<long long> ids = t.encoder(c.a);
        EXPECT_EQ(ids, t.encoder(c.b));
        if (c.ids != 0) EXPECT_EQ(ids.size(), c.ids);
        // Stops here on a short result, since front and back need a non-empty vector.
        ASSERT_GE(ids.size(), 2u);
        EXPECT_EQ(ids.front(), kJetonDebutClip);
        EXPECT_EQ(ids.back(), kJetonFinClip);
    }
    EXPECT_EQ(t.encoder("chien"), (std::vector<long long>{kJetonDebutClip, id("chien"), kJetonFinClip}));
    EXPECT_EQ(t.encoder("église"), (std::vector<long long>{kJetonDebutClip, id("église"), kJetonFinClip}));
    // The special texts typed in a description are cut like any other.
    EXPECT_GT(t.encoder("<|endoftext|>").size(), 3u);
    // Ill-formed UTF-8 never stops the encoding.
    EXPECT_EQ(t.encoder("chien\xFF\xC3").front(), kJetonDebutClip);
    EXPECT_EQ(t.encoder("chien\xFF\xC3").back(), kJetonFinClip);
}

TEST(TokeniseurClip, KeepsSeventySevenIdsEndingInTheEndId) {
    const TokeniseurClip& t = tokeniseurEssai();
    std::string mots, paires;
    for (int i = 0; i < 100; ++i) {
        mots += "rouge ";
        // Between the start and end ids lie 75 places, an odd number: 37 pairs fill 74 of them and
        // the 38th straddles the bound.
        paires += "xq ";  // two pieces a pre-token: the last one taken overshoots
    }
    for (const std::string& texte : {mots, paires}) {
        const std::vector<long long> ids = t.encoder(texte);
        ASSERT_EQ(ids.size(), std::size_t(kContexteClip));
        EXPECT_EQ(ids.front(), kJetonDebutClip);
        EXPECT_EQ(ids.back(), kJetonFinClip);
        // Place 75 is the last before the end id. It must hold a piece, so the text is cut at the
        // bound and not earlier.
        EXPECT_NE(ids[75], kJetonFinClip);
    }
    EXPECT_EQ(t.encoder(mots)[1], id("rouge"));
    // Without any vocabulary every piece is dropped.
    EXPECT_EQ(TokeniseurClip().encoder(mots), (std::vector<long long>{kJetonDebutClip, kJetonFinClip}));
}

}  // namespace
}  // namespace vantorel::ai

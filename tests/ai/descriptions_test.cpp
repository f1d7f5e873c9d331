/*
 * Checks the path from typed text to segmentation categories: words are normalised, looked up in
 * the vocabulary, merged into labels and category ids, and turned into suggestions or messages
 * when nothing matches. The last test checks the tables that this path reads. Expected values are
 * literal entries of those tables, so renaming a label or changing its categories means updating
 * the cases here too.
 */
#include "ai/descriptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vantorel::ai {
namespace {

TEST(Descriptions, Normalisation) {
    struct Case {
        const char* texte;
        const char* forme;
    };
    // Inputs are UTF-8. Accents fold to base letters, "œ" and "æ" become two letters, and a run of
    // other characters becomes one space, with none left at either end. "&" and "," survive, so
    // "R&D, 4x4" only changes case.
    const Case cases[] = {
        {"L'Été", "l ete"},
        {"  Cœur—d'Arbre!! ", "coeur d arbre"},
        {"ÀÉÎÕÜÇÑÆÝÿ", "aeioucnaeyy"},
        {"a\xC3", "a"},                      // cut sequence
        {"x\xC3\x97y", "x y"},               // the multiplication sign separates
        {"\xE2\x80\x99voie\xF0\x9F\x98\x80", "voie"},
        {"R&D, 4x4", "r&d, 4x4"},
        {"!!!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(normaliserMot(c.texte), c.forme);
    }
}

TEST(Descriptions, InterpretationOfTypedText) {
    // `texte` keeps the trimmed typing, article included, while `forme` is the word form that
    // matched: "arbres" stays plural, but "chevaux" is reduced to "cheval".
    const Description d = interpreterDescription("Ciel; les Arbres , Des chevaux");
    ASSERT_EQ(d.termes.size(), 3u);
    EXPECT_EQ(d.termes[0].libelle, "Ciel");
    EXPECT_EQ(d.termes[0].forme, "ciel");
    EXPECT_EQ(d.termes[1].texte, "les Arbres");
    EXPECT_EQ(d.termes[1].libelle, "Arbre");
    EXPECT_EQ(d.termes[1].forme, "arbres");
    EXPECT_EQ(d.termes[2].libelle, "Cheval");
    EXPECT_EQ(d.termes[2].forme, "cheval");
    EXPECT_EQ(d.categories(), (std::vector<int>{187, 184, 19}));
    EXPECT_EQ(d.libelle(), "Ciel, Arbre, Cheval");

    // Two words for the same entry remain two terms, yet the joined label and the category list
    // name it once.
    const Description deux = interpreterDescription("ciel, sky");
    EXPECT_EQ(deux.termes.size(), 2u);
    EXPECT_EQ(deux.libelle(), "Ciel");
    EXPECT_EQ(deux.categories(), std::vector<int>{187});

    struct Case {
        const char* mot;
        const char* forme;
        const char* libelle;
    };
    // Plural handling must not damage words that end in "s" by nature, hence "bus", and must reach
    // each word of a compound: "voies ferrées" gives "voie ferree".
    const Case cases[] = {
        {"routes", "route", "Route"}, {"bus", "bus", "Bus"},
        {"voies ferrées", "voie ferree", "Voie ferrée"}, {"arbres", "arbres", "Arbre"},
        {"animaux", "animaux", "Animal"}, {"journaux", "journal", "Papier"},
        {"the dogs", "dogs", "Chien"}, {"une femme", "femme", "Personne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mot);
        std::string forme;
        const EntreeVocabulaire* e = chercherMot(normaliserMot(c.mot), &forme);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->libelle, c.libelle);
        EXPECT_EQ(forme, c.forme);
    }
    // Neither empty text nor an article alone finds an entry, and the form output may be null.
    EXPECT_EQ(chercherMot("", nullptr), nullptr);
    EXPECT_EQ(chercherMot("les", nullptr), nullptr);

    // Pieces that normalise to nothing are dropped without being reported as unknown, so stray
    // separators or punctuation never trigger the unknown-word message.
    const Description vide = interpreterDescription(" , ;; ,");
    EXPECT_TRUE(vide.termes.empty() && vide.inconnus.empty());
    const Description bang = interpreterDescription("!!!, ciel");
    EXPECT_EQ(bang.termes.size(), 1u);
    EXPECT_TRUE(bang.inconnus.empty());
}

TEST(Descriptions, NearWordsAndMessages) {
    // The second argument caps the number of suggestions, which are entry labels rather than
    // listed words.
    EXPECT_EQ(motsProches("arbe", 3), (std::vector<std::string>{"Arbre", "Herbe", "Route"}));
    EXPECT_TRUE(motsProches("zq", 3).empty());
    EXPECT_TRUE(motsProches("arbe", 0).empty());
    EXPECT_EQ(motsProches("ch", 3), std::vector<std::string>{});  // two bytes: only exact words

    const Description perso = interpreterDescription("perso");
    ASSERT_EQ(perso.inconnus, std::vector<std::string>{"perso"});
    EXPECT_EQ(perso.suggestions, std::vector<std::string>{"Personne"});
    EXPECT_EQ(messageMotsInconnus(perso), "Mot inconnu : « perso ». Essayez : Personne.");
    // Neither word has a near match here, so the message takes the plural and points to the
    // field's list instead of suggesting labels.
    const Description deux = interpreterDescription("a1; b2");
    EXPECT_EQ(messageMotsInconnus(deux),
              "Mots inconnus : « a1 », « b2 ». Les mots reconnus sont ceux de la liste du champ.");
    EXPECT_EQ(messageMotsInconnus(interpreterDescription("ciel")), "");
    EXPECT_EQ(messageRienTrouve("  voiture "), "Rien ne correspond à « voiture » dans cette photo");
}

TEST(Descriptions, TablesAreConsistent) {
    const auto& coco = categoriesCoco();
    EXPECT_EQ(coco.size(), 133u);
    EXPECT_TRUE(std::is_sorted(coco.begin(), coco.end(),
                               [](const CategorieCoco& a, const CategorieCoco& b) { return a.id < b.id; }));
    EXPECT_EQ(std::count_if(coco.begin(), coco.end(), [](const CategorieCoco& c) { return c.chose; }), 80);
    EXPECT_STREQ(nomCategorieCoco(187), "sky-other-merged");
    // The ids have gaps. An unused one such as 12 yields an empty string, not null, and does not
    // count as a thing.
    EXPECT_STREQ(nomCategorieCoco(12), "");
    EXPECT_FALSE(categorieEstUneChose(12));
    EXPECT_TRUE(categorieEstUneChose(1));
    EXPECT_FALSE(categorieEstUneChose(187));

    // Every entry names real categories, starts with its lower-case label,
    // and no normalised word names two entries.
    std::map<std::string, std::string> formes;
    std::size_t mots = 0;
    for (const EntreeVocabulaire& e : vocabulaire()) {
        SCOPED_TRACE(e.libelle);
        for (int c : e.categories) EXPECT_STRNE(nomCategorieCoco(c), "");
        if (std::string(e.libelle) != "Skis") {
            EXPECT_EQ(normaliserMot(e.mots[0]), normaliserMot(e.libelle));
        }
        for (const char* m : e.mots) {
            // emplace keeps the first label stored for a form and returns it, so a word shared by
            // two entries fails here, while two spellings inside one entry that normalise alike
            // pass.
            EXPECT_EQ(formes.emplace(normaliserMot(m), e.libelle).first->second, e.libelle) << m;
            EXPECT_STREQ(chercherMot(normaliserMot(m), nullptr)->libelle, e.libelle) << m;
        }
        mots += e.mots.size();
    }
    const auto& liste = motsDuVocabulaire();
    // The flat list holds as many items as the entries have words together, so it must not drop
    // repeats.
    EXPECT_EQ(liste.size(), mots);
    EXPECT_TRUE(std::is_sorted(liste.begin(), liste.end()));
}

}  // namespace
}  // namespace vantorel::ai

// The visual indexing run over a source double, and the ranking and search:
// thresholds, ties, limits, filters, vectors of another length or NaN, the
// bounded ranking against a full sort, and the search's memory.

#include "people/recherche_visuelle.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "tests/people/personnes_test_support.h"

namespace vantorel::visuel {
namespace {

using people::essai::Brut;
using people::essai::Dossier;
using people::essai::empreinte;

// Photos whose "file content" is a number: the fingerprint names it, the
// vector is (content, 1).
struct SourceDouble {
    // Maps a photo id to its content number. Two ids with the same number are copies of one file,
    // and an id that is missing here is a file that cannot be read.
    std::map<std::int64_t, int> contenu;
    int analyses = 0;
    std::string refus;  // path whose analysis fails

    // Both functions capture this object, so it must outlive any indexer using them. In return, a
    // change to `contenu` or `refus` between two runs is seen by an indexer already built.
    SourceVisuelle source() {
        SourceVisuelle s;
        s.empreinte = [this](const EntreeVisuelle& e, std::string* erreur) {
            // The lookup uses count first because operator[] would insert a missing id with
            // content 0 and turn an unreadable photo into a readable one.
            if (!contenu.count(e.photoId)) {
                *erreur = "illisible";
                return std::string();
            }
            return empreinte(contenu[e.photoId]);
        };
        s.analyser = [this](const EntreeVisuelle& e, std::vector<float>* v, std::string* source, std::string* erreur) {
            // Counted before the refusal test, so a failed analysis counts as a call too.
            ++analyses;
            if (e.chemin == refus) {
                *erreur = "analyse refusée";
                return false;
            }
            *v = {float(contenu[e.photoId]), 1.0f};
            *source = "image";
            return true;
        };
        return s;
    }
};

// The folder is declared before the path and the index: the path is built from it, and the reverse
// order of destruction ends the index before its folder is deleted.
class IndexationVisuelle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur;
        // The recorded length, 2, is that of the vectors the source double returns. The
        // fingerprint, empreinte(1), is the one the search tests later present as the right or the
        // wrong model.
        ASSERT_TRUE(index.fixerModele(empreinte(1), 2, &erreur));
    }
    // The paths name no real file. The source double answers from the id and reads the path just
    // to compare it with `refus`.
    static std::vector<EntreeVisuelle> entrees(std::initializer_list<int> ids) {
        std::vector<EntreeVisuelle> v;
        for (int id : ids) v.push_back({id, "/p/" + std::to_string(id) + ".jpg"});
        return v;
    }

    Dossier dossier;
    std::string chemin = dossier / "c.vtcat.visuel.sqlite";
    IndexVisuel index;
    std::string erreur;
    SourceDouble double_;
};

TEST_F(IndexationVisuelle, ComputesEachContentOnceAndLinksTheOthers) {
    double_.contenu = {{1, 10}, {2, 10}, {3, 11}};
    // Photos 1 and 2 share content 10, so the second is linked to the vector computed for the
    // first: three entries visited, two analyses, one link.
    IndexeurVisuel indexeur(index, double_.source());
    std::vector<std::pair<int, int>> progres;
    BilanIndexation b = indexeur.indexer(entrees({1, 2, 3}), [&](int i, int n) { progres.emplace_back(i, n); });
    EXPECT_EQ(b.parcourues, 3);
    EXPECT_EQ(b.calculees, 2);
    EXPECT_EQ(b.rattachees, 1);
    EXPECT_EQ(b.aJour, 0);
    EXPECT_EQ(b.echecs, 0);
    EXPECT_FALSE(b.interrompu);
    EXPECT_GE(b.secondesAnalyse, 0.0);
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(double_.analyses, 2);
    EXPECT_EQ(index.nombreVecteurs(), 2);
    // Again, unchanged: all up to date, nothing written.
    Brut brut(chemin);
    // Joins each row's indexe_le and fingerprint into one string, so a row added, removed or given
    // another time would show as a difference.
    const std::string avant = brut.valeur("SELECT group_concat(indexe_le || empreinte) FROM vecteurs");
    b = indexeur.indexer(entrees({1, 2, 3}), {});
    EXPECT_EQ(b.aJour, 3);
    EXPECT_EQ(b.calculees + b.rattachees, 0);
    EXPECT_EQ(double_.analyses, 2);
    EXPECT_EQ(brut.valeur("SELECT group_concat(indexe_le || empreinte) FROM vecteurs"), avant);
    // Photo 3's file changes: a new vector, the old one gone; photo 1's
    // changes: its old vector stays for photo 2.
    double_.contenu[3] = 12;
    // The contents go from 10, 10, 11 to 13, 10, 12. Photo 2 alone is up to date. Vector 11 has
    // lost its last photo and goes, while 10 is still used by photo 2, which leaves 10, 12 and 13.
    double_.contenu[1] = 13;
    b = indexeur.indexer(entrees({1, 2, 3}), {});
    EXPECT_EQ(b.calculees, 2);
    EXPECT_EQ(b.aJour, 1);
    EXPECT_FALSE(index.vecteurConnu(empreinte(11)));
    EXPECT_TRUE(index.vecteurConnu(empreinte(10)));
    EXPECT_EQ(index.nombreVecteurs(), 3);
}

TEST_F(IndexationVisuelle, FailuresAreCountedWithTheirReasonAndTheRunGoesOn) {
    // Photos 2 and 4 have no content and fail at the fingerprint, while photo 3 has one and fails
    // at the analysis. Photo 1 is the single success, and the messages follow the order of the
    // entries.
    double_.contenu = {{1, 10}, {3, 11}};
    double_.refus = "/p/3.jpg";
    IndexeurVisuel indexeur(index, double_.source());
    BilanIndexation b = indexeur.indexer(entrees({1, 2, 3, 4}), {});
    EXPECT_EQ(b.parcourues, 4);
    EXPECT_EQ(b.calculees, 1);
    EXPECT_EQ(b.echecs, 3);
    EXPECT_EQ(b.erreurs, (std::vector<std::string>{"/p/2.jpg : illisible", "/p/3.jpg : analyse refusée",
                                                   "/p/4.jpg : illisible"}));
    // A source without functions.
    IndexeurVisuel sansRien(index, SourceVisuelle{});
    b = sansRien.indexer(entrees({5}), {});
    EXPECT_EQ(b.erreurs, (std::vector<std::string>{"/p/5.jpg : aucune source"}));
    SourceVisuelle sansAnalyse = double_.source();
    sansAnalyse.analyser = nullptr;
    // Content 99 is new to the index, so no stored vector can be linked and the run really needs
    // the analyser that was removed.
    double_.contenu[6] = 99;
    IndexeurVisuel sansAnalyseur(index, sansAnalyse);
    b = sansAnalyseur.indexer(entrees({6}), {});
    EXPECT_EQ(b.erreurs, (std::vector<std::string>{"/p/6.jpg : aucun analyseur"}));
    // A store failure (a closed index) fails the entry with its message.
    double_.contenu[7] = 98;
    // The indexer is built while the index is open and works on that same object, so closing it on
    // the next line is what makes the entry fail.
    IndexeurVisuel surFerme(index, double_.source());
    index.fermer();
    b = surFerme.indexer(entrees({7}), {});
    EXPECT_EQ(b.erreurs, (std::vector<std::string>{"/p/7.jpg : index fermé"}));
    // Nothing happens for an empty list.
    b = surFerme.indexer({}, [](int, int) { ADD_FAILURE(); });
    EXPECT_EQ(b.parcourues, 0);
}

TEST_F(IndexationVisuelle, AStopDuringTheThirdEntryEndsTheRunAfterIt) {
    for (int i = 1; i <= 6; ++i) double_.contenu[i] = 100 + i;
    IndexeurVisuel indexeur(index, double_.source());
    indexeur.arret = true;  // cleared when the run starts
    // The callback raises the stop while reporting entry 3. That entry still counts as visited and
    // computed, and its photo is in the index afterwards; entries 4 to 6 are not started.
    const BilanIndexation b = indexeur.indexer(entrees({1, 2, 3, 4, 5, 6}), [&](int i, int) {
        if (i == 3) indexeur.arret = true;
    });
    EXPECT_EQ(b.parcourues, 3);
    EXPECT_EQ(b.calculees, 3);
    EXPECT_TRUE(b.interrompu);
    EXPECT_EQ(index.photosIndexees(), (std::unordered_set<long long>{1, 2, 3}));
}

// Keeps the photos in the order written, so a test can supply them unsorted and see that the
// ranking does the sorting.
std::vector<VecteurPhoto> photos(std::initializer_list<std::pair<std::int64_t, std::vector<float>>> l) {
    std::vector<VecteurPhoto> v;
    for (const auto& [id, vec] : l) v.push_back({id, vec});
    return v;
}

TEST(ClasserVisuel, ThresholdTiesLimitsAndFilters) {
    // With this query the similarity is the first component alone; the second is multiplied by
    // zero. Photo 3 therefore scores 0.26 in spite of its 0.9.
    const std::vector<float> q{1, 0};
    const float seuil = 0.26f;
    // Photos 4, 5 and 9 tie at 0.5 and are listed out of id order. Photo 3 sits exactly on the
    // threshold and photo 2 just under it, at 0.2599.
    const auto lot = photos({{5, {0.5f, 0}}, {3, {seuil, 0.9f}}, {9, {0.5f, 0.1f}}, {1, {0.9f, 0}},
                             {2, {0.2599f, 0}}, {4, {0.5f, 0}}});
    // In the options, a negative limit means no limit and 0 means no result. An absent filter
    // differs from an empty one: the first lets all photos through, the second none. Id 7 in the
    // filter case matches no photo.
    const struct Cas {
        const char* nom;
        OptionsRecherche options;
        std::optional<std::unordered_set<long long>> filtre;
        std::vector<std::int64_t> ids;
    } cas[] = {
        {"all above the threshold, ties by id", {seuil, -1}, std::nullopt, {1, 4, 5, 9, 3}},
        {"cut to two", {seuil, 2}, std::nullopt, {1, 4}},
        {"cut inside a tie", {seuil, 3}, std::nullopt, {1, 4, 5}},
        {"a limit of 0", {seuil, 0}, std::nullopt, {}},
        {"a limit above the count", {seuil, 50}, std::nullopt, {1, 4, 5, 9, 3}},
        {"a filter", {seuil, -1}, std::unordered_set<long long>{3, 5, 7}, {5, 3}},
        {"an empty filter", {seuil, -1}, std::unordered_set<long long>{}, {}},
        {"a negative threshold", {-1.0f, -1}, std::nullopt, {1, 4, 5, 9, 3, 2}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The optional filter becomes a pointer, null when there is none, which is how classer
        // tells "no filter" from "empty filter".
        const auto r = classer(q, lot, c.options, c.filtre ? &*c.filtre : nullptr);
        std::vector<std::int64_t> ids;
        for (const auto& x : r) ids.push_back(x.photoId);
        EXPECT_EQ(ids, c.ids);
        for (std::size_t k = 1; k < r.size(); ++k) EXPECT_GE(r[k - 1].similarite, r[k].similarite);
    }
    // The float threshold itself is kept.
    const auto r = classer(q, lot, {seuil, -1}, nullptr);
    // Photo 3 comes last with a similarity equal to the threshold, bit for bit, since 0.26f times
    // 1 plus 0.9f times 0 is exact. The comparison must therefore be "at least", not "above".
    EXPECT_EQ(r.back().similarite, seuil);
}

TEST(ClasserVisuel, VectorsOfAnotherLengthOrNaNAreNeverRanked) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> q{0.6f, 0.8f};
    // Photo 6 has no NaN of its own, but 0.6 times infinity plus 0.8 times minus infinity gives
    // one. Photos 2 and 5 score about 1.0 and 0.96 and are the two that can be ranked.
    const auto lot = photos({{1, {nan, 0.1f}}, {2, {0.6f, 0.8f}}, {3, {1, 0, 0}}, {4, {}}, {5, {0.8f, 0.6f}},
                             {6, {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}}});
    for (int limite : {-1, 1, 2, 10}) {
        SCOPED_TRACE(limite);
        // The threshold of -10 lets any finite score through, so the other photos must be left out
        // for their vectors and not for a low score. A NaN compares false with every number and
        // would upset a sort.
        const auto r = classer(q, lot, {-10.0f, limite}, nullptr);
        std::vector<std::int64_t> ids;
        for (const auto& x : r) ids.push_back(x.photoId);
        const std::vector<std::int64_t> tous{2, 5};
        // The expected ids are the first min(limit, 2) of the pair, and both when the limit is
        // negative.
        EXPECT_EQ(ids, std::vector<std::int64_t>(tous.begin(), tous.begin() + std::min<std::size_t>(
                                                                                limite < 0 ? 2 : limite, 2)));
    }
    // Unequal lengths and two empty vectors give 0 rather than an error, so a caller cannot tell
    // them from perpendicular vectors by the value alone.
    EXPECT_EQ(similariteCosinus(q, {0.6f}), 0.0f);
    EXPECT_EQ(similariteCosinus({}, {}), 0.0f);
    EXPECT_FLOAT_EQ(similariteCosinus(q, {0.6f, 0.8f}), 1.0f);
}

// The bounded ranking gives what sorting everything and cutting gives, over
// many equal similarities.
TEST(ClasserVisuel, KeepsTheSameBestAsAFullSort) {
    std::mt19937 gen(3);
    // There are 41 levels for 5000 photos, about 120 photos on each, so a cut at 7 or 200 usually
    // falls inside a tie and tests the order by id.
    std::uniform_int_distribution<int> niveau(0, 40);
    const std::vector<float> q{1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<VecteurPhoto> lot;
    for (int i = 0; i < 5000; ++i) {
        std::vector<float> v(9, 0.1f);
        v[0] = float(niveau(gen)) / 40.0f;
        // Ids are drawn at random and may repeat. That does no harm, as two results with the same
        // id and similarity are interchangeable in the comparison below.
        lot.push_back({std::int64_t(gen() % 100000), v});
    }
    std::unordered_set<long long> filtre;
    for (const auto& p : lot)
        if (p.photoId % 3 != 0) filtre.insert(p.photoId);
    for (const std::unordered_set<long long>* f : {static_cast<const std::unordered_set<long long>*>(nullptr),
                                                   static_cast<const std::unordered_set<long long>*>(&filtre)}) {
        // The reference answer: filter, keep scores of at least 0.3, sort everything. Level 12
        // gives 12 / 40, the same float as 0.3f, so photos exactly on the threshold take part.
        std::vector<ResultatVisuel> tous;
        for (const auto& p : lot)
            if (!f || f->count(p.photoId))
                if (const float s = similariteCosinus(q, p.vecteur); s >= 0.3f) tous.push_back({p.photoId, s});
        std::stable_sort(tous.begin(), tous.end(), [](const ResultatVisuel& a, const ResultatVisuel& b) {
            return a.similarite != b.similarite ? a.similarite > b.similarite : a.photoId < b.photoId;
        });
        // Levels 12 to 40 pass the threshold, about 29 in 41 of the photos or some 3500, so 4999
        // tests a limit above the number of results.
        for (int limite : {-1, 0, 1, 7, 200, 4999}) {
            SCOPED_TRACE(limite);
            const auto r = classer(q, lot, {0.3f, limite}, f);
            const std::size_t n = limite < 0 ? tous.size() : std::min(tous.size(), std::size_t(limite));
            ASSERT_EQ(r.size(), n);
            for (std::size_t k = 0; k < n; ++k) {
                ASSERT_EQ(r[k].photoId, tous[k].photoId) << k;
                ASSERT_EQ(r[k].similarite, tous[k].similarite) << k;
            }
        }
    }
}

class RechercheVisuelle : public IndexationVisuelle {
protected:
    // The query vector is (1, 0), so a stored vector (content, 1) scores its content number. The
    // lambda uses `encodages`, declared after it, which is fine because it runs only once the
    // fixture is complete.
    EncodeurTexte encodeur = [this](const std::string& texte, std::vector<float>* v, std::string* e) {
        // Counted before the refusal, so a refused text also shows that the encoder was asked.
        ++encodages;
        if (texte == "refus") {
            *e = "refus de l'encodeur";
            return false;
        }
        *v = {1, 0};
        return true;
    };
    int encodages = 0;
};

TEST_F(RechercheVisuelle, RanksTheIndexLikeClasser) {
    double_.contenu = {{1, 10}, {2, 10}, {3, 1}, {4, 3}};
    IndexeurVisuel indexeur(index, double_.source());
    indexeur.indexer(entrees({1, 2, 3, 4}), {});
    // Vectors (content, 1): normalised here so that similarities vary.
    std::vector<ResultatVisuel> r;
    // Photos 1 and 2 share content 10 and score 10 each, since the product is not divided by the
    // vectors' lengths. The threshold of 5 drops scores 1 and 3, and the tie is ordered by id.
    ASSERT_TRUE(rechercher("une plage", encodeur, chemin, empreinte(1), {5.0f, -1}, nullptr, &r, &erreur)) << erreur;
    std::vector<std::int64_t> ids;
    for (const auto& x : r) ids.push_back(x.photoId);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(r[0].similarite, 10.0f);
    const auto attendu = classer({1, 0}, index.vecteursDesPhotos(), {0.0f, 3}, nullptr);
    ASSERT_TRUE(rechercher("une plage", encodeur, chemin, "", {0.0f, 3}, nullptr, &r, &erreur));
    ASSERT_EQ(r.size(), attendu.size());
    for (std::size_t k = 0; k < r.size(); ++k) EXPECT_EQ(r[k].photoId, attendu[k].photoId);
    const std::unordered_set<long long> filtre{3, 4};
    ASSERT_TRUE(rechercher("une plage", encodeur, chemin, "", {0.0f, -1}, &filtre, &r, &erreur));
    ASSERT_EQ(r.size(), 2u);
    // Within the filter, photo 4 scores 3 and photo 3 scores 1, so the better score comes first
    // although its id is higher.
    EXPECT_EQ(r[0].photoId, 4);
}

// A stored NaN vector, or one of another length, is never ranked by the
// search that steps the rows.
TEST_F(RechercheVisuelle, StoredNaNOrOtherLengthVectorsAreNeverRanked) {
    double_.contenu = {{1, 10}, {2, 5}, {3, 7}, {4, 3}};
    IndexeurVisuel indexeur(index, double_.source());
    indexeur.indexer(entrees({1, 2, 3, 4}), {});
    index.fermer();
    {
        // Photo 1 holds content 10 and receives the NaN; photo 3 holds content 7 and receives
        // three floats, with its dimension column changed to match. The index was closed first,
        // and the search reopens the file by its path.
        Brut brut(chemin);
        // (NaN, 1) and (1, 1, 1), little-endian floats.
        ASSERT_TRUE(brut.exec("UPDATE vecteurs SET vecteur = X'0000C07F0000803F' WHERE empreinte = '" +
                              empreinte(10) + "'; UPDATE vecteurs SET dimension = 3, "
                              "vecteur = X'0000803F0000803F0000803F' WHERE empreinte = '" + empreinte(7) + "';"));
    }
    for (int limite : {-1, 1, 10}) {
        SCOPED_TRACE(limite);
        std::vector<ResultatVisuel> r;
        ASSERT_TRUE(rechercher("une plage", encodeur, chemin, "", {-10.0f, limite}, nullptr, &r, &erreur)) << erreur;
        std::vector<std::int64_t> ids;
        for (const auto& x : r) ids.push_back(x.photoId);
        // What is left is photo 2 with score 5 and photo 4 with score 3. A limit of 1 must give
        // photo 2, not a place lost to an unrankable row.
        const std::vector<std::int64_t> attendu = limite == 1 ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{2, 4};
        EXPECT_EQ(ids, attendu);
    }
}

// Few vectors above the threshold: their photos are looked up one by one;
// many: the photos are read once in fingerprint order. Both give classer's
// answer over the stored vectors, shared vectors included.
TEST_F(RechercheVisuelle, BothWaysOfFindingThePhotosGiveClassersAnswer) {
    index.fermer();
    {
        Brut brut(chemin);
        // 3001 is prime, so i * 7919 % 3001 gives 3000 distinct fingerprints in shuffled order:
        // 1917 for i = 1, 833 for i = 2. Row order and fingerprint order thus differ. Each row has
        // an even photo id, and each third row also an odd one: row 3 is shared by photos 6 and 7.
        ASSERT_TRUE(brut.exec(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO vecteurs(empreinte, dimension, vecteur, source) SELECT printf('%064d', i * 7919 % 3001), 4, "
            "randomblob(16), 'image' FROM n; "
            "INSERT INTO photos(photo_id, chemin, empreinte) SELECT rowid * 2, '/p', empreinte FROM vecteurs; "
            "INSERT INTO photos(photo_id, chemin, empreinte) SELECT rowid * 2 + 1, '/p', empreinte FROM vecteurs "
            "WHERE rowid % 3 = 0; COMMIT;"));
    }
    ASSERT_TRUE(index.ouvrirLecture(chemin, &erreur)) << erreur;
    std::vector<VecteurPhoto> tous = index.vecteursDesPhotos();
    // Random bytes as floats: keep the finite, moderate ones only.
    for (auto& p : tous)
        for (float& x : p.vecteur)
            if (!std::isfinite(x) || std::fabs(x) > 1e6f) x = 0;
    index.fermer();
    {
        Brut brut(chemin);
        // One transaction for the 4000 updates, as SQLite would otherwise commit each one to disk
        // separately.
        ASSERT_TRUE(brut.exec("BEGIN"));
        for (const auto& p : tous) {
            std::string hex;
            for (float x : p.vecteur) {
                unsigned char o[4];
                // The bytes are copied in memory order, so the blob holds the float exactly, with
                // no rounding through decimal text. Eight hex digits and the final zero fill the
                // nine characters.
                std::memcpy(o, &x, 4);
                char t[9];
                std::snprintf(t, sizeof t, "%02X%02X%02X%02X", o[0], o[1], o[2], o[3]);
                hex += t;
            }
            // Photos that share a fingerprint write their row twice, with the same cleaned vector,
            // so the order of the updates does not matter.
            ASSERT_TRUE(brut.exec("UPDATE vecteurs SET vecteur = X'" + hex + "' WHERE empreinte = (SELECT empreinte "
                                  "FROM photos WHERE photo_id = " + std::to_string(p.photoId) + ")"));
        }
        ASSERT_TRUE(brut.exec("COMMIT"));
    }
    const std::vector<float> q{0.5f, -0.25f, 1e-3f, 2.0f};
    EncodeurTexte fixe = [&](const std::string&, std::vector<float>* v, std::string*) {
        *v = q;
        return true;
    };
    ASSERT_TRUE(index.ouvrirLecture(chemin, &erreur));
    // Read again after the cleaning, so that classer and the search start from the same stored
    // values. The count is 3000 even ids plus 1000 odd ones.
    tous = index.vecteursDesPhotos();
    ASSERT_EQ(tous.size(), 4000u);
    std::vector<float> sims;
    for (const auto& p : tous) sims.push_back(similariteCosinus(q, p.vecteur));
    // Sorting is valid because the cleaning left no NaN among the scores. In increasing order, the
    // element 500 from the end is a threshold that about 500 of the 4000 photos reach, while minus
    // infinity lets all of them through.
    std::sort(sims.begin(), sims.end());
    // Photos 6 and 7 share a vector, as do 300 and 301. No photo has id 303, because row 151 is
    // not a multiple of 3, so six ids can match.
    const std::unordered_set<long long> filtre{4, 6, 7, 300, 301, 302, 303};
    for (const float seuil : {-std::numeric_limits<float>::infinity(), sims[sims.size() - 500]}) {
        for (const std::unordered_set<long long>* f : {static_cast<const std::unordered_set<long long>*>(nullptr),
                                                       &filtre}) {
            for (int limite : {-1, 10}) {
                SCOPED_TRACE(testing::Message() << seuil << " " << (f != nullptr) << " " << limite);
                const auto attendu = classer(q, tous, {seuil, limite}, f);
                std::vector<ResultatVisuel> r;
                ASSERT_TRUE(rechercher("plage", fixe, chemin, "", {seuil, limite}, f, &r, &erreur)) << erreur;
                ASSERT_EQ(r.size(), attendu.size());
                for (std::size_t k = 0; k < r.size(); ++k) {
                    EXPECT_EQ(r[k].photoId, attendu[k].photoId) << k;
                    // Equality is exact, not approximate: both routes must add the same products
                    // in a way that rounds alike, or ties and the cut could fall differently.
                    EXPECT_EQ(r[k].similarite, attendu[k].similarite) << k;
                }
            }
        }
    }
}

TEST_F(RechercheVisuelle, FailsWithTheFirstReason) {
    // Starts with one result, so the first case shows that a refused search empties the list
    // instead of leaving an old answer in it.
    std::vector<ResultatVisuel> r{{1, 1.0f}};
    // Several cases break more than one rule, which fixes the order of the checks: description,
    // encoder, index file, model, then the encoder's own refusal. The second case, for instance,
    // has a blank text, no encoder and no index, and must report the text.
    const struct Cas {
        std::string texte;
        bool avecEncodeur;
        std::string index;
        std::string modele;
        std::string message;
    } cas[] = {
        {"   ", true, dossier / "absent.sqlite", "", "description vide"},
        {"\t\r\n", false, dossier / "absent.sqlite", "", "description vide"},
        {"plage", false, dossier / "absent.sqlite", "", "aucun encodeur de texte"},
        {"plage", true, dossier / "absent.sqlite", "", "index visuel absent"},
        {"plage", true, chemin, empreinte(2), "index calculé avec un autre modèle : relancer l'indexation"},
        {"refus", true, chemin, empreinte(1), "refus de l'encodeur"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(rechercher(c.texte, c.avecEncodeur ? encodeur : EncodeurTexte{}, c.index, c.modele, {0, -1},
                                nullptr, &r, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_TRUE(r.empty());
    }
    // Searching must not create the index file it was asked to read.
    EXPECT_FALSE(std::filesystem::exists(dossier / "absent.sqlite"));
    // The blank description is refused before the encoder is asked.
    EXPECT_EQ(encodages, 1);
}

// The search keeps the best results while reading the rows: 40 MB of
// vectors do not come into memory.
TEST_F(RechercheVisuelle, ReadsTheVectorsOneRowAtATime) {
    // The index is closed here and the raw connection ends with its block, so no SQLite connection
    // is open at the fork below; SQLite does not allow one to be carried into a child process.
    index.fermer();
    {
        Brut brut(chemin);
        // Each vector is 512 floats of 4 bytes, 2048 bytes, and 20000 of them make about 40 MB.
        // Being all zeros, they score 0 with any finite query and tie.
        ASSERT_TRUE(brut.exec(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO vecteurs(empreinte, dimension, vecteur, source) SELECT printf('%064d', i), 512, "
            "zeroblob(2048), 'image' FROM n; "
            "INSERT INTO photos(photo_id, chemin, empreinte) SELECT rowid, '/p', empreinte FROM vecteurs; COMMIT;"));
    }
    // Peak memory is a high-water mark that does not go down within a process. Measured in the
    // test program itself, an earlier test's peak could hide the growth caused by this search.
    const people::essai::Enfant enfant = people::essai::dansUnEnfant([&] {
        std::vector<float> q(512, 0.0f);
        q[0] = 1;
        EncodeurTexte fixe = [&](const std::string&, std::vector<float>* v, std::string*) {
            *v = q;
            return true;
        };
        // The query and the encoder exist before the first reading, so the difference covers
        // little more than the search and its 200 results.
        struct rusage avant {}, apres {};
        ::getrusage(RUSAGE_SELF, &avant);
        std::vector<ResultatVisuel> r;
        std::string e;
        const bool ok = rechercher("plage", fixe, chemin, "", {-1.0f, 200}, nullptr, &r, &e);
        ::getrusage(RUSAGE_SELF, &apres);
        return std::to_string(ok) + " " + std::to_string(r.size()) + " " + std::to_string(r.front().photoId) + " " +
               std::to_string(apres.ru_maxrss - avant.ru_maxrss);
    });
    ASSERT_TRUE(people::essai::finiSansErreur(enfant)) << enfant.rapport;
    // The child's report is four numbers separated by spaces: success, number of results, first
    // photo id and growth of the peak.
    std::istringstream lu(enfant.rapport);
    int ok = 0;
    std::size_t n = 0;
    long long premier = 0, kio = 0;
    lu >> ok >> n >> premier >> kio;
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(n, 200u);
    EXPECT_EQ(premier, 1);  // all equal: by increasing id
    // The bound is 16384 KiB, against 40000 KiB for the vectors alone, so loading them all at once
    // would exceed it clearly while leaving room for SQLite's page cache.
    EXPECT_LT(kio, 16 * 1024) << "peak memory grew by " << kio << " KiB";
}

}  // namespace
}  // namespace vantorel::visuel

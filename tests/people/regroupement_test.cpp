/*
 * Checks the grouping of face vectors at two levels: the pure functions that turn vectors into
 * groups and neighbours, then the pass that reads free faces from an SQLite index, attaches them
 * to people or proposes new ones, and reports what it did. The pure grouping is held against
 * hand-worked angles and against a slow reference written here. The index tests share a fixture
 * that opens one database and gives every face added through its helper a photo of its own, so a
 * test can read a face back by its photo number. Several of them rely on a call writing either its
 * whole result or nothing, and check both the returned counts and the stored rows.
 */
#include "people/regroupement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <set>

#include "people/index_personnes.h"
#include "tests/people/personnes_test_support.h"

namespace vantorel::people {
namespace {

using essai::angle;
using essai::Dossier;

using Groupes = std::vector<std::vector<int64_t>>;

// A refused pair scores 0, the same value as orthogonal vectors, so the result alone does not tell
// the two apart. The sixty-degree row has a dot product of 2 and two norms of 2, hence 2 / 4 =
// 0.5.
TEST(SimilariteCosinus, NormalisesBothAndRefusesWhatCannotCompare) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* quoi;
        std::vector<float> a, b;
        float attendu;
    } cas[] = {
        {"first empty", {}, {1, 0}, 0.0f},
        {"both empty", {}, {}, 0.0f},
        {"second empty", {1, 0}, {}, 0.0f},
        {"lengths differ", {1, 0}, {1, 0, 0}, 0.0f},
        {"a zero vector", {0, 0}, {1, 0}, 0.0f},
        {"a non-finite vector", {inf, 1}, {1, 0}, 0.0f},
        {"sixty degrees, unnormalised", {2, 0}, {1, std::sqrt(3.0f)}, 0.5f},
        {"same direction", {3, 4}, {6, 8}, 1.0f},
        {"opposite", {1, -1}, {-2, 2}, -1.0f},
        {"orthogonal", {1, 0, 0}, {0, 5, 0}, 0.0f},
    };
    for (const auto& c : cas) EXPECT_FLOAT_EQ(similariteCosinus(c.a, c.b), c.attendu) << c.quoi;
}

// Average linkage the slow, obvious way: the full matrix, always the most
// similar pair of clusters (the lowest indices on ties), merged while at
// least `seuil`.
Groupes reference(const std::vector<std::vector<float>>& v, float seuil) {
    // Each vector starts as a cluster of its own, in index order. The merges below keep the
    // clusters ordered by their smallest member, which is what makes "lowest index" meaningful on
    // ties.
    std::vector<std::vector<int64_t>> clusters;
    for (std::size_t i = 0; i < v.size(); ++i) clusters.push_back({int64_t(i)});
    // The mean runs over the pairs across the two clusters, never those inside one. It is computed
    // again from the vectors at each step, so no rounding builds up from one merge to the next.
    // Pairs that cannot be compared count as 0 and pull the mean down.
    auto moyenne = [&](const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
        double s = 0;
        for (int64_t i : a)
            for (int64_t j : b) s += similariteCosinus(v[std::size_t(i)], v[std::size_t(j)]);
        return s / double(a.size() * b.size());
    };
    while (clusters.size() > 1) {
        // A mean of cosines cannot go below -1, so the first pair replaces this start value and bi
        // and bj end up different.
        double meilleure = -3;
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < clusters.size(); ++i)
            for (std::size_t j = i + 1; j < clusters.size(); ++j) {
                const double s = moyenne(clusters[i], clusters[j]);
                // The strict comparison keeps the first pair met on equal means: the lowest i,
                // then the lowest j.
                if (s > meilleure) {
                    meilleure = s;
                    bi = i;
                    bj = j;
                }
            }
        // A mean equal to the threshold is not below it, so that pair still merges.
        if (meilleure < seuil) break;
        // Since bi < bj, the merged cluster keeps the smallest member of bi and its place in the
        // list. Erasing bj afterwards leaves bi valid and the rest in order.
        clusters[bi].insert(clusters[bi].end(), clusters[bj].begin(), clusters[bj].end());
        std::sort(clusters[bi].begin(), clusters[bi].end());
        clusters.erase(clusters.begin() + std::ptrdiff_t(bj));
    }
    // An index belongs to one cluster only, so this orders the clusters by smallest member. The
    // stable sort by size then keeps that order among equals: {0}, {1, 2, 3} becomes {1, 2, 3},
    // {0}.
    std::sort(clusters.begin(), clusters.end());
    std::stable_sort(clusters.begin(), clusters.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return clusters;
}

TEST(Regrouper, AverageLinkageNotSingleLinkage) {
    // Faces join from 0.5 and groups are reported as neighbours from 0.2. Once {0, 1} is formed,
    // its mean with face 2 is (-0.174 + 0.643) / 2 = 0.235: too low to join, high enough to be a
    // neighbour.
    const OptionsRegroupement options{0.5f, 0.2f};
    const Regroupement r = regrouper({angle(0), angle(50), angle(100)}, options);
    // Single linkage would chain 100 degrees to 50 (cos 50 = 0.64).
    EXPECT_EQ(r.groupes, (Groupes{{0, 1}, {2}}));
    ASSERT_EQ(r.voisins.size(), 2u);
    const float moyenne = float((std::cos(100 * M_PI / 180) + std::cos(50 * M_PI / 180)) / 2);
    // Neighbours hold positions in `groupes`, not vector indices: 1 here means the group {2}. The
    // relation is listed once from each side.
    EXPECT_EQ(r.voisins[0].groupe, 0);
    EXPECT_EQ(r.voisins[0].autre, 1);
    EXPECT_NEAR(r.voisins[0].similarite, moyenne, 1e-6);
    EXPECT_EQ(r.voisins[1].groupe, 1);
    EXPECT_EQ(r.voisins[1].autre, 0);
    // Under the panel's suggestion threshold, no neighbour.
    EXPECT_TRUE(regrouper({angle(0), angle(50), angle(100)}, OptionsRegroupement{}).voisins.empty());
}

TEST(Regrouper, SmallCasesAndTies) {
    const OptionsRegroupement options;
    EXPECT_TRUE(regrouper({}, options).groupes.empty());
    // One vector still makes a group, but with no other group there is nothing to be a neighbour
    // of.
    const Regroupement un = regrouper({{0.3f, 0.4f}}, options);
    EXPECT_EQ(un.groupes, Groupes{{0}});
    EXPECT_TRUE(un.voisins.empty());
    // In the tie row, 60 and -60 degrees both score 0.5 with 0. Once {0, 1} is formed, its mean
    // with the third is (0.5 - 0.5) / 2 = 0, so that one stays out. In the row of differing
    // lengths, {1, 0} and {2, 0} score 1 whatever their norms, while the longer vector scores 0
    // with both.
    const struct {
        const char* quoi;
        std::vector<std::vector<float>> v;
        Groupes attendus;
    } cas[] = {
        {"equal sizes keep the order of their smallest members",
         {angle(0), angle(90), angle(91), angle(1)},
         {{0, 3}, {1, 2}}},
        {"larger groups first", {angle(90), angle(0), angle(1), angle(2)}, {{1, 2, 3}, {0}}},
        {"a tie goes to the lowest index", {angle(0), angle(60), angle(-60)}, {{0, 1}, {2}}},
        {"lengths that differ are never one person", {{1, 0}, {1, 0, 0}, {2, 0}}, {{0, 2}, {1}}},
        {"an empty vector stays alone", {{}, {1, 0}, {1, 0}}, {{1, 2}, {0}}},
        {"exactly the threshold joins", {{1, 0}, {1, std::sqrt(3.0f)}}, {{0, 1}}},
    };
    for (const auto& c : cas) EXPECT_EQ(regrouper(c.v, options).groupes, c.attendus) << c.quoi;
}

TEST(Regrouper, AgreesWithTheObviousAverageLinkage) {
    // The fixed seed repeats the same draws with a given standard library. The comparison does not
    // depend on the values drawn, since both sides receive the same vectors.
    std::mt19937 gen(17);
    std::normal_distribution<float> bruit(0.0f, 1.0f);
    for (int essaiN = 0; essaiN < 12; ++essaiN) {
        SCOPED_TRACE(essaiN);
        // The runs go through 1 to 5 centres and start again at 1, while the dimension alternates
        // between 24 on even runs and 8 on odd ones.
        const int centres = 1 + essaiN % 5;
        const int dimension = essaiN % 2 ? 8 : 24;
        std::vector<std::vector<float>> base(std::size_t(centres), std::vector<float>(std::size_t(dimension), 0.0f));
        for (auto& c : base)
            for (float& x : c) x = bruit(gen);
        std::vector<std::vector<float>> v;
        for (int i = 0; i < 40; ++i) {
            std::vector<float> x = base[std::size_t(gen() % std::uint32_t(centres))];
            // Noise of 0.6 on centres of unit spread puts two vectors of one centre at a cosine of
            // about 1 / 1.36 = 0.74. That lies between the thresholds 0.5 and 0.8, so the runs
            // meet both joined and split centres.
            for (float& y : x) y += 0.6f * bruit(gen);
            v.push_back(x);
        }
        for (const float seuil : {0.2f, 0.5f, 0.8f}) {
            const Regroupement r = regrouper(v, OptionsRegroupement{seuil, 0.1f});
            EXPECT_EQ(r.groupes, reference(v, seuil)) << seuil;
            // Each group's neighbour is the most similar other one.
            for (const GroupeVoisin& g : r.voisins) {
                EXPECT_GE(g.similarite, 0.1f);
                // Two groups at or above the threshold would have merged, so a neighbour left at
                // the end has to be below it.
                EXPECT_LT(g.similarite, seuil);
                EXPECT_NE(g.groupe, g.autre);
            }
        }
    }
}

TEST(Regrouper, AStopFlagGivesNothing) {
    // The flag is up before the call. The result then has no group at all, rather than three
    // groups of one, so a stopped run does not look like a finished one.
    std::atomic<bool> arret{true};
    EXPECT_TRUE(regrouper({angle(0), angle(1), angle(2)}, OptionsRegroupement{}, &arret).groupes.empty());
}

// ---- Proposals in an index

class ProposerGroupesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur;
        // Photo 1 is stored with an empty face list, so each test starts from an index that has a
        // photo but no face.
        ASSERT_NE(index.enregistrerPhoto(essai::photo(1, essai::empreinte(1)), {}, &erreur), 0);
    }
    // A face of its own photo; its id.
    int64_t ajouter(std::vector<float> vecteur) {
        // The counter gives the n-th face added here the photo number 1000 + n. The tests use that
        // number to read a face again, so the order of their calls to this helper matters.
        ++photos;
        const int64_t p = index.enregistrerPhoto(essai::photo(1000 + photos, essai::empreinte(1000 + photos)),
                                                 {essai::visage(std::move(vecteur))}, &erreur);
        EXPECT_NE(p, 0) << erreur;
        return index.visagesDePhoto(1000 + photos).front().id;
    }
    // Memberships as "face:person:confirmed".
    std::vector<std::string> appartenances() {
        // Free faces, whose person is 0, are left out. Two of these lists compare equal only if no
        // membership or confirmation has changed.
        std::vector<std::string> out;
        for (const Visage& v : index.listerVisages())
            if (v.personne != 0)
                out.push_back(std::to_string(v.id) + ":" + std::to_string(v.personne) + ":" + std::to_string(v.confirmee));
        return out;
    }

    // The folder comes first because the path is built from it. Members are destroyed in reverse
    // order, so the index goes before the folder.
    Dossier dossier;
    std::string chemin = dossier / "g.personnes.sqlite";
    IndexPersonnes index;
    std::string erreur;
    int photos = 0;
    OptionsRegroupement options;  // the panel's: 0.5 and 0.363
};

TEST_F(ProposerGroupesTest, NoFreeFaceWritesNothing) {
    const int64_t a = ajouter(angle(0));
    ajouter({});  // no vector: never looked at
    const int64_t p = index.proposerPersonne({a}, &erreur);
    const auto avant = appartenances();
    const BilanRegroupement b = proposerGroupes(index, options);
    // One sum covers the five counters: with a single face that has a vector, already in a person,
    // there is nothing to count.
    EXPECT_EQ(b.visagesLibres + b.rattaches + b.nouvellesPersonnes + b.isoles + b.laisses, 0);
    EXPECT_TRUE(b.suggestions.empty());
    EXPECT_TRUE(b.message.empty());
    EXPECT_EQ(appartenances(), avant);
    EXPECT_EQ(index.listerPersonnes(true).size(), 1u);
    EXPECT_EQ(index.listerPersonnes(true)[0].id, p);
}

TEST_F(ProposerGroupesTest, FreeFacesBecomeAProposedPersonFromTheThreshold) {
    const int64_t a = ajouter({1, 0});
    const int64_t b = ajouter({1, std::sqrt(3.0f)});  // exactly 0.5
    // This face scores 0 with a and -0.87 with b, so it stays alone, and its mean with their group
    // is also far below the suggestion threshold.
    const int64_t seule = ajouter({0, -1});
    const BilanRegroupement bilan = proposerGroupes(index, options);
    EXPECT_EQ(bilan.visagesLibres, 3);
    EXPECT_EQ(bilan.nouvellesPersonnes, 1);
    EXPECT_EQ(bilan.isoles, 1);
    EXPECT_EQ(bilan.rattaches, 0);
    EXPECT_TRUE(bilan.suggestions.empty());
    const auto personnes = index.listerPersonnes(true);
    ASSERT_EQ(personnes.size(), 1u);
    EXPECT_EQ(personnes[0].etat, kPersonneProposee);
    EXPECT_EQ(personnes[0].nom, "");
    const auto membres = index.visagesDePersonne(personnes[0].id);
    ASSERT_EQ(membres.size(), 2u);
    EXPECT_EQ(membres[0].id, a);
    EXPECT_EQ(membres[1].id, b);
    // The pass only proposes: a face it places in a person stays unconfirmed.
    EXPECT_EQ(membres[0].confirmee, 0);
    EXPECT_EQ(index.visagesDePhoto(1000 + 3)[0].id, seule);
    EXPECT_EQ(index.visagesDePhoto(1000 + 3)[0].personne, 0);
}

TEST_F(ProposerGroupesTest, FacesBelowTheThresholdSuggestEachOther) {
    const float c = 0.4f;
    const int64_t a = ajouter({1, 0});
    // The second coordinate gives the vector a norm of 1, so the cosine with {1, 0} is c itself.
    // 0.4 lies between 0.363 and 0.5: a suggestion, but no person.
    const int64_t b = ajouter({c, std::sqrt(1 - c * c)});
    const BilanRegroupement bilan = proposerGroupes(index, options);
    EXPECT_EQ(bilan.isoles, 2);
    EXPECT_EQ(bilan.nouvellesPersonnes, 0);
    ASSERT_EQ(bilan.suggestions.size(), 2u);
    EXPECT_EQ(bilan.suggestions[0].visage, a);
    // Person 0 means that the suggestion points to another free face, given in `autreVisage`, and
    // not to an existing person.
    EXPECT_EQ(bilan.suggestions[0].personne, 0);
    EXPECT_EQ(bilan.suggestions[0].autreVisage, b);
    EXPECT_NEAR(bilan.suggestions[0].similarite, 0.4f, 1e-6);
    EXPECT_EQ(bilan.suggestions[1].visage, b);
    EXPECT_EQ(bilan.suggestions[1].autreVisage, a);
    EXPECT_TRUE(index.listerPersonnes(true).empty());

    // A single free face without people: alone, no suggestion.
    Dossier autre;
    IndexPersonnes seul;
    ASSERT_TRUE(seul.ouvrir(autre / "s.sqlite", &erreur));
    ASSERT_NE(seul.enregistrerPhoto(essai::photo(1, essai::empreinte(1)), {essai::visage({1, 0})}, &erreur), 0);
    const BilanRegroupement s = proposerGroupes(seul, options);
    EXPECT_EQ(s.visagesLibres, 1);
    EXPECT_EQ(s.isoles, 1);
    EXPECT_TRUE(s.suggestions.empty());
}

TEST_F(ProposerGroupesTest, FreeFacesAreFirstProposedToExistingPeople) {
    // Person p: two faces at 0 and 20 degrees; person q at 90 degrees, ignored.
    const int64_t p0 = ajouter(angle(0));
    const int64_t p1 = ajouter(angle(20));
    const int64_t q0 = ajouter(angle(90));
    // People are set up before the free faces are added, so that p holds two faces when the means
    // are taken. A face near only one of them is judged on both.
    const int64_t p = index.proposerPersonne({p0, p1}, &erreur);
    const int64_t q = index.separer({q0}, "Ignorée");
    ASSERT_TRUE(index.ignorer(q));
    ASSERT_TRUE(index.confirmerVisage(p1));
    // -5 degrees is 0.95 on average with p, 80 degrees 0.98 with q; -55
    // and -58 degrees are about 0.42 and 0.37 with p, 0.9986 with each other.
    ajouter(angle(-5));
    ajouter(angle(80));
    const int64_t proche = ajouter(angle(-55));
    ajouter(angle(-58));
    const BilanRegroupement b = proposerGroupes(index, options);
    EXPECT_EQ(b.visagesLibres, 4);
    EXPECT_EQ(b.rattaches, 2);
    EXPECT_EQ(b.nouvellesPersonnes, 1);
    EXPECT_EQ(b.isoles, 0);
    ASSERT_GE(b.suggestions.size(), 1u);
    EXPECT_EQ(b.suggestions[0].visage, proche);
    EXPECT_EQ(b.suggestions[0].personne, p);
    EXPECT_GE(b.suggestions[0].similarite, 0.363f);
    EXPECT_LT(b.suggestions[0].similarite, 0.5f);
    // Photos 1001 to 1003 hold p0, p1 and q0, so the free faces at -5, 80, -55 and -58 degrees are
    // photos 1004 to 1007.
    EXPECT_EQ(index.visagesDePhoto(1000 + 4)[0].personne, p);
    EXPECT_EQ(index.visagesDePhoto(1000 + 5)[0].personne, q);  // an ignored person still attracts
    EXPECT_EQ(index.visagesDePhoto(1000 + 4)[0].confirmee, 0);
    // The new person holds the two free faces; confirmed memberships stay.
    const auto deProche = index.visagesDePhoto(1000 + 6)[0];
    EXPECT_NE(deProche.personne, 0);
    EXPECT_EQ(index.visagesDePhoto(1000 + 7)[0].personne, deProche.personne);
    EXPECT_EQ(index.visagesDePhoto(1000 + 2)[0].confirmee, 1);

    // A detached face is free again and goes back to the same person.
    ASSERT_TRUE(index.detacherVisage(p0));
    // Person p now holds the faces at 20 and -5 degrees, a mean of 0.97 with the detached one. The
    // new person at -55 and -58 degrees also passes the threshold with 0.55, so the face has to go
    // to the best person and not just to one that qualifies.
    const BilanRegroupement encore = proposerGroupes(index, options);
    EXPECT_EQ(encore.visagesLibres, 1);
    EXPECT_EQ(encore.rattaches, 1);
    EXPECT_EQ(index.visagesDePhoto(1000 + 1)[0].personne, p);
}

TEST_F(ProposerGroupesTest, ExactlyTheThresholdToAPersonAttachesAndTiesGoToTheLowestId) {
    const int64_t a = ajouter({1, 0});
    const int64_t b = ajouter({1, 0});
    const int64_t pa = index.proposerPersonne({a}, &erreur);
    const int64_t pb = index.proposerPersonne({b}, &erreur);
    // The tie rule is about ids, so the test first makes sure that pa is the lower one.
    ASSERT_LT(pa, pb);
    const int64_t libre = ajouter({1, std::sqrt(3.0f)});  // 0.5 with both people
    const BilanRegroupement bilan = proposerGroupes(index, options);
    EXPECT_EQ(bilan.rattaches, 1);
    EXPECT_EQ(bilan.isoles, 0);
    EXPECT_EQ(index.visagesDePersonne(pa).size(), 2u);
    EXPECT_EQ(index.visagesDePersonne(pa)[1].id, libre);
}

TEST_F(ProposerGroupesTest, BeyondTheLimitTheMostRecentFacesAreGroupedAndTheRestWait) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(ajouter(angle(i)));
    OptionsRegroupement limite = options;
    // With five free faces and a limit of three, the last three added are grouped and the first
    // two wait. The free count still covers all five.
    limite.maxVisages = 3;
    const BilanRegroupement b = proposerGroupes(index, limite);
    EXPECT_EQ(b.visagesLibres, 5);
    EXPECT_EQ(b.laisses, 2);
    EXPECT_EQ(b.message, "trop de visages libres : 2 laissés pour la prochaine analyse");
    EXPECT_EQ(b.nouvellesPersonnes, 1);
    const auto personnes = index.listerPersonnes(true);
    ASSERT_EQ(personnes.size(), 1u);
    std::vector<int64_t> membres;
    for (const Visage& v : index.visagesDePersonne(personnes[0].id)) membres.push_back(v.id);
    EXPECT_EQ(membres, (std::vector<int64_t>{ids[2], ids[3], ids[4]}));
    // The next call takes those left: they join the person.
    const BilanRegroupement suite = proposerGroupes(index, limite);
    EXPECT_EQ(suite.visagesLibres, 2);
    EXPECT_EQ(suite.laisses, 0);
    EXPECT_TRUE(suite.message.empty());
    EXPECT_EQ(suite.rattaches, 2);
}

TEST_F(ProposerGroupesTest, AStopWritesNothing) {
    const int64_t a = ajouter(angle(0));
    const int64_t p = index.proposerPersonne({a}, &erreur);
    ajouter(angle(1));  // would be attached to p
    ajouter(angle(120));
    ajouter(angle(121));  // would become a person
    // The free faces are counted even when the flag is already up, but nothing is attached,
    // grouped or suggested. The second call, with the flag down, finds the same faces still free.
    std::atomic<bool> arret{true};
    const BilanRegroupement b = proposerGroupes(index, options, &arret);
    EXPECT_TRUE(b.annule);
    EXPECT_EQ(b.visagesLibres, 3);
    EXPECT_EQ(b.rattaches + b.nouvellesPersonnes + b.isoles, 0);
    EXPECT_TRUE(b.suggestions.empty());
    EXPECT_EQ(index.visagesDePersonne(p).size(), 1u);
    EXPECT_EQ(index.listerPersonnes(true).size(), 1u);
    arret = false;
    const BilanRegroupement c = proposerGroupes(index, options, &arret);
    EXPECT_FALSE(c.annule);
    EXPECT_EQ(c.rattaches, 1);
    EXPECT_EQ(c.nouvellesPersonnes, 1);
}

TEST_F(ProposerGroupesTest, AFailedCommitLeavesEveryFaceFree) {
    const int64_t a = ajouter(angle(0));
    const int64_t p = index.proposerPersonne({a}, &erreur);
    ajouter(angle(1));
    ajouter(angle(120));
    ajouter(angle(121));
    // The trigger makes each new person add a row that refers to person -1, which does not exist.
    // As the constraint is deferred, SQLite accepts the inserts and fails only at COMMIT, after
    // the writes of the pass are done. It is installed after p is created, or that setup would
    // fail too.
    ASSERT_TRUE(index.exec("CREATE TABLE piege(p INTEGER REFERENCES personnes(id) DEFERRABLE INITIALLY DEFERRED);"
                           "CREATE TRIGGER piege AFTER INSERT ON personnes BEGIN INSERT INTO piege VALUES(-1); END;",
                           &erreur));
    const BilanRegroupement b = proposerGroupes(index, options);
    EXPECT_EQ(b.message, "FOREIGN KEY constraint failed");
    EXPECT_EQ(b.rattaches + b.nouvellesPersonnes, 0);
    // The face at 1 degree would have joined p, which the trigger does not concern. It stays free
    // because attachments and new people are undone together.
    EXPECT_EQ(index.visagesDePersonne(p).size(), 1u);
    EXPECT_EQ(index.listerPersonnes(true).size(), 1u);
}

// In a child whose address space leaves no room for the similarity
// triangle: every face stays free and a message says why, never a crash.
TEST_F(ProposerGroupesTest, MemoryThatCannotBeHadLeavesEveryFaceFree) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space this test bounds";
#endif
    std::mt19937 gen(3);
    std::normal_distribution<float> n(0, 1);
    std::vector<Visage> visages;
    for (int i = 0; i < 12000; ++i) {
        std::vector<float> v(64);
        for (float& x : v) x = n(gen);
        visages.push_back(essai::visage(std::move(v)));
    }
    ASSERT_NE(index.enregistrerPhoto(essai::photo(2, essai::empreinte(2)), visages, &erreur), 0) << erreur;
    const int64_t a = ajouter(angle(0));
    const int64_t p = index.proposerPersonne({a}, &erreur);
    ajouter(angle(1));  // would be attached
    // An SQLite connection must not be carried across a fork, so it is closed here and the child
    // opens its own.
    index.fermer();

    const essai::Enfant enfant = essai::dansUnEnfant([&] {
        IndexPersonnes i;
        // A value set in advance keeps the report from being empty if opening fails without a
        // message.
        std::string message = "ouverture";
        if (!i.ouvrir(chemin, &message)) return message;
        // The address space is bounded: the 12,000-face triangle needs 288 MB.
        std::ifstream statut("/proc/self/status");
        long vmKo = 0;
        // The line reads "VmSize:", blanks, a number and "kB". `rfind` at position 0 tests the
        // prefix, and `stol` skips the blanks and stops at the unit.
        for (std::string ligne; std::getline(statut, ligne);)
            if (ligne.rfind("VmSize:", 0) == 0) vmKo = std::stol(ligne.substr(7));
        struct rlimit borne {};
        // The limit is the present size plus 24 MB, in bytes, taken once the index is open so that
        // its memory is already counted. The triangle of 12000 x 11999 / 2 floats cannot fit in
        // that. The limit holds for the child alone.
        borne.rlim_cur = borne.rlim_max = rlim_t(vmKo + 24 * 1024) * 1024;
        ::setrlimit(RLIMIT_AS, &borne);
        const BilanRegroupement b = proposerGroupes(i, OptionsRegroupement{});
        return b.message + "|" + std::to_string(b.rattaches + b.nouvellesPersonnes);
    });
    EXPECT_TRUE(essai::finiSansErreur(enfant)) << "status " << enfant.statut;
    const std::string& rapport = enfant.rapport;
    // There are 12,001 free faces, but the message counts 12,000: the one close to p was set apart
    // before the grouping. It is not written either, as the 0 shows.
    EXPECT_EQ(rapport, "mémoire insuffisante pour regrouper 12000 visages|0");

    // The parent opens the file again to check what was stored, not just what the child reported.
    ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur;
    EXPECT_EQ(index.listerPersonnes(true).size(), 1u);
    EXPECT_EQ(index.visagesDePersonne(p).size(), 1u);
}

}  // namespace
}  // namespace vantorel::people

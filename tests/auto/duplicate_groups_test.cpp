// Grouping of hashed photos: the guard on capture times and exposures, the
// transitive groups and their order, the threshold's bounds, and the
// multi-index search against a plain scan of every pair.
#include "auto/duplicate_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// Feeds hand-made entries to the guard and to the grouping, and compares the resulting ids; no
// photo or catalogue is involved. An entry needs just an id and a 64-bit hash: an empty date or a
// zero exposure value stands for one that is not known. The guard is checked alone first, then the
// grouping on hashes whose differing bits can be counted by hand, and last on large random sets
// against a slow reference. That reference calls the same guard as the code under test, so the
// guard's own rules rest on the first table alone.
PhashEntry groupesEntree(std::int64_t id, std::uint64_t hash, std::string date = {}, float ouverture = 0,
                         float vitesse = 0, float iso = 0) {
    PhashEntry e;
    e.id = id;
    e.phash = hash;
    e.captured_at = std::move(date);
    e.aperture = ouverture;
    e.shutter = vitesse;
    e.iso = iso;
    return e;
}

// Keeps the order of the groups and of the ids inside them, so comparing with a literal list
// checks both orders.
std::vector<std::vector<std::int64_t>> groupesIds(const std::vector<DuplicateGroup>& groupes) {
    std::vector<std::vector<std::int64_t>> ids;
    for (const DuplicateGroup& g : groupes) ids.push_back(g.photoIds);
    return ids;
}

TEST(DuplicateGuard, CaptureTimesThenExposuresThenMissingTimes) {
    struct Cas {
        const char* nom;
        PhashEntry a, b;
        bool autorise;
    };
    // With a limit of 3 s, close times pass whatever the exposures; beyond it the exposures must
    // agree. 5.6 and 5.7 differ by 1.8 % and pass, 5.6 and 6.3 by 12.5 % and do not. Two missing
    // times pass without a look at the exposures, but one missing time does not. A time that
    // cannot be read is not taken for a missing one: paired with a missing time, it still leaves
    // the decision to the exposures.
    const Cas cas[] = {
        {"3 s apart", groupesEntree(1, 0, "2024-05-01T10:00:00", 2.8f, 0.01f, 100),
         groupesEntree(2, 0, "2024-05-01T10:00:03", 8, 0.5f, 3200), true},
        {"4 s apart, other exposures", groupesEntree(1, 0, "2024-05-01T10:00:00", 2.8f, 0.01f, 100),
         groupesEntree(2, 0, "2024-05-01T10:00:04", 8, 0.5f, 3200), false},
        {"apertures 5.6 and 5.7, an hour apart", groupesEntree(1, 0, "2024-05-01T10:00:00", 5.6f, 0.004f, 400),
         groupesEntree(2, 0, "2024-05-01T11:00:00", 5.7f, 0.004f, 400), true},
        {"apertures 5.6 and 6.3", groupesEntree(1, 0, "2024-05-01T10:00:00", 5.6f, 0.004f, 400),
         groupesEntree(2, 0, "2024-05-01T11:00:00", 6.3f, 0.004f, 400), false},
        {"ISO 400 and 408 (within 2 %)", groupesEntree(1, 0, "2024-05-01T10:00:00", 4, 0.01f, 400),
         groupesEntree(2, 0, "2024-05-02T10:00:00", 4, 0.01f, 408), true},
        {"no exposure values at all", groupesEntree(1, 0, "2024-05-01T10:00:00"),
         groupesEntree(2, 0, "2024-06-01T10:00:00"), true},
        {"no capture times, other exposures", groupesEntree(1, 0, "", 2, 0.1f, 100),
         groupesEntree(2, 0, "", 11, 1, 800), true},
        {"one time missing, other exposures", groupesEntree(1, 0, "2024-05-01T10:00:00", 2, 0.1f, 100),
         groupesEntree(2, 0, "", 11, 1, 800), false},
        {"a time that does not read", groupesEntree(1, 0, "hier soir", 2, 0.1f, 100),
         groupesEntree(2, 0, "", 11, 1, 800), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(exifGuardAllows(c.a, c.b, 3), c.autorise);
        // The same pair swapped: the answer must not depend on which photo comes first.
        EXPECT_EQ(exifGuardAllows(c.b, c.a, 3), c.autorise);
    }
}

TEST(DuplicateGrouping, ChainsGroupTransitivelyInIdOrder) {
    // 0 and 0x7 differ by 3 bits, 0x7 and 0x3F by 3, 0 and 0x3F by 6.
    const std::vector<PhashEntry> chaine = {groupesEntree(9, 0x3F), groupesEntree(4, 0), groupesEntree(7, 0x7)};
    // 4 and 9 are 6 bits apart, over the threshold, and are joined through 7. The entries come in
    // as 9, 4, 7, so the expected list also checks the sorting.
    EXPECT_EQ(groupesIds(groupDuplicates(chaine, 3, 3)), (std::vector<std::vector<std::int64_t>>{{4, 7, 9}}));
    // At 2 bits neither link of the chain holds, and no group is left.
    EXPECT_TRUE(groupDuplicates(chaine, 2, 3).empty());

    // Groups by their first id; singles left out.
    const std::vector<PhashEntry> plusieurs = {groupesEntree(30, 0xFF00), groupesEntree(12, 0xF0F0F0F0F0F0F0F0ull),
                                               groupesEntree(5, 0xFF01), groupesEntree(20, 0xF0F0F0F0F0F0F0F1ull),
                                               groupesEntree(8, 0x123456789ull)};
    // 30 and 5 differ by one bit, as do 12 and 20; 8 has no neighbour. The input starts with 30,
    // but the group of 5 comes first because its smallest id is lower.
    EXPECT_EQ(groupesIds(groupDuplicates(plusieurs, 2, 3)),
              (std::vector<std::vector<std::int64_t>>{{5, 30}, {12, 20}}));
    EXPECT_TRUE(groupDuplicates({groupesEntree(1, 0)}, 6, 3).empty());
    EXPECT_TRUE(groupDuplicates({}, 6, 3).empty());
}

TEST(DuplicateGrouping, ThresholdIsClampedToTheHashWidth) {
    // 0xABCD and 0xABCC differ in their last bit only, so the third entry stays out at threshold 0
    // and would join at 1.
    const std::vector<PhashEntry> proches = {groupesEntree(1, 0xABCD), groupesEntree(2, 0xABCD),
                                             groupesEntree(3, 0xABCC)};
    // −3 acts as 0: identical hashes only.
    EXPECT_EQ(groupesIds(groupDuplicates(proches, -3, 3)), (std::vector<std::vector<std::int64_t>>{{1, 2}}));
    // 100 acts as 64: complements pass, the guard alone decides.
    const std::vector<PhashEntry> opposes = {groupesEntree(1, 0x5555), groupesEntree(2, ~0x5555ull),
                                             groupesEntree(3, 0, "2024-01-01T00:00:00", 2, 1, 100)};
    // The third entry is within 64 bits of both others, but it has a time and exposure values
    // where they have none, so the guard refuses it.
    EXPECT_EQ(groupesIds(groupDuplicates(opposes, 100, 3)), (std::vector<std::vector<std::int64_t>>{{1, 2}}));
}

// Components of the pairs found by testing every pair, by a walk: the
// reference the multi-index search must reproduce.
std::vector<DuplicateGroup> groupesParToutesLesPaires(const std::vector<PhashEntry>& e, int seuil, int secondes) {
    const std::size_t n = e.size();
    std::vector<std::vector<std::size_t>> voisins(n);
    // Takes each pair once and records it on both sides, so that the walk can cross it from either
    // end. The cost is quadratic: 5,000 entries make about 12.5 million pairs.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (std::popcount(e[i].phash ^ e[j].phash) <= seuil && exifGuardAllows(e[i], e[j], secondes)) {
                voisins[i].push_back(j);
                voisins[j].push_back(i);
            }
    std::vector<bool> vu(n, false);
    std::vector<DuplicateGroup> groupes;
    for (std::size_t s = 0; s < n; ++s) {
        // An entry without neighbours is no group: singles are left out, as in the code under
        // test.
        if (vu[s] || voisins[s].empty()) continue;
        DuplicateGroup g;
        std::vector<std::size_t> pile{s};
        vu[s] = true;
        while (!pile.empty()) {
            const std::size_t i = pile.back();
            pile.pop_back();
            g.photoIds.push_back(e[i].id);
            for (std::size_t j : voisins[i])
                if (!vu[j]) {
                    // Marked when stacked, not when taken off: an entry reached from two
                    // neighbours would otherwise be stacked twice and its id listed twice.
                    vu[j] = true;
                    pile.push_back(j);
                }
        }
        // The walk yields ids in stack order; sorting them makes the lists comparable, and puts
        // the smallest id in front for the sort of the groups below.
        std::sort(g.photoIds.begin(), g.photoIds.end());
        groupes.push_back(std::move(g));
    }
    std::sort(groupes.begin(), groupes.end(),
              [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.photoIds.front() < b.photoIds.front(); });
    return groupes;
}

TEST(DuplicateGrouping, MultiIndexFindsTheGroupsOfThePlainScan) {
    // 5,000 hashes: random ones, and clusters planted around seeds with up to
    // twice the threshold's flips (so chains and near misses occur), some
    // with capture times the guard refuses.
    std::mt19937_64 alea(20240501);
    for (const int seuil : {0, 1, 3, 6, 9, 15}) {
        SCOPED_TRACE(seuil);
        std::vector<PhashEntry> entrees;
        std::int64_t id = 1000;
        while (entrees.size() < 5000) {
            const std::uint64_t graine = alea();
            // Clusters of 1 to 6 entries; the last one is always completed, so a set holds 5,000
            // to 5,005.
            const int taille = int(alea() % 6) + 1;
            for (int k = 0; k < taille; ++k) {
                std::uint64_t h = graine;
                // From 0 to 2 × seuil + 1 flips: up to 7 for a threshold of 3, and 0 or 1 for a
                // threshold of 0. A bit drawn twice flips back, so the real distance can be
                // smaller.
                const int flips = int(alea() % std::uint64_t(2 * seuil + 2));
                for (int f = 0; f < flips; ++f) h ^= std::uint64_t(1) << (alea() % 64);
                std::string date;
                // About one entry in four is dated, with seconds from 10 to 49, so that two digits
                // are enough. Some dated pairs fall within the 3 s and others do not.
                if (alea() % 4 == 0)
                    date = "2024-05-01T10:00:" + std::to_string(10 + int(alea() % 40));
                entrees.push_back(groupesEntree(id, h, date, alea() % 3 == 0 ? 2.8f : 0.0f));
                // Steps of 1 to 3 keep the ids unique and leave gaps, so a position returned in
                // place of an id would show.
                id += 1 + std::int64_t(alea() % 3);
            }
        }
        // Separates the members of a cluster and breaks the id order, so the search cannot lean on
        // either.
        std::shuffle(entrees.begin(), entrees.end(), alea);
        const std::vector<DuplicateGroup> attendus = groupesParToutesLesPaires(entrees, seuil, 3);
        // Makes sure that there is something to compare: two empty lists would be equal too.
        EXPECT_GT(attendus.size(), 50u);
        EXPECT_EQ(groupDuplicates(entrees, seuil, 3), attendus);
    }
}

}  // namespace
}  // namespace vantorel

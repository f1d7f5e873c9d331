/*
 * Links entry indices in a disjoint-set forest and reads the groups out of its trees. Capture
 * times are parsed once up front, then candidate pairs come either from a scan of every pair or,
 * for small thresholds, from a sort on chunks of the hash bits. Both paths hand a pair to the same
 * guard and the same union, so they differ in speed and not in result. Sorting at the end makes
 * the output independent of the order of the unions.
 */
#include "auto/duplicate_groups.h"

#include "auto/imganalysis.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantorel {

namespace {

// An entry's capture time, read once.
struct GardeDate {
    QDateTime date;
    bool vide = true;  // no capture time recorded
};

// An unreadable text leaves vide false and date invalid, so such an entry can pass only on its
// exposure values.
GardeDate gardeLire(const PhashEntry& e) {
    GardeDate g;
    g.vide = e.captured_at.empty();
    if (!g.vide) g.date = QDateTime::fromString(QString::fromStdString(e.captured_at), Qt::ISODate);
    return g;
}

bool gardeProches(float a, float b) {
    return std::fabs(a - b) <= 0.02f * std::max(std::fabs(a), std::fabs(b)) + 0.0001f;
}

// Times too far apart do not reject a pair by themselves, since matching exposure values still
// pass it.
bool gardeAutorise(const PhashEntry& a, const GardeDate& da, const PhashEntry& b, const GardeDate& db,
                   int maxSeconds) {
    if (da.date.isValid() && db.date.isValid() && std::llabs(da.date.secsTo(db.date)) <= (long long)maxSeconds)
        return true;
    if (gardeProches(a.aperture, b.aperture) && gardeProches(a.shutter, b.shutter) && gardeProches(a.iso, b.iso))
        return true;
    return da.vide && db.vide;
}

// Disjoint sets over the entry indices: path halving, union by rank, on equal
// ranks the second root under the first.
class Forets {
public:
    explicit Forets(std::size_t n) : parent_(n), rang_(n, 0) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
    }
    std::size_t racine(std::size_t i) {
        while (parent_[i] != i) {
            // Each step hooks the node to its grandparent, which shortens the path without a
            // second pass or recursion.
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void unir(std::size_t i, std::size_t j) {
        std::size_t a = racine(i), b = racine(j);
        if (a == b) return;
        if (rang_[a] < rang_[b]) std::swap(a, b);
        parent_[b] = a;
        if (rang_[a] == rang_[b]) ++rang_[a];
    }

private:
    std::vector<std::size_t> parent_;
    std::vector<int> rang_;
};

// Below this the chunks grow too narrow to sort the pairs apart.
constexpr int kSeuilIndexMultiple = 16;

}  // namespace

bool exifGuardAllows(const PhashEntry& a, const PhashEntry& b, int maxSeconds) {
    return gardeAutorise(a, gardeLire(a), b, gardeLire(b), maxSeconds);
}

std::vector<DuplicateGroup> groupDuplicates(const std::vector<PhashEntry>& entries, int maxHamming, int maxSeconds) {
    const std::size_t n = entries.size();
    if (n < 2) return {};
    const int seuil = std::clamp(maxHamming, 0, 64);
    std::vector<GardeDate> dates;
    dates.reserve(n);
    for (const PhashEntry& e : entries) dates.push_back(gardeLire(e));
    Forets forets(n);
    // The guard judges the pair and not the group: two members joined through a third may fail it
    // between themselves.
    auto essayer = [&](std::size_t i, std::size_t j) {
        if (gardeAutorise(entries[i], dates[i], entries[j], dates[j], maxSeconds)) forets.unir(i, j);
    };

    // The hashes side by side: the scans below read them by the million.
    std::vector<std::uint64_t> hashes(n);
    for (std::size_t i = 0; i < n; ++i) hashes[i] = entries[i].phash;
    if (seuil >= kSeuilIndexMultiple) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const std::uint64_t h = hashes[i];
            for (std::size_t j = i + 1; j < n; ++j)
                if (imganalysis::hammingDistance(h, hashes[j]) <= seuil) essayer(i, j);
        }
    } else {
        // seuil + 1 disjoint chunks, as even as 64 bits allow. A pair is
        // examined in the first chunk it agrees on, and only there.
        const int k = seuil + 1;
        // Chunk c covers bits decalage[c] up to decalage[c + 1], and the last bound is 64. For
        // seuil 10, k is 11: nine chunks of 6 bits, then two of 5.
        std::vector<int> decalage(std::size_t(k) + 1, 0);
        for (int c = 0; c < k; ++c) decalage[std::size_t(c) + 1] = decalage[std::size_t(c)] + 64 / k + (c < 64 % k);
        auto morceau = [&](std::uint64_t h, int c) {
            const int largeur = decalage[std::size_t(c) + 1] - decalage[std::size_t(c)];
            // With seuil 0 the single chunk is 64 bits wide, and shifting a 64-bit value by 64 is
            // undefined.
            const std::uint64_t masque = largeur >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << largeur) - 1;
            return (h >> decalage[std::size_t(c)]) & masque;
        };
        // By chunk value, then index; each with its whole hash beside it.
        struct Cle {
            std::uint64_t morceau, hash;
            std::uint32_t indice;
            bool operator<(const Cle& o) const {
                return morceau != o.morceau ? morceau < o.morceau : indice < o.indice;
            }
        };
        std::vector<Cle> ordre(n);
        for (int c = 0; c < k; ++c) {
            for (std::size_t i = 0; i < n; ++i) ordre[i] = {morceau(hashes[i], c), hashes[i], std::uint32_t(i)};
            // Equal chunk values become neighbours, and the index tie-break keeps the lower index
            // first in each pair.
            std::sort(ordre.begin(), ordre.end());
            for (std::size_t debut = 0, fin = 0; debut < n; debut = fin) {
                while (fin < n && ordre[fin].morceau == ordre[debut].morceau) ++fin;
                for (std::size_t a = debut; a < fin; ++a) {
                    const std::uint64_t h = ordre[a].hash;
                    for (std::size_t b = a + 1; b < fin; ++b) {
                        // A chunk of x is zero exactly where the two hashes agree on it, so x
                        // serves both the distance and the test on earlier chunks.
                        const std::uint64_t x = h ^ ordre[b].hash;
                        if (imganalysis::hammingDistance(x, 0) > seuil) continue;
                        bool dejaVue = false;
                        // Identical hashes meet in all k chunks but are tried at c = 0 only.
                        for (int p = 0; p < c && !dejaVue; ++p) dejaVue = morceau(x, p) == 0;
                        if (!dejaVue) essayer(ordre[a].indice, ordre[b].indice);
                    }
                }
            }
        }
    }

    // Slots of indices that are not roots stay empty and are dropped below along with the single
    // entries.
    std::vector<std::vector<std::size_t>> parRacine(n);
    for (std::size_t i = 0; i < n; ++i) parRacine[forets.racine(i)].push_back(i);
    std::vector<DuplicateGroup> groupes;
    for (const std::vector<std::size_t>& membres : parRacine) {
        if (membres.size() < 2) continue;
        DuplicateGroup g;
        g.photoIds.reserve(membres.size());
        for (std::size_t i : membres) g.photoIds.push_back(entries[i].id);
        std::sort(g.photoIds.begin(), g.photoIds.end());
        groupes.push_back(std::move(g));
    }
    std::sort(groupes.begin(), groupes.end(),
              [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.photoIds.front() < b.photoIds.front(); });
    return groupes;
}

}  // namespace vantorel

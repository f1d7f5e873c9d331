/*
 * Turns face vectors into proposed people. proposerGroupes reads the index's faces, compares each
 * free one with the people already there, and passes the rest to regrouper, which knows nothing of
 * the index and answers with positions in its input. regrouper fills a triangle of pair
 * similarities, lets chaineVoisins consume it into a list of merges, then joins the merges that
 * reach the threshold. The positions are mapped back to face ids before the writes, which share
 * one transaction on the index's connection. A stop flag is polled at each stage, and a stop gives
 * up the whole result.
 */
#include "people/regroupement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <numeric>
#include <optional>

#include <sqlite3.h>

#include "catalog/sqlite_statement.h"
#include "engine/compute/large_buffer.h"
#include "people/index_personnes.h"

namespace vantorel::people {

namespace detail {

// The grouping's writes inside one transaction of the index's connection.
class EcrituresRegroupement {
public:
    // The raw handle, needed to open the transaction around the writes; proposerGroupes takes null
    // as a closed index.
    static sqlite3* connexion(IndexPersonnes& index) { return index.db_; }
    // A proposed person with its faces, rolled back alone when one of its
    // proposals fails.
    static bool personneProposee(IndexPersonnes& index, const std::vector<int64_t>& visages) {
        // A savepoint nests inside the transaction already open, so a failed person can be undone
        // without losing the attachments and people written before it.
        if (!sqlite::exec(index.db_, "SAVEPOINT personne_proposee;", nullptr)) return false;
        const bool ok = index.insererPersonneProposee(visages, nullptr) != 0;
        if (!ok) sqlite::exec(index.db_, "ROLLBACK TO personne_proposee;", nullptr);
        // ROLLBACK TO undoes the writes but leaves the savepoint on SQLite's stack, so the release
        // runs in both cases; `ok` is tested last for that reason.
        return sqlite::exec(index.db_, "RELEASE personne_proposee;", nullptr) && ok;
    }
};

}  // namespace detail

namespace {

// A null flag means the run cannot be stopped. Relaxed order is enough because no other data is
// read on the strength of the flag.
bool arrete(const std::atomic<bool>* arret) { return arret != nullptr && arret->load(std::memory_order_relaxed); }

// Scaled to unit length in double precision; zeros when the sum of squares
// is not a positive finite number.
std::vector<float> normaliser(const std::vector<float>& v) {
    // The square of a finite float fits in a double, so the sum is non-finite only when an element
    // is. (3, 4) gives 25, then (0.6, 0.8).
    double somme = 0;
    for (float x : v) somme += double(x) * double(x);
    std::vector<float> n(v.size(), 0.0f);
    if (somme > 0 && std::isfinite(somme)) {
        const double inverse = 1.0 / std::sqrt(somme);
        for (std::size_t i = 0; i < v.size(); ++i) n[i] = float(double(v[i]) * inverse);
    }
    // A vector left at zeros has similarity 0 with every other, so it never reaches a positive
    // threshold.
    return n;
}

// The sum of the products in double precision. Products of floats are exact
// in double; eight partial sums let the loop run on vector lanes.
[[gnu::noinline]] double produitScalaire(const float* __restrict a, const float* __restrict b, std::size_t n) {
    // Floating-point addition may not be reordered by default, so the eight lanes are written out.
    // With n = 10, one block of eight goes to `s` and the last two products to `reste`.
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t l = 0; l < 8; ++l) s[l] += double(a[i + l]) * double(b[i + l]);
    double reste = 0;
    for (; i < n; ++i) reste += double(a[i]) * double(b[i]);
    return (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) + reste;
}

// The similarity of two vectors already normalised as the rule asks.
float similariteNormalisee(const std::vector<float>& a, const std::vector<float>& b) {
    // The length test also keeps the product from reading past the end of the shorter vector.
    if (a.empty() || a.size() != b.size()) return 0.0f;
    return float(produitScalaire(a.data(), b.data(), a.size()));
}

// The mean of the pair similarities (each rounded to float), one side
// normalised once more by the rule.
float moyenneVersEnsemble(const std::vector<float>& visage, const std::vector<std::vector<float>>& ensemble) {
    // `ensemble` must not be empty, since its size is the divisor; proposerGroupes creates a
    // person's entry only by adding a vector to it.
    double somme = 0;
    for (const auto& r : ensemble) somme += double(similariteNormalisee(visage, r));
    return float(somme / double(ensemble.size()));
}

// The upper triangle of a symmetric n x n matrix without its diagonal.
class Triangle {
public:
    // On huge pages where the kernel allows: a column read walks one row
    // after another, and small pages would miss the TLB at each.
    explicit Triangle(std::size_t n) : n_(n) { vantorel::detail::redimensionnerGrand(valeurs_, n * (n - 1) / 2); }
    // Both orders of a pair reach the same cell. Row i starts after the shorter and shorter rows
    // above it: with n = 4, (0, 3) is cell 2, (1, 2) is cell 3 and (2, 3) is cell 5, the last of
    // six. i and j must differ, as the diagonal has no cell and j - i - 1 would wrap.
    float& operator()(std::size_t i, std::size_t j) {
        if (i > j) std::swap(i, j);
        return valeurs_[i * n_ - i * (i + 1) / 2 + (j - i - 1)];
    }

private:
    std::size_t n_;
    std::vector<float> valeurs_;
};

// One merge: u < v are the slots of the two clusters and s their average similarity. The union
// stays in slot u, so a slot's number is the smallest index of its cluster.
struct FusionEnregistree {
    std::size_t u;
    std::size_t v;
    float s;
};

// Average linkage by nearest-neighbour chain; false when stopped.
bool chaineVoisins(std::size_t n, Triangle& S, std::vector<FusionEnregistree>* fusions,
                   const std::atomic<bool>* arret) {
    // Expects n of at least 2. Each link of the chain is the nearest neighbour of the one before;
    // when the last two are nearest to each other they merge, until n - 1 merges are recorded. S
    // is overwritten on the way.
    std::vector<char> actif(n, 1);
    std::vector<double> taille(n, 1.0);
    std::vector<std::size_t> chaine;
    chaine.reserve(n);
    fusions->reserve(n - 1);
    std::size_t actifs = n;
    std::size_t premier = 0;
    while (actifs >= 2) {
        // `premier` never needs to go back, because a retired slot is never reactivated.
        if (chaine.empty()) {
            while (!actif[premier]) ++premier;
            chaine.push_back(premier);
        }
        const std::size_t g = chaine.back();
        const bool avecP = chaine.size() >= 2;
        const std::size_t p = avecP ? chaine[chaine.size() - 2] : 0;
        std::size_t b = n;
        float meilleur = -2.0f;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == g || !actif[k]) continue;
            const float s = S(g, k);
            // The test on b accepts the first active slot whatever its similarity, so b is a valid
            // index: at least two slots are active here. Among equals the lowest index wins.
            if (s > meilleur || b == n) {
                meilleur = s;
                b = k;
            }
        }
        // A tie goes to the previous link. The chain therefore grows only toward a strictly higher
        // similarity and cannot circle among equal ones.
        if (!(avecP && (S(g, p) >= S(g, b) || p == b))) {
            chaine.push_back(b);
            continue;
        }
        const std::size_t u = std::min(g, p);
        const std::size_t v = std::max(g, p);
        fusions->push_back({u, v, S(g, p)});
        const double tu = taille[u];
        const double tv = taille[v];
        for (std::size_t k = 0; k < n; ++k) {
            if (k == u || k == v || !actif[k]) continue;
            // The average weighted by cluster sizes equals the mean over all pairs: sizes 2 and 1
            // at 0.6 and 0.3 give 0.5. Row v is left stale, which is harmless as inactive slots
            // are skipped.
            S(u, k) = float((tu * double(S(u, k)) + tv * double(S(v, k))) / (tu + tv));
        }
        taille[u] = tu + tv;
        actif[v] = 0;
        --actifs;
        // Both merged clusters leave the chain. The links before them stay valid, since under
        // average linkage a union is never closer to a third cluster than the nearer of its two
        // parts.
        chaine.pop_back();
        chaine.pop_back();
        if (arrete(arret)) return false;
    }
    return true;
}

}  // namespace

float similariteCosinus(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 0.0f;
    return similariteNormalisee(normaliser(a), normaliser(b));
}

Regroupement regrouper(const std::vector<std::vector<float>>& vecteurs, const OptionsRegroupement& options,
                       const std::atomic<bool>* arret) {
    Regroupement r;
    const std::size_t n = vecteurs.size();
    if (n == 0) return r;
    try {
        // Normalised, then normalised again as the similarity rule does.
        std::vector<std::vector<float>> w(n);
        for (std::size_t i = 0; i < n; ++i) w[i] = normaliser(normaliser(vecteurs[i]));
        std::vector<std::size_t> parent(n);
        std::iota(parent.begin(), parent.end(), std::size_t(0));
        if (n >= 2) {
            std::vector<FusionEnregistree> fusions;
            {
                // The block frees the triangle once the merges are listed, before the groups are
                // built.
                Triangle S(n);
                for (std::size_t i = 0; i < n; ++i) {
                    if (arrete(arret)) return {};
                    for (std::size_t j = i + 1; j < n; ++j) S(i, j) = similariteNormalisee(w[i], w[j]);
                }
                if (!chaineVoisins(n, S, &fusions, arret)) return {};
            }
            // Average-linkage similarities never rise along the tree: the
            // merges at or above the threshold are the tree cut there. Each
            // set's root is its smallest index.
            auto racine = [&](std::size_t x) {
                // Each step points x at its grandparent, which keeps later walks short.
                while (parent[x] != x) {
                    parent[x] = parent[parent[x]];
                    x = parent[x];
                }
                return x;
            };
            for (const FusionEnregistree& f : fusions) {
                // The chain does not deliver merges in order of similarity, so all are examined:
                // with a threshold of 0.5, merges at 0.8, 0.45 and 0.6 keep the first and third.
                if (!(f.s >= options.seuil)) continue;
                const std::size_t a = racine(f.u);
                const std::size_t b = racine(f.v);
                if (a < b)
                    parent[b] = a;
                else if (b < a)
                    parent[a] = b;
            }
            for (std::size_t i = 0; i < n; ++i) racine(i);
        }
        // n marks a root without a group yet. As roots are smallest indices, groups are created in
        // order of their first member, and the stable sort below keeps that order among equal
        // sizes.
        std::vector<std::size_t> groupeDeRacine(n, n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t x = i;
            while (parent[x] != x) x = parent[x];
            if (groupeDeRacine[x] == n) {
                groupeDeRacine[x] = r.groupes.size();
                r.groupes.emplace_back();
            }
            r.groupes[groupeDeRacine[x]].push_back(int64_t(i));
        }
        std::stable_sort(r.groupes.begin(), r.groupes.end(),
                         [](const auto& a, const auto& b) { return a.size() > b.size(); });

        // Each group's most similar other group, every pair of groups once;
        // candidates reach each group in ascending order, so the first best
        // is kept on ties.
        const std::size_t m = r.groupes.size();
        // Recomputed from the vectors, since the triangle was overwritten and freed.
        std::vector<float> meilleure(m, -2.0f);
        std::vector<std::size_t> autre(m, m);
        for (std::size_t i = 0; i < m; ++i) {
            if (arrete(arret)) return {};
            for (std::size_t j = i + 1; j < m; ++j) {
                double somme = 0;
                for (int64_t a : r.groupes[i])
                    for (int64_t b : r.groupes[j])
                        somme += double(similariteNormalisee(w[std::size_t(a)], w[std::size_t(b)]));
                const float s = float(somme / (double(r.groupes[i].size()) * double(r.groupes[j].size())));
                if (s > meilleure[i]) {
                    meilleure[i] = s;
                    autre[i] = j;
                }
                if (s > meilleure[j]) {
                    meilleure[j] = s;
                    autre[j] = i;
                }
            }
        }
        // `autre` is still m when there is a single group. The relation is one-way: a group's best
        // neighbour may itself be closer to a third.
        for (std::size_t i = 0; i < m; ++i) {
            if (autre[i] != m && meilleure[i] >= options.seuilSuggestion && meilleure[i] < options.seuil)
                r.voisins.push_back({int64_t(i), int64_t(autre[i]), meilleure[i]});
        }
    } catch (const std::bad_alloc&) {
        // Drops whatever was partly built. Non-empty input otherwise yields at least one group,
        // which is how proposerGroupes recognises this case.
        return {};
    }
    return r;
}

BilanRegroupement proposerGroupes(IndexPersonnes& index, const OptionsRegroupement& options,
                                  const std::atomic<bool>* arret) {
    BilanRegroupement bilan;
    // Starts from a blank report, so counts of writes that are rolled back do not reach the
    // caller.
    auto echouer = [&](std::string message) {
        BilanRegroupement vide;
        vide.visagesLibres = bilan.visagesLibres;
        vide.laisses = bilan.laisses;
        vide.message = std::move(message);
        return vide;
    };
    auto interrompre = [&]() {
        BilanRegroupement vide = echouer(bilan.message);
        vide.annule = true;
        return vide;
    };
    // Declared outside the try so the handler can report it; still 0 when memory runs out before
    // the clustering.
    std::size_t pool = 0;
    try {
        // `libres` and `reste` point into this vector, which must stay unchanged until the
        // suggestions are built.
        const std::vector<Visage> visages = index.listerVisages();
        std::map<int64_t, std::vector<std::vector<float>>> references;
        std::vector<const Visage*> libres;
        for (const Visage& v : visages) {
            if (v.vecteur.empty()) continue;
            if (v.personne != 0)
                references[v.personne].push_back(normaliser(normaliser(v.vecteur)));
            else
                libres.push_back(&v);
        }
        bilan.visagesLibres = int32_t(libres.size());
        const std::size_t plafond = std::size_t(std::max(options.maxVisages, int32_t(0)));
        if (libres.size() > plafond) {
            bilan.laisses = int32_t(libres.size() - plafond);
            // The first in listing order wait and the last are kept: 20,005 free faces with a
            // limit of 20,000 drop the first five.
            libres.erase(libres.begin(), libres.begin() + bilan.laisses);
            bilan.message = "trop de visages libres : " + std::to_string(bilan.laisses) +
                            " laissés pour la prochaine analyse";
        }

        struct Rattachement {
            int64_t visage;
            int64_t personne;
        };
        std::vector<Rattachement> rattachements;
        std::vector<const Visage*> reste;
        std::vector<SuggestionVisage> versPersonnes;
        // Attachments decided here are not added to `references`, so the outcome does not depend
        // on the order of the faces. Between equally close people the smallest id wins, as the map
        // is ordered.
        for (const Visage* f : libres) {
            if (arrete(arret)) return interrompre();
            const std::vector<float> nf = normaliser(f->vecteur);
            int64_t proche = 0;
            float meilleure = -2.0f;
            for (const auto& [id, ensemble] : references) {
                const float s = moyenneVersEnsemble(nf, ensemble);
                if (s > meilleure) {
                    meilleure = s;
                    proche = id;
                }
            }
            if (proche != 0 && meilleure >= options.seuil) {
                rattachements.push_back({f->id, proche});
                continue;
            }
            // A face that merely resembles a person still joins the clustering, so it can receive
            // a suggestion and end up in a new group as well.
            reste.push_back(f);
            if (proche != 0 && meilleure >= options.seuilSuggestion)
                versPersonnes.push_back({f->id, proche, 0, meilleure});
        }

        pool = reste.size();
        std::vector<std::vector<float>> vecteurs;
        vecteurs.reserve(reste.size());
        for (const Visage* f : reste) vecteurs.push_back(f->vecteur);
        const Regroupement r = regrouper(vecteurs, options, arret);
        // Tested before the empty result below, which would otherwise report a stop as a memory
        // shortage.
        if (arrete(arret)) return interrompre();
        if (!reste.empty() && r.groupes.empty())
            return echouer("mémoire insuffisante pour regrouper " + std::to_string(pool) + " visages");

        // Groups are sorted by size, so the first tells whether any has two faces. With nothing to
        // write, no transaction is opened.
        const bool aEcrire = !rattachements.empty() || (!r.groupes.empty() && r.groupes.front().size() >= 2);
        sqlite3* db = detail::EcrituresRegroupement::connexion(index);
        std::optional<sqlite::Transaction> t;
        if (aEcrire) {
            if (db == nullptr) return echouer("index fermé");
            t.emplace(db);
            if (!t->ok()) return echouer(t->error());
        }
        for (const Rattachement& a : rattachements) {
            if (arrete(arret)) return interrompre();
            // A refused proposal is left out of the count and the run goes on.
            if (index.proposerAppartenance(a.visage, a.personne)) ++bilan.rattaches;
        }
        for (const auto& groupe : r.groupes) {
            if (groupe.size() < 2) {
                ++bilan.isoles;
                continue;
            }
            if (arrete(arret)) return interrompre();
            std::vector<int64_t> ids;
            ids.reserve(groupe.size());
            // Group members are positions in `reste`, in whose order `vecteurs` was filled.
            for (int64_t i : groupe) ids.push_back(reste[std::size_t(i)]->id);
            if (detail::EcrituresRegroupement::personneProposee(index, ids)) ++bilan.nouvellesPersonnes;
        }
        // The last poll: once the commit begins, a stop no longer has an effect.
        if (arrete(arret)) return interrompre();
        if (t) {
            std::string message;
            if (!t->commit(&message)) return echouer(message);
        }
        bilan.suggestions = std::move(versPersonnes);
        for (const GroupeVoisin& g : r.voisins) {
            const auto& seul = r.groupes[std::size_t(g.groupe)];
            // Larger groups already became proposals. Two lone faces nearest to each other produce
            // two suggestions, one from each side.
            if (seul.size() != 1) continue;
            bilan.suggestions.push_back({reste[std::size_t(seul.front())]->id, 0,
                                         reste[std::size_t(r.groupes[std::size_t(g.autre)].front())]->id,
                                         g.similarite});
        }
    } catch (const std::bad_alloc&) {
        return echouer("mémoire insuffisante pour regrouper " + std::to_string(pool) + " visages");
    }
    return bilan;
}

}  // namespace vantorel::people

#include "auto/lot.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "catalog/catalog.h"

namespace vantorel::lot {

namespace {

using Horloge = std::chrono::steady_clock;

// A group's elements end at 1, 3, 7, 15, 31, 63, then every 64 photos: the
// first writes show at once, and a group cut short by time ends at the next
// of these bounds, never beyond.
constexpr int kGroupeMax = 64;
// Computing a group stops after this long, so that its photos are committed
// and reported without waiting for a slow computation of the next ones.
constexpr auto kCalculMax = std::chrono::milliseconds(8);
// Time one catalogue call may spend writing before it commits: the
// catalogue's lock and its write lock are held about this long, plus one
// photo and the commit.
constexpr std::int64_t kEcritureMaxUs = 4000;

}  // namespace

Bilan executer(Catalog& catalogue, const std::vector<Element>& elements, const FonctionCalcul& calcul,
               const std::string& libelle, const std::function<bool()>& annulation,
               const std::function<void(int, int)>& progres, const std::function<void(long long)>& ecrite) {
    Bilan bilan;
    if (!calcul) return bilan;
    const int n = int(elements.size());
    int suivant = 1;  // next element to compute
    int signale = 0;  // elements whose progress is reported
    int borne = 0;    // last element of the current group
    const auto signaler = [&](int jusqua) {
        for (int i = signale + 1; i <= jusqua; ++i)
            if (progres && (i == n || i % 8 == 0)) progres(i, n);
        signale = std::max(signale, jusqua);
    };
    std::vector<Catalog::DevelopHistoryWrite> ecritures;
    std::vector<int> rangs;    // the element of each write
    std::vector<int> comptes;  // its Calcul::compte
    while (suivant <= n && !bilan.annule) {
        if (suivant > borne) borne = std::min(2 * borne + 1, borne + kGroupeMax);
        const int fin = std::min(n, borne);
        const Horloge::time_point debut = Horloge::now();
        while (suivant <= fin) {
            if (annulation && annulation()) {
                bilan.annule = true;
                break;
            }
            const Element& e = elements[std::size_t(suivant - 1)];
            const std::string& avant = e.json.str();
            Calcul c = calcul(avant);
            if (c.statut == 0) {
                ecritures.push_back({e.id, std::move(c.json), avant});
                rangs.push_back(suivant);
                comptes.push_back(c.compte);
            } else if (c.statut == 2) {
                ++bilan.ecartees;
            }
            ++suivant;
            if (Horloge::now() - debut >= kCalculMax) break;
        }
        // Each call commits the photos it tried; ecrite follows the commit.
        std::size_t k = 0;
        while (k < ecritures.size()) {
            const std::vector<Catalog::DevelopWriteOutcome> issues = catalogue.setDevelopParamsWithHistoryBatch(
                std::span<const Catalog::DevelopHistoryWrite>(ecritures).subspan(k), libelle, kEcritureMaxUs);
            for (const Catalog::DevelopWriteOutcome issue : issues) {
                Catalog::DevelopHistoryWrite& w = ecritures[k];
                signaler(rangs[k] - 1);
                if (issue == Catalog::DevelopWriteOutcome::Written) {
                    bilan.ids.push_back(w.photoId);
                    bilan.avant.push_back(std::move(w.expectedJson));
                    bilan.apres.push_back(std::move(w.json));
                    bilan.total += comptes[k];
                    if (ecrite) ecrite(w.photoId);
                } else if (issue == Catalog::DevelopWriteOutcome::Changed) {
                    ++bilan.retouchees;
                } else {
                    // A failure leaves the text as it was; a photo edited or
                    // deleted meanwhile counts as such.
                    const std::optional<PhotoRecord> actuel = catalogue.photoById(w.photoId);
                    if (!actuel || actuel->develop_params.str() != w.expectedJson)
                        ++bilan.retouchees;
                    else
                        ++bilan.echecs;
                }
                signaler(rangs[k]);
                ++k;
            }
        }
        signaler(suivant - 1);
        ecritures.clear();
        rangs.clear();
        comptes.clear();
    }
    return bilan;
}

int64_t prochainNumeroGeste() {
    static int64_t numero = 0;
    return ++numero;
}

}  // namespace vantorel::lot

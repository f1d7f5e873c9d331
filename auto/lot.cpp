#include "auto/lot.h"

#include "catalog/catalog.h"

namespace vantorel::lot {

Bilan executer(Catalog& catalogue, const std::vector<Element>& elements, const FonctionCalcul& calcul,
               const std::string& libelle, const std::function<bool()>& annulation,
               const std::function<void(int, int)>& progres, const std::function<void(long long)>& ecrite) {
    Bilan bilan;
    if (!calcul) return bilan;
    const int n = int(elements.size());
    for (int i = 1; i <= n; ++i) {
        if (annulation && annulation()) {
            bilan.annule = true;
            break;
        }
        const Element& e = elements[std::size_t(i - 1)];
        const std::string& avant = e.json.str();
        Calcul c = calcul(avant);
        if (c.statut == 0) {
            if (catalogue.setDevelopParamsWithHistory(e.id, c.json, libelle, avant)) {
                bilan.ids.push_back(e.id);
                bilan.avant.push_back(avant);
                bilan.apres.push_back(std::move(c.json));
                bilan.total += c.compte;
                if (ecrite) ecrite(e.id);
            } else {
                // The write answers false for a changed text as for a failure:
                // the stored text tells them apart.
                const std::optional<PhotoRecord> actuel = catalogue.photoById(e.id);
                if (!actuel || actuel->develop_params.str() != avant)
                    ++bilan.retouchees;
                else
                    ++bilan.echecs;
            }
        } else if (c.statut == 2) {
            ++bilan.ecartees;
        }
        if (progres && (i == n || i % 8 == 0)) progres(i, n);
    }
    return bilan;
}

int64_t prochainNumeroGeste() {
    static int64_t numero = 0;
    return ++numero;
}

}  // namespace vantorel::lot

/*
 * Running tasks sit in a mutex-guarded map; tokens hold it weakly, so one released after the
 * registry is gone does nothing.
 */
#include "ui/shell/taches_fenetre.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace vantorel {

struct RegistreTaches::Etat {
    mutable std::mutex verrou;
    // Ids only grow, so map order is opening order, and two tasks with the same name keep separate
    // entries.
    std::map<std::uint64_t, QString> taches;
    std::uint64_t suivant = 0;
};

RegistreTaches::RegistreTaches() : etat_(std::make_shared<Etat>()) {}
RegistreTaches::~RegistreTaches() = default;

RegistreTaches::Jeton RegistreTaches::ouvrir(const QString& nom) {
    std::uint64_t id = 0;
    {
        std::lock_guard verrou(etat_->verrou);
        id = ++etat_->suivant;
        etat_->taches.emplace(id, nom);
    }
    std::weak_ptr<Etat> faible = etat_;
    // The token owns no object: its deleter only unlists the task.
    return Jeton(static_cast<void*>(nullptr), [faible, id](void*) {
        // The strong pointer outlives the guard below, so the mutex is unlocked before the state
        // can be destroyed.
        if (auto etat = faible.lock()) {
            std::lock_guard verrou(etat->verrou);
            etat->taches.erase(id);
        }
    });
}

QStringList RegistreTaches::enCours() const {
    std::lock_guard verrou(etat_->verrou);
    QStringList noms;
    for (const auto& [id, nom] : etat_->taches) noms << nom;
    return noms;
}

bool RegistreTaches::vide() const {
    std::lock_guard verrou(etat_->verrou);
    return etat_->taches.empty();
}

}  // namespace vantorel

#include "ai/reserve_modeles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "ai/activite_ia.h"
#include "ai/image_tools.h"

namespace vantorel::ai {

namespace {

std::atomic<FabriqueOutilsIA*> gFabrique{nullptr};

template <class T>
std::shared_ptr<T> absent(std::string* erreur) {
    if (erreur != nullptr) *erreur = messageModeleAbsent();
    return nullptr;
}

bool leve(const std::atomic<bool>* drapeau) { return drapeau != nullptr && drapeau->load(); }

const char* nomDeLOutil(OutilIA outil) {
    static const char* const noms[] = {"débruitage",  "détourage",      "masque d'objet", "repères du visage",
                                       "profondeur",  "paysage",        "défloutage",     "agrandissement",
                                       "identité du visage", "recherche visuelle", "Moebius"};
    const int32_t v = static_cast<int32_t>(outil);
    return v >= 0 && v <= 10 ? noms[v] : "?";
}

}  // namespace

std::shared_ptr<EstimateurProfondeur> FabriqueOutilsIA::profondeur(const ModelStore&, std::string* erreur,
                                                                   const std::atomic<bool>*) {
    return absent<EstimateurProfondeur>(erreur);
}
std::shared_ptr<Segmenteur> FabriqueOutilsIA::segmenteur(const ModelStore&, std::string* erreur,
                                                         const std::atomic<bool>*) {
    return absent<Segmenteur>(erreur);
}
std::shared_ptr<DetecteurVisage> FabriqueOutilsIA::detecteurVisage(const ModelStore&, std::string* erreur,
                                                                   const std::atomic<bool>*) {
    return absent<DetecteurVisage>(erreur);
}
std::shared_ptr<SegmenteurSemantique> FabriqueOutilsIA::paysage(const ModelStore&, std::string* erreur,
                                                                const std::atomic<bool>*) {
    return absent<SegmenteurSemantique>(erreur);
}
std::shared_ptr<Detoureur> FabriqueOutilsIA::detoureur(const ModelStore&, std::string* erreur,
                                                       const std::atomic<bool>*, std::atomic<bool>*) {
    return absent<Detoureur>(erreur);
}
std::shared_ptr<EncodeurIdentite> FabriqueOutilsIA::identite(const ModelStore&, std::string* erreur,
                                                             const std::atomic<bool>*) {
    return absent<EncodeurIdentite>(erreur);
}
bool FabriqueOutilsIA::preparer(OutilIA, const ModelStore&, const std::atomic<bool>*, std::string* erreur, bool) {
    if (erreur != nullptr) *erreur = messageModeleAbsent();
    return false;
}
bool FabriqueOutilsIA::present(const ModelStore&, ModelId) const { return false; }
uint64_t FabriqueOutilsIA::octetsPoids(OutilIA, const ModelStore&) const { return 0; }
std::size_t FabriqueOutilsIA::sessionsEnCache() const { return 0; }
void FabriqueOutilsIA::viderSessions() {}

const std::vector<OutilIA>& outilsDeRetouche() {
    static const std::vector<OutilIA> outils = {OutilIA::Debruitage, OutilIA::Detourage, OutilIA::Objet,
                                                OutilIA::Visage,     OutilIA::Profondeur, OutilIA::Paysage,
                                                OutilIA::Deflou,     OutilIA::Agrandissement};
    return outils;
}

void installerFabriqueOutilsIA(FabriqueOutilsIA* fabrique) { gFabrique.store(fabrique, std::memory_order_release); }

FabriqueOutilsIA& fabriqueOutilsIA() {
    static FabriqueOutilsIA integree;
    FabriqueOutilsIA* f = gFabrique.load(std::memory_order_acquire);
    return f != nullptr ? *f : integree;
}

struct ReserveModeles::Emplacement {
    std::mutex verrou;
    std::condition_variable condition;
    bool enCours = false;    // a load is under way
    int32_t attente = 0;     // callers inside an accessor, neither returned nor loading
    uint64_t generation = 0; // advanced by each release
    std::string racine;
    bool charge = false;
    uint64_t octets = 0;     // weight bytes while charge
    std::shared_ptr<void> contenu;
};

ReserveModeles* ReserveModeles::instance() {
    static ReserveModeles* reserve = new ReserveModeles();  // never destroyed: callers outlive statics
    return reserve;
}

ReserveModeles::ReserveModeles() = default;
ReserveModeles::~ReserveModeles() = default;

ReserveModeles::Emplacement& ReserveModeles::emplacement(OutilIA outil) const {
    std::lock_guard<std::mutex> l(verrou_);
    std::unique_ptr<Emplacement>& e = emplacements_[outil];
    if (!e) e = std::make_unique<Emplacement>();
    return *e;
}

template <class T, class Creer>
std::shared_ptr<T> ReserveModeles::obtenir(OutilIA outil, const ModelStore& store, std::string* erreur,
                                           const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours,
                                           Creer&& creer) {
    Emplacement& s = emplacement(outil);
    const std::string& r = store.racine();
    std::shared_ptr<void> aLacher;
    uint64_t generation = 0;
    {
        std::unique_lock<std::mutex> l(s.verrou);
        ++s.attente;
        for (;;) {
            if (s.charge && s.racine == r && s.contenu) {
                --s.attente;
                signalerActiviteIA();
                return std::static_pointer_cast<T>(s.contenu);
            }
            if (s.enCours) {
                s.condition.wait_for(l, std::chrono::milliseconds(100));
                if (leve(annule)) {
                    --s.attente;
                    if (erreur != nullptr) *erreur = "chargement du modèle abandonné";
                    return nullptr;
                }
                continue;
            }
            --s.attente;
            if (chargementEnCours != nullptr) chargementEnCours->store(true);
            if (leve(annule)) {
                if (chargementEnCours != nullptr) chargementEnCours->store(false);
                if (erreur != nullptr) *erreur = "chargement du modèle abandonné";
                return nullptr;
            }
            if (s.racine != r) {
                s.charge = false;
                s.racine.clear();
                aLacher = std::move(s.contenu);
            }
            s.enCours = true;
            generation = s.generation;
            break;
        }
    }
    aLacher.reset();
    std::string message;
    std::shared_ptr<T> objet = creer(&message);
    {
        std::lock_guard<std::mutex> l(s.verrou);
        s.enCours = false;
        if (objet && (s.generation == generation || s.attente > 0)) {
            s.contenu = objet;
            s.racine = r;
            s.charge = true;
            s.octets = fabriqueOutilsIA().octetsPoids(outil, store);
        }
        s.condition.notify_all();
    }
    if (chargementEnCours != nullptr) chargementEnCours->store(false);
    if (!objet && erreur != nullptr) *erreur = message;
    return objet;
}

std::shared_ptr<EstimateurProfondeur> ReserveModeles::profondeur(const ModelStore& store, std::string* erreur,
                                                                 const std::atomic<bool>* annule) {
    return obtenir<EstimateurProfondeur>(OutilIA::Profondeur, store, erreur, annule, nullptr, [&](std::string* m) {
        return fabriqueOutilsIA().profondeur(store, m, annule);
    });
}

std::shared_ptr<Segmenteur> ReserveModeles::segmenteur(const ModelStore& store, std::string* erreur,
                                                       const std::atomic<bool>* annule) {
    return obtenir<Segmenteur>(OutilIA::Objet, store, erreur, annule, nullptr,
                               [&](std::string* m) { return fabriqueOutilsIA().segmenteur(store, m, annule); });
}

std::shared_ptr<DetecteurVisage> ReserveModeles::detecteurVisage(const ModelStore& store, std::string* erreur,
                                                                 const std::atomic<bool>* annule) {
    return obtenir<DetecteurVisage>(OutilIA::Visage, store, erreur, annule, nullptr, [&](std::string* m) {
        return fabriqueOutilsIA().detecteurVisage(store, m, annule);
    });
}

std::shared_ptr<SegmenteurSemantique> ReserveModeles::paysage(const ModelStore& store, std::string* erreur,
                                                              const std::atomic<bool>* annule) {
    return obtenir<SegmenteurSemantique>(OutilIA::Paysage, store, erreur, annule, nullptr,
                                         [&](std::string* m) { return fabriqueOutilsIA().paysage(store, m, annule); });
}

std::shared_ptr<Detoureur> ReserveModeles::detoureur(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule,
                                                     std::atomic<bool>* chargementEnCours) {
    return obtenir<Detoureur>(OutilIA::Detourage, store, erreur, annule, chargementEnCours, [&](std::string* m) {
        return fabriqueOutilsIA().detoureur(store, m, annule, nullptr);
    });
}

std::shared_ptr<EncodeurIdentite> ReserveModeles::identite(const ModelStore& store, std::string* erreur,
                                                           const std::atomic<bool>* annule) {
    return obtenir<EncodeurIdentite>(OutilIA::Identite, store, erreur, annule, nullptr,
                                     [&](std::string* m) { return fabriqueOutilsIA().identite(store, m, annule); });
}

bool ReserveModeles::preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                              std::string* erreur, bool ignorerPlafond) {
    if (leve(annule)) return false;
    if (outil == OutilIA::Visuel) {
        if (erreur != nullptr) *erreur = "la recherche visuelle ne passe pas par la réserve";
        return false;
    }
    if (pret(outil, store.racine())) return true;
    bool ok = false;
    switch (outil) {
    case OutilIA::Profondeur:
        ok = profondeur(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Objet:
        ok = segmenteur(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Visage:
        ok = detecteurVisage(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Paysage:
        ok = paysage(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Detourage:
        ok = detoureur(store, erreur, annule, nullptr) != nullptr;
        break;
    default: {
        Emplacement& s = emplacement(outil);
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> l(s.verrou);
            generation = s.generation;
        }
        ok = fabriqueOutilsIA().preparer(outil, store, annule, erreur, ignorerPlafond);
        if (ok) {
            std::lock_guard<std::mutex> l(s.verrou);
            if (s.generation == generation) {
                s.contenu.reset();
                s.racine = store.racine();
                s.charge = true;
                s.octets = fabriqueOutilsIA().octetsPoids(outil, store);
            }
        }
        break;
    }
    }
    if (!ok) return false;
    if (!pret(outil, store.racine())) {
        if (erreur != nullptr) *erreur = std::string("modèle rendu pendant sa préparation : ") + nomDeLOutil(outil);
        return false;
    }
    return true;
}

bool ReserveModeles::pret(OutilIA outil, const std::string& racine) const {
    std::lock_guard<std::mutex> l(verrou_);
    auto it = emplacements_.find(outil);
    if (it == emplacements_.end()) return false;
    std::lock_guard<std::mutex> ls(it->second->verrou);
    return it->second->charge && it->second->racine == racine;
}

void ReserveModeles::liberer(OutilIA outil) {
    Emplacement& s = emplacement(outil);
    std::shared_ptr<void> aLacher;
    {
        std::lock_guard<std::mutex> l(s.verrou);
        ++s.generation;
        s.charge = false;
        s.octets = 0;
        s.racine.clear();
        aLacher = std::move(s.contenu);
    }
}

void ReserveModeles::liberer() {
    std::vector<OutilIA> outils;
    {
        std::lock_guard<std::mutex> l(verrou_);
        for (const auto& [outil, e] : emplacements_) outils.push_back(outil);
    }
    for (OutilIA outil : outils) liberer(outil);
    fabriqueOutilsIA().viderSessions();
}

int ReserveModeles::precharger(const std::vector<OutilIA>& outils, const ModelStore& store,
                               const std::atomic<bool>* annule) {
    int prets = 0;
    for (OutilIA outil : outils) {
        if (leve(annule)) break;
        std::string erreur;
        if (preparer(outil, store, annule, &erreur, false)) ++prets;
    }
    return prets;
}

bool ReserveModeles::enConstruction() const {
    std::lock_guard<std::mutex> l(verrou_);
    for (const auto& [outil, e] : emplacements_) {
        std::lock_guard<std::mutex> ls(e->verrou);
        if (e->enCours) return true;
    }
    return false;
}

uint64_t ReserveModeles::octetsTenus() const {
    std::lock_guard<std::mutex> l(verrou_);
    uint64_t total = 0;
    for (const auto& [outil, e] : emplacements_) {
        std::lock_guard<std::mutex> ls(e->verrou);
        if (e->charge) total += e->octets;
    }
    return total;
}

}  // namespace vantorel::ai

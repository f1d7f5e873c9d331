/*
 * Gets a tool ready before its first use: its models are checked on disk, loaded into a reserve
 * under a memory ceiling, and its accelerator graphs are run once in advance. The reserve is the
 * shared state, asked whether it holds the tool before loading, after it, and again after the
 * warm-up. Refusals leave through one helper that writes the message and returns false.
 * Preparation and direct graph opening share one call, so both pass the same session settings.
 */
#include <memory>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"

namespace vantorel::ai {

namespace {

bool leveDrapeauPreparation(const std::atomic<bool>* drapeau) { return drapeau != nullptr && drapeau->load(); }

bool refuserPreparation(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

bool modeleInstallePourPreparation(const ModelStore& store, ModelId id) {
    return id == kModeleDeflou ? modeleDeflouPresent(store) : store.present(id);
}

std::unique_ptr<Session> ouvrirGrapheOutil(const std::string& chemin, const GrapheOutil& g, std::string* erreur) {
    return Session::charger(chemin, g.backend, erreur, g.fils, g.mlProgram, g.rapide, g.unites, g.options);
}

}  // namespace

bool FabriqueOutilsOnnx::preparerDans(ReserveModeles& reserve, OutilIA outil, const ModelStore& store,
                                      const std::atomic<bool>* annule, std::string* erreur, bool ignorerPlafond) {
    const std::string absent = std::string("modèle absent : ") + nomDeLOutil(outil);
    const std::vector<GrapheOutil> graphes = graphesDeLOutil(outil, store);
    if (graphes.empty()) return refuserPreparation(erreur, absent);
    for (const GrapheOutil& g : graphes)
        if (!modeleInstallePourPreparation(store, g.modele)) return refuserPreparation(erreur, absent);
    // Derived files (half-precision variants); a failure leaves the graph.
    for (const GrapheOutil& g : graphes) store.preparer(g.modele);
    const std::string& racine = store.racine();
    if (reserve.pret(outil, racine)) return true;
    const int64_t poids = poidsDeLOutil(store, outil);
    // The sum may equal the ceiling: with 1000 allowed and 600 held, a tool of 400 loads and one
    // of 401 is refused.
    if (!ignorerPlafond && reserve.plafond() < poids + reserve.octetsTenus())
        return refuserPreparation(erreur, std::string("plafond mémoire atteint avant ") + nomDeLOutil(outil));

    bool charge = false;
    switch (outil) {
    case OutilIA::Detourage:
        charge = reserve.detoureur(store, erreur, annule, nullptr) != nullptr;
        break;
    case OutilIA::Objet:
        charge = reserve.segmenteur(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Visage:
        charge = reserve.detecteurVisage(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Profondeur:
        charge = reserve.profondeur(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Paysage:
        charge = reserve.paysage(store, erreur, annule) != nullptr;
        break;
    case OutilIA::Debruitage:
    case OutilIA::Deflou:
    case OutilIA::Agrandissement:
    case OutilIA::Generatif:
        charge = reserve.chargerSessionsDeLOutil(outil, store, graphes, poids, annule, erreur);
        break;
    default:
        charge = FabriqueOutilsIA::preparerDans(reserve, outil, store, annule, erreur, ignorerPlafond);
        break;
    }
    if (!charge) return false;
    const std::string rendu = std::string("modèle rendu pendant sa préparation : ") + nomDeLOutil(outil);
    // A non-null pointer above shows only that the load worked; the reserve may have let the tool
    // go since, so it is asked again.
    if (!reserve.pret(outil, racine)) return refuserPreparation(erreur, rendu);
    // Open and warm up the graphs asked on the accelerator, so that their
    // first real use finds them in the session cache.
    for (const GrapheOutil& g : graphes) {
        if (g.backend != Backend::CoreMl) continue;
        // A cancel here returns false without writing a message, and what the reserve has loaded
        // stays there.
        if (leveDrapeauPreparation(annule)) return false;
        // Warm-up errors land in this local string and are dropped: a graph that fails to open or
        // run here does not fail the preparation.
        std::string ignore;
        std::unique_ptr<Session> session = ouvrirGrapheOutil(cheminDuGraphe(store, g), g, &ignore);
        // A negative size skips the dummy run; zero still runs it.
        if (session && g.tailleFactice >= 0) session->executerFactice(g.tailleFactice, &ignore);
    }
    return reserve.pret(outil, racine) || refuserPreparation(erreur, rendu);
}

std::shared_ptr<void> FabriqueOutilsOnnx::ouvrirGraphe(const std::string& chemin, const GrapheOutil& graphe,
                                                       std::string* erreur) {
    std::unique_ptr<Session> session = ouvrirGrapheOutil(chemin, graphe, erreur);
    // Going through shared_ptr<Session> keeps the right deleter once the type is erased to void. A
    // failed open gives an empty pointer.
    return std::shared_ptr<Session>(std::move(session));
}

}  // namespace vantorel::ai

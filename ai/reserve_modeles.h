#pragma once
// The AI tools, the factory that makes their models, and the process-wide
// pool that keeps what the factory handed out, per tool and store root, until
// it is released. The built-in factory loads nothing: every tool reports its
// model absent until a factory that can is installed.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ai/model_store.h"

namespace vantorel::ai {

// The tools' own headers define these.
class EstimateurProfondeur;
class Segmenteur;
class DetecteurVisage;
class SegmenteurSemantique;
class Detoureur;
class EncodeurIdentite;  // ai/identite.h

enum class OutilIA : int32_t {
    Debruitage = 0,
    Detourage = 1,
    Objet = 2,
    Visage = 3,
    Profondeur = 4,
    Paysage = 5,
    Deflou = 6,
    Agrandissement = 7,
    Identite = 8,
    Visuel = 9,
    Generatif = 10,
};

// What makes the tools' models. Each default gives nothing (false or null)
// with messageModeleAbsent() in *erreur (when not null). Implementations are
// called from any thread, several at once.
class FabriqueOutilsIA {
public:
    virtual ~FabriqueOutilsIA() = default;
    virtual std::shared_ptr<EstimateurProfondeur> profondeur(const ModelStore& store, std::string* erreur,
                                                             const std::atomic<bool>* annule);
    virtual std::shared_ptr<Segmenteur> segmenteur(const ModelStore& store, std::string* erreur,
                                                   const std::atomic<bool>* annule);
    virtual std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore& store, std::string* erreur,
                                                             const std::atomic<bool>* annule);
    virtual std::shared_ptr<SegmenteurSemantique> paysage(const ModelStore& store, std::string* erreur,
                                                          const std::atomic<bool>* annule);
    virtual std::shared_ptr<Detoureur> detoureur(const ModelStore& store, std::string* erreur,
                                                 const std::atomic<bool>* annule,
                                                 std::atomic<bool>* chargementEnCours);
    // The face identity encoder.
    virtual std::shared_ptr<EncodeurIdentite> identite(const ModelStore& store, std::string* erreur,
                                                       const std::atomic<bool>* annule);
    // Loads what the tool needs ahead of its use; for the tools without an
    // accessor above (denoise, upscale, deblur, identity, generative fill).
    virtual bool preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                          std::string* erreur, bool ignorerPlafond);
    // True when the factory can use the model from this store.
    virtual bool present(const ModelStore& store, ModelId id) const;
    // Bytes of weights the tool's model takes once loaded from this store
    // (0 when unknown); the pool counts them while it holds the tool.
    virtual uint64_t octetsPoids(OutilIA outil, const ModelStore& store) const;
    // The inference sessions kept open by the factory's runtime, and their
    // release (a factory without a runtime keeps none).
    virtual std::size_t sessionsEnCache() const;
    virtual void viderSessions();
};

// The editing tools a preload prepares, in order: denoise, cut-out, object,
// face, depth, landscape, deblur, upscale.
const std::vector<OutilIA>& outilsDeRetouche();

// Installs the factory the pool asks from then on (not owned; null restores
// the built-in one). Any thread; the pool keeps what an earlier factory gave
// until it is released.
void installerFabriqueOutilsIA(FabriqueOutilsIA* fabrique);
// The installed factory, or the built-in one.
FabriqueOutilsIA& fabriqueOutilsIA();

// The process-wide pool. Each accessor hands back the object held for the
// tool when it came from the same store root, else asks the factory (outside
// any lock; callers of the same tool wait for that one load, in steps of
// 100 ms so that their `annule` is honoured) and holds what it gives.
class ReserveModeles {
public:
    static ReserveModeles* instance();
    ReserveModeles();
    ~ReserveModeles();
    ReserveModeles(const ReserveModeles&) = delete;
    ReserveModeles& operator=(const ReserveModeles&) = delete;

    std::shared_ptr<EstimateurProfondeur> profondeur(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule);
    std::shared_ptr<Segmenteur> segmenteur(const ModelStore& store, std::string* erreur,
                                           const std::atomic<bool>* annule);
    std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule);
    std::shared_ptr<SegmenteurSemantique> paysage(const ModelStore& store, std::string* erreur,
                                                  const std::atomic<bool>* annule);
    std::shared_ptr<Detoureur> detoureur(const ModelStore& store, std::string* erreur,
                                         const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours);
    // The face identity encoder, held as the identity tool.
    std::shared_ptr<EncodeurIdentite> identite(const ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>* annule);
    // Loads the tool's model into the pool: through its accessor for the five
    // above, else through the factory's preparer. False with a message when
    // it cannot, without one when `annule` is set.
    bool preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule, std::string* erreur,
                  bool ignorerPlafond);
    // The tool is held, loaded from the store rooted at `racine`.
    bool pret(OutilIA outil, const std::string& racine) const;
    // Drops what the pool holds for the tool (or for every tool); callers
    // that still hold an object keep it. A load under way keeps its result
    // only for the callers waiting on it.
    void liberer(OutilIA outil);
    // Every tool, then the factory's inference sessions.
    void liberer();
    // Prepares each tool in order, checking `annule` before each; the number
    // of tools held afterwards.
    int precharger(const std::vector<OutilIA>& outils, const ModelStore& store, const std::atomic<bool>* annule);
    // A load is under way for some tool.
    bool enConstruction() const;
    // Weight bytes of the tools held (as the factory counted them at load).
    uint64_t octetsTenus() const;

private:
    struct Emplacement;
    Emplacement& emplacement(OutilIA outil) const;
    template <class T, class Creer>
    std::shared_ptr<T> obtenir(OutilIA outil, const ModelStore& store, std::string* erreur,
                               const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours,
                               Creer&& creer);

    mutable std::mutex verrou_;
    mutable std::map<OutilIA, std::unique_ptr<Emplacement>> emplacements_;
};

}  // namespace vantorel::ai

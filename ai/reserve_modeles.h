#pragma once
// The AI tools with their graphs and weights, the factory that makes their
// models, and the process-wide pool that keeps what the factory handed out,
// per tool and store root, under a memory ceiling, until it is released. The
// built-in factory loads nothing: every tool reports its model absent until a
// factory that can is installed.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ai/model_store.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

// The tools' own headers define these.
class EstimateurProfondeur;
class Segmenteur;
class DetecteurVisage;
class SegmenteurSemantique;
class Detoureur;
class ReserveModeles;
class EncodeurIdentite;  // ai/identite.h
class SegmenteurCheveux;  // ai/face_models.h
class EncodeurClip;       // ai/recherche_visuelle.h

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

// The display name of a tool, "?" outside 0 to 10.
const char* nomDeLOutil(OutilIA outil);
// All eleven tools: cut-out, deblur, landscape, depth, visual search,
// denoise, upscale, object, face, identity, generative.
const std::vector<OutilIA>& tousLesOutils();

// One graph a tool loads, with the settings it is opened with.
struct GrapheOutil {
    ModelId modele = 0;
    Backend backend = Backend::Cpu;
    int32_t fils = 0;  // intra-operation threads (0: the runtime's choice)
    bool mlProgram = false;
    bool rapide = false;
    std::string unites = "ALL";
    OptionsGraphe options;
    int32_t tailleFactice = -1;  // warm-up size after preparation; negative: none
};

// The tool's graphs in loading order; the second form puts the cut-out model
// the store's choice makes into the cut-out's graphs.
std::vector<GrapheOutil> graphesDeLOutil(OutilIA outil);
std::vector<GrapheOutil> graphesDeLOutil(OutilIA outil, const ModelStore& store);
// The file the graph is opened from (the deblur model's served graph); empty
// when there is none.
std::string cheminDuGraphe(const ModelStore& store, const GrapheOutil& graphe);
// Summed file sizes of the tool's graphs: 0 when it has none or one cannot be
// read.
int64_t poidsDeLOutil(const ModelStore& store, OutilIA outil);
// One eighth of physical memory, at most (and, when unknown) 1.5 GiB.
int64_t plafondParDefaut();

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
    // The CLIP encoder of the visual search, owned by the caller (the pool
    // never holds it); the built-in factory has none.
    virtual std::unique_ptr<EncodeurClip> encodeurClip(const ModelStore& store, std::string* erreur);
    // Hair matting around a face, over the point-and-box selector; the
    // built-in factory has none.
    virtual std::shared_ptr<SegmenteurCheveux> cheveux(const ModelStore& store, std::string* erreur,
                                                       const std::atomic<bool>* annule);
    // Loads what the tool needs ahead of its use; for the tools without an
    // accessor above (denoise, upscale, deblur, identity, generative fill).
    virtual bool preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                          std::string* erreur, bool ignorerPlafond);
    // Prepares the tool into the pool that asks (never for visual search,
    // never with `annule` already set). The built-in form: true at once when
    // held, else the accessor for the five tools that have one, preparer()
    // for the others, whose success the pool then holds.
    virtual bool preparerDans(ReserveModeles& reserve, OutilIA outil, const ModelStore& store,
                              const std::atomic<bool>* annule, std::string* erreur, bool ignorerPlafond);
    // Opens one graph of a raw-session tool (denoise, deblur, upscale,
    // generative fill) from `chemin`; what it returns stays open while the
    // pool holds it. Null with a message when it cannot.
    virtual std::shared_ptr<void> ouvrirGraphe(const std::string& chemin, const GrapheOutil& graphe,
                                               std::string* erreur);
    // True when the factory can use the model from this store.
    virtual bool present(const ModelStore& store, ModelId id) const;
    // Bytes of weights the tool's model takes once loaded from this store
    // (0 when unknown); the pool counts them while it holds the tool. The
    // built-in form: poidsDeLOutil.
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
// 100 ms so that their `annule` is honoured) and holds what it gives. A load
// whose slot was released meanwhile is kept only when somebody waits for it.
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
    // The cut-out: a held one of another model than the store's choice is
    // released first. `chargementEnCours` is true while this call loads.
    std::shared_ptr<Detoureur> detoureur(const ModelStore& store, std::string* erreur,
                                         const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours);
    // Opens every graph of a raw-session tool in order through the factory,
    // under the slot protocol, and holds them with `poids`; true at once when
    // held from this root. False with the failing graph's message, without a
    // message when cancelled.
    bool chargerSessionsDeLOutil(OutilIA outil, const ModelStore& store, const std::vector<GrapheOutil>& graphes,
                                 int64_t poids, const std::atomic<bool>* annule, std::string* erreur);
    // The face identity encoder, held as the identity tool.
    std::shared_ptr<EncodeurIdentite> identite(const ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>* annule);
    // Hair matting around a face: the factory's, a light layer over the
    // selector (whose weights the factory takes from this pool, held as the
    // object tool), so nothing is held for it here.
    std::shared_ptr<SegmenteurCheveux> cheveux(const ModelStore& store, std::string* erreur,
                                               const std::atomic<bool>* annule);
    // Loads the tool into the pool ahead of its use, through the factory's
    // preparerDans. False with a message when it cannot, without one when
    // `annule` is set.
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
    // Releases everything when the AI activity clock has been idle for at
    // least `secondes` and no load is under way.
    bool libererSiInactive(double secondes);
    // Prepares each tool in order within the ceiling, checking `annule`
    // before each; the number prepared.
    int precharger(const std::vector<OutilIA>& outils, const ModelStore& store, const std::atomic<bool>* annule);
    // A load is under way for some tool.
    bool enConstruction() const;
    // Weight bytes of the tools held (as the factory counted them at load).
    int64_t octetsTenus() const;
    // The ceiling preparer() keeps the held weight under (no check of the
    // value); the accessors load whatever the total.
    int64_t plafond() const;
    void reglerPlafond(long long octets);

private:
    friend class FabriqueOutilsIA;
    // Holds a raw-session tool a factory prepared on its own.
    void tenirSansSessions(OutilIA outil, const ModelStore& store, uint64_t generation);
    uint64_t generation(OutilIA outil) const;
    struct Emplacement;
    Emplacement& emplacement(OutilIA outil) const;
    template <class T, class Creer>
    std::shared_ptr<T> obtenir(OutilIA outil, const ModelStore& store, std::string* erreur,
                               const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours,
                               Creer&& creer);

    mutable std::mutex verrou_;
    mutable std::map<OutilIA, std::unique_ptr<Emplacement>> emplacements_;
    std::atomic<int64_t> plafond_;
};

}  // namespace vantorel::ai

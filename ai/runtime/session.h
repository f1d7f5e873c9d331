#pragma once
// The one facade through which the AI tools open and run ONNX graphs with
// ONNX Runtime: a graph opened on the requested backend (CoreML falling back
// to the CPU; this platform's runtime has no CoreML, so a CoreML request is
// served on the CPU and remembered), shared through a process-wide cache of
// the four most recently used graphs, and run on float tensors.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/activite_ia.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

struct EtatSession;

// 64-bit integers for the graph inputs that take them (pixel masks).
struct TensorI64 {
    std::vector<int64_t> forme;
    std::vector<int64_t> valeurs;
};

// What lets another thread end a run in progress. Before the run starts,
// `inscrire` is handed the action that terminates it (callable from any
// thread until `retirer` returns) and answers false when a stop has already
// come, and the run does not start; `retirer` follows every run that was
// registered, also a failed one.
struct ArretExecution {
    std::function<bool(std::function<void()>)> inscrire;
    std::function<void()> retirer;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the graph file, or finds it in the session cache. `fils` is the
    // intra-operation thread count (0: the runtime's choice); `mlProgram`,
    // `rapide` and `unites` (empty: "ALL") are CoreML's and enter the cache
    // key. Null with a message in *erreur (when not null) on failure. Any
    // thread.
    static std::unique_ptr<Session> charger(const std::string& chemin, Backend backend, std::string* erreur,
                                            int fils = 0, bool mlProgram = false, bool rapide = false,
                                            std::string unites = {}, const OptionsGraphe& options = {});

    // One input, one output. The input floats are handed over without a copy.
    bool executer(const TensorF32& entree, TensorF32* sortie, std::string* erreur);
    // One tensor per graph input in the order of nomsEntree(); one per
    // output back, in the order of nomsSortie().
    bool executerMulti(const std::vector<TensorF32>& entrees, std::vector<TensorF32>* sorties, std::string* erreur);
    // The same with the inputs lent by pointer (large inputs kept elsewhere
    // are not copied); a null pointer is refused.
    bool executerMulti(const std::vector<const TensorF32*>& entrees, std::vector<TensorF32>* sorties,
                       std::string* erreur);
    // Named float and 64-bit integer inputs (handed over without a copy),
    // the named float outputs back in the order asked, on run options that
    // `arret` can terminate. False with the runtime's message when the run
    // fails or is terminated.
    bool executerArretable(const std::vector<std::pair<std::string, const TensorF32*>>& flottants,
                           const std::vector<std::pair<std::string, const TensorI64*>>& entiers,
                           const std::vector<std::string>& sorties, std::vector<TensorF32>* resultats,
                           const ArretExecution& arret, std::string* erreur);
    // A warm-up run on zero inputs, free dimensions set from `taille`.
    bool executerFactice(int taille, std::string* erreur);

    Backend backendActif() const;
    const std::string& nomEntree() const;
    const std::string& nomSortie() const;
    const std::vector<std::string>& nomsEntree() const;
    const std::vector<std::string>& nomsSortie() const;

private:
    struct Prive;
    std::unique_ptr<Prive> p_;
    friend struct AccesSession;
};

// The version the runtime library reports ("1.31.1").
std::string versionOrt();
// True when the runtime library offers the C API this program is built on.
bool socleDisponible();
// Opens the graph once on the CPU, outside the session cache, and closes it:
// false with the runtime's reason when it does not load.
bool grapheOuvrableSurCpu(const std::string& chemin, std::string* erreur);
// The compiled-model folder: ARL_CACHE_MODELES when set (even empty), else
// $XDG_CACHE_HOME (else ~/.cache) joined with "Ardelune/Ardelune
// Studio/modeles"; empty when none can be named.
std::string dossierCacheModeles();
// The CoreML compile folder of one graph file and variant, created on disk;
// empty for a missing or empty graph or when it cannot be made.
std::string dossierCacheCompilationCoreMl(const std::string& graphe, const std::string& variante);
std::string dossierCacheCompilationCoreMl(const std::string& graphe);

struct StatistiquesCacheSessions {
    std::size_t sessions = 0;  // graphs held open by the cache
    uint64_t chargements = 0;
    uint64_t reutilisations = 0;
    uint64_t evictions = 0;
};
StatistiquesCacheSessions statistiquesCacheSessions();
// Empties the cache, its fallback memory and its counters; graphs still used
// by a Session stay open until it goes.
void viderCacheSessions();

}  // namespace vantorel::ai

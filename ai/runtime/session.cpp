/*
 * Opens ONNX graphs through the ONNX Runtime C API, shares the opened sessions between callers
 * through a small cache, and runs them on CPU-side tensors. Session::charger turns the path, file
 * state and settings into a key, looks it up, and otherwise opens the graph, with CoreML falling
 * back to the CPU. The result is a Session that shares ownership of an EtatSession, so cache
 * eviction does not close a graph still in use. Cache state is guarded by verrouCache, while a
 * mutex per key keeps slow loads outside that lock. Runtime errors become exceptions through
 * verifier and leave the public methods as false or null with a message.
 */
#include "ai/runtime/session.h"
#include "ai/options_ia.h"

#include "ai/empreintes.h"

#include <onnxruntime_c_api.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "ai/runtime/cache_sessions.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

// The lookup runs once and its result is kept, null included: GetApi returns null when the linked
// library does not support the ORT_API_VERSION this code was compiled against. socleDisponible()
// tests for that null before anything else is called through the table.
const OrtApi* api() {
    static const OrtApi* a = [] {
        const OrtApiBase* base = OrtGetApiBase();
        return base != nullptr ? base->GetApi(ORT_API_VERSION) : nullptr;
    }();
    return a;
}

// The message of a failed call, the status released.
std::string texteStatut(OrtStatus* s) {
    // The text belongs to the status, so it is copied into a string before the status is released.
    std::string m = api()->GetErrorMessage(s);
    api()->ReleaseStatus(s);
    return m;
}

// Runs an ORT call; on failure throws its message, caught at the facade's edge.
void verifier(OrtStatus* s) {
    if (s != nullptr) throw std::runtime_error(texteStatut(s));
}

// Returns false so that callers can write `return echecSession(...)`; a null `erreur` simply drops
// the message.
bool echecSession(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// If the initialiser throws, the static stays uninitialised and the next call tries again; after a
// success the same environment serves the whole process. The log level is therefore read once, at
// the first successful creation.
OrtEnv* environnementOrt() {
    static OrtEnv* env = [] {
        if (api() == nullptr) throw std::runtime_error("l'API C " + std::to_string(ORT_API_VERSION) +
                                                       " est absente de la bibliotheque");
        OrtEnv* e = nullptr;
        const OrtLoggingLevel niveau =
            lireOptionsIA().ortVerbeux ? ORT_LOGGING_LEVEL_VERBOSE : ORT_LOGGING_LEVEL_WARNING;
        verifier(api()->CreateEnv(niveau, "ardelune", &e));
        return e;  // never released: sessions may outlive static destruction
    }();
    return env;
}

// Describes ordinary CPU memory for the tensors built over caller buffers. It is created once and
// kept for the life of the process.
const OrtMemoryInfo* memoireCpu() {
    static const OrtMemoryInfo* info = [] {
        OrtMemoryInfo* m = nullptr;
        verifier(api()->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &m));
        return m;
    }();
    return info;
}

// The default allocator belongs to the runtime, so callers use it without releasing it.
OrtAllocator* allocateurParDefaut() {
    OrtAllocator* a = nullptr;
    verifier(api()->GetAllocatorWithDefaultOptions(&a));
    return a;
}

// An OrtValue released on scope exit.
struct Valeur {
    OrtValue* v = nullptr;
    Valeur() = default;
    // One Valeur owns one handle. Copying is forbidden because both copies would release it;
    // moving empties the source, which lets a Valeur be returned or stored in a vector and still
    // be released once.
    Valeur(const Valeur&) = delete;
    Valeur(Valeur&& o) noexcept : v(o.v) { o.v = nullptr; }
    ~Valeur() {
        if (v != nullptr) api()->ReleaseValue(v);
    }
};

struct InfoForme {
    OrtTensorTypeAndShapeInfo* i = nullptr;
    ~InfoForme() {
        if (i != nullptr) api()->ReleaseTensorTypeAndShapeInfo(i);
    }
};

// Wraps the tensor's own buffer without copying it, so `t` must stay alive and unchanged in size
// until the OrtValue has been released. The const_cast is there because the C API takes a mutable
// pointer even for input data.
Valeur tenseurSurValeurs(const TensorF32& t) {
    Valeur v;
    verifier(api()->CreateTensorWithDataAsOrtValue(memoireCpu(), const_cast<float*>(t.valeurs.data()),
                                                   t.valeurs.size() * sizeof(float), t.forme.data(), t.forme.size(),
                                                   ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &v.v));
    return v;
}

// A float output copied into `t`; false with `message` when it is not a
// float tensor.
bool lireSortie(OrtValue* v, TensorF32* t, std::string* message, const char* pasTenseur, const char* pasFlottant) {
    int estTenseur = 0;
    if (v == nullptr || api()->IsTensor(v, &estTenseur) != nullptr || !estTenseur) return echecSession(message, pasTenseur);
    InfoForme info;
    verifier(api()->GetTensorTypeAndShape(v, &info.i));
    ONNXTensorElementDataType type{};
    verifier(api()->GetTensorElementType(info.i, &type));
    if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) return echecSession(message, pasFlottant);
    size_t n = 0, dims = 0;
    verifier(api()->GetDimensionsCount(info.i, &dims));
    t->forme.resize(dims);
    verifier(api()->GetDimensions(info.i, t->forme.data(), dims));
    verifier(api()->GetTensorShapeElementCount(info.i, &n));
    float* donnees = nullptr;
    verifier(api()->GetTensorMutableData(v, reinterpret_cast<void**>(&donnees)));
    // The values are copied because the buffer belongs to the OrtValue, which the caller releases
    // soon afterwards. The shape has already been written to `t->forme`, and n is the product of
    // its dimensions: a {1, 3, 2, 2} output copies 12 floats.
    t->valeurs.assign(donnees, donnees + n);
    return true;
}

// Gives the bytes per element used to size the zero fill in executerFactice. Types not listed,
// strings among them, give 0, which that caller turns into an error.
std::size_t tailleElement(ONNXTensorElementDataType type) {
    switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT8E4M3FN:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT8E4M3FNUZ:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT8E5M2:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT8E5M2FNUZ:
        return 1;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16:
        return 2;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32:
        return 4;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64:
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_COMPLEX64:
        return 8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_COMPLEX128:
        return 16;
    default:
        return 0;
    }
}

// ---- The session cache

struct Tenue {
    // This strong reference is what keeps an idle session open between two loads.
    std::shared_ptr<EtatSession> etat;
    // A stamp taken from CacheSessions::horloge, a counter that grows at each use; it orders uses
    // and does not measure time.
    uint64_t dernierUsage = 0;
};

// Callers hold verrouCache around any access. `tenues` owns the recently used sessions, `connues`
// only observes sessions that may still be alive elsewhere, `replis` maps a requested key to the
// backend that finally worked, and `verrousChargement` holds one mutex per key being loaded.
struct CacheSessions {
    std::map<std::string, Tenue> tenues;
    std::map<std::string, std::weak_ptr<EtatSession>> connues;
    std::map<std::string, Backend> replis;
    std::map<std::string, std::shared_ptr<std::mutex>> verrousChargement;
    uint64_t horloge = 0;
    uint64_t chargements = 0;
    uint64_t reutilisations = 0;
    uint64_t evictions = 0;
    uint64_t tentativesCoreMl = 0;

    // Drops the least recently used entries until four remain. With stamps 7, 3, 9, 5 and 10, the
    // entry stamped 3 goes. The entry just added carries the newest stamp, so it is not the one
    // chosen. Only the cache's reference goes: a Session still holding the state keeps it open,
    // and `connues` can still find it.
    void evincer() {
        while (tenues.size() > 4) {
            auto plusVieille = tenues.begin();
            for (auto it = tenues.begin(); it != tenues.end(); ++it)
                if (it->second.dernierUsage < plusVieille->second.dernierUsage) plusVieille = it;
            tenues.erase(plusVieille);
            ++evictions;
        }
    }
};

// Allocated and never destroyed, so a thread still running during static destruction can lock it.
std::mutex& verrouCache() {
    static std::mutex* m = new std::mutex();
    return *m;
}

CacheSessions& cache() {
    static CacheSessions* c = new CacheSessions();  // lives until the process ends
    return *c;
}

// Call with verrouCache held. A hit in `tenues` renews its stamp. Otherwise a session that was
// evicted but is still held by a caller is recovered through its weak reference and put back in
// `tenues`, which avoids opening the same graph twice. Both cases count as a reuse; a dead weak
// entry is erased and null is returned.
std::shared_ptr<EtatSession> chercherSession(const std::string& cle) {
    CacheSessions& c = cache();
    if (auto it = c.tenues.find(cle); it != c.tenues.end()) {
        it->second.dernierUsage = ++c.horloge;
        ++c.reutilisations;
        return it->second.etat;
    }
    if (auto it = c.connues.find(cle); it != c.connues.end()) {
        if (std::shared_ptr<EtatSession> etat = it->second.lock()) {
            c.tenues[cle] = Tenue{etat, ++c.horloge};
            ++c.reutilisations;
            c.evincer();
            return etat;
        }
        c.connues.erase(it);
    }
    return nullptr;
}

// Call with verrouCache held. The weak entry is written beside the strong one so the session can
// be found again after eviction. Expired weak entries are swept here, which keeps `connues` from
// growing with every graph ever opened.
void inscrireSession(const std::string& cle, const std::shared_ptr<EtatSession>& etat) {
    CacheSessions& c = cache();
    c.tenues[cle] = Tenue{etat, ++c.horloge};
    for (auto it = c.connues.begin(); it != c.connues.end();)
        it = it->second.expired() ? c.connues.erase(it) : std::next(it);
    c.connues[cle] = etat;
    c.evincer();
}

void retenirRepli(const std::string& cle, Backend backend) {
    CacheSessions& c = cache();
    // The whole table is emptied at 32 entries rather than aged. A forgotten fallback costs only
    // another attempt with the requested backend, which records it again.
    if (c.replis.size() >= 32) c.replis.clear();
    c.replis[cle] = backend;
}

// Call with verrouCache held. The mutex comes back as a shared pointer so the caller can release
// the cache lock first and then wait on the key; holding the cache lock during a load would block
// every other lookup.
std::shared_ptr<std::mutex> verrouDeChargement(const std::string& cle) {
    std::shared_ptr<std::mutex>& m = cache().verrousChargement[cle];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

}  // namespace

// ---- One opened graph

struct EtatSession {
    OrtSession* session = nullptr;
    std::string nomEntree, nomSortie;
    std::vector<std::string> nomsEntree, nomsSortie;
    // These point into the strings of nomsEntree and nomsSortie, in the form Run expects. The name
    // vectors must not change once lireNoms has filled these.
    std::vector<const char*> entreesC, sortiesC;
    // The backend that really opened the graph, which can differ from the one requested when
    // CoreML fell back to the CPU.
    Backend backendActif = Backend::Cpu;

    EtatSession() = default;
    EtatSession(const EtatSession&) = delete;
    ~EtatSession() {
        if (session != nullptr) api()->ReleaseSession(session);
    }
};

struct Session::Prive {
    std::shared_ptr<EtatSession> etat;
};

namespace {

std::unique_ptr<Session> sessionSur(std::shared_ptr<EtatSession> etat);

// Creates the runtime session of `etat`; false with `message` on failure.
bool creerSessionOrt(EtatSession& etat, const std::string& chemin, bool coreMl, const std::string& dossier, int fils,
                     bool mlProgram, bool rapide, const std::string& unites, const OptionsGraphe& options,
                     std::string* message) {
    // Declared outside the try so that the catch can release the options whichever call failed.
    OrtSessionOptions* o = nullptr;
    try {
        verifier(api()->CreateSessionOptions(&o));
        // An explicit count: the runtime's own choice pins one thread to
        // each core of the machine, outside the process's affinity.
        verifier(api()->SetIntraOpNumThreads(o, fils > 0 ? fils : processeursPermisIA()));
        verifier(api()->SetInterOpNumThreads(o, 1));
        // The runtime's threads sleep between runs instead of spinning for
        // the next piece of work: the processors stay free for the rest.
        verifier(api()->AddSessionConfigEntry(o, "session.intra_op.allow_spinning", "0"));
        verifier(api()->SetSessionGraphOptimizationLevel(o, ORT_ENABLE_ALL));
        for (const DimensionLibre& d : options.dimensionsLibres)
            verifier(api()->AddFreeDimensionOverrideByName(o, d.nom.c_str(), d.valeur));
        // Makes the runtime leave the graph's quantize/dequantize pairs as they are instead of
        // fusing them into quantized operators.
        if (options.sansQdq) verifier(api()->AddSessionConfigEntry(o, "session.disable_quant_qdq", "1"));
        const OptionsIA interrupteurs = lireOptionsIA();
        if (interrupteurs.ortVerbeux) verifier(api()->SetSessionLogSeverityLevel(o, 0));
        if (coreMl) {
            std::vector<std::pair<std::string, std::string>> po;
            po.emplace_back("ModelFormat", mlProgram ? "MLProgram" : "NeuralNetwork");
            // `unites` counts only for the MLProgram format, with "ALL" when it is empty; the
            // NeuralNetwork format starts from "ALL" whatever the caller passed. The switch read
            // from the options, when set, replaces either choice.
            std::string u = mlProgram ? (unites.empty() ? "ALL" : unites) : "ALL";
            if (!interrupteurs.coremlUnites.empty()) u = interrupteurs.coremlUnites;
            po.emplace_back("MLComputeUnits", u);
            if (!dossier.empty()) po.emplace_back("ModelCacheDirectory", dossier);
            if (mlProgram && rapide) po.emplace_back("SpecializationStrategy", "FastPrediction");
            if (mlProgram && interrupteurs.coremlPlan) po.emplace_back("ProfileComputePlan", "1");
            if (mlProgram && interrupteurs.coremlAccuFp16)
                po.emplace_back("AllowLowPrecisionAccumulationOnGPU", "1");
            // The pointer arrays are filled only once `po` is complete: adding to `po` later could
            // reallocate it and leave pointers to strings that have moved.
            std::vector<const char*> cles, valeurs;
            for (const auto& [k, v] : po) {
                cles.push_back(k.c_str());
                valeurs.push_back(v.c_str());
            }
            {
                std::lock_guard<std::mutex> l(verrouCache());
                // Counts attempts, not successes. A load that fails with a compilation folder and
                // is retried without one adds 2. The lock covers only this increment, because
                // creating the session can take long.
                ++cache().tentativesCoreMl;
            }
            verifier(api()->SessionOptionsAppendExecutionProvider(o, "CoreML", cles.data(), valeurs.data(),
                                                                  cles.size()));
        }
        OrtSession* s = nullptr;
        verifier(api()->CreateSession(environnementOrt(), chemin.c_str(), o, &s));
        // charger may call this function several times on the same state. An earlier session is
        // released only once its replacement exists, so a failed attempt leaves `etat` as it was.
        if (etat.session != nullptr) api()->ReleaseSession(etat.session);
        etat.session = s;
        api()->ReleaseSessionOptions(o);
        return true;
    } catch (const std::exception& e) {
        if (o != nullptr) api()->ReleaseSessionOptions(o);
        return echecSession(message, e.what());
    }
}

// Reads the graph's input and output names; false when it has none.
bool lireNoms(EtatSession& etat) {
    size_t ne = 0, ns = 0;
    verifier(api()->SessionGetInputCount(etat.session, &ne));
    verifier(api()->SessionGetOutputCount(etat.session, &ns));
    if (ne == 0 || ns == 0) return false;
    OrtAllocator* a = allocateurParDefaut();
    // One loop reads both lists: indices below ne are inputs, the rest are outputs shifted by ne.
    // With 2 inputs and 1 output, i = 2 reads output 0. Each name is copied into a string before
    // the runtime's buffer is given back to the allocator that produced it.
    for (size_t i = 0; i < ne + ns; ++i) {
        char* nom = nullptr;
        verifier(i < ne ? api()->SessionGetInputName(etat.session, i, a, &nom)
                        : api()->SessionGetOutputName(etat.session, i - ne, a, &nom));
        (i < ne ? etat.nomsEntree : etat.nomsSortie).emplace_back(nom);
        verifier(api()->AllocatorFree(a, nom));
    }
    etat.nomEntree = etat.nomsEntree.front();
    etat.nomSortie = etat.nomsSortie.front();
    // Done after both lists are complete, since a growing vector moves its strings and would
    // invalidate c_str() pointers taken earlier.
    for (const std::string& n : etat.nomsEntree) etat.entreesC.push_back(n.c_str());
    for (const std::string& n : etat.nomsSortie) etat.sortiesC.push_back(n.c_str());
    return true;
}

}  // namespace

// Puts a shared state into a fresh Session, whose constructor leaves it null. Several Session
// objects can thus stand on one EtatSession, and the graph closes when the last holder, cache
// included, lets go. The pointer returned by etat() does not extend that life.
struct AccesSession {
    static std::unique_ptr<Session> sur(std::shared_ptr<EtatSession> etat) {
        auto s = std::make_unique<Session>();
        s->p_->etat = std::move(etat);
        return s;
    }
    static EtatSession* etat(const Session& s) { return s.p_->etat.get(); }
};

namespace {
std::unique_ptr<Session> sessionSur(std::shared_ptr<EtatSession> etat) { return AccesSession::sur(std::move(etat)); }
}  // namespace

Session::Session() : p_(std::make_unique<Prive>()) {}
Session::~Session() = default;

// Returns null with a message on failure. The order is: cached session, wait on the key's mutex,
// second lookup, CoreML with a compilation folder, CoreML without one, an already open CPU
// session, and finally a new CPU session.
std::unique_ptr<Session> Session::charger(const std::string& chemin, Backend backend, std::string* erreur, int fils,
                                          bool mlProgram, bool rapide, std::string unites,
                                          const OptionsGraphe& options) {
    const std::string suffixe = options.suffixe();
    // Folds the compute units and the graph options into the key, so that sessions opened with
    // different settings are not confused. With units "ALL" and suffix "x", extra is "ALL", a
    // newline, then "x".
    const std::string extra = suffixe.empty() ? unites : unites + "\n" + suffixe;
    try {
        // Called on its own first so that an initialisation failure gets its own message prefix,
        // and so that the API table is known to be present for everything below.
        environnementOrt();
    } catch (const std::exception& e) {
        echecSession(erreur, std::string("initialisation d'ONNX Runtime : ") + e.what());
        return nullptr;
    }
    try {
        // The file's state is read once and reused for every key in this call. A graph rewritten
        // on disk gives another size or write time, hence another key, and is opened afresh.
        const EtatFichier fichier = etatDuFichier(chemin);
        const std::string demandee = cleDeSession(chemin, fichier, backend, fils, mlProgram, rapide, extra);
        Backend travail = backend;
        std::string cle = demandee;
        std::shared_ptr<std::mutex> verrouCle;
        {
            std::lock_guard<std::mutex> l(verrouCache());
            // A request that fell back before goes straight to the backend that worked. If CoreML
            // failed and the CPU was recorded under `demandee`, this call searches under the CPU
            // key and does not attempt CoreML again.
            if (auto it = cache().replis.find(demandee); it != cache().replis.end() && it->second != backend) {
                travail = it->second;
                cle = cleDeSession(chemin, fichier, travail, fils, mlProgram, rapide, extra);
            }
            if (std::shared_ptr<EtatSession> etat = chercherSession(cle)) {
                signalerActiviteIA();
                return sessionSur(std::move(etat));
            }
            verrouCle = verrouDeChargement(cle);
        }
        // Taken after verrouCache has been released. Code below takes verrouCache while holding
        // this mutex, so taking the two in the opposite order elsewhere could deadlock.
        std::lock_guard<std::mutex> chargement(*verrouCle);
        {
            std::lock_guard<std::mutex> l(verrouCache());
            // Another thread may have loaded this key while this one waited. Without the second
            // lookup, both would open the graph.
            if (std::shared_ptr<EtatSession> etat = chercherSession(cle)) {
                signalerActiviteIA();
                return sessionSur(std::move(etat));
            }
        }
        auto etat = std::make_shared<EtatSession>();
        std::string messageCoreMl;
        bool ouverte = false;
        if (travail == Backend::CoreMl) {
            // Names the settings that affect compilation, so that each combination gets its own
            // folder. MLProgram with no units and `rapide` gives "mlprogram-ALL-rapide" followed
            // by the suffix.
            std::string variante =
                mlProgram ? "mlprogram-" + (unites.empty() ? std::string("ALL") : unites) + (rapide ? "-rapide" : "") +
                                suffixe
                          : "neuralnetwork-ALL" + suffixe;
            const std::string dossier = dossierCacheCompilationCoreMl(chemin, variante);
            ouverte = creerSessionOrt(*etat, chemin, true, dossier, fils, mlProgram, rapide, unites, options,
                                      &messageCoreMl);
            // A second try without the folder, so that a problem tied to the compilation cache
            // does not by itself cost the accelerator.
            if (!ouverte && !dossier.empty())
                ouverte = creerSessionOrt(*etat, chemin, true, {}, fils, mlProgram, rapide, unites, options,
                                          &messageCoreMl);
            if (ouverte) {
                etat->backendActif = Backend::CoreMl;
            } else {
                // CoreML has failed, and the same graph may already be open under its CPU key,
                // through a direct CPU request for example. Reusing it avoids a second CPU
                // session, and the fallback is recorded so the next request skips CoreML.
                const std::string cleCpu = cleDeSession(chemin, fichier, Backend::Cpu, fils, mlProgram, rapide, extra);
                std::lock_guard<std::mutex> l(verrouCache());
                if (std::shared_ptr<EtatSession> trouve = chercherSession(cleCpu)) {
                    retenirRepli(demandee, Backend::Cpu);
                    signalerActiviteIA();
                    return sessionSur(std::move(trouve));
                }
            }
        }
        if (!ouverte) {
            std::string messageCpu;
            if (!creerSessionOrt(*etat, chemin, false, {}, fils, mlProgram, rapide, unites, options, &messageCpu)) {
                std::string m = "chargement du modele impossible : " + messageCpu;
                // Both messages are kept, because the CPU error alone would hide that the
                // accelerator was tried first.
                if (travail == Backend::CoreMl && !messageCoreMl.empty())
                    m += " (CoreML avait aussi echoue : " + messageCoreMl + ")";
                echecSession(erreur, m);
                return nullptr;
            }
            etat->backendActif = Backend::Cpu;
        }
        if (!lireNoms(*etat)) {
            echecSession(erreur, "graphe sans entree ou sans sortie");
            return nullptr;
        }
        std::unique_ptr<Session> s = sessionSur(etat);
        {
            std::lock_guard<std::mutex> l(verrouCache());
            // Registered under the backend that opened the graph, not the one requested. A CoreML
            // request that ended on the CPU is stored under the CPU key, where direct CPU requests
            // find it too; `replis` links the original key to it.
            inscrireSession(cleDeSession(chemin, fichier, etat->backendActif, fils, mlProgram, rapide, extra), etat);
            if (etat->backendActif != backend) retenirRepli(demandee, etat->backendActif);
            ++cache().chargements;
        }
        signalerActiviteIA();
        return s;
    } catch (const std::exception& e) {
        echecSession(erreur, e.what());
        return nullptr;
    }
}

// For graphs with exactly one input and one output. `entree` is borrowed for the whole run, while
// the result is copied into `sortie`. A failed run leaves `sortie` untouched, since it is written
// only after Run succeeds.
bool Session::executer(const TensorF32& entree, TensorF32* sortie, std::string* erreur) {
    signalerActiviteIA();
    EtatSession* e = p_->etat.get();
    if (e == nullptr) return echecSession(erreur, "session non chargee");
    if (e->nomsEntree.size() != 1 || e->nomsSortie.size() != 1)
        return echecSession(erreur, "ce graphe a plusieurs tenseurs : utiliser executerMulti()");
    if (sortie == nullptr) return echecSession(erreur, "tenseur de sortie nul");
    if (!entree.coherent())
        return echecSession(erreur, "tenseur d'entree incoherent : la forme ne correspond pas au nombre de valeurs");
    try {
        Valeur in = tenseurSurValeurs(entree);
        Valeur out;
        const OrtValue* entrees[] = {in.v};
        verifier(api()->Run(e->session, nullptr, e->entreesC.data(), entrees, 1, e->sortiesC.data(), 1, &out.v));
        return lireSortie(out.v, sortie, erreur, "le modele n'a pas renvoye de tenseur",
                          "sortie non flottante : type non gere par la facade");
    } catch (const std::exception& ex) {
        return echecSession(erreur, ex.what());
    }
}

bool Session::executerMulti(const std::vector<TensorF32>& entrees, std::vector<TensorF32>* sorties,
                            std::string* erreur) {
    std::vector<const TensorF32*> pretes;
    pretes.reserve(entrees.size());
    // Only pointers are gathered, so the tensors are not copied on their way to the overload
    // below.
    for (const TensorF32& t : entrees) pretes.push_back(&t);
    return executerMulti(pretes, sorties, erreur);
}

// Tensors are matched to the graph's inputs by position, so `entrees` must follow the order of
// nomsEntree(). All the outputs are returned, in the order of nomsSortie().
bool Session::executerMulti(const std::vector<const TensorF32*>& entrees, std::vector<TensorF32>* sorties,
                            std::string* erreur) {
    signalerActiviteIA();
    EtatSession* e = p_->etat.get();
    if (e == nullptr) return echecSession(erreur, "session non chargee");
    if (sorties == nullptr) return echecSession(erreur, "vecteur de sorties nul");
    if (entrees.size() != e->nomsEntree.size())
        return echecSession(erreur, "le graphe attend " + std::to_string(e->nomsEntree.size()) + " entrees, " +
                                 std::to_string(entrees.size()) + " fournies");
    for (const TensorF32* t : entrees)
        if (t == nullptr || !t->coherent()) return echecSession(erreur, "tenseur d'entree incoherent");
    try {
        std::vector<Valeur> in;
        std::vector<const OrtValue*> brutes;
        in.reserve(entrees.size());
        for (const TensorF32* t : entrees) {
            in.push_back(tenseurSurValeurs(*t));
            brutes.push_back(in.back().v);
        }
        std::vector<OrtValue*> out(e->sortiesC.size(), nullptr);
        OrtStatus* s = api()->Run(e->session, nullptr, e->entreesC.data(), brutes.data(), brutes.size(),
                                  e->sortiesC.data(), out.size(), out.data());
        // The outputs get owners before the status is checked, so any that Run produced before
        // failing are released when verifier throws.
        std::vector<Valeur> gardees(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) gardees[i].v = out[i];
        verifier(s);
        // Cleared only after a successful run, so a failed one keeps the previous contents. If
        // reading the second output is refused, the vector is left holding the first.
        sorties->clear();
        sorties->reserve(out.size());
        for (const Valeur& v : gardees) {
            TensorF32 t;
            if (!lireSortie(v.v, &t, erreur, "une sortie n'est pas un tenseur", "sortie non flottante : type non gere"))
                return false;
            sorties->push_back(std::move(t));
        }
        return true;
    } catch (const std::exception& ex) {
        return echecSession(erreur, ex.what());
    }
}

// Inputs are matched by name here, and `sorties` selects which outputs to compute and in what
// order. `arret` lets another party end the run early; the call then returns false with the
// runtime's message.
bool Session::executerArretable(const std::vector<std::pair<std::string, const TensorF32*>>& flottants,
                                const std::vector<std::pair<std::string, const TensorI64*>>& entiers,
                                const std::vector<std::string>& sorties, std::vector<TensorF32>* resultats,
                                const ArretExecution& arret, std::string* erreur) {
    signalerActiviteIA();
    EtatSession* e = p_->etat.get();
    if (e == nullptr) return echecSession(erreur, "session non chargee");
    if (resultats == nullptr) return echecSession(erreur, "vecteur de sorties nul");
    for (const auto& [nom, t] : flottants)
        if (t == nullptr || !t->coherent()) return echecSession(erreur, "tenseur d'entree incoherent : " + nom);
    for (const auto& [nom, t] : entiers) {
        int64_t n = 1;
        for (int64_t d : t != nullptr ? t->forme : std::vector<int64_t>{0}) n = d < 1 ? 0 : n * d;
        if (t == nullptr || n != static_cast<int64_t>(t->valeurs.size()))
            return echecSession(erreur, "tenseur d'entree incoherent : " + nom);
    }
    struct Options {
        OrtRunOptions* o = nullptr;
        ~Options() {
            if (o != nullptr) api()->ReleaseRunOptions(o);
        }
    } options;
    // Declared after `options` so that it is destroyed first: the stop callback is withdrawn
    // before the run options it points to are released. Swapping the two declarations would let a
    // late stop touch freed options.
    struct Inscription {
        const ArretExecution* a = nullptr;
        ~Inscription() {
            if (a != nullptr && a->retirer) a->retirer();
        }
    } inscription;
    try {
        std::vector<Valeur> in;
        std::vector<const OrtValue*> brutes;
        std::vector<const char*> noms;
        in.reserve(flottants.size() + entiers.size());
        for (const auto& [nom, t] : flottants) {
            in.push_back(tenseurSurValeurs(*t));
            brutes.push_back(in.back().v);
            noms.push_back(nom.c_str());
        }
        for (const auto& [nom, t] : entiers) {
            Valeur v;
            verifier(api()->CreateTensorWithDataAsOrtValue(memoireCpu(), const_cast<int64_t*>(t->valeurs.data()),
                                                           t->valeurs.size() * sizeof(int64_t), t->forme.data(),
                                                           t->forme.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &v.v));
            in.push_back(std::move(v));
            brutes.push_back(in.back().v);
            noms.push_back(nom.c_str());
        }
        std::vector<const char*> nomsSorties;
        for (const std::string& n : sorties) nomsSorties.push_back(n.c_str());
        verifier(api()->CreateRunOptions(&options.o));
        if (arret.inscrire) {
            OrtRunOptions* o = options.o;
            // A false return means the stop had already been asked, so the graph is not run.
            // `inscription.a` is set only after a successful registration, hence `retirer` is not
            // called for one that never took place. The callback captures the raw options pointer,
            // valid until `options` is destroyed.
            if (!arret.inscrire([o] {
                    if (OrtStatus* s = api()->RunOptionsSetTerminate(o)) api()->ReleaseStatus(s);
                }))
                return echecSession(erreur, "execution arretee avant son debut");
            inscription.a = &arret;
        }
        std::vector<OrtValue*> out(nomsSorties.size(), nullptr);
        OrtStatus* s = api()->Run(e->session, options.o, noms.data(), brutes.data(), brutes.size(),
                                  nomsSorties.data(), out.size(), out.data());
        std::vector<Valeur> gardees(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) gardees[i].v = out[i];
        // A stop makes Run return an error status, so it takes the same path as any other failure
        // and `resultats` keeps its former contents.
        verifier(s);
        resultats->clear();
        resultats->reserve(out.size());
        for (const Valeur& v : gardees) {
            TensorF32 t;
            if (!lireSortie(v.v, &t, erreur, "une sortie n'est pas un tenseur", "sortie non flottante : type non gere"))
                return false;
            resultats->push_back(std::move(t));
        }
        return true;
    } catch (const std::exception& ex) {
        return echecSession(erreur, ex.what());
    }
}

// Runs the graph once on zero-filled inputs and discards the outputs, which makes the runtime do
// its first-run work ahead of real data. `taille` replaces the free spatial dimensions; at 0 or
// below they become 1.
bool Session::executerFactice(int taille, std::string* erreur) {
    signalerActiviteIA();
    EtatSession* e = p_->etat.get();
    if (e == nullptr) return echecSession(erreur, "session non chargee");
    try {
        OrtAllocator* a = allocateurParDefaut();
        std::vector<Valeur> in(e->nomsEntree.size());
        std::vector<const OrtValue*> brutes;
        for (std::size_t i = 0; i < in.size(); ++i) {
            OrtTypeInfo* typeInfo = nullptr;
            verifier(api()->SessionGetInputTypeInfo(e->session, i, &typeInfo));
            std::vector<int64_t> forme;
            ONNXTensorElementDataType type{};
            OrtStatus* st = nullptr;
            const OrtTensorTypeAndShapeInfo* ti = nullptr;
            // Errors are collected in `st` instead of thrown at once, so that typeInfo is released
            // on every path before verifier throws. `ti` is a view into typeInfo and must not be
            // read after that release.
            st = api()->CastTypeInfoToTensorInfo(typeInfo, &ti);
            if (st == nullptr && ti == nullptr) st = api()->CreateStatus(ORT_INVALID_ARGUMENT, "entree non tensorielle");
            size_t dims = 0;
            if (st == nullptr) st = api()->GetTensorElementType(ti, &type);
            if (st == nullptr) st = api()->GetDimensionsCount(ti, &dims);
            if (st == nullptr) {
                forme.resize(dims);
                st = api()->GetDimensions(ti, forme.data(), dims);
            }
            api()->ReleaseTypeInfo(typeInfo);
            verifier(st);
            for (std::size_t d = 0; d < forme.size(); ++d) {
                // Fixed dimensions are kept; only free ones, reported below 1, are chosen. With
                // `taille` 512, a fully free 4-D input becomes {1, 3, 512, 512}, a 3-D one {1,
                // 512, 512} and a 2-D one {1, 1}. Beyond the second axis, only the last two take
                // `taille`: a free 5-D input gives {1, 1, 1, 512, 512}.
                if (forme[d] >= 1) continue;
                if (d == 0)
                    forme[d] = 1;
                else if (d == 1)
                    forme[d] = forme.size() == 4 ? 3 : (forme.size() == 3 && taille > 0 ? taille : 1);
                else
                    forme[d] = (d + 2 >= forme.size() && taille > 0) ? taille : 1;
            }
            const std::size_t octets = tailleElement(type);
            if (octets == 0) throw std::runtime_error("type d'entree non gere pour l'essai a vide");
            verifier(api()->CreateTensorAsOrtValue(a, forme.data(), forme.size(), type, &in[i].v));
            void* donnees = nullptr;
            verifier(api()->GetTensorMutableData(in[i].v, &donnees));
            int64_t n = 1;
            for (int64_t d : forme) n *= d;
            // The allocator does not promise cleared memory, so the buffer is zeroed explicitly. A
            // float input of {1, 3, 512, 512} has 786432 elements, or 3145728 bytes.
            std::memset(donnees, 0, std::size_t(n) * octets);
            brutes.push_back(in[i].v);
        }
        std::vector<OrtValue*> out(e->sortiesC.size(), nullptr);
        OrtStatus* s = api()->Run(e->session, nullptr, e->entreesC.data(), brutes.data(), brutes.size(),
                                  e->sortiesC.data(), out.size(), out.data());
        // Released before the status is checked, so that a failed run does not leave outputs
        // behind.
        for (OrtValue* v : out)
            if (v != nullptr) api()->ReleaseValue(v);
        verifier(s);
        return true;
    } catch (const std::exception& ex) {
        return echecSession(erreur, ex.what());
    }
}

// These accessors read the state without a null check, so they need a Session obtained from
// charger. The names are returned by reference and last no longer than the shared state.
Backend Session::backendActif() const { return p_->etat->backendActif; }
const std::string& Session::nomEntree() const { return p_->etat->nomEntree; }
const std::string& Session::nomSortie() const { return p_->etat->nomSortie; }
const std::vector<std::string>& Session::nomsEntree() const { return p_->etat->nomsEntree; }
const std::vector<std::string>& Session::nomsSortie() const { return p_->etat->nomsSortie; }

std::string versionOrt() {
    // Goes through the base rather than api(), so the version can be read even when the library
    // does not offer the requested API.
    const OrtApiBase* base = OrtGetApiBase();
    return base != nullptr ? std::string(base->GetVersionString()) : std::string();
}

bool socleDisponible() { return api() != nullptr; }

bool grapheOuvrableSurCpu(const std::string& chemin, std::string* erreur) {
    if (!socleDisponible()) return echecSession(erreur, "ONNX Runtime indisponible");
    // A local state on one thread, outside the cache: the graph is really opened, then closed on
    // return, and neither the cached sessions nor their counters change.
    EtatSession etat;
    return creerSessionOrt(etat, chemin, false, {}, 1, false, false, {}, OptionsGraphe{}, erreur);
}

std::string dossierCacheCompilationCoreMl(const std::string& graphe, const std::string& variante) {
    const EtatFichier etat = etatDuFichier(graphe);
    // A size of 0 leaves nothing worth compiling, and the empty result makes creerSessionOrt omit
    // the cache directory.
    if (etat.taille == 0) return {};
    const fs::path g(graphe);
    fs::path base;
    // The folder set in the options wins, then a "coreml" folder inside the model cache, and last
    // a "coreml-cache" folder beside the graph.
    if (const std::string v = lireOptionsIA().cacheCoreml; !v.empty())
        base = v;
    else if (const std::string m = dossierCacheModeles(); !m.empty())
        base = fs::path(m) / "coreml";
    else
        base = g.parent_path() / "coreml-cache";
    // Size, write time and runtime version are part of the name, so a replaced graph or another
    // runtime gets a new folder instead of reusing an old compilation. For sam/encodeur.onnx of
    // 1000 bytes with variant "defaut", the name starts with "sam-encodeur-defaut-1000-".
    const fs::path dossier = base / (g.parent_path().filename().string() + "-" + g.stem().string() + "-" + variante +
                                     "-" + std::to_string(etat.taille) + "-" + std::to_string(etat.ecriture) + "-ort" +
                                     versionOrt());
    std::error_code ec;
    fs::create_directories(dossier, ec);
    // A folder that cannot be created is reported as an empty path, not as an error, and the load
    // goes on without a compilation cache.
    if (ec || !fs::is_directory(dossier, ec)) return {};
    return dossier.string();
}

std::string dossierCacheCompilationCoreMl(const std::string& graphe) {
    return dossierCacheCompilationCoreMl(graphe, "defaut");
}

StatistiquesCacheSessions statistiquesCacheSessions() {
    std::lock_guard<std::mutex> l(verrouCache());
    const CacheSessions& c = cache();
    return {c.tenues.size(), c.chargements, c.reutilisations, c.evictions};
}

// Sessions held by callers keep working, but the cache no longer knows them, so the next charger
// for the same key opens the graph anew. Clearing `replis` also lets CoreML be tried again. The
// per-key mutexes stay, since a load in progress may hold one, and tentativesCoreMl keeps its
// count.
void viderCacheSessions() {
    std::map<std::string, Tenue> lachees;  // released outside the lock
    {
        std::lock_guard<std::mutex> l(verrouCache());
        CacheSessions& c = cache();
        lachees.swap(c.tenues);
        c.connues.clear();
        c.replis.clear();
        c.chargements = c.reutilisations = c.evictions = 0;
    }
}

EtatFichier etatDuFichier(const std::string& chemin) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return {};
    // The write time is expressed in nanoseconds, so that two writes within the same second can be
    // told apart: 5 s and 20 ns give 5000000020.
    return {static_cast<uint64_t>(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string cleDeSession(const std::string& chemin, const EtatFichier& etat, Backend backend, int fils,
                         bool mlProgram, bool rapide, const std::string& extra) {
    // Newlines separate the fields so that neighbouring values cannot run together. `fils` goes in
    // as requested: 0 and an explicit count equal to the permitted processors open equivalent
    // sessions under two different keys.
    return chemin + "\n" + std::to_string(etat.taille) + "\n" + std::to_string(etat.ecriture) + "\n" +
           nomDuBackend(backend) + "\n" + std::to_string(fils) + "\n" + (mlProgram ? "mlprogram" : "neuralnetwork") +
           "\n" + (rapide ? "fastprediction" : "specialisation-defaut") + "\n" + extra;
}

std::size_t nombreDeReplisRetenus() {
    std::lock_guard<std::mutex> l(verrouCache());
    return cache().replis.size();
}

uint64_t nombreDeTentativesCoreMl() {
    std::lock_guard<std::mutex> l(verrouCache());
    return cache().tentativesCoreMl;
}

}  // namespace vantorel::ai

/*
 * Shares loaded AI tools through one slot per tool, and lists the graphs a tool needs and their
 * weight on disk. On a miss one caller loads through the installed factory with no lock held,
 * while others wanting that tool wait on its slot. A release empties the slot and advances its
 * generation, so a load already running can notice it. The memory ceiling is checked on the
 * preparer path; the typed accessors load regardless of it. Locks are taken in the order verrou_,
 * then a slot's verrou, so code holding a slot lock must not call anything that takes verrou_.
 */
#include "ai/reserve_modeles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "ai/activite_ia.h"
#include "ai/detoureur.h"
#include "ai/generatif.h"
#include "ai/image_tools.h"
#include "ai/recherche_visuelle.h"
#include "ai/tuilage.h"

namespace vantorel::ai {

namespace {

// Not owned: whoever installs a factory keeps it alive while it can be called. Null stands for the
// built-in one.
std::atomic<FabriqueOutilsIA*> gFabrique{nullptr};

// Shared refusal of the built-in factory; T only gives the null pointer its type.
template <class T>
std::shared_ptr<T> absent(std::string* erreur) {
    if (erreur != nullptr) *erreur = messageModeleAbsent();
    return nullptr;
}

// A null flag means the caller offers no cancellation, so it reads as not raised.
bool leve(const std::atomic<bool>* drapeau) { return drapeau != nullptr && drapeau->load(); }

constexpr int64_t kPlafondMaximal = 1610612736;  // 1.5 GiB

const char* const kAbandon = "chargement du modèle abandonné";

// For tools whose settings are constants in graphesDeLOutil; the fields not set here keep
// GrapheOutil's defaults.
GrapheOutil grapheFixe(ModelId modele, Backend backend, int32_t fils, int32_t tailleFactice) {
    GrapheOutil g;
    g.modele = modele;
    g.backend = backend;
    g.fils = fils;
    g.tailleFactice = tailleFactice;
    return g;
}

// For models whose settings come from the catalogue: the backend follows cpuSeulement, and the
// side length `cote` becomes the dummy input size.
GrapheOutil deRestauration(ModelId modele, const ParametresRestauration& p) {
    GrapheOutil g;
    g.modele = modele;
    g.backend = p.cpuSeulement ? Backend::Cpu : Backend::CoreMl;
    g.fils = p.fils;
    g.mlProgram = p.mlProgram;
    g.rapide = p.rapide;
    g.unites = p.unites;
    g.options = p.graphe;
    g.tailleFactice = p.cote;
    return g;
}

}  // namespace

// The table is indexed by the enumerator's numeric value, so its order must follow the enum's. A
// new tool needs a name here and a higher bound in the range test below, else it shows as "?".
const char* nomDeLOutil(OutilIA outil) {
    static const char* const noms[] = {"débruitage",  "détourage",      "masque d'objet", "repères du visage",
                                       "profondeur",  "paysage",        "défloutage",     "agrandissement",
                                       "identité du visage", "recherche visuelle", "Moebius"};
    const int32_t v = static_cast<int32_t>(outil);
    return v >= 0 && v <= 10 ? noms[v] : "?";
}

const std::vector<OutilIA>& tousLesOutils() {
    static const std::vector<OutilIA> outils = {
        OutilIA::Detourage, OutilIA::Deflou,         OutilIA::Paysage, OutilIA::Profondeur,
        OutilIA::Visuel,    OutilIA::Debruitage,     OutilIA::Agrandissement, OutilIA::Objet,
        OutilIA::Visage,    OutilIA::Identite,       OutilIA::Generatif};
    return outils;
}

// The graphs in the order chargerSessionsDeLOutil would open them when given this list. An empty
// list means the tool has no usable settings, and poidsDeLOutil then reports 0 bytes.
std::vector<GrapheOutil> graphesDeLOutil(OutilIA outil) {
    switch (outil) {
    case OutilIA::Detourage:
        // Model 15 is only the default here; the overload taking a store replaces it with the
        // model chosen for that store.
        return {grapheFixe(15, Backend::CoreMl, 0, 1024)};
    case OutilIA::Objet:
        return {grapheFixe(3, Backend::CoreMl, 1, 1024), grapheFixe(4, Backend::CoreMl, 1, 0)};
    case OutilIA::Visage:
        return {grapheFixe(8, Backend::Cpu, 1, 128), grapheFixe(9, Backend::Cpu, 1, 256)};
    case OutilIA::Profondeur:
        return {grapheFixe(14, Backend::Cpu, 0, 518)};
    case OutilIA::Paysage:
        return {grapheFixe(11, Backend::Cpu, 0, 800)};
    case OutilIA::Identite:
        return {grapheFixe(10, Backend::Cpu, 1, 112)};
    case OutilIA::Visuel:
        return {grapheFixe(12, Backend::Cpu, 1, 224), grapheFixe(13, Backend::Cpu, 1, 77)};
    case OutilIA::Debruitage:
    case OutilIA::Agrandissement:
    case OutilIA::Deflou: {
        std::vector<ModelId> modeles;
        if (outil == OutilIA::Debruitage) modeles = {0};
        if (outil == OutilIA::Agrandissement) modeles = {1, 2};
        if (outil == OutilIA::Deflou) modeles = {kModeleDeflou};
        std::vector<GrapheOutil> graphes;
        for (ModelId m : modeles) {
            ParametresRestauration p;
            // A model without catalogue settings is skipped, not reported: the upscaling tool,
            // with models 1 and 2, may thus give two graphs, one or none.
            if (parametresDuCatalogue(m, &p)) graphes.push_back(deRestauration(m, p));
        }
        return graphes;
    }
    case OutilIA::Generatif: {
        ParametresGeneratif p;
        // Unlike the restoration tools, the three generative graphs share one set of settings, so
        // they are listed together or not at all.
        if (!parametresGeneratifDuCatalogue(&p)) return {};
        std::vector<GrapheOutil> graphes;
        for (ModelId m : {kModeleGeneratifEncodeur, kModeleGeneratifDenoiseur, kModeleGeneratifDecodeur}) {
            GrapheOutil g;
            g.modele = m;
            g.backend = p.cpuSeulement ? Backend::Cpu : Backend::CoreMl;
            g.fils = p.fils;
            g.mlProgram = p.mlProgram;
            g.unites = p.unites;
            g.tailleFactice = 0;
            graphes.push_back(std::move(g));
        }
        return graphes;
    }
    }
    return {};
}

// Use this overload wherever the file matters (path, size, opening): the cut-out model depends on
// the store, and the plain list would name the default one.
std::vector<GrapheOutil> graphesDeLOutil(OutilIA outil, const ModelStore& store) {
    std::vector<GrapheOutil> graphes = graphesDeLOutil(outil);
    if (outil == OutilIA::Detourage) {
        const ModelId choisi = modeleDetourageAUtiliser(store);
        for (GrapheOutil& g : graphes) g.modele = choisi;
    }
    return graphes;
}

// Both the weighing and the opening of graphs go through this path, so the bytes counted belong to
// the file that is opened.
std::string cheminDuGraphe(const ModelStore& store, const GrapheOutil& graphe) {
    // The deblur model is served from its installed graph (or the one the
    // environment names): this platform has no accelerator the derived graph
    // would be faster on.
    return graphe.modele == kModeleDeflou ? cheminModeleDeflou(store) : store.chemin(graphe.modele);
}

// Sums the file sizes of the tool's graphs. One missing file makes the whole result 0, not a
// partial sum: with graphs of 30 MB and 10 MB the answer is 40 MB, or 0 if either cannot be found.
int64_t poidsDeLOutil(const ModelStore& store, OutilIA outil) {
    const std::vector<GrapheOutil> graphes = graphesDeLOutil(outil, store);
    int64_t total = 0;
    for (const GrapheOutil& g : graphes) {
        const std::string chemin = cheminDuGraphe(store, g);
        struct stat st {};
        if (chemin.empty() || ::stat(chemin.c_str(), &st) != 0) return 0;
        total += static_cast<int64_t>(st.st_size);
    }
    return total;
}

// One eighth of physical memory, capped: 8 GiB gives 1 GiB, while 16 GiB would give 2 GiB and is
// held to 1.5 GiB. If the system does not report its memory, the cap itself is used.
int64_t plafondParDefaut() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long taille = ::sysconf(_SC_PAGE_SIZE);
    // Tested before the product, since sysconf returns -1 on failure and two failures would
    // multiply to a plausible 1.
    if (pages <= 0 || taille <= 0) return kPlafondMaximal;
    const int64_t memoire = int64_t(pages) * int64_t(taille);
    return std::min<int64_t>(memoire / 8, kPlafondMaximal);
}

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
// Written out because absent() returns a shared_ptr, which cannot become the unique_ptr this
// method returns.
std::unique_ptr<EncodeurClip> FabriqueOutilsIA::encodeurClip(const ModelStore&, std::string* erreur) {
    if (erreur != nullptr) *erreur = messageModeleAbsent();
    return nullptr;
}
std::shared_ptr<SegmenteurCheveux> FabriqueOutilsIA::cheveux(const ModelStore&, std::string* erreur,
                                                             const std::atomic<bool>*) {
    return absent<SegmenteurCheveux>(erreur);
}
bool FabriqueOutilsIA::preparer(OutilIA, const ModelStore&, const std::atomic<bool>*, std::string* erreur, bool) {
    if (erreur != nullptr) *erreur = messageModeleAbsent();
    return false;
}
// Brings a tool into the reserve by one of two routes: a typed accessor that fills the slot
// itself, or the factory's own preparer followed by tenirSansSessions, which only records the tool
// as held.
bool FabriqueOutilsIA::preparerDans(ReserveModeles& reserve, OutilIA outil, const ModelStore& store,
                                    const std::atomic<bool>* annule, std::string* erreur, bool ignorerPlafond) {
    // Comes before the ceiling test, so a tool already held is not refused for its own weight,
    // which octetsTenus already includes.
    if (reserve.pret(outil, store.racine())) return true;
    // Refuses only when the sum exceeds the ceiling: with a ceiling of 1000 and 700 held, a tool
    // of 300 is accepted and one of 301 refused. A tool with a missing file weighs 0 here, so its
    // absence is left for the load to report.
    if (!ignorerPlafond &&
        reserve.plafond() < static_cast<int64_t>(octetsPoids(outil, store)) + reserve.octetsTenus()) {
        if (erreur != nullptr) *erreur = std::string("plafond mémoire atteint avant ") + nomDeLOutil(outil);
        return false;
    }
    // The returned pointer is only tested and then dropped; the slot's own reference keeps the
    // tool loaded.
    switch (outil) {
    case OutilIA::Profondeur:
        return reserve.profondeur(store, erreur, annule) != nullptr;
    case OutilIA::Objet:
        return reserve.segmenteur(store, erreur, annule) != nullptr;
    case OutilIA::Visage:
        return reserve.detecteurVisage(store, erreur, annule) != nullptr;
    case OutilIA::Paysage:
        return reserve.paysage(store, erreur, annule) != nullptr;
    case OutilIA::Detourage:
        return reserve.detoureur(store, erreur, annule, nullptr) != nullptr;
    case OutilIA::Identite:
        return reserve.identite(store, erreur, annule) != nullptr;
    default:
        break;
    }
    // Read before the preparation starts. If a release comes while preparer runs, the number no
    // longer matches and tenirSansSessions leaves the slot empty instead of marking a released
    // tool as held.
    const uint64_t g = reserve.generation(outil);
    if (!preparer(outil, store, annule, erreur, ignorerPlafond)) return false;
    reserve.tenirSansSessions(outil, store, g);
    return true;
}
std::shared_ptr<void> FabriqueOutilsIA::ouvrirGraphe(const std::string&, const GrapheOutil&, std::string* erreur) {
    return absent<void>(erreur);
}
bool FabriqueOutilsIA::present(const ModelStore&, ModelId) const { return false; }
// The figure used for the ceiling and for a slot's weight; it is the size of the files, not memory
// measured after loading.
uint64_t FabriqueOutilsIA::octetsPoids(OutilIA outil, const ModelStore& store) const {
    return static_cast<uint64_t>(poidsDeLOutil(store, outil));
}
std::size_t FabriqueOutilsIA::sessionsEnCache() const { return 0; }
void FabriqueOutilsIA::viderSessions() {}

const std::vector<OutilIA>& outilsDeRetouche() {
    static const std::vector<OutilIA> outils = {OutilIA::Debruitage, OutilIA::Detourage, OutilIA::Objet,
                                                OutilIA::Visage,     OutilIA::Profondeur, OutilIA::Paysage,
                                                OutilIA::Deflou,     OutilIA::Agrandissement};
    return outils;
}

// Passing null brings the built-in factory back. The release store pairs with the acquire load in
// fabriqueOutilsIA, so a thread that sees the pointer also sees the factory fully built.
void installerFabriqueOutilsIA(FabriqueOutilsIA* fabrique) { gFabrique.store(fabrique, std::memory_order_release); }

// Looked up anew at each use, so a factory installed later serves the next load; tools already in
// a slot stay as they are until released.
FabriqueOutilsIA& fabriqueOutilsIA() {
    static FabriqueOutilsIA integree;
    FabriqueOutilsIA* f = gFabrique.load(std::memory_order_acquire);
    return f != nullptr ? *f : integree;
}

// State of one tool, guarded by verrou. `charge` does not imply `contenu`: a slot may hold raw
// sessions, or just a weight recorded by tenirSansSessions. pret accepts both of those, whereas
// obtenir needs an object and will load one.
struct ReserveModeles::Emplacement {
    std::mutex verrou;
    std::condition_variable condition;  // a load ended
    bool enCours = false;    // a load is under way
    int32_t attente = 0;     // callers inside an accessor, neither returned nor loading
    uint64_t generation = 0; // advanced by each release
    std::string racine;
    bool charge = false;
    int64_t poids = 0;       // weight bytes while charge
    std::shared_ptr<void> contenu;                // the tool object
    std::vector<std::shared_ptr<void>> sessions;  // the raw-session tools' graphs
};

namespace {

// What a slot gave up, dropped once its lock is released.
struct LacheEmplacement {
    std::shared_ptr<void> contenu;
    std::vector<std::shared_ptr<void>> sessions;
};

}  // namespace

ReserveModeles* ReserveModeles::instance() {
    static ReserveModeles* reserve = new ReserveModeles();  // never destroyed: callers outlive statics
    return reserve;
}

ReserveModeles::ReserveModeles() : plafond_(plafondParDefaut()) {}
// Defaulted here, where Emplacement is a complete type, because the unique_ptr of each slot must
// be able to delete it.
ReserveModeles::~ReserveModeles() = default;

// Creates the slot on first request. The reference stays usable after verrou_ is released because
// the slot lives on the heap behind a unique_ptr and no method here erases an entry.
ReserveModeles::Emplacement& ReserveModeles::emplacement(OutilIA outil) const {
    std::lock_guard<std::mutex> l(verrou_);
    std::unique_ptr<Emplacement>& e = emplacements_[outil];
    if (!e) e = std::make_unique<Emplacement>();
    return *e;
}

namespace {

// The slot protocol up to the load: returns true when the caller is to load
// (slot marked loading, generation noted, another root's content taken into
// *lache), false when `tenu` answered (held) or the caller gave up
// (*abandonne). Called with the slot lock held through `l`.
template <class Slot, class Tenu>
bool prendreLeChargement(Slot& s, std::unique_lock<std::mutex>& l, const std::string& r,
                         const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours, Tenu&& tenu,
                         bool* abandonne, uint64_t* generation, LacheEmplacement* lache) {
    // Counted from entry, so that a load ending after a release can see that someone still wants
    // its result.
    ++s.attente;
    for (;;) {
        // Tested before the cancel flag: a caller whose flag is raised still receives a tool that
        // is already held.
        if (tenu()) {
            --s.attente;
            return false;
        }
        if (s.enCours) {
            // The timeout is there for the cancel flag, which does not notify the condition: a
            // waiter notices it within about 100 ms. The lock is released during the wait, so the
            // loader can store its result.
            s.condition.wait_for(l, std::chrono::milliseconds(100));
            if (leve(annule)) {
                --s.attente;
                *abandonne = true;
                return false;
            }
            continue;
        }
        --s.attente;
        // Raised before the last cancel check and lowered again if that check gives up, so the
        // flag is not left on without a load.
        if (chargementEnCours != nullptr) chargementEnCours->store(true);
        if (leve(annule)) {
            if (chargementEnCours != nullptr) chargementEnCours->store(false);
            *abandonne = true;
            return false;
        }
        // The slot holds one root at a time. Its old content is handed to the caller through
        // *lache and destroyed outside the lock. An empty slot, whose root is blank, also passes
        // here without effect.
        if (s.racine != r) {
            s.charge = false;
            s.poids = 0;
            s.racine.clear();
            lache->contenu = std::move(s.contenu);
            lache->sessions = std::move(s.sessions);
            s.contenu.reset();
            s.sessions.clear();
        }
        // Set in the same locked section that notes the generation, so a second caller cannot
        // start loading too, and any later release shows up as a different number.
        s.enCours = true;
        *generation = s.generation;
        return true;
    }
}

}  // namespace

// Common path of the typed accessors: serve from the slot, or load once and share. Each tool must
// be used with a single T, since the slot stores a shared_ptr<void> and the cast back is
// unchecked.
template <class T, class Creer>
std::shared_ptr<T> ReserveModeles::obtenir(OutilIA outil, const ModelStore& store, std::string* erreur,
                                           const std::atomic<bool>* annule, std::atomic<bool>* chargementEnCours,
                                           Creer&& creer) {
    Emplacement& s = emplacement(outil);
    const std::string& r = store.racine();
    LacheEmplacement lache;
    uint64_t generation = 0;
    {
        std::unique_lock<std::mutex> l(s.verrou);
        std::shared_ptr<T> tenu;
        bool abandonne = false;
        const bool charger = prendreLeChargement(
            s, l, r, annule, chargementEnCours,
            [&] {
                // `contenu` is required as well as `charge`, because a slot filled without an
                // object could only give a null pointer as a success.
                if (!(s.charge && s.racine == r && s.contenu)) return false;
                tenu = std::static_pointer_cast<T>(s.contenu);
                return true;
            },
            &abandonne, &generation, &lache);
        if (!charger) {
            if (abandonne) {
                if (erreur != nullptr) *erreur = kAbandon;
                return nullptr;
            }
            // Reports the reuse as AI activity, the measure libererSiInactive consults before
            // emptying the slots.
            signalerActiviteIA();
            return tenu;
        }
    }
    // Drops the other root's tool before loading the new one, so the reserve does not keep both in
    // memory during the load.
    lache = {};
    std::string message;
    // Runs without the slot lock: pret, octetsTenus and liberer stay responsive during a long
    // load, and enCours alone keeps other loaders out.
    std::shared_ptr<T> objet = creer(&message);
    const int64_t poids = objet ? static_cast<int64_t>(fabriqueOutilsIA().octetsPoids(outil, store)) : 0;
    {
        std::lock_guard<std::mutex> l(s.verrou);
        s.enCours = false;
        // Kept if no release came during the load, or if someone is waiting for it. Example: the
        // load starts at generation 4 and liberer moves it to 5; with no waiter the slot stays
        // empty and only this caller gets the object, with one waiter it is stored.
        if (objet && (s.generation == generation || s.attente > 0)) {
            lache.contenu = std::move(s.contenu);
            s.contenu = objet;
            s.racine = r;
            s.poids = poids;
            s.charge = true;
        }
        // Also needed after a failure: the waiters wake, find nothing held and nothing loading,
        // and one of them tries the load itself.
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

// Bypasses the slots: the factory is asked on every call, so this tool is not counted in
// octetsTenus and liberer(outil) does not affect it.
std::shared_ptr<SegmenteurCheveux> ReserveModeles::cheveux(const ModelStore& store, std::string* erreur,
                                                           const std::atomic<bool>* annule) {
    return fabriqueOutilsIA().cheveux(store, erreur, annule);
}

std::shared_ptr<SegmenteurSemantique> ReserveModeles::paysage(const ModelStore& store, std::string* erreur,
                                                              const std::atomic<bool>* annule) {
    return obtenir<SegmenteurSemantique>(OutilIA::Paysage, store, erreur, annule, nullptr,
                                         [&](std::string* m) { return fabriqueOutilsIA().paysage(store, m, annule); });
}

// Adds a check the other accessors do not need: the model to use can change while the root stays
// the same, and obtenir compares only roots.
std::shared_ptr<Detoureur> ReserveModeles::detoureur(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>* annule,
                                                     std::atomic<bool>* chargementEnCours) {
    ModelId tenu = 0;
    // A separate flag is needed because 0 is itself a model number and cannot mean "none held".
    bool unTenu = false;
    {
        Emplacement& s = emplacement(OutilIA::Detourage);
        std::lock_guard<std::mutex> l(s.verrou);
        if (s.charge && s.contenu) {
            tenu = std::static_pointer_cast<Detoureur>(s.contenu)->modele();
            unTenu = true;
        }
    }
    // The chosen cut-out model changed since this one was loaded.
    if (unTenu && tenu != modeleDetourageAUtiliser(store)) liberer(OutilIA::Detourage);
    // The factory gets null for its own loading flag, since obtenir already raises and lowers
    // chargementEnCours around the load.
    return obtenir<Detoureur>(OutilIA::Detourage, store, erreur, annule, chargementEnCours, [&](std::string* m) {
        return fabriqueOutilsIA().detoureur(store, m, annule, nullptr);
    });
}

// The counterpart of obtenir for tools held as raw graphs: same slot protocol, but it is all or
// nothing, so one graph that fails to open discards those opened before it. `poids` is recorded as
// given.
bool ReserveModeles::chargerSessionsDeLOutil(OutilIA outil, const ModelStore& store,
                                             const std::vector<GrapheOutil>& graphes, int64_t poids,
                                             const std::atomic<bool>* annule, std::string* erreur) {
    Emplacement& s = emplacement(outil);
    const std::string& r = store.racine();
    LacheEmplacement lache;
    uint64_t generation = 0;
    {
        std::unique_lock<std::mutex> l(s.verrou);
        bool abandonne = false;
        const bool charger = prendreLeChargement(
            s, l, r, annule, nullptr, [&] { return s.charge && s.racine == r; }, &abandonne, &generation, &lache);
        // Already held counts as success. Giving up returns false and leaves *erreur untouched,
        // unlike obtenir, which writes a message.
        if (!charger) return !abandonne;
    }
    lache = {};
    std::vector<std::shared_ptr<void>> ouvertes;
    bool ok = true;
    std::string message;
    FabriqueOutilsIA& fabrique = fabriqueOutilsIA();
    for (const GrapheOutil& g : graphes) {
        // Checked between graphs, so a cancellation takes effect once the current one is open. The
        // message is cleared so that it is not reported as an error.
        if (leve(annule)) {
            ok = false;
            message.clear();
            break;
        }
        std::shared_ptr<void> session = fabrique.ouvrirGraphe(cheminDuGraphe(store, g), g, &message);
        if (!session) {
            ok = false;
            break;
        }
        ouvertes.push_back(std::move(session));
    }
    {
        std::lock_guard<std::mutex> l(s.verrou);
        s.enCours = false;
        // Same rule as in obtenir. When the sessions are not kept, they close as `ouvertes` goes
        // out of scope, yet the call still returns true; preparer's final pret test catches that
        // case.
        if (ok && (s.generation == generation || s.attente > 0)) {
            lache.sessions = std::move(s.sessions);
            lache.contenu = std::move(s.contenu);
            s.sessions = ouvertes;
            s.contenu.reset();
            s.racine = r;
            s.poids = poids;
            s.charge = true;
        }
        s.condition.notify_all();
    }
    if (!ok && erreur != nullptr && !message.empty()) *erreur = message;
    return ok;
}

// To be read before a preparation and passed back to tenirSansSessions. A tool not yet seen gets a
// new slot and answers 0.
uint64_t ReserveModeles::generation(OutilIA outil) const {
    Emplacement& s = emplacement(outil);
    std::lock_guard<std::mutex> l(s.verrou);
    return s.generation;
}

// Marks a tool as held when its sessions live outside the reserve, so that pret and octetsTenus
// take it into account. Objects or sessions left in the slot are let go.
void ReserveModeles::tenirSansSessions(OutilIA outil, const ModelStore& store, uint64_t generation) {
    const int64_t poids = static_cast<int64_t>(fabriqueOutilsIA().octetsPoids(outil, store));
    Emplacement& s = emplacement(outil);
    LacheEmplacement lache;
    // Locked after `lache` is declared: locals are destroyed in reverse order, so the lock is
    // released before the old content is destroyed.
    std::lock_guard<std::mutex> l(s.verrou);
    if (s.generation != generation) return;
    lache.contenu = std::move(s.contenu);
    lache.sessions = std::move(s.sessions);
    s.contenu.reset();
    s.sessions.clear();
    s.racine = store.racine();
    s.poids = poids;
    s.charge = true;
}

std::shared_ptr<EncodeurIdentite> ReserveModeles::identite(const ModelStore& store, std::string* erreur,
                                                           const std::atomic<bool>* annule) {
    return obtenir<EncodeurIdentite>(OutilIA::Identite, store, erreur, annule, nullptr,
                                     [&](std::string* m) { return fabriqueOutilsIA().identite(store, m, annule); });
}

// A raised flag returns false with no message, so callers should check their flag before showing
// *erreur.
bool ReserveModeles::preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                              std::string* erreur, bool ignorerPlafond) {
    if (leve(annule)) return false;
    if (outil == OutilIA::Visuel) {
        if (erreur != nullptr) *erreur = "la recherche visuelle ne passe pas par la réserve";
        return false;
    }
    if (!fabriqueOutilsIA().preparerDans(*this, outil, store, annule, erreur, ignorerPlafond)) return false;
    // A release may come between the load and this line; success is reported only if the tool is
    // still held for this root.
    if (!pret(outil, store.racine())) {
        if (erreur != nullptr) *erreur = std::string("modèle rendu pendant sa préparation : ") + nomDeLOutil(outil);
        return false;
    }
    return true;
}

// Looks the slot up without creating it, and compares roots: a tool loaded from another store is
// not ready for this one.
bool ReserveModeles::pret(OutilIA outil, const std::string& racine) const {
    std::lock_guard<std::mutex> l(verrou_);
    auto it = emplacements_.find(outil);
    if (it == emplacements_.end()) return false;
    std::lock_guard<std::mutex> ls(it->second->verrou);
    return it->second->charge && it->second->racine == racine;
}

// Takes the tool out of the slot without interrupting its users, whose shared_ptr keeps it alive
// until they finish. A load under way is not stopped; the new generation decides whether its
// result is kept.
void ReserveModeles::liberer(OutilIA outil) {
    Emplacement& s = emplacement(outil);
    LacheEmplacement lache;
    {
        // The inner block ends before `lache` is destroyed, so a slow teardown does not block
        // other users of the slot.
        std::lock_guard<std::mutex> l(s.verrou);
        ++s.generation;
        s.charge = false;
        s.poids = 0;
        s.racine.clear();
        lache.contenu = std::move(s.contenu);
        lache.sessions = std::move(s.sessions);
        s.contenu.reset();
        s.sessions.clear();
    }
}

void ReserveModeles::liberer() {
    // The keys are copied first because liberer(outil) locks verrou_ itself, and std::mutex is not
    // recursive: calling it from inside the loop would deadlock.
    std::vector<OutilIA> outils;
    {
        std::lock_guard<std::mutex> l(verrou_);
        for (const auto& [outil, e] : emplacements_) outils.push_back(outil);
    }
    for (OutilIA outil : outils) liberer(outil);
    fabriqueOutilsIA().viderSessions();
}

bool ReserveModeles::libererSiInactive(double secondes) {
    const double inactif = secondesDepuisActiviteIA();
    // A negative reading is refused whatever the threshold. With a threshold of 300, 299 seconds
    // of inactivity keep the tools and 300 release them, unless a slot is loading.
    if (inactif < 0 || inactif < secondes || enConstruction()) return false;
    liberer();
    return true;
}

// Goes on after a failure and discards its message, so the result is the number of tools ready,
// including those held beforehand. The ceiling applies, which makes the order of `outils` a
// priority order.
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

// A tool being loaded counts for nothing until it is stored, so the sum can rise just after it is
// read.
int64_t ReserveModeles::octetsTenus() const {
    std::lock_guard<std::mutex> l(verrou_);
    int64_t total = 0;
    for (const auto& [outil, e] : emplacements_) {
        std::lock_guard<std::mutex> ls(e->verrou);
        if (e->charge) total += e->poids;
    }
    return total;
}

int64_t ReserveModeles::plafond() const { return plafond_.load(); }

// Affects later preparations only: lowering the ceiling releases nothing already held.
void ReserveModeles::reglerPlafond(long long octets) { plafond_.store(static_cast<int64_t>(octets)); }

}  // namespace vantorel::ai

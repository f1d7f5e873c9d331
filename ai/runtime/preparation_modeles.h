#pragma once
// Background preparation of the AI tools: each tool's graphs opened once
// ahead of their first use, one tool after another in a fixed order that a
// click can change, remembered per tool in a journal ("preparation.tsv")
// under a signature of its graph files, load settings, runtime and machine,
// with the time it took, so that a later run prepares only what changed and
// can say how long the rest will take.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"

namespace vantorel::ai {

// Visage, paysage, profondeur, identite, debruitage, deflou, objet,
// agrandissement, generatif, detourage; visual search is never prepared here.
const std::vector<OutilIA>& ordreDePreparation();
// The tool's key in the journal, "?" outside 0 to 10.
const char* cleDeLOutil(OutilIA outil);
// Seconds a first preparation is expected to take (30 outside 0 to 10).
double estimationParDefaut(OutilIA outil);
// The processor's model name, then the machine's product name; "machine"
// when neither can be read. Read once.
std::string identifiantMachine();
// "preparation.tsv" in the model cache folder; empty without one.
std::string cheminJournalPreparation();
// Per graph: its stable identifier, size, modification time in nanoseconds,
// backend, threads, format and compute units with the options' suffix; then
// the runtime version, the machine and the signature's version. Empty when a
// graph is missing. One stat per graph, no file read.
std::string signatureDeLOutil(const ModelStore& store, OutilIA outil);
// The parent folder's name and the file name ("dossier/fichier").
std::string identifiantStableDuModele(const std::string& chemin);
// The signature with full graph paths turned into stable identifiers.
std::string signatureCanonique(const std::string& signature);
// Equal, or both non-empty with equal canonical forms.
bool signaturesEquivalentes(const std::string& a, const std::string& b);

enum class EtatPreparation : int32_t {
    Inconnu = 0,    // not evaluated
    Absent = 1,     // a graph is missing: nothing to prepare
    APreparer = 2,  // waiting
    EnCours = 3,
    Pret = 4,       // prepared for the current signature
    Echec = 5,      // failed in this run
};

struct EntreeJournal {
    std::string signature;
    double secondes = 0;  // duration of the last successful preparation
};

// One preparation run. `evaluer` and `executer` run on one worker thread;
// the queries, `prioriser` and the replacements may be called from any
// thread; the preparer and the signature run without the lock.
class PreparationModeles {
public:
    using Preparateur = std::function<bool(OutilIA, const ModelStore&, const std::atomic<bool>*, std::string*)>;
    using Signature = std::function<std::string(const ModelStore&, OutilIA)>;
    using Horloge = std::function<std::chrono::steady_clock::time_point()>;

    PreparationModeles(std::string racine, std::string cheminJournal);
    PreparationModeles(const PreparationModeles&) = delete;
    PreparationModeles& operator=(const PreparationModeles&) = delete;

    // The default preparer loads the tool into the shared pool (ceiling
    // ignored) and releases it; the default signature is signatureDeLOutil.
    void remplacerPreparateur(Preparateur preparateur);
    void remplacerSignature(Signature signature);
    // The clock durations and estimates are read from (the steady clock).
    void remplacerHorloge(Horloge horloge);

    // Reads the journal, computes every signature and every state.
    void evaluer();
    // Prepares the waiting tools in priority order until none is left or
    // `annulation` (may be null) is raised.
    void executer(const std::atomic<bool>* annulation);

    EtatPreparation etat(OutilIA outil) const;
    bool evalue() const;
    bool aFaire() const;
    int prets() const;
    int aPreparer() const;
    double progression() const;
    double secondesAvantPret(OutilIA outil) const;
    double secondesRestantes() const;
    void prioriser(OutilIA outil);

private:
    // With verrou_ held.
    double estimation(OutilIA outil) const;
    double facteur() const;
    double resteDeLOutil(OutilIA outil) const;
    void ecrireJournal() const;
    void marquerSelonLesEtats() const;

    std::vector<OutilIA> ordre_;
    std::string racine_;
    std::string cheminJournal_;
    Preparateur preparateur_;
    Signature signature_;
    Horloge horloge_;
    mutable std::mutex verrou_;
    bool dejaEvalue_ = false;
    std::map<OutilIA, EtatPreparation> etats_;
    std::map<OutilIA, std::string> signatures_;
    std::map<std::string, EntreeJournal> journal_;
    double secondesEstimeesFaites_ = 0;
    double secondesReellesFaites_ = 0;
    std::chrono::steady_clock::time_point debutEnCours_{};
};

}  // namespace vantorel::ai

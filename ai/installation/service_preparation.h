#pragma once
// The background preparation supervisor: one run at a time prepares every AI
// tool in order, each tool in a child process of the program started in the
// "--prepare-ai-model" mode under a physical-memory budget, a ten-minute limit
// and a cancel flag. It keeps the per-tool states of one preparation and
// serves the preparation indicator and the tool-button lock. The runtime's
// preparation reaches it through `PreparationPilotee` and the base the
// program installs (`installerSoclePreparation`), so this library does not
// load the runtime. UI thread, but for the child entry.

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QTimer;

namespace vantorel {

namespace taches {
class FilNomme;
}

// One preparation run as the supervisor drives it (states: 2 waiting,
// 3 being prepared, 4 ready, 5 failed). Its queries may be called from any
// thread while evaluer and executer run on the run's thread.
class PreparationPilotee {
public:
    virtual ~PreparationPilotee() = default;
    virtual void evaluer() = 0;
    virtual void executer(const std::atomic<bool>* annulation) = 0;
    virtual int etat(ai::OutilIA outil) const = 0;
    virtual bool evalue() const = 0;
    virtual bool aFaire() const = 0;
    virtual int prets() const = 0;
    virtual int aPreparer() const = 0;
    virtual double progression() const = 0;
    virtual double secondesAvantPret(ai::OutilIA outil) const = 0;
    virtual double secondesRestantes() const = 0;
    virtual void prioriser(ai::OutilIA outil) = 0;
};

// Prepares one tool; false with a message in `erreur` (may be null) on failure.
using PreparateurOutil =
    std::function<bool(ai::OutilIA, const ai::ModelStore&, const std::atomic<bool>*, std::string*)>;

// What the program gives the supervisor: the tools prepared in the
// background, in order, with their keys; a preparation over a store root with
// a preparer; and the child's own preparer (null: the model pool's, its
// ceiling ignored, since the child's guard keeps the budget).
struct SoclePreparation {
    std::vector<ai::OutilIA> ordre;
    std::function<const char*(ai::OutilIA)> cle;
    std::function<std::unique_ptr<PreparationPilotee>(const std::string& racine, PreparateurOutil)> creer;
    PreparateurOutil preparateurEnfant;
};
void installerSoclePreparation(SoclePreparation socle);

// The child's physical-memory budget for a machine of `memoire` bytes:
// 512 MiB when unknown (0), 64 MiB below 512 MiB, else an eighth, at most 4 GiB.
std::uint64_t budgetPreparation(std::uint64_t memoire);
// This machine's physical memory in bytes, 0 when unreadable.
std::uint64_t memoirePhysique();
// This process's resident plus swapped bytes (/proc/self/statm, and
// /proc/self/status while the system has swap in use), 0 when unreadable.
std::uint64_t empreintePhysique();

class ServicePreparation : public QObject {
    Q_OBJECT
public:
    static ServicePreparation* instance();
    ~ServicePreparation() override;
    // ARL_PREPARATION: "1" allows, any other non-empty value forbids; unset,
    // allowed unless the Qt platform is the offscreen one.
    static bool autorisee();

    // A run over the store at `racine` (the default store when empty).
    void demarrer(const QString& racine);
    // A run over `p`, which keeps its own preparer; dropped while a run is
    // active or once stopped.
    void demarrerAvec(std::unique_ptr<PreparationPilotee> p);
    // A new run now, or once the active one ends (several asks: one run).
    void relancer();
    // Stops for good: cancels the run and waits for it at most 2 s.
    void arreter();
    void prioriser(ai::OutilIA outil);

    bool enCours() const;
    int etat(ai::OutilIA outil) const;
    bool bloque(ai::OutilIA outil) const;
    int secondesAvantPret(ai::OutilIA outil) const;
    int secondesRestantes() const;
    double progression() const;
    int prets() const;
    int aPreparer() const;

    static QString texteAttente(int secondes);
    static QString texteRestant(int secondes);

    // Locks `bouton` while the tool's model waits or is being prepared.
    void lierBouton(QAbstractButton* bouton, ai::OutilIA outil);

    // The "--prepare-ai-model" child: checks its command line, guards its
    // parent and budget, prepares and ends at once with its exit code (0,
    // 1 failed, 64 usage, 75 budget, 76 parent gone, 78 no memory measure).
    static int executerProcessusIsole(int argc, char** argv);

signals:
    void avancement();
    void terminee();

private:
    ServicePreparation();
    void lancerFil();
    void finDuFil();

    std::shared_ptr<PreparationPilotee> preparation;
    std::shared_ptr<std::atomic<bool>> annulation;
    std::unique_ptr<taches::FilNomme> fil;
    QTimer* minuterie = nullptr;
    bool enMarche = false;
    bool arrete = false;
    bool relanceDemandee = false;
};

// The preparer that runs one tool in a child of `executable`, polling it and
// the cancel flag every 100 ms. Run thread.
PreparateurOutil preparateurIsole(const QString& executable);

}  // namespace vantorel

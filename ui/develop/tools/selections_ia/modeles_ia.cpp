// When the AI models of the develop view are loaded ahead of use and when
// they are let go: the low-priority preload after a show, the idle release,
// the release under memory pressure, the live tools the process-wide
// memory-pressure source serves, and the model stores of the cut-out and
// of the landscape model.

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "ai/activite_ia.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/pression_memoire.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

namespace {

// Weak pointers to the tools that have been shown at least once. A destroyed tool leaves a null
// entry instead of a dangling one, so no destructor has to unregister; vueMontree sweeps the null
// entries out.
QList<QPointer<OutilSelectionsIA>>& outilsVivants() {
    static QList<QPointer<OutilSelectionsIA>> outils;
    return outils;
}

bool prechargementDemande() { return optionsOutilsDeveloppement().prechargement; }

// The calling thread's nice value raised to 10 for the scope, and put back
// (when the system lets it: the preload's thread ends with its task anyway).
class PrioriteBasse {
public:
    // getpriority can legitimately return -1, so errno is cleared first and tested after to tell a
    // failure from that value. The nice value only ever goes up: a thread at 0 moves to 10 and 0
    // is remembered, while a thread already at 15 is left there and nothing is remembered.
    PrioriteBasse() : tid_(pid_t(::syscall(SYS_gettid))) {
        errno = 0;
        const int avant = ::getpriority(PRIO_PROCESS, id_t(tid_));
        if (errno == 0 && avant < 10 && ::setpriority(PRIO_PROCESS, id_t(tid_), 10) == 0) avant_ = avant;
    }
    ~PrioriteBasse() {
        if (avant_ != kAucune) ::setpriority(PRIO_PROCESS, id_t(tid_), avant_);
    }
    PrioriteBasse(const PrioriteBasse&) = delete;
    PrioriteBasse& operator=(const PrioriteBasse&) = delete;

private:
    // Lies outside the range of nice values (-20 to 19), so it cannot be confused with a saved
    // one; the destructor takes it to mean that nothing was changed.
    static constexpr int kAucune = 1000;
    pid_t tid_;
    int avant_ = kAucune;
};

}  // namespace

std::string racineMagasinDetourage() {
    const QByteArray v = optionsOutilsDeveloppement().magasinDetourage;
    return v.isEmpty() ? ai::ModelStore::racineParDefaut() : v.toStdString();
}

std::string racineMagasinPaysage() {
    const QByteArray v = optionsOutilsDeveloppement().magasinPaysage;
    return v.isEmpty() ? ai::ModelStore::racineParDefaut() : v.toStdString();
}

// Seconds without inference before the idle release. An empty, non-numeric, zero or negative
// option gives the default: "90" yields 90, while "0" and "abc" yield 180.
int seuilInactiviteIA() {
    bool ok = false;
    const int v = optionsOutilsDeveloppement().inactiviteIA.toInt(&ok, 10);
    return ok && v > 0 ? v : 180;
}

std::string ligneJournalLiberation(int numero, double secondes, unsigned long long octets, std::size_t sessions,
                                   bool copies) {
    // snprintf cuts a longer line at 511 bytes and still terminates it.
    char tampon[512];
    std::snprintf(tampon, sizeof tampon,
                  "liberation par inactivite n\u00b0 %d : %.0f s sans inference, %llu octets de poids dans la "
                  "reserve, %zu sessions au cache, copies des cartes : %s",
                  numero, secondes, octets, sessions, copies ? "oui" : "non");
    return tampon;
}

// Can run on every show: the tool is registered once, both timers are created once, and only the
// preload delay starts over.
void OutilSelectionsIA::vueMontree() {
    QList<QPointer<OutilSelectionsIA>>& outils = outilsVivants();
    outils.removeAll(QPointer<OutilSelectionsIA>());
    if (!outils.contains(QPointer<OutilSelectionsIA>(this))) outils.append(this);
    static bool relie = false;
    // Connected once per process, by the first tool shown. The source is also the context object
    // and the lambda captures no tool, so the connection outlives the tool that made it.
    if (!std::exchange(relie, true)) {
        SourcePressionMemoire* source = SourcePressionMemoire::instance();
        QObject::connect(source, &SourcePressionMemoire::niveauChange, source, [](int niveau) {
            if (niveau == SourcePressionMemoire::Normal) return;
            // A copy is walked, so a change to the shared list during a release cannot invalidate
            // the loop.
            const QList<QPointer<OutilSelectionsIA>> outils = outilsVivants();
            for (const QPointer<OutilSelectionsIA>& o : outils)
                if (o) o->libererSousPressionMemoire();
        });
    }
    armerLiberationInactivite();
    if (prechargementDemande()) {
        EtatModelesIA& m = *modelesIA_;
        if (m.minuteurPrechargement == nullptr) {
            m.minuteurPrechargement = new QTimer(this);
            m.minuteurPrechargement->setSingleShot(true);
            connect(m.minuteurPrechargement, &QTimer::timeout, this, [this] { lancerPrechargementModeles(false); });
        }
        // Starting a running timer restarts it, so several shows in quick succession lead to one
        // preload, 1.5 s after the last.
        m.minuteurPrechargement->start(1500);
    }
}

void OutilSelectionsIA::vueCachee() {
    EtatModelesIA& m = *modelesIA_;
    if (m.minuteurPrechargement != nullptr) m.minuteurPrechargement->stop();
    // Cooperative stop: the flag is the one handed to the running preload, and nothing here waits
    // for the thread. It is null until a first launch. The idle timer is left running, so models
    // are still released while the view is hidden.
    if (m.arretPrechargement) m.arretPrechargement->store(true);
}

void OutilSelectionsIA::lancerPrechargementModeles(bool forcer) {
    EtatModelesIA& m = *modelesIA_;
    // Applies to forced launches too: replacing the thread object below relies on the previous
    // preload having ended.
    if (m.prechargementEnCours()) return;
    // Checked again here because the option is read afresh and the view may have gone since the
    // timer was armed.
    if (!forcer && (!prechargementDemande() || liens_.racine == nullptr || !liens_.racine->isVisible())) return;
    // A new flag for each launch, since the last one may still be raised by vueCachee or a release
    // and would cancel this preload at once. The thread's lambda shares ownership, which keeps the
    // raw pointer given to precharger valid.
    auto arret = std::make_shared<std::atomic<bool>>(false);
    m.arretPrechargement = arret;
    const std::string dossier = ai::ModelStore::racineParDefaut();
    // A thread of its own, which ends with the preload: the lowered priority
    // never reaches the pools' threads. The one before has ended.
    m.prechargement.reset();
    m.prechargement = std::make_unique<taches::FilNomme>(QStringLiteral("Préchargement IA"), [arret, dossier] {
        const PrioriteBasse priorite;
        ai::ReserveModeles::instance()->precharger(ai::outilsDeRetouche(), ai::ModelStore(dossier), arret.get());
    });
}

void OutilSelectionsIA::armerLiberationInactivite() {
    EtatModelesIA& m = *modelesIA_;
    if (m.minuteurInactivite != nullptr) return;
    m.minuteurInactivite = new QTimer(this);
    m.minuteurInactivite->setInterval(30000);
    m.minuteurInactivite->setTimerType(Qt::CoarseTimer);
    connect(m.minuteurInactivite, &QTimer::timeout, this, &OutilSelectionsIA::libererModelesInactifs);
    m.minuteurInactivite->start();
}

void OutilSelectionsIA::libererModelesInactifs() {
    EtatModelesIA& m = *modelesIA_;
    ai::ReserveModeles& reserve = *ai::ReserveModeles::instance();
    // Models being loaded are not idle, even when the last inference is long past; the next tick
    // looks again.
    if (m.prechargementEnCours() || reserve.enConstruction()) return;
    const double inactif = ai::secondesDepuisActiviteIA();
    // A negative figure releases nothing. With the default of 180 s and a tick every 30 s, the
    // release comes between 180 and about 210 s after the last activity.
    if (inactif < 0 || inactif < seuilInactiviteIA()) return;
    const bool copies = m.segmenteur || m.detecteurVisage || m.paysage || m.detoureur ||
                        designation_.segmenteur || (liens_.modelesTenusAilleurs && liens_.modelesTenusAilleurs());
    // Measured before the release, so that the journal line tells what was held rather than what
    // is left.
    const unsigned long long octets = reserve.octetsTenus();
    const std::size_t sessions = ai::fabriqueOutilsIA().sessionsEnCache();
    // With nothing held, the tick is neither counted nor logged, so liberationsInactivite numbers
    // only the releases that had something to let go.
    if (!copies && octets == 0 && sessions == 0) return;
    ++m.liberationsInactivite;
    if (optionsOutilsDeveloppement().journalIA)
        std::fprintf(stderr, "%s\n",
                     ligneJournalLiberation(m.liberationsInactivite, inactif, octets, sessions, copies).c_str());
    libererModelesIA();
}

// The running preload is asked to stop before the handles are dropped and the reserve emptied, to
// keep it from going on filling what is being released.
void OutilSelectionsIA::libererModelesIA() {
    EtatModelesIA& m = *modelesIA_;
    if (m.arretPrechargement) m.arretPrechargement->store(true);
    m.segmenteur.reset();
    m.detecteurVisage.reset();
    m.paysage.reset();
    m.detoureur.reset();
    designation_.segmenteur.reset();
    // A task that runs keeps its own handle: only the references go.
    if (liens_.libererModelesAilleurs) liens_.libererModelesAilleurs();
    ai::ReserveModeles::instance()->liberer();
}

// The pending preload is cancelled first, otherwise it could load the models again within 1.5 s of
// their release. The next vueMontree arms it again.
void OutilSelectionsIA::libererSousPressionMemoire() {
    if (modelesIA_->minuteurPrechargement != nullptr) modelesIA_->minuteurPrechargement->stop();
    libererModelesIA();
}

}  // namespace vantorel

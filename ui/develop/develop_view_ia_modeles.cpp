// When the AI models of the develop view are loaded ahead of use and when
// they are let go: the low-priority preload after a show, the idle release,
// the release under memory pressure, and the live views the process-wide
// memory-pressure source serves.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/designation_detourage.h"

#include <QFutureWatcher>
#include <QHideEvent>
#include <QPointer>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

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
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/pression_memoire.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace vantorel {

namespace {

// Shared by every view: showEvent adds to it and the memory-pressure handler walks it. The guarded
// pointers turn null when a view is destroyed, so a dead entry is harmless and stays until the
// next show clears it.
QList<QPointer<DevelopView>>& vuesVivantes() {
    static QList<QPointer<DevelopView>> vues;
    return vues;
}

bool prechargementDemande() { return qgetenv("ARL_PRECHARGEMENT") == "1"; }

// The calling thread's nice value raised to 10 for the scope, and put back
// (when the system lets it: the preload's thread ends with its task anyway).
class PrioriteBasse {
public:
    PrioriteBasse() : tid_(pid_t(::syscall(SYS_gettid))) {
        // getpriority may legitimately return -1 as a nice value, so errno, cleared beforehand, is
        // what tells a failure apart.
        errno = 0;
        const int avant = ::getpriority(PRIO_PROCESS, id_t(tid_));
        // The previous value is kept only when the change succeeded; a thread already at 10 or
        // above is left as it is, and the destructor then has nothing to put back.
        if (errno == 0 && avant < 10 && ::setpriority(PRIO_PROCESS, id_t(tid_), 10) == 0) avant_ = avant;
    }
    ~PrioriteBasse() {
        if (avant_ != kAucune) ::setpriority(PRIO_PROCESS, id_t(tid_), avant_);
    }
    PrioriteBasse(const PrioriteBasse&) = delete;
    PrioriteBasse& operator=(const PrioriteBasse&) = delete;

private:
    // Lies outside the range of nice values (-20 to 19), so it cannot be mistaken for a saved
    // priority.
    static constexpr int kAucune = 1000;
    pid_t tid_;
    int avant_ = kAucune;
};

}  // namespace

// Seconds without inference before the models are released. An unset, non-numeric, zero or
// negative variable gives the default: "300" yields 300, while "0" and "5m" yield 180.
int seuilInactiviteIA() {
    bool ok = false;
    const int v = qEnvironmentVariable("ARL_IA_INACTIVITE_S").toInt(&ok, 10);
    return ok && v > 0 ? v : 180;
}

std::string ligneJournalLiberation(int numero, double secondes, unsigned long long octets, std::size_t sessions,
                                   bool copies) {
    char tampon[512];
    std::snprintf(tampon, sizeof tampon,
                  "liberation par inactivite n\u00b0 %d : %.0f s sans inference, %llu octets de poids dans la "
                  "reserve, %zu sessions au cache, copies des cartes : %s",
                  numero, secondes, octets, sessions, copies ? "oui" : "non");
    return tampon;
}

void DevelopView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; they must not restart the preload countdown.
    if (e->spontaneous()) return;
    QList<QPointer<DevelopView>>& vues = vuesVivantes();
    // Dead entries go first, then the view is added unless already listed, so that one pressure
    // change reaches it once however often it was shown.
    vues.removeAll(QPointer<DevelopView>());
    if (!vues.contains(QPointer<DevelopView>(this))) vues.append(this);
    // One connection serves the whole process. The source is its own context object, so the link
    // does not end with the view that happened to create it.
    static bool relie = false;
    if (!std::exchange(relie, true)) {
        SourcePressionMemoire* source = SourcePressionMemoire::instance();
        QObject::connect(source, &SourcePressionMemoire::niveauChange, source, [](int niveau) {
            if (niveau == SourcePressionMemoire::Normal) return;
            // The loop walks a copy, so a change to the shared list during a release cannot
            // disturb it; the null test still covers a view destroyed meanwhile.
            const QList<QPointer<DevelopView>> vues = vuesVivantes();
            for (const QPointer<DevelopView>& v : vues)
                if (v) v->libererSousPressionMemoire();
        });
    }
    armerLiberationInactivite();
    if (prechargementDemande()) {
        EtatModelesIA& m = selectionsIA_->modelesIA();
        if (m.minuteurPrechargement == nullptr) {
            m.minuteurPrechargement = new QTimer(this);
            m.minuteurPrechargement->setSingleShot(true);
            connect(m.minuteurPrechargement, &QTimer::timeout, this, [this] { lancerPrechargementModeles(false); });
        }
        // Starting a running timer restarts its countdown: a view must stay shown for 1.5 s before
        // the preload begins, and hiding it earlier cancels the preload.
        m.minuteurPrechargement->start(1500);
    }
}

void DevelopView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;
    EtatModelesIA& m = selectionsIA_->modelesIA();
    if (m.minuteurPrechargement != nullptr) m.minuteurPrechargement->stop();
    // Only raises the flag shared with the task and does not wait for it; the watcher stays
    // running until the task returns.
    if (m.arretPrechargement) m.arretPrechargement->store(true);
}

// Forcing skips the environment switch and the visibility test, but not the check for a preload
// already running in this view.
void DevelopView::lancerPrechargementModeles(bool forcer) {
    EtatModelesIA& m = selectionsIA_->modelesIA();
    if (m.prechargement != nullptr && m.prechargement->isRunning()) return;
    if (!forcer && (!prechargementDemande() || !isVisible())) return;
    // A new flag for each run, so a stop asked of an earlier preload cannot halt this one. The
    // task shares ownership of it.
    auto arret = std::make_shared<std::atomic<bool>>(false);
    m.arretPrechargement = arret;
    const std::string dossier = ai::ModelStore::racineParDefaut();
    if (m.prechargement == nullptr) m.prechargement = new QFutureWatcher<int>(this);
    // A pool of its own, whose thread ends with the task: the lowered
    // priority never reaches the tasks of the global pool.
    static QThreadPool* reserve = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        // With a single thread, preloads asked for by several views run one after another.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(0);
        return p;
    }();
    // The task captures the flag and the folder, not the view, so it can finish after the view is
    // gone.
    m.prechargement->setFuture(QtConcurrent::run(reserve, [arret, dossier] {
        const PrioriteBasse priorite;
        return ai::ReserveModeles::instance()->precharger(ai::outilsDeRetouche(), ai::ModelStore(dossier),
                                                          arret.get());
    }));
}

// Repeated shows find the timer in place. hideEvent leaves it running, so a hidden view releases
// its models too. With a 30 s poll and the default threshold, release comes roughly 180 to 210 s
// after the last activity.
void DevelopView::armerLiberationInactivite() {
    EtatModelesIA& m = selectionsIA_->modelesIA();
    if (m.minuteurInactivite != nullptr) return;
    m.minuteurInactivite = new QTimer(this);
    m.minuteurInactivite->setInterval(30000);
    m.minuteurInactivite->setTimerType(Qt::CoarseTimer);
    connect(m.minuteurInactivite, &QTimer::timeout, this, &DevelopView::libererModelesInactifs);
    m.minuteurInactivite->start();
}

void DevelopView::libererModelesInactifs() {
    EtatModelesIA& m = selectionsIA_->modelesIA();
    ai::ReserveModeles& reserve = *ai::ReserveModeles::instance();
    // A release now would work against models that are still being loaded; the next tick tries
    // again.
    if ((m.prechargement != nullptr && m.prechargement->isRunning()) || reserve.enConstruction()) return;
    const double inactif = ai::secondesDepuisActiviteIA();
    // A negative duration releases nothing. With the default threshold, 179 s waits and 180 s goes
    // on.
    if (inactif < 0 || inactif < seuilInactiviteIA()) return;
    const bool copies = m.segmenteur || m.detecteurVisage || m.paysage || m.detoureur ||
                        selectionsIA_->designation().segmenteur ||
                        (etatProfondeur_ != nullptr && etatProfondeur_->estimateur);
    // Read before the release, since the journal line reports what was held at that moment.
    const unsigned long long octets = reserve.octetsTenus();
    const std::size_t sessions = ai::fabriqueOutilsIA().sessionsEnCache();
    // Without this exit, each tick after a release would count and log another one although
    // nothing is left to free.
    if (!copies && octets == 0 && sessions == 0) return;
    ++m.liberationsInactivite;
    if (qEnvironmentVariableIsSet("ARL_IA_JOURNAL"))
        std::fprintf(stderr, "%s\n",
                     ligneJournalLiberation(m.liberationsInactivite, inactif, octets, sessions, copies).c_str());
    libererModelesIA();
}

// Common to the idle and memory-pressure releases. The view's own handles are dropped before the
// reserve is asked to release, so this view no longer holds those models when it does.
void DevelopView::libererModelesIA() {
    EtatModelesIA& m = selectionsIA_->modelesIA();
    if (m.arretPrechargement) m.arretPrechargement->store(true);
    m.segmenteur.reset();
    m.detecteurVisage.reset();
    m.paysage.reset();
    m.detoureur.reset();
    selectionsIA_->designation().segmenteur.reset();
    if (detourage_->designationSiCreee() != nullptr) detourage_->designationSiCreee()->poserSegmenteur(nullptr);
    // A task that runs keeps its own handle: only the view's reference goes.
    if (etatProfondeur_ != nullptr) etatProfondeur_->estimateur.reset();
    ai::ReserveModeles::instance()->liberer();
}

// Unlike the idle release, this one consults neither the idle time nor a load in progress. The
// pending countdown is stopped first, otherwise it could reload the models just after they were
// let go.
void DevelopView::libererSousPressionMemoire() {
    if (selectionsIA_->modelesIA().minuteurPrechargement != nullptr)
        selectionsIA_->modelesIA().minuteurPrechargement->stop();
    libererModelesIA();
}

}  // namespace vantorel

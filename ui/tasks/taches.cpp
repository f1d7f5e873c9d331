#include "ui/tasks/taches.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantorel::taches {

namespace {

struct Pools {
    std::array<QThreadPool*, 8> pools{};
    std::mutex verrou;
};

Pools& pools() {
    // Never destroyed: the program waits for them with attendreTout() while
    // its static objects still live; a pool destroyed at exit would wait for
    // work that may use statics already gone.
    static Pools* p = new Pools;
    return *p;
}

int tailleDe(Pool nom) {
    const int coeurs = std::max(1, QThread::idealThreadCount());
    switch (nom) {
    case Pool::RendusInteractifs:
        return std::max(2, coeurs);
    case Pool::Vignettes:
        // The thumbnail loader's decoding (all cores but two, held by its
        // group's limit) and two threads for the fast previews.
        return std::max(4, coeurs);
    case Pool::Requetes:
        return 2;
    case Pool::Ecritures:
        return 1;
    case Pool::Decodages:
        return 3;
    case Pool::EcrituresApercus:
        return 1;
    case Pool::Exports:
        return 4;
    case Pool::Calages:
        return 1;
    }
    return 1;
}

const char* nomDe(Pool nom) {
    switch (nom) {
    case Pool::RendusInteractifs:
        return "rendus interactifs";
    case Pool::Vignettes:
        return "vignettes";
    case Pool::Requetes:
        return "requetes";
    case Pool::Ecritures:
        return "ecritures";
    case Pool::Decodages:
        return "decodages";
    case Pool::EcrituresApercus:
        return "ecritures apercus";
    case Pool::Exports:
        return "exports";
    case Pool::Calages:
        return "calages";
    }
    return "taches";
}

// What every task did happens before attendreTout() returns: the pools'
// own waiting is invisible to ThreadSanitizer.
const char marqueurFin = 0;

// A pool task that hands its function over visibly to ThreadSanitizer; with
// a task object's state, it leaves that state's queue when it starts and,
// when it ends, lets the next work held back by a group's limit go.
class Tache : public QRunnable {
public:
    Tache(std::function<void()> f, std::shared_ptr<detail::Etat> etat, Pool nom)
        : f_(std::move(f)), etat_(std::move(etat)), nom_(nom) {
        setAutoDelete(true);
    }
    void run() override;

private:
    void terminer();

    std::function<void()> f_;
    std::shared_ptr<detail::Etat> etat_;
    Pool nom_;
};

// Hands `tache` to its pool; `etat`'s lock not held.
void confier(QThreadPool& p, QRunnable* tache, int priorite) {
    passage::envoye(tache);
    p.start(tache, priorite);
}

// A task of `etat` for `travail`, counted on the pool and queued; its lock held.
Tache* nouvelleTache(detail::Etat& etat, const std::shared_ptr<detail::Etat>& partage, Pool nom,
                     std::function<void()> travail) {
    auto* t = new Tache(std::move(travail), partage, nom);
    etat.enFile.push_back(t);
    ++etat.surPool;
    return t;
}

void Tache::run() {
    passage::recu(this);
    if (etat_) {
        std::lock_guard<std::mutex> g(etat_->verrou);
        auto& file = etat_->enFile;
        file.erase(std::remove(file.begin(), file.end(), static_cast<QRunnable*>(this)), file.end());
    }
    // Even when the work throws: its function and what it holds go before the
    // work counts as ended, so a task object's destructor outlives them.
    struct Fin {
        Tache* t;
        ~Fin() { t->terminer(); }
    } fin{this};
    f_();
}

void Tache::terminer() {
    f_ = nullptr;
    if (etat_) {
        Tache* suivante = nullptr;
        int priorite = 0;
        {
            std::lock_guard<std::mutex> g(etat_->verrou);
            --etat_->surPool;
            --etat_->enVol;
            if (!etat_->retenues.empty() && (etat_->limite <= 0 || etat_->surPool < etat_->limite)) {
                auto it = etat_->retenues.begin();
                priorite = it->first;
                suivante = nouvelleTache(*etat_, etat_, nom_, std::move(it->second));
                etat_->retenues.erase(it);
            }
        }
        etat_->fin.notify_all();
        if (suivante != nullptr) confier(pool(nom_), suivante, priorite);
        etat_.reset();
    }
    passage::envoye(&marqueurFin);
}

int reste(const QDeadlineTimer& limite) {
    return limite.isForever() ? -1 : static_cast<int>(std::max<qint64>(0, limite.remainingTime()));
}

// The interactive renders' threads all started at once, by one of them, and
// kept: starting one from the interface thread while a render ran held that
// thread up to 150 ms in the middle of a gesture.
void prechaufferFils(QThreadPool& p) {
    p.setExpiryTimeout(-1);
    const int n = p.maxThreadCount();
    if (n < 2) return;
    struct Rendezvous {
        std::mutex verrou;
        std::condition_variable tous;
        int arrives = 0;
    };
    auto r = std::make_shared<Rendezvous>();
    QThreadPool* q = &p;
    q->start([q, n, r] {
        // Each waits, briefly, for the others: the pool then has to start a
        // thread for every one.
        for (int k = 1; k < n; ++k)
            q->start([n, r] {
                std::unique_lock<std::mutex> l(r->verrou);
                ++r->arrives;
                r->tous.notify_all();
                r->tous.wait_for(l, std::chrono::milliseconds(200), [&] { return r->arrives >= n - 1; });
            });
    });
}

}  // namespace

QThreadPool& pool(Pool nom) {
    Pools& p = pools();
    std::lock_guard<std::mutex> g(p.verrou);
    QThreadPool*& slot = p.pools[static_cast<std::size_t>(nom)];
    if (slot == nullptr) {
        slot = new QThreadPool;
        slot->setObjectName(QString::fromLatin1(nomDe(nom)));
        slot->setMaxThreadCount(tailleDe(nom));
        if (nom == Pool::RendusInteractifs) prechaufferFils(*slot);
    }
    return *slot;
}

int fils(Pool nom) { return pool(nom).maxThreadCount(); }

int occupes(Pool nom) { return pool(nom).activeThreadCount(); }

bool attendrePool(Pool nom, int ms) {
    const bool fini = pool(nom).waitForDone(ms);
    if (fini) passage::recu(&marqueurFin);
    return fini;
}

bool attendreTout(int ms) {
    QDeadlineTimer limite(ms);
    bool tout = true;
    for (Pool nom : {Pool::RendusInteractifs, Pool::Vignettes, Pool::Requetes, Pool::Ecritures, Pool::Decodages,
                     Pool::EcrituresApercus, Pool::Exports, Pool::Calages}) {
        QThreadPool* p = nullptr;
        {
            Pools& ps = pools();
            std::lock_guard<std::mutex> g(ps.verrou);
            p = ps.pools[static_cast<std::size_t>(nom)];
        }
        if (p != nullptr) tout = p->waitForDone(reste(limite)) && tout;
    }
    tout = QThreadPool::globalInstance()->waitForDone(reste(limite)) && tout;
    passage::recu(&marqueurFin);
    return tout;
}

void lancer(Pool nom, std::function<void()> travail, int priorite) {
    detail::demarrer(nom, priorite, std::move(travail));
}

namespace {

// One piece of enParallele, owned by its caller.
class Morceau : public QRunnable {
public:
    struct Partage {
        std::mutex verrou;
        std::condition_variable fin;
        int restants = 0;
    };
    Morceau(const std::function<void(int)>& f, int i, std::shared_ptr<Partage> partage)
        : f_(f), i_(i), partage_(std::move(partage)) {
        setAutoDelete(false);
    }
    void run() override {
        passage::recu(this);
        executer();
    }
    // Runs the piece; the object may be destroyed once this returns.
    void executer() {
        f_(i_);
        std::shared_ptr<Partage> p = partage_;
        {
            std::lock_guard<std::mutex> g(p->verrou);
            --p->restants;
        }
        p->fin.notify_all();
    }

private:
    const std::function<void(int)>& f_;
    int i_;
    std::shared_ptr<Partage> partage_;
};

}  // namespace

void enParallele(Pool nom, int n, const std::function<void(int)>& morceau) {
    if (n <= 0) return;
    auto partage = std::make_shared<Morceau::Partage>();
    partage->restants = n - 1;
    std::vector<std::unique_ptr<Morceau>> morceaux;
    morceaux.reserve(std::size_t(n - 1));
    QThreadPool& p = pool(nom);
    for (int i = 1; i < n; ++i) {
        morceaux.push_back(std::make_unique<Morceau>(morceau, i, partage));
        passage::envoye(morceaux.back().get());
        p.start(morceaux.back().get());
    }
    morceau(0);
    // The pieces no thread took yet are ours.
    for (auto& m : morceaux)
        if (p.tryTake(m.get())) m->executer();
    std::unique_lock<std::mutex> g(partage->verrou);
    partage->fin.wait(g, [&] { return partage->restants == 0; });
}

namespace detail {

namespace {

class EvenementLivraison : public QEvent {
public:
    explicit EvenementLivraison(std::function<void()> f) : QEvent(type()), fonction(std::move(f)) {}
    static QEvent::Type type() {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    std::function<void()> fonction;
};

}  // namespace

Relais::Relais(QObject* receveur, std::weak_ptr<Etat> etat) : QObject(receveur), etat_(std::move(etat)) {}

Relais::~Relais() {
    if (std::shared_ptr<Etat> e = etat_.lock()) {
        std::lock_guard<std::mutex> g(e->verrou);
        if (e->relais == this) e->relais = nullptr;
    }
}

bool Relais::event(QEvent* e) {
    // Before reading the event: it may come from a pool thread.
    passage::recu(e);
    if (e->type() == EvenementLivraison::type()) {
        auto* livraison = static_cast<EvenementLivraison*>(e);
        std::function<void()> f = std::move(livraison->fonction);
        if (f) f();
        return true;
    }
    return QObject::event(e);
}

void demarrer(Pool nom, int priorite, std::function<void()> travail, const std::shared_ptr<Etat>& etat) {
    QRunnable* tache = nullptr;
    if (etat) {
        std::lock_guard<std::mutex> g(etat->verrou);
        if (etat->limite > 0 && etat->surPool >= etat->limite) {
            etat->retenues.emplace(priorite, std::move(travail));
            return;
        }
        tache = nouvelleTache(*etat, etat, nom, std::move(travail));
    } else {
        tache = new Tache(std::move(travail), nullptr, nom);
    }
    confier(pool(nom), tache, priorite);
}

int retirerSousVerrou(Etat& etat, Pool nom) {
    int retires = static_cast<int>(etat.retenues.size());
    etat.retenues.clear();
    // Work the pool has not started is taken back; work it has just taken
    // leaves the queue itself as it starts.
    QThreadPool& p = pool(nom);
    std::vector<QRunnable*> restantes;
    for (QRunnable* r : etat.enFile) {
        if (p.tryTake(r)) {
            // Never run: its function (and what it holds) goes now.
            delete r;
            --etat.surPool;
            ++retires;
        } else {
            restantes.push_back(r);
        }
    }
    etat.enFile = std::move(restantes);
    etat.enVol -= retires;
    if (retires > 0) etat.fin.notify_all();
    return retires;
}

void poster(const std::shared_ptr<Etat>& etat, std::function<void()> livraison) {
    // Under the lock: the relay cannot be destroyed between the test and the
    // post, and a delivery posted before it goes is dropped with it.
    std::lock_guard<std::mutex> g(etat->verrou);
    if (etat->relais == nullptr || etat->ferme) return;
    auto* e = new EvenementLivraison(std::move(livraison));
    passage::envoye(e);
    QCoreApplication::postEvent(etat->relais, e);
}

}  // namespace detail

BaseTache::BaseTache(QObject* receveur, Pool nom) : etat_(std::make_shared<detail::Etat>()), pool_(nom) {
    etat_->relais = new detail::Relais(receveur, etat_);
}

BaseTache::~BaseTache() {
    detail::Relais* relais = nullptr;
    {
        std::unique_lock<std::mutex> g(etat_->verrou);
        etat_->ferme = true;
        if (etat_->attendreALaFin) {
            if (etat_->jeton) etat_->jeton->cancel();
            detail::retirerSousVerrou(*etat_, pool_);
            etat_->fin.wait(g, [this] { return etat_->enVol == 0; });
        }
        relais = etat_->relais;
        etat_->relais = nullptr;
    }
    // Its queued deliveries go with it.
    delete relais;
}

BaseTache::Demande BaseTache::preparer(bool remplace) {
    std::shared_ptr<CancelToken> jeton;
    std::uint64_t numero = 0;
    {
        std::lock_guard<std::mutex> g(etat_->verrou);
        if (remplace && etat_->jeton) {
            etat_->jeton->cancel();
            detail::retirerSousVerrou(*etat_, pool_);
        }
        if (remplace || !etat_->jeton) etat_->jeton = std::make_shared<CancelToken>();
        jeton = etat_->jeton;
        numero = ++etat_->generation;
        ++etat_->enVol;
    }
    std::weak_ptr<detail::Etat> faible = etat_;
    auto valable = [faible, numero, jeton, remplace]() {
        if (jeton->cancelled()) return false;
        std::shared_ptr<detail::Etat> e = faible.lock();
        if (!e) return false;
        std::lock_guard<std::mutex> g(e->verrou);
        return !e->ferme && (!remplace || e->generation == numero);
    };
    return {jeton, valable};
}

void BaseTache::attendreALaFin(bool oui) {
    std::lock_guard<std::mutex> g(etat_->verrou);
    etat_->attendreALaFin = oui;
}

void BaseTache::annuler() {
    std::lock_guard<std::mutex> g(etat_->verrou);
    if (etat_->jeton) etat_->jeton->cancel();
    etat_->jeton.reset();
    detail::retirerSousVerrou(*etat_, pool_);
}

int BaseTache::retirerEnAttente() {
    std::lock_guard<std::mutex> g(etat_->verrou);
    return detail::retirerSousVerrou(*etat_, pool_);
}

void BaseTache::limiter(int n) {
    std::lock_guard<std::mutex> g(etat_->verrou);
    etat_->limite = std::max(0, n);
}

int BaseTache::limite() const {
    std::lock_guard<std::mutex> g(etat_->verrou);
    return etat_->limite;
}

void BaseTache::attendre() {
    std::unique_lock<std::mutex> g(etat_->verrou);
    etat_->fin.wait(g, [this] { return etat_->enVol == 0; });
}

bool BaseTache::enCours() const {
    std::lock_guard<std::mutex> g(etat_->verrou);
    return etat_->enVol > 0;
}

std::uint64_t BaseTache::generation() const {
    std::lock_guard<std::mutex> g(etat_->verrou);
    return etat_->generation;
}

Compresseur::Compresseur(QObject* parent, int delaiMs, std::function<void()> action, Qt::TimerType type)
    : minuterie_(new QTimer(parent)), action_(std::move(action)) {
    minuterie_->setSingleShot(true);
    minuterie_->setTimerType(type);
    minuterie_->setInterval(delaiMs);
    QObject::connect(minuterie_, &QTimer::timeout, minuterie_, [this] {
        if (action_) action_();
    });
}

Compresseur::~Compresseur() { delete minuterie_.data(); }

// A compressor whose parent is gone does nothing.
void Compresseur::demander() {
    if (minuterie_) minuterie_->start();
}

void Compresseur::vider() {
    if (!minuterie_ || !minuterie_->isActive()) return;
    minuterie_->stop();
    if (action_) action_();
}

void Compresseur::abandonner() {
    if (minuterie_) minuterie_->stop();
}

bool Compresseur::enAttente() const { return minuterie_ && minuterie_->isActive(); }

void Compresseur::changerDelai(int delaiMs) {
    if (minuterie_) minuterie_->setInterval(delaiMs);
}

}  // namespace vantorel::taches

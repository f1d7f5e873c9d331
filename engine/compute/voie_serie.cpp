/*
 * Runs jobs in order on one thread, started on demand. confier queues a job and wakes boucle,
 * which takes jobs from the front and runs them with the mutex released; attendre sleeps until the
 * count of queued and running jobs is zero. verrou_ guards the queue, the count and both flags.
 */
#include "engine/compute/voie_serie.h"

#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vantorel::engine {

VoieSerie::~VoieSerie() {
    {
        // Set under the mutex, so that boucle cannot miss the change between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> g(verrou_);
        arret_ = true;
    }
    reveil_.notify_all();
    if (fil_.joinable()) fil_.join();
}

void VoieSerie::demarrerSousVerrou() {
    if (sansFil_ || fil_.joinable()) return;
    try {
        fil_ = std::thread([this] { boucle(); });
    } catch (const std::system_error&) {
        sansFil_ = true;
    }
}

bool VoieSerie::demarrer() {
    std::lock_guard<std::mutex> g(verrou_);
    demarrerSousVerrou();
    return !sansFil_;
}

void VoieSerie::confier(std::function<void()> travail) {
    {
        std::lock_guard<std::mutex> g(verrou_);
        demarrerSousVerrou();
        if (!sansFil_) {
            file_.push_back(std::move(travail));
            ++enCours_;
            reveil_.notify_one();
            return;
        }
    }
    // Runs after the lock is released, so the job may itself call confier without a deadlock.
    travail();
}

void VoieSerie::attendre() {
    std::unique_lock<std::mutex> g(verrou_);
    fini_.wait(g, [this] { return enCours_ == 0; });
}

bool VoieSerie::aSonFil() const {
    std::lock_guard<std::mutex> g(verrou_);
    return fil_.joinable();
}

namespace {

// Lowers the calling thread's priority; nothing where the system refuses.
void baisserPriorite() {
#if defined(__linux__)
    // On Linux the niceness is the thread's own.
    const auto fil = static_cast<id_t>(::syscall(SYS_gettid));
    // getpriority can return -1 as a valid niceness, so only errno tells a failure.
    errno = 0;
    const int actuelle = ::getpriority(PRIO_PROCESS, fil);
    if (errno == 0 && actuelle < VoieSerie::kGentillesseBasse)
        ::setpriority(PRIO_PROCESS, fil, VoieSerie::kGentillesseBasse);
#endif
}

}  // namespace

void VoieSerie::boucle() {
    if (priorite_ == Priorite::Basse) baisserPriorite();
    std::unique_lock<std::mutex> g(verrou_);
    for (;;) {
        reveil_.wait(g, [this] { return arret_ || !file_.empty(); });
        // The destructor waits for the jobs queued before it.
        if (file_.empty()) return;
        std::function<void()> travail = std::move(file_.front());
        file_.pop_front();
        g.unlock();
        travail();
        // Destroys the job and its captures before the count drops, so they are gone when attendre
        // returns, and outside the lock.
        travail = nullptr;
        g.lock();
        if (--enCours_ == 0) fini_.notify_all();
    }
}

}  // namespace vantorel::engine

#pragma once
// One thread of its own that runs the jobs handed to it one after another,
// beside the caller: a writer's band goes to disk while the caller converts
// the next one on the row pool. (A job handed to the row pool from inside a
// parallel call runs inline, so it would not overlap.)

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantorel::engine {

class VoieSerie {
public:
    // Basse: the lane's thread yields to the others (on Linux its niceness
    // is raised to kGentillesseBasse, kept if it was higher), for work
    // nobody waits on, such as thumbnails behind the visible ones.
    enum class Priorite { Normale, Basse };
    static constexpr int kGentillesseBasse = 5;

    explicit VoieSerie(Priorite priorite = Priorite::Normale) : priorite_(priorite) {}
    // Waits for the jobs handed over, then ends the thread.
    ~VoieSerie();
    VoieSerie(const VoieSerie&) = delete;
    VoieSerie& operator=(const VoieSerie&) = delete;

    // Queues `travail` behind the jobs handed before. The thread starts with
    // the first job; when none can be started, every job runs here, on the
    // calling thread. A job must not throw (its exception ends the process).
    void confier(std::function<void()> travail);
    // Returns once every job handed over has ended; what they wrote is then
    // visible to the caller.
    void attendre();
    // The jobs run on a thread of their own (false before the first job, or
    // when none could be started).
    bool aSonFil() const;
    // Starts the thread now, if not yet; false when none can be started.
    // For a job that must never run on the caller (one that waits on it, or
    // that the caller could not stop).
    bool demarrer();

private:
    void boucle();
    void demarrerSousVerrou();

    mutable std::mutex verrou_;
    std::condition_variable reveil_;
    std::condition_variable fini_;
    std::deque<std::function<void()>> file_;
    int enCours_ = 0;  // jobs queued or running
    bool arret_ = false;
    bool sansFil_ = false;  // a thread could not be started
    const Priorite priorite_;
    std::thread fil_;
};

}  // namespace vantorel::engine

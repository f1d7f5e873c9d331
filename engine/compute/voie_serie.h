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
    VoieSerie() = default;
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

private:
    void boucle();

    mutable std::mutex verrou_;
    std::condition_variable reveil_;
    std::condition_variable fini_;
    std::deque<std::function<void()>> file_;
    int enCours_ = 0;  // jobs queued or running
    bool arret_ = false;
    bool sansFil_ = false;  // a thread could not be started
    std::thread fil_;
};

}  // namespace vantorel::engine

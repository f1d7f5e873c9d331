#pragma once
// The engine's one parallel-for: row ranges spread over one pool of threads.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/model/cancel_token.h"
#include "engine/model/processeurs.h"

namespace vantorel::engine {

// A borrowed body(begin, end) for the duration of one call: no copy, no
// allocation. Built from any callable taking two ints; the callable must
// outlive the call it is passed to (a lambda written in the call does).
class RowsBody {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RowsBody> &&
                                                std::is_invocable_v<F&, int, int>>>
    RowsBody(F&& f) noexcept  // NOLINT: implicit on purpose
        : objet_(static_cast<const void*>(std::addressof(f))), appel_([](const void* o, int a, int b) {
              (*static_cast<std::add_pointer_t<std::remove_reference_t<F>>>(const_cast<void*>(o)))(a, b);
          }) {}

    void operator()(int begin, int end) const { appel_(objet_, begin, end); }

private:
    const void* objet_;
    void (*appel_)(const void*, int, int);
};

// How one call may be spread; the defaults leave it to the pool.
struct ParallelOptions {
    // Most participants (the caller included); <= 0: every one of the pool.
    int maxThreads = 0;
    // Least work per participant, in the caller's units, a row being
    // workPerRow of them: at most rows * workPerRow / minWorkPerThread
    // participants (at least one), so that small jobs stay on fewer threads.
    // <= 0: no least.
    std::int64_t minWorkPerThread = 0;
    std::int64_t workPerRow = 1;
    // Ranges start on multiples of grain rows (pairs of Bayer rows, groups of
    // rows that a kernel handles together); <= 1: any row.
    int grain = 1;
};

// Calls body(begin, end) on non-empty half-open ranges that cover [0, rows)
// exactly once, possibly on several threads at once, and returns when every
// call has finished. The first exception thrown by a call is rethrown here
// after all calls have finished. rows <= 0 calls nothing. One participant
// (one row, the options, a one-thread pool) runs body(0, rows) once on the
// calling thread; so does a call from a pool worker or from inside a body:
// nested calls never wait for the pool, and never deadlock. How the rows are
// cut depends on the participant count, so a body's results must not depend
// on its range. Any thread, several at once.
void parallelForRows(int rows, RowsBody body, const ParallelOptions& options = {});

// Thrown by parallelForRows when the calling thread's ScopedRowCancel token
// was raised before every range had run: some rows were left undone.
class RowsCancelled : public std::runtime_error {
public:
    RowsCancelled() : std::runtime_error("travail annule") {}
};

// A fixed set of worker threads; together with the calling thread, workers + 1
// participants share each job. The process-wide pool (global()) has
// max(processeursDisponibles(), 2) - 1 workers and lives until process exit.
class RowPool {
public:
    // workers >= 0; throws std::system_error when a thread cannot start
    // (the threads already started are stopped first).
    explicit RowPool(int workers);
    ~RowPool();  // drains the queued tasks, then joins the workers
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    int workerCount() const { return static_cast<int>(threads_.size()); }

    // parallelForRows on this pool. With P participants, the rows are cut
    // into about 4 P ranges of equal size (a multiple of the grain), taken
    // in turn by whichever participant is free.
    void run(int rows, RowsBody body, const ParallelOptions& options = {});

    // The process-wide pool; with no thread to be had, a pool without workers.
    static RowPool& global();

private:
    struct Etat;
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Makes parallelForRows on the constructing thread use `pool` instead of
// the process-wide one until destruction; scopes nest. Lets tests and
// benchmarks fix the participant count whatever the machine.
class ScopedRowPool {
public:
    explicit ScopedRowPool(RowPool& pool);
    ~ScopedRowPool();
    ScopedRowPool(const ScopedRowPool&) = delete;
    ScopedRowPool& operator=(const ScopedRowPool&) = delete;

private:
    RowPool* previous_;
};

// Makes parallelForRows on the constructing thread poll `token` (null: never
// raised) before each piece of about 1/32 of the rows and, once it is raised,
// start no further piece and throw RowsCancelled after the running ones end,
// so that a long pass stops within a piece of its start. Scopes nest; calls
// from inside a body are not polled (their caller is).
class ScopedRowCancel {
public:
    explicit ScopedRowCancel(const CancelToken* token);
    ~ScopedRowCancel();
    ScopedRowCancel(const ScopedRowCancel&) = delete;
    ScopedRowCancel& operator=(const ScopedRowCancel&) = delete;

private:
    const CancelToken* previous_;
};

// One turn of a spin-wait: the processor's pause hint.
inline void rowPoolPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace vantorel::engine

#pragma once
// The row-parallel executor that the engine's pixel loops run on.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel::engine {

// Calls body(begin, end) on half-open ranges that cover [0, rows) exactly
// once, possibly on several threads at once, and returns when every call has
// finished. The first exception thrown by a call is rethrown here after all
// calls have finished. A call from a pool worker, or from inside a body,
// runs body(0, rows) inline. rows <= 1 runs body(0, rows) inline (bodies
// treat end <= begin as no work). Any thread, several at once.
void parallelForRowsImpl(int rows, const std::function<void(int, int)>& body);

// A fixed set of worker threads; together with the calling thread, workers + 1
// participants share each job. The process-wide pool (global()) has
// max(hardware threads, 2) - 1 workers and lives until process exit.
class RowPool {
public:
    // workers >= 0; throws std::system_error when a thread cannot start
    // (the threads already started are stopped first).
    explicit RowPool(int workers);
    ~RowPool();  // drains the queued tasks, then joins the workers
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    int workerCount() const { return static_cast<int>(threads_.size()); }

    // The algorithm of parallelForRowsImpl on this pool.
    void run(int rows, const std::function<void(int, int)>& body);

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

// Makes parallelForRowsImpl on the constructing thread use `pool` instead of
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

}  // namespace vantorel::engine

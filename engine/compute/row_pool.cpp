#include "engine/compute/row_pool.h"
#include "engine/compute/row_cancel.h"

#include "engine/compute/simd.h"


#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>

namespace vantorel::engine {

namespace {

thread_local bool tlsInsidePool = false;
thread_local RowPool* tlsChosenPool = nullptr;
thread_local const CancelToken* tlsRowCancel = nullptr;

// Rows of one polled piece: about 1/32 of them, a multiple of the grain.
int rowPoolPiece(int rows, int grain) {
    const int units = (rows + grain - 1) / grain;
    return std::max((units + 31) / 32, 1) * grain;
}

// body over [begin, end) in pieces, polling the token before each; false
// when it stopped on a raised token.
bool rowPoolRunPolled(const RowsBody& body, int begin, int end, const CancelToken* cancel, int piece) {
    if (cancel == nullptr) {
        body(begin, end);
        return true;
    }
    for (int a = begin; a < end; a += piece) {
        if (cancel->cancelled()) return false;
        body(a, std::min(a + piece, end));
    }
    return true;
}

// Clears the upper halves of the vector registers before a range runs. Code
// that leaves them set (a library routine on 256- or 512-bit registers
// without the closing vzeroupper) makes every SSE instruction that follows
// on the thread pay a merge with them: the detail stage ran eight times
// slower inside a render than alone. The low 128 bits, all that code
// compiled for SSE keeps, are untouched.
inline void rowPoolRegistresPropres() { simd::registresPropres(); }

}  // namespace

struct RowPool::Etat {
    std::atomic<int> next{0};
    int chunks = 0;
    int chunkSize = 0;
    int rows = 0;
    const RowsBody* body = nullptr;
    const CancelToken* cancel = nullptr;
    int piece = 0;
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<int> remaining{0};
    std::exception_ptr first;

    void chunkLoop() {
        for (int k = next.fetch_add(1, std::memory_order_relaxed); k < chunks;
             k = next.fetch_add(1, std::memory_order_relaxed)) {
            std::exception_ptr caught;
            const int begin = k * chunkSize;
            const int end = std::min(begin + chunkSize, rows);
            rowPoolRegistresPropres();
            try {
                if (!rowPoolRunPolled(*body, begin, end, cancel, piece)) stopped.store(true, std::memory_order_relaxed);
            } catch (...) {
                caught = std::current_exception();
            }
            if (caught) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!first) first = caught;
            }
            if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex);  // the waiter checks under the mutex
                done.notify_all();
            }
        }
    }
};

RowPool::RowPool(int workers) {
    try {
        threads_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { workerLoop(); });
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        throw;
    }
}

RowPool::~RowPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void RowPool::workerLoop() {
    tlsInsidePool = true;
    for (;;) {
        std::function<void()> task;
        bool more = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stop_; });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
            more = !queue_.empty();
        }
        if (more) wake_.notify_one();  // the next sleeper takes the next task
        task();
    }
}

void RowPool::run(int rows, RowsBody body, const ParallelOptions& options) {
    if (rows <= 0) return;
    if (tlsInsidePool) {
        rowPoolRegistresPropres();
        body(0, rows);
        return;
    }
    int participants = std::min(rows, workerCount() + 1);
    if (options.maxThreads > 0) participants = std::min(participants, options.maxThreads);
    if (options.minWorkPerThread > 0) {
        const std::int64_t work = std::int64_t(rows) * std::max<std::int64_t>(options.workPerRow, 0);
        participants = int(std::clamp<std::int64_t>(work / options.minWorkPerThread, 1, participants));
    }
    const int grain = std::max(options.grain, 1);
    const CancelToken* const cancel = tlsRowCancel;
    const int piece = rowPoolPiece(rows, grain);
    if (participants <= 1) {
        rowPoolRegistresPropres();
        if (!rowPoolRunPolled(body, 0, rows, cancel, piece)) throw RowsCancelled();
        return;
    }
    const int units = (rows + grain - 1) / grain;
    const int target = std::min(4 * participants, units);
    const int size = (units + target - 1) / target * grain;
    const int chunks = (rows + size - 1) / size;
    if (chunks <= 1) {
        rowPoolRegistresPropres();
        if (!rowPoolRunPolled(body, 0, rows, cancel, piece)) throw RowsCancelled();
        return;
    }

    auto etat = std::make_shared<Etat>();
    etat->chunks = chunks;
    etat->chunkSize = size;
    etat->rows = rows;
    etat->body = &body;
    etat->cancel = cancel;
    etat->piece = piece;
    etat->remaining = chunks;

    const int tasks = std::min(chunks, participants) - 1;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < tasks; ++i) queue_.emplace_back([etat] { etat->chunkLoop(); });
    } catch (...) {
        // Out of memory while queueing: the caller runs what no task took.
    }
    // One wake-up here, the others passed on by the workers as they take
    // tasks: waking every sleeper from the caller costs it tens of
    // microseconds per call, which small jobs cannot repay.
    wake_.notify_one();

    tlsInsidePool = true;
    etat->chunkLoop();  // never throws: each chunk's exception is stored
    tlsInsidePool = false;

    // Chunks that workers claimed are usually about to end: a short spin
    // spares a sleep and a wake-up for each call.
    for (int spin = 0; spin < 2000 && etat->remaining.load(std::memory_order_acquire) > 0; ++spin)
        rowPoolPause();
    std::exception_ptr first;
    {
        std::unique_lock<std::mutex> lock(etat->mutex);
        etat->done.wait(lock, [&] { return etat->remaining.load(std::memory_order_acquire) == 0; });
        first = etat->first;
    }
    if (first) std::rethrow_exception(first);
    if (etat->stopped.load(std::memory_order_relaxed)) throw RowsCancelled();
}

RowPool& RowPool::global() {
    static RowPool* const pool = [] {
        try {
            return new RowPool(std::max(processeursDisponibles(), 2) - 1);
        } catch (const std::system_error&) {
            return new RowPool(0);  // every call then runs on its caller
        }
    }();
    return *pool;
}

void parallelForRows(int rows, RowsBody body, const ParallelOptions& options) {
    RowPool* pool = tlsChosenPool;
    (pool != nullptr ? *pool : RowPool::global()).run(rows, body, options);
}

ScopedRowPool::ScopedRowPool(RowPool& pool) : previous_(tlsChosenPool) { tlsChosenPool = &pool; }

ScopedRowPool::~ScopedRowPool() { tlsChosenPool = previous_; }

bool rowCancelRaised() { return cancelRequested(tlsRowCancel); }

ScopedRowCancel::ScopedRowCancel(const CancelToken* token) : previous_(tlsRowCancel) { tlsRowCancel = token; }

ScopedRowCancel::~ScopedRowCancel() { tlsRowCancel = previous_; }

}  // namespace vantorel::engine

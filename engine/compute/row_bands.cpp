/*
 * Splits a row range into contiguous bands, starts one thread for each and joins them all before
 * returning, so the body and the locals captured by reference outlive the threads. Small jobs run
 * directly on the caller.
 */
#include "engine/compute/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vantorel::detail {

int filsMateriel() {
    // The affinity mask rather than the machine's count, so that a process
    // confined to two cores (taskset, containers) starts two bands.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void executerEnBandes(int rows, int64_t work, int64_t threshold, int maxThreads,
                      int hardware, const std::function<void(int, int)>& body) {
    if (rows <= 0) return;
    const int threads = std::min(std::max(hardware, 1), std::max(maxThreads, 1));
    if (work < threshold || hardware < 2 || rows < threads || threads < 2) {
        body(0, rows);
        return;
    }
    // Rounding up can leave fewer bands than threads: 5 rows on 4 threads give bands of 2, 2 and
    // 1, and the fourth start, 6, ends the loop.
    const int band = (rows + threads - 1) / threads;
    std::exception_ptr first;
    std::mutex firstMutex;
    std::vector<std::thread> pool;
    // Reserved before any thread starts, so emplace_back never reallocates while threads are
    // running.
    pool.reserve(threads);
    auto runBand = [&](int a, int b) {
        try {
            body(a, b);
        } catch (...) {
            std::lock_guard<std::mutex> lock(firstMutex);
            // An exception leaving a thread's function would terminate the process, so it is
            // stored; later ones are dropped.
            if (!first) first = std::current_exception();
        }
    };
    for (int t = 0; t < threads; ++t) {
        const int a = t * band;
        const int b = std::min(rows, a + band);
        if (a >= b) break;
        try {
            pool.emplace_back(runBand, a, b);
        } catch (const std::system_error&) {
            runBand(a, b);  // no thread to be had: this band runs here
        }
    }
    for (auto& th : pool) th.join();
    if (first) std::rethrow_exception(first);
}

}  // namespace vantorel::detail

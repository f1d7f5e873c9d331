/*
 * Spreads a job over the calling thread and new threads that last only for the call.
 * executerPlages cuts a count into ranges and gives one to each worker index of
 * executerTravailleurs, which joins its threads before rethrowing the first recorded exception.
 */
#include "engine/compute/short_threads.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/compute/row_bands.h"

namespace vantorel::engine::ops::detail {

int processeursDisponibles() { return std::max(1, vantorel::detail::filsMateriel()); }

int nombreTravailleurs(int requested) { return requested > 0 ? requested : processeursDisponibles(); }

void executerTravailleurs(int n, const std::function<void(int)>& body) {
    if (n <= 1) {
        if (n == 1) body(0);
        return;
    }
    std::exception_ptr premiere;
    std::mutex garde;
    auto noter = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(garde);
        if (!premiere) premiere = e;
    };
    // An exception leaving a std::thread's function would terminate the process, so it is caught
    // here and kept for the caller.
    auto executer = [&](int w) {
        try {
            body(w);
        } catch (...) {
            noter(std::current_exception());
        }
    };
    std::vector<std::thread> fils;
    try {
        fils.reserve(size_t(n - 1));
        for (int w = 1; w < n; ++w) fils.emplace_back(executer, w);
    } catch (...) {
        // A thread that cannot start (or the reservation failing): the ones
        // already running finish, and the error reaches the caller.
        noter(std::current_exception());
    }
    // If a thread failed to start, body(0) is skipped: the call ends by throwing anyway.
    if (fils.size() == size_t(n - 1)) executer(0);
    for (auto& t : fils) t.join();
    if (premiere) std::rethrow_exception(premiere);
}

void executerPlages(int count, int workers, const std::function<void(int, int)>& body) {
    if (count <= 0) return;
    const int n = std::max(1, std::min(count, workers));
    executerTravailleurs(n, [&](int i) {
        // The product is 64-bit so that it cannot overflow int. Count 10 with n = 4 cuts at 0, 2,
        // 5, 7, 10.
        const int a = int(int64_t(count) * i / n);
        const int b = int(int64_t(count) * (i + 1) / n);
        if (a < b) body(a, b);
    });
}

}  // namespace vantorel::engine::ops::detail

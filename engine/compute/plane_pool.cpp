#include "engine/compute/plane_pool.h"

#include <algorithm>
#include <mutex>

#include "engine/compute/populated_buffer.h"

namespace vantorel::engine::ops {

namespace {

constexpr std::size_t kPlansOctetsMax = std::size_t(1) << 30;

struct PlansLibres {
    std::mutex mutex;
    std::vector<std::vector<float>> plans;  // oldest first
};

PlansLibres& plansLibres() {
    static PlansLibres pool;
    return pool;
}

}  // namespace

PlanEmprunte::PlanEmprunte(std::size_t n) {
    if (n == 0) return;
    {
        PlansLibres& pool = plansLibres();
        std::lock_guard<std::mutex> lock(pool.mutex);
        auto it = std::find_if(pool.plans.rbegin(), pool.plans.rend(),
                               [&](const std::vector<float>& p) { return p.size() == n; });
        if (it == pool.plans.rend())
            it = std::find_if(pool.plans.rbegin(), pool.plans.rend(),
                              [&](const std::vector<float>& p) { return p.capacity() >= n; });
        if (it != pool.plans.rend()) {
            plane_ = std::move(*it);
            pool.plans.erase(std::next(it).base());
        }
    }
    // A fresh plane's pages are faulted in on the row pool: on one thread the
    // kernel's clearing of a first render's planes cost more than the passes.
    vantorel::detail::redimensionnerPeuple(plane_, n);
}

PlanEmprunte::~PlanEmprunte() {
    if (plane_.capacity() == 0) return;
    std::vector<std::vector<float>> dropped;
    {
        PlansLibres& pool = plansLibres();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.plans.push_back(std::move(plane_));
        std::size_t bytes = 0;
        for (const auto& p : pool.plans) bytes += p.capacity() * sizeof(float);
        std::size_t drop = 0;
        while (bytes > kPlansOctetsMax && drop < pool.plans.size()) bytes -= pool.plans[drop++].capacity() * sizeof(float);
        for (std::size_t i = 0; i < drop; ++i) dropped.push_back(std::move(pool.plans[i]));
        pool.plans.erase(pool.plans.begin(), pool.plans.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    // The dropped planes are unmapped here, outside the lock.
}

}  // namespace vantorel::engine::ops

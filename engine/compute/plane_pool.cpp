#include "engine/compute/plane_pool.h"

#include <algorithm>
#include <mutex>

#include "engine/compute/block_cache.h"

namespace vantorel::engine::ops {

namespace {

constexpr std::size_t kPlansOctetsMax = std::size_t(256) << 20;

bool grandPlan(std::size_t n) { return n * sizeof(float) >= kBlocGardableMin; }

struct PlansLibres {
    std::mutex mutex;
    std::vector<PlanF32> plans;  // oldest first
};

PlansLibres& plansLibres() {
    static PlansLibres pool;
    return pool;
}

}  // namespace

PlanEmprunte::PlanEmprunte(std::size_t n) {
    if (n == 0) return;
    if (!grandPlan(n)) {
        PlansLibres& pool = plansLibres();
        std::lock_guard<std::mutex> lock(pool.mutex);
        auto it = std::find_if(pool.plans.rbegin(), pool.plans.rend(),
                               [&](const PlanF32& p) { return p.size() == n; });
        if (it == pool.plans.rend())
            it = std::find_if(pool.plans.rbegin(), pool.plans.rend(),
                              [&](const PlanF32& p) { return p.capacity() >= n && !grandPlan(p.capacity()); });
        if (it != pool.plans.rend()) {
            plane_ = std::move(*it);
            pool.plans.erase(std::next(it).base());
        }
    }
    // Within the capacity the kept values stay; a new block is a freed one
    // taken as it was left, or a fresh mapping populated on the row pool.
    const vantorel::engine::image_detail::SansZeros sansZeros;
    plane_.resize(n);
}

PlanEmprunte::~PlanEmprunte() {
    if (plane_.capacity() == 0 || grandPlan(plane_.capacity())) return;  // large: the block cache takes it
    std::vector<PlanF32> dropped;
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

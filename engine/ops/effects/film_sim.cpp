/*
 * Recolours pixels through a 3D table and keeps a small process-wide store of such tables. The two
 * halves don't call each other: a caller takes a table from acquire() and hands it to
 * applyFilmSim(), which keeps no state and splits the rows over a pool. The store is one
 * mutex-guarded object shared by all threads. Its loader runs with the mutex released, so a slow
 * load doesn't block lookups.
 */
#include "engine/ops/effects/film_sim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace film_sim_detail {

// x clamped to [0, 1]; NaN gives 0.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline float lerp(float a, float b, float f) { return a + (b - a) * f; }

struct Grid {
    const float* v;
    std::size_t n;
    int last;  // n - 2, the highest lower index
    float m;   // n - 1
};

// One pixel: lower indices by truncation, then along red at the four
// (green, blue) corners, along green, along blue; blended by k.
inline void filmSimPixel(float* px, const Grid& g, float k) {
    const float in[3] = {clamp01(px[0]), clamp01(px[1]), clamp01(px[2])};
    const float hr = in[0] * g.m, hg = in[1] * g.m, hb = in[2] * g.m;
    // An input of 1 lands on the last entry, which has no upper neighbour, so the index stops one
    // short and the fraction becomes 1. With n = 33, hr is 32, ir 31 and fr 1.
    const int ir = std::min(g.last, static_cast<int>(hr));
    const int ig = std::min(g.last, static_cast<int>(hg));
    const int ib = std::min(g.last, static_cast<int>(hb));
    const float fr = hr - static_cast<float>(ir), fg = hg - static_cast<float>(ig), fb = hb - static_cast<float>(ib);
    const std::size_t n = g.n;
    // Red varies fastest, then green, then blue, with three floats per entry: for n = 33 the steps
    // are 3, 99 and 3267.
    const std::size_t sr = 3, sg = 3 * n, sb = 3 * n * n;
    const float* p000 = g.v + (static_cast<std::size_t>(ib) * n + ig) * n * 3 + static_cast<std::size_t>(ir) * 3;
    for (int c = 0; c < 3; ++c) {
        const float* p = p000 + c;
        const float c00 = lerp(p[0], p[sr], fr);
        const float c10 = lerp(p[sg], p[sg + sr], fr);
        const float c01 = lerp(p[sb], p[sb + sr], fr);
        const float c11 = lerp(p[sb + sg], p[sb + sg + sr], fr);
        const float c0 = lerp(c00, c10, fg);
        const float c1 = lerp(c01, c11, fg);
        const float t = lerp(c0, c1, fb);
        px[c] = clamp01(in[c] + k * (t - in[c]));
    }
}

}  // namespace film_sim_detail

void applyFilmSim(ImageF32& image, const FilmSimulation& sim, const Clut3D* table) {
    using namespace film_sim_detail;
    if (sim.clut.empty()) return;
    const float k = static_cast<float>(std::clamp(sim.strength, 0.0, 100.0)) / 100.0f;
    // The negated test also catches a NaN strength, which std::clamp passes through.
    if (table == nullptr || !(k > 0.0f)) return;
    const std::size_t n = table->size;
    if (n < 2 || table->values.size() != n * n * n * 3) return;
    if (image.width <= 0 || image.height <= 0) return;
    const Grid g{table->values.data(), n, static_cast<int>(n) - 2, static_cast<float>(n - 1)};
    const int w = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            for (int x = 0; x < w; ++x) filmSimPixel(row + 3 * x, g, k);
        }
    });
}

}  // namespace vantorel::engine::ops

namespace vantorel::engine::filmsim {

namespace film_sim_cache_detail {

constexpr std::size_t kMaxTables = 4;
constexpr std::size_t kMaxFailures = 16;

struct Cache {
    std::mutex mutex;
    Loader loader;
    std::vector<std::pair<std::string, std::shared_ptr<const Clut3D>>> loaded;  // most recent first
    std::vector<std::string> failed;                                            // most recent first
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace film_sim_cache_detail

void setLoader(Loader loader) {
    auto& c = film_sim_cache_detail::cache();
    // Declared outside the locked block so that the old loader is destroyed after the mutex is
    // released; its captured state may run code of its own.
    Loader previous;
    {
        std::lock_guard lock(c.mutex);
        previous = std::exchange(c.loader, std::move(loader));
    }
}

// Two threads that miss the same id at once both load it; the later put() replaces the earlier
// entry and each caller keeps the table it got.
std::shared_ptr<const Clut3D> acquire(const std::string& id) {
    if (id.empty()) return nullptr;
    auto& c = film_sim_cache_detail::cache();
    Loader loader;
    {
        std::lock_guard lock(c.mutex);
        auto hit = std::find_if(c.loaded.begin(), c.loaded.end(), [&](const auto& e) { return e.first == id; });
        if (hit != c.loaded.end()) {
            std::rotate(c.loaded.begin(), hit, hit + 1);
            return c.loaded.front().second;
        }
        auto miss = std::find(c.failed.begin(), c.failed.end(), id);
        if (miss != c.failed.end()) {
            std::rotate(c.failed.begin(), miss, miss + 1);
            return nullptr;
        }
        loader = c.loader;
    }
    std::shared_ptr<const Clut3D> table = loader ? loader(id) : nullptr;
    // A null result is recorded too, even when no loader was set, so a loader installed later
    // isn't asked for this id while it stays in the failure list.
    put(id, table);
    return table;
}

void put(const std::string& id, std::shared_ptr<const Clut3D> table) {
    using namespace film_sim_cache_detail;
    if (id.empty()) return;
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    // Removed on both paths, so a success clears the failure and a repeated failure moves to the
    // front without a duplicate.
    std::erase(c.failed, id);
    auto hit = std::find_if(c.loaded.begin(), c.loaded.end(), [&](const auto& e) { return e.first == id; });
    if (table) {
        if (hit != c.loaded.end()) {
            hit->second = std::move(table);
            std::rotate(c.loaded.begin(), hit, hit + 1);
        } else {
            c.loaded.insert(c.loaded.begin(), {id, std::move(table)});
            while (c.loaded.size() > kMaxTables) c.loaded.pop_back();
        }
    } else {
        if (hit != c.loaded.end()) c.loaded.erase(hit);
        c.failed.insert(c.failed.begin(), id);
        while (c.failed.size() > kMaxFailures) c.failed.pop_back();
    }
}

void clearCache() {
    auto& c = film_sim_cache_detail::cache();
    // Declared before the lock, hence destroyed after it: the tables are released with the mutex
    // free. The loader stays.
    std::vector<std::pair<std::string, std::shared_ptr<const Clut3D>>> dropped;
    std::lock_guard lock(c.mutex);
    dropped.swap(c.loaded);
    c.failed.clear();
}

}  // namespace vantorel::engine::filmsim

#pragma once
// Internal to the engine: sizing of the large vectors of the Bayer road and
// of the display conversion, with their pages populated by several threads.

#include <sys/mman.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/compute/large_buffer.h"
#include "engine/compute/row_pool.h"

namespace vantorel::detail {

// v.resize(n) for an empty vector of a trivial type, its fresh pages first
// populated (MADV_POPULATE_WRITE) on the row pool, disjoint 2 MiB spans: the
// kernel's page clearing, the dearest part of a first touch here, is then
// spread over the processors instead of falling on the one thread that
// zero-fills the vector. Small or non-empty vectors, and kernels without the
// advice, take redimensionnerGrand's road; the result is the same.
template <typename T>
void redimensionnerPeuple(std::vector<T>& v, size_t n) {
    static_assert(std::is_trivial_v<T>);
    constexpr uintptr_t kPage = uintptr_t(1) << 21;
    if (!v.empty() || n * sizeof(T) < 8 * kPage) {
        redimensionnerGrand(v, n);
        return;
    }
    v.reserve(n);
    const uintptr_t debut = (reinterpret_cast<uintptr_t>(v.data()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t fin = reinterpret_cast<uintptr_t>(v.data() + n) & ~(kPage - 1);
    if (fin > debut) {
        madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
        const int pages = int((fin - debut) / kPage);
        const engine::ScopedRowCancel sansAnnulation(nullptr);  // the vector is always sized
        engine::parallelForRows(
            pages,
            [&](int a, int b) {
                madvise(reinterpret_cast<void*>(debut + uintptr_t(a) * kPage), uintptr_t(b - a) * kPage,
                        MADV_POPULATE_WRITE);
            },
            {.maxThreads = 16});
    }
    v.resize(n);
}

}  // namespace vantorel::detail

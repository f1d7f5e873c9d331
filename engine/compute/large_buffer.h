#pragma once
// Internal to the engine (decode/, color/, ops/): sizing of the large pixel
// vectors.

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace vantorel::detail {

// v.resize(n), the storage first marked for transparent huge pages when it
// spans several of them: the zero fill of a fresh 24 MP buffer then takes a
// few dozen page faults instead of tens of thousands (65 ms to 11 ms for a
// 14 MP RGB buffer here). An advice the kernel may ignore; nothing else
// changes.
template <typename T>
void redimensionnerGrand(std::vector<T>& v, size_t n) {
    constexpr uintptr_t kPage = uintptr_t(1) << 21;
    if (v.empty() && n * sizeof(T) >= 4 * kPage) {
        v.reserve(n);
        const uintptr_t debut = (reinterpret_cast<uintptr_t>(v.data()) + kPage - 1) & ~(kPage - 1);
        const uintptr_t fin = reinterpret_cast<uintptr_t>(v.data() + n) & ~(kPage - 1);
        if (fin > debut) madvise(reinterpret_cast<void*>(debut), fin - debut, MADV_HUGEPAGE);
    }
    v.resize(n);
}

}  // namespace vantorel::detail

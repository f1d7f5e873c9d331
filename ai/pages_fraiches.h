#pragma once
// Backing a fresh output buffer's pages in one call.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vantorel::ai {

// Asks the system to back the whole pages of a fresh buffer at once (Linux
// 5.14 and later): one call instead of a fault at the first write of each
// page, which is much of the time over a large output. Elsewhere, or when
// refused, the pages come at their first write as usual.
inline void pagesDAvance(const float* p, std::size_t n) {
#if defined(__linux__)
    constexpr int kPeuplerEcriture = 23;  // MADV_POPULATE_WRITE
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t debut = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t fin = (reinterpret_cast<std::uintptr_t>(p) + n * sizeof(float)) & ~(page - 1);
    if (fin > debut) (void)madvise(reinterpret_cast<void*>(debut), fin - debut, kPeuplerEcriture);
#else
    (void)p, (void)n;
#endif
}

}  // namespace vantorel::ai

#pragma once
// Whether the page holding p is mapped: msync fails with ENOMEM on an
// unmapped page.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace arl_essai {

inline bool pageMapped(const void* p) {
    const auto page = static_cast<std::uintptr_t>(getpagesize());
    void* base = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
    return msync(base, page, MS_ASYNC) == 0;
}

}  // namespace arl_essai

#include "engine/compute/image_f32.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace vantorel::engine {

namespace {

constexpr std::size_t kImageHugePage = std::size_t{2} << 20;

std::size_t imagePageSize() {
    static const std::size_t page = static_cast<std::size_t>(getpagesize());
    return page;
}

std::size_t imageMappedLength(std::size_t bytes) {
    const std::size_t page = imagePageSize();
    const std::size_t b = bytes < 1 ? 1 : bytes;
    return ((b - 1 + page) / page) * page;
}

}  // namespace

void* pageAlignedAlloc(std::size_t bytes) {
    const std::size_t page = imagePageSize();
    if (bytes > static_cast<std::size_t>(-1) - 2 * kImageHugePage) throw std::bad_alloc();
    const std::size_t length = imageMappedLength(bytes);
#if defined(MADV_HUGEPAGE)
    // Large blocks start on a huge-page boundary and ask for huge pages: a
    // 24-megapixel image then takes about 150 page faults instead of 70,000.
    // The surplus of the larger mapping is returned at once.
    if (length >= 2 * kImageHugePage) {
        void* raw = mmap(nullptr, length + kImageHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kImageHugePage - 1) & ~(static_cast<std::uintptr_t>(kImageHugePage) - 1);
        if (aligned > start) munmap(raw, aligned - start);
        const std::size_t tail = (start + length + kImageHugePage) - (aligned + length);
        if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
        void* p = reinterpret_cast<void*>(aligned);
        madvise(p, length, MADV_HUGEPAGE);
        return p;
    }
#endif
    (void)page;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

void pageAlignedFree(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    munmap(block, imageMappedLength(bytes));
}

ImageF32::ImageF32(int32_t w, int32_t h) {
    if (w < 0 || h < 0) throw std::length_error("ImageF32: taille negative");
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (n > 0) data.resize(n);
    width = w;
    height = h;
}

ImageF32::ImageF32(const ImageF32& other) : width(other.width), height(other.height), data(other.data) {}

ImageF32& ImageF32::operator=(const ImageF32& other) {
    if (this != &other) {
        ImageF32 copy(other);  // a new block of exactly the source's size
        *this = std::move(copy);
    }
    return *this;
}

ImageF32::ImageF32(ImageF32&& other) noexcept
    : width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)),
      data(std::move(other.data)) {
    other.data.clear();
}

ImageF32& ImageF32::operator=(ImageF32&& other) noexcept {
    if (this != &other) {
        data.swap(other.data);
        std::vector<float, PageAlignedAllocator<float>>().swap(other.data);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
    }
    return *this;
}

}  // namespace vantorel::engine

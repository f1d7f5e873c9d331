#include "engine/compute/image_f32.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/compute/block_cache.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine {

namespace {

constexpr std::size_t kImageHugePage = std::size_t{2} << 20;

std::size_t imagePageSize() {
    static const std::size_t page = static_cast<std::size_t>(getpagesize());
    return page;
}

// Whole pages; whole huge pages for the blocks the cache may keep, so that
// images of nearby sizes share blocks.
std::size_t imageMappedLength(std::size_t bytes) {
    const std::size_t page = imagePageSize();
    const std::size_t b = bytes < 1 ? 1 : bytes;
    const std::size_t length = ((b - 1 + page) / page) * page;
    if (length < kBlocGardableMin) return length;
    return ((length - 1 + kImageHugePage) / kImageHugePage) * kImageHugePage;
}

// `faire` on the 2 MiB spans of [p, p + length), spread over the row pool;
// never cancelled, so that a block is always whole when it is handed out,
// unless `annulable`: then the caller's raised token stops it between spans.
template <typename F>
void parEtendues(void* p, std::size_t length, const F& faire, int maxThreads = 0,  // 0: the whole pool
                 bool annulable = false) {
    const int spans = static_cast<int>((length + kImageHugePage - 1) / kImageHugePage);
    ParallelOptions options;
    options.maxThreads = maxThreads;
    const auto etendues = [&] {
        parallelForRows(spans, [&](int a, int b) {
            const std::size_t debut = static_cast<std::size_t>(a) * kImageHugePage;
            const std::size_t fin = std::min(static_cast<std::size_t>(b) * kImageHugePage, length);
            faire(static_cast<char*>(p) + debut, fin - debut);
        }, options);
    };
    if (!annulable) {
        const ScopedRowCancel sansAnnulation(nullptr);
        etendues();
        return;
    }
    try {
        etendues();
    } catch (const RowsCancelled&) {
    }
}

// The pages of a fresh large block faulted in on the row pool: the kernel's
// clearing of them, the dearest part of a first touch here, is spread over
// the processors instead of falling on whichever thread writes first.
// Kernels without the advice leave it to the first writes. The caller's
// raised cancel token stops it between spans: the block is whole either way,
// its other pages faulting in when written, and a stopped render does not
// first clear the pages of a whole image it will never write.
void peupler(void* p, std::size_t length) {
#if defined(MADV_POPULATE_WRITE)
    parEtendues(p, length, [](char* debut, std::size_t n) { madvise(debut, n, MADV_POPULATE_WRITE); }, 16, true);
#else
    (void)p;
    (void)length;
#endif
}

// A reused block cleared on the row pool.
void effacer(void* p, std::size_t length) {
    parEtendues(p, length, [](char* debut, std::size_t n) { std::memset(debut, 0, n); });
}

}  // namespace

void* pageAlignedAlloc(std::size_t bytes, bool zeroed) {
    const std::size_t page = imagePageSize();
    if (bytes > static_cast<std::size_t>(-1) - 4 * kImageHugePage) throw std::bad_alloc();
    const std::size_t length = imageMappedLength(bytes);
    std::size_t frais = 0;
    if (void* reused = reprendreBloc(length, &frais)) {
        // A grown or assembled block: its fresh end populated as a fresh
        // block is, and already zero.
        if (frais > 0 && !image_detail::allocationSansPeuplement)
            peupler(static_cast<char*>(reused) + (length - frais), frais);
        if (zeroed) effacer(reused, length - frais);
        return reused;
    }
#if defined(MADV_HUGEPAGE)
    // Large blocks start on a huge-page boundary and ask for huge pages: a
    // 24-megapixel image then takes about 150 page faults instead of 70,000.
    if (length >= 2 * kImageHugePage) {
        void* p = mapperAligne(length);
        if (p == nullptr) throw std::bad_alloc();
        if (length >= kBlocGardableMin && !image_detail::allocationSansPeuplement) peupler(p, length);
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
    garderBloc(block, imageMappedLength(bytes));
}

void pageAlignedUnmap(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    munmap(block, imageMappedLength(bytes));
}

void rendrePagesEntieres(const void* debut, const void* fin) noexcept {
    constexpr std::uintptr_t kSpan = std::uintptr_t{2} << 20;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(debut) + kSpan - 1) & ~(kSpan - 1);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(fin) & ~(kSpan - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

ImageF32::ImageF32(int32_t w, int32_t h) {
    if (w < 0 || h < 0) throw std::length_error("ImageF32: taille negative");
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (n > 0) data.resize(n);
    width = w;
    height = h;
}

ImageF32 ImageF32::sansZeros(int32_t w, int32_t h) {
    const image_detail::SansZeros sansZeros;
    return ImageF32(w, h);
}

namespace {

std::vector<float, PageAlignedAllocator<float>> copieSansZeros(
    const std::vector<float, PageAlignedAllocator<float>>& source) {
    const image_detail::SansZeros sansZeros;
    return source;
}

}  // namespace

ImageF32::ImageF32(const ImageF32& other)
    : width(other.width), height(other.height), data(copieSansZeros(other.data)) {}

ImageF32& ImageF32::operator=(const ImageF32& other) {
    if (this == &other) return *this;
    if (!data.empty() && data.size() == other.data.size()) {
        // Same sample count: copied into the block already held, with no
        // mapping, clearing or page faults (a resumed render each step),
        // a large one on the row pool.
        const std::size_t octets = data.size() * sizeof(float);
        if (octets >= 2 * kImageHugePage) {
            const char* source = reinterpret_cast<const char*>(other.data.data());
            char* cible = reinterpret_cast<char*>(data.data());
            parEtendues(cible, octets, [&](char* debut, std::size_t n) {
                std::memcpy(debut, source + (debut - cible), n);
            });
        } else {
            std::copy(other.data.begin(), other.data.end(), data.begin());
        }
    } else {
        ImageF32 copy(other);  // a new block of exactly the source's size
        *this = std::move(copy);
    }
    width = other.width;
    height = other.height;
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

#pragma once
// The engine's working image: interleaved RGB floats in page-aligned memory,
// so that a GPU backend can map the pixels without copying them.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantorel::engine {

// A zero-filled block starting on a page boundary, mapped to `bytes` rounded
// up to whole pages (0 bytes maps one page), large blocks to whole 2 MiB.
// With zeroed false the contents are unspecified: a large block may be one
// freed earlier, reused as it was left. Throws std::bad_alloc when the
// system refuses the mapping. Any thread.
void* pageAlignedAlloc(std::size_t bytes, bool zeroed = true);
// Releases a block of pageAlignedAlloc; `bytes` is the size given at
// allocation. Large blocks are kept for reuse by the next allocations of
// their size (block_cache.h), the others unmapped. A null block does
// nothing. Any thread.
void pageAlignedFree(void* block, std::size_t bytes) noexcept;
// Releases a block of pageAlignedAlloc to the system at once, never kept:
// for a block whose pages have mostly been handed back already, which the
// next allocations would only fault in again. Any thread.
void pageAlignedUnmap(void* block, std::size_t bytes) noexcept;
// Hands the whole 2 MiB spans of [debut, fin) back to the system: their
// bytes read as zeros afterwards. For memory read no more whose owner keeps
// it mapped. Any thread.
void rendrePagesEntieres(const void* debut, const void* fin) noexcept;

namespace image_detail {
// While set on a thread, PageAlignedAllocator hands out blocks whose
// contents are unspecified: for vectors whose every element is written next.
inline thread_local bool allocationSansZeros = false;
struct SansZeros {
    bool avant = std::exchange(allocationSansZeros, true);
    ~SansZeros() { allocationSansZeros = avant; }
};
// While set on a thread, a fresh large block of pageAlignedAlloc is not
// populated on the row pool: its pages fault in as it is first written,
// for a writer that hands other pages back to the system as it goes, the
// kernel then giving it those.
inline thread_local bool allocationSansPeuplement = false;
struct SansPeuplement {
    bool avant = std::exchange(allocationSansPeuplement, true);
    ~SansPeuplement() { allocationSansPeuplement = avant; }
};
}  // namespace image_detail

// The allocator of ImageF32::data: every block comes from pageAlignedAlloc.
template <class T>
struct PageAlignedAllocator {
    using value_type = T;

    PageAlignedAllocator() noexcept = default;
    template <class U>
    PageAlignedAllocator(const PageAlignedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(pageAlignedAlloc(n * sizeof(T), !image_detail::allocationSansZeros));
    }
    void deallocate(T* p, std::size_t n) noexcept { pageAlignedFree(p, n * sizeof(T)); }

    // Value-initialised elements are left as the block gives them, zero: a
    // large image is then not cleared twice (kernel or reuse, then a memset
    // on one thread). Holds because an image's vector only ever grows from
    // empty into a new block; shrinking one (the camera crop does, in place)
    // and growing it again in place would keep the old values.
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_default_constructible_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const PageAlignedAllocator<U>&) const noexcept { return true; }
};

// width x height pixels, R, G, B interleaved, rows packed without padding:
// sample c of pixel (x, y) is data[(y * width + x) * 3 + c]. The sample scale
// is the producing stage's (linear or display-encoded, nominally 0..1).
// Invariant: data.size() == width * height * 3; an empty image owns no block.
struct ImageF32 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float, PageAlignedAllocator<float>> data;

    ImageF32() = default;
    // A zero-filled image; throws std::bad_alloc when memory is refused and
    // std::length_error for negative sizes.
    ImageF32(int32_t w, int32_t h);
    // An image whose samples are unspecified, for a caller that writes every
    // one of them before any read: a reused block is then not cleared.
    static ImageF32 sansZeros(int32_t w, int32_t h);

    ImageF32(const ImageF32& other);
    ImageF32& operator=(const ImageF32& other);
    ImageF32(ImageF32&& other) noexcept;
    ImageF32& operator=(ImageF32&& other) noexcept;

    bool empty() const { return data.empty(); }
    float* row(int32_t y) { return data.data() + static_cast<std::size_t>(y) * width * 3; }
    const float* row(int32_t y) const { return data.data() + static_cast<std::size_t>(y) * width * 3; }
};

}  // namespace vantorel::engine

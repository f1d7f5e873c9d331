#pragma once
// Large mapped blocks kept once freed, so that the next image or plane of
// the same size reuses pages that are already faulted in: a fresh mapping
// costs the kernel's clearing of every page on first touch, which on a
// 24 MP render weighed more than several whole stages. Internal to the
// engine's allocators (image_f32.cpp, the Bayer road).

#include <chrono>
#include <cstddef>

namespace vantorel::engine {

// Blocks shorter than this are never kept: their faults cost little. The
// 8-bit output of a 2-megapixel preview (7.3 MiB) is kept: faulting it in
// again took three times its quantisation.
inline constexpr std::size_t kBlocGardableMin = std::size_t{4} << 20;

// A fresh mapping of `longueur` bytes (whole pages) starting on a 2 MiB
// boundary and marked for huge pages, the surplus of the larger mapping it is
// cut from returned at once; null when the system refuses it. Any thread.
void* mapperAligne(std::size_t longueur) noexcept;

// A block of exactly `longueur` bytes (whole pages) made of kept pages, or
// null when none is kept. The shortest kept block that fits is split when
// longer, its remainder staying kept. When none fits, one of the longest is
// grown in place where the addresses after it are free, the other kept
// blocks, longest first, then moved into its grown part; otherwise the kept
// blocks, longest first, are moved side by side into a new mapping (their
// pages move, uncopied; the last one may be split). *frais (when not null)
// gets how many bytes at the block's end are fresh pages, zero-filled. When
// even the new mapping is refused: null, after unmapping as many bytes of the
// blocks kept longest ago, so that the caller's own fresh mapping replaces
// them rather than adding to them. The block leaves the cache: no other
// caller can get it until it is kept again. Its kept pages hold whatever
// their last user left. Any thread.
void* reprendreBloc(std::size_t longueur, std::size_t* frais = nullptr) noexcept;

// Keeps the mapped block [bloc, bloc + longueur) for reuse, merged with the
// kept blocks adjacent to it (the parts of a split block become one again),
// or unmaps it when it is shorter than kBlocGardableMin or longer than the
// cap. Beyond
// the cap, the blocks kept longest ago are unmapped first; blocks kept and
// not taken again for the idle delay are unmapped by a thread of the
// cache. The caller must not touch the block afterwards. Any thread.
void garderBloc(void* bloc, std::size_t longueur) noexcept;

struct EtatBlocsGardes {
    std::size_t blocs = 0;
    std::size_t octets = 0;
    std::size_t plafond = 0;
};
EtatBlocsGardes etatBlocsGardes();

// Cap in bytes of the kept blocks (1 GiB at start); the cache is trimmed to
// it at once. 0 keeps nothing. Any thread.
void plafonnerBlocsGardes(std::size_t octets);
// Idle delay after which a kept block is unmapped (20 s at start). Any thread.
void fixerDelaiBlocsGardes(std::chrono::milliseconds delai);
// Unmaps every kept block. Any thread.
void viderBlocsGardes();

// Unmaps kept blocks, those kept longest ago first, until at least `octets`
// bytes have gone back to the system or none is kept: for a caller about to
// make the kernel take that much fresh memory of its own (a file's page
// cache), which then gets those pages rather than never-used ones. Any
// thread.
void rendreBlocsGardes(std::size_t octets);

}  // namespace vantorel::engine

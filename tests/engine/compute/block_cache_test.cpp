#include "engine/compute/block_cache.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/compute/image_f32.h"
#include "tests/support/page_projetee.h"

namespace vantorel::engine {
namespace {

constexpr std::size_t kMo = std::size_t{1} << 20;

using arl_essai::pageMapped;

// A mapped block of `octets` with a reserved page on each side, so that no
// two blocks of a test are adjacent unless the test splits one.
char* blocIsole(std::size_t octets) {
    const std::size_t page = static_cast<std::size_t>(getpagesize());
    void* p = mmap(nullptr, octets + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* bloc = static_cast<char*>(p) + page;
    mprotect(bloc, octets, PROT_READ | PROT_WRITE);
    return bloc;
}

// Each test starts from an empty cache with the usual cap and delay.
class BlocsGardes : public ::testing::Test {
protected:
    void SetUp() override {
        plafonnerBlocsGardes(std::size_t{1} << 30);
        fixerDelaiBlocsGardes(std::chrono::seconds(20));
        viderBlocsGardes();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(BlocsGardes, FreedLargeBlockIsReusedClearedOnRequest) {
    const std::size_t octets = 12 * kMo + 5;
    auto* a = static_cast<unsigned char*>(pageAlignedAlloc(octets));
    std::memset(a, 0xAB, octets);
    pageAlignedFree(a, octets);
    EXPECT_EQ(etatBlocsGardes().blocs, 1u);
    EXPECT_TRUE(pageMapped(a)) << "kept, not unmapped";

    // The same block again, cleared: zero as a fresh mapping would be.
    auto* b = static_cast<unsigned char*>(pageAlignedAlloc(octets));
    EXPECT_EQ(b, a);
    EXPECT_EQ(etatBlocsGardes().blocs, 0u) << "a block handed out leaves the cache";
    for (std::size_t i = 0; i < octets; i += 4093) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[octets - 1], 0);
    b[octets - 1] = 7;
    pageAlignedFree(b, octets);

    // Unspecified contents on request: the block as it was left.
    auto* c = static_cast<unsigned char*>(pageAlignedAlloc(octets, false));
    EXPECT_EQ(c, a);
    EXPECT_EQ(c[octets - 1], 7);
    pageAlignedFree(c, octets);

    // Small blocks are unmapped at once.
    auto* petit = static_cast<unsigned char*>(pageAlignedAlloc(64 * 1024));
    pageAlignedFree(petit, 64 * 1024);
    EXPECT_FALSE(pageMapped(petit));
    EXPECT_EQ(etatBlocsGardes().blocs, 1u);
}

// The shortest block that fits serves a request; a longer one is split, its
// remainder kept, and the parts merge again when the taken one comes back.
TEST_F(BlocsGardes, ShortestFittingBlockSplitAndMergedBack) {
    char* p40 = blocIsole(40 * kMo);
    char* p20 = blocIsole(20 * kMo);
    ASSERT_TRUE(p40 != nullptr && p20 != nullptr);
    garderBloc(p40, 40 * kMo);
    garderBloc(p20, 20 * kMo);
    EXPECT_EQ(etatBlocsGardes().octets, 60 * kMo);

    void* q = reprendreBloc(16 * kMo);  // 20 fits best
    EXPECT_EQ(q, p20);
    EXPECT_EQ(etatBlocsGardes().octets, 44 * kMo) << "its 4 MiB remainder stays kept";
    void* r = reprendreBloc(24 * kMo);  // the first 24 MiB of 40
    void* s = reprendreBloc(16 * kMo);  // the other 16
    EXPECT_EQ(r, p40);
    EXPECT_EQ(s, p40 + 24 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 1u);
    garderBloc(s, 16 * kMo);
    garderBloc(r, 24 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 2u) << "the 40 MiB block whole again, and the remainder of 20";
    EXPECT_EQ(reprendreBloc(40 * kMo), p40);
    garderBloc(p40, 40 * kMo);
    garderBloc(q, 16 * kMo);
    EXPECT_EQ(etatBlocsGardes().octets, 60 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 2u);
    EXPECT_EQ(reprendreBloc(kBlocGardableMin / 2), nullptr) << "small requests are not served";
    EXPECT_EQ(etatBlocsGardes().octets, 60 * kMo);
}

// A request longer than every kept block grows the longest in place where
// the addresses after it are free: its pages are kept, only its end is
// fresh (zero). A block followed by another mapping cannot grow.
// The other kept blocks then move into the grown part: every kept page is
// used before a fresh one.
TEST_F(BlocsGardes, TooShortBlockGrowsInPlaceWhereTheAddressesAfterItAreFree) {
    // Mapped first (with the cache's thread), so that no mapping takes the
    // freed addresses below.
    char* isole = blocIsole(12 * kMo);
    std::memset(isole, 0x22, 12 * kMo);
    garderBloc(isole, 12 * kMo);
    void* zone = mmap(nullptr, 40 * kMo, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(zone, MAP_FAILED);
    char* p = static_cast<char*>(zone);
    ASSERT_EQ(munmap(p + 16 * kMo, 24 * kMo), 0);
    std::memset(p, 0x5A, 16 * kMo);
    garderBloc(p, 16 * kMo);

    std::size_t frais = 1;
    EXPECT_EQ(reprendreBloc(40 * kMo, &frais), p);
    EXPECT_EQ(frais, 12 * kMo);
    EXPECT_EQ(etatBlocsGardes().octets, 0u) << "the other block moved in";
    EXPECT_EQ(p[16 * kMo - 1], 0x5A) << "its own pages kept";
    EXPECT_EQ(p[16 * kMo], 0x22);
    EXPECT_EQ(p[28 * kMo - 1], 0x22);
    EXPECT_FALSE(pageMapped(isole)) << "moved, not copied";
    EXPECT_EQ(p[28 * kMo], 0);
    EXPECT_EQ(p[40 * kMo - 1], 0);
    p[40 * kMo - 1] = 1;  // writable to its new end
    garderBloc(p, 40 * kMo);

    // Fenced by a reserved page: no growth; the block moves into a new one.
    viderBlocsGardes();
    char* borne = blocIsole(12 * kMo);
    garderBloc(borne, 12 * kMo);
    char* ailleurs = static_cast<char*>(reprendreBloc(20 * kMo, &frais));
    EXPECT_NE(ailleurs, borne);
    EXPECT_EQ(frais, 8 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 0u);
    garderBloc(ailleurs, 20 * kMo);
}

// A request no kept block can serve, nor grow to, takes the kept blocks,
// longest first, moved side by side into a new block: their contents come
// along, the last one is split when it is more than needed, and only the
// rest is fresh (zero). An empty cache serves nothing.
TEST_F(BlocsGardes, MissAssemblesTheKeptBlocksIntoOne) {
    EXPECT_EQ(reprendreBloc(20 * kMo), nullptr);
    struct Piece {
        std::size_t octets;
        unsigned char motif;
        char* p = nullptr;
    };
    Piece pieces[] = {{12 * kMo, 0x22}, {16 * kMo, 0x11}, {8 * kMo, 0x33}};
    for (Piece& piece : pieces) {
        piece.p = blocIsole(piece.octets);
        ASSERT_NE(piece.p, nullptr);
        std::memset(piece.p, piece.motif, piece.octets);
        garderBloc(piece.p, piece.octets);
    }
    std::size_t frais = 0;
    auto* bloc = static_cast<unsigned char*>(reprendreBloc(40 * kMo, &frais));
    ASSERT_NE(bloc, nullptr);
    EXPECT_EQ(frais, 4 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 0u);
    const std::pair<std::size_t, unsigned char> attendus[] = {
        {0, 0x11}, {16 * kMo - 1, 0x11}, {16 * kMo, 0x22}, {28 * kMo - 1, 0x22},
        {28 * kMo, 0x33}, {36 * kMo - 1, 0x33}, {36 * kMo, 0}, {40 * kMo - 1, 0}};
    for (const auto& [i, motif] : attendus) EXPECT_EQ(bloc[i], motif) << i;
    for (const Piece& piece : pieces) EXPECT_FALSE(pageMapped(piece.p)) << "moved, not copied";
    bloc[40 * kMo - 1] = 1;
    garderBloc(bloc, 40 * kMo);

    // More kept than asked: the last block moved is split.
    viderBlocsGardes();
    char* a = blocIsole(16 * kMo);
    char* b = blocIsole(12 * kMo);
    garderBloc(a, 16 * kMo);
    garderBloc(b, 12 * kMo);
    ASSERT_NE(reprendreBloc(20 * kMo, &frais), nullptr);
    EXPECT_EQ(frais, 0u);
    EXPECT_EQ(etatBlocsGardes().octets, 8 * kMo);
    EXPECT_FALSE(pageMapped(b));
    EXPECT_TRUE(pageMapped(b + 4 * kMo)) << "the remainder stays kept";
}

// The cap holds: the blocks kept longest ago go first, a block longer than
// the cap is never kept, a lower cap trims at once.
TEST_F(BlocsGardes, CapHoldsOldestDroppedFirst) {
    plafonnerBlocsGardes(40 * kMo);
    std::vector<char*> blocs;
    for (int i = 0; i < 5; ++i) blocs.push_back(blocIsole(16 * kMo));
    for (char* b : blocs) garderBloc(b, 16 * kMo);
    EXPECT_EQ(etatBlocsGardes().octets, 32 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 2u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(pageMapped(blocs[i])) << i;
    EXPECT_TRUE(pageMapped(blocs[3]));
    EXPECT_TRUE(pageMapped(blocs[4]));

    char* grand = blocIsole(42 * kMo);
    garderBloc(grand, 42 * kMo);
    EXPECT_FALSE(pageMapped(grand));
    EXPECT_EQ(etatBlocsGardes().octets, 32 * kMo);

    plafonnerBlocsGardes(20 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 1u);
    EXPECT_FALSE(pageMapped(blocs[3]));
    EXPECT_TRUE(pageMapped(blocs[4]));
    plafonnerBlocsGardes(0);
    EXPECT_EQ(etatBlocsGardes().octets, 0u);
    EXPECT_FALSE(pageMapped(blocs[4]));
}

// Handing bytes back unmaps whole blocks, those kept longest ago first,
// until at least that many have gone, and keeps the cap as it was.
TEST_F(BlocsGardes, HandedBackBytesGoOldestFirstInWholeBlocks) {
    std::vector<char*> blocs;
    for (int i = 0; i < 4; ++i) blocs.push_back(blocIsole(16 * kMo));
    for (char* b : blocs) garderBloc(b, 16 * kMo);
    ASSERT_EQ(etatBlocsGardes().octets, 64 * kMo);

    rendreBlocsGardes(20 * kMo);
    EXPECT_EQ(etatBlocsGardes().octets, 32 * kMo) << "two whole blocks for 20 MiB";
    EXPECT_FALSE(pageMapped(blocs[0]));
    EXPECT_FALSE(pageMapped(blocs[1]));
    EXPECT_TRUE(pageMapped(blocs[2]));
    EXPECT_TRUE(pageMapped(blocs[3]));
    EXPECT_EQ(etatBlocsGardes().plafond, std::size_t{1} << 30);

    rendreBlocsGardes(0);
    EXPECT_EQ(etatBlocsGardes().octets, 32 * kMo) << "nothing asked, nothing given";
    rendreBlocsGardes(std::size_t{1} << 40);
    EXPECT_EQ(etatBlocsGardes().octets, 0u);
    EXPECT_FALSE(pageMapped(blocs[2]));
    EXPECT_FALSE(pageMapped(blocs[3]));
}

// Threads taking and freeing blocks of a few sizes at once: a block in use
// is never handed to another thread (each one's pattern survives its own
// use), and the cache ends within its cap.
TEST_F(BlocsGardes, BlockInUseIsNeverHandedOutTwice) {
    plafonnerBlocsGardes(64 * kMo);
    std::atomic<int> fautes{0};
    std::vector<std::thread> fils;
    for (int t = 0; t < 4; ++t)
        fils.emplace_back([t, &fautes] {
            for (int i = 0; i < 60; ++i) {
                const std::size_t octets = (8 + 2 * std::size_t((t + i) % 3)) * kMo;
                auto* p = static_cast<std::uint32_t*>(pageAlignedAlloc(octets, false));
                const std::uint32_t marque = std::uint32_t(t * 1000 + i);
                const std::size_t n = octets / sizeof(std::uint32_t);
                for (std::size_t k = 0; k < n; k += 1024) p[k] = marque;
                std::this_thread::yield();
                for (std::size_t k = 0; k < n; k += 1024)
                    if (p[k] != marque) ++fautes;
                pageAlignedFree(p, octets);
            }
        });
    for (auto& f : fils) f.join();
    EXPECT_EQ(fautes.load(), 0);
    EXPECT_LE(etatBlocsGardes().octets, 64 * kMo);
    EXPECT_GT(etatBlocsGardes().blocs, 0u);
}

TEST_F(BlocsGardes, IdleBlocksAreUnmapped) {
    fixerDelaiBlocsGardes(std::chrono::milliseconds(50));
    char* p = blocIsole(8 * kMo);
    garderBloc(p, 8 * kMo);
    EXPECT_EQ(etatBlocsGardes().blocs, 1u);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (etatBlocsGardes().blocs != 0 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(etatBlocsGardes().blocs, 0u);
    EXPECT_FALSE(pageMapped(p));
}

// Images on reused blocks: a new image is zero whatever the last one left,
// a copy holds the source's values, sansZeros gives the full size.
TEST_F(BlocsGardes, ImagesOnReusedBlocks) {
    const int w = 1500, h = 1000;  // 18 MB
    const float* bloc = nullptr;
    {
        ImageF32 a(w, h);
        bloc = a.data.data();
        for (float& v : a.data) v = 3.5f;
    }
    {
        ImageF32 b(w, h);
        EXPECT_EQ(b.data.data(), bloc);
        for (std::size_t i = 0; i < b.data.size(); i += 997) ASSERT_EQ(b.data[i], 0.0f) << i;
        EXPECT_EQ(b.data.back(), 0.0f);
        for (std::size_t i = 0; i < b.data.size(); ++i) b.data[i] = float(i % 251);
        const ImageF32 c(b);
        ASSERT_EQ(c.data.size(), b.data.size());
        EXPECT_NE(c.data.data(), b.data.data());
        EXPECT_TRUE(std::memcmp(c.data.data(), b.data.data(), b.data.size() * sizeof(float)) == 0);
    }
    const ImageF32 d = ImageF32::sansZeros(w, h);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.data.size(), std::size_t(w) * h * 3);
    EXPECT_TRUE(ImageF32::sansZeros(0, 4).empty());
    const ImageF32 e(w, h);  // after a sansZeros on this thread, zero again
    for (std::size_t i = 0; i < e.data.size(); i += 997) ASSERT_EQ(e.data[i], 0.0f) << i;
}

}  // namespace
}  // namespace vantorel::engine

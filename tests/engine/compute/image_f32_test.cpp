#include "engine/compute/image_f32.h"

#include "engine/compute/block_cache.h"
#include "engine/compute/row_pool.h"
#include "tests/support/page_projetee.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vantorel::engine {
namespace {

using arl_essai::pageMapped;

TEST(PageAlignedAlloc, MapsWholeZeroedPages) {
    const std::size_t page = static_cast<std::size_t>(getpagesize());
    struct Case {
        std::size_t bytes;
        std::size_t pages;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {page, 1}, {page + 1, 2}, {3 * page, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* p = static_cast<unsigned char*>(pageAlignedAlloc(c.bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % page, 0u);
        for (std::size_t i = 0; i < c.pages * page; i += 97) ASSERT_EQ(p[i], 0);
        EXPECT_TRUE(pageMapped(p + c.pages * page - 1));
        p[c.pages * page - 1] = 7;  // the whole rounded length is writable
        pageAlignedFree(p, c.bytes);
        EXPECT_FALSE(pageMapped(p)) << "the block is unmapped by the free";
    }
    pageAlignedFree(nullptr, 10);
}

// A render cancelled while it takes a large block still gets the whole block,
// zeroed: its clearing pass is never stopped half-way, nor does the block
// leave by an exception (a block lost between the cache and its caller would
// stay mapped).
TEST(PageAlignedAlloc, LargeBlocksAreWholeUnderARaisedCancelToken) {
    RowPool pool(3);
    ScopedRowPool choisi(pool);
    const std::size_t octets = std::size_t(64) << 20;
    {
        auto* sale = static_cast<unsigned char*>(pageAlignedAlloc(octets, false));
        std::memset(sale, 0xAB, octets);
        pageAlignedFree(sale, octets);  // kept by the cache, dirty
    }
    const CancelToken leve(true);
    const ScopedRowCancel sondage(&leve);
    for (const std::size_t taille : {octets, octets * 2}) {  // reused, then fresh or grown
        SCOPED_TRACE(taille);
        unsigned char* p = nullptr;
        ASSERT_NO_THROW(p = static_cast<unsigned char*>(pageAlignedAlloc(taille)));
        for (std::size_t i = 0; i < taille; i += 4093) ASSERT_EQ(p[i], 0) << i;
        EXPECT_EQ(p[taille - 1], 0);
        pageAlignedFree(p, taille);
    }
}

// Resident pages of [p, p + n), by mincore.
std::size_t pagesResidentes(const void* p, std::size_t n) {
    const std::size_t page = static_cast<std::size_t>(getpagesize());
    std::vector<unsigned char> etat((n + page - 1) / page);
    if (mincore(const_cast<void*>(p), n, etat.data()) != 0) return 0;
    std::size_t r = 0;
    for (const unsigned char e : etat) r += e & 1;
    return r;
}

// A fresh block's pages are faulted in ahead of its writes, but not for a
// caller whose cancel token is raised: a stopped render does not clear a
// whole image's pages first. The block is usable either way.
TEST(PageAlignedAlloc, AFreshBlockIsNotPopulatedForACancelledCaller) {
    RowPool pool(1);
    ScopedRowPool choisi(pool);
    const std::size_t page = static_cast<std::size_t>(getpagesize());
    const std::size_t octets = (std::size_t(72) << 20) + 3 * page;
    for (const bool leve : {false, true}) {
        SCOPED_TRACE(leve);
        const CancelToken jeton(leve);
        const ScopedRowCancel sondage(&jeton);
        auto* p = static_cast<unsigned char*>(pageAlignedAlloc(octets, false));
        ASSERT_NE(p, nullptr);
        const std::size_t residentes = pagesResidentes(p, octets), toutes = (octets + page - 1) / page;
        if (leve)
            EXPECT_LT(residentes, toutes / 8);
        else
            EXPECT_EQ(residentes, toutes);
        p[0] = 1;
        p[octets - 1] = 2;
        EXPECT_EQ(p[octets / 2], 0);
        pageAlignedFree(p, octets);
        viderBlocsGardes();  // the next one fresh too
    }
}

TEST(PageAlignedAlloc, RefusedMappingThrowsBadAlloc) {
    EXPECT_THROW(pageAlignedAlloc(static_cast<std::size_t>(1) << 62), std::bad_alloc);
    EXPECT_THROW(pageAlignedAlloc(static_cast<std::size_t>(-1)), std::bad_alloc);
}

TEST(ImageF32, NewImageIsZeroFilledAndPageAligned) {
    ImageF32 img(7, 5);
    EXPECT_EQ(img.width, 7);
    EXPECT_EQ(img.height, 5);
    ASSERT_EQ(img.data.size(), 7u * 5u * 3u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(img.data.data()) % static_cast<std::uintptr_t>(getpagesize()), 0u);
    for (float v : img.data) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(img.row(2), img.data.data() + 2 * 7 * 3);

    ImageF32 empty(0, 9);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.data.capacity(), 0u) << "an empty image owns no block";
    EXPECT_THROW(ImageF32(-1, 2), std::length_error);
}

// A large image assigned to one of the same size is copied on the row pool
// into the block held, every sample exactly, the last partial span
// included, and whole even under a raised cancel token.
TEST(ImageF32, LargeSameSizeCopyIsWholeOnThePool) {
    RowPool pool(3);
    ScopedRowPool choisi(pool);
    ImageF32 a = ImageF32::sansZeros(1001, 733);  // 8.4 MiB: not whole 2 MiB spans
    for (std::size_t i = 0; i < a.data.size(); ++i) a.data[i] = static_cast<float>(i % 65521) * 0.25f - 3.0f;
    ImageF32 b(733, 1001);
    const float* tenu = b.data.data();
    const CancelToken leve(true);
    const ScopedRowCancel sondage(&leve);
    ASSERT_NO_THROW(b = a);
    EXPECT_EQ(b.data.data(), tenu);
    EXPECT_EQ(b.width, 1001);
    EXPECT_EQ(b.height, 733);
    EXPECT_TRUE(b.data == a.data);
}

TEST(ImageF32, CopyReusesABlockOfTheSameSizeAndMoveEmptiesTheSource) {
    ImageF32 a(4, 3);
    for (std::size_t i = 0; i < a.data.size(); ++i) a.data[i] = static_cast<float>(i) * 0.5f;
    a.data.reserve(a.data.size() * 4);  // capacity beyond the samples is not copied

    ImageF32 b(a);
    EXPECT_NE(b.data.data(), a.data.data());
    EXPECT_EQ(b.data.capacity(), a.data.size());
    EXPECT_EQ(b.data, a.data);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 3);

    ImageF32 c(1, 1);
    c = a;
    EXPECT_EQ(c.data, a.data);
    EXPECT_EQ(c.width, 4);
    EXPECT_EQ(c.data.capacity(), a.data.size()) << "another size takes a block of exactly the source's";

    // The same sample count is copied into the block already held, whatever
    // the shape; the samples and the shape are the source's exactly.
    ImageF32 f(6, 2);
    for (float& v : f.data) v = -7.0f;
    const float* tenu = f.data.data();
    f = a;
    EXPECT_EQ(f.data.data(), tenu);
    EXPECT_EQ(f.data, a.data);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 3);

    const float* block = a.data.data();
    ImageF32 d(std::move(a));
    EXPECT_EQ(d.data.data(), block);
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.height, 0);
    EXPECT_TRUE(a.data.empty());

    ImageF32 e(2, 2);
    e = std::move(d);
    EXPECT_EQ(e.data.data(), block);
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.data.empty());
}

}  // namespace
}  // namespace vantorel::engine

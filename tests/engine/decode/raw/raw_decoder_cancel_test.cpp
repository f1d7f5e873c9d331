// Stopping a RAW decode through its cancel test.

#include "engine/decode/raw/raw_decoder.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/decode/dng_writer.h"

namespace vantorel {
namespace {

DecodeOptions rawCancelOptions(bool half, DecodeOptions::Demosaic d) {
    DecodeOptions o;
    o.halfSize = half;
    o.useCameraWb = true;
    o.demosaic = d;
    o.primaries = DecodeOptions::SRGB;
    o.highlightRecovery = true;
    o.lateralCa = false;
    return o;
}

TEST(RawDecoderCancel, StopsAtAnyStepAndChangesNothingOtherwise) {
    testdecode::TempFolder dir;
    testdng::Dng d;
    d.width = 96;
    d.height = 64;
    d.sample = [](int x, int y, int) { return uint16_t(3000 + (x * 37 + y * 101) % 500); };
    const std::string path = dir.file("arret.dng");
    ASSERT_TRUE(testdng::write(path, d));

    for (const bool half : {true, false}) {
        for (const auto demosaic : {DecodeOptions::Auto, DecodeOptions::Menon}) {
            SCOPED_TRACE(std::to_string(half) + " " + std::to_string(int(demosaic)));
            const DecodeOptions o = rawCancelOptions(half, demosaic);
            std::string sansTest, avecTest;
            const auto reference = RawDecoder::decode(path, o, &sansTest);
            ASSERT_TRUE(reference) << sansTest;
            // Asked, never true: the same picture.
            std::atomic<int> questions{0};
            const auto jamais = RawDecoder::decode(path, o, &avecTest, [&] {
                ++questions;
                return false;
            });
            ASSERT_TRUE(jamais) << avecTest;
            EXPECT_TRUE(*jamais == *reference);
            const int etapes = questions.load();
            // LibRaw's road asks at each of its steps; the own Bayer road
            // (full-size Menon) is asked before it starts.
            EXPECT_GT(etapes, demosaic == DecodeOptions::Auto || half ? 2 : 0);
            // True from the k-th question on: stopped there, with its message.
            for (int k = 1; k <= etapes; ++k) {
                SCOPED_TRACE(k);
                std::atomic<int> n{0};
                std::string erreur;
                const auto arrete = RawDecoder::decode(path, o, &erreur, [&] { return ++n >= k; });
                // LibRaw's worker threads may ask fewer questions in another
                // run: a decode never told to stop gives the same picture.
                if (n.load() < k) {
                    ASSERT_TRUE(arrete) << erreur;
                    EXPECT_TRUE(*arrete == *reference);
                    continue;
                }
                EXPECT_FALSE(arrete);
                EXPECT_EQ(erreur, "decodage annule");
            }
        }
    }
}

}  // namespace
}  // namespace vantorel

#include "engine/decode/raw/sensor_read.h"

#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/decode/dng_writer.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

std::unique_ptr<LibRaw> lectureOuvrir(const std::string& path) {
    auto raw = std::make_unique<LibRaw>(0);
    EXPECT_EQ(raw->open_file(path.c_str()), LIBRAW_SUCCESS) << path;
    return raw;
}

testdng::Dng lectureMotif() {
    testdng::Dng d;
    d.width = 96;
    d.height = 64;
    d.black = {500, 510, 520, 530};
    d.blackRows = 2;
    d.blackCols = 2;
    d.sample = [](int x, int y, int) { return uint16_t(600 + (x * 37 + y * 101) % 15000); };
    return d;
}

// The rows read straight from the file are LibRaw's unpacked samples; a read
// left for a file is given to the next reader of that file once, and never
// to another file, nor once the file has changed.
TEST(LectureCapteur, ALeftReadGoesOnceToTheSameFileOnly) {
    TempFolder dir;
    const std::string a = dir.file("a.dng"), b = dir.file("b.dng");
    ASSERT_TRUE(testdng::write(a, lectureMotif()));
    ASSERT_TRUE(testdng::write(b, lectureMotif()));
    auto raw = lectureOuvrir(a);
    const auto premiere = lireCapteurDirect(*raw, a, false);
    ASSERT_NE(premiere, nullptr);

    auto unpacked = lectureOuvrir(a);
    ASSERT_EQ(unpacked->unpack(), LIBRAW_SUCCESS);
    const libraw_image_sizes_t& s = unpacked->imgdata.sizes;
    ASSERT_EQ(s.raw_pitch, s.raw_width * 2u);
    EXPECT_EQ(std::memcmp(premiere->image(), unpacked->imgdata.rawdata.raw_image,
                          size_t(s.raw_width) * s.raw_height * sizeof(unsigned short)),
              0);

    laisserLectureCapteur(premiere);
    EXPECT_EQ(lireCapteurDirect(*raw, a, true), premiere);
    const auto relue = lireCapteurDirect(*raw, a, true);  // given out once
    ASSERT_NE(relue, nullptr);
    EXPECT_NE(relue, premiere);
    EXPECT_EQ(std::memcmp(relue->image(), premiere->image(), size_t(s.raw_width) * s.raw_height * 2), 0);

    // A reader of another file reads its own, and the left read is dropped.
    laisserLectureCapteur(premiere);
    auto autre = lectureOuvrir(b);
    const auto deB = lireCapteurDirect(*autre, b, true);
    ASSERT_NE(deB, nullptr);
    EXPECT_NE(deB, premiere);
    EXPECT_NE(lireCapteurDirect(*raw, a, true), premiere);

    // Not taken once the file has another modification time.
    laisserLectureCapteur(premiere);
    std::filesystem::last_write_time(a, std::filesystem::last_write_time(a) + std::chrono::seconds(3));
    EXPECT_NE(lireCapteurDirect(*raw, a, true), premiere);
    laisserLectureCapteur(nullptr);
}

// Files LibRaw must unpack get no read: packed samples, and a file cut short.
TEST(LectureCapteur, DeclinesWhatLibRawMustUnpack) {
    TempFolder dir;
    testdng::Dng paquet = lectureMotif();
    paquet.bits = 12;
    testdng::Dng court = lectureMotif();
    court.rowsWritten = 40;
    for (const auto& [nom, d] : {std::pair{"packed.dng", paquet}, std::pair{"short.dng", court}}) {
        SCOPED_TRACE(nom);
        const std::string path = dir.file(nom);
        ASSERT_TRUE(testdng::write(path, d));
        auto raw = lectureOuvrir(path);
        uint64_t debut = 0;
        EXPECT_EQ(LectureCapteurDirecte::applicable(*raw, path, &debut), 0u);
        EXPECT_EQ(lireCapteurDirect(*raw, path, true), nullptr);
    }
}

}  // namespace
}  // namespace vantorel

#include "engine/decode/raw/raw_guard.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// LibRaw 0.20 stops most of its readers at the end of a file; a file whose
// reader went on past it is kept, with a line on standard error, unless its
// format is one of the listed ones.
TEST(RawGuardTest, ReadsPastTheEndRefuseOnlyListedFormats) {
    struct Case {
        const char* path;
        int events;
        bool refused;
        bool line;
    };
    const Case cases[] = {
        {"/photos/a.ARW", 1, true, false},  {"/photos/a.raf", 3, true, false},
        {"/photos/a.cr2", 1, true, false},  {"/photos/a.dng", 2, false, true},
        {"/photos/a.nef", 1, false, true},  {"/photos/a.arw", 0, false, false},
        {"/photos/a.dng", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.events));
        testing::internal::CaptureStderr();
        EXPECT_EQ(garde::refuserLectureAuDela(c.path, c.events), c.refused);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.line) {
            EXPECT_EQ(err, std::string("[garde-troncature] lecture au-dela de la fin, format hors liste blanche, "
                                       "fichier garde : ") +
                               c.path + "\n");
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(RawGuardTest, ExtensionIsTheTextAfterTheLastDot) {
    EXPECT_EQ(detail::extensionMinuscule("/a.b/C.NeF"), "nef");
    EXPECT_EQ(detail::extensionMinuscule("sans-point"), "");
    EXPECT_EQ(detail::extensionMinuscule("photo."), "");
}

}  // namespace
}  // namespace vantorel

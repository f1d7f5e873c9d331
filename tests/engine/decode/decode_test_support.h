#pragma once
// Shared by the decoding and colour tests: the real test material folder and
// a temporary folder removed with its content.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vantorel::testdecode {

inline std::filesystem::path testdata() { return std::filesystem::path(ARL_TESTDATA_DIR); }

inline bool testdataPresent() { return std::filesystem::is_directory(testdata() / "raw"); }

// Skips the test when the shared test material is not there.
#define ARL_REQUIRE_TESTDATA()                                                              \
    do {                                                                                    \
        if (!::vantorel::testdecode::testdataPresent())                                     \
            GTEST_SKIP() << "test material absent: " << ::vantorel::testdecode::testdata(); \
    } while (0)

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("arl-decode-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vantorel::testdecode

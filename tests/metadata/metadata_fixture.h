/*
 * Gives each test a private folder and the means to fill it. A test creates a TempDir, names files
 * through it, writes bytes or copies test material into it, and the destructor deletes the whole
 * tree. Absent material travels as an empty path, which the macro at the end turns into a skipped
 * test.
 */
#pragma once
// Temporary folders, files and test material for the metadata tests.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>
#include "tests/support/octets_fichier.h"

namespace vantorel::testmeta {

namespace fs = std::filesystem;

// A fresh folder per test (on tmpfs when there is one), removed afterwards.
class TempDir {
public:
    TempDir() {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        // mkdtemp replaces the six X in place, so it needs this string's own writable buffer, and
        // the final name is read back from it.
        std::string pattern = (base / "arl-meta-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    // A test may have taken rights away from the folder, and its entries could not then be
    // deleted, so the owner's rights come back first. The error_code overloads report errors
    // without throwing from a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would delete the folder at the end of its own life, while the first object still used
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// ASSERT_TRUE needs a function returning void, and a failure leaves this function, not the calling
// test.
inline void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

inline std::string readBytes(const fs::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

inline fs::path testdata(const std::string& relative) { return fs::path(ARL_TESTDATA_DIR) / relative; }

// The bytes as one zlib stream.
inline std::string zlibOf(const std::string& d) {
    // compressBound gives the worst case for the buffer; compress then lowers n to the size really
    // used, and resize drops the rest.
    uLongf n = compressBound(uLong(d.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(d.data()), uLong(d.size()));
    z.resize(n);
    return z;
}

// A writable copy of a test file in `dir`, or an empty path when the test
// material is absent (the caller skips).
inline std::string copyOf(const TempDir& dir, const std::string& relative, const std::string& name = {}) {
    const fs::path from = testdata(relative);
    std::error_code ec;
    if (!fs::exists(from, ec)) return {};
    const fs::path to = dir.path() / (name.empty() ? from.filename().string() : name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // The source may be read-only and its mode can come along with the copy, so the owner's read
    // and write rights are added.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return ec ? std::string() : to.string();
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself.
#define ARL_META_REQUIRE(path, relative)                                                       \
    do {                                                                                         \
        if ((path).empty())                                                                      \
            GTEST_SKIP() << "test material absent: " << ::vantorel::testmeta::testdata(relative); \
    } while (0)

}  // namespace vantorel::testmeta

#include "catalog/quick_fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "catalog/resources/resource_files.h"
#include "tests/catalog/resources/resources_fixture.h"

namespace vantorel::catalog_empreinte {
namespace {

namespace fs = std::filesystem;
using testres::TempDir;
using testres::writeFile;

std::string quickPatterned(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 7) & 0xff);
    return s;
}

std::string quickSizePrefix(uint64_t n) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char(n >> (8 * i)));
    return s;
}

TEST(QuickFingerprint, HashesSizeThenWholeOrEnds) {
    TempDir t;
    const std::string small = quickPatterned(1000);
    writeFile(t.path() / "small", small);
    EXPECT_EQ(empreinteRapide((t.path() / "small").string()), "q1:" + resources::sha256(quickSizePrefix(1000) + small));

    writeFile(t.path() / "empty", "");
    EXPECT_EQ(empreinteRapide((t.path() / "empty").string()), "q1:" + resources::sha256(std::string(8, '\0')));

    const std::string big = quickPatterned(1000003);
    writeFile(t.path() / "big", big);
    EXPECT_EQ(empreinteRapide((t.path() / "big").string()),
              "q1:" + resources::sha256(quickSizePrefix(big.size()) + big.substr(0, 131072) +
                                        big.substr(big.size() - 131072)));
}

TEST(QuickFingerprint, WhatChangesTheFingerprint) {
    TempDir t;
    auto fp = [&](const std::string& name, const std::string& content) {
        writeFile(t.path() / name, content);
        return empreinteRapide((t.path() / name).string());
    };
    std::string whole = quickPatterned(262144);
    const std::string a = fp("a", whole);
    whole[131072] ^= 1;
    EXPECT_NE(fp("b", whole), a);  // 256 KiB: hashed whole

    std::string longer = quickPatterned(262145);
    const std::string c = fp("c", longer);
    longer[131072] ^= 1;  // the one byte between the two hashed ends
    EXPECT_EQ(fp("d", longer), c);

    // Same first and last 128 KiB, different sizes.
    const std::string head(131072, 'h'), tail(131072, 't');
    EXPECT_NE(fp("e", head + std::string(10, 'm') + tail), fp("f", head + std::string(20, 'm') + tail));
}

TEST(QuickFingerprint, UnreadableFilesGiveNothing) {
    TempDir t;
    EXPECT_EQ(empreinteRapide(""), "");
    EXPECT_EQ(empreinteRapide((t.path() / "none").string()), "");
    EXPECT_EQ(empreinteRapide(t.path().string()), "");  // a folder
    EXPECT_EQ(empreinteRapideSiLocale(""), "");
    EXPECT_EQ(empreinteRapideSiLocale((t.path() / "none").string()), "");
}

// A FIFO that nobody writes to gives nothing at once instead of holding the
// caller in open().
TEST(QuickFingerprint, SpecialFilesGiveNothingWithoutWaiting) {
    TempDir t;
    const fs::path fifo = t.path() / "photo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (auto* f : {&empreinteRapide, &empreinteRapideSiLocale}) {
        auto empreinte = std::async(std::launch::async, [&] { return f(fifo.string()); });
        if (empreinte.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            const int debloque = ::open(fifo.c_str(), O_WRONLY);  // lets the stuck open return
            empreinte.wait();
            ::close(debloque);
            FAIL() << "a FIFO without a writer blocked the fingerprint";
        }
        EXPECT_EQ(empreinte.get(), "");
    }
    EXPECT_EQ(empreinteRapide("/dev/zero"), "") << "a device is not an original";
}

TEST(QuickFingerprint, SkipsFilesNotOnTheLocalDisk) {
    TempDir t;
    const fs::path local = t.path() / "local";
    writeFile(local, quickPatterned(300000));
    EXPECT_EQ(empreinteRapideSiLocale(local.string()), empreinteRapide(local.string()));
    writeFile(t.path() / "empty", "");
    EXPECT_FALSE(empreinteRapideSiLocale((t.path() / "empty").string()).empty());

    // A sparse file reports fewer allocated blocks than its size, as a cloud
    // placeholder does.
    const fs::path sparse = t.path() / "sparse";
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 50 << 20), 0);
    ::close(fd);
    EXPECT_EQ(empreinteRapideSiLocale(sparse.string()), "");
    EXPECT_TRUE(estEmpreinteRapide(empreinteRapide(sparse.string())));
}

TEST(QuickFingerprint, Form) {
    const std::string hex64 = std::string(32, 'a') + std::string(32, '9');
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {{"q1:" + hex64, true},
                 {"q1:" + std::string(32, 'A') + std::string(32, '9'), false},
                 {"q1:" + hex64.substr(1), false},
                 {"q2:" + hex64, false},
                 {"Q1:" + hex64, false},
                 {"q1:" + hex64 + "0", false},
                 {"q1:" + hex64.substr(1) + "g", false},
                 {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(estEmpreinteRapide(c.text), c.valid);
    }
}

}  // namespace
}  // namespace vantorel::catalog_empreinte

/*
 * Checks the guards that decide, just before a write, whether a file on disk is still the one a
 * plan was made for. A guard is a callable built from a path, with or without a proven
 * fingerprint, and it looks at the disk again at each call. The tests build it first, then alter,
 * swap, add or remove the file and call it again.
 */
#include "import/lightroom/cloud_guards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;

class CloudGuards : public ::testing::Test {
protected:
    void SetUp() override {
        dossier = fs::temp_directory_path() /
                  ("arl-guards-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        original = (dossier / "DSC_0010.JPG").string();
        fs::copy_file(fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D90_DSC_0010.JPG", original);
    }
    void TearDown() override { fs::remove_all(dossier); }

    // Rewrites one byte in place: same size, same inode, new contents.
    void retoucher() {
        // Opening for both reading and writing keeps the existing contents; an output-only stream
        // would truncate the file and change its size too.
        std::fstream f(original, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2000);
        f.put('\x5a');
    }

    fs::path dossier;
    std::string original;
};

TEST_F(CloudGuards, OriginalGuardHoldsOnlyForTheProvenFile) {
    const FileFingerprint prouve = fileFingerprint(original, true);
    EXPECT_TRUE(cloudOriginalGuard(original, prouve)());
    // Built before the byte is changed, so the later refusals come from a fresh look at the file
    // and not from its state at construction.
    const auto garde = cloudOriginalGuard(original, prouve);
    retoucher();
    EXPECT_FALSE(garde());
    fs::remove(original);
    EXPECT_FALSE(garde());
}

TEST_F(CloudGuards, OriginalGuardRefusesAFileSwappedForAnIdenticalCopy) {
    const FileFingerprint prouve = fileFingerprint(original, true);
    fs::copy_file(original, original + ".tmp");
    fs::rename(original + ".tmp", original);  // same bytes, another inode
    EXPECT_FALSE(cloudOriginalGuard(original, prouve)());
}

TEST_F(CloudGuards, FileStateGuardKeepsPresenceAndState) {
    const auto present = cloudFileStateGuard(original);
    EXPECT_TRUE(present());
    const std::string manquant = (dossier / "absent.JPG").string();
    const auto absent = cloudFileStateGuard(manquant);
    EXPECT_TRUE(absent());

    fs::copy_file(original, manquant);  // appears after the plan
    EXPECT_FALSE(absent());
    fs::remove(original);  // goes after the plan
    EXPECT_FALSE(present());

    // A folder is refused even though nothing about it changed: the path must name a file or
    // nothing.
    const auto dossierPasFichier = cloudFileStateGuard(dossier.string());
    EXPECT_FALSE(dossierPasFichier());
}

}  // namespace
}  // namespace vantorel::lrcat

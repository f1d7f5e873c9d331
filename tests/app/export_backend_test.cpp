// Without a GPU the program's export renders on the CPU backend and opens no
// OpenCL platform: an ICD's CPU device (PoCL, with LLVM and clang) would be
// loaded only to be turned down.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <string>

#include "engine/compute/compute_backend.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

TEST(ExportBackend, AnExportWithoutAGpuLoadsNoOpenClCpuDevice) {
    ARL_REQUIRE_TESTDATA();
    if (compute::gpuDeviceNodePresent("/dev")) GTEST_SKIP() << "a GPU node is present";
    testdecode::TempFolder racine;
    const testbanc::Dossiers d{racine.path() / "home", racine.path() / "tmp", racine.path() / "travail"};
    for (const auto& p : {d.home, d.tmp, d.cwd}) std::filesystem::create_directories(p);
    // 6.9 megapixels: past the size from which the render asks for a GPU.
    const std::filesystem::path photo = testdecode::testdata() / "jpeg" / "Nikon_D90_DSC_0010.JPG";
    const std::filesystem::path sortie = racine.path() / "sortie";
    const testbanc::Execution r = testbanc::lancer(
        {"export", QString::fromStdString(photo.string()), "--sortie", QString::fromStdString(sortie.string())}, d,
        {QStringLiteral("LD_DEBUG=files")});
    ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_NE(r.err.find("libQt6Gui.so"), std::string::npos);  // LD_DEBUG did list what was loaded
    EXPECT_TRUE(std::filesystem::exists(sortie / "JPEG" / "Nikon_D90_DSC_0010.jpg"));
    for (const char* cpuDevice : {"libpocl.so", "libLLVM", "libclang-cpp"})
        EXPECT_EQ(r.err.find(cpuDevice), std::string::npos) << cpuDevice;
}

}  // namespace
}  // namespace vantorel

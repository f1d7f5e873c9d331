#include "engine/decode/carte_flou.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/catalog/resources/test_png.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;
namespace png = testpng;

class CarteFlouFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("arl-carte-flou-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A w x h 8-bit map whose every sample is v.
    static std::string flat(int w, int h, uint8_t v) {
        return png::png(uint32_t(w), uint32_t(h), 8, 0, std::vector<uint8_t>(std::size_t(w) * h, v));
    }

    fs::path dir_;
};

TEST_F(CarteFlouFiles, LoadsValuesFingerprintAndMedian) {
    EXPECT_EQ(chargerCarteFlou(""), nullptr);
    const std::string bytes = png::greyPng16(2, 2, {6554, 13107, 19661, 26214});  // 0.1 .. 0.4
    const auto map = chargerCarteFlou(write("four.png", bytes));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->largeur, 2);
    EXPECT_EQ(map->profondeurs.size(), 4u);
    EXPECT_FLOAT_EQ(map->mediane, 19661 / 65535.0f);  // the upper middle
    EXPECT_EQ(map->empreinte, ai::empreinteCarteProfondeurOctets(bytes));
    EXPECT_EQ(map->empreinte, ai::empreinteCarteProfondeur((dir_ / "four.png").string()));

    const auto one = chargerCarteFlou(write("one.png", flat(1, 1, 51)));
    ASSERT_NE(one, nullptr);
    EXPECT_FLOAT_EQ(one->mediane, 0.2f);

    for (const char* bad : {"rgb", "interlaced", "missing"}) {
        SCOPED_TRACE(bad);
        std::string path = (dir_ / "missing.png").string();
        if (std::string(bad) == "rgb") path = write("rgb.png", png::png(1, 1, 8, 2, {1, 2, 3}));
        if (std::string(bad) == "interlaced")
            path = write("int.png", png::signature() + png::ihdr(1, 1, 8, 0, 1) +
                                        png::chunk("IDAT", png::zlibCompress(std::string("\0\x01", 2))) +
                                        png::chunk("IEND", ""));
        EXPECT_EQ(chargerCarteFlou(path), nullptr);
    }
}

TEST_F(CarteFlouFiles, KeepsTheLastThreeFilesAndNoticesRewrites) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(write("m" + std::to_string(i) + ".png", flat(2, 1, uint8_t(i))));
    const auto first = chargerCarteFlou(paths[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chargerCarteFlou(paths[0]), first);  // unchanged file: the same map
    for (int i = 1; i < 4; ++i) ASSERT_NE(chargerCarteFlou(paths[std::size_t(i)]), nullptr);
    const auto third = chargerCarteFlou(paths[3]);
    EXPECT_EQ(chargerCarteFlou(paths[3]), third);
    EXPECT_NE(chargerCarteFlou(paths[0]), first);  // pushed out: read again

    // A rewrite with another size is read afresh, with its own fingerprint.
    const auto before = chargerCarteFlou(paths[1]);
    const std::string bigger = flat(3, 1, 200);
    write("m1.png", bigger);
    const auto after = chargerCarteFlou(paths[1]);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->largeur, 3);
    EXPECT_EQ(after->empreinte, ai::empreinteCarteProfondeurOctets(bigger));
}

// A FIFO or a device named by a setting is refused at once: no read that
// could wait for a writer or run without end.
TEST_F(CarteFlouFiles, RefusesFifosDevicesAndOversizedFiles) {
    const std::string fifo = (dir_ / "fifo.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(chargerCarteFlou(fifo), nullptr);
    ai::CarteProfondeur carte;
    std::string error;
    EXPECT_FALSE(ai::lireCarteProfondeurPng(fifo, &carte, &error));
    EXPECT_EQ(error, "carte introuvable : " + fifo);
    EXPECT_EQ(ai::empreinteCarteProfondeur(fifo), "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    EXPECT_EQ(chargerCarteFlou("/dev/zero"), nullptr);
    EXPECT_FALSE(ai::lireCarteProfondeurPng("/dev/zero", &carte, nullptr));
    EXPECT_EQ(ai::empreinteCarteProfondeur("/dev/zero"), "");

    // A sparse file beyond the size bound is refused before any read.
    const std::string huge = write("huge.png", flat(1, 1, 1));
    fs::resize_file(huge, ai::kCarteProfondeurOctetsMax + 1);
    EXPECT_FALSE(ai::lireCarteProfondeurPng(huge, &carte, nullptr));
    EXPECT_EQ(chargerCarteFlou(huge), nullptr);
}

// The values and the fingerprint of a map always come from one file, even
// while the file is being replaced: every load decodes some version v and
// must carry the fingerprint of that very version.
TEST_F(CarteFlouFiles, ValuesAndFingerprintComeFromTheSameBytes) {
    constexpr int kSide = 256;
    constexpr int kVersions = 8;
    std::vector<std::string> versions;
    std::vector<std::string> prints;
    for (int v = 0; v < kVersions; ++v) {
        // Versions differ in size so that every replacement misses the cache.
        const int w = kSide + v;
        std::vector<uint16_t> samples(std::size_t(w) * kSide, uint16_t(1000 * (v + 1)));
        versions.push_back(png::greyPng16(uint32_t(w), kSide, samples));
        prints.push_back(ai::empreinteCarteProfondeurOctets(versions.back()));
    }
    const std::string path = (dir_ / "live.png").string();
    write("live.png", versions[0]);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        int v = 0;
        while (!stop.load()) {
            v = (v + 1) % kVersions;
            const std::string tmp = (dir_ / ("tmp" + std::to_string(v))).string();
            std::ofstream(tmp, std::ios::binary) << versions[std::size_t(v)];
            fs::rename(tmp, path);
        }
    });
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        const auto map = chargerCarteFlou(path);
        if (!map) continue;
        const int v = map->largeur - kSide;
        ASSERT_GE(v, 0);
        ASSERT_LT(v, kVersions);
        EXPECT_FLOAT_EQ(map->profondeurs[0], 1000.0f * float(v + 1) / 65535.0f);
        ASSERT_EQ(map->empreinte, prints[std::size_t(v)]) << "load " << i;
        ++checked;
    }
    stop = true;
    swapper.join();
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace vantorel::engine::ops

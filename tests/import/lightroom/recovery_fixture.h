#pragma once
// Material of the recovery-set tests: develop states written in code, real
// Hald PNGs of the test material under a temporary film-simulation root,
// depth maps made in code, and small file helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "tests/catalog/resources/test_png.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat::testrec {

namespace fs = std::filesystem;
using json = nlohmann::json;

inline fs::path haldReel(const char* nom = "Hald_CLUT_Identity_12.png") {
    return fs::path(ARL_TESTDATA_DIR) / "luts" / "haldclut" / nom;
}

inline void ecrire(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// A grey 16-bit depth map, a ramp shifted by seed.
inline std::string carteProfondeur(int seed = 0, uint32_t w = 8, uint32_t h = 6) {
    std::vector<uint16_t> s;
    for (uint32_t i = 0; i < w * h; ++i) s.push_back(uint16_t((i * 1200 + uint32_t(seed) * 77) % 65536));
    return testpng::greyPng16(w, h, s);
}

inline Catalog::DevelopState etat(const std::string& kind, int64_t id, const json& params, int64_t photoId = -1,
                                  const std::string& chemin = "") {
    Catalog::DevelopState s;
    s.kind = kind;
    s.rowId = id;
    s.params = params.dump();
    s.photoId = photoId;
    s.storedPath = chemin;
    s.path = chemin;
    return s;
}

// The message of what f throws; empty when it does not throw.
template <class F>
std::string message(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Every entry of the temporary folder whose name starts with prefix.
inline std::vector<std::string> restesTemporaires(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace vantorel::lrcat::testrec

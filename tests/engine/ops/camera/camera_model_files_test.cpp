/*
 * Checks the path from a camera's model name to its colour model, and then the tone curve applied
 * to a pixel. A name becomes a file name in the directory given by ARL_PROFILS_BOITIER; a file
 * that is usable there wins, and otherwise the lookup falls back to the built-in JSON text. The
 * JSON reader is tested alone first, since it refuses in two ways, with an invalid model or with
 * an exception, and the lookup has to turn both into the fall-back. The tests share the process
 * environment, so each one that depends on the variable sets it through a scoped object.
 */
#include "engine/ops/camera/camera_model_files.h"

#include "engine/ops/engine_resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Smallest object the tests use as an accepted model; they spoil copies of it one rule at a time.
// Its diagonal 1.2, 1.1, 1.2 differs from the built-in ILCE-7M4 values, so a lookup result shows
// which source it came from.
json modeleJson(const std::string& model) {
    return json{{"version", 1},
                {"model", model},
                {"files", 3},
                {"matrix", {{1.2, -0.1, -0.1}, {-0.05, 1.1, -0.05}, {0.0, -0.2, 1.2}}}};
}

TEST(CameraModelFiles, SanitisedFileNames) {
    struct Cas {
        const char* model;
        const char* nom;
    };
    // Replacement works per byte: the two UTF-8 bytes of É give two underscores, and the six
    // characters of "../../" give six, so no path separator survives. Different models can
    // therefore share a file name, as "X-T4 " and "X-T4_" would, which is why the model stored
    // inside the file must also be compared.
    const Cas cas[] = {
        {"NIKON Z 6_2", "NIKON_Z_6_2"}, {"ILCE-7M4", "ILCE-7M4"},   {"Q (Typ 116)", "Q__Typ_116_"},
        {"../../etc/x", "______etc_x"}, {"X-T4 ", "X-T4_"},         {"Éos", "__os"},
        {"", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(nomFichierModeleBoitier(c.model), c.nom) << c.model;

    {
        // The inner scope ends this object before the next one sets the same variable.
        const testopt::Variables sans{{"ARL_PROFILS_BOITIER", nullptr}};
        EXPECT_FALSE(cheminModeleBoitier("ILCE-7M4"));
    }
    const testopt::Variables profils{{"ARL_PROFILS_BOITIER", "/profils"}};
    EXPECT_EQ(cheminModeleBoitier("NIKON Z 6_2").value_or(""), "/profils/NIKON_Z_6_2.json");
}

TEST(CameraModelFiles, ReaderRules) {
    struct Cas {
        const char* quoi;
        std::string model;
        std::function<void(json&)> changer;
        bool valide;
    };
    // The bound on matrix entries is exclusive on both sides: 8.0 and -8.0 fail, 7.999 passes. The
    // singular case copies row 0 over row 2, which makes the determinant zero while every entry
    // stays in range.
    const Cas cas[] = {
        {"valid", "ILCE-7M4", [](json&) {}, true},
        {"version 2", "ILCE-7M4", [](json& o) { o["version"] = 2; }, false},
        {"version 1.0 is the number 1", "ILCE-7M4", [](json& o) { o["version"] = 1.0; }, true},
        {"model with a trailing blank", "ILCE-7M4 ", [](json&) {}, false},
        {"entry 8.0", "ILCE-7M4", [](json& o) { o["matrix"][1][2] = 8.0; }, false},
        {"entry -8.0", "ILCE-7M4", [](json& o) { o["matrix"][0][0] = -8.0; }, false},
        {"entry 7.999", "ILCE-7M4", [](json& o) { o["matrix"][1][2] = 7.999; }, true},
        {"singular", "ILCE-7M4", [](json& o) { o["matrix"][2] = o["matrix"][0]; }, false},
        {"null table", "ILCE-7M4", [](json& o) { o["hue_sat"] = nullptr; }, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Built anew for each case, so one case's change cannot leak into the next.
        json o = modeleJson("ILCE-7M4");
        c.changer(o);
        const ModeleBoitier m = lireModeleBoitier(c.model, o);
        EXPECT_EQ(m.valid, c.valide);
        if (m.valid) {
            EXPECT_EQ(m.model, c.model);
            EXPECT_TRUE(m.hueSat.data.empty());
            EXPECT_TRUE(m.origin.empty());
        }
    }
    // A table is read; a table out of its limits and a missing matrix throw.
    json o = modeleJson("X");
    json data = json::array();
    // The data holds one triple per cell, here 4 × 2 × 1 = 8.
    for (int i = 0; i < 4 * 2 * 1; ++i) data.push_back({1.5, 1.1, 0.9});
    o["hue_sat"] = {{"hue_divisions", 4}, {"sat_divisions", 2}, {"val_divisions", 1}, {"srgb_value", true}, {"data", data}};
    const ModeleBoitier m = lireModeleBoitier("X", o);
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.hueSat.hue_divisions, 4);
    EXPECT_TRUE(m.hueSat.srgb_value);
    EXPECT_DOUBLE_EQ(m.matrix[0], 1.2);
    // Divisions out of range, 1e300 among them (checked as numbers before any
    // conversion to an integer).
    for (const json& d : {json(1), json(1e300), json(-1e300), json(1.8446744073709552e19), json(4097.0)}) {
        SCOPED_TRACE(d.dump());
        json t = o;
        t["hue_sat"]["sat_divisions"] = d;
        // Written out instead of using EXPECT_THROW because the message is checked too. A
        // json::exception does not derive from std::runtime_error, so a mere JSON type error would
        // escape this catch and fail the test.
        try {
            lireModeleBoitier("X", t);
            ADD_FAILURE() << "table accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Table HSV Tramevoile invalide");
        }
    }
    o = modeleJson("X");
    o.erase("matrix");
    EXPECT_THROW(lireModeleBoitier("X", o), json::exception);
}

TEST(CameraModelFiles, BuiltInTextsInLookupOrder) {
    const json integres = json::parse(ressourceMoteur("modeles_boitier.json"));
    struct Cas {
        const char* model;
        int files;
        int samples;
    };
    const Cas cas[] = {{"ILCA-99M2", 144, 501511},   {"ILCE-7CR", 125, 448230},    {"ILCE-7M4", 597, 2182876},
                       {"ILCE-7RM5", 220, 790553},   {"NIKON D5300", 264, 964687}, {"NIKON Z 6_2", 296, 1099207},
                       {"NIKON Z 8", 261, 969860},   {"X-H2S", 201, 722133},       {"X-T4", 545, 1951939}};
    // Must stop the test on a mismatch: the loop indexes the constant array, where an index past
    // the end is undefined.
    ASSERT_EQ(integres.size(), std::size(cas));
    for (std::size_t i = 0; i < std::size(cas); ++i) {
        EXPECT_EQ(integres[i].at("version"), 1);
        EXPECT_EQ(integres[i].at("model"), cas[i].model);
        EXPECT_EQ(integres[i].at("files"), cas[i].files);
        EXPECT_EQ(integres[i].at("samples"), cas[i].samples);
        EXPECT_NO_THROW(lireModeleBoitier(cas[i].model, integres[i])) << cas[i].model;
    }
    EXPECT_TRUE(ressourceMoteur("absent.json").empty());
}

class CameraModelFilesDossier : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dossier_ = fs::temp_directory_path() / ("arl-profils-boitier-" + std::to_string(::getpid()));
        fs::create_directories(dossier_);
        variables_ = std::make_unique<testopt::Variables>(
            std::initializer_list<testopt::Variable>{{"ARL_PROFILS_BOITIER", dossier_.c_str()}});
    }
    void TearDown() override {
        // The variable is released before the directory it names is deleted.
        variables_.reset();
        fs::remove_all(dossier_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next lookup; an earlier file of that name is truncated.
    void ecrire(const std::string& nom, const std::string& texte) { std::ofstream(dossier_ / nom) << texte; }
    fs::path dossier_;
    std::unique_ptr<testopt::Variables> variables_;
};

TEST_F(CameraModelFilesDossier, FileFirstThenBuiltIn) {
    // The camera's file under its sanitised name wins.
    ecrire("NIKON_Z_6_2.json", modeleJson("NIKON Z 6_2").dump());
    ModeleBoitier m = trouverModeleBoitier("NIKON Z 6_2");
    ASSERT_TRUE(m.valid);
    EXPECT_DOUBLE_EQ(m.matrix[0], 1.2);
    EXPECT_EQ(m.model, "NIKON Z 6_2");

    // Built-in ILCE-7M4 when there is no file, or the file is refused.
    auto estIntegre = [](const ModeleBoitier& r) {
        // Exact comparison is sound here, as the same decimal text parses to the same double.
        return r.valid && r.matrix[0] == 1.06975 && r.matrix[4] == 1.08012 && r.matrix[8] == 1.74804;
    };
    EXPECT_TRUE(estIntegre(trouverModeleBoitier("ILCE-7M4")));
    struct Cas {
        const char* quoi;
        std::string texte;
    };
    json version2 = modeleJson("ILCE-7M4");
    version2["version"] = 2;
    json mauvaiseTable = modeleJson("ILCE-7M4");
    mauvaiseTable["hue_sat"] = {{"hue_divisions", 0}, {"sat_divisions", 2}, {"val_divisions", 1}, {"data", json::array()}};
    json autreModele = modeleJson("ILCE-7M3");
    json sansMatrice = modeleJson("ILCE-7M4");
    sansMatrice.erase("matrix");
    // Each text is written under the right file name, so only its content can cause the refusal.
    // The last one nests 200,000 arrays: running out of stack on it would end the whole test
    // process.
    const Cas cas[] = {
        {"version 2", version2.dump()},
        {"not JSON", "{\"version\": 1,"},
        {"table out of limits", mauvaiseTable.dump()},
        {"another model", autreModele.dump()},
        {"no matrix", sansMatrice.dump()},
        {"empty", ""},
        {"nested too deep", R"({"version":1,"model":"ILCE-7M4","x":)" + std::string(200000, '[') +
                                std::string(200000, ']') + "}"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        ecrire("ILCE-7M4.json", c.texte);
        EXPECT_TRUE(estIntegre(trouverModeleBoitier("ILCE-7M4")));
    }
    // Exact comparison: a trailing blank finds neither the built-in nor its file.
    ecrire("ILCE-7M4_.json", modeleJson("ILCE-7M4").dump());
    // The name with the blank maps to ILCE-7M4_.json, which exists but names "ILCE-7M4".
    EXPECT_FALSE(trouverModeleBoitier("ILCE-7M4 ").valid);
    // Unknown camera, no file.
    EXPECT_FALSE(trouverModeleBoitier("DMC-GH5").valid);
}

TEST_F(CameraModelFilesDossier, SpecialFilesAreIgnoredWithoutBlocking) {
    const fs::path fifo = dossier_ / "ILCE-7M4.json";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ModeleBoitier m = trouverModeleBoitier("ILCE-7M4");
    EXPECT_TRUE(m.valid);
    EXPECT_DOUBLE_EQ(m.matrix[0], 1.06975);
    fs::remove(fifo);
    fs::create_directory(dossier_ / "ILCE-7M4.json");
    EXPECT_DOUBLE_EQ(trouverModeleBoitier("ILCE-7M4").matrix[0], 1.06975);
    fs::remove(dossier_ / "ILCE-7M4.json");
    // A sparse gigabyte is refused by its size, never read.
    std::ofstream(dossier_ / "ILCE-7M4.json").close();
    fs::resize_file(dossier_ / "ILCE-7M4.json", std::uintmax_t(1) << 30);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_DOUBLE_EQ(trouverModeleBoitier("ILCE-7M4").matrix[0], 1.06975);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST(CameraModelFiles, ToneEvaluation) {
    // Knots x = (k + 1)/32, y = x/2: slope 1/2 everywhere, last knot (1, 0.5).
    TonBoitier ton;
    for (int k = 0; k < 32; ++k) ton.noeuds[k] = {(k + 1) / 32.0, (k + 1) / 64.0};
    struct Cas {
        const char* quoi;
        Rvb entree;
        Rvb attendu;
    };
    const double haut = 1.0 - 0.5 * std::exp(-1.0);  // L = 2: 1 − (1 − 0.5)·exp(−(2 − 1)·0.5/0.5)
    // In the last case the clamp must come before the luminance: with -0.5 kept, the luminance
    // would be about -0.18 and the result black. With it at 0, red is scaled by 1/2 to 0.3.
    const Cas cas[] = {
        {"below the first knot", {0.01, 0.01, 0.01}, {0.005, 0.005, 0.005}},
        {"between knots", {0.3, 0.3, 0.3}, {0.15, 0.15, 0.15}},
        {"above the last knot", {2, 2, 2}, {haut, haut, haut}},
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"negative luminance", {-1, -1, -1}, {0, 0, 0}},
        {"negative channel counts as 0", {0.6, -0.5, 0}, {0.3, 0, 0}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const Rvb r = appliquerTonModele(ton, c.entree);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.attendu[i], 1e-12);
    }
    // Chroma factors: 0 turns a colour to its grey, 2 doubles its departure from grey.
    const Rvb couleur{0.4, 0.2, 0.1};
    const double L = 0.2627 * 0.4 + 0.678 * 0.2 + 0.0593 * 0.1, t = L / 2;
    ton.chroma.fill(0.0);
    Rvb r = appliquerTonModele(ton, couleur);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], t, 1e-12);
    ton.chroma.fill(2.0);
    r = appliquerTonModele(ton, couleur);
    // Results are not clamped at 0: t is about 0.1233 and blue scales to 0.05, so doubling its
    // departure gives about -0.023.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], t + 2 * (t * couleur[i] / L - t), 1e-12);
    // Factor interpolated at 7·t: t = 0.5/7 sits halfway between factors 0 and 1.
    ton.chroma = {0, 1, 1, 1, 1, 1, 1, 1};
    const double b = (1.0 / 7) / (2 * 0.2627 + 0.678 + 0.0593);  // (2b, b, b) has luminance 1/7
    const Rvb c{2 * b, b, b};
    const double tc = 0.5 / 7;
    r = appliquerTonModele(ton, c);
    // c[i] * 7 is c[i] / L, as L = 1/7. For red, 0.1131 lies 0.0417 above the grey 0.0714, and
    // half of that gives about 0.0923.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], tc + (tc * c[i] * 7 - tc) * 0.5, 1e-12);
}

}  // namespace
}  // namespace vantorel::engine::ops

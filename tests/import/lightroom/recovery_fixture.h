#pragma once
// Material of the recovery-set tests: develop states written in code, real
// Hald PNGs of the test material under a temporary film-simulation root,
// depth maps made in code, and small file helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "engine/compute/engine_options.h"
#include "engine/looks/look_store.h"
#include "tests/engine/looks/look_test_support.h"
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

// A catalogue of photos written in code, one original file per photo in
// "photos/", each photo's develop settings as given (and a history step with
// the same settings when history is true).
struct CatalogueTest {
    fs::path chemin;
    std::unique_ptr<Catalog> cat;
    std::vector<int64_t> photos;

    CatalogueTest(const fs::path& dossier, const std::vector<json>& reglages, bool history = false,
                  const std::string& nom = "Atelier.vtcat")
        : chemin(dossier / nom) {
        std::string erreur;
        fs::create_directories(dossier);
        cat = Catalog::open(chemin.string(), &erreur);
        if (!cat) throw std::runtime_error(erreur);
        for (std::size_t i = 0; i < reglages.size(); ++i) {
            const fs::path original = dossier / "photos" / ("p" + std::to_string(i) + ".jpg");
            ecrire(original, "original " + std::to_string(i));
            PhotoRecord r;
            r.file_path = original.string();
            r.file_name = original.filename().string();
            r.ext = "jpg";
            const auto id = cat->addPhoto(r, &erreur);
            if (!id) throw std::runtime_error(erreur);
            photos.push_back(*id);
            cat->setDevelopParams(*id, reglages[i].dump());
            if (history) cat->appendDevelopHistory(*id, reglages[i].dump(), "Réglage");
        }
    }
    std::vector<Catalog::DevelopState> etats() {
        std::string erreur;
        auto s = cat->developStatesForImport(&erreur);
        if (!erreur.empty()) throw std::runtime_error(erreur);
        return s;
    }
};

// The develop states of a catalogue file opened read-only.
inline std::vector<Catalog::DevelopState> etatsDe(const fs::path& fichier) {
    std::string erreur;
    auto c = Catalog::openReadOnly(fichier.string(), &erreur);
    if (!c) throw std::runtime_error(erreur);
    auto s = c->developStatesForImport(&erreur);
    if (!erreur.empty()) throw std::runtime_error(erreur);
    return s;
}

// SHA-256 of a file as the sha256sum tool prints it.
inline std::string sha256sum(const fs::path& p) {
    const std::string commande = "sha256sum '" + p.string() + "'";
    FILE* f = ::popen(commande.c_str(), "r");
    if (!f) return {};
    char buf[65] = {};
    const std::size_t n = std::fread(buf, 1, 64, f);
    ::pclose(f);
    return std::string(buf, n);
}

inline mode_t modeDe(const fs::path& p) {
    struct ::stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// The process's look store moved into a test folder for the object's life.
class MagasinParDefaut {
public:
    explicit MagasinParDefaut(const fs::path& racine) : portee_(options(racine)) {}

private:
    static engine::EngineOptions options(const fs::path& racine) {
        engine::EngineOptions o = engine::engineOptions();
        o.lookStoreRoot = racine.string();
        return o;
    }
    engine::ScopedEngineOptions portee_;
};

// TMPDIR moved into a test folder for the object's life.
class TemporaireDedie {
public:
    explicit TemporaireDedie(const fs::path& dossier) {
        if (const char* t = std::getenv("TMPDIR")) avant_ = t;
        fs::create_directories(dossier);
        ::setenv("TMPDIR", dossier.c_str(), 1);
    }
    ~TemporaireDedie() {
        if (avant_.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", avant_.c_str(), 1);
    }

private:
    std::string avant_;
};

inline std::vector<std::string> contenu(const fs::path& dossier) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dossier))
        out.push_back(fs::relative(e.path(), dossier).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vantorel::lrcat::testrec

/*
 * Builds throwaway folders and recovery sets on disk so that resource tests have real files to
 * read. A test takes a TempDir, creates a RecoverySet beneath its path, and adds resources, looks
 * and uses. Files reach the disk as they are added, while the list describing them grows in memory
 * as JSON. seal() comes last: it writes that list and then a marker holding its digest. File names
 * and keys are derived from the SHA-256 of the content.
 */
#pragma once
// Temporary folders and recovery sets built in code for the resources tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog/resources/resource_files.h"
#include "tests/support/octets_fichier.h"

namespace vantorel::testres {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A fresh folder per test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable
        // string and not a temporary path.
        std::string pattern = (fs::temp_directory_path() / "arl-res-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        // Resolves symbolic links in the temporary root, so that path() compares equal to paths
        // which have been resolved themselves.
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        // Gives the owner's rights back on the top folder, in case a test took them away; without
        // them remove_all could not empty it. The error_code overloads keep filesystem errors from
        // being thrown out of the destructor.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete it
    // under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Creates missing parents and replaces an existing file. ASSERT_TRUE needs a void function and
// returns from this one only, so the caller carries on after a failure.
inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

inline std::string readFile(const fs::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

// A recovery set "<parent>/Bibliotheque.ar-recovery" written the way the
// Lightroom import's restoration writes it; tests then damage it.
class RecoverySet {
public:
    explicit RecoverySet(const fs::path& parent) : dir(parent / "Bibliotheque.ar-recovery") {
        fs::create_directories(dir / "external-resources");
        fs::create_directories(dir / "look-resources");
        writeFile(dir / "catalogue.vtcat", "SQLite format 3");
        binding = {{"archiveDatabaseSha256", std::string(64, 'a')},
                   {"archiveManifestSha256", std::string(64, 'b')},
                   {"archiveProof", {{"format", "ardelune-look-recovery-v3"}, {"resources", json::array()}}},
                   {"complete", true},
                   {"databaseLogicalSha256", std::string(64, 'c')},
                   {"externalResources", json::array()},
                   {"format", "ardelune-resource-context-v1"},
                   {"initialCatalogueSha256", std::string(64, 'd')},
                   {"occurrences", json::array()},
                   {"sourceOriginalRoot", ""}};
    }

    // Writes the PNG into external-resources and lists it; returns its key.
    std::string addResource(const std::string& type, const std::string& bytes) {
        const std::string digest = resources::sha256(bytes);
        // For type "clut" the file is "external-resources/clut-<digest>.png" and the key
        // "clut:<digest>". The same bytes added twice rewrite one file but list two entries.
        const std::string file = "external-resources/" + type + "-" + digest + ".png";
        writeFile(dir / file, bytes);
        const std::string key = type + ":" + digest;
        binding["externalResources"].push_back({{"key", key},
                                                {"type", type},
                                                {"sha256", digest},
                                                {"file", file},
                                                {"bytes", bytes.size()},
                                                {"format", type == "clut" ? "hald-png-rgb888-v1" : "depth-png-gray-v1"}});
        return key;
    }

    // The key is not checked against the listed resources, so a test can record a use of something
    // absent.
    void addClutUse(const std::string& key, const std::string& value) {
        binding["occurrences"].push_back({{"key", key}, {"pointer", "/filmSim/clut"}, {"value", value}});
    }

    void addDepthUse(const std::string& key, const std::string& value, int64_t photoId,
                     const std::string& ownerSha, const std::string& pointer = "/flouObjectif/carte") {
        binding["occurrences"].push_back({{"key", key},
                                          {"pointer", pointer},
                                          {"value", value},
                                          {"owner", {{"photoId", photoId}, {"sha256", ownerSha}}}});
    }

    // Stores a look file under its digest and proves it; returns its id.
    std::string addLook(const std::string& content) {
        const std::string digest = resources::sha256(content);
        writeFile(dir / "look-resources" / (digest + ".json"), content);
        const std::string id = "look-sha256:" + digest;
        binding["archiveProof"]["resources"].push_back({{"id", id}, {"sha256", digest}});
        return id;
    }

    // Binding file with 2-space indentation and no final newline, then the
    // marker sealing its digest.
    void seal() {
        // The same string is written and digested, so the marker matches the file byte for byte.
        // Anything added to binding afterwards stays in memory until seal() runs again.
        const std::string text = binding.dump(2);
        writeFile(dir / "ressources-liaison.json", text);
        const json marker = {{"format", "ardelune-resource-context-complete-v1"},
                             {"initialCatalogueSha256", std::string(64, 'd')},
                             {"manifestSha256", resources::sha256(text)}};
        writeFile(dir / "COMPLETE", marker.dump());
    }

    fs::path dir;
    json binding;
};

}  // namespace vantorel::testres

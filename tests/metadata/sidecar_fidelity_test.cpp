// A merge-write of every test sidecar, checked with exiftool as an
// independent reader: nothing outside the owned properties changes.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::readBytes;
using testmeta::TempDir;
namespace fs = std::filesystem;

bool haveExiftool() { return std::system("exiftool -ver > /dev/null 2>&1") == 0; }

// Every tag exiftool reads from each file, by group and name, as JSON text,
// by the file's path: one run of exiftool for them all (its start takes most
// of a sidecar's read).
std::map<std::string, std::map<std::string, std::string>> exiftoolTags(const std::vector<std::string>& paths) {
    std::map<std::string, std::map<std::string, std::string>> byPath;
    if (paths.empty()) return byPath;
    std::string command = "exiftool -j -a -G1 -struct -n";
    for (const std::string& path : paths) command += " '" + path + "'";
    command += " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return byPath;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
    const auto json = nlohmann::json::parse(out, nullptr, false);
    if (!json.is_array()) return byPath;
    for (const auto& file : json) {
        if (!file.is_object() || !file.contains("SourceFile")) continue;
        std::map<std::string, std::string>& tags = byPath[file["SourceFile"].get<std::string>()];
        for (const auto& [key, value] : file.items()) {
            // The file itself and exiftool's own notes are not metadata.
            if (key == "SourceFile" || key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0 ||
                key.rfind("ExifTool:", 0) == 0)
                continue;
            tags[key] = value.dump();
        }
    }
    return byPath;
}

// The namespace URIs a file declares.
std::set<std::string> declaredNamespaces(const std::string& bytes) {
    std::set<std::string> uris;
    for (std::size_t at = bytes.find("xmlns:"); at != std::string::npos; at = bytes.find("xmlns:", at + 6)) {
        const std::size_t q = bytes.find_first_of("\"'", at);
        if (q == std::string::npos) break;
        const std::size_t end = bytes.find(bytes[q], q + 1);
        if (end == std::string::npos) break;
        uris.insert(bytes.substr(q + 1, end - q - 1));
    }
    return uris;
}

TEST(SidecarFidelity, MergeWriteChangesNothingElseThatExiftoolReads) {
    if (!haveExiftool()) GTEST_SKIP() << "exiftool missing (libimage-exiftool-perl)";
    const fs::path folder = testmeta::testdata("sidecars");
    if (!fs::is_directory(folder)) GTEST_SKIP() << "test material absent: " << folder;

    XmpData written;
    written.rating = 4;
    written.label = "Purple";
    written.keywords = {"k1", "k2"};
    written.hierarchicalKeywords = {"a|b"};
    written.title = "T";
    written.description = "D";
    written.creator = "C";
    written.rights = "R";
    // What the merge owns, as exiftool names it (x-default items only for
    // the language alternatives), and what it must then read.
    const std::map<std::string, std::string> owned = {
        {"XMP-xmp:Rating", "4"},           {"XMP-xmp:Label", "\"Purple\""},
        {"XMP-dc:Subject", "[\"k1\",\"k2\"]"}, {"XMP-lr:HierarchicalSubject", "[\"a|b\"]"},
        {"XMP-dc:Title", "\"T\""},          {"XMP-dc:Description", "\"D\""},
        {"XMP-dc:Creator", "[\"C\"]"},      {"XMP-dc:Rights", "\"R\""},
    };

    TempDir dir;
    struct Sidecar {
        std::string name, path, before;
    };
    std::vector<Sidecar> sidecars;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xmp") continue;
        const std::string name = entry.path().filename().string();
        const std::string path = testmeta::copyOf(dir, "sidecars/" + name);
        sidecars.push_back({name, path, readBytes(path)});
    }
    std::vector<std::string> paths;
    for (const Sidecar& c : sidecars) paths.push_back(c.path);
    const auto tagsBeforeOf = exiftoolTags(paths);
    int checked = 0;
    std::vector<const Sidecar*> writtenSidecars;
    for (const Sidecar& c : sidecars) {
        SCOPED_TRACE(c.name);
        const auto found = tagsBeforeOf.find(c.path);
        ASSERT_TRUE(found != tagsBeforeOf.end() && !found->second.empty());
        std::string error;
        const bool ok = metadataBackend()->writeSidecar(c.path, written, &error);
        if (c.name == "exiftool_XMP2.xmp" || c.name == "exiftool_XMP6.xmp") {
            // Refused by the parser: left byte for byte.
            EXPECT_FALSE(ok);
            EXPECT_EQ(readBytes(c.path), c.before);
            ++checked;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        writtenSidecars.push_back(&c);
    }
    paths.clear();
    for (const Sidecar* c : writtenSidecars) paths.push_back(c->path);
    auto tagsAfterOf = exiftoolTags(paths);
    for (const Sidecar* c : writtenSidecars) {
        SCOPED_TRACE(c->name);
        const auto& tagsBefore = tagsBeforeOf.at(c->path);
        ASSERT_TRUE(tagsAfterOf.count(c->path));
        auto& tagsAfter = tagsAfterOf[c->path];
        for (const auto& [tag, value] : owned) {
            EXPECT_EQ(tagsAfter[tag], value) << tag;
            tagsAfter.erase(tag);
        }
        auto rest = tagsBefore;
        for (const auto& [tag, value] : owned) rest.erase(tag);
        // What libexiv2 itself changes: it names itself as the toolkit, and
        // like the XMP toolkit turns a non-empty rdf:about into the instance ID.
        rest.erase("XMP-x:XMPToolkit");
        tagsAfter.erase("XMP-x:XMPToolkit");
        if (rest.count("XMP-rdf:About") && !rest.count("XMP-xmpMM:InstanceID")) {
            EXPECT_EQ(tagsAfter["XMP-xmpMM:InstanceID"], rest["XMP-rdf:About"]);
            tagsAfter.erase("XMP-xmpMM:InstanceID");
            rest.erase("XMP-rdf:About");
        }
        EXPECT_EQ(tagsAfter, rest);
        // No namespace moved: every URI declared now was declared before,
        // or is one of the owned properties' own.
        const auto nsBefore = declaredNamespaces(c->before);
        for (const std::string& uri : declaredNamespaces(readBytes(c->path))) {
            const bool ownedNs = uri == "http://purl.org/dc/elements/1.1/" || uri == "http://ns.adobe.com/xap/1.0/" ||
                                 uri == "http://ns.adobe.com/lightroom/1.0/";
            EXPECT_TRUE(nsBefore.count(uri) || ownedNs) << uri;
        }
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace vantorel::metadata

#pragma once
// Reading, writing, digesting and decoding the resource files of a recovery
// set without trusting them. All functions keep no state and may run on any
// thread at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

struct evp_md_ctx_st;

#include "engine/model/clut3d.h"
#include "engine/model/depth_map.h"

namespace vantorel::resources {

// Result of a stable read: the content (empty from fingerprint) and the
// identity of the file as it was before the read.
struct StableFile {
    std::string bytes;
    std::string sha256;    // lower-case hex, 64 characters
    std::string identity;  // stableIdentity of the status taken before reading
    int64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};

// Fields of a PNG header as they stand in the file.
struct PngInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
};

// The message translated in the Qt context "CatalogResources" (UTF-8 in and
// out); the French source text when no translator is installed.
std::string diagnostic(const std::string& message);

// Lower-case hex SHA-256 of the bytes.
std::string sha256(const std::string& bytes);

// SHA-256 fed piece by piece, for content streamed from a file. Throws
// std::runtime_error "SHA-256 indisponible" when the library fails.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void update(const char* data, std::size_t n);
    // Lower-case hex, 64 characters; once, after the last update.
    std::string hex();

private:
    evp_md_ctx_st* ctx_;
};

// read() retried while a signal interrupts it.
ssize_t readRetrying(int fd, char* buf, std::size_t n);

// Fills buf with exactly n bytes from fd, then proves the end of the file:
// false on an error, a short file or a byte beyond n.
bool readExactlyToEnd(int fd, char* buf, std::size_t n);

// 64-bit FNV-1a of the bytes as 16 lower-case hex digits.
std::string fnv64(const std::string& bytes);

// "device:inode:size:mtime_s:mtime_ns:ctime_s:ctime_ns" of a file status.
std::string stableIdentity(const struct ::stat& st);

// Reads a regular file reached without a symbolic link as its last component,
// no larger than maxBytes, unchanged from before the first byte to after the
// last. Throws std::runtime_error with "Ressource absente ou lien refusé" or
// "Ressource irrégulière, trop grande ou modifiée pendant sa lecture".
StableFile readStable(const std::filesystem::path& path, uint64_t maxBytes);

// As readStable without a size bound, streaming the content into SHA-256
// without keeping it (bytes stays empty). Same messages.
StableFile fingerprint(const std::filesystem::path& path);

// True when p is not empty, relative, lexically normal and free of "." and
// ".." components.
bool isSafeRelativePath(const std::filesystem::path& p);

// Walks relative below root (root itself not examined); every component must
// exist and not be a symbolic link, else throws "Lien ou ressource restaurée absente".
void requireNoLinks(const std::filesystem::path& root, const std::filesystem::path& relative);

// readStable(root / relative) after isSafeRelativePath ("Chemin relatif de
// ressource invalide") and requireNoLinks.
StableFile readRelative(const std::filesystem::path& root, const std::filesystem::path& relative,
                        uint64_t maxBytes);

// Creates path exclusively (0600, no link followed, folder itself no link),
// writes the bytes and synchronises file and folder. False with a message
// when anything fails; a file created before the failure stays in place.
bool writeExclusive(const std::filesystem::path& path, const std::string& bytes, std::string* error);

// fsync of a folder opened without following a link.
bool syncDirectory(const std::filesystem::path& folder, std::string* error);

// Checks the chunk structure and CRCs of a PNG (IHDR first, sides 1..4096,
// no interlace, IDAT before a final empty IEND). info receives the header
// only on success. Message: "Structure ou CRC PNG invalide".
bool inspectPng(const std::string& bytes, PngInfo* info, std::string* error);

// Decodes an 8-bit grey or RGB Hald image of level 2..16 into a table of
// level^2 entries per axis, values byte / 255.
std::shared_ptr<const engine::Clut3D> decodeHald(const std::string& bytes, std::string* error);

// Decodes a grey 8/16-bit depth PNG into a map with its median and the FNV-1a
// fingerprint of the bytes. Null with a message for a refused PNG, null
// without one for an inconsistent map.
std::shared_ptr<const engine::ops::CarteFlou> decodeDepth(const std::string& bytes, std::string* error);

}  // namespace vantorel::resources

#pragma once
// Quick content fingerprint of an original file: "q1:" and the SHA-256 of
// the file size and at most 256 KiB of content (the whole file up to
// 256 KiB, else its first and last 128 KiB). Stateless; any thread.

#include <string>

namespace vantorel::catalog_empreinte {

// The fingerprint of the file at path (UTF-8), or an empty text when it
// cannot be opened or read.
std::string empreinteRapide(const std::string& path);

// As empreinteRapide, but an empty text without opening the file when its
// content is not all on the local disk (allocated blocks * 512 < size).
std::string empreinteRapideSiLocale(const std::string& path);

// True for "q1:" followed by exactly 64 lower-case hex digits.
bool estEmpreinteRapide(const std::string& text);

}  // namespace vantorel::catalog_empreinte

#pragma once
// Reading a whole file of outside input with a size bound: opened without
// blocking (a FIFO or a device fails at once), regular files only, never more
// than the bound plus one byte in memory, even for a file that grows while it
// is read. Any thread.

#include <cstddef>
#include <filesystem>
#include <string>

namespace vantorel::presets {

enum class BoundedRead { Ok, Unreadable, TooLarge };

BoundedRead readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

// Lightroom presets (".xmp") are read within the bound of XMP sidecars.
inline constexpr std::size_t kMaxLightroomPresetBytes = std::size_t(16) << 20;

// The text of a Lightroom preset file; false with the French reason
// ("<name> : fichier illisible", "<name> : plus de 16 Mio, non lu").
bool readLightroomPresetFile(const std::filesystem::path& path, std::string& text, std::string* error);

}  // namespace vantorel::presets

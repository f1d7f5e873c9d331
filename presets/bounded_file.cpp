/*
 * Runs the engine's bounded file read and translates its outcome into BoundedRead, then, for
 * Lightroom presets, into a French message that carries the file name without its folder.
 */
#include "presets/bounded_file.h"

#include "engine/model/file_access.h"

namespace vantorel::presets {

BoundedRead readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes) {
    switch (engine::lireFichierRegulier(path.string(), maxBytes, bytes)) {
    case engine::LectureFichier::ok: return BoundedRead::Ok;
    case engine::LectureFichier::tropGrand: return BoundedRead::TooLarge;
    case engine::LectureFichier::illisible: break;
    }
    // Reached for an unreadable file, and for a result the switch does not name.
    return BoundedRead::Unreadable;
}

bool readLightroomPresetFile(const std::filesystem::path& path, std::string& text, std::string* error) {
    switch (readBoundedFile(path, kMaxLightroomPresetBytes, text)) {
    case BoundedRead::Ok: return true;
    case BoundedRead::Unreadable:
        if (error) *error = path.filename().string() + " : fichier illisible";
        return false;
    case BoundedRead::TooLarge:
        // The figure repeats kMaxLightroomPresetBytes (16 << 20 bytes); change both together.
        if (error) *error = path.filename().string() + " : plus de 16 Mio, non lu";
        return false;
    }
    return false;
}

}  // namespace vantorel::presets

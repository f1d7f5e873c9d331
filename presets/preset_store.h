#pragma once
// The folder of develop presets: one JSON file per preset, in the root folder
// or in one folder per group. The store holds only its root; every call goes
// to the disk and throws nothing for a bad file; a preset file already read
// and unchanged since (same inode, size and times) is taken from a
// process-wide cache instead of being parsed again. Any thread.
//
// File: UTF-8 JSON object {"group", "name", "params", "report"}, two-space
// indentation, keys in byte order, non-ASCII written as is, one final line
// feed; "params" is the develop JSON of the settings, "report" holds the
// arrays "approximated", "ignored" and "mapped". Writes go through a unique
// temporary file of the same folder (hidden, ending in ".tmp"), synced,
// renamed into place, then the folder is synced: a reader or a crash sees the
// former file or the new one, never a mixture.

#include <filesystem>
#include <string>
#include <vector>

#include "presets/lightroom_preset.h"

namespace vantorel::presets {

class PresetStore {
public:
    // Touches nothing on disk.
    explicit PresetStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Every "*.json" regular file under the root (directory links are not
    // followed), completed (legacy look renamed, black-and-white completions)
    // and sorted by group then name, byte order. *error (when given) is
    // cleared, then receives one message per file or folder that could not
    // be read, joined by " ; ". A missing root gives nothing and no message.
    // Writes nothing.
    std::vector<LightroomPreset> loadAll(std::string* error = nullptr) const;

    // Writes the preset to "<root>/<group>/<name>.json" (names through
    // sanitizeFileName, then cut to at most 200 bytes at a character
    // boundary, the full name and group staying inside the file; no group
    // folder for an empty group). A failed save leaves no file and no folder
    // it created. A file there that
    // holds another preset (another name or group) is kept: the preset then
    // goes to "<name> (2).json", "<name> (3).json"... the first free one or
    // the one already holding it. Invalid UTF-8 in the name, group or report
    // is written as U+FFFD. False with the French message on failure.
    bool save(const LightroomPreset& preset, std::string* error = nullptr) const;

    // Rewrites, in place, the first file under the root whose stored name and
    // group equal the preset's; without one, save.
    bool update(const LightroomPreset& preset, std::string* error = nullptr) const;

    // Completes known black-and-white presets (group "Noir et blanc", and a
    // few named legacy presets); true when something changed. Null: false.
    static bool completerNoirEtBlanc(LightroomPreset* preset);

    // True when the preset would change nothing but a look that could not be
    // applied: nothing mapped, only "Look/Name (... non appliqué ...)"
    // approximations, no look id, and no black-and-white completion.
    static bool sansEffet(const LightroomPreset& preset);

    // Display name of a legacy preset name, else the name itself.
    static std::string canonicalName(const std::string& name);

    // A file-name component: "\\", "/", bytes below 0x20 and 0x7F become "_";
    // empty gives "preset"; a leading "." becomes "_". Other bytes are kept.
    static std::string sanitizeFileName(const std::string& name);

private:
    std::filesystem::path root_;
};

}  // namespace vantorel::presets

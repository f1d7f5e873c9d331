#pragma once
// A Lightroom Classic catalogue (.lrcat, an SQLite file) read without ever
// touching the user's file: a private copy is opened read-only and read in
// one pass per table. A reader belongs to the thread that uses it; several
// readers, each on its own copy, may live at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/lightroom/column_text.h"

struct sqlite3;

namespace vantorel::lrcat {

// One row of Adobe_images, with its file, IPTC texts, keywords and stack.
struct LrPhoto {
    std::int64_t id = 0;
    std::int64_t masterId = 0;  // 0 for a master; a virtual copy holds its master's id
    std::string copyName;       // virtual-copy name, empty when none
    // Root folder + folder path + base name + "." + extension, concatenated
    // as stored (no separator added; no "." without an extension).
    std::string path;
    std::string fileName;   // base name + "." + extension, extension in its stored case
    std::string extension;  // lower case (ASCII), without the dot
    std::int32_t rating = 0;  // 0..5, rounded half up
    std::int32_t pick = 0;    // 1 picked, -1 rejected, 0 none
    std::string colorLabel;         // "red", "yellow", "green", "blue", "purple" or empty
    std::string unknownColorLabel;  // the stored label when it was not recognised
    std::string captureTime;        // as stored
    std::int32_t fileWidth = 0;
    std::int32_t fileHeight = 0;
    std::int32_t orientation = 1;  // EXIF 1..8
    std::string title;
    std::string caption;
    std::string copyright;
    std::string creator;
    std::vector<std::int64_t> keywordIds;  // in row order
    std::int64_t stackId = 0;              // 0 outside a stack
    std::int32_t stackPosition = 0;
};

// A photo row left out, with why.
struct LrSkippedImage {
    std::int64_t id = 0;
    std::int64_t masterId = 0;
    std::string label;   // file name, or "image <id>", then " (<copy name>)" for a named copy
    std::string reason;  // "fichier absent du catalogue Lightroom", "dossier absent...", "chemin vide"...
};

struct LrKeyword {
    std::int64_t id = 0;
    std::int64_t parentId = 0;  // 0 at the top
    std::string name;
};

struct LrCollection {
    std::int64_t id = 0;
    std::int64_t parentId = 0;  // 0 at the top
    std::string name;
    std::int32_t kind = 1;  // 0 collection set (group), 1 collection, 2 smart collection
    bool systemOnly = false;
    std::vector<std::int64_t> imageIds;  // in collection order
    std::string smartRules;              // Lua text of a smart collection's rules
};

// One snapshot or history step.
struct LrDevelopStep {
    std::int64_t imageId = 0;
    std::string name;      // its first 200 characters
    std::string text;      // Lua table of develop settings; empty in an index
    std::int64_t row = 0;  // its row in its table, for readText
};

// The tables of develop texts.
enum class LrTableTexte { reglages, instantanes, historique };

class LrRequete;

struct LrCounts {
    std::int64_t masters = 0;
    std::int64_t virtualCopies = 0;
    std::int64_t collections = 0;  // plain collections that are not the system's own
    std::int64_t collectionSets = 0;
    std::int64_t smartCollections = 0;
    std::int64_t keywords = 0;
    std::int64_t stacks = 0;
};

class LrcatReader {
public:
    // Copies the catalogue, and a "-wal" beside it that holds rows, into a
    // private folder made under $TMPDIR (else /tmp) with mode 0700, the files
    // created exclusively with mode 0600, then opens the copy read-only
    // (immutable when there is no "-wal"). The folder goes with the reader;
    // folders that readers of this user left behind when their process died
    // are removed first (a lock file inside tells them from the live ones).
    // Null on failure with, when error is not null, "Catalogue Lightroom
    // introuvable : " + path, "Impossible de copier le catalogue Lightroom
    // pour une lecture sans risque : " + the system message, or a message of
    // open.
    static std::unique_ptr<LrcatReader> openImmutableCopy(const std::string& path, std::string* error = nullptr);
    // Opens an SQLite file read-only and immutable, in place (tests, copies
    // already made). Null on failure with "Impossible d'ouvrir le catalogue
    // Lightroom (fichier illisible ou introuvable) : " + SQLite's message, or
    // "Ce fichier n'est pas un catalogue Lightroom Classic (.lrcat) reconnu :
    // table « Adobe_images » absente.".
    static std::unique_ptr<LrcatReader> open(const std::string& path, std::string* error = nullptr);

    // Takes over the connection and the copy it deletes (empty: none).
    LrcatReader(sqlite3* db, std::string tempCopyPath);
    ~LrcatReader();
    LrcatReader(const LrcatReader&) = delete;
    LrcatReader& operator=(const LrcatReader&) = delete;

    // Adobe_DBVersion and Adobe_CrsVersion of Adobe_variablesTable into the
    // two strings (left empty without the table); SQLite's result code.
    int readVersions();

    // Masters first, then virtual copies, each in id order. Rows that cannot
    // be located are left out and, when skipped is not null, listed there.
    // Empty with SQLite's message in *error when the main statement fails.
    std::vector<LrPhoto> readPhotos(std::string* error = nullptr, std::vector<LrSkippedImage>* skipped = nullptr) const;
    // Named keywords in id order.
    std::vector<LrKeyword> readKeywords(std::string* error = nullptr) const;
    // Collections in id order, with their photos and smart rules.
    std::vector<LrCollection> readCollections(std::string* error = nullptr) const;
    // A count whose statement fails is 0.
    LrCounts counts() const;
    // The rows that may hold each photo's current settings text, the latest
    // (highest id_local) first, rows without text left out. No text is read:
    // readText reads them one at a time.
    std::map<std::int64_t, std::vector<std::int64_t>> indexDevelopSettings(std::string* error = nullptr) const;
    // Snapshots in id order, without their texts; *recognised false when the
    // table or one of its columns image, name and text is missing.
    std::vector<LrDevelopStep> indexSnapshots(bool* recognised = nullptr) const;
    // History steps grouped by image, each image's by dateCreated (when the
    // table has it), then id; without their texts.
    std::vector<LrDevelopStep> indexHistory(bool* recognised = nullptr) const;
    // The text of one row of a table of develop texts, of at most max bytes
    // once decoded; a longer one is refused before it is inflated or copied.
    // *text is empty unless the state is ok; *longueur (when not null)
    // receives the stored or declared length. A missing row reads as vide.
    EtatTexteColonne readText(LrTableTexte table, std::int64_t row, std::string* text,
                              std::size_t* longueur = nullptr, std::size_t max = kTexteColonneMax) const;

    // The indexes with their texts, all held at once (small catalogues,
    // tools): the current settings text of each photo (the latest row whose
    // text reads wins), snapshots and history steps whose texts read.
    std::map<std::int64_t, std::string> readDevelopSettings(std::string* error = nullptr) const;
    std::vector<LrDevelopStep> readSnapshots(bool* recognised = nullptr) const;
    std::vector<LrDevelopStep> readHistory(bool* recognised = nullptr) const;

    sqlite3* db = nullptr;
    std::string tempCopyPath;  // the private copy deleted with the reader; empty when none
    std::string dbVersion;     // Adobe_DBVersion, empty when absent
    std::string crsVersion;    // Adobe_CrsVersion, empty when absent

private:
    std::string tempFolder_;  // the private folder holding the copy, removed with it
    int verrou_ = -1;         // its lock file, held while the reader lives
    // readText's statements, one per table, prepared on first use.
    mutable std::array<std::unique_ptr<LrRequete>, 3> lecturesTexte_;
};

// Lightroom's colour label words (English and French, any ASCII case) as
// "red", "yellow", "green", "blue" or "purple". An empty label gives an empty
// one and counts as recognised; any other text gives an empty label with
// *recognised false.
std::string mapColorLabel(const std::string& label, bool* recognised = nullptr);

// Lightroom's orientation codes ("AB", "BC"...) as EXIF orientations; any
// other code, the empty one included, gives 1.
int mapOrientation(const std::string& code);

}  // namespace vantorel::lrcat

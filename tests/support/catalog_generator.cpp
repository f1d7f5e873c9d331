/*
 * Builds the catalogue files, photo records and damaged files that tests run against, filled with
 * invented but repeatable content. Random values come from generators seeded by the caller, so
 * equal arguments give equal content. A file is first given its schema, either by opening it
 * through Catalog or by replaying the migrations up to a chosen version, and is then filled
 * through a plain SQLite connection. Bulk generation runs in one transaction, and its later stages
 * count on the row ids handed out by the earlier ones. The byte-level helpers at the end then
 * zero, cut or replace parts of files on disk.
 */
#include "tests/support/catalog_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "catalog/catalog.h"
#include "catalog/catalog_schema.h"
#include "tests/support/dossier_rapide.h"

namespace vantorel::testsupport {

namespace {

// Returns false in every case, so a failing function can store its message and leave in one
// statement. A null `error` drops the message.
bool genFail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The pointers refer to string literals, which live as long as the program; the SQLITE_STATIC
// bindings in generateCatalog rely on that. `lens` may be empty, as for a fixed-lens camera.
struct Body {
    const char* make;
    const char* model;
    const char* lens;
    const char* ext;
};

// Order and length both matter. generateCatalog draws from the first `cameras` entries, and
// syntheticPhotoRecords takes its index modulo the whole length, so inserting an entry changes
// which camera existing seeds and indexes give.
constexpr std::array<Body, 20> kBodies{{
    {"Canon", "Canon EOS R5", "RF24-70mm F2.8 L IS USM", "CR3"},
    {"Canon", "Canon EOS R6", "RF35mm F1.8 MACRO IS STM", "CR3"},
    {"Canon", "Canon EOS 5D Mark IV", "EF70-200mm f/2.8L IS III USM", "CR2"},
    {"NIKON CORPORATION", "NIKON Z 8", "NIKKOR Z 24-120mm f/4 S", "NEF"},
    {"NIKON CORPORATION", "NIKON Z 6_2", "NIKKOR Z 50mm f/1.8 S", "NEF"},
    {"NIKON CORPORATION", "NIKON D850", "AF-S NIKKOR 24-70mm f/2.8E ED VR", "NEF"},
    {"SONY", "ILCE-7RM5", "FE 24-70mm F2.8 GM II", "ARW"},
    {"SONY", "ILCE-7M4", "FE 85mm F1.8", "ARW"},
    {"SONY", "ILCE-6700", "E 16-55mm F2.8 G", "ARW"},
    {"FUJIFILM", "X-T5", "XF16-55mmF2.8 R LM WR", "RAF"},
    {"FUJIFILM", "X100V", "", "RAF"},
    {"FUJIFILM", "GFX100S", "GF45mmF2.8 R WR", "RAF"},
    {"OLYMPUS CORPORATION", "E-M1MarkIII", "M.12-40mm F2.8 PRO", "ORF"},
    {"Panasonic", "DC-S5M2", "LUMIX S 24-105/F4", "RW2"},
    {"LEICA CAMERA AG", "LEICA Q2", "SUMMILUX 1:1.7/28 ASPH.", "DNG"},
    {"Apple", "iPhone 15 Pro", "iPhone 15 Pro back triple camera 6.86mm f/1.78", "DNG"},
    {"PENTAX", "PENTAX K-3 Mark III", "HD PENTAX-DA 16-85mm F3.5-5.6", "PEF"},
    {"Hasselblad", "X2D 100C", "XCD 55V", "3FR"},
    {"Canon", "Canon EOS R7", "RF-S18-150mm F3.5-6.3 IS STM", "CR3"},
    {"NIKON CORPORATION", "NIKON Z f", "NIKKOR Z 40mm f/2 SE", "NEF"},
}};

// photos.ext is stored in lower case; camera file names keep their own case.
std::string genStoredExt(const char* ext) {
    std::string out = ext;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Exactly 64 characters, so that a random value masked with 63 is a valid index.
constexpr const char* kGenB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The text of printf's "%.4g" in the C locale, without printf's cost
// (most of a large catalogue's generation time).
void genAppendNumber(std::string* out, double value) {
    char buf[32];
    // Four significant digits: 123.456 becomes "123.5". The text is far shorter than the buffer,
    // so the result's error code is not looked at.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 4);
    out->append(buf, r.ptr);
}

}  // namespace

TempDir::TempDir() {
    // Catalogue tests commit often; a memory file system spares them the fsyncs.
    std::string pattern = (dossierTemporaireRapide() / "arl-catalog-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer;
    // `pattern` holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

RawDb::RawDb(const std::string& path, int flags) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed. Setting
    // it to null then marks the connection as not open.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Closing rolls back a transaction still open, which is how the generators below drop their work
// on an early return. sqlite3_close refuses while a statement is unfinalized, so statements
// prepared on this handle must be finalized first.
RawDb::~RawDb() { sqlite3_close(db_); }

bool RawDb::exec(const std::string& sql, std::string* error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
    // The text is copied into `error` before sqlite3_free releases it. SQLite may leave `msg`
    // null, in which case the connection's own message is used.
    if (rc != SQLITE_OK && error) *error = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

// Reads the first column of the first row. A failed query, an empty result and a NULL all give 0,
// the same as a stored 0.
std::int64_t RawDb::integer(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return value;
}

// Like integer(), with an empty string for a failed query, no row or NULL.
std::string RawDb::text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) {
            // The length is asked after the text, so it counts the UTF-8 bytes just produced;
            // using it keeps embedded zero bytes. The copy is made before finalize, which
            // invalidates the pointer.
            value.assign(t, std::size_t(sqlite3_column_bytes(st, 0)));
        }
    }
    sqlite3_finalize(st);
    return value;
}

// Derives the name and extension columns from the path: "/a/IMG_1.CR3" gives "IMG_1.CR3" and
// "cr3". Returns the new row id, or -1 when the insert could not be prepared or carried out.
std::int64_t RawDb::insertPhoto(const std::string& filePath, const std::string& developParams) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO photos(file_path, file_name, ext, develop_params) VALUES(?1,?2,?3,?4);",
                           -1, &st, nullptr) != SQLITE_OK) {
        return -1;
    }
    const std::filesystem::path p(filePath);
    const std::string name = p.filename().string();
    std::string ext = p.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ext = genStoredExt(ext.c_str());
    sqlite3_bind_text(st, 1, filePath.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, ext.c_str(), -1, SQLITE_TRANSIENT);
    // Bound with its explicit length, unlike the columns above, so a develop text containing zero
    // bytes is stored whole.
    sqlite3_bind_text(st, 4, developParams.data(), int(developParams.size()), SQLITE_TRANSIENT);
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done ? sqlite3_last_insert_rowid(db_) : -1;
}

// `bytes` is the number of characters returned, not of decoded bytes, and no "=" padding is added.
std::string syntheticBase64(std::size_t bytes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string out(bytes, 'A');
    for (char& c : out) c = kGenB64[rng() & 63u];
    return out;
}

// Writes JSON by hand, aiming at `approxBytes`. The fixed fields are always written, so a very
// small request is exceeded. The order of the draws is part of the result: adding or moving one
// changes the text of every seed.
std::string syntheticDevelopText(std::uint32_t seed, std::size_t approxBytes, bool withMasks) {
    std::mt19937 rng(seed);
    // Steps of 0.0001 from -1 to 1, both included: a remainder of 0 gives -1, 20000 gives 1.
    auto unit = [&] { return double(rng() % 20001) / 10000.0 - 1.0; };
    std::string out = "{\"curves\":{\"master\":[";
    // Curve points carry most of an ordinary develop text's bytes.
    const std::size_t curveBudget = withMasks ? approxBytes / 20 : approxBytes * 3 / 4;
    // The abscissa wraps to stay within 0..255: point 36 is at 252, point 37 at 259 % 256 = 3.
    // With masks the curve gets only a twentieth of the size, leaving the bulk to the brush
    // points.
    for (int i = 0; out.size() < curveBudget; ++i) {
        if (i) out += ',';
        out += '[';
        genAppendNumber(&out, (i * 7) % 256);
        out += ',';
        genAppendNumber(&out, std::clamp((i * 7) % 256 + 20 * unit(), 0.0, 255.0));
        out += ']';
    }
    out += "]}";
    if (withMasks) {
        out += ",\"masques\":[";
        // The 300 bytes held back leave room for closing the mask and for the settings that
        // follow. A request of 300 bytes or less therefore gets an empty mask list.
        for (int m = 0; out.size() + 300 < approxBytes; ++m) {
            if (m) out += ',';
            out += "{\"composants\":[{\"pinceau\":{\"traits\":[{\"points\":[";
            // A mask takes at most 400 points, so a larger size yields more masks rather than one
            // endless stroke. The size is tested again here because one mask may use up what
            // remains.
            for (int p = 0; p < 400 && out.size() + 300 < approxBytes; ++p) {
                if (p) out += ',';
                out += '[';
                genAppendNumber(&out, 0.5 + 0.5 * unit());
                out += ',';
                genAppendNumber(&out, 0.5 + 0.5 * unit());
                out += ",1]";
            }
            out += "],\"taille\":";
            genAppendNumber(&out, 0.02 + 0.01 * unit());
            out += "}]}}],\"exposure\":";
            genAppendNumber(&out, unit());
            out += '}';
        }
        out += ']';
    }
    out += ",\"presence\":{\"clarity\":";
    genAppendNumber(&out, 30 * unit());
    out += ",\"vibrance\":";
    genAppendNumber(&out, 30 * unit());
    out += "},\"tone\":{\"contrast\":";
    genAppendNumber(&out, 40 * unit());
    out += ",\"exposure\":";
    genAppendNumber(&out, unit());
    out += ",\"highlights\":";
    genAppendNumber(&out, 60 * unit());
    out += ",\"shadows\":";
    genAppendNumber(&out, 60 * unit());
    out += "},\"v\":1,\"wb\":{\"temperature\":";
    genAppendNumber(&out, 10 * unit());
    out += ",\"tint\":";
    genAppendNumber(&out, 5 * unit());
    out += "}";
    // Pad the rest with an HSL table so that sizes land near the request.
    if (out.size() + 40 < approxBytes) {
        out += ",\"hsl\":[";
        for (int i = 0; out.size() + 12 < approxBytes; ++i) {
            if (i) out += ',';
            genAppendNumber(&out, 20 * unit());
        }
        out += ']';
    }
    out += '}';
    return out;
}

// Made at the first call and shared by the whole process, so a write to this file would be seen by
// every later caller. A failure is kept as well: the path then stays empty for all calls.
const std::string& emptyCurrentCatalog() {
    // Declared before the path so that the folder exists when the path is computed; it is removed
    // at program exit.
    static const TempDir dossier;
    static const std::string chemin = [] {
        const std::string p = dossier.file("vide.vtcat");
        std::string error;
        // The opened catalogue is a temporary, destroyed at the end of this condition, so it is
        // closed before the side files are looked for.
        if (!Catalog::open(p, &error)) return std::string();
        std::error_code ec;
        // A leftover side file could hold data not yet in the main file, and copying the main file
        // alone would lose it.
        for (const char* suffixe : {"-wal", "-shm", "-journal"})
            if (std::filesystem::exists(p + suffixe, ec)) return std::string();
        return p;
    }();
    return chemin;
}

// Replays the migrations one transaction at a time. On failure the versions already committed stay
// in the file, and the one under way is rolled back when `db` closes.
bool createCatalogAtVersion(const std::string& path, int version, std::string* error) {
    if (version < 0 || version > Catalog::kSchemaVersion) return genFail(error, "version hors limites");
    RawDb db(path);
    if (!db.ok()) return genFail(error, "ouverture impossible : " + path);
    if (!db.exec(schema::kCreateSchemaMigrations, error)) return false;
    for (const schema::Migration& m : schema::migrations()) {
        // Stopping here instead of skipping relies on the migrations being listed in ascending
        // version order.
        if (m.version > version) break;
        if (!db.exec("BEGIN;", error)) return false;
        // A RecordOnly step runs no SQL but still gets its row in schema_migrations below.
        if (m.step != schema::MigrationStep::RecordOnly && !db.exec(m.sql, error)) return false;
        // An empty file has no stored payload to move; only the hash column is code.
        if (m.step == schema::MigrationStep::UniqueHash &&
            !db.exec("ALTER TABLE photos ADD COLUMN unique_hash TEXT NOT NULL DEFAULT '';"
                     "CREATE INDEX idx_photos_hash ON photos(unique_hash) WHERE unique_hash <> '';",
                     error)) {
            return false;
        }
        // The version row is committed together with its schema change, so the file never records
        // a version it does not have.
        if (!db.exec("INSERT INTO schema_migrations(version) VALUES(" + std::to_string(m.version) + ");COMMIT;",
                     error)) {
            return false;
        }
    }
    return true;
}

// Paths, names, dates and cameras follow from the index, the other values from the seed. Index 250
// falls in folder 2, "/2015-03-03 Reportage 0002/", is named DSC_0000251.PEF and is dated
// 2015-03-03T12:10:10. Splitting a range over two calls keeps the names but not the random values,
// since each call restarts the generator.
std::vector<PhotoRecord> syntheticPhotoRecords(int count, int firstIndex, const std::string& root,
                                               std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<PhotoRecord> records;
    // A negative count would turn into a huge size_t and make reserve throw; it gives an empty
    // list instead.
    records.reserve(std::size_t(std::max(0, count)));
    for (int n = 0; n < count; ++n) {
        const int i = firstIndex + n;
        const int folder = i / 100;
        // The camera changes from folder to folder and also every 97 photos, so one folder can mix
        // cameras: in folder 0, photos 0 to 96 use entry 0 and 97 to 99 use entry 1.
        const Body& body = kBodies[std::size_t(folder * 7 + i / 97) % kBodies.size()];
        char dir[64], name[48], captured[32];
        // Months run from 1 to 12 and days from 1 to 28, so the date exists in every month,
        // February included.
        std::snprintf(dir, sizeof dir, "/%04d-%02d-%02d Reportage %04d/", 2015 + folder / 300, 1 + folder % 12,
                      1 + folder % 28, folder);
        std::snprintf(name, sizeof name, "DSC_%07d.%s", i + 1, body.ext);
        std::snprintf(captured, sizeof captured, "%04d-%02d-%02dT%02d:%02d:%02d", 2015 + folder / 300,
                      1 + folder % 12, 1 + folder % 28, 8 + (i / 60) % 12, i % 60, (i * 7) % 60);
        PhotoRecord r;
        r.file_path = root + dir + name;
        r.file_name = name;
        r.ext = body.ext;
        r.file_size = 20'000'000 + std::int64_t(rng() % 40'000'000u);
        r.captured_at = captured;
        r.camera_make = body.make;
        r.camera_model = body.model;
        r.lens = body.lens;
        r.iso = float(100 << (rng() % 7u));
        r.aperture = float(1.4 + 0.1 * double(rng() % 100u));
        r.shutter = float(1.0 / double(15 << (rng() % 8u)));
        r.focal_len = float(14 + rng() % 190u);
        r.width = 6000 + int(rng() % 3) * 1000;
        r.height = 4000 + int(rng() % 3) * 500;
        r.orientation = 1 + int(rng() % 8u);
        records.push_back(std::move(r));
    }
    return records;
}

// Expects a file without photos or keywords: the links, parents and stacks below take row ids to
// run from 1 in insertion order.
bool generateCatalog(const std::string& path, const SyntheticLibrary& shape, std::string* error) {
    {
        // This scope creates the schema and closes the catalogue before the raw connection opens
        // the same file.
        auto cat = Catalog::open(path, error);
        if (!cat) return false;
    }
    RawDb db(path);
    if (!db.ok()) return genFail(error, "ouverture impossible : " + path);
    if (!db.exec("PRAGMA foreign_keys=ON;BEGIN IMMEDIATE;", error)) return false;

    std::mt19937 rng(shape.seed);
    const int photos = std::max(0, shape.photos);
    const int folders = std::max(1, shape.folders);
    const int cameras = std::clamp(shape.cameras, 1, int(kBodies.size()));

    sqlite3_stmt* ins = nullptr;
    const char* sql =
        "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, camera_make, camera_model, lens, iso, "
        "aperture, shutter, focal_len, width, height, rating, flag, color_label, develop_params) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18);";
    if (sqlite3_prepare_v2(db.get(), sql, -1, &ins, nullptr) != SQLITE_OK) {
        return genFail(error, sqlite3_errmsg(db.get()));
    }
    // The repeated empty entries leave about four photos in nine without a label.
    static constexpr const char* kLabels[] = {"", "", "", "", "rouge", "jaune", "vert", "bleu", "violet"};
    bool ok = true;
    for (int i = 0; i < photos && ok; ++i) {
        // Spreads the photos evenly in order: with 1000 photos and 40 folders, photo 999 lands in
        // folder 39. The product is 64-bit because photos times folders can exceed an int.
        const int folder = int(std::int64_t(i) * folders / std::max(1, photos));
        const Body& body = kBodies[std::size_t(folder * 7 + i / 97) % std::size_t(cameras)];
        char dir[96], name[48], captured[32];
        std::snprintf(dir, sizeof dir, "/Volumes/Photos/%04d/%04d-%02d-%02d Reportage %03d/", 2015 + folder / 25,
                      2015 + folder / 25, 1 + folder % 12, 1 + folder % 28, folder);
        std::snprintf(name, sizeof name, "IMG_%06d.%s", i + 1, body.ext);
        // Photos are three minutes apart and the hour wraps without moving the day: photo 500 is
        // 25 hours on from 08:00 and gets 09:00:20 on the same date.
        const int minutes = i * 3;
        std::snprintf(captured, sizeof captured, "%04d-%02d-%02dT%02d:%02d:%02d", 2015 + folder / 25,
                      1 + folder % 12, 1 + folder % 28, (8 + minutes / 60) % 24, minutes % 60, i % 60);
        const std::string filePath = std::string(dir) + name;
        // One draw decides both cases, so developPercent includes the mask share. With 2 and 30,
        // rolls 0 and 1 get masks, 2 to 29 an ordinary text, and the rest "{}".
        const std::uint32_t roll = rng() % 100u;
        std::string develop = "{}";
        if (roll < std::uint32_t(shape.maskPercent)) {
            // Each text has its own seed and takes nothing from `rng`, so changing the sizes or
            // percentages leaves the other columns as they were.
            develop = syntheticDevelopText(shape.seed * 7919u + std::uint32_t(i), shape.maskBytes, true);
        } else if (roll < std::uint32_t(shape.developPercent)) {
            develop = syntheticDevelopText(shape.seed * 7919u + std::uint32_t(i), shape.developBytes, false);
        }
        // Reset keeps the old bindings, but all eighteen are bound again below. Strings rebuilt in
        // each round are bound TRANSIENT so that SQLite copies them; the constant tables can be
        // STATIC.
        sqlite3_reset(ins);
        sqlite3_bind_text(ins, 1, filePath.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
        const std::string ext = genStoredExt(body.ext);
        sqlite3_bind_text(ins, 3, ext.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 4, 20'000'000 + std::int64_t(rng() % 40'000'000u));
        sqlite3_bind_text(ins, 5, captured, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 6, body.make, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 7, body.model, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 8, body.lens, -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 9, double(100 << (rng() % 7u)));
        sqlite3_bind_double(ins, 10, 1.4 + 0.1 * double(rng() % 100u));
        sqlite3_bind_double(ins, 11, 1.0 / double(15 << (rng() % 8u)));
        sqlite3_bind_double(ins, 12, double(14 + rng() % 190u));
        sqlite3_bind_int(ins, 13, 6000 + int(rng() % 3) * 1000);
        sqlite3_bind_int(ins, 14, 4000 + int(rng() % 3) * 500);
        sqlite3_bind_int(ins, 15, int(rng() % 6u));
        sqlite3_bind_int(ins, 16, int(rng() % 3u) - 1);
        sqlite3_bind_text(ins, 17, kLabels[rng() % std::size(kLabels)], -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 18, develop.data(), int(develop.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(ins) == SQLITE_DONE;
    }
    sqlite3_finalize(ins);
    if (!ok) return genFail(error, sqlite3_errmsg(db.get()));

    // Keyword tree: roots of ten children each.
    for (int k = 0; k < shape.keywords && ok; ++k) {
        // Keyword k gets row id k + 1, and -1 marks a root. Keyword 10 is a root with id 11;
        // keyword 13 computes 13 - 3 + 1 = 11 and hangs under it.
        const std::string parent = k % 10 == 0 ? "-1" : std::to_string(k - k % 10 + 1);
        ok = db.exec("INSERT INTO keywords(parent_id, name) VALUES(" + parent + ",'mot-cle " + std::to_string(k) + "');",
                     error);
    }
    if (!ok) return false;
    if (photos > 0 && shape.keywords > 0) {
        sqlite3_stmt* link = nullptr;
        if (sqlite3_prepare_v2(db.get(), "INSERT OR IGNORE INTO photo_keywords(photo_id, keyword_id) VALUES(?1,?2);",
                               -1, &link, nullptr) != SQLITE_OK) {
            return genFail(error, sqlite3_errmsg(db.get()));
        }
        // 7919 is prime and coprime with the usual photo counts: distinct photos.
        for (int i = 0; i < shape.keywordLinks && ok; ++i) {
            sqlite3_reset(link);
            // With 1000 photos, link 1 goes to photo 920. Photo and keyword pairs eventually
            // repeat: with 50 keywords, link 1000 is photo 1 and keyword 1 again. OR IGNORE passes
            // over it, so fewer rows than keywordLinks may be stored.
            sqlite3_bind_int64(link, 1, 1 + (std::int64_t(i) * 7919) % photos);
            sqlite3_bind_int64(link, 2, 1 + i % shape.keywords);
            ok = sqlite3_step(link) == SQLITE_DONE;
        }
        sqlite3_finalize(link);
        if (!ok) return genFail(error, sqlite3_errmsg(db.get()));
    }

    // Each stack takes three consecutive photos, so the count is capped at a third of them. That
    // keeps the stride at 3 or more and the stacks apart: 100 photos and 10 stacks put stack 3 on
    // photos 21 to 23, at positions 0 to 2, with 21 as cover.
    const int stacks = std::min(shape.stacks, photos / 3);
    const int stride = stacks > 0 ? photos / stacks : 0;
    for (int s = 0; s < stacks && ok; ++s) {
        const std::int64_t first = 1 + std::int64_t(s) * stride;
        const std::string id = std::to_string(s + 1);
        ok = db.exec("INSERT INTO stacks(id, cover_photo_id, collapsed) VALUES(" + id + "," + std::to_string(first) +
                         ",1);UPDATE photos SET stack_id=" + id + ", stack_pos=id-" + std::to_string(first) +
                         " WHERE id BETWEEN " + std::to_string(first) + " AND " + std::to_string(first + 2) + ";",
                     error);
    }
    if (!ok) return false;
    // Nothing written since BEGIN is kept before this point.
    return db.exec("COMMIT;", error);
}

// Pages count from 1, as in SQLite: with 4096-byte pages, firstPage 3 and count 2 clear bytes 8192
// to 16383. Page 1 includes the file header. A range past the end makes the file longer.
bool zeroPages(const std::string& path, int firstPage, int count, std::string* error) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) return genFail(error, "ouverture impossible : " + path);
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    if (!f) return genFail(error, "en-tete illisible : " + path);
    // Header bytes 16-17: page size, big-endian, 1 meaning 65536.
    std::size_t pageSize = std::size_t(header[16]) << 8 | header[17];
    // The two-byte field cannot hold 65536, so the format stores 1 for it; bytes 0x10 0x00 are the
    // common 4096.
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512) return genFail(error, "taille de page invalide : " + path);
    const std::vector<char> zeros(pageSize * std::size_t(std::max(0, count)), 0);
    // The seek is also what lets the stream switch from reading to writing.
    f.seekp(std::streamoff(std::size_t(firstPage - 1) * pageSize));
    f.write(zeros.data(), std::streamsize(zeros.size()));
    return f ? true : genFail(error, "ecriture impossible : " + path);
}

// A size above the current one extends the file with zeros instead of cutting it.
bool truncateFile(const std::string& path, std::uintmax_t bytes, std::string* error) {
    std::error_code ec;
    std::filesystem::resize_file(path, bytes, ec);
    return ec ? genFail(error, ec.message()) : true;
}

// Replaces the whole content. A failed open needs no test of its own: the write then does nothing
// and the stream stays failed for the check below.
bool writeFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return f ? true : genFail(error, "ecriture impossible : " + path);
}

}  // namespace vantorel::testsupport

// The Lightroom cloud library's documents: any bytes as the MessagePack
// content of an asset, an edit version, an album or a membership, beside a
// valid asset, read through the private copy. Never crashes; a failed read
// lists nothing, and every listed photo is either usable or says why not.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "import/lightroom/cloud_library.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Builds a small SQLite library in a temporary folder, plants the input in one of its documents,
// then opens it with the Lightroom reader and checks the photo and album lists. The low two bits
// of the first input byte pick a row of this table, which gives the planted document its type and
// subtype. The remaining bytes become its content. The documents around it are well formed, so a
// failure to open is a fault of the reader, not of the input.
const char* const kGenres[][2] = {{"asset", "image"}, {"version", "edit"}, {"album", ""}, {"album_asset", ""}};

std::string fuzzCloudMsgpack(const json& j) {
    const auto v = json::to_msgpack(j);
    return std::string(v.begin(), v.end());
}

json fuzzCloudAsset() {
    return json{{"importSource", {{"fileName", "a.jpg"}, {"sha256", std::string(64, 'a')}}},
                {"captureDate", "2013-12-01T22:39:09.42"},
                {"develop", {{"xmpCameraRaw", "<x:xmpmeta/>"}, {"userOrientation", 6}}}};
}

// A library whose second document (of the kind chosen) holds the bytes.
fs::path fuzzCloudBibliotheque(int genre, const std::string& octets) {
    // Made once per process; the process id in the name keeps parallel runs out of each other's
    // file.
    static const fs::path dossier = [] {
        const fs::path d = fs::temp_directory_path() / ("arl-fuzz-cloud-" + std::to_string(::getpid()));
        fs::create_directories(d / "settings");
        return d;
    }();
    const fs::path mcat = dossier / "Managed Catalog.mcat";
    // The previous run's file must go first: CREATE TABLE would fail on the tables it already
    // holds.
    fs::remove(mcat);
    sqlite3* db = nullptr;
    sqlite3_open(mcat.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE docs(fullDocId TEXT, type TEXT, subtype TEXT, hasConflicts INTEGER, deleted INTEGER, "
                 "winningRevSequence INTEGER, localDocId INTEGER);"
                 "CREATE TABLE revs(sequence INTEGER, deleted INTEGER, content BLOB);"
                 "INSERT INTO docs VALUES('a','asset','image',0,0,1,1);"
                 "INSERT INTO docs VALUES('al','album','',0,0,3,3);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES('x',?,?,0,0,2,2)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kGenres[genre][0], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, kGenres[genre][1], -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO revs VALUES(?,0,?)", -1, &st, nullptr);
    // Slot i is stored as revision i + 1, the number the docs rows carry as winningRevSequence:
    // 'a' takes 1, the input's 'x' takes 2 and 'al' takes 3.
    const std::string contenus[] = {fuzzCloudMsgpack(fuzzCloudAsset()), octets,
                                    fuzzCloudMsgpack({{"subtype", "collection"}, {"name", "A"}})};
    for (int i = 0; i < 3; ++i) {
        sqlite3_bind_int(st, 1, i + 1);
        // SQLITE_STATIC makes no copy, so contenus must outlive the statement. An empty input is
        // bound as an empty blob, not as NULL.
        sqlite3_bind_blob(st, 2, contenus[i].data(), int(contenus[i].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mcat;
}

}  // namespace

// The leading byte is the genre index. The version and membership seeds name the ids 'a' and 'al',
// which exist in the built library, so their references can resolve.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("asset", std::string(1, '\0') + fuzzCloudMsgpack(fuzzCloudAsset()));
    arl_fuzz::seed("version", std::string(1, '\1') +
                                  fuzzCloudMsgpack({{"asset", {{"id", "a"}}}, {"develop", {{"xmpCameraRaw", "<x/>"}}}}));
    arl_fuzz::seed("album", std::string(1, '\2') + fuzzCloudMsgpack({{"subtype", "collection"}, {"name", "B"}}));
    arl_fuzz::seed("membre", std::string(1, '\3') +
                                 fuzzCloudMsgpack({{"album", {{"id", "al"}}}, {"asset", {{"id", "a"}}}}));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Masking keeps the index within the four genres: a first byte of 6 gives 2, an album.
    const int genre = data[0] & 3;
    const fs::path mcat = fuzzCloudBibliotheque(genre, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::string erreur;
    const auto lecteur = vantorel::lrcat::LightroomCloud::openCopy(mcat.string(), &erreur);
    if (!lecteur) std::abort();  // the library itself is always valid
    const auto photos = lecteur->readPhotos(&erreur);
    if (!erreur.empty() && !photos.empty()) std::abort();
    // A photo with its own error is exempt; the others need a 64-character digest and some XMP.
    for (const auto& p : photos)
        if (p.error.empty() && (p.xmpDigest.size() != 64 || p.xmp.empty())) std::abort();
    const auto albums = lecteur->readAlbums(&erreur);
    if (!erreur.empty() && !albums.empty()) std::abort();
    return 0;
}

#pragma once
// Lightroom cloud libraries for the tests: a "Managed Catalog.mcat" written
// with SQLite, its documents MessagePack through the JSON library, and its
// "settings" folder beside it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::lrcat::testcloud {

using json = nlohmann::json;

inline std::string sha256(const std::string& octets) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(octets.data(), octets.size(), d, &n, EVP_sha256(), nullptr);
    static const char* const kHex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) (s += kHex[d[i] >> 4]) += kHex[d[i] & 15];
    return s;
}

// One document and its winning revision.
struct Document {
    Document(std::string i, std::string t, std::string s, json c, int conflit = 0, int effacee = 0)
        : id(std::move(i)), type(std::move(t)), subtype(std::move(s)), contenu(std::move(c)), conflits(conflit),
          supprime(effacee) {}
    std::string id;
    std::string type;
    std::string subtype;
    json contenu;
    int conflits = 0;
    int supprime = 0;
    std::string octets;  // used in place of contenu when not empty
};

// The library's catalogue at dossier/"Managed Catalog.mcat", documents in
// the order given (their localDocId), and an empty "settings" folder.
inline std::filesystem::path ecrireBibliotheque(const std::filesystem::path& dossier,
                                                const std::vector<Document>& documents) {
    std::filesystem::create_directories(dossier / "settings");
    const std::filesystem::path chemin = dossier / "Managed Catalog.mcat";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(chemin.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE docs(fullDocId TEXT, type TEXT, subtype TEXT, hasConflicts INTEGER, "
                           "deleted INTEGER, winningRevSequence INTEGER, localDocId INTEGER);"
                           "CREATE TABLE revs(sequence INTEGER, deleted INTEGER, content BLOB);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* doc = nullptr;
    sqlite3_stmt* rev = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?,?,?,?,?,?,?)", -1, &doc, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO revs VALUES(?,0,?)", -1, &rev, nullptr);
    int n = 0;
    for (const Document& d : documents) {
        ++n;
        const std::vector<std::uint8_t> mp = json::to_msgpack(d.contenu);
        const std::string octets = d.octets.empty() ? std::string(mp.begin(), mp.end()) : d.octets;
        sqlite3_bind_text(doc, 1, d.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(doc, 2, d.type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(doc, 3, d.subtype.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(doc, 4, d.conflits);
        sqlite3_bind_int(doc, 5, d.supprime);
        sqlite3_bind_int(doc, 6, 100 + n);
        sqlite3_bind_int(doc, 7, n);
        EXPECT_EQ(sqlite3_step(doc), SQLITE_DONE);
        sqlite3_reset(doc);
        sqlite3_bind_int(rev, 1, 100 + n);
        sqlite3_bind_blob(rev, 2, octets.data(), int(octets.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(rev), SQLITE_DONE);
        sqlite3_reset(rev);
    }
    sqlite3_finalize(doc);
    sqlite3_finalize(rev);
    sqlite3_close(db);
    return chemin;
}

inline void ecrireFichier(const std::filesystem::path& p, const std::string& octets) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << octets;
}

// An image asset: its file name, capture date and develop settings.
inline json asset(const std::string& nom, const std::string& date, const json& xmpCameraRaw) {
    return json{{"importSource", {{"fileName", nom}}},
                {"captureDate", date},
                {"develop", {{"xmpCameraRaw", xmpCameraRaw}}}};
}

// An image asset whose capture date came from the file's EXIF.
inline json assetExif(const std::string& nom, const std::string& date, const json& xmpCameraRaw) {
    json a = asset(nom, date, xmpCameraRaw);
    a["xmp"] = {{"exif", {{"DateTimeOriginal", date}}}};
    return a;
}

// Lightroom's settings of a real photo (a Canon sidecar of Lightroom 6),
// marked as not yet applied to the file. withLegacyCurves false drops the
// identity curves of the 2010 process that Lightroom 6 still wrote beside
// the 2012 ones and the cloud library no longer writes.
inline std::string xmpNonApplique(bool withLegacyCurves = false) {
    std::ifstream in(std::filesystem::path(ARL_TESTDATA_DIR) / "sidecars" / "IMG_5910.xmp", std::ios::binary);
    std::string x{std::istreambuf_iterator<char>(in), {}};
    const std::string vrai = "crs:AlreadyApplied=\"True\"";
    const auto at = x.find(vrai);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) x.replace(at, vrai.size(), "crs:AlreadyApplied=\"False\"");
    if (!withLegacyCurves) {
        for (const std::string nom : {"ToneCurve", "ToneCurveRed", "ToneCurveGreen", "ToneCurveBlue"}) {
            const std::string ouvre = "<crs:" + nom + ">";
            const std::string ferme = "</crs:" + nom + ">";
            const auto debut = x.find(ouvre);
            const auto fin = x.find(ferme, debut);
            EXPECT_TRUE(debut != std::string::npos && fin != std::string::npos) << nom;
            if (debut != std::string::npos && fin != std::string::npos) x.erase(debut, fin + ferme.size() - debut);
        }
    }
    return x;
}

}  // namespace vantorel::lrcat::testcloud

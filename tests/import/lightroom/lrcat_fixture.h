#pragma once
// Catalogues for the Lightroom tests: the real Lightroom 5 catalogue of the
// test material, and catalogues made from its schema (its rows removed,
// the test's rows written with SQLite) in a private temporary folder.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "tests/support/octets_fichier.h"

namespace vantorel::lrcat::testlr {

inline std::filesystem::path catalogueReel() {
    return std::filesystem::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat";
}

inline std::string lireOctets(const std::filesystem::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

// A folder of its own under the temporary folder, removed with the object.
class DossierTest {
public:
    DossierTest() {
        std::string modele = (std::filesystem::temp_directory_path() / "arl-test-lr-XXXXXX").string();
        if (::mkdtemp(modele.data()) != nullptr) chemin_ = modele;
    }
    ~DossierTest() {
        std::error_code ec;
        if (!chemin_.empty()) std::filesystem::remove_all(chemin_, ec);
    }
    DossierTest(const DossierTest&) = delete;
    DossierTest& operator=(const DossierTest&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }
    std::string operator/(const std::string& nom) const { return (chemin_ / nom).string(); }

private:
    std::filesystem::path chemin_;
};

inline bool executerSql(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    EXPECT_TRUE(ok) << (message ? message : "") << "\n" << sql.substr(0, 300);
    sqlite3_free(message);
    return ok;
}

// The real catalogue's schema without its rows.
inline constexpr const char* kViderCatalogue =
    "DELETE FROM Adobe_images; DELETE FROM AgLibraryFile; DELETE FROM AgLibraryFolder; "
    "DELETE FROM AgLibraryRootFolder; DELETE FROM AgLibraryIPTC; DELETE FROM AgLibraryKeyword; "
    "DELETE FROM AgLibraryKeywordImage; DELETE FROM AgLibraryCollection; DELETE FROM AgLibraryCollectionContent; "
    "DELETE FROM AgLibraryCollectionImage; DELETE FROM AgLibraryFolderStack; DELETE FROM AgLibraryFolderStackImage; "
    "DELETE FROM Adobe_imageDevelopSettings; DELETE FROM Adobe_libraryImageDevelopHistoryStep; "
    "DELETE FROM Adobe_libraryImageDevelopSnapshot;";

// A catalogue at chemin made from the real one's schema, then sql run on it.
// False (with a test failure) when the real catalogue cannot be copied.
inline bool fabriquerCatalogue(const std::string& chemin, const std::string& sql) {
    std::error_code ec;
    std::filesystem::copy_file(catalogueReel(), chemin, std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::permissions(chemin, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open(chemin.c_str(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "catalogue impossible : " << chemin;
        sqlite3_close(db);
        return false;
    }
    const bool ok = executerSql(db, kViderCatalogue) && executerSql(db, sql);
    sqlite3_close(db);
    return ok;
}

// A photo with its file, folder and root folder rows (ids n, n + 1000,
// n + 2000, n + 3000 for image, file, folder and root).
inline std::string photoSql(int n, const std::string& racine, const std::string& dossier, const std::string& base,
                            const std::string& ext, const std::string& colonnes = "", const std::string& valeurs = "") {
    const std::string i = std::to_string(n), f = std::to_string(n + 1000), d = std::to_string(n + 2000),
                      r = std::to_string(n + 3000);
    return "INSERT INTO AgLibraryRootFolder(id_local, id_global, absolutePath) VALUES(" + r + ", 'r" + r + "', '" +
           racine + "');" + "INSERT INTO AgLibraryFolder(id_local, id_global, pathFromRoot, rootFolder) VALUES(" + d +
           ", 'd" + d + "', '" + dossier + "', " + r + ");" +
           "INSERT INTO AgLibraryFile(id_local, id_global, baseName, extension, folder, idx_filename, lc_idx_filename) "
           "VALUES(" + f + ", 'f" + f + "', '" + base + "', '" + ext + "', " + d + ", 'x" + f + "', 'x" + f + "');" +
           "INSERT INTO Adobe_images(id_local, id_global, rootFile" + colonnes + ") VALUES(" + i + ", 'i" + i + "', " +
           f + valeurs + ");";
}

// Lightroom's compressed column: the text's length (big-endian) and its zlib stream.
inline std::string blobCompresse(const std::string& texte) {
    uLongf n = compressBound(uLong(texte.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(texte.data()), uLong(texte.size()));
    z.resize(n);
    const std::uint32_t l = std::uint32_t(texte.size());
    std::string b{char(l >> 24), char(l >> 16), char(l >> 8), char(l)};
    return b + z;
}

// The bytes as an SQL blob literal.
inline std::string blobSql(const std::string& octets) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string s = "X'";
    for (unsigned char c : octets) {
        s += kHex[c >> 4];
        s += kHex[c & 15];
    }
    return s + "'";
}

}  // namespace vantorel::lrcat::testlr

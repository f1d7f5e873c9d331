// Lightroom's stored texts: any bytes as a blob column, through the rule and
// through SQLite and the catalogue reader's one-text read. Never crashes; a
// text is the blob itself or a stream's whole declared length, never past
// the bound, and the reader gives the same.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "fuzz_support.h"
#include "import/lightroom/column_text.h"
#include "import/lightroom/lrcat_reader.h"

namespace {

std::string fuzzColonneCompresse(const std::string& texte) {
    uLongf n = compressBound(uLong(texte.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(texte.data()), uLong(texte.size()));
    z.resize(n);
    const auto l = std::uint32_t(texte.size());
    return std::string{char(l >> 24), char(l >> 16), char(l >> 8), char(l)} + z;
}

// A catalogue of one develop row holding the blob, for the reader's road.
const std::string& fuzzColonneCatalogue() {
    static const std::string chemin = [] {
        const std::string c = (arl_fuzz::scratchDir() / "colonne.lrcat").string();
        sqlite3* db = nullptr;
        sqlite3_open(c.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Adobe_images(id_local INTEGER PRIMARY KEY, masterImage, rootFile);"
                     "CREATE TABLE Adobe_imageDevelopSettings(id_local INTEGER PRIMARY KEY, image, text);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return c;
    }();
    return chemin;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("compresse", fuzzColonneCompresse("s = { Exposure2012 = 0.5, ConvertToGrayscale = false }"));
    arl_fuzz::seed("brut", "s = { { criteria = \"rating\", operation = \">=\", value = 5, }, combine = \"intersect\", }");
    arl_fuzz::seed("longueur", std::string("\x04\0\0\0\x78\x9c\x03\0", 8));
    // A stream that claims 64 MiB, and one just within the bound.
    std::string bombe = fuzzColonneCompresse(std::string(4096, ' '));
    bombe[0] = 0x04;
    bombe[1] = bombe[2] = bombe[3] = 0;
    arl_fuzz::seed("bombe", bombe);
    arl_fuzz::seed("a_la_borne", fuzzColonneCompresse(std::string(vantorel::lrcat::kTexteColonneMax, ' ')));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string texte;
    const auto etat = vantorel::lrcat::decodeColumnBlob(data, size, vantorel::lrcat::kTexteColonneMax, &texte);
    if ((etat == vantorel::lrcat::EtatTexteColonne::ok) == texte.empty()) std::abort();
    if (texte.size() > vantorel::lrcat::kTexteColonneMax) std::abort();
    if (size <= 5) {
        if (!texte.empty()) std::abort();
    } else if (data[4] != 0x78) {
        if (!texte.empty() && texte != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    } else if (!texte.empty()) {
        const std::uint32_t l = (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) |
                                (std::uint32_t(data[2]) << 8) | std::uint32_t(data[3]);
        if (texte.size() != l) std::abort();
    }

    sqlite3* db = nullptr;
    if (sqlite3_open(fuzzColonneCatalogue().c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_exec(db, "DELETE FROM Adobe_imageDevelopSettings;", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Adobe_imageDevelopSettings(image, text) VALUES(1, ?);", -1, &s, nullptr);
    sqlite3_bind_blob(s, 1, data, int(size), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE) std::abort();
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::string erreur;
    auto lecteur = vantorel::lrcat::LrcatReader::open(fuzzColonneCatalogue(), &erreur);
    if (!lecteur) std::abort();
    const auto reglages = lecteur->readDevelopSettings(&erreur);
    if (texte.empty() ? !reglages.empty() : (reglages.size() != 1 || reglages.at(1) != texte)) std::abort();
    return 0;
}

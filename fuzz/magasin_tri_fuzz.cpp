// The assisted-sort store and the Auto culling memory as any program may have
// left them: the input up to its first NUL byte gives the stored faces of the
// store's rows (one JSON text a line), the rest the memory file. Every
// analysis read back must be valid with eyes that follow the closed rule, and
// a saved memory must read back the same.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "auto/tri/magasin_tri.h"
#include "fuzz_support.h"
#include "ui/library/magasin_culling.h"

// Tests two stores in turn from one input cut at its first NUL. The lines before it are inserted
// straight into the database through a second connection, then read back and saved again through
// the store's own methods. The bytes after it become a memory file that is loaded, saved and
// loaded once more. An early return on a file or database failure ends the input without counting
// as a finding.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("visages", std::string(R"([{"x":0.25,"y":0.1,"w":0.5,"h":0.4,"score":0.9,"nettete":12.5,)"
                                          R"("droit":{"r":0.1,"i":0.3},"gauche":{"r":0,"i":0}}])"
                                          "\n[]\n{\"x\":1}\n") +
                                  std::string(1, '\0') +
                                  R"({"version":1,"raisons":{"4":"floue"},"nettetesSujet1024":{"1":33.5},)"
                                  R"("dernierPassage":[{"id":4,"avant":0,"pose":-1,"raisonAvant":"","raison":"floue"}]})");
})

namespace {

// Recomputes the closed flag from the two measures. When both are exactly zero the eye must not be
// marked closed, whatever oeilFerme would answer for them.
void verifierOeil(const vantorel::tri::MesureOeil& o) {
    const bool attendu = !(o.ouverture == 0.0f && o.iris == 0.0f) && vantorel::tri::oeilFerme(o.ouverture, o.iris);
    if (o.ferme != attendu) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string octets(reinterpret_cast<const char*>(data), size);
    const size_t nul = octets.find('\0');
    const std::string lignes = octets.substr(0, nul);
    // Without a NUL the whole input goes to the rows and the memory file is written empty.
    const std::string memoire = nul == std::string::npos ? std::string() : octets.substr(nul + 1);

    const auto base = arl_fuzz::scratchDir() / "t.vtcat.tri.sqlite";
    std::error_code ec;
    // The side files go with the database: row ids restart at 1 for each input, and a leftover
    // write-ahead log could bring old content back. The error code keeps a missing file from
    // throwing.
    std::filesystem::remove(base, ec);
    std::filesystem::remove(base.string() + "-wal", ec);
    std::filesystem::remove(base.string() + "-shm", ec);
    vantorel::tri::MagasinTri magasin;
    // Must come before the raw connection, which inserts into the analyses table without creating
    // it.
    if (!magasin.ouvrir(QString::fromStdString(base.string()))) return 0;

    sqlite3* db = nullptr;
    if (sqlite3_open(base.string().c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it is closed on this path
        // too.
        sqlite3_close(db);
        return 0;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO analyses VALUES(?, 'e', 1, 640, 480, 3.5, 1, ?, 's', NULL);", -1, &st, nullptr);
    int n = 0;
    // The bound includes the end of the text, so an empty text still gives one empty row. "a\nb"
    // gives rows at offsets 0 and 2, then stops at 4. At most 64 rows are inserted.
    for (size_t debut = 0; debut <= lignes.size() && n < 64;) {
        size_t fin = lignes.find('\n', debut);
        if (fin == std::string::npos) fin = lignes.size();
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, ++n);
        sqlite3_bind_text(st, 2, lignes.data() + debut, int(fin - debut), SQLITE_TRANSIENT);
        sqlite3_step(st);
        debut = fin + 1;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    for (int id = 1; id <= n; ++id) {
        const std::optional<vantorel::tri::AnalysePhoto> a = magasin.analyse(id, "e");
        // Unreadable face text must not lose the row: its analysis still comes back valid, under
        // the id it was inserted with.
        if (!a || !a->valide || a->photoId != id) std::abort();
        for (const vantorel::tri::MesureVisage& v : a->visages) {
            verifierOeil(v.droit);
            verifierOeil(v.gauche);
        }
        if (!magasin.enregistrer(*a)) std::abort();
    }

    const auto fichier = arl_fuzz::scratchDir() / "memoire.tri-auto.json";
    if (!arl_fuzz::writeFile(fichier, reinterpret_cast<const uint8_t*>(memoire.data()), memoire.size())) return 0;
    vantorel::autotri::MagasinCulling m;
    if (!m.charger(QString::fromStdString(fichier.string()))) return 0;
    if (!m.enregistrer()) return 0;
    vantorel::autotri::MagasinCulling relu;
    // Reasons and sharpness values are compared in full, the last pass by its number of entries
    // only.
    if (!relu.charger(m.chemin) || relu.raisons != m.raisons || relu.nettetes != m.nettetes ||
        relu.dernierPassage.size() != m.dernierPassage.size())
        std::abort();
    return 0;
}

// The visual index lies beside the catalogue, where other programs write:
// any bytes as the index file, opened read-only, read whole and searched.
// Nothing is written, and a search answers at most its limit, best first.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "people/index_visuel.h"
#include "people/recherche_visuelle.h"

namespace {

// Builds an index through IndexVisuel's own writing calls and returns the database file's bytes.
// The inner block ends the object's life before the file is read.
std::string indexSeed(bool plusRecent) {
    const auto chemin = arl_fuzz::scratchDir() / "graine.visuel.sqlite";
    std::error_code ec;
    // The empty suffix removes the database itself; a leftover -wal or -shm could otherwise be
    // picked up with the new one.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(chemin.string() + s, ec);
    {
        vantorel::visuel::IndexVisuel index;
        std::string erreur;
        index.ouvrir(chemin.string(), &erreur);
        index.fixerModele(std::string(64, 'c'), 4, &erreur);
        index.enregistrer(1, "/a.jpg", std::string(64, '1'), {1, 0, 0, 0}, "image", &erreur);
        index.enregistrer(2, "/b.jpg", std::string(64, '2'), {0.5f, 0.5f, 0.5f, 0.5f}, "proxy", &erreur);
        // Photo 3 is given the same 64-character string as photo 1, so two photos share one entry.
        index.rattacher(3, "/c.jpg", std::string(64, '1'), &erreur);
        index.enregistrer(4, "/d.jpg", std::string(64, '4'), {1, 2}, "apercu", &erreur);
        if (plusRecent) index.exec("INSERT INTO schema_migrations(version) VALUES(2)", &erreur);
        // The checkpoint moves logged pages into the main file, and leaving WAL mode makes that
        // file complete alone, since only its bytes become the seed.
        index.exec("PRAGMA wal_checkpoint(TRUNCATE)", &erreur);
        index.exec("PRAGMA journal_mode=DELETE", &erreur);
    }
    return arl_fuzz::readFile(chemin);
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("index.sqlite", indexSeed(false));
    arl_fuzz::seed("plus_recent.sqlite", indexSeed(true));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto chemin = arl_fuzz::scratchDir() / "entree.visuel.sqlite";
    std::error_code ec;
    // The main file is rewritten for each input, but side files from an earlier one would not
    // match it.
    for (const char* s : {"-wal", "-shm"}) std::filesystem::remove(chemin.string() + s, ec);
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    vantorel::visuel::IndexVisuel index;
    std::string erreur;
    if (index.ouvrirLecture(chemin.string(), &erreur)) {
        index.modele();
        index.photosIndexees();
        index.nombreVecteurs();
        index.vecteursDesPhotos();
        index.photoAJour(1, std::string(64, '1'));
        index.lireEnUneFois(
            [&] {
                // The second walk runs only if the first succeeds; the callbacks ignore what they
                // receive, as only the reading matters.
                return index.parcourirVecteurs([](std::string_view, std::vector<float>&) {}, &erreur) &&
                       index.parcourirPhotosParEmpreinte([](std::int64_t, std::string_view) {}, &erreur);
            },
            &erreur);
        index.photosDeLEmpreinte(std::string(64, '1'));
        index.fermer();
    } else if (erreur.empty()) {
        std::abort();
    }
    // A fixed vector spares the search a text model. Its dot product with the seeds' vectors is 1
    // for photo 1 and 0.5 for photo 2.
    const vantorel::visuel::EncodeurTexte encodeur = [](const std::string&, std::vector<float>* v, std::string*) {
        *v = {1, 0, 0, 0};
        return true;
    };
    std::vector<vantorel::visuel::ResultatVisuel> r;
    // The search gets the path, not the object above, so it runs even when the read-only opening
    // was refused.
    if (vantorel::visuel::rechercher("plage", encodeur, chemin.string(), "", {-2.0f, 3}, nullptr, &r, &erreur)) {
        if (r.size() > 3) std::abort();
        for (std::size_t k = 1; k < r.size(); ++k)
            if (r[k - 1].similarite < r[k].similarite) std::abort();
    }
    return 0;
}

/*
 * Fills a fresh catalogue in a temporary folder with generated photos, then times the operations
 * on it in sequence. The order matters: the filters look for the ratings and labels written by the
 * metadata step, and the catalogue is closed and reopened in between so that opening a filled file
 * can be timed. Photo contents depend only on their index, so two runs with the same count query
 * the same data.
 */
#include "app/bench_catalog.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/format_c.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"

namespace vantorel::demarrage {

namespace {

constexpr long long kBenchCatLot = 10000;  // photos per insertion batch

long long benchCatTic() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double benchCatMs(long long debut) { return double(benchCatTic() - debut) / 1e6; }

// One query, timed until its list is released; prints "<nom>: ms  (count)<suffixe>".
void benchCatRequete(Catalog& catalogue, const PhotoFilter& filtre, const char* nom, const char* suffixe,
                     std::ostream& out) {
    size_t nombre = 0;
    const long long debut = benchCatTic();
    {
        // The inner block destroys the list before the clock is read; only its size survives for
        // the printed line.
        const std::vector<PhotoRecord> photos = catalogue.listPhotos(filtre);
        nombre = photos.size();
    }
    const double ms = benchCatMs(debut);
    ecrireC(out, "%s: %.0f  (%zu)%s\n", nom, ms, nombre, suffixe);
}

}  // namespace

// Everything derives from `i` by division and remainder. For 12345: folder 12, IMG_012345.ARW,
// 20012345 bytes, 2020-11-19T09:35:00, the X-T3 and ISO 200. Days stop at 28, so the date is valid
// in any month.
PhotoRecord photoSynthetique(long long i) {
    struct Boitier {
        const char* marque;
        const char* modele;
    };
    static constexpr Boitier kBoitiers[] = {{"Sony", "ILCE-7CR"},  {"Canon", "EOS R6"},          {"Nikon", "NIKON Z 6"},
                                            {"Fujifilm", "X-T3"}, {"Canon", "EOS 5D Mark III"}, {"Sony", "DSLR-A900"}};
    static constexpr float kIso[] = {100, 200, 400, 800, 1600, 3200, 6400, 12800};
    PhotoRecord p;
    p.id = -1;
    p.file_name = formatC("IMG_%06lld.ARW", i);
    p.file_path = "/synthetique/" + std::to_string(i / 1000) + "/" + p.file_name;
    p.ext = "arw";
    p.file_size = i % 5000000 + 20000000;
    p.captured_at = formatC("%04d-%02d-%02dT%02d:%02d:00", int(2015 + i % 10), int((i / 10) % 12 + 1),
                            int((i / 120) % 28 + 1), int(i % 24), int((i / 3) % 60));
    p.camera_make = kBoitiers[i % 6].marque;
    p.camera_model = kBoitiers[i % 6].modele;
    p.lens = "FE 24-70mm";
    p.iso = kIso[i % 8];
    p.aperture = 2.8f;
    p.shutter = 0.005f;
    p.focal_len = 50;
    p.width = 6000;
    p.height = 4000;
    p.orientation = 1;
    return p;
}

int runBenchCatalog(long long n) { return runBenchCatalog(n, std::cout, std::cerr); }

int runBenchCatalog(long long n, std::ostream& out, std::ostream& err) {
    // Also guarantees that the division by `n` in the per-photo figure has a non-zero divisor.
    if (n < 1) n = kBenchCataloguePhotosParDefaut;
    // Declared before the catalogue, so on every return path the catalogue is closed before the
    // folder is removed.
    const QTemporaryDir dossier;
    if (!dossier.isValid()) {
        ecrireC(err, "--bench-catalog : dossier temporaire indisponible\n");
        return 1;
    }
    const std::string chemin = QFile::encodeName(dossier.filePath(QStringLiteral("bench.vtcat"))).toStdString();

    ecrireC(out, "# Ardelune --bench-catalog : N = %lld photos\n", n);
    ecrireC(out, "# valeurs en millisecondes\n");

    std::string erreur;
    std::unique_ptr<Catalog> catalogue = Catalog::open(chemin, &erreur);
    if (!catalogue) {
        ecrireC(err, "ouverture du catalogue impossible : %s\n", erreur.c_str());
        return 1;
    }

    // Batches as an import stores them: one transaction per batch, and the
    // memory of one batch of records at a time.
    long long debut = benchCatTic();
    std::vector<PhotoRecord> lot;
    // A count of 25000 gives batches of 10000, 10000 and 5000; the inner bound cuts the last one.
    for (long long premier = 0; premier < n; premier += kBenchCatLot) {
        lot.clear();
        for (long long i = premier; i < std::min(n, premier + kBenchCatLot); ++i) lot.push_back(photoSynthetique(i));
        catalogue->addPhotosBatch(lot);
    }
    // Assigning an empty vector gives the memory back, which clear() would not do; this happens
    // before the insertion time is read.
    lot = std::vector<PhotoRecord>();
    const double insertion = benchCatMs(debut);
    ecrireC(out, "insertion: %.0f  (%.1f us/photo)\n", insertion, insertion * 1000.0 / double(n));

    static constexpr const char* kLibelles[] = {"red", "yellow", "green", "blue", "purple"};
    // 100000 photos give a step of 20 and 5000 updates; below 10000 the step is 1 and every photo
    // is updated.
    const long long pas = std::max(1LL, n / 5000);
    debut = benchCatTic();
    for (long long k = 0; k * pas < n; ++k) {
        // Relies on the fresh catalogue numbering its photos from 1 in insertion order.
        const std::int64_t id = k * pas + 1;
        catalogue->setRating(id, int(k % 5) + 1);
        catalogue->setFlag(id, int(k % 3) - 1);
        // Uses the same remainder as the rating, so the two go together: "blue" always comes with
        // rating 4.
        catalogue->setColorLabel(id, kLibelles[k % 5]);
    }
    ecrireC(out, "metadonnees_sous_ensemble: %.0f\n", benchCatMs(debut));

    // Closes the catalogue first, so the next timing covers opening a file that already holds the
    // photos.
    catalogue.reset();
    debut = benchCatTic();
    catalogue = Catalog::open(chemin, &erreur);
    ecrireC(out, "ouverture: %.0f\n", benchCatMs(debut));
    if (!catalogue) return 1;

    PhotoFilter filtre;
    benchCatRequete(*catalogue, filtre, "listPhotos_toutes", "", out);
    filtre.minRating = 3;
    benchCatRequete(*catalogue, filtre, "filtre_note_sup3", "", out);
    // A new filter each time, so the previous criterion does not combine with the next one.
    filtre = PhotoFilter();
    filtre.colorLabel = "blue";
    benchCatRequete(*catalogue, filtre, "filtre_libelle", "  [color_label sans index]", out);
    filtre = PhotoFilter();
    // Matches the names numbered 012000 to 012999, present once the count reaches 13000.
    filtre.searchText = "IMG_012";
    benchCatRequete(*catalogue, filtre, "recherche_texte", "  [LIKE non indexable]", out);

    // With 100000 photos, 25000 have ISO 6400 or 12800 and 1000 others are rated 5.
    const std::optional<std::int64_t> collection = catalogue->createCollection(
        "bench", 1, -1,
        R"({"match":"any","rules":[{"field":"rating","op":"=","value":5},{"field":"iso","op":">=","value":6400}]})");
    if (collection) {
        filtre = PhotoFilter();
        filtre.collectionId = *collection;
        benchCatRequete(*catalogue, filtre, "collection_intelligente", "", out);
    }

    std::vector<std::int64_t> ids;
    // A catalogue of fewer than 1000 photos tags all of them, under the same output label.
    for (std::int64_t id = 1; id <= std::min<long long>(n, 1000); ++id) ids.push_back(id);
    debut = benchCatTic();
    catalogue->assignKeywordsBatch(ids, {"voyage/espagne/seville", "reportage"});
    ecrireC(out, "motscles_lot_1000: %.0f\n", benchCatMs(debut));

    catalogue.reset();
    out.flush();
    return 0;
}

}  // namespace vantorel::demarrage

// The hot paths of the benchmark modes themselves:
// - one A/B comparison of a 3000 x 2000 rendering with its reference
//   (target <= 60 ms on 2 cores), and of a 600 x 400 pair;
// - the catalogue benchmark's insertion of 100,000 synthetic photos
//   (target <= 30 us a photo) beside the same 100,000 INSERT statements run
//   by the sqlite3 shell in one transaction on an empty catalogue of the
//   same schema (the peer; skipped when the shell is not installed).
// The catalogues live in the temporary folder (TMPDIR).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ab_bench.h"
#include "app/bench_catalog.h"
#include "catalog/catalog.h"

namespace banc_bench_modes {

namespace {

// Gradients, noise and a few hard edges, so that the block differences and
// the scaling see a photo rather than a flat field.
QImage modesImage(int w, int h, int decalage) {
    QImage image(w, h, QImage::Format_RGB888);
    uint32_t etat = 12345u;
    for (int y = 0; y < h; ++y) {
        uchar* ligne = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            etat = etat * 1664525u + 1013904223u;
            const int bruit = int(etat >> 28);
            const int bord = ((x / 250) + (y / 250)) % 2 == 0 ? 30 : 0;
            ligne[3 * x] = uchar(std::min(255, 200 * x / w + bruit + bord + decalage));
            ligne[3 * x + 1] = uchar(std::min(255, 120 * y / h + 60 * x / w + bruit + bord));
            ligne[3 * x + 2] = uchar(std::min(255, 230 - 180 * y / h + bruit / 2 + bord));
        }
    }
    return image;
}

void BM_AbComparaison(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const QImage rendu = modesImage(w, h, 0);
    const QImage reference = modesImage(w, h, 6);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::abbench::comparer(rendu, reference));
    state.counters["MP/s"] = benchmark::Counter(double(w) * h / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AbComparaison)->Args({3000, 2000})->Args({600, 400})->Unit(benchmark::kMillisecond);

constexpr long long kModesPhotos = 100000;

// One fresh catalogue per repetition, timed by hand.
void BM_InsertionBancCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dossier;
        const std::string chemin = QFile::encodeName(dossier.filePath("bench.vtcat")).toStdString();
        auto catalogue = vantorel::Catalog::open(chemin);
        if (!catalogue) {
            state.SkipWithError("catalogue impossible");
            return;
        }
        const auto debut = std::chrono::steady_clock::now();
        std::vector<vantorel::PhotoRecord> lot;
        for (long long premier = 0; premier < kModesPhotos; premier += 10000) {
            lot.clear();
            for (long long i = premier; i < premier + 10000; ++i) lot.push_back(vantorel::demarrage::photoSynthetique(i));
            catalogue->addPhotosBatch(lot);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        state.SetIterationTime(s);
        state.counters["us/photo"] = s * 1e6 / kModesPhotos;
    }
}
BENCHMARK(BM_InsertionBancCatalogue)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

std::string modesTexteSql(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

void BM_InsertionShellSqlite3(benchmark::State& state) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
        state.SkipWithError("sqlite3 absent (paquet sqlite3)");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir dossier;
        const std::string chemin = QFile::encodeName(dossier.filePath("shell.vtcat")).toStdString();
        if (!vantorel::Catalog::open(chemin)) {  // the schema, then closed
            state.SkipWithError("catalogue impossible");
            return;
        }
        const std::string sql = QFile::encodeName(dossier.filePath("insertions.sql")).toStdString();
        {
            std::ofstream f(sql);
            f << "BEGIN;\n";
            for (long long i = 0; i < kModesPhotos; ++i) {
                const vantorel::PhotoRecord p = vantorel::demarrage::photoSynthetique(i);
                char nombres[160];
                std::snprintf(nombres, sizeof nombres, "%g,%g,%g,%g,%d,%d,%d", double(p.iso), double(p.aperture),
                              double(p.shutter), double(p.focal_len), p.width, p.height, p.orientation);
                f << "INSERT INTO photos(file_path,file_name,ext,file_size,captured_at,camera_make,camera_model,lens,"
                     "iso,aperture,shutter,focal_len,width,height,orientation,unique_hash) VALUES("
                  << modesTexteSql(p.file_path) << ',' << modesTexteSql(p.file_name) << ',' << modesTexteSql(p.ext)
                  << ',' << p.file_size << ',' << modesTexteSql(p.captured_at) << ',' << modesTexteSql(p.camera_make)
                  << ',' << modesTexteSql(p.camera_model) << ',' << modesTexteSql(p.lens) << ',' << nombres
                  << ",'') ON CONFLICT(file_path) WHERE master_id IS NULL DO NOTHING;\n";
            }
            f << "COMMIT;\n";
        }
        const std::string commande = "sqlite3 '" + chemin + "' < '" + sql + "'";
        const auto debut = std::chrono::steady_clock::now();
        const int code = std::system(commande.c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        if (code != 0) {
            state.SkipWithError("sqlite3 en echec");
            return;
        }
        state.SetIterationTime(s);
        state.counters["us/photo"] = s * 1e6 / kModesPhotos;
    }
}
BENCHMARK(BM_InsertionShellSqlite3)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_bench_modes

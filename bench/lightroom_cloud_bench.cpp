// The Lightroom cloud library's private copy and its read, two cores:
//   taskset -c 0,1 build/bench/arl_bench_import lightroom_cloud
// Libraries written with SQLite, each asset document holding the real test
// XMP (10 KB) inline: 20,000 of them make a 200 MB catalogue, whose copy
// (three digests of each file) is timed beside "cp" then three "sha256sum"
// of the same file in the same run (target: at most 1.5x); 50,000 of them
// are read by readPhotos (target: at most 5 s). The identification of a
// preview against 10,000 catalogue photos of which 100 share a cloud
// photo's capture date reads only those 100 originals in full (bytes
// counted against the bytes of every original); the whole preview (the
// propose-only import over a real catalogue of 10,000 photos, 100 of them
// matched and translated) is timed with every byte the process read.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "import/lightroom/cloud_identify.h"
#include "import/lightroom/cloud_import.h"
#include "import/lightroom/cloud_library.h"

namespace banc_lightroom_cloud {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Times the copying and reading of made-up cloud libraries, and the matching of cloud photos to a
// catalogue. Bibliotheque writes an SQLite library into its own temporary folder and removes it on
// destruction; petite() and grande() build one each on first use and keep it until the process
// ends, so the two copy benchmarks work on the same file. The two preview benchmarks need no
// library: they fill CloudPhoto and PhotoRecord vectors with matching names and dates over hard
// links of one JPEG. Setup stays outside the timed loops, and counters such as the bytes read keep
// the last iteration's value.
struct Bibliotheque {
    fs::path dossier, mcat;
    explicit Bibliotheque(int documents) {
        std::string m = (fs::temp_directory_path() / "arl-bench-cloud-XXXXXX").string();
        if (!::mkdtemp(m.data())) std::exit(1);
        dossier = m;
        fs::create_directories(dossier / "settings");
        std::ifstream in(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp", std::ios::binary);
        const std::string xmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (xmp.empty()) std::exit(1);
        mcat = dossier / "Managed Catalog.mcat";
        sqlite3* db = nullptr;
        sqlite3_open(mcat.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE docs(fullDocId TEXT, type TEXT, subtype TEXT, hasConflicts INTEGER, deleted INTEGER, "
                     "winningRevSequence INTEGER, localDocId INTEGER);"
                     "CREATE TABLE revs(sequence INTEGER PRIMARY KEY, deleted INTEGER, content BLOB); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* d = nullptr;
        sqlite3_stmt* r = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?,'asset','image',0,0,?,?)", -1, &d, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO revs VALUES(?,0,?)", -1, &r, nullptr);
        for (int i = 1; i <= documents; ++i) {
            const std::string id = "asset-" + std::to_string(i);
            // nlohmann reads a brace list as an object only if every element is a pair that starts
            // with a string, hence the doubled braces around xmpCameraRaw: with a single brace it
            // would become a two-element array. The id appended to the XMP makes each document's
            // text different.
            const json c = {{"importSource", {{"fileName", "IMG_" + std::to_string(i) + ".CR3"}, {"sha256", std::string(64, 'a')}}},
                            {"captureDate", "2023-07-01T12:34:56"},
                            {"develop", {{"xmpCameraRaw", xmp + "<!-- " + id + " -->"}}}};
            const auto mp = json::to_msgpack(c);
            sqlite3_bind_text(d, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            // Row i of docs gets i as both winningRevSequence and localDocId, and row i of revs
            // has sequence i, so each document points at its own single revision.
            sqlite3_bind_int(d, 2, i);
            sqlite3_bind_int(d, 3, i);
            sqlite3_step(d);
            // A stepped statement must be reset before it can be bound again; otherwise the next
            // turn's binds fail with SQLITE_MISUSE.
            sqlite3_reset(d);
            sqlite3_bind_int(r, 1, i);
            sqlite3_bind_blob(r, 2, mp.data(), int(mp.size()), SQLITE_TRANSIENT);
            sqlite3_step(r);
            sqlite3_reset(r);
        }
        sqlite3_finalize(d);
        sqlite3_finalize(r);
        sqlite3_exec(db, "COMMIT; CREATE INDEX docs_local ON docs(localDocId);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Bibliotheque() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

Bibliotheque& petite() {
    static Bibliotheque b(20000);
    return b;
}

Bibliotheque& grande() {
    static Bibliotheque b(50000);
    return b;
}

void BM_CopiePrivee200Mo(benchmark::State& state) {
    Bibliotheque& b = petite();
    for (auto _ : state) {
        std::string erreur;
        auto lecteur = vantorel::lrcat::LightroomCloud::openCopy(b.mcat.string(), &erreur);
        if (!lecteur) {
            state.SkipWithError(erreur.c_str());
            return;
        }
        // Releasing the reader is kept out of the time: left to the end of the scope, its
        // destructor would run with the clock going.
        state.PauseTiming();
        lecteur.reset();
        state.ResumeTiming();
    }
    state.counters["Mo"] = double(fs::file_size(b.mcat)) / 1048576.0;
}
BENCHMARK(BM_CopiePrivee200Mo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpPuisTroisSha256sum200Mo(benchmark::State& state) {
    Bibliotheque& b = petite();
    const fs::path copie = b.dossier / "copie.mcat";
    // No sync: the peer is not charged the copy's fsync that ours makes.
    const std::string c = "cp '" + b.mcat.string() + "' '" + copie.string() + "' && sha256sum '" + b.mcat.string() +
                          "' '" + copie.string() + "' '" + b.mcat.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(c.c_str()) != 0) state.SkipWithError("cp");
        state.PauseTiming();
        fs::remove(copie);
        state.ResumeTiming();
    }
}
// The work is done in child processes, whose CPU time is not counted as this process's: only the
// wall clock shows it.
BENCHMARK(BM_CpPuisTroisSha256sum200Mo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LirePhotos50000(benchmark::State& state) {
    std::string erreur;
    auto lecteur = vantorel::lrcat::LightroomCloud::openCopy(grande().mcat.string(), &erreur);
    if (!lecteur) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        const auto photos = lecteur->readPhotos(&erreur);
        n = photos.size();
        // The count must stay equal to the number grande() is built with: a reader that dropped
        // documents would otherwise look faster.
        if (!erreur.empty() || n != 50000) state.SkipWithError("lecture");
    }
    state.counters["photos"] = double(n);
}
BENCHMARK(BM_LirePhotos50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IdentifierApercu10000(benchmark::State& state) {
    std::string m = (fs::temp_directory_path() / "arl-bench-identify-XXXXXX").string();
    if (!::mkdtemp(m.data())) std::exit(1);
    const fs::path dossier = m;
    // One real camera file under 10,000 names (hard links: the disk holds it once).
    const fs::path source = dossier / "source.JPG";
    fs::copy_file(fs::path(ARL_BENCH_TESTDATA) / "jpeg" / "Nikon_D90_DSC_0010.JPG", source);
    std::vector<vantorel::lrcat::CloudPhoto> cloud;
    std::vector<vantorel::PhotoRecord> catalogue;
    std::int64_t tousLesOctets = 0;
    for (int i = 0; i < 10000; ++i) {
        const bool memeDate = i % 100 == 0;
        const std::string nom = "IMG_" + std::to_string(i) + ".JPG";
        const fs::path chemin = dossier / nom;
        fs::create_hard_link(source, chemin);
        tousLesOctets += std::int64_t(fs::file_size(chemin));
        char date[32];
        // Minute and second repeat every 3,600 photos, month and day every 84, so a whole date
        // repeats only after 25,200: the 10,000 dates are all different, and a cloud photo's date
        // belongs to one catalogue photo. Photo 100 gets 2015-05-17T10:01:40.
        std::snprintf(date, sizeof date, "2015-%02d-%02dT10:%02d:%02d", 1 + i % 12, 1 + i % 28, (i / 60) % 60,
                      i % 60);
        vantorel::PhotoRecord r;
        r.id = i + 1;
        r.file_path = vantorel::SharedText(chemin.string());
        r.file_name = vantorel::SharedText(nom);
        r.captured_at = vantorel::SharedText(date);
        catalogue.push_back(r);
        if (memeDate) {
            vantorel::lrcat::CloudPhoto c;
            c.fileName = nom;
            c.captureDate = date;
            c.captureDateFromExif = true;
            cloud.push_back(c);
        }
    }
    std::int64_t lus = 0;
    for (auto _ : state) {
        // A new identifier at each turn carries nothing over from the one before, and
        // catalogue.front() is photo 0, one of the 100 that have a cloud counterpart.
        vantorel::lrcat::CloudIdentifier id(cloud);
        id.readCatalogue(catalogue, {}, {});
        lus = id.bytesHashed();
        benchmark::DoNotOptimize(id.identify(catalogue.front()));
    }
    // All originals have the same size, so the division turns bytes into files: 100 files hashed
    // in full give 100.
    state.counters["originaux_lus"] = double(lus / std::int64_t(fs::file_size(source)));
    state.counters["Mo_lus"] = double(lus) / 1048576.0;
    state.counters["Mo_tous"] = double(tousLesOctets) / 1048576.0;
    fs::remove_all(dossier);
}
BENCHMARK(BM_IdentifierApercu10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Bytes the process has read through read(2) and its kin so far.
std::int64_t octetsLusProcessus() {
    std::ifstream io("/proc/self/io");
    std::string cle;
    std::int64_t valeur = 0;
    // The file is a list of lines such as "rchar: 4096", so the key is read with its colon. rchar
    // also counts reads served from the page cache, but not pages read through a memory map.
    while (io >> cle >> valeur)
        if (cle == "rchar:") return valeur;
    return 0;
}

void BM_ApercuComplet10000(benchmark::State& state) {
    std::string m = (fs::temp_directory_path() / "arl-bench-preview-XXXXXX").string();
    if (!::mkdtemp(m.data())) std::exit(1);
    const fs::path dossier = m;
    const fs::path source = dossier / "source.JPG";
    fs::copy_file(fs::path(ARL_BENCH_TESTDATA) / "jpeg" / "Nikon_D90_DSC_0010.JPG", source);
    std::ifstream in(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp", std::ios::binary);
    std::string xmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The curves of the 2010 process, which the cloud library does not write.
    for (const std::string nom : {"ToneCurve", "ToneCurveRed", "ToneCurveGreen", "ToneCurveBlue"}) {
        // The closing bracket in the search keeps ToneCurve from matching the longer names that
        // begin with it. Positions are looked up again for each name, as every erase shifts what
        // follows.
        const auto debut = xmp.find("<crs:" + nom + ">");
        const std::string ferme = "</crs:" + nom + ">";
        const auto fin = xmp.find(ferme, debut);
        if (debut == std::string::npos || fin == std::string::npos) std::exit(1);
        // The cut runs from the opening tag to the end of the closing one: with debut 100, fin 400
        // and a closing tag of 16 characters, 316 characters go.
        xmp.erase(debut, fin + ferme.size() - debut);
    }
    std::string erreur;
    auto cat = vantorel::Catalog::open((dossier / "c.vtcat").string(), &erreur);
    if (!cat) std::exit(1);
    std::vector<vantorel::lrcat::CloudPhoto> cloud;
    std::vector<vantorel::PhotoRecord> records;
    for (int i = 0; i < 10000; ++i) {
        const std::string nom = "IMG_" + std::to_string(i) + ".JPG";
        const fs::path chemin = dossier / nom;
        fs::create_hard_link(source, chemin);
        char date[32];
        std::snprintf(date, sizeof date, "2015-%02d-%02dT10:%02d:%02d", 1 + i % 12, 1 + i % 28, (i / 60) % 60,
                      i % 60);
        vantorel::PhotoRecord r;
        r.file_path = vantorel::SharedText(chemin.string());
        r.file_name = vantorel::SharedText(nom);
        r.captured_at = vantorel::SharedText(date);
        records.push_back(r);
        if (i % 100 == 0) {
            vantorel::lrcat::CloudPhoto c;
            c.id = "asset-" + std::to_string(i);
            c.fileName = nom;
            c.captureDate = date;
            c.captureDateFromExif = true;
            c.xmp = xmp;
            cloud.push_back(c);
        }
    }
    if (cat->addPhotosBatch(records, &erreur).inserted != std::int64_t(records.size())) std::exit(1);
    vantorel::lrcat::CloudImportOptions options;
    options.replaceExistingSettings = true;
    options.proposeOnly = true;
    options.lookStoreRoot = (dossier / "looks").string();
    std::int64_t lus = 0;
    std::int64_t proposes = 0;
    for (auto _ : state) {
        // rchar only grows over the life of the process; the difference leaves out the reads made
        // for the setup.
        const std::int64_t avant = octetsLusProcessus();
        const auto rapport = vantorel::lrcat::importCloudInto(*cat, cloud, options, {}, {});
        lus = octetsLusProcessus() - avant;
        proposes = rapport.proposed;
    }
    state.counters["proposes"] = double(proposes);
    state.counters["Mo_lus_processus"] = double(lus) / 1048576.0;
    state.counters["Mo_tous_originaux"] = double(10000 * std::int64_t(fs::file_size(source))) / 1048576.0;
    // The catalogue is closed before the folder that holds its file is removed.
    cat.reset();
    fs::remove_all(dossier);
}
BENCHMARK(BM_ApercuComplet10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_lightroom_cloud

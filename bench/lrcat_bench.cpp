// Lightroom catalogue import, one core:
//   taskset -c 0 build/bench/arl_bench_import lrcat
// - a 100,000-image catalogue made by the sqlite3 shell (the tables and
//   columns the reader's statements name, filled by recursive CTEs; every
//   photo with a develop text of the real catalogue's size), read as the
//   import reads it: openImmutableCopy + readPhotos + counts +
//   readDevelopSettings. Target <= 2 s warm and <= 2x the sqlite3 shell
//   running the same statements on the same file (BM_Sqlite3ShellSameStatements,
//   its "Run Time: real" summed; the shell reads the file in place, the reader
//   copies it first);
// - parseLua + luaDevelopToXmp on the real catalogue's develop texts,
//   target >= 40 MB/s; translateDevelopSettings on the same texts, target
//   >= 1,000 texts/s;
// - planDePlageProfondeur on a 2048x1536 plane, target >= 100 MP/s.
// The catalogue lives under TMPDIR and is removed at the end. Before the
// timings, what the import makes of the real catalogue is printed: its
// photos, their develop translations and the smart collections.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "import/lightroom/develop_translation.h"
#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/lua_table.h"
#include "import/lightroom/lua_to_xmp.h"
#include "import/lightroom/smart_rules_translation.h"
#include "presets/lightroom_masks.h"

namespace banc_lrcat {

namespace {

namespace fs = std::filesystem;
using namespace vantorel::lrcat;

// The build must define ARL_BENCH_TESTDATA as a string literal. When this catalogue cannot be
// opened, the generated one falls back to a short built-in text, the two text benchmarks are
// skipped and nothing is printed at the start.
const fs::path kBancCatalogueReel = fs::path(ARL_BENCH_TESTDATA) / "catalogs" / "lrcat5_test_catalog_1.lrcat";

// Returns an empty vector when the catalogue cannot be opened; the callers test for that instead
// of receiving an error.
std::vector<std::string> bancTextesReels() {
    std::vector<std::string> r;
    if (auto l = LrcatReader::openImmutableCopy(kBancCatalogueReel.string(), nullptr))
        for (const auto& [id, texte] : l->readDevelopSettings()) r.push_back(texte);
    return r;
}

// A printf format of a develop text for SQL: the real catalogue's first text
// with its exposure and temperature left to the row.
std::string bancModeleTexte() {
    std::vector<std::string> reels = bancTextesReels();
    // The fallback contains the exact spellings searched for below, so its exposure and
    // temperature vary by row too.
    std::string t = reels.empty() ? "s = { Exposure2012 = 0,\nTemperature = 2900,\nTint = 4 }" : reels.front();
    std::string r;
    for (char c : t) {
        // The text passes through two readers: SQL needs a quote doubled inside its literal, and
        // printf needs a percent sign doubled. For example, it's 50% becomes it''s 50%%. This must
        // come before the replacements below, or their own format marks would be doubled and
        // printed as plain text.
        if (c == '%') r += "%%";
        else if (c == '\'') r += "''";
        else r += c;
    }
    // Replaces the first occurrence only, and leaves the text unchanged when the spelling is not
    // found.
    const auto remplacer = [&](const std::string& de, const std::string& par) {
        if (const std::size_t p = r.find(de); p != std::string::npos) r.replace(p, de.size(), par);
    };
    // The SQL passes exposure first and temperature second, and printf hands its arguments out by
    // position, so the marks must stand in that order in the text. Row 57 gets 0.57 and 3057.
    remplacer("Exposure2012 = 0,", "Exposure2012 = %.2f,");
    remplacer("Temperature = 2900,", "Temperature = %d,");
    return r;
}

// Owns a temporary folder with the generated catalogue and the scripts. An object that exists is
// complete, since the constructor ends the process when a step fails, so the benchmarks need not
// check it.
struct BancCatalogue {
    fs::path dossier;
    std::string chemin;
    std::string requetes;  // the reader's statements, for the shell

    BancCatalogue() {
        // An empty TMPDIR counts as unset and leads to /tmp.
        const char* t = std::getenv("TMPDIR");
        std::string modele = std::string(t && *t ? t : "/tmp") + "/arl-bench-lrcat-XXXXXX";
        // mkdtemp writes the chosen name over the six X in place, so the string must be writable
        // and end with them. Only after this call does modele hold the real folder.
        if (!::mkdtemp(modele.data())) {
            std::fprintf(stderr, "dossier temporaire impossible\n");
            std::exit(1);
        }
        dossier = modele;
        chemin = (dossier / "catalogue-100k.lrcat").string();
        // Images 1 to 95,000 are masters with a file each; the last 5,000 are virtual copies, so
        // image 95,001 has master 1 and shares file 1. Every master gets three keywords: link rows
        // 1 to 3 all belong to image 1. The 2,000 stacks hold two images each: row 3 puts image 60
        // first in stack 2. Collections 1 to 10 are groups and parents of the other 190, where
        // multiples of three are smart.
        const std::string script = (dossier / "creer.sql").string();
        // The stream is a temporary, destroyed at the end of this statement, so the script is
        // flushed and closed before the shell reads it. Turning the journal and syncs off and
        // using one transaction keeps the filling fast; the file is disposable, so durability does
        // not matter. Most columns have no declared type and therefore store values as given:
        // sizes and picks go in as reals such as 6000.0 and -1.0, while ratings are integers.
        std::ofstream(script) <<
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;\n"
            "CREATE TABLE Adobe_variablesTable(id_local INTEGER PRIMARY KEY, name, value);\n"
            "INSERT INTO Adobe_variablesTable(name, value) VALUES('Adobe_DBVersion', '1300025'), "
            "('Adobe_CrsVersion', '16.0');\n"
            "CREATE TABLE AgLibraryRootFolder(id_local INTEGER PRIMARY KEY, absolutePath);\n"
            "CREATE TABLE AgLibraryFolder(id_local INTEGER PRIMARY KEY, pathFromRoot, rootFolder);\n"
            "CREATE TABLE AgLibraryFile(id_local INTEGER PRIMARY KEY, baseName, extension, folder);\n"
            "CREATE TABLE Adobe_images(id_local INTEGER PRIMARY KEY, masterImage INTEGER, copyName, rating, pick, "
            "colorLabels, orientation, captureTime, fileWidth, fileHeight, rootFile INTEGER);\n"
            "CREATE INDEX index_Adobe_images_masterImage ON Adobe_images(masterImage);\n"
            "CREATE TABLE AgLibraryIPTC(id_local INTEGER PRIMARY KEY, image INTEGER, caption, copyright);\n"
            "CREATE TABLE AgLibraryKeyword(id_local INTEGER PRIMARY KEY, parent INTEGER, name);\n"
            "CREATE TABLE AgLibraryKeywordImage(id_local INTEGER PRIMARY KEY, image INTEGER, tag INTEGER);\n"
            "CREATE TABLE AgLibraryFolderStack(id_local INTEGER PRIMARY KEY);\n"
            "CREATE TABLE AgLibraryFolderStackImage(id_local INTEGER PRIMARY KEY, image INTEGER, stack INTEGER, "
            "position);\n"
            "CREATE TABLE AgLibraryCollection(id_local INTEGER PRIMARY KEY, parent INTEGER, name, creationId, "
            "systemOnly);\n"
            "CREATE TABLE Adobe_imageDevelopSettings(id_local INTEGER PRIMARY KEY, image INTEGER, text);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
            "INSERT INTO AgLibraryRootFolder SELECT i, printf('/Volumes/Photos %d/', i) FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO AgLibraryFolder SELECT i, printf('%d/%02d-reportage/', 2000 + i % 25, i % 12 + 1), i % 4 + 1 "
            "FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 95000) "
            "INSERT INTO AgLibraryFile SELECT i, printf('IMG_%05d', i), CASE i % 5 WHEN 0 THEN 'jpg' ELSE 'CR3' END, "
            "i % 400 + 1 FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO Adobe_images SELECT i, CASE WHEN i > 95000 THEN i - 95000 END, "
            "CASE WHEN i > 95000 THEN printf('Copie %d', i) END, i % 6, (i % 3) - 1.0, "
            "CASE i % 7 WHEN 1 THEN 'Red' WHEN 2 THEN 'Rouge' WHEN 3 THEN 'Blue' ELSE '' END, "
            "CASE i % 4 WHEN 0 THEN 'BC' ELSE 'AB' END, printf('20%02d-%02d-%02dT10:%02d:00.5', i % 24, i % 12 + 1, "
            "i % 28 + 1, i % 60), 6000.0, 4000.0, CASE WHEN i > 95000 THEN i - 95000 ELSE i END FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 95000) "
            "INSERT INTO AgLibraryIPTC(image, caption, copyright) SELECT i, printf('Légende %d', i), '© Auteur' "
            "FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO AgLibraryKeyword SELECT i, CASE WHEN i > 20 THEN i % 20 + 1 END, printf('mot %d', i) FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 285000) "
            "INSERT INTO AgLibraryKeywordImage(image, tag) SELECT (i - 1) / 3 + 1, i % 500 + 1 FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO AgLibraryFolderStack SELECT i FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO AgLibraryFolderStackImage(image, stack, position) SELECT i * 20, (i - 1) / 2 + 1, "
            "(i - 1) % 2 + 1 FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO AgLibraryCollection SELECT i, CASE WHEN i > 10 THEN i % 10 + 1 END, printf('Collection %d', "
            "i), CASE WHEN i <= 10 THEN 'com.adobe.ag.library.group' WHEN i % 3 = 0 THEN "
            "'com.adobe.ag.library.smart_collection' ELSE 'com.adobe.ag.library.collection' END, 0.0 FROM n;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO Adobe_imageDevelopSettings(image, text) SELECT i, printf('" + bancModeleTexte() +
            "', (i % 200) / 100.0, 3000 + i % 4000) FROM n;\n"
            "COMMIT;\n";
        const std::string commande = "sqlite3 '" + chemin + "' < '" + script + "' > /dev/null 2>&1";
        // All output is discarded, so the exit status is the only sign of failure. It is nonzero
        // when the shell cannot be found as well.
        if (std::system(commande.c_str()) != 0) {
            std::fprintf(stderr, "sqlite3 absent ou en echec\n");
            std::exit(1);
        }
        requetes =
            "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='Adobe_images';\n"
            "SELECT name, value FROM Adobe_variablesTable WHERE name IN ('Adobe_DBVersion','Adobe_CrsVersion');\n"
            "SELECT i.id_local, i.masterImage, i.copyName, i.rating, i.pick,        i.colorLabels, i.orientation, "
            "i.captureTime,        i.fileWidth, i.fileHeight,        r.absolutePath, fo.pathFromRoot, fi.baseName, "
            "fi.extension,        fi.id_local, fo.id_local, r.id_local FROM Adobe_images i LEFT JOIN AgLibraryFile "
            "fi ON i.rootFile = fi.id_local LEFT JOIN AgLibraryFolder fo ON fi.folder = fo.id_local LEFT JOIN "
            "AgLibraryRootFolder r ON fo.rootFolder = r.id_local ORDER BY (i.masterImage IS NOT NULL), i.id_local;\n"
            "SELECT COUNT(*) FROM pragma_table_info('AgLibraryIPTC') WHERE name='title';\n"
            "SELECT COUNT(*) FROM pragma_table_info('AgLibraryIPTC') WHERE name='creator';\n"
            "SELECT image, caption, copyright, NULL, NULL FROM AgLibraryIPTC;\n"
            "SELECT image, tag FROM AgLibraryKeywordImage;\n"
            "SELECT image, stack, position FROM AgLibraryFolderStackImage;\n"
            "SELECT COUNT(*) FROM Adobe_images WHERE masterImage IS NULL;\n"
            "SELECT COUNT(*) FROM Adobe_images WHERE masterImage IS NOT NULL;\n"
            "SELECT COUNT(*) FROM AgLibraryCollection WHERE creationId LIKE '%group%';\n"
            "SELECT COUNT(*) FROM AgLibraryCollection WHERE creationId LIKE '%smart%';\n"
            "SELECT COUNT(*) FROM AgLibraryCollection WHERE instr(coalesce(CAST(creationId AS TEXT), ''), 'group') = 0 "
            "AND instr(coalesce(CAST(creationId AS TEXT), ''), 'smart') = 0 AND (systemOnly IS NULL OR "
            "CAST(systemOnly AS TEXT) IN ('', '0', '0.0'));\n"
            "SELECT COUNT(*) FROM AgLibraryKeyword WHERE name IS NOT NULL AND name != '';\n"
            "SELECT COUNT(*) FROM AgLibraryFolderStack;\n"
            "SELECT image, text FROM Adobe_imageDevelopSettings WHERE image IS NOT NULL ORDER BY id_local;\n";
    }
    ~BancCatalogue() {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, since an
        // exception leaving a destructor would end the program.
        fs::remove_all(dossier, ec);
    }
};

BancCatalogue& bancCatalogue() {
    // The first benchmark that asks for it pays for the generation, and both then use the same
    // file. Each asks before its timing loop, so the generation is not measured. The folder is
    // removed when statics are destroyed at normal exit.
    static BancCatalogue c;
    return c;
}

void BM_ReadCatalogue100k(benchmark::State& state) {
    BancCatalogue& c = bancCatalogue();
    std::size_t photos = 0, textes = 0, octets = 0;
    for (auto _ : state) {
        std::string erreur;
        auto r = LrcatReader::openImmutableCopy(c.chemin, &erreur);
        if (!r) {
            state.SkipWithError(erreur.c_str());
            // SkipWithError only marks the run as failed and does not leave the function; without
            // the return, the empty reader would be used below.
            return;
        }
        const std::vector<LrPhoto> p = r->readPhotos(&erreur);
        const LrCounts n = r->counts();
        const auto reglages = r->readDevelopSettings(&erreur);
        benchmark::DoNotOptimize(n);
        photos = p.size();
        textes = reglages.size();
        // Reset in each iteration so that the counter gives the text volume of one read, not the
        // sum of five.
        octets = 0;
        for (const auto& [id, t] : reglages) octets += t.size();
    }
    state.counters["photos"] = double(photos);
    state.counters["textes"] = double(textes);
    state.counters["Mo_textes"] = double(octets) / 1e6;
    state.counters["Mo_fichier"] = double(fs::file_size(c.chemin)) / 1e6;
}
// Wall time includes waiting on the file and matches the real time the shell reports for itself.
// The fixed count keeps this slow benchmark to five reads.
BENCHMARK(BM_ReadCatalogue100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The benchmark's own time also includes starting the shell and reading its pipe. The figure to
// compare with the reader is the shell_real_ms counter, made only from the times the shell prints.
void BM_Sqlite3ShellSameStatements(benchmark::State& state) {
    BancCatalogue& c = bancCatalogue();
    const std::string script = (c.dossier / "requetes.sql").string();
    // Rows go to /dev/null so that printing them costs little, while the parsing below counts on
    // the timer lines still reaching the pipe. The temporary stream closes the script before the
    // shell is started.
    std::ofstream(script) << ".output /dev/null\n.timer on\n" << c.requetes;
    const std::string commande = "sqlite3 -readonly '" + c.chemin + "' < '" + script + "' 2>&1";
    double totalMs = 0;
    for (auto _ : state) {
        std::FILE* p = ::popen(commande.c_str(), "r");
        if (!p) {
            state.SkipWithError("sqlite3 introuvable");
            return;
        }
        char ligne[256];
        double somme = 0;
        int n = 0;
        while (std::fgets(ligne, sizeof ligne, p)) {
            double s = 0;
            // Each statement prints one such line: "Run Time: real 0.120 user ..." adds 0.120
            // second. Other lines, including errors merged in from stderr, do not match and are
            // passed over.
            if (std::sscanf(ligne, "Run Time: real %lf", &s) == 1) somme += s, ++n;
        }
        // pclose comes first so that the child is waited for in every case. The test on n rejects
        // a shell that ended normally but printed no timing, which would otherwise count as zero
        // milliseconds.
        if (::pclose(p) != 0 || n == 0) {
            state.SkipWithError("sqlite3 absent ou en echec");
            return;
        }
        totalMs += somme * 1000;
    }
    // Mean per run of the script: the total covers all iterations.
    state.counters["shell_real_ms"] = totalMs / double(state.iterations());
}
BENCHMARK(BM_Sqlite3ShellSameStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

const std::vector<std::string>& bancTextes() {
    // Read once and shared by both text benchmarks, so opening the catalogue stays out of their
    // loops. An empty result is kept as well and makes both skip.
    static const std::vector<std::string> t = bancTextesReels();
    return t;
}

void BM_ParseLuaToXmp(benchmark::State& state) {
    const auto& textes = bancTextes();
    // Without texts the loop would run over nothing and report a meaningless rate.
    if (textes.empty()) {
        state.SkipWithError("catalogue Lightroom de test absent");
        return;
    }
    std::size_t octets = 0;
    for (auto _ : state) {
        for (const std::string& t : textes) {
            // A new vector for each text, so notes do not pile up from one pass to the next and
            // change the cost.
            std::vector<std::string> notes;
            benchmark::DoNotOptimize(luaDevelopToXmp(t, &notes, nullptr));  // parseLua, then the packet
            octets += t.size();
        }
    }
    // The library divides a total by the total time, so octets keeps growing across iterations
    // here, unlike in BM_ReadCatalogue100k.
    state.SetBytesProcessed(std::int64_t(octets));
}
BENCHMARK(BM_ParseLuaToXmp);

void BM_TranslateDevelopSettings(benchmark::State& state) {
    const auto& textes = bancTextes();
    if (textes.empty()) {
        state.SkipWithError("catalogue Lightroom de test absent");
        return;
    }
    // One context serves every text, with the flags for a photo and a proprietary raw set, so each
    // pass does the same work whichever photo a text came from.
    vantorel::presets::PhotoContext contexte;
    contexte.orientation = 1;
    contexte.aspectRatio = 1.5;
    contexte.forPhoto = true;
    contexte.proprietaryRaw = true;
    std::int64_t n = 0;
    for (auto _ : state) {
        for (const std::string& t : textes) {
            DevelopTranslation r = translateDevelopSettings(t, &contexte, nullptr, 1);
            benchmark::DoNotOptimize(r);
            ++n;
        }
    }
    // One item is one text, so the reported rate reads directly as texts per second.
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_TranslateDevelopSettings);

void BM_PlanDePlageProfondeur(benchmark::State& state) {
    const int l = 2048, h = 1536;
    std::vector<float> plan(std::size_t(l) * h);
    // The fixed seed gives the same plane on every run, which keeps timings comparable.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    for (float& v : plan) v = u(rng);
    for (auto _ : state) {
        auto m = planDePlageProfondeur(plan.data(), l, h, 0.3, 0.6, 0.1);
        benchmark::DoNotOptimize(m);
    }
    // The cast makes the product 64-bit: at 3,145,728 pixels a pass, an int would overflow from
    // the 683rd iteration on.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * l * h);
    // The rate flag divides the total by the elapsed time, which is wall time here. A pass of 20
    // ms would show about 157.
    state.counters["MP_par_s"] =
        benchmark::Counter(double(l) * h / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanDePlageProfondeur)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the import makes of the real catalogue, printed before the timings.
void bancMontrerCatalogueReel() {
    auto r = LrcatReader::openImmutableCopy(kBancCatalogueReel.string(), nullptr);
    // A catalogue that cannot be opened is passed over silently, so the benchmarks that do not
    // need it still run.
    if (!r) return;
    std::printf("Catalogue %s (version %s)\n", kBancCatalogueReel.filename().c_str(), r->dbVersion.c_str());
    const std::vector<LrPhoto> photos = r->readPhotos();
    const auto reglages = r->readDevelopSettings();
    // Reused for all photos with only the orientation updated; the other fields keep their
    // defaults, so these translations can differ from those BM_TranslateDevelopSettings times.
    vantorel::presets::PhotoContext contexte;
    for (const LrPhoto& p : photos) {
        std::printf("  photo %lld : %s, %dx%d, %s\n", static_cast<long long>(p.id), p.path.c_str(), p.fileWidth,
                    p.fileHeight, p.captureTime.c_str());
        // A photo without a develop text gets its first line only.
        if (const auto t = reglages.find(p.id); t != reglages.end()) {
            contexte.orientation = p.orientation;
            const DevelopTranslation d = translateDevelopSettings(t->second, &contexte, nullptr, 0);
            // The string built for the error is a temporary that lives until the end of the whole
            // statement, so its pointer is still valid while printf runs.
            std::printf("    réglages : %zu fidèles, %zu approchés, %zu ignorés%s\n", d.mapped.size(),
                        d.approximated.size(), d.ignored.size(), d.ok ? "" : (" (" + d.error + ")").c_str());
        }
    }
    for (const LrCollection& c : r->readCollections()) {
        // Only collections of kind 2 have their rules translated and printed.
        if (c.kind != 2) continue;
        const SmartRulesTranslation t = translateSmartRules(c.smartRules);
        // Reading the first unsupported entry relies on translateSmartRules giving at least one
        // whenever ok is false.
        std::printf("  collection intelligente « %s » : %s\n", c.name.c_str(),
                    t.ok ? t.json.c_str() : t.unsupported.front().c_str());
    }
}

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the listing can come first. It is printed
// before the options are read, hence even when a filter selects no benchmark of this group.
int main(int argc, char** argv) {
    bancMontrerCatalogueReel();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it knows from argv; whatever is left is unknown and ends the
    // program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_lrcat

// The automatic editing worker's jobs on a real catalogue: the metered batch
// over 50 entries of one 24 Mpx DNG beside 50 runs of `dcraw_emu -h` on the
// same file, the learned batch over 200 camera JPEGs (photos per second), the
// undo of 1,000 photos, and how long letting go of the catalogue takes with
// the 24 Mpx RAW in hand. The DNG is ARL_OUVRIER_FICHIER, else one that
// make-dng writes from a test photo.
//   taskset -c 0,1 build/bench/arl_bench_auto auto_ouvrier

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auto/auto_edit_worker.h"
#include "auto/style_learning.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/chemin_construction.h"

namespace banc_auto_ouvrier {

namespace {

using namespace vantorel;
namespace fs = std::filesystem;

// Both are set by main before the benchmarks run, and the benchmarks only read them: the DNG to
// edit, and the temporary folder under which each catalogue gets its own subfolder.
std::string gDng;
fs::path gDossier;

// Chooses the DNG and returns false when there is none to use. A non-empty environment variable
// wins outright: if its file doesn't exist the answer is false, with no fallback to make-dng.
bool preparerDng(const QTemporaryDir& dossier) {
    if (const char* f = std::getenv("ARL_OUVRIER_FICHIER"); f != nullptr && *f != '\0') {
        gDng = f;
        return fs::exists(gDng);
    }
#ifdef ARL_MAKE_DNG
    const QString sortie = dossier.filePath(QStringLiteral("ouvrier-24mpx.dng"));
    QProcess p;
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_MAKE_DNG),
            {QStringLiteral("--size"), QStringLiteral("6000x4000"),
             QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"), sortie});
    // waitForFinished also returns false when the program could not start, or still runs after two
    // minutes.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return false;
    gDng = sortie.toStdString();
    return true;
#else
    (void)dossier;
    return false;
#endif
}

// A fresh catalogue whose n photos are hard links to the given files in turn
// (their contents read, never written), each with the default settings.
struct Catalogue {
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;

    // Needs at least one file, since the index is taken modulo their number. On failure nothing is
    // thrown for the catalogue: it stays null with no ids if it can't be opened, and a photo that
    // can't be added is left out, so ids may hold fewer than n. The benchmarks notice by comparing
    // their counts with the number expected.
    Catalogue(const std::string& nom, const std::vector<std::string>& fichiers, int n) {
        const fs::path dossier = gDossier / nom;
        // Each iteration reuses the same name, so what the previous one left is erased first.
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        std::string erreur;
        catalogue = Catalog::open((dossier / "ouvrier.vtcat").string(), &erreur);
        if (!catalogue) return;
        for (int k = 0; k < n; ++k) {
            const fs::path source = fichiers[size_t(k) % fichiers.size()];
            // The number in front keeps the names distinct when a file serves several times: with
            // three files, photos 1 and 4 both come from file 1.
            const fs::path lien = dossier / (std::to_string(k) + "-" + source.filename().string());
            std::error_code ec;
            fs::create_hard_link(source, lien, ec);
            // A hard link can't cross file systems, and the temporary folder may be on another one
            // than the photos; a copy then takes its place.
            if (ec) fs::copy_file(source, lien, ec);
            PhotoRecord r;
            r.file_path = lien.string();
            r.file_name = lien.filename().string();
            // Drops the dot, ".JPG" becoming "JPG". The source must have an extension, because
            // substr(1) throws on an empty string.
            r.ext = source.extension().string().substr(1);
            r.iso = 100;
            r.focal_len = 35;
            if (const auto id = catalogue->addPhoto(r, &erreur)) ids.push_back(*id);
        }
    }
};

// One batch on the calling thread; the counts of its end.
struct Fin {
    // Stays at -1 until applyFinished arrives, which tells a batch that never reported its end
    // from one that wrote nothing.
    int ecrites = -1, ignorees = 0, illisibles = 0;
};
// The function passed as remplir picks the kind of batch, mesure or appris, once the common fields
// are set and before the run starts.
Fin appliquer(const Catalogue& c, void (*remplir)(AutoEditWorker&)) {
    AutoEditWorker w(c.catalogue);
    w.ids = c.ids;
    w.includeEdited = true;
    remplir(w);
    Fin fin;
    // The direct connection runs the lambda inside the emission, so fin is filled by the time
    // runApply returns, with no event loop needed.
    QObject::connect(&w, &AutoEditWorker::applyFinished, &w,
                     [&fin](int a, int s, int u, const QList<qlonglong>&, const QStringList&, const QStringList&,
                            bool) { fin = {a, s, u}; },
                     Qt::DirectConnection);
    w.runApply();
    return fin;
}

void mesure(AutoEditWorker& w) { w.avecReglagesAuto = true; }
void appris(AutoEditWorker& w) {
    autoedit::StyleProfile p = autoedit::factoryProfile();
    // The profile travels to the worker as JSON text, so this change must come before toJson.
    p.baseSeule = false;
    w.profileJson = QString::fromStdString(autoedit::toJson(p));
}

void BM_LotMesure50Dng(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the catalogue and its 50 links falls between the pause and the resume, and so
        // stays out of the measured time.
        const Catalogue c("mesure", {gDng}, 50);
        state.ResumeTiming();
        const Fin fin = appliquer(c, &mesure);
        if (fin.ecrites != 50) {
            state.SkipWithError("lot incomplet");
            break;
        }
    }
}
BENCHMARK(BM_LotMesure50Dng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_DcrawEmu50(benchmark::State& state) {
    for (auto _ : state) {
        for (int k = 0; k < 50; ++k) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            // -Z - writes the picture to standard output, here discarded.
            p.start(QStringLiteral("dcraw_emu"), {QStringLiteral("-h"), QStringLiteral("-Z"), QStringLiteral("-"),
                                                  QString::fromStdString(gDng)});
            // The processes run one after another, each with its own two-minute limit.
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                state.SkipWithError("dcraw_emu absent ou en echec");
                return;
            }
        }
    }
}
BENCHMARK(BM_DcrawEmu50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LotAppris200Jpeg(benchmark::State& state) {
    std::vector<std::string> jpeg;
    for (const auto& e : fs::directory_iterator(ARL_BENCH_TESTDATA "/jpeg"))
        if (e.is_regular_file()) jpeg.push_back(e.path().string());
    // A directory is listed in no specified order; sorting gives each photo number the same file
    // from one run to the next.
    std::sort(jpeg.begin(), jpeg.end());
    int photos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Catalogue c("appris", jpeg, 200);
        state.ResumeTiming();
        const Fin fin = appliquer(c, &appris);
        // Skipped and unreadable photos count as handled here, unlike in the metered batch, which
        // requires 50 written. Without an end signal the sum is -1 and the benchmark stops.
        if (fin.ecrites + fin.ignorees + fin.illisibles != 200) {
            state.SkipWithError("lot incomplet");
            break;
        }
        photos += 200;
    }
    // kIsRate divides the total by the elapsed time, the wall clock here: three iterations make
    // 600 photos, so 30 seconds would show 20 per second.
    state.counters["photos/s"] = benchmark::Counter(photos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LotAppris200Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Restaurer1000(benchmark::State& state) {
    const std::string avant = engine::toJson(engine::DevelopParams{});
    engine::DevelopParams apres;
    apres.exposure = 0.7;
    const std::string ecrit = engine::toJson(apres);
    for (auto _ : state) {
        state.PauseTiming();
        const Catalogue c("restaurer", {std::string(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG")}, 1000);
        AutoEditWorker w(c.catalogue);
        for (int64_t id : c.ids) {
            // Puts each photo in its edited state, then fills three parallel lists: the same index
            // gives the photo, the settings to return to and the text just written.
            c.catalogue->setDevelopParams(id, ecrit);
            w.restoreIds.append(id);
            w.restoreAvant.append(QString::fromStdString(avant));
            w.restoreEcrits.append(QString::fromStdString(ecrit));
        }
        int restaurees = -1;
        QObject::connect(&w, &AutoEditWorker::restoreFinished, &w,
                         [&restaurees](int r, int, int, bool) { restaurees = r; }, Qt::DirectConnection);
        // The thousand links, the settings written and the connection are all done by now; the
        // clock restarts for the undo itself.
        state.ResumeTiming();
        w.runRestore();
        if (restaurees != 1000) {
            state.SkipWithError("annulation incomplete");
            break;
        }
    }
}
BENCHMARK(BM_Restaurer1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From the call to lacherCatalogue, made once the worker is about to read
// the 24 Mpx RAW, to its return.
void BM_LacherAvecUnRawEnMain(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const Catalogue c("lacher", {gDng}, 3);
        std::mutex verrou;
        std::condition_variable cv;
        bool lecture = false;
        // The hook is shared by the class, not held by one worker, and it captures this
        // iteration's locals by reference. It must therefore be removed before they go out of
        // scope, as is done after the join.
        AutoEditWorker::definirAttenteAvantLecture([&](const QString&) {
            {
                std::lock_guard<std::mutex> l(verrou);
                lecture = true;
            }
            cv.notify_all();
        });
        auto w = std::make_unique<AutoEditWorker>(c.catalogue);
        w->ids = c.ids;
        w->includeEdited = true;
        w->avecReglagesAuto = true;
        std::thread fil([&w] { w->runApply(); });
        {
            std::unique_lock<std::mutex> l(verrou);
            // The condition covers a hook that ran before this wait began, as well as spurious
            // wake-ups. The wait has no time limit and ends only once the worker has reached a
            // read.
            cv.wait(l, [&] { return lecture; });
        }
        state.ResumeTiming();
        w->lacherCatalogue();
        state.PauseTiming();
        // Waiting for the thread to finish is left out of the measure, but has to come before w is
        // destroyed, since runApply is still using it.
        fil.join();
        AutoEditWorker::definirAttenteAvantLecture({});
        // The timer must be running again when the iteration ends, as the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LacherAvecUnRawEnMain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // QSettings objects built without arguments take their location from this name, which keeps
    // them apart from those of another organisation.
    QCoreApplication::setOrganizationName(QStringLiteral("arl-bench-auto"));
    qRegisterMetaType<QList<qlonglong>>("QList<qlonglong>");
    // Lives until main returns, so the DNG and the catalogues are deleted only after the last
    // benchmark.
    QTemporaryDir dossier;
    gDossier = dossier.path().toStdString();
    // The DNG is prepared before the benchmark options are read, so it is needed even when the
    // filter selects only benchmarks that don't use it.
    if (!preparerDng(dossier)) {
        std::fprintf(stderr, "ARL_OUVRIER_FICHIER absent et make-dng indisponible\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_auto_ouvrier

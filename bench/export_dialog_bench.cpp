// The export dialog, offscreen: its construction with 50 stored recipes, one
// refresh of the section summaries, a proof request's return to the event
// loop, the proof of a 24 MP camera DNG (../shared/tools/make-dng from a
// real photo) through "JPEG pleine résolution" from setProofPhoto to the
// shown picture, timed beside `ardelune-studio export` and darktable-cli on
// the same file in the same run (taking turns, same cores), and closing the
// dialog while that proof renders.
//   taskset -c 13,14 build/bench/arl_bench_ui_export export_dialog
// The children run under `taskset -c $ARL_BENCH_COEURS` (default 13,14).

#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "export/export_settings.h"
#include "ui/export/export_dialog.h"

// Times a dialog in-process and other programs as child processes, so that one run gives
// comparable wall times. The scratch folder and the DNG path are worked out on first use and then
// kept for the whole process; an empty DNG path makes the benchmarks that need it skip. Stored
// recipes reach the dialog through QSettings, so they are written before it is built and cleared
// afterwards, which keeps them out of later benchmarks. Proofs finish through the event loop, so
// the code that waits for one has to keep that loop running on this thread.
extern char** environ;

namespace banc_export_dialog {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

// The process id in the name keeps two runs at the same time out of each other's files.
const fs::path& dossierBancDialogue() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("arl-export-dialog-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

// A non-empty ARL_BENCH_DNG is used as it stands. Otherwise the tool is built into the scratch
// folder and run once. The result is cached, a failure (empty string) included, so the first call
// can be slow: callers make it before their timed loop.
const std::string& dngBancDialogue() {
    static const std::string chemin = []() -> std::string {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return e;
        const fs::path outils = fs::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
        const std::string dng = (dossierBancDialogue() / "synth24.dng").string();
        // The && chain runs the converter only if make succeeded, so one exit status covers both
        // steps.
        const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossierBancDialogue().string() +
                                     "' >/dev/null && '" + (dossierBancDialogue() / "make-dng").string() + "' '" +
                                     ARL_BENCH_TESTDATA + "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + dng + "' >/dev/null";
        return std::system(commande.c_str()) == 0 ? dng : std::string();
    }();
    return chemin;
}

std::string coeursBanc() {
    const char* e = std::getenv("ARL_BENCH_COEURS");
    return e != nullptr && *e != 0 ? e : "13,14";
}

// Wall milliseconds of one child run under taskset; -1 on failure.
double lancerDialogue(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env) {
    std::vector<std::string> args = {"taskset", "-c", coeursBanc()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // argv points into the strings of args, so args must not grow or change from here until the
    // spawn; envp depends on variables in the same way.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        // An inherited variable is dropped when env redefines it, so the child doesn't get the
        // name twice: with HOME in env, "HOME=/root" is cut to "HOME", found and left out, and the
        // new value is added below.
        if (env.count(v.substr(0, v.find('='))) == 0) variables.push_back(v);
    }
    for (const auto& [k, v] : env) variables.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so the time includes the start of taskset and of the
    // program, as a command line user would see it.
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int erreur = posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (erreur != 0) return -1;
    int statut = 0;
    // taskset replaces itself with the program, so this is the program's own exit status. Death by
    // a signal counts as a failure too.
    if (::waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Waits in the event loop as the window does, asleep between events: a
// polling loop would take one of the two pinned cores from the proof.
bool attendreBanc(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer reveil;  // wakes the wait to look at the clock
    // Without this timer the loop below could sleep past the deadline when no other event arrives.
    // The limit can thus be overrun by about one tick, while a real event still wakes the wait at
    // once.
    reveil.start(10);
    while (!fait() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition met just at the deadline counts as success; fait must
    // therefore bear repeated calls.
    return fait();
}

// The different moduli vary the recipes while keeping them the same from run to run. Recipe 7, for
// example, is disabled (7 % 3 = 1), has format 2, quality 67, resize mode 0 and a limit of 11
// megapixels; 17 of the 50 are enabled.
void stocker50Recettes() {
    QList<exporter::ExportRecipe> recettes;
    for (int i = 0; i < 50; ++i) {
        exporter::ExportRecipe r;
        r.name = QStringLiteral("Recette %1").arg(i);
        r.subfolder = QStringLiteral("r%1").arg(i);
        r.enabled = i % 3 == 0;
        r.settings.format = exporter::ExportSettings::Format(i % 5);
        r.settings.quality = 60 + i % 40;
        r.settings.resizeMode = i % 7;
        r.settings.resizeEdge = 1000 + i;
        r.settings.resizeWidth = 1200 + i;
        r.settings.resizeHeight = 900 + i;
        r.settings.maxMegaPixels = 4 + i % 10;
        r.settings.suffix = QStringLiteral("-%1").arg(i);
        recettes.append(r);
    }
    QSettings().setValue(QStringLiteral("export/recipes"), exporter::recipesToJson(recettes));
}

PhotoRecord photoBanc(const std::string& chemin) {
    PhotoRecord p;
    p.id = 1;
    p.file_path = chemin;
    p.file_name = fs::path(chemin).filename().string();
    p.ext = "dng";
    return p;
}

void BM_ConstructionAvec50Recettes(benchmark::State& state) {
    stocker50Recettes();
    QSettings().setValue(QStringLiteral("export/multiple"), true);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto d = std::make_unique<ExportDialog>(12, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(d.get());
        d.reset();
        // Handles what the dialog left in the event queue outside the timed part, so it doesn't
        // weigh on the next construction.
        QCoreApplication::processEvents();
    }
    QSettings().clear();
}
BENCHMARK(BM_ConstructionAvec50Recettes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MajResumes(benchmark::State& state) {
    stocker50Recettes();
    ExportDialog d(12, nullptr);
    for (auto _ : state) d.majResumes();
    QSettings().clear();
}
BENCHMARK(BM_MajResumes)->Unit(benchmark::kMicrosecond);

void BM_RequestProofRetour(benchmark::State& state) {
    const std::string dng = dngBancDialogue();
    if (dng.empty()) return state.SkipWithError("DNG indisponible");
    ExportDialog d(1, nullptr);
    d.setProofPhoto(photoBanc(dng));
    for (auto _ : state) d.requestProof();  // each one cancels the one before
    // The loop times only the calls. The last proof is waited for here, untimed, so that it
    // doesn't go on rendering under the next benchmark.
    attendreBanc([&] { return !d.epreuveEnCours(); }, 120000);
}
BENCHMARK(BM_RequestProofRetour)->Unit(benchmark::kMillisecond)->Iterations(30);

// The proof through "JPEG pleine résolution" beside the two exports.
void BM_EpreuveDng24MP(benchmark::State& state) {
    const std::string dng = dngBancDialogue();
    if (dng.empty()) return state.SkipWithError("DNG indisponible");
    const fs::path d = dossierBancDialogue();
    for (const char* s : {"home", "dt-config", "sortie"}) fs::create_directories(d / s);
    std::error_code ec;
    // Goes two levels up from the running binary: build/bench/arl_bench_ui_export gives
    // build/app/ardelune-studio.
    const std::string programme =
        (fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "app" / "ardelune-studio").string();
    // Gives the child a home in the scratch folder, so the user's own settings neither change the
    // result nor get changed.
    const std::map<std::string, std::string> envArdelune = {
        {"HOME", (d / "home").string()}, {"XDG_CONFIG_HOME", (d / "home" / ".config").string()},
        {"XDG_DATA_HOME", (d / "home" / ".local" / "share").string()}};
    const std::vector<std::string> nous = {programme, "export", dng, "--sortie", (d / "sortie" / "a").string(),
                                           "--ecraser"};
    // The in-memory library and separate configuration keep the user's darktable data out of the
    // run. OpenCL is off so that the work stays on the pinned cores, and overwriting is on because
    // each round writes the same dt.jpg.
    const std::vector<std::string> darktable = {
        "darktable-cli", dng, (d / "sortie" / "dt.jpg").string(), "--core", "--configdir", (d / "dt-config").string(),
        "--library", ":memory:", "--conf", "opencl=FALSE", "--conf", "write_sidecar_files=never", "--conf",
        "plugins/imageio/format/jpeg/quality=90", "--conf", "plugins/imageio/storage/disk/overwrite=1"};
    const bool avecDarktable = std::system("command -v darktable-cli >/dev/null 2>&1") == 0;

    // Returns milliseconds, or -1 after five minutes without a picture. The end is detected by the
    // label getting a pixmap, so each call needs a new dialog: a reused one would still show the
    // previous proof and end the wait at once. The recipe is selected before the clock starts.
    auto epreuve = [&]() -> double {
        ExportDialog dialogue(1, nullptr);
        auto* liste = dialogue.findChild<QListWidget*>(QStringLiteral("exportRecettes"));
        for (int i = 0; i < liste->count(); ++i)
            if (liste->item(i)->text() == QString::fromUtf8("JPEG pleine résolution")) liste->setCurrentRow(i);
        auto* image = dialogue.findChild<QLabel*>(QStringLiteral("proofImageLabel"));
        const auto t0 = std::chrono::steady_clock::now();
        dialogue.setProofPhoto(photoBanc(dng));
        if (!attendreBanc([&] { return !image->pixmap().isNull(); }, 300000)) return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    epreuve();  // untimed: caches
    lancerDialogue(nous, envArdelune);
    if (avecDarktable) lancerDialogue(darktable, {});
    double totalEpreuve = 0, totalExport = 0, totalDt = 0;
    int tour = 0;
    for (auto _ : state) {
        double e = 0, x = 0, t = 0;
        for (int k = 0; k < 3; ++k) {
            // Rotates the order so that no contender keeps the same place: round 0 runs proof,
            // export, darktable; round 1 export, darktable, proof; round 2 darktable, proof,
            // export. Over three iterations each takes every position once.
            switch ((tour + k) % 3) {
            case 0: e = epreuve(); break;
            case 1: x = lancerDialogue(nous, envArdelune); break;
            default: t = avecDarktable ? lancerDialogue(darktable, {}) : 0; break;
            }
        }
        ++tour;
        // A missing darktable gives 0, not -1, so it passes this test and only its counters are
        // left out.
        if (e < 0 || x < 0 || t < 0) return state.SkipWithError("une mesure a échoué");
        totalEpreuve += e;
        totalExport += x;
        totalDt += t;
        // Only the proof becomes the benchmark's own time, converted from milliseconds to the
        // seconds expected here; the other two appear as counters.
        state.SetIterationTime(e / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms_epreuve"] = totalEpreuve / n;
    state.counters["ms_export"] = totalExport / n;
    // Ratio of the totals: 3000 ms of proofs against 2000 ms of exports gives 1.5, so above 1 the
    // proof is the slower one.
    state.counters["rapport_export"] = totalEpreuve / std::max(totalExport, 1e-9);
    if (avecDarktable) {
        state.counters["ms_darktable"] = totalDt / n;
        state.counters["rapport_darktable"] = totalEpreuve / std::max(totalDt, 1e-9);
    }
}
BENCHMARK(BM_EpreuveDng24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Destroying the dialog a given number of milliseconds into the proof (the
// decode, then the render and the encoding).
void BM_FermetureEnCoursDEpreuve(benchmark::State& state) {
    const std::string dng = dngBancDialogue();
    if (dng.empty()) return state.SkipWithError("DNG indisponible");
    for (auto _ : state) {
        auto d = std::make_unique<ExportDialog>(1, nullptr);
        d->setProofPhoto(photoBanc(dng));
        // Sleeps without running the event loop, so a result queued for this thread is not
        // delivered before the dialog is destroyed. Only the destruction is timed.
        QThread::msleep(static_cast<unsigned long>(state.range(0)));
        const auto t0 = std::chrono::steady_clock::now();
        d.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_FermetureEnCoursDEpreuve)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

// Inside a namespace this is an ordinary function, not the program's entry point, so it has to be
// called by qualified name.
int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "dialogueExport"); }

}  // namespace banc_export_dialog

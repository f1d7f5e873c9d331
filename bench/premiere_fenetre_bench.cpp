// The program's start to its first painted window on the demonstration
// catalogue (app/demo/catalogue_demo.cpp over copies of the test photos, as
// scripts/run makes it): each run is "ardelune-studio --catalog demo.vtcat"
// in isolated settings (ARL_PREFS_ISOLEES=1: no first-run question), timed
// from the spawn to the start of the main window's first paint, which Qt's
// "qt.widgets.painting" log reports with its monotonic time ("Syncing ... of
// vantorel::MainWindow"); the program is then stopped. The window's start is
// one stall of the interface thread: the first paint is also its longest
// stall before the window answers. Counters: mean spawn-to-first-paint (ms),
// the number of shared objects loaded by then (LD_DEBUG=files, one run
// untimed).
// ARL_BENCH_AVANT=<another ardelune-studio> times that one too, in turns on
// the same catalogue (counters *_avant), for before and after in the same
// minutes. The platform is QT_QPA_PLATFORM (offscreen unless set; under
// xvfb-run set it to xcb). Every program runs once untimed first.
//   taskset -c 0,1 build/bench/arl_bench_app premiere_fenetre

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace banc_premiere_fenetre {

namespace {

namespace fs = std::filesystem;

const fs::path& dossierPremiere() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("arl-premiere-fenetre-" + std::to_string(::getpid()));
        fs::create_directories(p / "home");
        return p;
    }();
    return d;
}

fs::path dossierProgrammes() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "app";
}

// The demonstration catalogue over copies of the test photos; empty on failure.
const std::string& cataloguePremiere() {
    static const std::string chemin = []() -> std::string {
        const fs::path d = dossierPremiere() / "demo";
        std::error_code ec;
        std::vector<std::string> dossiers;
        for (const char* s : {"raw", "jpeg"}) {
            const fs::path source = fs::path(ARL_BENCH_TESTDATA) / s;
            if (!fs::is_directory(source)) continue;
            fs::create_directories(d / "photos" / s);
            fs::copy(source, d / "photos" / s, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            dossiers.push_back((d / "photos" / s).string());
        }
        if (dossiers.empty()) return {};
        std::string commande = "'" + (dossierProgrammes() / "arl-catalogue-demo").string() + "' '" +
                               (d / "demo.vtcat").string() + "'";
        for (const std::string& s : dossiers) commande += " '" + s + "'";
        commande += " >/dev/null 2>&1";
        return std::system(commande.c_str()) == 0 ? (d / "demo.vtcat").string() : std::string();
    }();
    return chemin;
}

double maintenantMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Course {
    double peintureMs = -1;  // spawn to the first paint; -1 when none was seen
    int objets = 0;          // shared objects initialised by then (with LD_DEBUG=files)
};

// One run, its standard error read through a pipe until the first paint
// (at most 120 s), then stopped.
Course lancerPremiere(const std::string& programme, bool compterObjets) {
    std::vector<std::string> args = {programme, "--catalog", cataloguePremiere()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        const std::string cle = v.substr(0, v.find('='));
        if (cle != "HOME" && cle != "QT_LOGGING_RULES" && cle != "QT_MESSAGE_PATTERN" && cle != "LD_DEBUG")
            variables.push_back(v);
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("HOME=" + (dossierPremiere() / "home").string());
    variables.push_back("ARL_PREFS_ISOLEES=1");
    variables.push_back("QT_LOGGING_RULES=qt.widgets.painting=true");
    variables.push_back("QT_MESSAGE_PATTERN=%{time boot} %{category} %{message}");
    if (compterObjets) variables.push_back("LD_DEBUG=files");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 2);
    Course c;
    const double t0 = maintenantMs();
    pid_t pid = 0;
    const int erreur = posix_spawn(&pid, programme.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(tube[1]);
    if (erreur != 0) {
        ::close(tube[0]);
        return c;
    }
    std::string reste;
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(tube[0], tampon, sizeof tampon);
        if (n <= 0 || maintenantMs() - t0 > 120000) break;
        reste.append(tampon, std::size_t(n));
        std::size_t fin;
        while ((fin = reste.find('\n')) != std::string::npos) {
            const std::string ligne = reste.substr(0, fin);
            reste.erase(0, fin + 1);
            if (compterObjets && ligne.find("calling init:") != std::string::npos) ++c.objets;
            if (ligne.find("Syncing QRegion") != std::string::npos && ligne.find("MainWindow") != std::string::npos)
                c.peintureMs = std::strtod(ligne.c_str(), nullptr) * 1e3 - t0;  // %{time boot}: seconds, monotonic
        }
        if (c.peintureMs >= 0) break;
    }
    ::close(tube[0]);
    ::kill(pid, SIGKILL);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return c;
}

void BM_PremiereFenetrePeinte(benchmark::State& state) {
    if (cataloguePremiere().empty()) {
        state.SkipWithError("catalogue de demonstration impossible (photos de test ou arl-catalogue-demo absents)");
        return;
    }
    std::vector<std::string> programmes = {(dossierProgrammes() / "ardelune-studio").string()};
    if (const char* avant = std::getenv("ARL_BENCH_AVANT"); avant != nullptr && *avant != 0)
        programmes.push_back(avant);
    std::vector<Course> comptes;
    for (const std::string& p : programmes) {
        comptes.push_back(lancerPremiere(p, true));  // untimed: caches, thumbnails, first-run set-up
        if (comptes.back().peintureMs < 0) {
            state.SkipWithError(("pas de premiere peinture : " + p).c_str());
            return;
        }
    }
    std::vector<double> peinture(programmes.size(), 0);
    std::size_t premier = 0;
    for (auto _ : state) {
        double nous = 0;
        for (std::size_t k = 0; k < programmes.size(); ++k) {
            const std::size_t i = (premier + k) % programmes.size();
            const Course c = lancerPremiere(programmes[i], false);
            if (c.peintureMs < 0) {
                state.SkipWithError(("course en echec : " + programmes[i]).c_str());
                return;
            }
            peinture[i] += c.peintureMs;
            if (i == 0) nous = c.peintureMs;
        }
        premier = (premier + 1) % programmes.size();
        state.SetIterationTime(nous / 1000.0);
    }
    const double n = double(state.iterations());
    for (std::size_t i = 0; i < programmes.size(); ++i) {
        const std::string suffixe = i == 0 ? "" : "_avant";
        state.counters["premiere_peinture_ms" + suffixe] = peinture[i] / n;
        state.counters["objets_partages" + suffixe] = comptes[i].objets;
    }
}
BENCHMARK(BM_PremiereFenetrePeinte)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_premiere_fenetre

// The road a user takes from a RAW file to a JPEG on the command line: three
// processes on the same 24 MP camera DNG (../shared/tools/make-dng from a
// real photo), each timed from its start to its exit in every iteration,
// taking turns at going first, pinned to 2 cores (taskset -c 0,1) and to 8
// (taskset -c 0-7):
// - ours: ardelune-studio export synth24.dng --sortie OUT --ecraser (the
//   built-in "JPEG pleine résolution" recipe, default develop settings, a
//   fresh HOME so that no stored recipe or preset plays a part);
// - darktable-cli synth24.dng OUT.jpg --core --configdir DIR --library
//   :memory: --conf opencl=FALSE --conf write_sidecar_files=never --conf
//   plugins/imageio/format/jpeg/quality=90 --conf
//   plugins/imageio/storage/disk/overwrite=1 (its default pipe, full size,
//   sRGB, 4:2:0 at quality 90);
// - rawtherapee-cli -o OUT.jpg -j90 -js1 -Y -d -c synth24.dng with fresh
//   XDG config and cache folders (its default profile, 4:2:0).
// The manual time is ours; counters give each program's mean wall time, our
// ratio to each peer and each one's peak resident size (MiB). A peer that
// is not installed (Debian: darktable, rawtherapee) is left out. Every
// program runs once untimed first. The DNG is ARL_BENCH_DNG, else one made
// with make-dng in the system temporary folder.
// - BM_ExportTiff16LigneCommande24MP: the same with the 16-bit TIFF
//   archive recipe beside darktable-cli's 16-bit Adobe RGB TIFF; ours runs
//   with ARL_DIAG_EXPORT=1, and ms_fin_rendu is the time from its first
//   traced step to the end of its render (the decode and the render: what
//   no TIFF writing can take off), rapport_fin_rendu_darktable its ratio
//   to darktable-cli's whole run.
// Run: build/bench/arl_bench_app export_cli (it pins its children itself).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace banc_export_cli {

namespace {

namespace fs = std::filesystem;

const fs::path& dossierBanc() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("arl-export-cli-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

const std::string& dngBanc() {
    static const std::string chemin = []() -> std::string {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return e;
        const fs::path outils = fs::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
        const std::string dng = (dossierBanc() / "synth24.dng").string();
        const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossierBanc().string() +
                                     "' >/dev/null && '" + (dossierBanc() / "make-dng").string() + "' '" +
                                     ARL_BENCH_TESTDATA + "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + dng + "' >/dev/null";
        return std::system(commande.c_str()) == 0 ? dng : std::string();
    }();
    return chemin;
}

std::string programmeArdelune() {
    std::error_code ec;
    const fs::path moi = fs::read_symlink("/proc/self/exe", ec);
    return (moi.parent_path().parent_path() / "app" / "ardelune-studio").string();
}

bool installe(const std::string& nom) {
    if (nom.find('/') != std::string::npos) return ::access(nom.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t debut = 0; debut <= p.size();) {
        const std::size_t fin = std::min(p.find(':', debut), p.size());
        if (::access((p.substr(debut, fin - debut) + "/" + nom).c_str(), X_OK) == 0) return true;
        debut = fin + 1;
    }
    return false;
}

struct Mesure {
    double ms = -1;    // wall time; -1 on failure
    double picMo = 0;  // peak resident size
};

// One run of `arguments` under taskset with these environment additions,
// standard output discarded, standard error into `erreurs` (discarded when
// empty).
Mesure lancer(const std::string& coeurs, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& env, const std::string& erreurs = {}) {
    std::vector<std::string> args = {"taskset", "-c", coeurs};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (env.count(v.substr(0, v.find('='))) == 0) variables.push_back(v);
    }
    for (const auto& [k, v] : env) variables.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, erreurs.empty() ? "/dev/null" : erreurs.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Mesure m;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int erreur = posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (erreur != 0) return m;
    int statut = 0;
    struct rusage usage {};
    if (::wait4(pid, &statut, 0, &usage) != pid) return m;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return m;
    m.ms = ms;
    m.picMo = double(usage.ru_maxrss) / 1024.0;
    return m;
}

struct Programme {
    const char* nom;
    bool present;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
};

std::vector<Programme> programmes() {
    const fs::path d = dossierBanc();
    for (const char* s : {"home", "dt-config", "rt-config", "rt-cache", "sortie"}) fs::create_directories(d / s);
    const std::string dng = dngBanc();
    return {
        {"ardelune",
         installe(programmeArdelune()),
         {programmeArdelune(), "export", dng, "--sortie", (d / "sortie" / "ardelune").string(), "--ecraser"},
         {{"HOME", (d / "home").string()}, {"XDG_CONFIG_HOME", (d / "home" / ".config").string()},
          {"XDG_DATA_HOME", (d / "home" / ".local" / "share").string()}}},
        {"darktable",
         installe("darktable-cli"),
         {"darktable-cli", dng, (d / "sortie" / "darktable.jpg").string(), "--core", "--configdir",
          (d / "dt-config").string(), "--library", ":memory:", "--conf", "opencl=FALSE", "--conf",
          "write_sidecar_files=never", "--conf", "plugins/imageio/format/jpeg/quality=90", "--conf",
          "plugins/imageio/storage/disk/overwrite=1"},
         {}},
        {"rawtherapee",
         installe("rawtherapee-cli"),
         {"rawtherapee-cli", "-o", (d / "sortie" / "rawtherapee.jpg").string(), "-j90", "-js1", "-Y", "-d", "-c", dng},
         {{"XDG_CONFIG_HOME", (d / "rt-config").string()}, {"XDG_CACHE_HOME", (d / "rt-cache").string()}}},
    };
}

// Argument: cores (2: taskset -c 0,1, or the cores of ARL_BENCH_COEURS;
// 8: taskset -c 0-7).
void BM_ExportLigneCommande24MP(benchmark::State& state) {
    if (dngBanc().empty()) {
        state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
        return;
    }
    const char* e = std::getenv("ARL_BENCH_COEURS");
    const std::string deux = e != nullptr && *e != 0 ? e : "0,1";
    const std::string coeurs = state.range(0) == 2 ? deux : "0-" + std::to_string(state.range(0) - 1);
    std::vector<Programme> liste = programmes();
    if (!liste[0].present) {
        state.SkipWithError("ardelune-studio absent");
        return;
    }
    for (const Programme& p : liste)
        if (p.present) lancer(coeurs, p.arguments, p.env);  // untimed: caches and first-run set-up
    std::vector<double> totalMs(liste.size(), 0), picMo(liste.size(), 0);
    std::size_t premier = 0;
    for (auto _ : state) {
        double nous = 0;
        for (std::size_t k = 0; k < liste.size(); ++k) {
            const std::size_t i = (premier + k) % liste.size();
            if (!liste[i].present) continue;
            const Mesure m = lancer(coeurs, liste[i].arguments, liste[i].env);
            if (m.ms < 0) {
                state.SkipWithError((std::string(liste[i].nom) + " en echec").c_str());
                return;
            }
            totalMs[i] += m.ms;
            picMo[i] = std::max(picMo[i], m.picMo);
            if (i == 0) nous = m.ms;
        }
        premier = (premier + 1) % liste.size();
        state.SetIterationTime(nous / 1000.0);
    }
    const double n = double(state.iterations());
    for (std::size_t i = 0; i < liste.size(); ++i) {
        if (!liste[i].present) continue;
        state.counters[std::string("ms_") + liste[i].nom] = totalMs[i] / n;
        state.counters[std::string("pic_mo_") + liste[i].nom] = picMo[i];
        if (i != 0) state.counters[std::string("rapport_") + liste[i].nom] = totalMs[0] / std::max(totalMs[i], 1e-9);
    }
}
BENCHMARK(BM_ExportLigneCommande24MP)
    ->ArgName("coeurs")
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// In the diagnostic log of one export, the time since its first traced
// step at which the 16-bit render ended ("[diag-export] t=<ms> ...
// etage=rendu_16bits_total ..."); 0 when absent.
double finDuRendu(const std::string& journal) {
    std::ifstream f(journal);
    std::string ligne;
    while (std::getline(f, ligne)) {
        if (ligne.find("etage=rendu_16bits_total ") == std::string::npos) continue;
        const std::size_t t = ligne.find(" t=");
        if (t != std::string::npos) return std::atof(ligne.c_str() + t + 3);
    }
    return 0;
}

// The 16-bit TIFF road: ours with the built-in "TIFF 16 bits (archive)"
// recipe (16-bit Adobe RGB, 300 ppp, all metadata) against darktable-cli
// writing an uncompressed 16-bit Adobe RGB TIFF of the same DNG, taking
// turns at going first, on the cores of ARL_BENCH_COEURS (default 0,1).
void BM_ExportTiff16LigneCommande24MP(benchmark::State& state) {
    if (dngBanc().empty()) {
        state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
        return;
    }
    const char* e = std::getenv("ARL_BENCH_COEURS");
    const std::string coeurs = e != nullptr && *e != 0 ? e : "0,1";
    std::vector<Programme> liste = programmes();
    liste.resize(2);
    if (!liste[0].present) {
        state.SkipWithError("ardelune-studio absent");
        return;
    }
    const fs::path d = dossierBanc();
    liste[0].arguments = {programmeArdelune(), "export", dngBanc(), "--recette", "TIFF 16 bits (archive)",
                          "--sortie", (d / "sortie" / "ardelune-tiff").string(), "--ecraser"};
    liste[0].env["ARL_DIAG_EXPORT"] = "1";
    const std::string journal = (d / "diag-tiff.txt").string();
    liste[1].arguments = {"darktable-cli", dngBanc(), (d / "sortie" / "darktable.tif").string(), "--icc-type",
                          "ADOBERGB", "--core", "--configdir", (d / "dt-config").string(), "--library", ":memory:",
                          "--conf", "opencl=FALSE", "--conf", "write_sidecar_files=never", "--conf",
                          "plugins/imageio/format/tiff/bpp=16", "--conf", "plugins/imageio/format/tiff/compress=0",
                          "--conf", "plugins/imageio/storage/disk/overwrite=1"};
    for (const Programme& p : liste)
        if (p.present) lancer(coeurs, p.arguments, p.env);  // untimed: caches and first-run set-up
    double total[2] = {0, 0}, finRendu = 0;
    int rendus = 0;
    bool nousDabord = true;
    for (auto _ : state) {
        double nous = 0;
        for (int k = 0; k < 2; ++k) {
            const std::size_t i = (k == 0) == nousDabord ? 0 : 1;
            if (!liste[i].present) continue;
            const Mesure m = lancer(coeurs, liste[i].arguments, liste[i].env, i == 0 ? journal : std::string());
            if (m.ms < 0) {
                state.SkipWithError((std::string(liste[i].nom) + " en echec").c_str());
                return;
            }
            total[i] += m.ms;
            if (i == 0) {
                nous = m.ms;
                if (const double t = finDuRendu(journal); t > 0) {
                    finRendu += t;
                    ++rendus;
                }
            }
        }
        nousDabord = !nousDabord;
        state.SetIterationTime(nous / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms_ardelune"] = total[0] / n;
    if (rendus > 0) state.counters["ms_fin_rendu"] = finRendu / rendus;
    if (liste[1].present) {
        state.counters["ms_darktable"] = total[1] / n;
        state.counters["rapport_darktable"] = total[0] / std::max(total[1], 1e-9);
        if (rendus > 0)
            state.counters["rapport_fin_rendu_darktable"] = finRendu / rendus / std::max(total[1] / n, 1e-9);
    }
}
BENCHMARK(BM_ExportTiff16LigneCommande24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_export_cli

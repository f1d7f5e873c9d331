// The export queue and the external editing copy on 24 MP camera DNGs made
// by ../shared/tools/make-dng from a real photo (--seed 1 to N, built once in
// the system temporary folder, or the *.dng of ARL_BENCH_QUEUE_DOSSIER):
// - BM_FileExport24MP: in every iteration, the whole folder through the
//   queue with 1, 2 and 4 tasks ("export/parallelisme"), then darktable-cli
//   exporting the same folder in one process; default develop settings, the
//   full-size JPEG of a default export (quality 90, sRGB, 300 ppp, all
//   metadata). Counters: each job's wall time, the speed-ups over 1 task,
//   each job's peak resident size, and our ratio to darktable-cli (2 and 4
//   tasks). The manual time is the job with the most tasks. With
//   ARL_DIAG_EXPORT=1 and ARL_DIAG_EXPORT_FICHIER set, attente_ms_<n>t sums
//   the job's decode waits ("attente" stages of that log, emptied before
//   each job).
// - BM_CopieEdition24MP: prepareForExternalEdit of one DNG (a 16-bit Adobe
//   RGB TIFF at 300 ppp beside it, catalogued in a fresh catalogue), then
//   darktable-cli writing an uncompressed 16-bit Adobe RGB TIFF of it.
// - BM_AnnulationFile24MP: a 2-task job cancelled as soon as its first
//   export reports a stage: the time from cancel() to finished, beside the
//   mean time of one export in the same run (counter marge_ms: the first
//   minus the second).
// darktable-cli (Debian: darktable) runs with: --core --configdir DIR
// --library :memory: --conf opencl=FALSE --conf write_sidecar_files=never
// --conf plugins/imageio/format/jpeg/quality=90 --conf
// plugins/imageio/storage/disk/overwrite=1 (and, for the TIFF, --icc-type
// ADOBERGB --conf plugins/imageio/format/tiff/bpp=16 --conf
// plugins/imageio/format/tiff/compress=0); it is left out when absent.
// Knobs for a reduced run: ARL_BENCH_QUEUE_PHOTOS (20), ARL_BENCH_QUEUE_TAILLE
// (6000x4000), ARL_BENCH_QUEUE_TACHES (the task counts, "1,2,4"; 1 always runs).
// Run pinned: taskset -c 0-7 build/bench/arl_bench_export export_queue --benchmark_min_iters=1

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "export/export_queue.h"
#include "engine/compute/engine_options.h"
#include "export/external_edit.h"

extern char** environ;

namespace banc_export_queue {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;
using Horloge = std::chrono::steady_clock;

QGuiApplication& applicationFile() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "arl_bench_export_queue";
        static char* argv[] = {nom, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        static QTemporaryDir reglages;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, reglages.path());
        return a;
    }();
    return *app;
}

// The run's scratch folder (DNGs, outputs, catalogues), removed at exit.
const fs::path& dossierTravail() {
    static const fs::path* d = [] {
        auto* p = new fs::path(fs::temp_directory_path() / ("arl-export-queue-" + std::to_string(::getpid())));
        fs::create_directories(*p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dossierTravail(), ec);
        });
        return p;
    }();
    return *d;
}

int entierEnv(const char* nom, int defaut) {
    const char* v = std::getenv(nom);
    return v != nullptr && *v != 0 ? std::atoi(v) : defaut;
}

// The DNGs of the run, sorted; empty when make-dng could not be built.
const std::vector<std::string>& dngs() {
    static const std::vector<std::string> liste = [] {
        std::vector<std::string> r;
        fs::path dossier;
        if (const char* e = std::getenv("ARL_BENCH_QUEUE_DOSSIER"); e != nullptr && *e != 0) {
            dossier = e;
        } else {
            dossier = dossierTravail() / "dng";
            fs::create_directories(dossier);
            const fs::path outils = fs::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
            const std::string construire =
                "make -s -C '" + outils.string() + "' O='" + dossierTravail().string() + "' >/dev/null";
            if (std::system(construire.c_str()) != 0) return r;
            const char* taille = std::getenv("ARL_BENCH_QUEUE_TAILLE");
            const std::string optionTaille = taille != nullptr && *taille != 0 ? std::string(" --size ") + taille : "";
            for (int graine = 1; graine <= entierEnv("ARL_BENCH_QUEUE_PHOTOS", 20); ++graine) {
                char nom[32];
                std::snprintf(nom, sizeof nom, "IMG_%04d.dng", graine);
                const std::string commande = "'" + (dossierTravail() / "make-dng").string() + "' --seed " +
                                             std::to_string(graine) + optionTaille + " '" + ARL_BENCH_TESTDATA +
                                             "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + (dossier / nom).string() +
                                             "' >/dev/null";
                if (std::system(commande.c_str()) != 0) return r;
            }
        }
        for (const auto& e : fs::directory_iterator(dossier))
            if (e.path().extension() == ".dng") r.push_back(e.path().string());
        std::sort(r.begin(), r.end());
        return r;
    }();
    return liste;
}

QList<PhotoRecord> photosDuBanc() {
    QList<PhotoRecord> r;
    for (const std::string& chemin : dngs()) {
        PhotoRecord p;
        p.file_path = chemin;
        p.file_name = fs::path(chemin).filename().string();
        p.ext = "dng";
        r.append(p);
    }
    return r;
}

exporter::ExportSettings reglagesBanc(const fs::path& sortie) {
    fs::remove_all(sortie);
    fs::create_directories(sortie);
    exporter::ExportSettings s;
    s.destinationDir = QString::fromStdString(sortie.string());
    s.overwrite = true;
    return s;
}

// Resets the process's peak resident size (Linux: clear_refs 5).
void remettrePicResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

double picResidentMo() {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.rfind("VmHWM:", 0) == 0) return std::atof(ligne.c_str() + 6) / 1024.0;
    return 0;
}

struct Lot {
    double ms = -1;
    int exportes = 0;
    double picMo = 0;
    double attenteMs = 0;
};

// The export diagnostics' log, when the run writes one.
std::string journalDiag() {
    const engine::EngineOptions& o = engine::engineOptions();
    return o.diagExport ? o.diagExportFile : std::string();
}

// The sum of the "etage=...attente... ms=" lines of the log.
double attentesMs(const std::string& journal) {
    std::ifstream f(journal);
    double total = 0;
    for (std::string ligne; std::getline(f, ligne);) {
        const std::size_t etage = ligne.find(" etage=");
        if (etage == std::string::npos) continue;
        const std::size_t fin = ligne.find(' ', etage + 1);
        if (ligne.substr(etage, fin - etage).find("attente") == std::string::npos) continue;
        const std::size_t ms = ligne.find(" ms=", fin == std::string::npos ? etage : fin);
        if (ms != std::string::npos) total += std::atof(ligne.c_str() + ms + 4);
    }
    return total;
}

std::vector<int> tachesDuBanc() {
    std::vector<int> r{1};
    const char* e = std::getenv("ARL_BENCH_QUEUE_TACHES");
    std::stringstream liste(e != nullptr && *e != 0 ? e : "1,2,4");
    for (std::string n; std::getline(liste, n, ',');)
        if (const int t = std::atoi(n.c_str()); t > 1 && t <= 4) r.push_back(t);
    return r;
}

// One job of `photos` through a queue with `taches` tasks, waited for in the event loop.
Lot lancerLot(const QList<PhotoRecord>& photos, int taches, const fs::path& sortie) {
    QSettings().setValue(QStringLiteral("export/parallelisme"), taches);
    const exporter::ExportSettings s = reglagesBanc(sortie);
    ExportQueue file;
    QEventLoop boucle;
    Lot lot;
    QObject::connect(&file, &ExportQueue::finished, &boucle, [&](int exportes, int, const QList<QString>&) {
        lot.exportes = exportes;
        boucle.quit();
    });
    const std::string journal = journalDiag();
    if (!journal.empty()) std::ofstream(journal, std::ios::trunc);
    remettrePicResident();
    const auto t0 = Horloge::now();
    file.enqueue(photos, s);
    boucle.exec();
    lot.ms = std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
    lot.picMo = picResidentMo();
    if (!journal.empty()) lot.attenteMs = attentesMs(journal);
    return lot;
}

bool installe(const char* nom) {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t debut = 0; debut <= p.size();) {
        const std::size_t fin = std::min(p.find(':', debut), p.size());
        if (::access((p.substr(debut, fin - debut) + "/" + nom).c_str(), X_OK) == 0) return true;
        debut = fin + 1;
    }
    return false;
}

// Wall time of one darktable-cli run (standard output and error discarded),
// `confs` going after its core options; -1 on failure.
double lancerDarktable(std::vector<std::string> arguments, const std::vector<std::string>& confs = {}) {
    const fs::path config = dossierTravail() / "dt-config";
    fs::create_directories(config);
    for (const std::string& a :
         {std::string("--core"), std::string("--configdir"), config.string(), std::string("--library"),
          std::string(":memory:"), std::string("--conf"), std::string("opencl=FALSE"), std::string("--conf"),
          std::string("write_sidecar_files=never"), std::string("--conf"),
          std::string("plugins/imageio/format/jpeg/quality=90"), std::string("--conf"),
          std::string("plugins/imageio/storage/disk/overwrite=1")})
        arguments.push_back(a);
    for (const std::string& c : confs) arguments.insert(arguments.end(), {"--conf", c});
    arguments.insert(arguments.begin(), "darktable-cli");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Horloge::now();
    pid_t pid = 0;
    const int erreur = posix_spawnp(&pid, "darktable-cli", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (erreur != 0) return -1;
    int statut = 0;
    if (::waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
}

void BM_FileExport24MP(benchmark::State& state) {
    applicationFile();
    const QList<PhotoRecord> photos = photosDuBanc();
    if (photos.isEmpty()) {
        state.SkipWithError("DNG indisponibles (make-dng)");
        return;
    }
    const bool darktable = installe("darktable-cli");
    const fs::path sortie = dossierTravail() / "sortie";
    lancerLot(photos.mid(0, 1), 1, sortie);  // untimed: caches, first decode
    const std::vector<int> tachesListe = tachesDuBanc();
    std::map<int, double> totalMs, pic, attente;
    double dtMs = 0;
    for (auto _ : state) {
        for (int taches : tachesListe) {
            const Lot lot = lancerLot(photos, taches, sortie);
            if (lot.exportes != int(photos.size())) {
                state.SkipWithError("export en echec");
                return;
            }
            totalMs[taches] += lot.ms;
            attente[taches] += lot.attenteMs;
            pic[taches] = std::max(pic[taches], lot.picMo);
            if (taches == tachesListe.back()) state.SetIterationTime(lot.ms / 1000.0);
        }
        if (darktable) {
            fs::remove_all(sortie);
            fs::create_directories(sortie);
            const double ms = lancerDarktable({fs::path(photos[0].file_path.str()).parent_path().string(),
                                               (sortie / "$(FILE_NAME)").string(), "--out-ext", "jpg"});
            if (ms < 0) {
                state.SkipWithError("darktable-cli en echec");
                return;
            }
            dtMs += ms;
        }
    }
    const double n = double(state.iterations());
    for (int t : tachesListe) {
        const std::string suffixe = std::to_string(t) + "t";
        state.counters["ms_" + suffixe] = totalMs[t] / n;
        state.counters["pic_mo_" + suffixe] = pic[t];
        if (!journalDiag().empty()) state.counters["attente_ms_" + suffixe] = attente[t] / n;
        if (t > 1) state.counters["acceleration_" + suffixe] = totalMs[1] / totalMs[t];
        if (darktable && t > 1) state.counters["rapport_darktable_" + suffixe] = totalMs[t] / dtMs;
    }
    state.counters["photos"] = double(photos.size());
    if (darktable) state.counters["ms_darktable"] = dtMs / n;
}
BENCHMARK(BM_FileExport24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CopieEdition24MP(benchmark::State& state) {
    applicationFile();
    if (dngs().empty()) {
        state.SkipWithError("DNG indisponibles (make-dng)");
        return;
    }
    // The original in a folder of its own, so that the copy lands there.
    const fs::path dossier = dossierTravail() / "edition";
    fs::remove_all(dossier);
    fs::create_directories(dossier);
    const fs::path original = dossier / "IMG_0042.dng";
    fs::copy_file(dngs().front(), original);
    PhotoRecord photo;
    photo.file_path = original.string();
    photo.file_name = original.filename().string();
    photo.ext = "dng";
    const bool darktable = installe("darktable-cli");
    double nous = 0, dt = 0;
    int tour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(dossier / "IMG_0042-modif.tif");
        const auto catalogue = Catalog::open((dossier / ("cat" + std::to_string(tour++) + ".vtcat")).string());
        state.ResumeTiming();
        const auto t0 = Horloge::now();
        const externaledit::PrepareResult r = externaledit::prepareForExternalEdit(catalogue.get(), photo, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        nous += ms;
        state.SetIterationTime(ms / 1000.0);
        if (darktable) {
            state.PauseTiming();
            const double msDt = lancerDarktable(
                {original.string(), (dossier / "darktable.tif").string(), "--icc-type", "ADOBERGB"},
                {"plugins/imageio/format/tiff/bpp=16", "plugins/imageio/format/tiff/compress=0"});
            state.ResumeTiming();
            if (msDt < 0) {
                state.SkipWithError("darktable-cli en echec");
                return;
            }
            dt += msDt;
        }
    }
    const double n = double(state.iterations());
    state.counters["ms_ardelune"] = nous / n;
    if (darktable) {
        state.counters["ms_darktable"] = dt / n;
        state.counters["rapport_darktable"] = nous / dt;
    }
}
BENCHMARK(BM_CopieEdition24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnnulationFile24MP(benchmark::State& state) {
    applicationFile();
    const QList<PhotoRecord> photos = photosDuBanc();
    if (photos.size() < 4) {
        state.SkipWithError("au moins 4 DNG");
        return;
    }
    const fs::path sortie = dossierTravail() / "annulation";
    // One export in flight, as the job runs it: the mean of a 2-task job of 4 photos.
    const Lot reference = lancerLot(photos.mid(0, 4), 2, sortie);
    const double unExport = reference.ms * 2 / 4;
    double total = 0;
    for (auto _ : state) {
        QSettings().setValue(QStringLiteral("export/parallelisme"), 2);
        ExportQueue file;
        QEventLoop boucle;
        Horloge::time_point t0;
        double ms = -1;
        bool annule = false;
        QObject::connect(&file, &ExportQueue::etapeChangee, &boucle, [&] {
            if (annule) return;
            annule = true;
            t0 = Horloge::now();
            file.cancel();
        });
        QObject::connect(&file, &ExportQueue::finished, &boucle, [&] {
            ms = std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
            boucle.quit();
        });
        file.enqueue(photos, reglagesBanc(sortie));
        boucle.exec();
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms_annulation"] = total / n;
    state.counters["ms_un_export"] = unExport;
    state.counters["marge_ms"] = total / n - unExport;
}
BENCHMARK(BM_AnnulationFile24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_export_queue

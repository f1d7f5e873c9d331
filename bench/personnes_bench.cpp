// The people index's hot paths beside their peers in the same run: the file
// fingerprint of 100 cached 24 MB files (peer: `head -c 1M | sha256sum` of
// each), grouping 5,000 and 20,000 random unit 128-D vectors (with the peak
// memory above the inputs), recording 1,000 photos of 3 faces (peer: the
// sqlite3 shell inserting the same rows in one transaction), and loading a
// 24 MP JPEG for the face analysis (peer: `vipsthumbnail -s 2048`). A peer
// that is not installed is skipped. The files go under ARL_BANC_PERSONNES
// (default: the temporary folder); /dev/shm leaves the disk out.
//
//   taskset -c 0,1 build/bench/arl_bench_people personnes

#include <benchmark/benchmark.h>

#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "people/analyse_visages.h"
#include "people/index_personnes.h"
#include "people/indexation.h"
#include "people/regroupement.h"

namespace banc_personnes {

namespace {

namespace fs = std::filesystem;
using namespace vantorel::people;

// Never destroyed, so that the removal at exit still knows it.
const fs::path& dossierBanc() {
    // The lambda runs once, on the first call, so the folder exists only if some benchmark asks
    // for it and all later calls share the same one.
    static const fs::path* d = [] {
        // A variable set to an empty string counts as unset and falls back to the temporary
        // folder.
        const char* racine = std::getenv("ARL_BANC_PERSONNES");
        std::string modele = ((racine != nullptr && *racine ? fs::path(racine) : fs::temp_directory_path()) /
                              "arl-banc-personnes-XXXXXX")
                                 .string();
        // mkdtemp creates the folder and overwrites the six X in place, so modele must be a
        // writable buffer and holds the real name only after this call.
        if (::mkdtemp(modele.data()) == nullptr) std::abort();
        auto* chemin = new fs::path(modele);
        // The handler calls dossierBanc() again; by exit the static is initialised, so this only
        // reads the path. The error_code overload keeps a failed removal from throwing during
        // exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dossierBanc(), ec);
        });
        return chemin;
    }();
    return *d;
}

// `command -v` is built into the shell and returns 0 when the name resolves, so the tool itself is
// never started by this test.
bool present(const char* programme) {
    return std::system((std::string("command -v ") + programme + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; false when it fails.
bool lancer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

// 100 files of 24 MB: both ends written, the middle a hole, read once so
// that they are cached.
const std::vector<std::string>& fichiers24Mo() {
    static const std::vector<std::string> f = [] {
        // The fixed seed makes the bytes the same from one run to the next.
        std::vector<std::string> out;
        std::mt19937 gen(1);
        std::string mio(std::size_t(1) << 20, '\0');
        for (int i = 0; i < 100; ++i) {
            const std::string chemin = (dossierBanc() / ("photo" + std::to_string(i) + ".raw")).string();
            const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The buffer is refilled for each file while the generator runs on, so the files
            // differ from one another, though both ends of one file hold the same MiB.
            for (char& c : mio) c = char(gen());
            [[maybe_unused]] ssize_t n = ::pwrite(fd, mio.data(), mio.size(), 0);
            // The second write starts at 25,165,824 - 1,048,576 = 24,117,248 and so ends at
            // exactly 24 MiB. That write sets the file's size; the 22 MiB between the two are
            // never written.
            n = ::pwrite(fd, mio.data(), mio.size(), off_t(24 << 20) - off_t(mio.size()));
            ::close(fd);
            empreinteFichier(chemin, nullptr);
            out.push_back(chemin);
        }
        return out;
    }();
    return f;
}

void BM_EmpreinteFichier(benchmark::State& state) {
    // Fetched before the loop, so that creating the files is not timed. One iteration covers the
    // whole set: the time shown is for 100 files, and the item rate is in files per second.
    const auto& f = fichiers24Mo();
    for (auto _ : state)
        for (const std::string& c : f) benchmark::DoNotOptimize(empreinteFichier(c, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}
BENCHMARK(BM_EmpreinteFichier)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairHeadSha256sum(benchmark::State& state) {
    if (!present("sha256sum")) {
        state.SkipWithError("sha256sum absent");
        return;
    }
    // One shell runs the whole loop but starts a head and a sha256sum for each file, so the
    // measured time includes launching those processes.
    std::string commande = "for f in";
    for (const std::string& c : fichiers24Mo()) commande += " '" + c + "'";
    commande += "; do head -c 1M \"$f\" | sha256sum; done >/dev/null";
    for (auto _ : state)
        if (!lancer(commande)) state.SkipWithError("sha256sum en échec");
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
// The work happens in child processes, which the benchmark's own CPU clock does not count; only
// the wall clock gives a meaningful figure.
BENCHMARK(BM_PairHeadSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gaussian coordinates divided by their norm give directions spread evenly over the sphere, with
// no cluster planted among them. The fixed seed makes a shorter list the beginning of a longer
// one: the 5,000 vectors are the first of the 20,000.
std::vector<std::vector<float>> vecteursAleatoires(std::size_t n) {
    std::mt19937 gen(7);
    std::normal_distribution<float> loi(0, 1);
    std::vector<std::vector<float>> v(n, std::vector<float>(128));
    for (auto& x : v) {
        double s = 0;
        for (float& y : x) {
            y = loi(gen);
            s += double(y) * y;
        }
        for (float& y : x) y = float(y / std::sqrt(s));
    }
    return v;
}

// Resident memory at its peak since the last reset, in KiB.
long picResident() {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.rfind("VmHWM:", 0) == 0) return std::stol(ligne.substr(6));
    return -1;
}
long resident() {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.rfind("VmRSS:", 0) == 0) return std::stol(ligne.substr(6));
    return -1;
}
// Writing 5 to clear_refs makes Linux lower the peak to the current resident size. The temporary
// stream is flushed and closed within this statement, so the reset is done when the function
// returns.
void remettrePic() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_Regrouper(benchmark::State& state) {
    const auto v = vecteursAleatoires(std::size_t(state.range(0)));
    const OptionsRegroupement options;
    long au_dessus = 0;
    std::size_t groupes = 0;
    for (auto _ : state) {
        // The order matters: reset the peak, read the current size, group, then read the peak. The
        // input vectors are already resident in the first reading, so the difference leaves them
        // out and keeps what the grouping added at its highest point.
        remettrePic();
        const long avant = resident();
        const Regroupement r = regrouper(v, options);
        au_dessus = std::max(au_dessus, picResident() - avant);
        groupes = r.groupes.size();
    }
    state.counters["groupes"] = double(groupes);
    // The readings are in KiB, so the division by 1024 gives MiB.
    state.counters["Mo_au_dessus"] = double(au_dessus) / 1024.0;
}
BENCHMARK(BM_Regrouper)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 1,000 photos of 3 faces with 128-float vectors.
struct Lot {
    // The two lists run in parallel: visages[i] holds the faces of photos[i].
    std::vector<PhotoIndexee> photos;
    std::vector<std::vector<Visage>> visages;
};
const Lot& lot() {
    static const Lot l = [] {
        Lot out;
        // Three vectors for each of the 1,000 photos; the index 3 * i + k below ends at 3 * 999 +
        // 2 = 2999.
        const auto v = vecteursAleatoires(3000);
        for (int i = 0; i < 1000; ++i) {
            PhotoIndexee p;
            p.photoId = i + 1;
            p.chemin = "/photos/IMG_" + std::to_string(1000 + i) + ".jpg";
            char e[65];
            // Sixty-four hexadecimal digits and the terminator fill the 65 bytes. The number is
            // the photo's own, so no two photos share a fingerprint and none replaces another when
            // recorded.
            std::snprintf(e, sizeof e, "%064x", i + 1);
            p.empreinte = e;
            out.photos.push_back(p);
            std::vector<Visage> faces;
            for (int k = 0; k < 3; ++k) {
                Visage f;
                // The boxes stand side by side: 0 to 0.1, 0.1 to 0.2 and 0.2 to 0.3 across, all at
                // the same height.
                f.x0 = 0.1f * float(k);
                f.y0 = 0.2f;
                f.x1 = f.x0 + 0.1f;
                f.y1 = 0.35f;
                for (int j = 0; j < 10; ++j) f.points[std::size_t(j)] = 0.01f * float(j + k);
                f.vecteur = v[std::size_t(3 * i + k)];
                f.qualite = 0.9f;
                faces.push_back(f);
            }
            out.visages.push_back(faces);
        }
        return out;
    }();
    return l;
}

// Deletes what a former iteration left, then opens the index once so that it exists on disk. The
// local object is destroyed on return, before the caller opens the path. The sqlite3 script
// creates no table and relies on those this opening leaves.
std::string cheminIndexNeuf(const std::string& nom) {
    const std::string c = (dossierBanc() / nom).string();
    IndexPersonnes::supprimerIndex(c, nullptr);
    IndexPersonnes i;
    i.ouvrir(c, nullptr);
    return c;
}

void BM_EnregistrerPhoto1000(benchmark::State& state) {
    const Lot& l = lot();
    for (auto _ : state) {
        // Deleting, creating and opening the index stay out of the timing. The index is destroyed
        // at the end of the loop body, after timing has resumed, so closing it is counted.
        state.PauseTiming();
        const std::string c = cheminIndexNeuf("enregistrer.sqlite");
        IndexPersonnes index;
        index.ouvrir(c, nullptr);
        state.ResumeTiming();
        for (std::size_t i = 0; i < l.photos.size(); ++i)
            if (index.enregistrerPhoto(l.photos[i], l.visages[i], nullptr) == 0) state.SkipWithError("échec");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_EnregistrerPhoto1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the floats as an SQL blob literal, lowest byte first: 1.0f has the bits 3F800000 and
// becomes 0000803F. This is how a little-endian machine holds them in memory.
std::string hexFloats(const float* v, std::size_t n) {
    std::string s = "X'";
    char o[3];
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t u = 0;
        std::memcpy(&u, &v[i], 4);
        for (int k = 0; k < 4; ++k) {
            std::snprintf(o, sizeof o, "%02X", unsigned((u >> (8 * k)) & 0xff));
            s += o;
        }
    }
    return s + "'";
}

void BM_PairSqlite3Shell(benchmark::State& state) {
    if (!present("sqlite3")) {
        state.SkipWithError("sqlite3 absent");
        return;
    }
    const Lot& l = lot();
    const std::string script = (dossierBanc() / "insertions.sql").string();
    {
        // The enclosing block closes the stream, so the script is fully written before a shell
        // reads it.
        std::ofstream f(script);
        f << "PRAGMA foreign_keys=ON;\nBEGIN IMMEDIATE;\n";
        for (std::size_t i = 0; i < l.photos.size(); ++i) {
            const PhotoIndexee& p = l.photos[i];
            // On a new index the DELETE matches nothing, but its lookup is part of the cost
            // measured.
            f << "DELETE FROM photos WHERE empreinte = '" << p.empreinte << "' OR photo_id = " << p.photoId << ";\n"
              << "INSERT INTO photos(photo_id, chemin, empreinte, nb_visages) VALUES(" << p.photoId << ", '"
              << p.chemin << "', '" << p.empreinte << "', 3);\n";
            // i + 1 is the photo_id inserted just above, which ties each face to its photo.
            for (const Visage& v : l.visages[i])
                f << "INSERT INTO visages(photo, x0, y0, x1, y1, points, vecteur, qualite) VALUES(" << i + 1
                  << ", " << v.x0 << ", " << v.y0 << ", " << v.x1 << ", " << v.y1 << ", "
                  << hexFloats(v.points.data(), 10) << ", " << hexFloats(v.vecteur.data(), v.vecteur.size()) << ", "
                  << v.qualite << ");\n";
        }
        f << "COMMIT;\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string c = cheminIndexNeuf("shell.sqlite");
        const std::string commande = "sqlite3 '" + c + "' < '" + script + "'";
        state.ResumeTiming();
        // The timed part takes in starting sqlite3 and parsing the script text as well as the
        // insertions.
        if (!lancer(commande)) state.SkipWithError("sqlite3 en échec");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_PairSqlite3Shell)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24 MP JPEG (6000 x 4000) made once from a test photo.
const std::string& jpeg24Mp() {
    static const std::string c = [] {
        const std::string sortie = (dossierBanc() / "photo24mp.jpg").string();
        QImage source(QString::fromStdString(std::string(ARL_BENCH_TESTDATA) + "/jpeg/Nikon_D3100_DSC_0007.JPG"));
        if (source.isNull()) {
            // Without the test photo, a computed 600 x 400 pattern takes its place, so the
            // benchmark still has a JPEG to load. Its content, and so its decoding time, differs
            // from the photo's.
            source = QImage(600, 400, QImage::Format_RGB888);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 600; ++x) source.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
        source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(QString::fromStdString(sortie), "JPEG", 92);
        return sortie;
    }();
    return c;
}

void BM_ChargerImagePourVisages24Mp(benchmark::State& state) {
    const std::string& f = jpeg24Mp();
    vantorel::ai::PlanF32 plan;
    for (auto _ : state)
        if (!chargerImagePourVisages(f, &plan, nullptr)) state.SkipWithError("illisible");
    // The longer side of the plane obtained, to set beside the 2048 asked of vipsthumbnail.
    state.counters["cote"] = double(std::max(plan.width, plan.height));
}
BENCHMARK(BM_ChargerImagePourVisages24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairVipsthumbnail2048(benchmark::State& state) {
    if (!present("vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail absent");
        return;
    }
    // The .v output is libvips' own uncompressed format, so the peer's time holds no image
    // encoding.
    const std::string commande =
        "vipsthumbnail -s 2048 '" + jpeg24Mp() + "' -o '" + (dossierBanc() / "vips.v").string() + "'";
    for (auto _ : state)
        if (!lancer(commande)) state.SkipWithError("vipsthumbnail en échec");
}
BENCHMARK(BM_PairVipsthumbnail2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_personnes

// The model store's hot paths, each beside its peer in the same run:
// - sha256DuFichier on a 1 GiB file in the page cache, beside
//   `openssl dgst -sha256` (counter rapport_openssl: our rate over its rate);
// - empreinteMemorisee when the digest is memoised;
// - extraireEntree of a 300 MB deflated entry made by Debian's zip, beside
//   `unzip -p entry > /dev/null` (rapport_unzip), and the peak resident
//   growth of one extraction (pic_Mo);
// - deriverOnnxFp16 on a 100 MB float32 graph and its peak resident growth
//   over the source size (pic_x_source);
// - ModelStore::chemin of an installed graph.
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai modeles_magasin

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/empreintes.h"
#include "ai/model_store.h"
#include "ai/onnx_reecriture.h"
#include "ai/zip_lecture.h"

namespace banc_modeles_magasin {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

// Sets up real files once, outside the timed loops, then times the model store's functions on
// them. Every file lives in one folder per process, built on first use and removed at exit, so
// later calls find the big inputs already written. Where a peer tool exists, it runs once through
// the shell after the timed loop, and the ratio of the two times becomes a counter. Memory peaks
// are taken last, in a forked child, so that they neither slow the timed passes nor inherit their
// peak.
const fs::path& dossier() {
    static const fs::path d = [] {
        fs::path p = fs::temp_directory_path() / ("arl-bench-magasin-" + std::to_string(::getpid()));
        fs::create_directories(p);
        // The handler builds the path again instead of using d: atexit takes a plain function,
        // which can capture nothing, and d is destroyed before the handler runs because its
        // construction ends after this registration.
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("arl-bench-magasin-" + std::to_string(::getpid()))); });
        return p;
    }();
    return d;
}

// Wall time of one shell command, start-up of the shell and the tool included. A command that does
// not exit with 0 gives -1, which is not a duration, so a negative ratio in the report means that
// the peer did not run.
double secondes(const std::string& commande) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(commande.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Varied bytes that deflate about 3:1.
void ecrireFichier(const fs::path& p, std::size_t taille) {
    // A file that already has the right size is kept: the library may call a benchmark function
    // several times while it looks for an iteration count, and only the first call pays for the
    // writing.
    if (fs::exists(p) && fs::file_size(p) == taille) return;
    std::ofstream out(p, std::ios::binary);
    std::string ligne;
    uint32_t x = 12345;
    for (std::size_t n = 0; n < taille;) {
        // Unsigned arithmetic wraps at 32 bits, which makes this a repeatable pseudo-random
        // sequence: the same size gives the same bytes on every run. The shift below keeps the
        // upper 20 bits, so the first number of a line stays under 1,048,576.
        x = x * 1664525u + 1013904223u;
        ligne = "ligne " + std::to_string(x >> 12) + " " + std::to_string(n) + "\n";
        // The last line is cut to what remains, so the file has exactly taille bytes. The size
        // test above relies on this.
        const std::size_t k = std::min(ligne.size(), taille - n);
        out.write(ligne.data(), k);
        n += k;
    }
}

// Peak resident growth (bytes) of `travail` run in a child whose peak mark
// is reset first.
template <typename F>
long long picResident(F travail) {
    // The child sends its result back through this pipe, since memory it changes after the fork is
    // not seen by the parent.
    int tube[2];
    if (::pipe(tube) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Finds the line of the status file that starts with cle and reads the number after it.
        // atoll skips the blanks before the number and stops at the unit; a key that is not found
        // gives 0.
        auto kio = [](const char* cle) {
            std::ifstream s("/proc/self/status");
            for (std::string l; std::getline(s, l);)
                if (l.rfind(cle, 0) == 0) return std::atoll(l.c_str() + std::strlen(cle));
            return 0LL;
        };
        // Writing 5 here makes Linux lower the peak mark to the current resident size. The
        // temporary stream closes at the end of the statement, so the reset has happened before
        // the next line reads the starting size.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long avant = kio("VmRSS:");
        travail();
        // Both figures are in kB, hence the 1024. With 50,000 kB before and a peak of 58,000 kB,
        // the growth is 8,192,000 bytes. The child then leaves through _exit, which skips the
        // atexit handlers it inherited from the parent.
        const long long pic = (kio("VmHWM:") - avant) * 1024;
        ::write(tube[1], &pic, sizeof pic);
        ::_exit(0);
    }
    long long pic = -1;
    ::read(tube[0], &pic, sizeof pic);
    ::waitpid(pid, nullptr, 0);
    ::close(tube[0]);
    ::close(tube[1]);
    return pic;
}

void BM_Sha256DuFichier1Gio(benchmark::State& state) {
    const fs::path p = dossier() / "un-gio.bin";
    ecrireFichier(p, std::size_t(1) << 30);
    ai::sha256DuFichier(p.string());  // into the page cache
    double nous = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ai::sha256DuFichier(p.string()));
        // The time is summed by hand because the ratio needs a mean in seconds inside this
        // function, before the library computes its own figures.
        nous += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    const double pair = secondes("openssl dgst -sha256 '" + p.string() + "' > /dev/null");
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(1) << 30));
    state.counters["openssl_s"] = pair;
    // Both sides hash the same file, so the inverse ratio of the times is the ratio of the rates:
    // 2 s for the peer against a mean of 1 s here gives 2. Above 1, our code is the faster.
    state.counters["rapport_openssl"] = pair / (nous / n);
}
BENCHMARK(BM_Sha256DuFichier1Gio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EmpreinteMemoriseeConnue(benchmark::State& state) {
    ::setenv("ARL_CACHE_MODELES", (dossier() / "cache").c_str(), 1);
    const fs::path p = dossier() / "graphe.bin";
    ecrireFichier(p, 4 << 20);
    // This untimed call fills the memo in the cache folder set above, so the loop measures known
    // digests only.
    ai::empreinteMemorisee(p.string());
    for (auto _ : state) benchmark::DoNotOptimize(ai::empreinteMemorisee(p.string()));
}
BENCHMARK(BM_EmpreinteMemoriseeConnue)->Unit(benchmark::kMicrosecond);

void BM_ExtraireEntree300Mo(benchmark::State& state) {
    const fs::path src = dossier() / "gros.txt", z = dossier() / "gros.zip";
    ecrireFichier(src, 300u << 20);
    // The archive is made once per process. The cd matters: it stores the entry as plain gros.txt,
    // the name that the unzip command below asks for.
    if (!fs::exists(z) &&
        std::system(("cd '" + dossier().string() + "' && zip -q -6 gros.zip gros.txt").c_str()) != 0) {
        state.SkipWithError("zip a echoue");
        return;
    }
    std::FILE* f = std::fopen(z.c_str(), "rb");
    std::vector<zip::Entree> e;
    std::string erreur;
    if (f == nullptr || !zip::lireRepertoire(f, &e, &erreur) || e.empty()) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const fs::path cible = dossier() / "sortie.txt";
    double nous = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!zip::extraireEntree(f, e[0], cible, {}, &erreur)) state.SkipWithError(erreur.c_str());
        nous += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Each pass starts without an output file. The removal is left out of nous, and so out of
        // rapport_unzip, but it does count in the time the library reports.
        fs::remove(cible);
    }
    const double pair = secondes("unzip -p '" + z.string() + "' gros.txt > /dev/null");
    state.counters["unzip_s"] = pair;
    state.counters["rapport_unzip"] = pair / (nous / double(state.iterations()));
    // The child works on its own copy of f and e, but the file it extracts is real, so the parent
    // removes it on the next line.
    state.counters["pic_Mo"] = double(picResident([&] { zip::extraireEntree(f, e[0], cible, {}, nullptr); })) / 1e6;
    fs::remove(cible);
    std::fclose(f);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e[0].tailleDecompressee));
}
BENCHMARK(BM_ExtraireEntree300Mo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DeriverOnnxFp16_100Mo(benchmark::State& state) {
    const fs::path src = dossier() / "cent-mo.onnx", dest = dossier() / "cent-mo-fp16.onnx";
    if (!fs::exists(src)) {
        // Chains 25 MatMul nodes, each with its own 1024 x 1024 float32 matrix: 25 x 4 MiB is
        // about 105 MB of weights. The seed is the matrix's index, so the weights are the same on
        // every run.
        const std::string py =
            "import numpy as np,onnx,sys; from onnx import helper,numpy_helper,TensorProto as T\n"
            "n=[];i=[];p='x'\n"
            "for k in range(25):\n"
            " w=np.random.default_rng(k).standard_normal((1024,1024)).astype(np.float32)/32\n"
            " i.append(numpy_helper.from_array(w,'w%d'%k)); n.append(helper.make_node('MatMul',[p,'w%d'%k],['m%d'%k],name='mm%d'%k)); p='m%d'%k\n"
            "n.append(helper.make_node('Identity',[p],['y']))\n"
            "g=helper.make_graph(n,'g',[helper.make_tensor_value_info('x',T.FLOAT,[1,1024])],[helper.make_tensor_value_info('y',T.FLOAT,[1,1024])],i)\n"
            "onnx.save(helper.make_model(g,opset_imports=[helper.make_opsetid('',17)]),sys.argv[1])\n";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before python3 starts.
        std::ofstream(dossier() / "graphe.py") << py;
        if (std::system(("/usr/bin/python3 '" + (dossier() / "graphe.py").string() + "' '" + src.string() + "'").c_str()) !=
            0) {
            state.SkipWithError("python3-onnx absent");
            return;
        }
    }
    std::string erreur;
    for (auto _ : state)
        if (!ai::deriverOnnxFp16(src.string(), dest.string(), &erreur)) state.SkipWithError(erreur.c_str());
    state.counters["source_Mo"] = double(fs::file_size(src)) / 1e6;
    // A ratio to the source size: 1 means that the conversion's peak grew by as much memory as the
    // whole source file takes.
    state.counters["pic_x_source"] =
        double(picResident([&] { ai::deriverOnnxFp16(src.string(), dest.string(), nullptr); })) / double(fs::file_size(src));
}
BENCHMARK(BM_DeriverOnnxFp16_100Mo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CheminInstalle(benchmark::State& state) {
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    ::setenv("ARL_MODELES_INTEGRES", "", 1);
    // The environment is set before the store is built, and its root is inside the temporary
    // folder, away from any models installed for the user.
    const ai::ModelStore m((dossier() / "racine").string());
    fs::create_directories(fs::path(m.cheminAmont(1)).parent_path());
    // Only the path lookup is timed, so a few bytes of text stand for the graph. Its parent folder
    // has to exist first, as a stream does not create folders.
    std::ofstream(m.cheminAmont(1)) << "graphe";
    for (auto _ : state) benchmark::DoNotOptimize(m.chemin(1));
}
BENCHMARK(BM_CheminInstalle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_modeles_magasin

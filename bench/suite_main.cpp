// The main() of a benchmark suite: one executable per library, holding the
// bench files of that library (bench/<name>_bench.cpp). Each bench file runs
// alone, through its own main(), with its own benchmarks only:
//   arl_bench_<library> <name> [benchmark flags...]
//   arl_bench_<library>            lists the names
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchmark::internal {
Benchmark* arlDifferer(const char* fichier, Benchmark* banc);  // suite_bench.h
}
namespace arlbench::suite {
bool inscrireMain(const char* fichier, int (*principal)(int, char**));  // suite_bench.h
}

namespace arlbench::suite {

namespace {

// The bench's name from its file's path: .../<name>_bench.cpp.
std::string nomDuFichier(const char* chemin) {
    std::string nom = chemin;
    nom.erase(0, nom.find_last_of('/') + 1);
    const std::string suffixe = "_bench.cpp";
    if (nom.size() > suffixe.size() && nom.compare(nom.size() - suffixe.size(), suffixe.size(), suffixe) == 0)
        nom.erase(nom.size() - suffixe.size());
    return nom;
}

struct Fichier {
    int (*principal)(int, char**) = nullptr;
    std::vector<benchmark::internal::Benchmark*> bancs;
};

// Filled while the bench files' statics are built, before main().
std::map<std::string, Fichier>& fichiers() {
    static std::map<std::string, Fichier> f;
    return f;
}

}  // namespace

bool inscrireMain(const char* fichier, int (*principal)(int, char**)) {
    fichiers()[nomDuFichier(fichier)].principal = principal;
    return true;
}

}  // namespace arlbench::suite

benchmark::internal::Benchmark* benchmark::internal::arlDifferer(const char* fichier, Benchmark* banc) {
    arlbench::suite::fichiers()[arlbench::suite::nomDuFichier(fichier)].bancs.push_back(banc);
    return banc;
}

int main(int argc, char** argv) {
    auto& fichiers = arlbench::suite::fichiers();
    const char* nom = argc > 1 ? argv[1] : nullptr;
    const auto choisi = nom != nullptr ? fichiers.find(nom) : fichiers.end();
    if (choisi == fichiers.end() || choisi->second.principal == nullptr) {
        const bool liste = nom == nullptr || std::strcmp(nom, "--list") == 0;
        std::FILE* sortie = liste ? stdout : stderr;
        if (!liste) std::fprintf(sortie, "no bench named %s here\n", nom);
        std::fprintf(sortie, "usage: %s <bench> [benchmark flags...]; benches:\n", argv[0]);
        for (const auto& [n, f] : fichiers)
            if (f.principal != nullptr) std::fprintf(sortie, "  %s\n", n.c_str());
        return liste ? 0 : 2;
    }
    for (auto& [n, f] : fichiers) {
        if (&f == &choisi->second) continue;
        for (benchmark::internal::Benchmark* b : f.bancs) delete b;
        f.bancs.clear();
    }
    // In the order the file declared them, as its own program did.
    for (benchmark::internal::Benchmark* b : choisi->second.bancs) benchmark::internal::RegisterBenchmarkInternal(b);
    choisi->second.bancs.clear();
    // The bench file sees its program name and its flags, without its name.
    std::vector<char*> args(argv, argv + argc);
    args.erase(args.begin() + 1);
    args.push_back(nullptr);
    return choisi->second.principal(argc - 1, args.data());
}

// The disk side of an import: SHA-256 and the verified block copy of a cached
// 1 GB file; copy mode of 1,000 camera JPEGs (block copy, re-read digest,
// rename that never replaces) against `cp` then `sha256sum` of the copies on
// the same disk; the memory-card pre-check of 500 card files against a
// 100,000-photo catalogue whose masters all have the card files' size (an
// uncompressed RAW camera), with their quick fingerprints stored.
// Targets: hashing >= 1 GB/s; copy mode <= 1.25 x cp + sha256sum; pre-check
// <= 1 s with <= 256 KiB hashed per candidate.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalog/catalog.h"
#include "import/bilan_carte.h"
#include "import/copie_verifiee.h"
#include "import/import_logic.h"
#include "tests/support/catalog_generator.h"

namespace banc_import_copie {

namespace {

using namespace vantorel;
namespace ts = vantorel::testsupport;
namespace fs = std::filesystem;

constexpr qint64 kGo = 1000000000;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A folder on the disk (not in memory), removed at the end.
struct DossierDisque {
    fs::path path;
    DossierDisque() {
        std::string modele = (fs::temp_directory_path() / "arl-bench-import-XXXXXX").string();
        path = ::mkdtemp(modele.data());
    }
    ~DossierDisque() { fs::remove_all(path); }
};

void ecrireAleatoire(const fs::path& p, qint64 taille, unsigned graine) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::mt19937_64 gen(graine);
    std::vector<std::uint64_t> bloc(1 << 17);
    for (qint64 fait = 0; fait < taille;) {
        for (auto& v : bloc) v = gen();
        const qint64 n = std::min<qint64>(taille - fait, qint64(bloc.size() * 8));
        std::fwrite(bloc.data(), 1, std::size_t(n), f);
        fait += n;
    }
    std::fclose(f);
}

// ---- SHA-256 and the block copy of a cached 1 GB file

struct GrosFichier {
    ts::TempDir dir;  // in memory: the file stays cached and fsync costs nothing
    fs::path source = dir.path() / "gros.bin";
    GrosFichier() { ecrireAleatoire(source, kGo, 7); }
};

const GrosFichier& grosFichier() {
    static const GrosFichier f;
    return f;
}

void BM_Sha256FichierEnCache1Go(benchmark::State& state) {
    const QString source = q(grosFichier().source);
    for (auto _ : state) benchmark::DoNotOptimize(import_logic::sha256File(source));
    state.SetBytesProcessed(state.iterations() * kGo);
}
BENCHMARK(BM_Sha256FichierEnCache1Go)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopieParBlocsEnCache1Go(benchmark::State& state) {
    const QString source = q(grosFichier().source);
    const QString cible = q(grosFichier().dir.path() / "copie.bin");
    ContexteCopie contexte;
    for (auto _ : state) {
        QByteArray digest;
        QString erreur;
        bool disparue = false;
        if (!copierParBlocs(source, cible, &digest, &erreur, &disparue, contexte)) {
            state.SkipWithError(erreur.toStdString().c_str());
            break;
        }
    }
    QFile::remove(cible);
    state.SetBytesProcessed(state.iterations() * kGo);
}
BENCHMARK(BM_CopieParBlocsEnCache1Go)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- Copy mode of 1,000 camera JPEGs, on the disk

struct JeuJpeg {
    DossierDisque disque;
    fs::path source = disque.path / "source";
    std::vector<fs::path> fichiers;
    qint64 octets = 0;
    JeuJpeg() {
        fs::create_directories(source);
        std::vector<fs::path> appareils;
        for (const auto& e : fs::directory_iterator(ARL_BENCH_TESTDATA "/jpeg"))
            if (e.path().extension() != ".md") appareils.push_back(e.path());
        std::sort(appareils.begin(), appareils.end());
        for (int i = 0; !appareils.empty() && i < 1000; ++i) {
            const fs::path& a = appareils[std::size_t(i) % appareils.size()];
            char nom[64];
            std::snprintf(nom, sizeof nom, "IMG_%04d%s", i, a.extension().c_str());
            fichiers.push_back(source / nom);
            fs::copy_file(a, fichiers.back());
            octets += qint64(fs::file_size(a));
        }
    }
};

const JeuJpeg& jeuJpeg() {
    static const JeuJpeg j;
    return j;
}

void BM_ModeCopieVerifiee1000Jpeg(benchmark::State& state) {
    const JeuJpeg& j = jeuJpeg();
    if (j.fichiers.empty()) {
        state.SkipWithError("no test photos");
        return;
    }
    const fs::path destination = j.disque.path / "destination";
    ContexteCopie contexte;
    int echecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        fs::create_directories(destination);
        ::sync();
        state.ResumeTiming();
        const QString dossier = q(destination);
        for (const fs::path& f : j.fichiers) {
            const QString source = q(f);
            const TemporaireCopie tenu = creerFichierTemporaireCopie(dossier);
            const QString temporaire = tenu.chemin();
            QByteArray digest;
            QString erreur, final;
            bool disparue = false;
            if (temporaire.isEmpty() || !copierParBlocs(source, temporaire, &digest, &erreur, &disparue, contexte) ||
                import_logic::sha256File(temporaire).toLatin1() != digest ||
                !import_logic::renommerSansEcraser(temporaire, dossier + QLatin1Char('/') + QFileInfo(source).fileName(),
                                                   &final, &erreur))
                ++echecs;
        }
    }
    state.counters["echecs"] = echecs;
    state.SetBytesProcessed(state.iterations() * j.octets);
}
BENCHMARK(BM_ModeCopieVerifiee1000Jpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reference: cp then sha256sum of the copies, same disks.
void BM_CpPuisSha256sum1000Jpeg(benchmark::State& state) {
    const JeuJpeg& j = jeuJpeg();
    const fs::path destination = j.disque.path / "destination-cp";
    const std::string commande = "cp " + (j.source / "*").string() + " " + destination.string() + " && sha256sum " +
                                 (destination / "*").string() + " > /dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        fs::create_directories(destination);
        ::sync();
        state.ResumeTiming();
        if (std::system(commande.c_str()) != 0) {
            state.SkipWithError("cp or sha256sum failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * j.octets);
}
BENCHMARK(BM_CpPuisSha256sum1000Jpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- Card pre-check: 500 card files, 100,000 masters of their size

constexpr qint64 kTailleRaw = 24000000;

struct CartePleine {
    ts::TempDir dir;
    std::unique_ptr<Catalog> catalogue;
    QStringList carte;
    CartePleine() {
        std::string erreur;
        catalogue = Catalog::open(dir.file("bibliotheque-100k.vtcat"), &erreur);
        if (!catalogue) {
            std::fprintf(stderr, "catalogue impossible : %s\n", erreur.c_str());
            std::exit(1);
        }
        std::vector<PhotoRecord> photos = ts::syntheticPhotoRecords(100000, 0, "/Volumes/Photos", 3);
        for (PhotoRecord& p : photos) p.file_size = kTailleRaw;
        catalogue->addPhotosBatch(photos, &erreur);
        // Their files are elsewhere; their fingerprints are stored, as the
        // catalogue records them at insertion.
        std::vector<std::pair<std::int64_t, std::string>> empreintes;
        for (const auto& e : catalogue->empreintesContenu()) {
            char hex[72];
            std::snprintf(hex, sizeof hex, "q1:%064llx",
                          static_cast<unsigned long long>(e.id) * 0x9E3779B97F4A7C15ULL);
            empreintes.emplace_back(e.id, hex);
        }
        catalogue->setEmpreintesContenu(empreintes, &erreur);
        // Card files with the camera's size: their first and last 128 KiB
        // written, the middle a hole.
        for (int i = 0; i < 500; ++i) {
            const fs::path f = dir.path() / ("DSC_" + std::to_string(i) + ".NEF");
            std::FILE* h = std::fopen(f.c_str(), "wb");
            std::mt19937 gen{unsigned(i)};
            std::vector<char> piece(131072);
            for (char& c : piece) c = char(gen());
            std::fwrite(piece.data(), 1, piece.size(), h);
            std::fseek(h, long(kTailleRaw - qint64(piece.size())), SEEK_SET);
            std::fwrite(piece.data(), 1, piece.size(), h);
            std::fclose(h);
            carte << q(f);
        }
    }
};

void BM_PreparationCarte500Sur100000(benchmark::State& state) {
    static CartePleine c;
    qint64 haches = 0;
    int deja = 0;
    for (auto _ : state) {
        QStringList fichiers = c.carte;
        import_logic::BilanCarte bilan;
        QStringList extra;
        preparerCarte(*c.catalogue, fichiers, bilan, extra, q(c.dir.path()), 1LL << 50, &haches);
        deja = bilan.dejaAuCatalogue;
    }
    state.counters["KiB_haches_par_candidat"] = double(haches) / 1024.0 / double(c.carte.size());
    state.counters["deja"] = deja;
}
BENCHMARK(BM_PreparationCarte500Sur100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_import_copie

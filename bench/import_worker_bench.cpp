// One import run in place, end to end (file gathering, metadata, insertion
// and new-photo extras, one photo at a time as the worker does it), of 1,000
// camera JPEGs (the JPEG files of testdata/jpeg copied under other names)
// into an empty catalogue. Target: at least 100 photos/s.
//   taskset -c 10,11 build/bench/arl_bench_import import_worker

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "import/import_worker.h"

namespace banc_import_worker {

namespace {

constexpr int kPhotos = 1000;

// The camera JPEGs copied kPhotos times, named IMG_0001.JPG onwards.
struct DossierDeJpegs {
    QTemporaryDir dossier;
    QString photos = dossier.filePath(QStringLiteral("photos"));
    DossierDeJpegs() {
        const QDir source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg"));
        const QStringList jpegs = source.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
        if (jpegs.isEmpty()) {
            std::fprintf(stderr, "aucun JPEG dans %s\n", ARL_BENCH_TESTDATA "/jpeg");
            std::exit(1);
        }
        QDir().mkpath(photos);
        for (int i = 0; i < kPhotos; ++i) {
            const QString vers = photos + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            if (!QFile::copy(source.filePath(jpegs[i % jpegs.size()]), vers)) std::exit(1);
        }
    }
};

void BM_ImportEnPlace1000Jpeg(benchmark::State& state) {
    static const DossierDeJpegs jpegs;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir d;
        std::shared_ptr<vantorel::Catalog> catalogue =
            vantorel::Catalog::open(d.filePath(QStringLiteral("bench.vtcat")).toStdString());
        vantorel::ImportOptions o;
        o.sourceFolder = jpegs.photos;
        vantorel::ImportWorker travail(catalogue, o);
        int ajoutees = 0;
        QObject::connect(&travail, &vantorel::ImportWorker::finished, [&](int a, int, int) { ajoutees = a; });
        state.ResumeTiming();
        travail.run();
        state.PauseTiming();
        if (ajoutees != kPhotos) state.SkipWithError("photos manquantes");
        n += ajoutees;
        catalogue.reset();
        state.ResumeTiming();
    }
    state.counters["photos/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportEnPlace1000Jpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_import_worker

// The look-profile resolver over a folder of 200 look files of about 100 KB:
// the first call (every file read), a later call with the folder unchanged,
// and a batch of 500 calls as a preset import makes them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/compute/engine_options.h"
#include "engine/looks/look_profile.h"
#include "presets/profils_look.h"

namespace banc_profils_look {

namespace {

// Lays out 200 generated look files in a temporary directory and holds that directory until the
// program ends. The environment variable and both application names are set before the first call
// to dossierProfilsLook, so that the folder resolves under racine and not under the user's own
// data.
struct Dossier {
    Dossier() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(racine.path()));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneBench"));
        QCoreApplication::setApplicationName(QStringLiteral("profils"));
        QDir().mkpath(vantorel::dossierProfilsLook());
        for (int n = 0; n < 200; ++n) {
            vantorel::engine::looks::ProfilLookDonnees d;
            d.nom = "Look " + std::to_string(n);
            d.table.teintes = 90;
            d.table.saturations = 60;
            d.table.valeurs = 1;
            // Each table gets 90 * 60 = 5400 triples. The added n makes the contents differ from
            // file to file: the first value runs from n to n + 0.738.
            for (int i = 0; i < 90 * 60; ++i)
                d.table.donnees.insert(d.table.donnees.end(), {float(i % 7) * 0.123f + n, 1.0f + i * 1e-4f, 0.987654f});
            QFile f(vantorel::dossierProfilsLook() + QStringLiteral("/look-%1.json").arg(n, 3, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            const std::string texte = vantorel::engine::looks::ecrireJson(d);
            f.write(texte.data(), qint64(texte.size()));
            taille += qint64(texte.size());
        }
    }
    QTemporaryDir racine;
    qint64 taille = 0;
};

// Built on the first call and then shared. Each benchmark calls it before its loop, so writing the
// files is not timed.
Dossier& dossier() {
    static Dossier d;
    return d;
}

void BM_PremierAppel(benchmark::State& state) {
    Dossier& d = dossier();
    int tour = 0;
    for (auto _ : state) {
        ++tour;
        // Every file touched: the resolver reads them all again.
        state.PauseTiming();
        // ReadWrite matters here: WriteOnly alone would empty the file. Adding tour seconds gives
        // each round a later time than the one before, even when two rounds fall within the same
        // second.
        for (const QString& f : QDir(vantorel::dossierProfilsLook()).entryList(QDir::Files)) {
            QFile fichier(vantorel::dossierProfilsLook() + QLatin1Char('/') + f);
            fichier.open(QIODevice::ReadWrite);
            fichier.setFileTime(QDateTime::currentDateTime().addSecs(tour), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(vantorel::resoudreProfilLook(QStringLiteral("Look 199"), QString()));
    }
    state.counters["Mo"] = double(d.taille) / 1048576.0;
}
BENCHMARK(BM_PremierAppel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppelSuivant(benchmark::State& state) {
    dossier();
    // This untimed call takes the cost of a first read, even when the benchmark runs alone. No
    // file in the folder is named "x".
    vantorel::resoudreProfilLook(QStringLiteral("x"), QString());
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::resoudreProfilLook(QStringLiteral("Look 199"), QString()));
}
BENCHMARK(BM_AppelSuivant)->Unit(benchmark::kMillisecond);

void BM_LotDe500(benchmark::State& state) {
    dossier();
    vantorel::resoudreProfilLook(QStringLiteral("x"), QString());
    // Names run from Look 0 to Look 249 but only 200 exist, so i = 200 to 249 and 450 to 499 ask
    // for an absent look: 100 calls out of 500.
    for (auto _ : state)
        for (int i = 0; i < 500; ++i)
            benchmark::DoNotOptimize(vantorel::resoudreProfilLook(QStringLiteral("Look %1").arg(i % 250), QString()));
}
BENCHMARK(BM_LotDe500)->Unit(benchmark::kMillisecond);

// The floor of the first call: parsing one look file's text.
void BM_LireUnFichier(benchmark::State& state) {
    dossier();
    QFile f(vantorel::dossierProfilsLook() + QStringLiteral("/look-000.json"));
    f.open(QIODevice::ReadOnly);
    // The text is read once, before the loop, which leaves the disk out of the measure.
    const std::string texte = f.readAll().toStdString();
    for (auto _ : state) {
        vantorel::engine::looks::ProfilLookDonnees d;
        benchmark::DoNotOptimize(vantorel::engine::looks::lireJson(texte, &d, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texte.size()));
}
BENCHMARK(BM_LireUnFichier)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

}  // namespace banc_profils_look

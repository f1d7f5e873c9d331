// Film simulations: a level-12 Hald CLUT loaded into its 144-point table, and
// the thumbnails of 60 films for a 24 MP photo (ARL_BENCH_DNG, made with
// ../shared/tools/make-dng) at a long side of 144 device pixels, cold and
// from the renderer's cache. ARL_BENCH_HALD names the folder of Hald images
// (default: the test data's).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/ops/effects/film_sim.h"
#include "presets/film_sim_store.h"
#include "presets/vignettes_films.h"

namespace banc_films {

using namespace vantorel;

namespace {

// An empty ARL_BENCH_HALD counts as unset. The default is joined at compile time, so
// ARL_BENCH_TESTDATA must be a string literal.
QString dossierHald() {
    const char* e = std::getenv("ARL_BENCH_HALD");
    if (e != nullptr && *e != 0) return QString::fromLocal8Bit(e);
    return QStringLiteral(ARL_BENCH_TESTDATA "/luts/haldclut");
}

// Argument 0 loads the identity table and 1 a film. Nothing is kept between iterations here: each
// one calls charger on the file again.
void BM_ChargerHald12(benchmark::State& state) {
    const QString fichier = dossierHald() + (state.range(0) == 0 ? QStringLiteral("/Hald_CLUT_Identity_12.png")
                                                                 : QStringLiteral("/Fuji_Provia_100_Generic.png"));
    for (auto _ : state) {
        const auto table = FilmSimStore::charger(fichier);
        // A level-12 Hald image has 12 x 12 = 144 points per axis, hence 144^3 = 2,985,984 pixels,
        // a square of 1728. Another size means the file is of a different level, and its time
        // would not be comparable.
        if (table == nullptr || table->size != 144) {
            state.SkipWithError("table absente");
            break;
        }
        benchmark::DoNotOptimize(table->values.data());
    }
}
BENCHMARK(BM_ChargerHald12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo decoded once, 60 films as copies of the level-12 files.
struct Banc60 {
    std::shared_ptr<const ImageBuffer> image;
    QTemporaryDir dossier;
    QList<QString> films;
    std::atomic<int> chargements{0};

    // Fills the members in order: photo, film files, settings, loader. The loader resolves names
    // at call time, so the copies and the folder setting are in place before it is installed.
    bool preparer(std::string& erreur) {
        const char* dng = std::getenv("ARL_BENCH_DNG");
        if (dng == nullptr || *dng == 0) {
            erreur = "ARL_BENCH_DNG absent";
            return false;
        }
        DecodeOptions o;
        o.useCameraWb = true;
        auto decode = RawDecoder::decode(dng, o, &erreur);
        if (!decode) return false;
        image = std::make_shared<const ImageBuffer>(std::move(*decode));
        const QStringList sources = QDir(dossierHald()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        for (int i = 0; i < 60 && !sources.isEmpty(); ++i) {
            // Two padded digits keep the names sortable. The sources are reused in turn: with 5 of
            // them, Film 05.png is a second copy of the first, under a name of its own.
            const QString nom = QStringLiteral("Film %1.png").arg(i, 2, 10, QLatin1Char('0'));
            QFile::copy(dossierHald() + QLatin1Char('/') + sources[i % sources.size()], dossier.filePath(nom));
            films << nom;
        }
        QSettings().setValue(QStringLiteral("filmsim/dossier"), dossier.path());
        // The loader keeps a pointer to this object, which must therefore outlive every load;
        // BM_Vignettes60 holds it in a static. The counter is atomic, so loads may come from
        // several threads.
        engine::filmsim::setLoader([this](const std::string& id) {
            chargements.fetch_add(1);
            return FilmSimStore::charger(FilmSimStore::resolve(QString::fromStdString(id)));
        });
        return films.size() == 60;
    }
};

// The caller's signal handler raises recues while events are processed, hence the reference. Gives
// up after 600,000 ms and returns the count reached, which the caller compares with the number it
// asked for.
int attendre(int attendues, int& recues) {
    const QDeadlineTimer limite(600000);
    while (recues < attendues && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return recues;
}

void BM_Vignettes60(benchmark::State& state) {
    static Banc60 banc;
    static bool pret = false;
    static std::string erreur;
    // The statics let both arguments share one decoded photo. A preparation that failed with a
    // message is not tried again; the next run skips with the same text.
    if (!pret && erreur.empty()) pret = banc.preparer(erreur);
    if (!pret) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const bool depuisCache = state.range(0) == 1;
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the loaded tables while the clock is stopped, so that one pass does not hand its
        // tables to the next.
        engine::filmsim::clearCache();
        VignettesFilms v;
        int recues = 0;
        QObject::connect(&v, &VignettesFilms::vignettePrete, [&recues] { ++recues; });
        SourceApercuFilms s;
        s.image = banc.image;
        s.iso = 100;
        s.photoId = 1;
        v.setSource(s);
        v.setGrandCoteProxy(144);
        // The warm case asks for all 60 once, untimed, and waits for them. The count then returns
        // to zero, otherwise the timed wait below would be over at once.
        if (depuisCache) {
            v.demander(banc.films);
            attendre(60, recues);
            recues = 0;
        }
        // Reset after the warming pass, so that only loads caused by the timed request are
        // counted. The counter published below is overwritten at each pass and ends with the last
        // one's figure.
        banc.chargements = 0;
        state.ResumeTiming();
        v.demander(banc.films);
        if (attendre(60, recues) != 60) {
            state.SkipWithError("vignettes manquantes");
            break;
        }
        ++passes;
        state.counters["chargements"] = double(banc.chargements.load());
    }
    (void)passes;
}
BENCHMARK(BM_Vignettes60)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneBench"));
    QCoreApplication::setApplicationName(QStringLiteral("films"));
    QTemporaryDir reglages;
    // Both calls are needed: a default-constructed QSettings follows the default format, and the
    // path applies to that format alone. They precede the first QSettings, so preparer writes its
    // folder setting in the temporary directory.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_films

// The develop view's render road on a 24 MP camera DNG, offscreen: opening a
// photo to its first displayed render, a slider drag's reduced previews at
// 2560 px, a zoom tile after the first, stepping to a prefetched neighbour
// and the peak memory of a 1:1 render. The DNG comes from make-dng (see
// ../shared/tools/make-dng): ARL_DNG_24MP names it (its --jpeg-out JPEG
// times the opening of a JPEG). The opening counts its first picture on
// screen (the file's own preview, else the render) apart from the render.
//
//   build/tools/make-dng ../shared/testdata/jpeg/Nikon_D3100_DSC_0007.JPG /tmp/synth24.dng
//   ARL_DNG_24MP=/tmp/synth24.dng QT_QPA_PLATFORM=offscreen taskset -c 0,1 build/bench/arl_bench_ui_develop develop_vue_rendu

#include <benchmark/benchmark.h>

#include "bench/application_chronometree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/proxy/develop_loading.h"
#include "engine/render/render_cache.h"
#include "engine/render/zoom_tiles.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/library/services_vignettes.h"

namespace banc_develop_vue_rendu {

namespace {

using namespace vantorel;

std::string cheminDng() {
    const QByteArray e = qgetenv("ARL_DNG_24MP");
    return e.isEmpty() ? std::string() : e.toStdString();
}

// Processes events until `fini` holds; `blocageMs` (may be null) takes the
// longest the UI thread spent in one pass of its events (the frame-time
// probe: a repaint waits that long at worst).
bool attendreQue(const std::function<bool()>& fini, int ms = 60000, double* blocageMs = nullptr) {
    QElapsedTimer t;
    t.start();
    while (!fini()) {
        if (t.elapsed() > ms) return false;
        QElapsedTimer passe;
        passe.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (blocageMs != nullptr) *blocageMs = std::max(*blocageMs, double(passe.nsecsElapsed()) / 1e6);
        QThread::usleep(200);
    }
    return true;
}

PhotoRecord enregistrement(const std::string& chemin, int64_t id) {
    PhotoRecord r;
    r.id = id;
    r.file_path = chemin;
    r.develop_params = std::string(R"({"v":1,"tone":{"exposure":0.3}})");
    r.iso = 100;
    return r;
}

// Starts the process's peak resident memory again from what it holds now
// (Linux: 5 written to clear_refs), so that a road's peak leaves out the
// benchmarks before it.
void repartirPicMemoire() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peak resident memory of the process, in MiB.
double picMemoireMo() {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmHWM:", 0) == 0) return std::stod(ligne.substr(6)) / 1024.0;
    return 0;
}

double centile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// A fresh view and preview cache each time: nothing decoded or cached yet.
// Argument 1: a photo without settings, as an import leaves it (the camera
// rendering is prepared from the file when it opens); a fresh copy of the
// DNG each time, so that no preparation is kept from the one before.
void BM_OuvertureJusquAuPremierRendu(benchmark::State& state) {
    const std::string dng = cheminDng();
    if (dng.empty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    std::vector<double> ui, premiere, blocage;
    arlbench::BlocageRoute route;
    for (auto _ : state) {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        PhotoRecord photo = enregistrement(dng, 1);
        if (state.range(0) == 1) {
            const QString copie = cache.filePath(QStringLiteral("photo.dng"));
            if (!QFile::copy(QString::fromStdString(dng), copie)) {
                state.SkipWithError("copy of the DNG failed");
                return;
            }
            photo.file_path = copie.toStdString();
            photo.develop_params = std::string();
        }
        DevelopView vue;
        vue.resize(2560, 1440);
        QElapsedTimer t;
        t.start();
        route.debut();
        route.appel("setPhoto", [&] { vue.setPhoto(photo); });
        ui.push_back(double(t.nsecsElapsed()) / 1e6);
        double bloque = ui.back();
        // The first picture on screen: the file's own preview or the render.
        attendreQue([&] { return !vue.scheduler().apercuRapide().isNull() || !vue.scheduler().image().isNull(); },
                    60000, &bloque);
        premiere.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!attendreQue([&] { return !vue.scheduler().image().isNull(); }, 60000, &bloque)) {
            state.SkipWithError("no render");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        route.fin();
        blocage.push_back(bloque);
    }
    route.publier(state, "BM_OuvertureJusquAuPremierRendu");
    state.counters["ui_setPhoto_ms"] = centile(ui, 0.5);
    state.counters["premiere_image_ms"] = centile(premiere, 0.5);
    state.counters["blocage_ui_max_ms"] = centile(blocage, 1.0);
}
BENCHMARK(BM_OuvertureJusquAuPremierRendu)
    ->ArgName("sans_reglages")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Drag steps 16 ms apart (a pointer at 60 Hz): request to displayed reduced
// preview. Argument 0: the first render version's settings; 1: a photo
// without settings, as the catalogue gives it (the current version, with
// the camera's rendering).
void BM_ApercuGeste2560(benchmark::State& state) {
    const std::string dng = cheminDng();
    if (dng.empty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    DevelopView vue;
    vue.resize(2560, 1707);  // the fitted 3:2 image fills 2560 px
    PhotoRecord r = enregistrement(dng, 1);
    if (state.range(0) == 1) r.develop_params = std::string("{}");
    vue.setPhoto(r);
    attendreQue([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); });
    // The user reaches for a slider once the opening has settled (the
    // preview store 1.5 s after the first render included).
    QElapsedTimer repos;
    repos.start();
    attendreQue([&] { return repos.elapsed() > 2500; });
    std::vector<double> ms;
    engine::DevelopParams p = vue.session().params();
    int pas = 0;
    for (auto _ : state) {
        p.exposure = 0.3 + 0.01 * (++pas);
        vue.session().params() = p;
        const quint64 avant = vue.scheduler().revisions().affichee;
        QElapsedTimer t;
        t.start();
        vue.scheduleRender();
        vue.scheduleDragPreview();
        attendreQue([&] { return vue.scheduler().revisions().affichee > avant; });
        const double e = double(t.nsecsElapsed()) / 1e6;
        ms.push_back(e);
        if (qEnvironmentVariableIsSet("ARL_BENCH_DETAIL")) std::fprintf(stderr, "pas %d %.1f ms rendus=%d\n", pas, e, int(vue.scheduler().revisions().rendue));
        state.SetIterationTime(e / 1e3);
        QThread::msleep(16);
        QCoreApplication::processEvents();
    }
    state.counters["p95_ms"] = centile(ms, 0.95);
    state.counters["p50_ms"] = centile(ms, 0.5);
    state.counters["max_ms"] = centile(ms, 1.0);
}
BENCHMARK(BM_ApercuGeste2560)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The engine's tile of a 2560 x 1440 view at 1:1 on the full master (with
// its 48-pixel margin), after a first tile warmed the cache: what a zoom
// tile of the view costs beside its cut.
void BM_TuileZoomApresLaPremiere(benchmark::State& state) {
    const std::string dng = cheminDng();
    if (dng.empty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    QElapsedTimer d;
    d.start();
    const bool demi = loadLinearForDevelop(dng, true, nullptr, DecodeOptions::Auto, false, nullptr).has_value();
    const double demiMs = double(d.nsecsElapsed()) / 1e6;
    d.restart();
    std::optional<ImageBuffer> maitre = loadLinearForDevelop(dng, false, nullptr, DecodeOptions::Auto, false, nullptr);
    const double decodeMs = double(d.nsecsElapsed()) / 1e6;
    if (!maitre || !demi) {
        state.SkipWithError("decode failed");
        return;
    }
    engine::DevelopParams p;
    p.exposure = 0.3;
    const engine::DevelopParams t = engine::zoomTilePreviewParams(p);
    engine::RenderCache cache;
    rendu::SignaturesTuiles signatures;
    auto m = std::make_shared<const ImageBuffer>(std::move(*maitre));
    const uint64_t id = rendu::identiteImage(m);
    int x = 1000;
    auto tuile = [&](double exposition) {
        engine::DevelopParams r = t;
        r.exposure = exposition;
        const ImageBuffer coupe = engine::cropBuffer(*m, x - 48, 1000 - 48, 2560 + 96, 1440 + 96);
        return engine::renderTuile(coupe, r, engine::ContexteTuile{}, cache,
                                   signatures.signature(id, x - 48, 952, x + 2608, 2488), nullptr, 0, nullptr, nullptr);
    };
    QElapsedTimer premier;
    premier.start();
    tuile(0.3);
    const double premierMs = double(premier.nsecsElapsed()) / 1e6;
    double e = 0.3;
    for (auto _ : state) {
        e += 0.01;
        benchmark::DoNotOptimize(tuile(e));
    }
    state.counters["decodage_maitre_ms"] = decodeMs;
    state.counters["decodage_demi_ms"] = demiMs;
    state.counters["premiere_tuile_ms"] = premierMs;
}
BENCHMARK(BM_TuileZoomApresLaPremiere)->Unit(benchmark::kMillisecond)->Iterations(10);

// Opening the next photo once the prefetch has decoded and rendered it and
// written its preview levels: to the quick preview on screen, and to the
// first render. From the second round on, the neighbour's render is the one
// the store kept from the round before.
void BM_PasVersVoisinPrecharge(benchmark::State& state) {
    const std::string dng = cheminDng();
    if (dng.empty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    QTemporaryDir dossier;
    const std::string voisin = (dossier.path() + "/voisin.dng").toStdString();
    QFile::copy(QString::fromStdString(dng), QString::fromStdString(voisin));
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    DevelopView vue;
    vue.resize(2560, 1440);
    std::vector<double> apercu, pas, blocage;
    for (auto _ : state) {
        vue.setPhoto(enregistrement(dng, 1));
        attendreQue([&] { return !vue.scheduler().image().isNull(); });
        vue.setNeighbors({enregistrement(voisin, 2)});
        const QString cle = QString::fromStdString(voisin);
        attendreQue([&] { return rendu::MagasinMaitres::lire(vue.scheduler().prefetch().magasin, cle) != nullptr; });
        // The user looks at the photo: its levels and the neighbour's are
        // written meanwhile.
        QElapsedTimer regard;
        regard.start();
        attendreQue([&] { return regard.elapsed() > 1500; });
        QElapsedTimer t;
        t.start();
        vue.setPhoto(enregistrement(voisin, 2));
        double bloque = double(t.nsecsElapsed()) / 1e6;
        attendreQue([&] { return !vue.scheduler().apercuRapide().isNull() || !vue.scheduler().image().isNull(); },
                    60000, &bloque);
        apercu.push_back(double(t.nsecsElapsed()) / 1e6);
        attendreQue([&] { return !vue.scheduler().image().isNull(); }, 60000, &bloque);
        pas.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(pas.back() / 1e3);
        blocage.push_back(bloque);
    }
    state.counters["apercu_ms"] = centile(apercu, 0.5);
    state.counters["pas_p50_ms"] = centile(pas, 0.5);
    state.counters["pas_max_ms"] = centile(pas, 1.0);
    state.counters["blocage_ui_max_ms"] = centile(blocage, 1.0);
}
BENCHMARK(BM_PasVersVoisinPrecharge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 1:1 on 24 MP: the master decoded and rendered; the peak resident memory
// from the opening on.
void BM_MemoireUnPourUn(benchmark::State& state) {
    const std::string dng = cheminDng();
    if (dng.empty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    for (auto _ : state) {
        repartirPicMemoire();
        DevelopView vue;
        vue.resize(2560, 1440);
        vue.setPhoto(enregistrement(dng, 1));
        attendreQue([&] { return !vue.scheduler().image().isNull(); });
        QElapsedTimer t;
        t.start();
        vue.canvas().poserZoom(1, 0.0);
        vue.scheduleRender();
        attendreQue([&] { return vue.canvas().pleineResValide(); }, 120000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["pic_memoire_Mo"] = picMemoireMo();
}
BENCHMARK(BM_MemoireUnPourUn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    arlbench::ApplicationChronometree app(argc, argv);
    // The preview services the program installs at start-up: the quick
    // preview reads the preview pyramid through them.
    installerServicesVignettes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_develop_vue_rendu

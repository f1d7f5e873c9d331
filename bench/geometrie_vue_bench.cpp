// The develop view's geometry road: the canvas-to-source mappings (per
// pointer move and per guide at paint), a quarter turn and a mirror from the
// call to the committed draft (render excluded), the analysis render of a
// 24 MP base, the camera-profile line (warm, and a cold walk of 5,000 files
// that do not match) and the defects map of a 24 MP source. Offscreen.
//   taskset -c 0,1 build/bench/arl_bench_ui_develop geometrie_vue

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/profils_boitier.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace banc_geometrie_vue {

namespace {

using vantorel::DevelopView;

// Times the develop view's geometry calls and some helpers around them, with no screen. Banc holds
// a catalogue in a temporary folder and a view showing one photo, with the crop tool entered and
// its draft deformed. The benchmarks that need a view share one instance through banc(), so what
// one of them changes is still there for the next. The analysis render, the folder walk and the
// defects map build their own input instead.
struct Banc {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue;
    std::unique_ptr<DevelopView> vue;

    Banc() {
        std::string erreur;
        catalogue = vantorel::Catalog::open(dossier.filePath("banc.vtcat").toStdString(), &erreur);
        vantorel::PhotoRecord r;
        // The bench writes no file at this path; the photo exists only as a catalogue record.
        r.file_path = dossier.filePath("absente.dng").toStdString();
        r.camera_model = "Banc";
        const auto id = catalogue->addPhoto(r, &erreur);
        vantorel::PhotoRecord p = *catalogue->photoById(*id);
        // The size is set on the copy given to the view, after the record was read back with its
        // id; it is not written to the catalogue here.
        p.width = 6000;
        p.height = 4000;
        vue = std::make_unique<DevelopView>();
        vue->resize(1600, 1000);
        vue->setCatalog(catalogue);
        vue->setPhoto(p);
        vue->outilsCurseur().entrerRecadrage();
        auto& g = vue->outil<vantorel::OutilRecadrage>().brouillon();
        g.angleDeg = 3.5;
        g.perspVert = 20;
        // Close to the identity, with a diagonal near 1 and other terms of at most 0.02, yet not
        // equal to it, so the mappings timed below have a real deformation to go through.
        g.uprightH = {1.01, 0.02, 0.0, -0.01, 0.99, 0.01, 0.02, -0.01, 1.0};
    }
};

// Built on the first call, which the benchmarks make before their timed loop. It creates a widget,
// so a QApplication must exist by then.
Banc& banc() {
    static Banc b;
    return b;
}

void BM_EcranVersSource(benchmark::State& state) {
    Banc& b = banc();
    double sx = 0, sy = 0, x = 400;
    for (auto _ : state) {
        // Moves the pointer one pixel per call, from 401 up to 1201, then back to 400, so that
        // successive calls don't repeat the same point.
        x = x > 1200 ? 400 : x + 1;
        benchmark::DoNotOptimize(b.vue->outil<vantorel::OutilRecadrage>().pointEcranVersSource(QPointF(x, 500), &sx, &sy));
    }
}
BENCHMARK(BM_EcranVersSource)->Unit(benchmark::kMicrosecond);

void BM_SourceVersEcran(benchmark::State& state) {
    Banc& b = banc();
    QPointF p;
    double u = 0.2;
    for (auto _ : state) {
        // Steps of 0.001 from 0.2 to just past 0.8 give about 600 different points before the
        // sweep starts again.
        u = u > 0.8 ? 0.2 : u + 0.001;
        benchmark::DoNotOptimize(b.vue->outil<vantorel::OutilRecadrage>().pointSourceVersEcran(u, 0.4, &p));
    }
}
BENCHMARK(BM_SourceVersEcran)->Unit(benchmark::kMicrosecond);

void BM_QuartDeTourCommis(benchmark::State& state) {
    Banc& b = banc();
    // Each turn starts from the draft the previous one left, and the shared view is not put back
    // afterwards.
    for (auto _ : state) b.vue->outil<vantorel::OutilRecadrage>().rotateCrop(1);
}
BENCHMARK(BM_QuartDeTourCommis)->Unit(benchmark::kMillisecond);

void BM_MiroirCommis(benchmark::State& state) {
    Banc& b = banc();
    for (auto _ : state) b.vue->outil<vantorel::OutilRecadrage>().flipCropAxis(false);
}
BENCHMARK(BM_MiroirCommis)->Unit(benchmark::kMillisecond);

// The analysis producer's body on a 24 MP base: reduction to 1600 px, the
// render of the simplified settings, bytes to floats.
void BM_ImageAnalyse(benchmark::State& state) {
    vantorel::ImageBuffer base;
    base.width = 6000;
    base.height = 4000;
    base.pixels.resize(size_t(base.width) * base.height * 3);
    // The product is 64 bits wide, and the cast keeps bits 18 to 33 of it: i = 1 gives 10125 and i
    // = 2 gives 20251. Neighbouring samples thus differ widely, and each run gets the same image.
    for (size_t i = 0; i < base.pixels.size(); ++i) base.pixels[i] = uint16_t((i * 2654435761u) >> 18);
    const vantorel::engine::DevelopParams p;
    for (auto _ : state) {
        const vantorel::ImageBuffer reduite = vantorel::engine::makeDragPreviewBase(base, 1600);
        const auto r = vantorel::engine::render(reduite, p, nullptr, 100, vantorel::engine::PrimairesSortie::Srgb,
                                                false, nullptr, nullptr);
        vantorel::engine::ImageF32 image = vantorel::engine::ImageF32::sansZeros(r.width, r.height);
        // Writes one float per rendered byte, so image needs at least as many samples as r.rgb has
        // bytes. 255 becomes 1 and 128 about 0.502.
        for (size_t i = 0; i < r.rgb.size(); ++i) image.data[i] = float(r.rgb[i]) * (1.0f / 255.0f);
        benchmark::DoNotOptimize(image.data.data());
    }
}
BENCHMARK(BM_ImageAnalyse)->Unit(benchmark::kMillisecond);

void BM_LigneProfilChaude(benchmark::State& state) {
    Banc& b = banc();
    b.vue->session().params().renderVersion = 2;
    // This untimed call does the first-time work, so the loop measures repeats with nothing
    // changed in between.
    b.vue->outil<vantorel::OutilOptique>().updateDcpInfo();
    for (auto _ : state) b.vue->outil<vantorel::OutilOptique>().updateDcpInfo();
}
BENCHMARK(BM_LigneProfilChaude)->Unit(benchmark::kMicrosecond);

void BM_ParcoursFroid5000(benchmark::State& state) {
    const QString racine = vantorel::dossierProfilsBoitier() + QStringLiteral("/Ardelune");
    for (int d = 0; d < 50; ++d) {
        QDir().mkpath(racine + QStringLiteral("/%1").arg(d));
        for (int i = 0; i < 100; ++i) {
            // 50 folders of 100 empty files make the 5,000; opening for writing creates each file
            // and the destructor closes it. None of the names contains the camera name searched
            // for below.
            QFile f(racine + QStringLiteral("/%1/Autre boitier %2.dcp").arg(d).arg(i));
            f.open(QIODevice::WriteOnly);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::profilsDcpPourBoitier(QStringLiteral("Banc"), true));
}
BENCHMARK(BM_ParcoursFroid5000)->Unit(benchmark::kMillisecond);

void BM_CarteDefauts24Mp(benchmark::State& state) {
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, which makes this cast valid.
        auto* l = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The mask wraps each channel at 256: x = 40 gives red 280 & 255 = 24. Red varies along
        // the row, green down the columns, blue with both.
        for (int x = 0; x < image.width(); ++x) l[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::carteDefauts(image, 50));
    // The library multiplies this by the iterations and divides by the time: 0.1 s per map shows
    // as 240.
    state.counters["MP_par_s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CarteDefauts24Mp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    // On Linux, QStandardPaths takes the user's data folder from this variable; together with the
    // QSettings path below, it keeps the run away from the user's own files.
    qputenv("XDG_DATA_HOME", reglages.filePath("donnees").toUtf8());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The view sits in a function-local static, which would outlive app; a widget must be
    // destroyed while the QApplication still exists.
    banc().vue.reset();
    return 0;
}

}  // namespace banc_geometrie_vue

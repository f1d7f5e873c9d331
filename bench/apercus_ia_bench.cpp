// The AI previews and the generative fill on the UI thread: the cache check
// every displayed render makes (10 raster masks of 1024 x 1024 and 5 fills),
// the deblur quick pass's reduction of a 4000 x 3000 16-bit base, the zone's
// mask of 300 points of radius 0.12 on a 1500 x 1000 preview, the patch cut
// at 512 x 512 with its boundary raster, and entering the fill mode up to
// its first painted frame.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QImage>
#include <QTemporaryDir>

#include <random>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/apercus_ia/apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace banc_apercus_ia {

namespace {

using vantorel::DevelopView;

// Builds about 14.4 MB of settings: ten masks of 1,048,576 bytes and five fills of 786,432. The
// generator is local with a fixed seed, so every call returns the same content, which
// BM_EgaliteReglagesLourds relies on to compare two equal values.
vantorel::engine::DevelopParams reglagesLourds() {
    vantorel::engine::DevelopParams p;
    std::mt19937 g(7);
    for (int i = 0; i < 10; ++i) {
        vantorel::engine::LocalMask m;
        m.raster.width = 1024;
        m.raster.height = 1024;
        m.raster.weights.resize(size_t(1024) * 1024);
        for (uint8_t& w : m.raster.weights) w = uint8_t(g());
        p.masks.push_back(std::move(m));
    }
    for (int i = 0; i < 5; ++i) {
        vantorel::engine::DevelopParams::GenFill f;
        f.side = 512;
        f.px.assign(size_t(512) * 512 * 3, uint8_t(i));
        f.ws = 0.2;
        f.model = "moebius";
        p.genFills.push_back(std::move(f));
    }
    return p;
}

// A develop view on a photo whose file is never created: only its catalogue record exists, in a
// temporary folder. The record is read back after the insertion so that the view receives it as
// the catalogue stored it, with its id.
struct Vue {
    Vue() {
        std::string erreur;
        catalogue = vantorel::Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur);
        vantorel::PhotoRecord r;
        r.file_path = dossier.filePath("absente.dng").toStdString();
        r.file_name = "absente.dng";
        r = *catalogue->photoById(*catalogue->addPhoto(r, &erreur));
        vue.resize(1600, 1000);
        vue.setCatalog(catalogue);
        vue.setPhoto(r);
    }
    // Members are destroyed in reverse order: the view goes first, then this reference to the
    // catalogue, and the folder holding the catalogue's file last.
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue;
    DevelopView vue;
};

void BM_CacheDebruitageIaValide(benchmark::State& state) {
    Vue v;
    v.vue.session().params() = reglagesLourds();
    const vantorel::engine::DevelopParams effectifs = v.vue.effectiveRenderParams();
    // The image is a placeholder; what matters is that it is filed under the view's present
    // settings, photo generation and refusal epoch. The heavy settings must therefore be in the
    // session before effectiveRenderParams is called.
    v.vue.outil<vantorel::OutilApercusIA>().poserApercuDebruitage(QImage(64, 64, QImage::Format_RGB888), effectifs,
                                            v.vue.session().photoGen(), v.vue.scheduler().epoqueRefus());
    bool ok = false;
    for (auto _ : state) {
        ok = v.vue.outil<vantorel::OutilApercusIA>().cacheValide();
        benchmark::DoNotOptimize(ok);
    }
    // A false answer would mean that the loop timed a refused cache and not the accepted one, so
    // the figure is rejected.
    if (!ok) state.SkipWithError("the cache should be current");
}

// The floor of an exact comparison: two equal copies of those settings.
void BM_EgaliteReglagesLourds(benchmark::State& state) {
    // Two separate builds, so the operands do not share their buffers. Being equal, they offer no
    // first difference at which a comparison could stop early.
    const vantorel::engine::DevelopParams a = reglagesLourds(), b = reglagesLourds();
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}

void BM_ReductionApercuDeflou4000x3000(benchmark::State& state) {
    vantorel::ImageBuffer base;
    base.width = 4000;
    base.height = 3000;
    // Three samples per pixel make 36,000,000 values of 16 bits, 72 MB, filled once outside the
    // timed loop.
    base.pixels.resize(size_t(4000) * 3000 * 3);
    std::mt19937 g(3);
    for (uint16_t& p : base.pixels) p = uint16_t(g());
    for (auto _ : state) {
        // The result is local to the iteration, so allocating and freeing it are part of the time.
        vantorel::ImageBuffer r = vantorel::apercus_ia::reduireParBoites(base, 1344);
        benchmark::DoNotOptimize(r.pixels.data());
    }
}

void BM_MasqueZone300Points1500x1000(benchmark::State& state) {
    QList<vantorel::TraitGenFill> traits{vantorel::TraitGenFill{{}, 0.12}};
    // One stroke runs left to right along a sine: x goes from 0.2 to 0.798 at i = 299, and y stays
    // within 0.1 of 0.5.
    for (int i = 0; i < 300; ++i) traits[0].points.append(QPointF(0.2 + 0.6 * i / 300.0, 0.5 + 0.1 * std::sin(i * 0.1)));
    for (auto _ : state) {
        vantorel::ai::PlanF32 m = vantorel::remplissage::rasteriserZone(traits, 1500, 1000);
        benchmark::DoNotOptimize(m.data.data());
    }
}

void BM_PatchEtBord512(benchmark::State& state) {
    vantorel::ai::PlanF32 sortie{1500, 1000, 3, std::vector<float>(size_t(1500) * 1000 * 3, 0.4f)};
    QList<vantorel::TraitGenFill> traits{vantorel::TraitGenFill{{QPointF(0.5, 0.5), QPointF(0.6, 0.55)}, 0.08}};
    // The mask is drawn once before the loop, so its cost, measured by the benchmark above, stays
    // out of the patch's time.
    const vantorel::ai::PlanF32 masque = vantorel::remplissage::rasteriserZone(traits, 1500, 1000);
    for (auto _ : state) {
        auto f = vantorel::remplissage::decouperPatch(sortie, masque, {400, 100, 800});
        benchmark::DoNotOptimize(f.px.data());
    }
}

// Entering the mode and painting its first frame; the preparation of the
// model is injected and held, as it runs in the background.
void BM_EntreeModeRemplissage(benchmark::State& state) {
    Vue v;
    v.vue.show();
    std::atomic<bool> libere{false};
    // The task stays busy until it is released or cancelled, so a finished preparation cannot add
    // its own work to the timed entry and first paint.
    v.vue.outil<vantorel::OutilRemplissageGeneratif>().poserPreparateur([&libere](const vantorel::CancelToken* a) {
        while (!libere.load() && !a->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    QImage toile(v.vue.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        v.vue.outil<vantorel::OutilRemplissageGeneratif>().entrer();
        v.vue.render(&toile);
        // Leaving the mode and ending the task only reset the state for the next entry, so they
        // are not timed.
        state.PauseTiming();
        v.vue.outil<vantorel::OutilRemplissageGeneratif>().sortir();
        // The release must come before attendre(), or the wait could depend on a cancellation
        // alone to end.
        libere = true;
        v.vue.outil<vantorel::OutilRemplissageGeneratif>().etat().tachePreparation->attendre();
        QCoreApplication::processEvents();
        // Held again only once the task has ended. Reset sooner, the flag could go back to false
        // during the task's 1 ms sleep and the release would be missed.
        libere = false;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_CacheDebruitageIaValide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EgaliteReglagesLourds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReductionApercuDeflou4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasqueZone300Points1500x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchEtBord512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntreeModeRemplissage)->Unit(benchmark::kMillisecond);

// The views above are widgets, which need a QApplication before they are constructed. They are
// built inside the benchmark functions, not as globals, so the shared runner can set up first.
int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "apercus_ia"); }

}  // namespace banc_apercus_ia

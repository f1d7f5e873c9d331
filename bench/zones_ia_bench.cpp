// The AI zones under the develop sliders, on the UI thread of an offscreen
// develop view with a 1024 x 683 depth map: one 512 px zone image as a
// slider step computes it (the map through the view's cache, the zone, its
// tint, crop and show) for the depth planes, the lit zone, the fog and the
// lens blur; the measure of the three advised zones at 128 x 96; and, when
// OpenCV is installed, its bilinear resize of the map to 512 x 341 with the
// 8-bit conversion, the floor of the sampling alone.
//   taskset -c 0,1 build/bench/arl_bench_ui_develop zones_ia

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "catalog/catalog.h"
#include "engine/model/depth_map.h"
#include "engine/ops/effects/depth_light.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/selections_ia/zones_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace banc_zones_ia {

namespace {

using namespace vantorel;

constexpr int kCarteL = 1024, kCarteH = 683;

// Depth rising with the row, with a rolling near hill.
float profondeurBanc(int x, int y) {
    // v runs from 0 on the first row to 1 on the last (682 / 682), so the base value 1 - v goes
    // from 1 at the top to 0 at the bottom.
    const float v = float(y) / float(kCarteH - 1);
    // The sine swings by up to 0.25 and the Gaussian centres it on v = 0.6, where the result
    // ranges from 0.15 to 0.65. The hill never fades to exactly nothing, so a crest on row 0 would
    // pass 1 and a trough on the last row would drop below 0; the clamp keeps the map within 0..1.
    const float colline = 0.25f * std::sin(float(x) / 90.f) * std::exp(-std::pow((v - 0.6f) * 4.f, 2.f));
    return std::clamp(1.f - v + colline, 0.f, 1.f);
}

// Builds a w x h mask whose rows y0 to y1 - 1 carry a varying pattern and whose other rows stay 0.
// The pattern wraps at 256: x = 40, y = 10 gives 290 & 255 = 34. Rows are not bounded here, so
// callers must keep y1 at or below h.
engine::ops::RasterMaskData rasterBanc(int w, int h, int y0, int y1) {
    engine::ops::RasterMaskData m;
    m.width = w, m.height = h;
    std::vector<uint8_t> o(std::size_t(w) * std::size_t(h), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) o[std::size_t(y) * std::size_t(w) + std::size_t(x)] = uint8_t((x * 7 + y) & 255);
    m.weights = std::move(o);
    return m;
}

// Members are destroyed in reverse order: the view goes before the catalogue reference, and the
// temporary folder holding their files goes last.
struct Banc {
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::unique_ptr<DevelopView> vue;
    std::string carte;
    Banc() {
        std::string erreur;
        catalogue = Catalog::open(dossier.filePath("banc.vtcat").toStdString(), &erreur);
        const std::string original = dossier.filePath("a.dng").toStdString();
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before addPhoto reads its fingerprint.
        std::ofstream(original, std::ios::binary) << "raw";
        PhotoRecord r;
        r.file_path = original;
        const auto id = catalogue->addPhoto(r, &erreur);
        vue = std::make_unique<DevelopView>();
        vue->resize(1400, 900);
        vue->setCatalog(catalogue);
        vue->setPhoto(*catalogue->photoById(*id));
        // The same 1500 x 1000 that pas gives to tailleZonePour, so zone and displayed image share
        // their proportions.
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
        ai::CarteProfondeur m{kCarteL, kCarteH, {}};
        for (int y = 0; y < kCarteH; ++y)
            for (int x = 0; x < kCarteL; ++x) m.valeurs.push_back(profondeurBanc(x, y));
        // The path is asked of the tool once the photo is set, and the map is written there; the
        // benchmarks then load it through that same path.
        carte = vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString();
        ai::ecrireCarteProfondeurPng(carte, m, &erreur, false);
        // A reference into the session, so these settings are the ones the benchmarks read back.
        // The three effects share one map file.
        engine::DevelopParams& p = vue->session().params();
        p.flouObjectif.carte = carte;
        p.flouObjectif.plan = 40;
        p.lumiereProfondeur.carte = carte;
        p.lumiereProfondeur.intensite = 40;
        p.atmosphere.carte = carte;
        p.atmosphere.densite = 30;
        p.paysage.analyse = true;
        p.paysage.masqueCiel = rasterBanc(768, 512, 0, 200);
        p.paysage.masqueVegetation = rasterBanc(768, 512, 300, 512);
        p.detourage.sujet = rasterBanc(1024, 683, 100, 600);
    }
};

// Built on the first call and shared by the benchmarks. A namespace-scope object would create its
// widget during static initialisation, before a QApplication could exist.
Banc& banc() {
    static Banc b;
    return b;
}

// One slider step: the map through the view's cache, the zone at 512 px, shown.
template <typename Zone>
void pas(benchmark::State& state, Zone zone) {
    // Fetched before the timed loop, so building the fixture is not measured.
    Banc& b = banc();
    const QSize t = tailleZonePour(1500, 1000);
    for (auto _ : state) {
        const QImage z = zone(*b.vue, t.width(), t.height());
        b.vue->outil<OutilSelectionsIA>().afficherZone(z, QStringLiteral("Zone"), false);
        benchmark::DoNotOptimize(z.constBits());
    }
    // Takes the displayed zone down after timing, so it is not left for the next benchmark.
    b.vue->outil<OutilSelectionsIA>().retirerZone(true);
}

void BM_ZoneArrierePlan(benchmark::State& state) {
    pas(state, [](DevelopView& v, int l, int h) {
        // A local copy that the weight callback captures by reference; it lives until the finished
        // image is returned.
        const engine::DevelopParams::LumiereProfondeur g = v.session().params().lumiereProfondeur;
        return v.outil<OutilSelectionsIA>().masqueCarteProfondeur(
            l, h, [&g](float d, float, float) { return engine::ops::poidsArrierePlan(d, g); });
    });
}
BENCHMARK(BM_ZoneArrierePlan)->Unit(benchmark::kMillisecond);

void BM_ZoneEclairee(benchmark::State& state) {
    pas(state, [](DevelopView& v, int l, int h) {
        const auto carte =
            v.outil<OutilProfondeur>().chargerCarteProfondeurUi(v.outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString());
        // Prepared once per step, outside the per-pixel callback, with the map's aspect ratio
        // (1024 / 683, about 1.5). The callback receives depth first, whereas source takes it
        // last.
        const engine::ops::PoidsSourcePrepare source(v.session().params().lumiereProfondeur,
                                                     float(carte->largeur) / float(carte->hauteur));
        return imageZoneProfondeur(*carte, l, h, [&source](float d, float u, float vv) { return source(u, vv, d); });
    });
}
BENCHMARK(BM_ZoneEclairee)->Unit(benchmark::kMillisecond);

void BM_ZoneBrouillard(benchmark::State& state) {
    pas(state, [](DevelopView& v, int l, int h) {
        engine::DevelopParams::Atmosphere g = v.session().params().atmosphere;
        // Raises the fixture's 30 to 60 on a copy; the session keeps its own value.
        g.densite = std::max(g.densite, 60.0);
        const engine::ops::VoileAtmospherePrepare voile(g);
        return v.outil<OutilSelectionsIA>().masqueCarteProfondeur(l, h, [&voile](float d, float, float y) { return voile(d, y); });
    });
}
BENCHMARK(BM_ZoneBrouillard)->Unit(benchmark::kMillisecond);

void BM_ZoneFlou(benchmark::State& state) {
    pas(state, [](DevelopView& v, int l, int h) {
        const auto carte =
            v.outil<OutilProfondeur>().chargerCarteProfondeurUi(v.outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString());
        return imageZoneFlou(*carte, v.session().params().flouObjectif, l, h, true);
    });
}
BENCHMARK(BM_ZoneFlou)->Unit(benchmark::kMillisecond);

// "Ciel", "Végétation" and "Fond" measured at 128 x 96, sliders and lines set.
void BM_MajZonesCurseurs(benchmark::State& state) {
    Banc& b = banc();
    for (auto _ : state) {
        b.vue->outil<OutilSelectionsIA>().majZonesCurseurs();
        // The call returns nothing to hold on to, so the barrier makes its memory writes count as
        // observed.
        benchmark::ClobberMemory();
    }
    state.counters["zones"] = double(b.vue->outil<OutilSelectionsIA>().zonesCurseurs().size());
}
BENCHMARK(BM_MajZonesCurseurs)->Unit(benchmark::kMicrosecond);

#ifdef ARL_BENCH_OPENCV
void BM_OpenCvRedimensionCarte(benchmark::State& state) {
    Banc& b = banc();
    const auto carte = b.vue->outil<OutilProfondeur>().chargerCarteProfondeurUi(b.carte);
    // Wraps the map's floats without copying them, rows before columns. The constructor wants a
    // mutable pointer, but m is only read, and carte must outlive it.
    const cv::Mat m(carte->hauteur, carte->largeur, CV_32F, const_cast<float*>(carte->profondeurs.data()));
    cv::setNumThreads(1);
    for (auto _ : state) {
        // Declared inside the loop, so each iteration also pays for allocating both outputs.
        cv::Mat r, o;
        cv::resize(m, r, cv::Size(512, 341), 0, 0, cv::INTER_LINEAR);
        // Scales 0..1 to 0..255 with rounding and saturation: 0.2 becomes 51.
        r.convertTo(o, CV_8U, 255.0);
        benchmark::DoNotOptimize(o.data);
    }
}
BENCHMARK(BM_OpenCvRedimensionCarte)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    // The fixture is a static destroyed only at program exit, too late for a widget that needs its
    // application, so this callback releases the view earlier.
    return arlbench::executerBancFenetre(argc, argv, "zones_ia", {}, [] { banc().vue.reset(); });
}

}  // namespace banc_zones_ia

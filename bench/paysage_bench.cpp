// The landscape section's background work: the union mask of some object
// categories of a 1024 x 683 analysis with its stored raster, and the
// scene analysis from a 24 MP base (the 1024-px render, a panoptic double
// that answers at once, the sky and vegetation rasters).
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <cmath>
#include <vector>

#include "ai/masques_semantiques.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/paysage/analyse_scene.h"

namespace banc_paysage {

namespace {

using namespace vantorel;

// Sky over the top third, foliage on the bottom fifth and three people, on
// a 256 x 171 grid for a 1024 x 683 picture; soft instance edges.
void remplir(ai::AnalyseSemantique* a, int largeur, int hauteur) {
    constexpr int W = 256, H = 171;
    *a = ai::AnalyseSemantique{};
    a->largeur = largeur, a->hauteur = hauteur, a->largeurMasques = W, a->hauteurMasques = H;
    for (auto& p : a->probabilites) p.assign(W * H, 0.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            a->probabilites[0][std::size_t(y) * W + x] = y < H / 3 ? 0.95f : 0.0f;
            a->probabilites[1][std::size_t(y) * W + x] = y > H * 4 / 5 ? 0.9f : 0.0f;
        }
    a->scores.fill(0.9f);
    for (int i = 0; i < 3; ++i) {
        std::vector<float> l(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double d = 22 - std::hypot((x - 50.0 - 70 * i) / 0.6, y - 110.0);
                l[std::size_t(y) * W + x] = float(std::clamp(d / 2, -8.0, 8.0));
            }
        a->instances.push_back({1, 0.9f});
        a->logitsInstances.push_back(std::move(l));
    }
}

class Instantane final : public ai::SegmenteurSemantique {
public:
    bool analyser(const ai::PlanF32& image, ai::AnalyseSemantique* a, ai::ArretSemantique*, std::atomic<int>*,
                  std::string*) override {
        remplir(a, image.width, image.height);
        return true;
    }
};

void CategoriesEtRaster(benchmark::State& state) {
    ai::AnalyseSemantique a;
    remplir(&a, 1024, 683);
    for (auto _ : state) {
        ai::MasqueSemantique m;
        ai::masqueDeCategories(a, {1}, &m, {});
        auto r = delimitationMasqueSemantique(m);
        benchmark::DoNotOptimize(r.weights.data());
    }
}
BENCHMARK(CategoriesEtRaster)->Unit(benchmark::kMillisecond);

void AnalyseScene24Mp(benchmark::State& state) {
    TacheAnalyseScene t;
    t.segmenteur = std::make_shared<Instantane>();
    t.arret = std::make_shared<ai::ArretSemantique>();
    t.base = std::make_shared<ImageBuffer>();
    t.base->width = 6000, t.base->height = 4000;
    t.base->pixels.resize(std::size_t(6000) * 4000 * 3);
    for (std::size_t i = 0; i < t.base->pixels.size(); ++i) t.base->pixels[i] = uint16_t((i * 2654435761u) >> 20);
    t.reglages.exposure = 0.3;
    t.iso = 100;
    t.delimitation = [](const ai::PlanF32& p) {
        ai::MasqueSemantique m;
        m.present = true;
        m.masque = p;
        return delimitationMasqueSemantique(m);
    };
    for (auto _ : state) {
        PaysageResult r = executerAnalyseScene(t);
        benchmark::DoNotOptimize(r.paysage.masqueCiel.weights.data());
        if (!r.erreur.isEmpty()) state.SkipWithError("analyse");
    }
}
BENCHMARK(AnalyseScene24Mp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "paysage"); }

}  // namespace banc_paysage

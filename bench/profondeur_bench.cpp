// The develop view's depth tools: writing a 1024 x 683 map with its sync,
// the grey depth image of that map, the lens-blur refresh with the map
// loaded (it runs after every render), one correction-brush dab on the
// 512 x 341 grid with both masks rebuilt, and a D press to the repainted
// depth view.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "ai/estimateur_profondeur.h"
#include "catalog/catalog.h"
#include "engine/decode/carte_flou.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"

namespace banc_profondeur {

namespace {

vantorel::ai::CarteProfondeur carte(int w, int h) {
    vantorel::ai::CarteProfondeur m{w, h, {}};
    m.valeurs.reserve(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.valeurs.push_back(float((x * 37 + y * 11) % 1000) / 999.f);
    return m;
}

// A view on a catalogued photo whose map is written at its expected path.
struct VueAvecCarte {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> c;
    vantorel::DevelopView vue;
    std::string chemin;
    VueAvecCarte() {
        c = vantorel::Catalog::open(QDir(dossier.path()).filePath("c.vtcat").toStdString());
        const std::string original = QDir(dossier.path()).filePath("a.dng").toStdString();
        std::ofstream(original, std::ios::binary) << "raw";
        vantorel::PhotoRecord r;
        r.file_path = original;
        r.file_name = "a.dng";
        const auto id = c->addPhoto(r);
        vue.setCatalog(c);
        vue.setPhoto(*c->photoById(*id));
        vue.resize(1600, 1000);
        vue.show();
        arl_dev::poserImageAffichee(vue, QImage(1500, 1000, QImage::Format_RGB32));
        chemin = vue.outil<vantorel::OutilProfondeur>().cheminCarteFlouAttendu().toStdString();
        vantorel::ai::ecrireCarteProfondeurPng(chemin, carte(1024, 683), nullptr, false);
        auto& f = vue.session().params().flouObjectif;
        f.carte = chemin;
        f.empreinteCarte = vantorel::ai::empreinteCarteProfondeur(chemin);
        f.actif = true;
        vue.outil<vantorel::OutilProfondeur>().majEtatFlouObjectif();
    }
};

void BM_EcrireCarte1024x683(benchmark::State& state) {
    QTemporaryDir dossier;
    const std::string chemin = QDir(dossier.path()).filePath("carte.png").toStdString();
    const auto m = carte(1024, 683);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::ai::ecrireCarteProfondeurPng(chemin, m, nullptr, false));
}

void BM_ImageProfondeur1024x683(benchmark::State& state) {
    vantorel::engine::ops::CarteFlou m;
    m.largeur = 1024, m.hauteur = 683;
    m.profondeurs = carte(1024, 683).valeurs;
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::imageProfondeur(m).constBits());
}

void BM_MajEtatFlouObjectifCarte1024(benchmark::State& state) {
    VueAvecCarte v;
    for (auto _ : state) v.vue.outil<vantorel::OutilProfondeur>().majEtatFlouObjectif();
}

void BM_DabPinceau512x341(benchmark::State& state) {
    VueAvecCarte v;
    v.vue.session().params().flouObjectif.carte.clear();  // the grid follows the displayed image
    v.vue.outil<vantorel::OutilProfondeur>().outil = 1;
    v.vue.outil<vantorel::OutilProfondeur>().peindreCorrectionFlou(QPointF(0.5, 0.5), true);
    double x = 0.3;
    for (auto _ : state) {
        x = x > 0.7 ? 0.3 : x + 0.01;
        v.vue.outil<vantorel::OutilProfondeur>().peindreCorrectionFlou(QPointF(x, 0.5), false);
    }
}

void BM_ToucheDVueRepeinte(benchmark::State& state) {
    VueAvecCarte v;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        v.vue.outil<vantorel::OutilProfondeur>().image = QImage();  // rebuilt from the map each press
        v.vue.outil<vantorel::OutilProfondeur>().basculerVueProfondeur(on);
        v.vue.repaint();
    }
}

BENCHMARK(BM_EcrireCarte1024x683)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageProfondeur1024x683)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MajEtatFlouObjectifCarte1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DabPinceau512x341)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToucheDVueRepeinte)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "profondeur"); }

}  // namespace banc_profondeur

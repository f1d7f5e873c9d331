// The creative depth blocks: one light-mask dab on the 512 x 341 grid with
// both zones rebuilt from it (the preview's edit included), the same dab and
// re-quantisation in OpenCV beside it when OpenCV is found, and the state
// update shared by the light and atmosphere blocks with a 1024 x 683 map.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <memory>

#include "ai/estimateur_profondeur.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace banc_profondeur_creative {

namespace {

// A view on a catalogued photo; with `carte`, a 1024 x 683 map at its expected path.
struct Vue {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> c;
    vantorel::DevelopView vue;
    explicit Vue(bool carte) {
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
        if (carte) {
            vantorel::ai::CarteProfondeur m{1024, 683, {}};
            for (int y = 0; y < 683; ++y)
                for (int x = 0; x < 1024; ++x) m.valeurs.push_back(float((x * 37 + y * 11) % 1000) / 999.f);
            vantorel::ai::ecrireCarteProfondeurPng(vue.outil<vantorel::OutilProfondeur>().cheminCarteFlouAttendu().toStdString(), m, nullptr,
                                                   false);
        }
        vue.outil<vantorel::OutilProfondeurCreative>().majEtatProfondeurCreative();
    }
};

void BM_DabMasqueLumiere512x341(benchmark::State& state) {
    Vue v(false);  // no map: the grid takes 512 cells on the displayed image's long side
    v.vue.outil<vantorel::OutilProfondeurCreative>().outil = 1;
    v.vue.outil<vantorel::OutilProfondeurCreative>().peindreMasqueLumiere(QPointF(0.5, 0.5), true);
    double x = 0.3;
    for (auto _ : state) {
        x = x > 0.7 ? 0.3 : x + 0.01;
        v.vue.outil<vantorel::OutilProfondeurCreative>().peindreMasqueLumiere(QPointF(x, 0.5), false);
    }
    state.counters["cellules"] =
        double(v.vue.outil<vantorel::OutilProfondeurCreative>().largeurTrait) * v.vue.outil<vantorel::OutilProfondeurCreative>().hauteurTrait;
}

#ifdef ARL_BENCH_OPENCV
// The same dab (radius 15.36 cells, full weight to 0.6 r, linear rim) and
// both grids brought to bytes.
void BM_PairOpenCvDab512x341(benchmark::State& state) {
    const int W = 512, H = 341;
    cv::Mat inclus(H, W, CV_32F, cv::Scalar(0)), exclus(H, W, CV_32F, cv::Scalar(0.3));
    cv::Mat octetsI, octetsE;
    const double r = 0.2 * 0.15 * W;
    double x = 0.3;
    for (auto _ : state) {
        x = x > 0.7 ? 0.3 : x + 0.01;
        const double cx = x * W - 0.5, cy = 0.5 * H - 0.5;
        const int j0 = std::max(0, int(cx - r)), j1 = std::min(W - 1, int(cx + r));
        const int i0 = std::max(0, int(cy - r)), i1 = std::min(H - 1, int(cy + r));
        const cv::Rect roi(j0, i0, j1 - j0 + 1, i1 - i0 + 1);
        cv::Mat dx(roi.height, roi.width, CV_32F), dy(roi.height, roi.width, CV_32F);
        for (int i = 0; i < roi.height; ++i)
            for (int j = 0; j < roi.width; ++j) {
                dx.at<float>(i, j) = float(j0 + j - cx);
                dy.at<float>(i, j) = float(i0 + i - cy);
            }
        cv::Mat d, m;
        cv::magnitude(dx, dy, d);
        d.convertTo(m, CV_32F, -1.0 / (0.4 * r), 1.0 + 0.6 / 0.4);  // 1 - (d / r - 0.6) / 0.4
        cv::threshold(m, m, 1.0, 1.0, cv::THRESH_TRUNC);
        cv::threshold(m, m, 0.0, 0.0, cv::THRESH_TOZERO);
        cv::Mat plus = inclus(roi), moins = exclus(roi);
        cv::max(plus, m, plus);
        cv::Mat reste;
        cv::subtract(cv::Scalar(1.0), m, reste);
        cv::multiply(moins, reste, moins);
        double maxI = 0, maxE = 0;
        cv::minMaxLoc(inclus, nullptr, &maxI);
        cv::minMaxLoc(exclus, nullptr, &maxE);
        if (maxI > 0) inclus.convertTo(octetsI, CV_8U, 255.0);
        if (maxE > 0) exclus.convertTo(octetsE, CV_8U, 255.0);
        benchmark::DoNotOptimize(octetsI.data);
        benchmark::DoNotOptimize(octetsE.data);
    }
}
BENCHMARK(BM_PairOpenCvDab512x341)->Unit(benchmark::kMillisecond);
#endif

void BM_MajEtatProfondeurCreativeCarte1024(benchmark::State& state) {
    Vue v(true);
    for (auto _ : state) v.vue.outil<vantorel::OutilProfondeurCreative>().majEtatProfondeurCreative();
}

BENCHMARK(BM_DabMasqueLumiere512x341)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MajEtatProfondeurCreativeCarte1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "profondeur_creative"); }

}  // namespace banc_profondeur_creative

// Symbol icons, glass blurs and the display colour service: the backdrop blur
// of a 24 MP photo, the floating-glass blur of a quarter-size scene, one
// symbol image and one state icon, and installing the display service at
// start. Offscreen platform.

#include <benchmark/benchmark.h>

#include "platform/affichage_natif.h"
#include "ui/shell/widgets/fond_verre.h"
#include "ui/shell/widgets/profil_ecran.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

namespace banc_symboles_verre {

namespace {

// A real photo from the test data stretched to 6000 x 4000 (a gradient when
// the test data is absent), as the backdrop's callers hand it over.
const QImage& photo24Mp() {
    static const QImage image = [] {
        QImageReader lecteur(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Canon_EOS_RP__MG_0633.JPG"));
        lecteur.setAutoTransform(true);
        QImage source = lecteur.read();
        if (source.isNull()) {
            source = QImage(600, 400, QImage::Format_RGB32);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 600; ++x) source.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 400, 128));
        }
        return source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }();
    return image;
}

void BM_FondVerreFlouter24Mp(benchmark::State& state) {
    const QImage& image = photo24Mp();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::fondverre::flouter(image));
}
BENCHMARK(BM_FondVerreFlouter24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backdrop's first step alone, the smooth reduction of the photo to 192
// pixels that the blur starts from: what is left of the road above.
void BM_FondVerreReduction24Mp(benchmark::State& state) {
    const QImage& image = photo24Mp();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled(192, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
BENCHMARK(BM_FondVerreReduction24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's scene: a quarter of a 1920 x 1080 view, radius 15.
void BM_VerreFlottantFlouter480x270(benchmark::State& state) {
    const QImage scene =
        photo24Mp().scaled(480, 270, Qt::IgnoreAspectRatio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::verreflottant::flouter(scene, int(state.range(0))));
}
BENCHMARK(BM_VerreFlottantFlouter480x270)->Arg(15)->Arg(9)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ImageSf16Ratio2(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            vantorel::sf::imageSf(QStringLiteral("gearshape"), 16, vantorel::sf::Graisse::Regular, QColor(200, 200, 200), 2));
}
BENCHMARK(BM_ImageSf16Ratio2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_IconeSfEtats16(benchmark::State& state) {
    const vantorel::sf::CouleursEtats couleurs{QColor(150, 150, 150), QColor(230, 230, 230), QColor(0, 122, 255),
                                               QColor(90, 90, 90)};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            vantorel::sf::iconeSfEtats(QStringLiteral("gearshape"), 16, vantorel::sf::Graisse::Regular, couleurs));
}
BENCHMARK(BM_IconeSfEtats16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What start-up adds: the service with this platform's access, installed.
void BM_ProfilEcranInstaller(benchmark::State& state) {
    for (auto _ : state) {
        vantorel::ProfilEcran::AccesNatif acces;
        acces.disponible = &vantorel::affichage::conversionDisponible;
        acces.etiqueterSrgb = &vantorel::affichage::etiqueterSrgb;
        acces.profilIcc = &vantorel::affichage::profilIcc;
        acces.descriptionEcran = &vantorel::affichage::descriptionEcran;
        acces.suivreProfils = &vantorel::affichage::suivreProfils;
        vantorel::ProfilEcran profil(std::move(acces));
        profil.installer();
        benchmark::DoNotOptimize(profil.installe());
    }
}
BENCHMARK(BM_ProfilEcranInstaller)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    photo24Mp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_symboles_verre

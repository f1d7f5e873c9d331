// Appearance benchmarks: building the application style sheet, the start-up
// style on a fresh application (first paint of its images) and once the
// images exist, and a 200-widget window shown with the studio sheet.
// Offscreen platform, settings in a temporary INI store.

#include <benchmark/benchmark.h>

#include "platform/fenetre_native.h"
#include "tests/ui/shell/widgets/panneau_echantillon.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

namespace banc_apparence {

namespace {

QApplication* gAppBench = nullptr;

void poserModeBench(const char* mode) {
    QSettings().setValue("apparence/mode", mode);
    vantorel::theme::detail::gModeSession = -1;
}

// First call of the process: every image of the studio sheet is painted.
void BM_StyleDemarragePremier(benchmark::State& state) {
    poserModeBench("nuit");
    for (auto _ : state) vantorel::theme::appliquerStyleApplication(gAppBench, 1, false);
}
BENCHMARK(BM_StyleDemarragePremier)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Later calls, alternating studio dark and light so that every call builds a
// new sheet; the images of both already exist after the first two.
void BM_StyleDemarrage(benchmark::State& state) {
    int tour = 0;
    for (auto _ : state) {
        const bool clair = (tour++ & 1) != 0;
        state.PauseTiming();
        poserModeBench(clair ? "jour" : "nuit");
        state.ResumeTiming();
        vantorel::theme::appliquerStyleApplication(gAppBench, clair ? 2 : 1, false);
    }
}
BENCHMARK(BM_StyleDemarrage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sheets by theme: 0 classic, 1 studio black, 2 studio light, 3 glass.
void BM_FeuilleStyleApplication(benchmark::State& state) {
    const int cas = int(state.range(0));
    const char* modes[] = {"classique", "nuit", "jour", "verre"};
    const int themes[] = {0, 1, 2, 1};
    poserModeBench(modes[cas]);
    vantorel::theme::poserTheme(themes[cas]);
    vantorel::verre::detail::gOpaque = cas != 3;
    vantorel::theme::feuilleStyleApplication(1);  // images of a new variant painted once
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::theme::feuilleStyleApplication(1));
    vantorel::verre::detail::gOpaque = true;
}
BENCHMARK(BM_FeuilleStyleApplication)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 200 widgets: the sample panel's kinds in a grid, built, shown and painted.
void BM_Fenetre200Widgets(benchmark::State& state) {
    poserModeBench("nuit");
    vantorel::theme::appliquerStyleApplication(gAppBench, 1, false);
    for (auto _ : state) {
        auto fenetre = std::make_unique<QWidget>();
        auto* grille = new QGridLayout(fenetre.get());
        for (int i = 0; i < 200; ++i) {
            QWidget* w = nullptr;
            switch (i % 6) {
            case 0: w = new QPushButton(QStringLiteral("Bouton %1").arg(i)); break;
            case 1: w = new QLineEdit(QStringLiteral("Champ %1").arg(i)); break;
            case 2: {
                auto* c = new QCheckBox(QStringLiteral("Case %1").arg(i));
                c->setChecked(i % 4 == 0);
                w = c;
                break;
            }
            case 3: {
                auto* c = new QComboBox;
                c->addItems({"Date", "Nom", "Note"});
                w = c;
                break;
            }
            case 4: w = new QSlider(Qt::Horizontal); break;
            default: w = new QLabel(QStringLiteral("Libellé %1").arg(i)); break;
            }
            grille->addWidget(w, i / 10, i % 10);
        }
        fenetre->resize(1400, 900);
        fenetre->show();
        fenetre->repaint();  // the first paint, synchronous
        QCoreApplication::processEvents();
        state.PauseTiming();
        fenetre.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Fenetre200Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dossier;
    // A fresh per-user folder: the first start-up style really paints.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossier.path() + "/run"));
    QDir().mkdir(dossier.path() + "/run");
    QFile::setPermissions(dossier.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("apparence");
    gAppBench = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_apparence

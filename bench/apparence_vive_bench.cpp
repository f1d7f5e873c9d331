// Live re-styling benchmarks on a synthetic tree of 3,000 widgets (500 shown,
// 2,500 in closed pages that were shown once, 60 with style generators):
// the refresh on a theme switch (what returns at once, then each deferred
// slice and their sum, counted by hand, the longest slice also in the
// thread's processor time), a refresh that gives the same sheet,
// a waiting loading bar's repaint, and the job stack's placement.
// Offscreen platform, settings in a temporary INI store.

#include <benchmark/benchmark.h>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace banc_apparence_vive {

namespace {

QApplication* gAppVive = nullptr;

QString feuilleGeneree() {
    const auto& j = vantorel::theme::detail::gJetons;
    return QStringLiteral("QWidget { color: %1; background: %2; border: 1px solid %3; }")
        .arg(j.txt.name(), j.panel.name(), j.bord.name());
}

// `n` widgets in a grid on `parent`, `styles` of them with a generator.
void remplir(QWidget* parent, int n, int styles) {
    auto* grille = new QGridLayout(parent);
    for (int i = 0; i < n; ++i) {
        QWidget* w = nullptr;
        switch (i % 4) {
        case 0: w = new QLabel(QStringLiteral("Libellé %1").arg(i)); break;
        case 1: w = new QPushButton(QStringLiteral("Bouton %1").arg(i)); break;
        case 2: w = new QLineEdit(QStringLiteral("Champ %1").arg(i)); break;
        default: w = new QCheckBox(QStringLiteral("Case %1").arg(i)); break;
        }
        grille->addWidget(w, i / 20, i % 20);
        if (i < styles) vantorel::theme::reappliquerApparence(w, feuilleGeneree);
    }
}

struct Arbre {
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    std::vector<std::unique_ptr<QWidget>> pages;

    Arbre() {
        // 499 children + the window: 500 shown widgets, 10 of them styled.
        remplir(fenetre.get(), 499, 10);
        fenetre->resize(1600, 1000);
        fenetre->show();
        // Five closed pages of 500 (499 children each + the page), 10 styled each.
        for (int p = 0; p < 5; ++p) {
            pages.push_back(std::make_unique<QWidget>());
            remplir(pages.back().get(), 499, 10);
            pages.back()->show();
            pages.back()->hide();
        }
        QCoreApplication::processEvents();
    }
};

void changerTheme(bool clair) {
    QSettings().setValue("apparence/mode", clair ? "jour" : "nuit");
    vantorel::theme::poserTheme(clair ? 2 : 1);
}

// The interface thread's own processor time, which a busy machine's other
// programs do not add to.
double tempsFilMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_RafraichirBascule(benchmark::State& state) {
    Arbre arbre;
    bool clair = false;
    double sliceMax = 0;
    double sliceCpuMax = 0;
    double totalMax = 0;
    std::vector<double> toutes;
    int slices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clair = !clair;
        changerTheme(clair);
        state.ResumeTiming();
        vantorel::theme::rafraichirApparence(true);
        state.PauseTiming();
        // The deferred passes, timed one by one as the event loop would run them.
        using namespace vantorel::theme::detail;
        const int g = gGenerationApparence;
        double total = 0;
        int n = 0;
        while (!gStylesEnAttente.isEmpty() || !gApparenceEnAttente.isEmpty()) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = tempsFilMs();
            appliquerEnAttente(g);
            const double ms = t.nsecsElapsed() / 1e6;
            sliceCpuMax = std::max(sliceCpuMax, tempsFilMs() - cpu0);
            sliceMax = std::max(sliceMax, ms);
            toutes.push_back(ms);
            total += ms;
            ++n;
        }
        totalMax = std::max(totalMax, total);
        slices = n;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(toutes.begin(), toutes.end());
    state.counters["tranche_max_ms"] = sliceMax;
    state.counters["tranche_max_cpu_ms"] = sliceCpuMax;
    state.counters["tranche_mediane_ms"] = toutes.empty() ? 0.0 : toutes[toutes.size() / 2];
    state.counters["tranche_p90_ms"] = toutes.empty() ? 0.0 : toutes[toutes.size() * 9 / 10];
    state.counters["differe_max_ms"] = totalMax;
    state.counters["tranches"] = slices;
    state.counters["widgets"] = double(QApplication::allWidgets().size());
}
BENCHMARK(BM_RafraichirBascule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_RafraichirMemeFeuille(benchmark::State& state) {
    Arbre arbre;
    changerTheme(false);
    vantorel::theme::rafraichirApparence(false);
    for (auto _ : state) vantorel::theme::rafraichirApparence(true);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RafraichirMemeFeuille)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepeintBarreAttente(benchmark::State& state) {
    QWidget hote;
    auto* barre = new vantorel::BarreChargement(QStringLiteral("Import"), &hote, 30000, 18);
    barre->setGeometry(10, 10, 240, 18);
    hote.resize(300, 60);
    hote.show();
    barre->show();
    QCoreApplication::processEvents();
    for (auto _ : state) barre->repaint();
    state.counters["en_attente"] = barre->enAttente();
}
BENCHMARK(BM_RepeintBarreAttente)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlacerSixPassagers(benchmark::State& state) {
    QWidget hote;
    hote.resize(1400, 900);
    vantorel::PileTravaux pile(&hote);
    pile.definirObstacles([] { return QList<QRect>{QRect(900, 600, 500, 40)}; });
    for (int r = 0; r < 6; ++r) {
        auto* b = new vantorel::BarreChargement(QStringLiteral("Travail %1").arg(r), &hote, 30000, 10);
        b->setProperty("arPassagerCoin", true);
        pile.ajouter(r, b, [r] {
            vantorel::DetailTravail d;
            d.titre = QStringLiteral("Travail %1").arg(r);
            d.etat = QStringLiteral("%1 sur 40").arg(r);
            d.annulable = true;
            return d;
        });
    }
    hote.show();
    for (int r = 0; r < 6; ++r) pile.montrer(r);
    pile.ouvrirInterne(2, true);
    QCoreApplication::processEvents();
    for (auto _ : state) pile.placer();
    state.counters["carte_ouverte"] = !pile.carte()->isHidden();
}
BENCHMARK(BM_PlacerSixPassagers)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dossier;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossier.path() + "/run"));
    QDir().mkdir(dossier.path() + "/run");
    QFile::setPermissions(dossier.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("apparence-vive");
    gAppVive = &app;
    QSettings().setValue("apparence/mode", "classique");
    vantorel::theme::appliquerStyleApplication(&app, 0, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_apparence_vive

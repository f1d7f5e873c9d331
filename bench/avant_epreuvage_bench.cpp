// Before/after and soft proofing on the develop view's canvas at 2560 x 1440:
// a repaint of an unchanged image with proofing on (its proofed copy cached),
// the first paint after a new 1:1 render of 24 MP with proofing on (the proof
// runs off the paint), the proof of that render off the paint, and a
// side-by-side before/after paint of two 6 MP previews.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

namespace banc_avant_epreuvage {

namespace {

// Paints a develop view into an in-memory image and times the paint or the proof behind it, on
// generated pictures. Each benchmark builds its own view, sets it up untimed and then enters its
// loop. Proofs finish outside the paint call, so attendreAvant keeps the event loop turning until
// the proofing tool reports that it is done; where that wait stands decides whether a proof is
// part of the measured time.
QImage motifAvant(int w, int h, int graine) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* ligne = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The seed shifts red only, and values wrap at 256: x = 40 with seed 1 gives 281,
            // stored as 25. Seeds 0 and 90 therefore differ at every pixel.
            ligne[3 * x] = uchar((x * 7 + graine) & 255);
            ligne[3 * x + 1] = uchar((y * 5) & 255);
            ligne[3 * x + 2] = uchar(((x ^ y) * 3) & 255);
        }
    }
    return image;
}

// Gives up after 60 s and returns nothing, so the caller goes on either way. The 1 ms sleep
// between rounds limits how finely a timed wait can be measured.
void attendreAvant(const std::function<bool()>& fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// A view with proofing on towards Adobe RGB, gamut warning on, its transform built.
void epreuvageEnService(vantorel::DevelopView& vue) {
    vue.resize(2560, 1440);
    vue.outil<vantorel::OutilEpreuvage>().choisirCible(2);
    vue.outil<vantorel::OutilEpreuvage>().reglerAlerteGamut(true);
    vue.outil<vantorel::OutilEpreuvage>().activer(true);
    attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().prete(); });
}

void peindre(vantorel::DevelopView& vue, QImage& cible) {
    // DrawWindowBackground without DrawChildren leaves child widgets out of the painting and so
    // out of the time.
    vue.render(&cible, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    benchmark::DoNotOptimize(cible.constBits());
}

void BM_EpreuveRepeintImageInchangee(benchmark::State& state) {
    vantorel::DevelopView vue;
    epreuvageEnService(vue);
    arl_dev::poserImageAffichee(vue, motifAvant(3000, 2000, 0));
    QImage cible(vue.size(), QImage::Format_ARGB32_Premultiplied);
    // The first paint makes the view ask for its proof, the wait lets it finish, and the second
    // paint runs with it ready. The loop then meets none of that first cost.
    peindre(vue, cible);
    attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().imagesFinies(); });
    peindre(vue, cible);
    for (auto _ : state) peindre(vue, cible);
    // Read after the loop: a figure that grows with the iterations would show that repaints proof
    // the image again.
    state.counters["epreuves"] = vue.outil<vantorel::OutilEpreuvage>().nombreImagesEpreuvees();
}

void BM_EpreuvePremierePeinture24MP(benchmark::State& state) {
    vantorel::DevelopView vue;
    epreuvageEnService(vue);
    const QImage apercu = motifAvant(3000, 2000, 0);
    const QImage plein = motifAvant(6000, 4000, 1);
    arl_dev::poserImageAffichee(vue, apercu);
    vue.canvas().poserPleineRes(plein, true);
    vue.zoom().setZoom(1, nullptr);
    QImage cible(vue.size(), QImage::Format_ARGB32_Premultiplied);
    peindre(vue, cible);
    // Clears the proofs started by the setup before the first timed paint.
    attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().imagesFinies(); });
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration's paint may have left a proof running. Waiting for it while the
        // clock is stopped keeps it from competing with the next timed paint.
        attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().imagesFinies(); });
        QImage copie = plein.copy();  // a new render: a new cache key
        vue.canvas().poserPleineRes(copie, true);
        state.ResumeTiming();
        peindre(vue, cible);
    }
    attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().imagesFinies(); });
}

void BM_EpreuveRendu24MPHorsPeinture(benchmark::State& state) {
    vantorel::DevelopView vue;
    epreuvageEnService(vue);
    const QImage plein = motifAvant(6000, 4000, 1);
    for (auto _ : state) {
        state.PauseTiming();
        // Copied off the clock. Passing plein itself would present the same cache key each time,
        // and a finished proof could be reused.
        QImage copie = plein.copy();
        state.ResumeTiming();
        vue.versEcran(copie, true);
        // Inside the timed part on purpose: the result covers the call and the proof up to its
        // end, plus the polling delay.
        attendreAvant([&] { return vue.outil<vantorel::OutilEpreuvage>().imagesFinies(); });
    }
}

void BM_AvantApresCoteACote(benchmark::State& state) {
    vantorel::DevelopView vue;
    vue.resize(2560, 1440);
    arl_dev::poserImageAffichee(vue, motifAvant(3000, 2000, 0));
    // The before image has the same size as the current one, so each side draws from 6 MP.
    vue.outil<vantorel::OutilAvantApres>().poserEtat(motifAvant(3000, 2000, 90), false, 1);
    QImage cible(vue.size(), QImage::Format_ARGB32_Premultiplied);
    peindre(vue, cible);
    for (auto _ : state) peindre(vue, cible);
}

BENCHMARK(BM_EpreuveRepeintImageInchangee)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpreuvePremierePeinture24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time, because the main thread sleeps through much of the wait and its CPU time would miss
// work done on other threads.
BENCHMARK(BM_EpreuveRendu24MPHorsPeinture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AvantApresCoteACote)->Unit(benchmark::kMillisecond);

}  // namespace

// No hooks are passed: each view lives and dies inside its benchmark, while the application still
// stands.
int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "avant-epreuvage"); }

}  // namespace banc_avant_epreuvage

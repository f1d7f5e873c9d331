// The crop frame on the canvas, offscreen at 2560 x 1440: the handle under
// the pointer, one drag step of a corner under a ratio, an inside drag step
// repainted (no render during the drag), and on a 24 MP DNG from make-dng
// (ARL_DNG_24MP) a wheel notch to its gesture preview on screen, the
// automatic straightening from the click to its stored step, a second
// upright mode for the same photo and orientation, and the optics line.
//
//   build/tools/make-dng ../shared/testdata/jpeg/Nikon_D3100_DSC_0007.JPG /tmp/synth24.dng
//   ARL_DNG_24MP=/tmp/synth24.dng taskset -c 0,1 build/bench/arl_bench_ui_develop recadrage_canevas
//
// ARL_BENCH_AVANT=1 runs the view as before it was opaque, for figures in turns.

#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace banc_recadrage_canevas {

namespace {

using namespace vantorel;

void souris(QWidget* w, QEvent::Type type, QPointF pos) {
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton bouton = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), bouton, boutons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool attendreQue(const std::function<bool()>& fini, int ms = 60000) { return arlbench::attendreEnSondant(fini, ms); }

double centile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// A view in crop mode on a photo record of 6000 x 4000 (the file need not
// exist), showing a 2560 x 1707 picture.
struct Banc {
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::unique_ptr<DevelopView> vue;

    Banc() {
        std::string erreur;
        catalogue = Catalog::open(dossier.filePath("banc.vtcat").toStdString(), &erreur);
        PhotoRecord r;
        r.file_path = dossier.filePath("absente.dng").toStdString();
        const auto id = catalogue->addPhoto(r, &erreur);
        PhotoRecord p = *catalogue->photoById(*id);
        p.width = 6000;
        p.height = 4000;
        vue = std::make_unique<DevelopView>();
        vue->resize(2560, 1440);
        vue->setCatalog(catalogue);
        vue->setPhoto(p);
        vue->show();
        QImage image(2560, 1707, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* l = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) l[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
        }
        vue->outilsCurseur().entrerRecadrage();
        arl_dev::poserImageEcran(*vue, image, 1, 1);
        QCoreApplication::processEvents();
        auto& g = vue->outil<OutilRecadrage>().brouillon();
        g.cropLeft = g.cropTop = 0.2;
        g.cropRight = g.cropBottom = 0.8;
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_PoigneeSousPointeur(benchmark::State& state) {
    Banc& b = banc();
    const QRectF c = b.vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    double x = c.left() - 20;
    for (auto _ : state) {
        x = x > c.right() + 20 ? c.left() - 20 : x + 1;
        benchmark::DoNotOptimize(b.vue->outil<OutilRecadrage>().hitTestCrop(QPointF(x, c.top() + 3)));
    }
}
BENCHMARK(BM_PoigneeSousPointeur)->Unit(benchmark::kMicrosecond);

// A corner under "16:9", the draft only.
void BM_PasDeGlisseCoin(benchmark::State& state) {
    Banc& b = banc();
    b.vue->outil<OutilRecadrage>().page().choixRapport = 3;
    const QPointF coin = b.vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().bottomRight();
    souris(b.vue.get(), QEvent::MouseButtonPress, coin);
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 200;
        b.vue->outil<OutilRecadrage>().dragCropTo(coin - QPointF(i, i * 0.5));
    }
    souris(b.vue.get(), QEvent::MouseButtonRelease, coin);
    b.vue->outil<OutilRecadrage>().page().choixRapport = 0;
}
BENCHMARK(BM_PasDeGlisseCoin)->Unit(benchmark::kMicrosecond);

// Counts the paint events a widget receives.
struct CompteurPeintures : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// One pointer move of an inside drag, painted at once: the update the move
// asks for, as the event loop delivers it. With ARL_BENCH_AVANT set, the
// road before the view was opaque: the background filled by Qt and the whole
// view repainted.
void BM_GlisseInterieurRepeinte(benchmark::State& state) {
    Banc& b = banc();
    const bool avant = !qgetenv("ARL_BENCH_AVANT").isEmpty();
    b.vue->setAttribute(Qt::WA_OpaquePaintEvent, !avant);
    const QPointF a = b.vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    souris(b.vue.get(), QEvent::MouseButtonPress, a);
    const quint64 demandes = b.vue->scheduler().revisions().demandee;
    CompteurPeintures peintures;
    b.vue->installEventFilter(&peintures);
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 300;
        souris(b.vue.get(), QEvent::MouseMove, a + QPointF(i - 150, (i % 40) - 20));
        if (avant)
            b.vue->repaint();
        else
            QCoreApplication::sendPostedEvents(b.vue.get(), QEvent::UpdateRequest);
    }
    b.vue->removeEventFilter(&peintures);
    if (b.vue->scheduler().revisions().demandee != demandes) state.SkipWithError("a render was asked during the drag");
    if (peintures.n < int(state.iterations())) state.SkipWithError("a move was not painted");
    souris(b.vue.get(), QEvent::MouseButtonRelease, a);
    b.vue->setAttribute(Qt::WA_OpaquePaintEvent, true);
}
BENCHMARK(BM_GlisseInterieurRepeinte)->Unit(benchmark::kMillisecond);

// The floor under the same load: a bare widget of the same size painting
// one opaque 2560 x 1440 picture at one pixel per pixel.
struct Plancher : QWidget {
    QImage image{2560, 1440, QImage::Format_RGB32};
    Plancher() {
        image.fill(Qt::darkGray);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(2560, 1440);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

void BM_PlancherImageSeule(benchmark::State& state) {
    Plancher w;
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state) w.repaint();
}
BENCHMARK(BM_PlancherImageSeule)->Unit(benchmark::kMillisecond);

std::string cheminDng() {
    const QByteArray e = qgetenv("ARL_DNG_24MP");
    return e.isEmpty() ? std::string() : e.toStdString();
}

// A decoded 24 MP photo in a view of its own.
struct BancDng {
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::unique_ptr<DevelopView> vue;
    bool pret = false;

    // `premiereVersion`: the first render version's settings; else none, as
    // the catalogue gives a new photo (the current version, with the
    // camera's rendering).
    explicit BancDng(bool premiereVersion) {
        const std::string dng = cheminDng();
        if (dng.empty()) return;
        std::string erreur;
        catalogue = Catalog::open(dossier.filePath("banc.vtcat").toStdString(), &erreur);
        PhotoRecord r;
        r.file_path = dng;
        r.iso = 100;
        if (premiereVersion) r.develop_params = std::string(R"({"v":1,"tone":{"exposure":0.3}})");
        const auto id = catalogue->addPhoto(r, &erreur);
        vue = std::make_unique<DevelopView>();
        vue->resize(2560, 1440);
        vue->setCatalog(catalogue);
        vue->setPhoto(*catalogue->photoById(*id));
        if (!qgetenv("ARL_BENCH_AVANT").isEmpty()) vue->setAttribute(Qt::WA_OpaquePaintEvent, false);
        vue->show();
        pret = attendreQue([&] { return vue->scheduler().base() && !vue->scheduler().image().isNull(); });
        vue->outilsCurseur().entrerRecadrage();
        attendreQue([&] { return !vue->scheduler().apercuEnCours(); });
        QElapsedTimer repos;
        repos.start();
        attendreQue([&] { return repos.elapsed() > 2000; });
    }
};

std::unique_ptr<BancDng> bancs[2];

BancDng& bancDng(int premiereVersion = 0) {
    auto& b = bancs[premiereVersion != 0 ? 1 : 0];
    if (!b) b = std::make_unique<BancDng>(premiereVersion != 0);
    return *b;
}

// A notch every 50 ms: the notch to its gesture preview on screen.
// Argument 1: the first render version's settings; 0: none.
void BM_CranMoletteVersApercu(benchmark::State& state) {
    BancDng& b = bancDng(int(state.range(0)));
    if (!b.pret) {
        state.SkipWithError("ARL_DNG_24MP is not set or did not open");
        return;
    }
    const QPointF p = b.vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    std::vector<double> ms;
    int sens = 1, n = 0;
    for (auto _ : state) {
        if (++n % 20 == 0) sens = -sens;
        const quint64 avant = b.vue->scheduler().revisions().affichee;
        QElapsedTimer t;
        t.start();
        QWheelEvent e(p, b.vue->mapToGlobal(p), QPoint(), QPoint(0, 120 * sens), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(b.vue.get(), &e);
        attendreQue([&] { return b.vue->scheduler().revisions().affichee > avant; });
        b.vue->repaint();
        const double e2 = double(t.nsecsElapsed()) / 1e6;
        ms.push_back(e2);
        state.SetIterationTime(e2 / 1e3);
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    state.counters["p95_ms"] = centile(ms, 0.95);
    state.counters["p50_ms"] = centile(ms, 0.5);
    // The last notches' step, so that the next road starts from a stored angle.
    b.vue->outil<OutilRecadrage>().poserRedressementEnAttente();
}
BENCHMARK(BM_CranMoletteVersApercu)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// "Auto" on the crop page: the analysis render at 1600 px and the deskew,
// from the click to the stored step.
void BM_DesinclinerDeboutEnBout(benchmark::State& state) {
    BancDng& b = bancDng();
    if (!b.pret) {
        state.SkipWithError("ARL_DNG_24MP is not set or did not open");
        return;
    }
    auto* bouton = b.vue->findChild<QPushButton*>(QStringLiteral("cropDesinclinerAuto"));
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bouton->click();
        attendreQue([&] { return bouton->isEnabled(); });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1e3);
    }
    state.counters["p50_ms"] = centile(ms, 0.5);
}
BENCHMARK(BM_DesinclinerDeboutEnBout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A second automatic mode for the same photo and orientation: applied at
// once from the held analysis (the first one is timed apart).
void BM_SecondUprightSansTache(benchmark::State& state) {
    BancDng& b = bancDng();
    if (!b.pret) {
        state.SkipWithError("ARL_DNG_24MP is not set or did not open");
        return;
    }
    QElapsedTimer t;
    t.start();
    b.vue->outil<OutilRecadrage>().lancerUpright(3);
    attendreQue([&] { return !b.vue->outil<OutilRecadrage>().page().uprightEnCours; });
    const double premiere = double(t.nsecsElapsed()) / 1e6;
    const int analyses = b.vue->outil<OutilRecadrage>().etatGeometrie().analysesUpright;
    int mode = 4;
    for (auto _ : state) {
        mode = mode == 4 ? 5 : 4;
        b.vue->outil<OutilRecadrage>().lancerUpright(mode);
    }
    if (b.vue->outil<OutilRecadrage>().etatGeometrie().analysesUpright != analyses) state.SkipWithError("a second analysis ran");
    state.counters["premiere_analyse_ms"] = premiere;
}
BENCHMARK(BM_SecondUprightSansTache)->Unit(benchmark::kMillisecond)->Iterations(20);

// The optics line: the request on the UI thread, and the lookup to the full
// line (set by the receiver itself, in the event that brings the result).
void BM_LigneOptique(benchmark::State& state) {
    Banc& b = banc();
    engine::LensCorrection& l = b.vue->session().params().lens;
    l.cameraMaker = "Canon";
    l.cameraModel = "Canon EOS 5D Mark II";
    std::vector<double> ui, total;
    int n = 0;
    for (auto _ : state) {
        l.lensModel = "Canon EF 24-70mm f/2.8L USM";
        l.focalLen = 24 + (++n % 40);  // a new request each time
        QElapsedTimer t;
        t.start();
        b.vue->outil<OutilOptique>().majInfoOptique();
        ui.push_back(double(t.nsecsElapsed()) / 1e6);
        attendreQue([&] { return !b.vue->outil<OutilOptique>().rechercheOptiqueEnCours(); });
        total.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(total.back() / 1e3);
    }
    state.counters["ui_ms"] = centile(ui, 0.5);
    state.counters["recherche_p50_ms"] = centile(total, 0.5);
}
BENCHMARK(BM_LigneOptique)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    qputenv("XDG_DATA_HOME", reglages.filePath("donnees").toUtf8());
    qputenv("XDG_CACHE_HOME", reglages.filePath("cache").toUtf8());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    banc().vue.reset();
    for (auto& b : bancs) b.reset();
    return 0;
}

}  // namespace banc_recadrage_canevas

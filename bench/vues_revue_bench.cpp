// The review views and panels of the library: a survey repaint of 12 loaded
// cells and a hover change, one side of the compare view (full render of a
// DNG given by ARL_BENCH_DNG, and its cached preview), a caption applied to
// 1,000 photos and the reload, a map paint with 24 tiles, the welcome dialog
// shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

#include "bench/application_chronometree.h"
#include "catalog/catalog.h"
#include "engine/preview/faithful_preview.h"
#include "engine/compute/engine_options.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/map_dialog.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/survey_view.h"

namespace banc_vues_revue {

namespace {

using vantorel::PhotoRecord;

// Tests the condition between short passes of the event loop, so it can wait on work that reports
// back through events on this thread. There is no time limit: pass only a condition that is sure
// to come true.
void attendre(const std::function<bool()>& fini) {
    while (!fini()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Argument 0 times a full repaint, argument 1 a hover change. Writing, loading and a first render
// of the twelve photos come before the loop, so neither figure includes them. The directory is
// static because the library may call this function several times; later calls write the same file
// names again.
void BM_SurveyRepaintDouze(benchmark::State& state) {
    static QTemporaryDir dossier;
    QList<PhotoRecord> photos;
    for (int i = 0; i < 12; ++i) {
        const QString chemin = dossier.filePath(QStringLiteral("s%1.jpg").arg(i));
        QImage image(1400, 933, QImage::Format_RGB32);
        // Each photo gets its own red level, from 40 for the first to 40 + 15 * 11 = 205 for the
        // last, within the 0 to 255 that qRgb takes.
        image.fill(qRgb(40 + 15 * i, 90, 140));
        image.save(chemin, "JPG", 85);
        PhotoRecord r;
        r.id = i + 1;
        r.file_path = chemin.toStdString();
        r.file_name = "s" + std::to_string(i) + ".jpg";
        r.width = 1400;
        r.height = 933;
        r.rating = i % 6;
        photos << r;
    }
    vantorel::SurveyView vue;
    vue.resize(1600, 1000);
    vue.setPhotos(photos);
    // A cell that is still loading would be painted without its photo, so timing waits until each
    // one reports charge.
    attendre([&] { return std::all_of(vue.cellules().begin(), vue.cellules().end(), [](const auto& c) { return c.charge; }); });
    QImage cible(vue.size(), QImage::Format_RGB32);
    vue.render(&cible);  // brightened copies made once
    const bool survol = state.range(0) == 1;
    int i = 0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        if (survol) {
            // A hover change repaints the two cells it touches.
            const QRect avant = vue.cellRect(i % 12), apres = vue.cellRect((i + 1) % 12);
            blocage.appel("majSurvol et render", [&] {
                vue.majSurvol(apres.center());
                // The second argument places the cell at its own position in cible; without it,
                // render would draw the region at the top left corner.
                vue.render(&cible, avant.topLeft(), QRegion(avant));
                vue.render(&cible, apres.topLeft(), QRegion(apres));
            });
            // The pointer walks the cells in order and wraps: with i = 11 it leaves cell 11 for
            // cell 0.
            ++i;
        } else {
            blocage.appel("render", [&] { vue.render(&cible); });
        }
    }
    // Called once after the loop, with the argument in the name, so that the two variants stay
    // apart.
    blocage.publier(state, survol ? "BM_SurveyRepaintDouze/1" : "BM_SurveyRepaintDouze/0");
}
BENCHMARK(BM_SurveyRepaintDouze)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareCoteComplet(benchmark::State& state) {
    const char* dng = std::getenv("ARL_BENCH_DNG");
    if (dng == nullptr || !QFile::exists(QString::fromLocal8Bit(dng))) {
        state.SkipWithError("ARL_BENCH_DNG: no 24 MP DNG given");
        return;
    }
    for (auto _ : state) {
        const auto r = vantorel::CompareView::rendreComplet(QString::fromLocal8Bit(dng), "{}", nullptr, 1, 100.0f);
        if (r.image.isNull()) state.SkipWithError(r.erreur.toStdString().c_str());
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
// The count is fixed at three, since the library would otherwise choose how often to repeat a full
// render.
BENCHMARK(BM_CompareCoteComplet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CompareApercuEnCache(benchmark::State& state) {
    const char* dng = std::getenv("ARL_BENCH_DNG");
    if (dng == nullptr) {
        state.SkipWithError("ARL_BENCH_DNG: no 24 MP DNG given");
        return;
    }
    std::string erreur;
    unsigned long long g = 0;
    // An untimed lookup with the same arguments as the timed one. A null image ends the benchmark
    // here, so the loop is reached only when a preview was found.
    if (vantorel::apercuFideleEnCache(dng, "{}", vantorel::CompareView::kCoteApercu, {}, &erreur, nullptr, 1, &g)
            .isNull()) {
        state.SkipWithError("no faithful preview of this DNG in the cache (ARL_BENCH_DNG's cache is empty)");
        return;
    }
    for (auto _ : state) {
        // The timed part covers both the lookup and the conversion to a QImage, which is what a
        // widget can draw.
        const vantorel::ImageRgb image =
            vantorel::apercuFideleEnCache(dng, "{}", vantorel::CompareView::kCoteApercu, {}, &erreur, nullptr, 1, &g);
        const QImage q = vantorel::imageRgbVersQImage(image);
        benchmark::DoNotOptimize(q.constBits());
    }
}
BENCHMARK(BM_CompareApercuEnCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Argument 1 times the caption write, argument 0 the panel's reload. Each call builds its own
// catalogue, so the captions of one run are not there in the next. The directory is declared first
// and therefore destroyed last, after the panel and this function's hold on the catalogue.
void BM_MetadataMillePhotos(benchmark::State& state) {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue =
        vantorel::Catalog::open(dossier.filePath(QStringLiteral("m.vtcat")).toStdString());
    std::vector<PhotoRecord> lot;
    for (int i = 0; i < 1000; ++i) {
        PhotoRecord r;
        r.file_name = "p" + std::to_string(i) + ".nef";
        r.file_path = "/photos/" + r.file_name.str();
        r.ext = "nef";
        lot.push_back(r);
    }
    QList<qint64> ids;
    // addPhoto returns an optional id; a photo without one is left out, so ids can be shorter than
    // lot.
    for (const PhotoRecord& r : lot)
        if (const auto id = catalogue->addPhoto(r)) ids << *id;
    vantorel::MetadataPanel panneau;
    panneau.setPhotos(catalogue, ids);
    const bool ecrire = state.range(0) == 1;
    int n = 0;
    for (auto _ : state) {
        if (ecrire) {
            std::vector<std::int64_t> v(ids.begin(), ids.end());
            vantorel::IptcFields f;
            // The number makes each caption differ from the one before ("legende 0", "legende 1"),
            // so no write repeats the text already stored.
            f.caption = "legende " + std::to_string(n++);
            catalogue->setIptcOnPhotos(v, f, vantorel::IptcMask{false, true, false, false}, nullptr);
        } else {
            panneau.reloadFromSelection();
        }
    }
}
BENCHMARK(BM_MetadataMillePhotos)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CartePeinture24Tuiles(benchmark::State& state) {
    vantorel::MapDialog carte({{48.1, -1.7, QStringLiteral("a.arw")}, {48.6, -2.0, QStringLiteral("b.arw")}});
    carte.resize(6 * 256 - 100, 4 * 256 - 100);  // 6 x 4 tiles in sight
    carte.poserVue(8, QPointF(100.0, 80.0));
    QImage tuile(256, 256, QImage::Format_RGB32);
    tuile.fill(qRgb(200, 210, 190));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    tuile.save(&b, "PNG");
    // Gives 10 x 8 = 80 tiles, columns 95 to 104 and rows 76 to 83 of level 8, around the position
    // passed to poserVue. All share one PNG, encoded once, and are handed over before the loop,
    // which then only renders.
    for (int y = 76; y < 84; ++y)
        for (int x = 95; x < 105; ++x) carte.accepterTuile(QStringLiteral("8/%1/%2").arg(x).arg(y), png);
    QImage cible(carte.size(), QImage::Format_RGB32);
    for (auto _ : state) carte.render(&cible);
}
BENCHMARK(BM_CartePeinture24Tuiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialog lives inside the loop body, so its construction, the events that follow show() and
// its destruction all count in the time.
void BM_AccueilMontre(benchmark::State& state) {
    for (auto _ : state) {
        vantorel::EcranAccueil accueil;
        accueil.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(accueil.height());
    }
}
BENCHMARK(BM_AccueilMontre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

// The order matters: platform, settings and cache must be in place before the application and the
// first widget exist. Both directories are static, so they are removed only after main has
// returned and the local application object is gone.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir reglages;
    // Both calls are needed: the first makes a default QSettings use the INI format, the second
    // sends that format's user files to the temporary directory. The user's own settings are then
    // neither read nor changed.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    static QTemporaryDir cache;
    // Starts from the current options and changes the preview cache alone, leaving the others as
    // they were.
    vantorel::engine::EngineOptions options = vantorel::engine::engineOptions();
    options.previewCache = QFile::encodeName(cache.path()).toStdString();
    vantorel::engine::setEngineOptions(options);
    arlbench::ApplicationChronometree application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_vues_revue

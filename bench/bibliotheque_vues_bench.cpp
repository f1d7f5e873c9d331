// The library views' frames, on an offscreen screen of pixel ratio 1 (views
// of 2560 x 1440) or, with --ratio=2, of ratio 2 (views of 1280 x 720, the
// same device pixels): setRows of 100,000 photos to the grid's first painted
// frame; scrolling a row per frame while thumbnails arrive (the stand-in
// loader answers what the previous frame asked), then with warm caches; a
// relayout on resize; the toolbar's blurred background and shadow; the
// filmstrip of 10,000 photos scrolled and hovered; a survey of 12 photos
// whose previews are in the disk cache. Nothing is decoded but the survey's
// photos (the test material's JPEG files).
//   taskset -c 0,1 build/bench/arl_bench_ui_library bibliotheque_vues
//   taskset -c 0,1 build/bench/arl_bench_ui_library bibliotheque_vues --ratio=2
// With ARL_BENCH_AVANT=1 set, arriving thumbnails are shown at once and
// scaled by the paint, as before they were scaled for their cells on the
// model's pool. The scroll's counters give the worst frame's parts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/application_chronometree.h"
#include "engine/compute/engine_options.h"
#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/chargeur_enregistreur.h"
#include "ui/library/library_model.h"
#include "ui/library/services_vignettes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/cellule_bibliotheque.h"
#include "ui/library/views/filmstrip_delegate_p.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/theme.h"

namespace banc_bibliotheque_vues {

namespace {

using arl_vignettes::ChargeurEnregistreur;
using vantorel::LibraryModel;
using vantorel::PhotoRecord;

int gRatio = 1;

// Views of 2560 x 1440 device pixels.
QSize tailleVue() { return QSize(2560, 1440) / gRatio; }

const std::vector<PhotoRecord>& centMille() {
    static const std::vector<PhotoRecord> lignes = [] {
        std::vector<PhotoRecord> v = vantorel::testsupport::syntheticPhotoRecords(100000, 0, "/photos", 1);
        for (size_t i = 0; i < v.size(); ++i) v[i].id = qint64(i) + 1;
        return v;
    }();
    return lignes;
}

// The image a view paints into: the device pixels of its viewport.
QImage ecranPour(QWidget* vue) {
    QImage image(vue->size() * gRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(gRatio);
    return image;
}

struct Grille {
    ChargeurEnregistreur chargeur;
    LibraryModel modele{&chargeur};
    vantorel::JustifiedGridView vue;
    QImage ecran;
    Grille() {
        vue.resize(tailleVue());
        vue.setModel(&modele);
        if (qEnvironmentVariableIntValue("ARL_BENCH_AVANT") != 0) modele.retirerCibleVignettes(&vue);
        vue.show();
        QCoreApplication::processEvents();
        ecran = ecranPour(vue.viewport());
    }
    void peindre() { vue.viewport()->render(&ecran); }
    // The thumbnails the last frames asked for, at the tier asked, each its
    // own picture made as the loader's are, off the frame (pixmaps of one
    // picture share their cache key, and so their brightened and scaled
    // copies); with `partagees`, one picture for all, as the warm road has
    // always been measured.
    struct Arrivee {
        qint64 id;
        QImage image;
        quint64 empreinte;
        int taille;
    };
    bool partagees = false;
    std::vector<Arrivee> arrivees() {
        static QImage communes[2] = {QImage(360, 240, QImage::Format_RGB32), QImage(720, 480, QImage::Format_RGB32)};
        if (partagees) {
            // Filled in place: one cache key for every arrival of the call.
            communes[0].fill(Qt::darkCyan);
            communes[1].fill(Qt::darkCyan);
        }
        std::vector<ChargeurEnregistreur::Demande> demandes;
        demandes.swap(chargeur.demandes);
        std::vector<Arrivee> v;
        for (const auto& d : demandes) {
            const PhotoRecord* r = modele.recordAt(modele.rowForId(d.id));
            if (r == nullptr || modele.aPixmap(d.id) || modele.vignetteEnPreparation(d.id)) continue;
            QImage image = communes[d.taille > 360 ? 1 : 0];
            if (!partagees) {
                image = QImage(image.size(), QImage::Format_RGB32);
                image.fill(QColor(0, 100 + int(d.id % 100), 140));
            }
            v.push_back({d.id, image, vantorel::empreinteReglages(r->develop_params, r->resources), d.taille});
        }
        chargeur.apercus.clear();
        return v;
    }
    void livrer(const std::vector<Arrivee>& v) {
        for (const Arrivee& a : v) modele.accueillirVignette(a.id, a.image, a.empreinte, a.taille);
    }
    void livrer() { livrer(arrivees()); }
    // The frame's events: the thumbnails scaled since arrive in the model,
    // and the batch of them it keeps (the view's own update requests are
    // left: peindre is the frame's paint).
    void evenements() { QCoreApplication::sendPostedEvents(&modele, 0); }
    int pasRangee() const {
        const auto& rangs = vue.rangees();
        return rangs.empty() ? 1 : rangs.front().height + vue.spacing();
    }
};

void BM_SetRowsPremiereImage(benchmark::State& state) {
    Grille g;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PhotoRecord> copie = centMille();
        state.ResumeTiming();
        g.modele.setRows({}, std::move(copie));
        g.peindre();
    }
    state.counters["demandes_par_image"] = double(g.chargeur.demandes.size()) / double(state.iterations() + 1);
}
BENCHMARK(BM_SetRowsPremiereImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// One frame per iteration: the thumbnails asked by the previous frame
// arrive, the grid scrolls one row and paints.
void defiler(benchmark::State& state, bool chaud) {
    Grille g;
    g.partagees = chaud;
    g.modele.setRows({}, std::vector<PhotoRecord>(centMille().begin(), centMille().begin() + 20000));
    QScrollBar* barre = g.vue.verticalScrollBar();
    // The first screen is setRows's frame (timed above): its thumbnails are here.
    g.peindre();
    g.livrer();
    while (g.modele.vignettesEnPreparation() > 0) g.evenements();
    g.peindre();
    const int pas = g.pasRangee();
    const int etendue = chaud ? 12 * pas : barre->maximum();
    if (chaud) {  // every thumbnail of the range arrived and was scaled once
        for (int v = 0; v <= etendue + pas; v += pas) {
            barre->setValue(v);
            g.peindre();
            g.livrer();
            while (g.modele.vignettesEnPreparation() > 0) g.evenements();
            g.peindre();
        }
    }
    barre->setValue(0);
    double pire = 0;
    int lentes = 0;
    // What ran in the worst frame: the arrivals handed in, the scaled ones
    // kept (and the dataChanged they sent), the paint; wall and this thread's
    // processor time (their difference: the thread waited for a processor).
    struct Part {
        double livrer = 0, garder = 0, peindre = 0, cpuGarder = 0, cpuPeindre = 0;
        int arrivees = 0, gardees = 0, signaux = 0;
    } part, pirePart;
    QObject::connect(&g.modele, &QAbstractItemModel::dataChanged, [&part] { ++part.signaux; });
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    QElapsedTimer montre;
    int sens = 1;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Grille::Arrivee> arrivees = chaud ? std::vector<Grille::Arrivee>() : g.arrivees();
        part = Part();
        part.arrivees = int(arrivees.size());
        state.ResumeTiming();
        blocage.debut();
        montre.start();
        blocage.appel("accueillirVignette", [&] { g.livrer(arrivees); });
        const qint64 t1 = montre.nsecsElapsed();
        const int enCours = g.modele.vignettesEnPreparation();
        const double c1 = cpu();
        g.evenements();
        const double c2 = cpu();
        const qint64 t2 = montre.nsecsElapsed();
        int v = barre->value() + sens * pas;
        if (v > etendue || v < 0) {
            sens = -sens;
            v = barre->value() + sens * pas;
        }
        blocage.appel("setValue et render", [&] {
            barre->setValue(v);
            g.peindre();
        });
        const qint64 t3 = montre.nsecsElapsed();
        part.cpuPeindre = cpu() - c2;
        part.cpuGarder = c2 - c1;
        part.gardees = enCours - g.modele.vignettesEnPreparation();
        part.livrer = double(t1) / 1e6;
        part.garder = double(t2 - t1) / 1e6;
        part.peindre = double(t3 - t2) / 1e6;
        if (double(t3) / 1e6 > pire) pirePart = part;
        pire = std::max(pire, double(t3) / 1e6);
        if (t3 > 16000000) ++lentes;
    }
    state.counters["pire_image_ms"] = pire;
    state.counters["images_sur_16ms"] = lentes;
    state.counters["pire_livrer_ms"] = pirePart.livrer;
    state.counters["pire_garder_ms"] = pirePart.garder;
    state.counters["pire_garder_cpu_ms"] = pirePart.cpuGarder;
    state.counters["pire_peindre_ms"] = pirePart.peindre;
    state.counters["pire_peindre_cpu_ms"] = pirePart.cpuPeindre;
    state.counters["pire_arrivees"] = pirePart.arrivees;
    state.counters["pire_gardees"] = pirePart.gardees;
    state.counters["pire_signaux"] = pirePart.signaux;
    state.counters["palier"] = g.modele.palierVignette();
    blocage.publier(state, chaud ? "BM_DefilementCachesChauds" : "BM_DefilementVignettesArrivent");
}
void BM_DefilementVignettesArrivent(benchmark::State& state) { defiler(state, false); }
void BM_DefilementCachesChauds(benchmark::State& state) { defiler(state, true); }
BENCHMARK(BM_DefilementVignettesArrivent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_DefilementCachesChauds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void BM_RelayoutRedimension(benchmark::State& state) {
    Grille g;
    g.modele.setRows({}, std::vector<PhotoRecord>(centMille()));
    const QSize a = tailleVue(), b = tailleVue() - QSize(40, 0);
    bool bascule = false;
    for (auto _ : state) {
        bascule = !bascule;
        g.vue.resize(bascule ? b : a);
    }
}
BENCHMARK(BM_RelayoutRedimension)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Barre {
    QWidget hote;
    ChargeurEnregistreur chargeur;
    LibraryModel modele{&chargeur};
    vantorel::JustifiedGridView* vue = new vantorel::JustifiedGridView(&hote);
    vantorel::GridToolbar* barre = new vantorel::GridToolbar;
    Barre() {
        vantorel::theme::poserTheme(1);
        hote.resize(tailleVue());
        auto* couche = new QVBoxLayout(&hote);
        couche->setContentsMargins(0, 0, 0, 0);
        couche->addWidget(vue);
        vue->setModel(&modele);
        modele.setRows({}, std::vector<PhotoRecord>(centMille().begin(), centMille().begin() + 2000));
        hote.show();
        barre->flotterSur(vue, [this] { return vue->hauteurContenu(); }, &hote);
        QCoreApplication::processEvents();
    }
};

// The capture of what lies behind the bar is timed apart.
void BM_FondBarre(benchmark::State& state) {
    Barre b;
    for (auto _ : state) {
        QResizeEvent e(b.barre->size(), b.barre->size());
        QCoreApplication::sendEvent(b.barre, &e);  // marks the background
        benchmark::DoNotOptimize(b.barre->fondFloute());
    }
    state.counters["largeur"] = b.barre->width();
}
BENCHMARK(BM_FondBarre)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureSousBarre(benchmark::State& state) {
    Barre b;
    QWidget* source = b.vue->viewport();
    const QSize taille = b.barre->size() + QSize(48, 48);
    QImage image(taille * gRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(gRatio);
    const QPoint coin = source->mapFromGlobal(b.barre->mapToGlobal(QPoint(-24, -24)));
    const QRect zone = QRect(coin, taille).intersected(source->rect());
    for (auto _ : state) {
        image.fill(Qt::black);
        source->render(&image, zone.topLeft() - coin, QRegion(zone),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}
BENCHMARK(BM_CaptureSousBarre)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OmbreBarre(benchmark::State& state) {
    Barre b;
    vantorel::GridToolbar::Ombre* ombre = b.barre->ombre();
    QImage ecran = ecranPour(ombre);
    const QSize taille = ombre->taille;
    bool bascule = false;
    for (auto _ : state) {
        bascule = !bascule;  // a new size each time: the shadow is built again
        ombre->taille = taille - QSize(bascule ? 1 : 0, 0);
        ombre->render(&ecran);
    }
}
BENCHMARK(BM_OmbreBarre)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filmstrip of 10,000 photos: a scrolled frame while its thumbnails
// arrive, then frames that only move the hover (no relayout).
void BM_BandeDefilement(benchmark::State& state) {
    ChargeurEnregistreur chargeur;
    LibraryModel modele(&chargeur);
    modele.setRows({}, std::vector<PhotoRecord>(centMille().begin(), centMille().begin() + 10000));
    vantorel::FilmstripView bande;
    bande.resize(tailleVue().width(), bande.height());
    bande.setModel(&modele);
    bande.show();
    QCoreApplication::processEvents();
    QImage ecran = ecranPour(bande.liste()->viewport());
    QImage vignette(186, 124, QImage::Format_RGB32);
    vignette.fill(Qt::darkYellow);
    int relayouts = 0;
    QObject::connect(bande.delegue(), &vantorel::ThumbDelegate::sizeHintChanged, [&relayouts] { ++relayouts; });
    QScrollBar* barre = bande.liste()->horizontalScrollBar();
    double pire = 0;
    QElapsedTimer montre;
    for (auto _ : state) {
        montre.start();
        for (const auto& d : chargeur.demandes)
            if (!modele.aPixmap(d.id)) modele.recevoirVignette(d.id, vignette, 0, 360);
        chargeur.demandes.clear();
        barre->setValue(barre->value() + 200 > barre->maximum() ? 0 : barre->value() + 200);
        bande.liste()->viewport()->render(&ecran);
        pire = std::max(pire, montre.nsecsElapsed() / 1e6);
    }
    state.counters["pire_image_ms"] = pire;
    const int avant = relayouts;
    for (int i = 0; i < 40; ++i) {
        bande.survoler(i % 8);
        bande.liste()->viewport()->render(&ecran);
    }
    state.counters["relayouts_survol"] = relayouts - avant;
}
BENCHMARK(BM_BandeDefilement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// 12 photos of the test material whose previews the thumbnail loader has
// left in the disk cache: from setPhotos to the last cell filled.
void BM_SurveyDouzeEnCache(benchmark::State& state) {
    QTemporaryDir cache;
    vantorel::engine::EngineOptions options = vantorel::engine::engineOptions();
    options.previewCache = QFile::encodeName(cache.path()).toStdString();
    vantorel::engine::setEngineOptions(options);
    vantorel::installerServicesVignettes();
    const QStringList fichiers =
        QDir(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg")).entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (fichiers.isEmpty()) {
        state.SkipWithError("no JPEG file in the test material");
        return;
    }
    QList<PhotoRecord> photos;
    {
        vantorel::ThumbnailLoader chargeur(nullptr, 2, cache.path());
        int pretes = 0;
        QObject::connect(&chargeur, &vantorel::ThumbnailLoader::thumbnailReady, [&pretes] { ++pretes; });
        for (int i = 0; i < 12; ++i) {
            PhotoRecord r;
            r.id = i + 1;
            r.file_path = (QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/") + fichiers[i % fichiers.size()]).toStdString();
            r.file_name = fichiers[i % fichiers.size()].toStdString();
            r.width = 3000;
            r.height = 2000;
            photos << r;
            chargeur.request(r.id, QString::fromStdString(r.file_path), 1152, QStringLiteral("{}"), nullptr);
        }
        QElapsedTimer attente;
        attente.start();
        while (pretes < 12 && attente.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    vantorel::SurveyView vue;
    vue.resize(tailleVue());
    vue.show();
    for (auto _ : state) {
        vue.setPhotos(photos);
        bool fini = false;
        while (!fini) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            fini = std::all_of(vue.cellules().begin(), vue.cellules().end(), [](const auto& c) { return c.charge; });
        }
    }
    int sansApercu = 0;
    for (const auto& c : vue.cellules()) sansApercu += c.apercu.isNull();
    state.counters["cellules_sans_apercu"] = sansApercu;
}
BENCHMARK(BM_SurveyDouzeEnCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--ratio=2") == 0) gRatio = 2;
    // A screen large enough for the views, at the ratio asked.
    static QTemporaryDir dossier;
    const QString ecran = dossier.filePath(QStringLiteral("ecran.json"));
    {
        QFile f(ecran);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral(R"({"screens":[{"name":"banc","x":0,"y":0,"width":5120,"height":2880,)"
                               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":%1}]})")
                    .arg(gRatio)
                    .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(ecran));
    arlbench::ApplicationChronometree application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_bibliotheque_vues

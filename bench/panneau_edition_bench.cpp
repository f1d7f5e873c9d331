// The edit panel on its hot paths: reading every control into the settings
// (on every slider step), writing the settings into the controls, building a
// develop view with its edit page and rail, one paint of the rail, an
// appearance change re-styling the built page, and the switch between the
// standard and effects tabs of a shown view.
#include <benchmark/benchmark.h>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace banc_panneau_edition {

namespace {

using vantorel::DevelopView;

double centile(std::vector<double> v, double p);

void BM_CollecteDesControles(benchmark::State& state) {
    DevelopView vue;
    for (auto _ : state) {
        vue.panneauEdition().lireReglages();
        benchmark::DoNotOptimize(vue.session().params().exposure);
    }
}

void BM_SynchronisationDesControles(benchmark::State& state) {
    DevelopView vue;
    double e = 0;
    for (auto _ : state) {
        vantorel::engine::DevelopParams p = vue.session().params();
        p.exposure = (e += 0.05) > 4 ? (e = 0) : e;
        p.tint = e * 3;
        vue.session().params() = p;
        vue.panneauEdition().montrerReglages();
    }
}

void BM_VueAvecPanneau(benchmark::State& state) {
    for (auto _ : state) {
        DevelopView vue;
        benchmark::DoNotOptimize(vue.railOutils());
    }
}

// The seven tools of the develop rail, in their default order.
QList<vantorel::ToolRail::Tool> outilsRail() {
    return {{"presets", "Presets", "", vantorel::ToolRail::Presets},
            {"edit", "Édition", "E", vantorel::ToolRail::Edit},
            {"crop", "Recadrage", "R", vantorel::ToolRail::Crop},
            {"heal", "Correcteur", "H", vantorel::ToolRail::Heal},
            {"masks", "Masques", "K", vantorel::ToolRail::Masks},
            {"history", "Historique", "", vantorel::ToolRail::History},
            {"export", "Exporter", "A", vantorel::ToolRail::Export}};
}

// The edit page alone with the rail, in a view already built: the page is
// thrown away and built again, then laid out at the panel's width, and a
// rail made, polished and laid out beside it.
void BM_PageEditionEtRail(benchmark::State& state) {
    DevelopView vue;
    vantorel::PanneauEdition& pe = vue.panneauEdition();
    std::vector<double> page, rail;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget* ancienne = pe.zone;
        ancienne->setParent(nullptr);
        delete ancienne;
        pe = vantorel::PanneauEdition{};
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QWidget* zone = vue.buildEditPanel();
        zone->resize(297, 1200);
        zone->ensurePolished();
        pe.page->adjustSize();
        page.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        vantorel::ToolRail r;
        r.setObjectName(QStringLiteral("barreModules"));
        r.setHorizontal(true);
        r.setTools(outilsRail());
        r.setActive(QStringLiteral("edit"));
        r.ensurePolished();
        r.adjustSize();
        rail.push_back(double(t.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(zone);
    }
    state.counters["page_p50_ms"] = centile(page, 0.5);
    state.counters["rail_p50_ms"] = centile(rail, 0.5);
}

// A view as a photographer has it before changing the appearance: the
// chart open and rendered, every section of the edit page built.
struct VueOuverte {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue;
    DevelopView vue;
    std::string erreur;  // empty once the chart is open and rendered
    VueOuverte() {
        catalogue = vantorel::Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur);
        if (!catalogue) {
            erreur = "catalogue: " + erreur;
            return;
        }
        vantorel::PhotoRecord r;
        r.file_path = std::string(ARL_BENCH_TESTDATA) + "/raw/colorchart.dng";
        r.file_name = "colorchart.dng";
        const auto id = catalogue->addPhoto(r, &erreur);
        if (!id) {
            erreur = "colorchart.dng: " + erreur;
            return;
        }
        erreur.clear();
        vue.resize(1400, 900);
        vue.show();
        vue.setCatalog(catalogue);
        vue.setPhoto(*catalogue->photoById(*id));
        QElapsedTimer attente;
        attente.start();
        while ((!vue.construction().terminee() || vue.scheduler().image().isNull() || vue.scheduler().apercuEnCours()) &&
               attente.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (vue.scheduler().image().isNull()) {
            erreur = "colorchart.dng was not rendered within 60 s";
            return;
        }
        // The base group open, with its four sections.
        for (const char* id : {"section-edition-base", "section-edition-profil", "section-edition-balance-des-blancs",
                               "section-edition-tons", "section-edition-presence"})
            if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QString::fromLatin1(id))) {
                s->setExpandedSansPersister(true);
                s->poserContenuImmediatement();
            }
        QCoreApplication::processEvents();
    }
};

// An appearance change re-styling the built edit page alone, as the refresh
// does it: the generators of its visible widgets, then its visible widgets
// re-polished and their appearance callbacks run (what the user waits for);
// its hidden widgets afterwards, as the deferred passes take them. Without
// the rest of the view or the application sheet.
// Argument 0: the whole page, every section built; 1: the four sections of
// the base group (profile, white balance, tones, presence).
void BM_ApparencePageEdition(benchmark::State& state) {
    VueOuverte ouverte;
    if (!ouverte.erreur.empty()) {
        state.SkipWithError(ouverte.erreur.c_str());
        return;
    }
    DevelopView& vue = ouverte.vue;
    QList<QWidget*> racines;
    if (state.range(0) == 0) {
        racines.append(vue.panneauEdition().zone);
    } else {
        for (const char* id : {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence"})
            if (QWidget* section = vue.panneauEdition().section(QString::fromLatin1(id))) racines.append(section);
        if (racines.size() != 4) {
            state.SkipWithError("a base section is missing");
            return;
        }
    }
    using vantorel::theme::StyleApparence;
    QList<QPointer<StyleApparence>> stylesVisibles, stylesCaches;
    QList<QPointer<QWidget>> visibles, caches;
    using vantorel::theme::GesteApparence;
    QList<GesteApparence*> gestesVisibles, gestesCaches;
    for (QWidget* racine : racines) {
        QList<QWidget*> tous = racine->findChildren<QWidget*>();
        tous.prepend(racine);
        for (QWidget* w : tous) {
            (w->isVisible() ? visibles : caches).append(w);
            if (auto* s = w->findChild<StyleApparence*>(QString(), Qt::FindDirectChildrenOnly))
                (w->isVisible() ? stylesVisibles : stylesCaches).append(s);
            if (auto* g = w->findChild<GesteApparence*>(QString(), Qt::FindDirectChildrenOnly))
                (w->isVisible() ? gestesVisibles : gestesCaches).append(g);
        }
    }
    int theme = 0;
    std::vector<double> feuilles, rappels, pages, suites;
    for (auto _ : state) {
        vantorel::theme::poserTheme(theme = (theme + 1) % 2);
        QElapsedTimer t;
        t.start();
        vantorel::theme::detail::reappliquerStyles(stylesVisibles, visibles);
        feuilles.push_back(double(t.nsecsElapsed()) / 1e6);
        QElapsedTimer r;
        r.start();
        for (GesteApparence* g : gestesVisibles)
            if (g->rappel) g->rappel();
        rappels.push_back(double(r.nsecsElapsed()) / 1e6);
        pages.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const QSet<QWidget*> couverts = vantorel::theme::detail::reappliquerStyles(stylesCaches, {});
        for (GesteApparence* g : gestesCaches)
            if (g->rappel) g->rappel();
        QList<QPointer<QWidget>> reste = caches;
        reste.removeIf([&](const QPointer<QWidget>& w) { return couverts.contains(w.data()); });
        vantorel::theme::detail::reappliquerStyles({}, reste);
        suites.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["styles"] = double(stylesVisibles.size() + stylesCaches.size());
    state.counters["rappels"] = double(gestesVisibles.size() + gestesCaches.size());
    state.counters["rappels_visibles"] = double(gestesVisibles.size());
    state.counters["widgets"] = double(visibles.size() + caches.size());
    state.counters["widgets_visibles"] = double(visibles.size());
    state.counters["styles_p50_ms"] = centile(feuilles, 0.5);
    state.counters["rappels_p50_ms"] = centile(rappels, 0.5);
    state.counters["page_p50_ms"] = centile(pages, 0.5);
    state.counters["caches_p50_ms"] = centile(suites, 0.5);
}

// One switch of tab, the effects tab borrowing or returning its rows, with
// the page laid out again as the window would before the next paint.
void BM_BasculeOnglets(benchmark::State& state) {
    DevelopView vue;
    vue.resize(1400, 900);
    vue.show();
    QCoreApplication::processEvents();
    bool effets = false;
    for (auto _ : state) {
        vue.choisirOngletEdition(effets = !effets);
        vue.panneauEdition().page->layout()->activate();
    }
}

void BM_PeintureRail(benchmark::State& state) {
    vantorel::ToolRail rail;
    rail.setTools({{"presets", "Presets", "", vantorel::ToolRail::Presets},
                   {"edit", "Édition", "E", vantorel::ToolRail::Edit},
                   {"crop", "Recadrage", "R", vantorel::ToolRail::Crop},
                   {"heal", "Correcteur", "H", vantorel::ToolRail::Heal},
                   {"masks", "Masques", "K", vantorel::ToolRail::Masks},
                   {"history", "Historique", "", vantorel::ToolRail::History},
                   {"export", "Exporter", "A", vantorel::ToolRail::Export}});
    rail.setHorizontal(true);
    rail.resize(297, 36);
    rail.setActive("edit");
    QImage cible(rail.size() * 2, QImage::Format_ARGB32_Premultiplied);
    cible.setDevicePixelRatio(2);
    for (auto _ : state) {
        cible.fill(Qt::transparent);
        rail.render(&cible);
    }
}

void BM_ChangementApparence(benchmark::State& state) {
    DevelopView vue;
    vue.resize(1400, 900);
    vue.show();
    int theme = 0;
    for (auto _ : state) {
        vantorel::theme::poserTheme(theme = (theme + 1) % 2);
        vantorel::theme::rafraichirApparence(false);
    }
}

// A change of theme as the window makes it: the visible widgets before the
// call returns (what the user waits for), the hidden ones afterwards through
// the event loop in slices.
void BM_ChangementApparenceDiffere(benchmark::State& state) {
    VueOuverte ouverte;
    if (!ouverte.erreur.empty()) {
        state.SkipWithError(ouverte.erreur.c_str());
        return;
    }
    // The window sets the application sheet at start-up; the first one costs
    // a walk of every widget that no later change makes.
    vantorel::theme::rafraichirApparence(false);
    int theme = 0;
    std::vector<double> immediats, suites, tranches;
    for (auto _ : state) {
        vantorel::theme::poserTheme(theme = (theme + 1) % 2);
        QElapsedTimer t;
        t.start();
        vantorel::theme::rafraichirApparence(true);
        immediats.push_back(double(t.nsecsElapsed()) / 1e6);
        double suite = 0;
        while (vantorel::theme::detail::apparenceEnAttente()) {
            t.restart();
            QCoreApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            tranches.push_back(ms);
            suite += ms;
        }
        suites.push_back(suite);
    }
    state.counters["visibles_p50_ms"] = centile(immediats, 0.5);
    state.counters["visibles_max_ms"] = centile(immediats, 1.0);
    state.counters["caches_p50_ms"] = centile(suites, 0.5);
    state.counters["tranche_max_ms"] = centile(tranches, 1.0);
}

// CPU time of the whole process (every thread), in milliseconds: a step's
// cost that other programs on the same cores do not lengthen.
double cpuProcessusMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread alone (the interface thread's share).
double cpuFilMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// ARL_BENCH_SONDAGE=1: the former polling wait, for figures beside earlier ones.
bool attendreQue(const std::function<bool()>& fini, int ms = 60000) {
    if (qEnvironmentVariableIsSet("ARL_BENCH_SONDAGE")) return arlbench::attendreEnSondant(fini, ms);
    return arlbench::attendreEvenements(fini, ms);
}

double centile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// CPU time of each thread of the process (/proc schedstat, ns), by thread
// name and id.
std::map<std::pair<std::string, int>, double> cpuParFil() {
    std::map<std::pair<std::string, int>, double> t;
    for (const auto& d : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream nom(d.path() / "comm"), stat(d.path() / "schedstat");
        std::string n;
        double ns = 0;
        std::getline(nom, n);
        stat >> ns;
        t[{n, std::stoi(d.path().filename().string())}] = ns / 1e6;
    }
    return t;
}

void souris(QWidget* w, QEvent::Type type, QPointF pos) {
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The user's road on a 24 MP DNG (ARL_DNG_24MP, from make-dng): the
// "Exposition" row dragged with the mouse, each pointer step (60 Hz) to its
// displayed gesture preview, then the release to the stored history step.
// ARL_BENCH_DETAIL=1 prints each step with the CPU each thread spent in it
// (another render sharing the cores shows there).
void BM_GlisserExposition24MP(benchmark::State& state) {
    const QByteArray dng = qgetenv("ARL_DNG_24MP");
    if (dng.isEmpty()) {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    QTemporaryDir dossier;
    std::string erreur;
    std::shared_ptr<vantorel::Catalog> catalogue = vantorel::Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur);
    vantorel::PhotoRecord r;
    r.file_path = dng.toStdString();
    r.file_name = "synth24.dng";
    const auto id = catalogue->addPhoto(r, &erreur);
    DevelopView vue;
    vue.resize(2560, 1707);
    if (!qEnvironmentVariableIsSet("ARL_BENCH_CACHEE")) vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(*catalogue->photoById(*id));
    attendreQue([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); });
    QElapsedTimer repos;
    repos.start();
    attendreQue([&] { return repos.elapsed() > 2500; });
    vue.ouvrirReglage(QStringLiteral("tons-ombres"));
    for (auto* s : vue.findChildren<vantorel::CollapsibleSection*>()) s->poserContenuImmediatement();
    QCoreApplication::processEvents();
    QSlider* piste = vue.panneauEdition().ligne("exposure")->findChild<QSlider*>();
    std::vector<double> pas, pasCpu, pasFil, relache;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        QStyleOptionSlider opt;
        opt.initFrom(piste);
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_Horizontal;
        opt.maximum = piste->maximum();
        opt.minimum = piste->minimum();
        opt.sliderPosition = piste->sliderPosition();
        opt.sliderValue = piste->value();
        const QPointF a = QPointF(
            piste->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, piste).center());
        souris(piste, QEvent::MouseButtonPress, a);
        for (int i = 1; i <= 10; ++i) {
            const quint64 avant = vue.scheduler().revisions().affichee;
            const bool detail = qEnvironmentVariableIsSet("ARL_BENCH_DETAIL");
            const auto fils = detail ? cpuParFil() : std::map<std::pair<std::string, int>, double>{};
            const double cpu = cpuProcessusMs(), cpuFil = cpuFilMs();
            QElapsedTimer t;
            t.start();
            if (qEnvironmentVariableIsSet("ARL_BENCH_DIRECT")) {
                vantorel::engine::DevelopParams p = vue.session().params();
                p.exposure += 0.1;
                vue.session().params() = p;
                vue.scheduleRender();
                vue.scheduleDragPreview();
            } else {
                souris(piste, QEvent::MouseMove, a + QPointF(3.0 * i, 0));
            }
            const double mouvement = double(t.nsecsElapsed()) / 1e6;
            attendreQue([&] { return vue.scheduler().revisions().affichee > avant; });
            pas.push_back(double(t.nsecsElapsed()) / 1e6);
            pasCpu.push_back(cpuProcessusMs() - cpu);
            pasFil.push_back(cpuFilMs() - cpuFil);
            if (detail) {
                std::fprintf(stderr, "pas %d %.1f ms (mouvement %.1f ms, fil de l'interface %.1f ms) valeur %.2f\n",
                             i, pas.back(), mouvement, pasFil.back(), vue.session().params().exposure);
                for (const auto& [fil, ms] : cpuParFil()) {
                    const auto it = fils.find(fil);
                    const double d = ms - (it != fils.end() ? it->second : 0.0);
                    if (d >= 1.0) std::fprintf(stderr, "    %s/%d %.1f ms\n", fil.first.c_str(), fil.second, d);
                }
            }
            QThread::msleep(16);
            QCoreApplication::processEvents();
        }
        const size_t etapes = catalogue->developHistory(*id, -1).size();
        QElapsedTimer t;
        t.start();
        souris(piste, QEvent::MouseButtonRelease, a + QPointF(30, 0));
        attendreQue([&] { return catalogue->developHistory(*id, -1).size() > etapes; });
        relache.push_back(double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(300);
        QCoreApplication::processEvents();
        blocage.fin();
    }
    blocage.publier(state, "BM_GlisserExposition24MP");
    state.counters["pas_p95_ms"] = centile(pas, 0.95);
    state.counters["pas_p50_ms"] = centile(pas, 0.5);
    state.counters["pas_cpu_p50_ms"] = centile(pasCpu, 0.5);
    state.counters["pas_fil_p50_ms"] = centile(pasFil, 0.5);
    state.counters["relache_p50_ms"] = centile(relache, 0.5);
    state.counters["relache_max_ms"] = centile(relache, 1.0);
}

}  // namespace

BENCHMARK(BM_GlisserExposition24MP)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollecteDesControles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynchronisationDesControles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VueAvecPanneau)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageEditionEtRail)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApparencePageEdition)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasculeOnglets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeintureRail)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangementApparence)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangementApparenceDiffere)->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(argc, argv, "panneau_edition"); }

}  // namespace banc_panneau_edition

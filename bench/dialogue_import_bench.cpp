// The import dialog's roads as the photographer waits on them: a folder of
// 5,000 small JPEGs listed and previewed (the longest stall of the interface
// thread, as the lateness of a 10 ms timer and as the longest event), the
// previews of camera JPEGs scaled on decode, and the scan of a 100,000-file
// folder (first batch, files a second) beside `find <dir> -type f | wc -l`.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <ctime>
#include <vector>

#include "bench/application_chronometree.h"
#include "ui/import/import_dialog.h"
#include "ui/import/import_dialog_p.h"

namespace banc_dialogue_import {

namespace {

using vantorel::ImportDialog;

// Every outermost event's span on the interface thread (wall and processor
// time), so that a lateness past 30 ms, or any with ARL_BANC_TRACE set, is
// laid out as the events that filled it.
class ApplicationTracee : public arlbench::ApplicationChronometree {
public:
    using ApplicationChronometree::ApplicationChronometree;
    struct Trace {
        qint64 debut, fin;  // ns on horloge
        qint64 cpu;         // ns of the thread's own processor time
        int type;
        const char* classe;
        QString nom;
    };
    bool notify(QObject* objet, QEvent* e) override {
        if (!actif || profondeur_++ > 0) {
            const bool r = ApplicationChronometree::notify(objet, e);
            if (actif) --profondeur_;
            return r;
        }
        const char* classe = objet->metaObject()->className();
        const QString nom = objet->objectName();
        const int type = int(e->type());
        const qint64 debut = horloge.nsecsElapsed(), cpu0 = cpuNs();
        const bool r = ApplicationChronometree::notify(objet, e);
        --profondeur_;
        traces.push_back({debut, horloge.nsecsElapsed(), cpuNs() - cpu0, type, classe, nom});
        return r;
    }
    static qint64 cpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    bool actif = false;
    QElapsedTimer horloge;
    std::vector<Trace> traces;

private:
    int profondeur_ = 0;
};

// The events between two ticks of the late timer, by kind: count and time.
void decrireRetard(const ApplicationTracee& app, qint64 de, qint64 a) {
    std::fprintf(stderr, "retard : %.1f ms entre deux battements\n", (a - de) / 1e6);
    QMap<QString, QPair<int, double>> parSorte;
    double occupe = 0;
    for (const auto& t : app.traces) {
        if (t.fin < de || t.debut > a) continue;
        const double ms = (std::min(t.fin, a) - std::max(t.debut, de)) / 1e6;
        occupe += ms;
        auto& v = parSorte[QStringLiteral("%1 %2 type %3").arg(QLatin1String(t.classe), t.nom).arg(t.type)];
        ++v.first;
        v.second += ms;
        if (ms >= 1.0)
            std::fprintf(stderr, "  %+8.2f ms  %6.2f ms (%5.2f ms cpu)  %s %s type %d\n", (t.debut - de) / 1e6, ms,
                         t.cpu / 1e6, t.classe, qPrintable(t.nom), t.type);
    }
    for (auto it = parSorte.cbegin(); it != parSorte.cend(); ++it)
        std::fprintf(stderr, "  %5d x %-50s %7.2f ms\n", it.value().first, qPrintable(it.key()), it.value().second);
    std::fprintf(stderr, "  occupé %.1f ms sur %.1f\n", occupe, (a - de) / 1e6);
}

// The test photos; ARL_BENCH_TESTDATA in the environment replaces the built-in folder.
QString donnees(const QString& relatif) {
    const QString env = qEnvironmentVariable("ARL_BENCH_TESTDATA");
    return (env.isEmpty() ? QStringLiteral(ARL_BENCH_TESTDATA) : env) + QLatin1Char('/') + relatif;
}

QTemporaryDir& racine() {
    static QTemporaryDir d;
    return d;
}

const QStringList kAppareils{"Canon_EOS_RP__MG_0633.JPG", "Nikon_D90_DSC_0010.JPG", "Olympus_C-5050_PB180005.JPG",
                             "Pentax_xist_DL_IMGP6675.JPG", "Apple_iPhone_13_Pro_IMG_8568.JPG",
                             "Nikon_D3100_DSC_0007.JPG", "Canon_EOS5D-MIII__K6A7944.JPG"};

// 5,000 JPEGs of 640 x 427 from a camera photo.
QString dossierPetitsJpeg() {
    const QString dossier = racine().filePath(QStringLiteral("petits"));
    if (QDir(dossier).exists()) return dossier;
    QDir().mkpath(dossier);
    QImage source(donnees(QStringLiteral("jpeg/Canon_EOS_RP__MG_0633.JPG")));
    source = source.scaled(640, 427, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray octets;
    {
        QFile tampon(dossier + QStringLiteral("/modele.jpg"));
        tampon.open(QIODevice::WriteOnly);
        source.save(&tampon, "JPG", 85);
    }
    QFile modele(dossier + QStringLiteral("/modele.jpg"));
    modele.open(QIODevice::ReadOnly);
    octets = modele.readAll();
    modele.remove();
    for (int i = 0; i < 5000; ++i) {
        QFile f(dossier + QStringLiteral("/IMG_%1.JPG").arg(i, 5, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        f.write(octets);
    }
    return dossier;
}

// 100,000 small files in 100 folders.
QString dossierCentMille() {
    const QString dossier = racine().filePath(QStringLiteral("centmille"));
    if (QDir(dossier).exists()) return dossier;
    for (int d = 0; d < 100; ++d) {
        const QString sous = dossier + QStringLiteral("/%1").arg(d, 3, 10, QChar('0'));
        QDir().mkpath(sous);
        for (int i = 0; i < 1000; ++i) {
            QFile f(sous + QStringLiteral("/DSC_%1.jpg").arg(i, 4, 10, QChar('0')));
            f.open(QIODevice::WriteOnly);
            f.write("x", 1);
        }
    }
    return dossier;
}

double msFind(const QString& dossier) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -type f | wc -l"),
                                   QStringLiteral("sh"), dossier});
    p.waitForFinished(120000);
    return t.nsecsElapsed() / 1e6;
}

// The lateness of a 10 ms timer on an idle interface thread for `ms`: the
// floor the machine's own load puts under the figure below. Both run the
// application's own event loop, which sleeps until an event comes
// (QCoreApplication::processEvents with a time limit never sleeps, so the
// thread would spin and give up its scheduling credit).
double retardAuRepos(int ms) {
    double retardMax = 0;
    QElapsedTimer horloge;
    QTimer pouls;
    pouls.setInterval(10);
    qint64 attendu = 10;
    QObject::connect(&pouls, &QTimer::timeout, [&] {
        const qint64 maintenant = horloge.elapsed();
        retardMax = std::max(retardMax, double(maintenant - attendu));
        attendu = maintenant + 10;
    });
    horloge.start();
    pouls.start();
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
    return retardMax;
}

// Lists and previews the 5,000 JPEGs; the interface thread's longest stall.
void BM_GrilleCinqMilleJpeg(benchmark::State& state) {
    const QString dossier = dossierPetitsJpeg();
    auto* app = static_cast<ApplicationTracee*>(qApp);
    const bool tracer = !qEnvironmentVariableIsEmpty("ARL_BANC_TRACE");
    double pireListe = 0, pireTout = 0, pireDebit = 1e30, pireRetard = 0, pireRepos = 0, pireEvenement = 0;
    for (auto _ : state) {
        ImportDialog d;
        d.show();
        auto* grille = d.findChild<QListWidget*>(QStringLiteral("importGrid"));
        double retardMax = 0;
        QElapsedTimer horloge, t;
        QTimer pouls;
        pouls.setInterval(10);
        qint64 attendu = 0;
        qint64 precedentNs = 0, pireDe = 0, pireA = 0;
        double msListe = -1;
        QObject::connect(&pouls, &QTimer::timeout, [&] {
            if (msListe < 0 && d.scansActifs() == 0 && grille->count() == 5000) msListe = t.nsecsElapsed() / 1e6;
            const qint64 maintenant = horloge.elapsed();
            if (double(maintenant - attendu) > retardMax) {
                pireDe = precedentNs;
                pireA = app->horloge.nsecsElapsed();
            }
            precedentNs = app->horloge.nsecsElapsed();
            retardMax = std::max(retardMax, double(maintenant - attendu));
            attendu = maintenant + 10;
        });
        QCoreApplication::processEvents();
        app->traces.clear();
        app->traces.reserve(1 << 20);
        app->horloge.start();
        app->actif = true;
        app->plusLong = 0;
        t.start();
        horloge.start();
        attendu = 10;
        pouls.start();
        d.setSourceFolder(dossier);
        int apercus = 0;
        QEventLoop boucle;
        // Counted as the dialog receives them, so that the bench itself
        // never walks the grid on the interface thread.
        const auto lien = QObject::connect(
            &d, &ImportDialog::previewReady, &d,
            [&](int, int, QImage, QString, bool) {
                if (++apercus == 5000) boucle.quit();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(120000, &boucle, &QEventLoop::quit);
        boucle.exec();
        QObject::disconnect(lien);
        const double msTout = t.nsecsElapsed() / 1e6;
        pouls.stop();
        app->actif = false;
        if (tracer || retardMax > 30) decrireRetard(*app, pireDe, pireA);
        state.SetIterationTime(msTout / 1000.0);
        // Each figure is the worst of the runs: the target holds in every one.
        pireListe = std::max(pireListe, msListe);
        pireTout = std::max(pireTout, msTout);
        pireDebit = std::min(pireDebit, apercus * 1000.0 / msTout);
        pireRetard = std::max(pireRetard, retardMax);
        const double auRepos = retardAuRepos(int(msTout));
        pireRepos = std::max(pireRepos, auRepos);
        pireEvenement = std::max(pireEvenement, app->plusLong);
        state.counters["ms_liste"] = pireListe;
        state.counters["ms_apercus"] = pireTout;
        state.counters["apercus_par_s"] = pireDebit;
        state.counters["retard_max_minuterie_10ms"] = pireRetard;
        state.counters["retard_max_au_repos_10ms"] = pireRepos;
        state.counters["evenement_max_ms"] = pireEvenement;
        std::fprintf(stderr, "passage : retard %.0f ms (au repos %.0f), événement %.1f ms, %.0f aperçus/s\n", retardMax,
                     auRepos, app->plusLong, apercus * 1000.0 / msTout);
        std::fprintf(stderr, "evenement le plus long : %s\n", qPrintable(app->pire));
    }
}
BENCHMARK(BM_GrilleCinqMilleJpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One preview of a camera JPEG, scaled on decode, on one thread.
void BM_ApercuJpegAppareil(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const QString chemin = donnees(QStringLiteral("jpeg/") + kAppareils[i++ % kAppareils.size()]);
        benchmark::DoNotOptimize(vantorel::lireApercu(chemin, 168).image.width());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApercuJpegAppareil)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan task alone over 100,000 files, warm, beside find.
void BM_ScanCentMilleFichiers(benchmark::State& state) {
    const QString dossier = dossierCentMille();
    ImportDialog d;
    msFind(dossier);  // warm the directory cache
    for (auto _ : state) {
        std::atomic<int> recus{0};
        std::atomic<qint64> premier{-1};
        QElapsedTimer t;
        const auto lien = QObject::connect(
            &d, &ImportDialog::entreesTrouvees, &d,
            [&](int, const QList<vantorel::EntreeSource>& e, bool) {
                if (premier.load() < 0) premier = t.nsecsElapsed();
                recus += int(e.size());
            },
            Qt::DirectConnection);
        vantorel::DemandeScan demande;
        demande.dialogue = &d;
        demande.annulation = std::make_shared<std::atomic<bool>>(false);
        demande.dossier = dossier;
        demande.recursif = true;
        demande.generation = -1;  // the dialog's slots drop it
        t.start();
        vantorel::executerScan(demande);
        const double ms = t.nsecsElapsed() / 1e6;
        QObject::disconnect(lien);
        state.SetIterationTime(ms / 1000.0);
        state.counters["premier_lot_ms"] = premier.load() / 1e6;
        state.counters["fichiers_par_s"] = recus.load() * 1000.0 / ms;
        state.counters["find_ms"] = msFind(dossier);
        state.counters["fichiers"] = recus.load();
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ScanCentMilleFichiers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    ApplicationTracee application(argc, argv);
    application.setOrganizationName(QStringLiteral("ArdeluneBanc"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_dialogue_import

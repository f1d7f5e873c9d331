// The import dialog's roads as the photographer waits on them: a folder of
// 5,000 small JPEGs listed and previewed (the longest stall of the interface
// thread, as the lateness of a 10 ms timer and as the longest event), the
// previews of camera JPEGs scaled on decode, and the scan of a 100,000-file
// folder (first batch, files a second) beside `find <dir> -type f | wc -l`.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <atomic>

#include "application_chronometree.h"
#include "ui/import/import_dialog.h"
#include "ui/import/import_dialog_p.h"

namespace {

using vantorel::ImportDialog;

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
// floor the machine's own load puts under the figure below.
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
    while (horloge.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return retardMax;
}

// Lists and previews the 5,000 JPEGs; the interface thread's longest stall.
void BM_GrilleCinqMilleJpeg(benchmark::State& state) {
    const QString dossier = dossierPetitsJpeg();
    auto* app = static_cast<arlbench::ApplicationChronometree*>(qApp);
    for (auto _ : state) {
        ImportDialog d;
        d.show();
        auto* grille = d.findChild<QListWidget*>(QStringLiteral("importGrid"));
        double retardMax = 0;
        QElapsedTimer horloge;
        QTimer pouls;
        pouls.setInterval(10);
        qint64 attendu = 0;
        QObject::connect(&pouls, &QTimer::timeout, [&] {
            const qint64 maintenant = horloge.elapsed();
            retardMax = std::max(retardMax, double(maintenant - attendu));
            attendu = maintenant + 10;
        });
        QCoreApplication::processEvents();
        app->plusLong = 0;
        QElapsedTimer t;
        t.start();
        horloge.start();
        attendu = 10;
        pouls.start();
        d.setSourceFolder(dossier);
        double msListe = -1;
        int apercus = 0;
        // Counted as the dialog receives them, so that the bench itself
        // never walks the grid on the interface thread.
        const auto lien = QObject::connect(&d, &ImportDialog::previewReady, &d,
                                           [&apercus](int, int, QImage, QString, bool) { ++apercus; },
                                           Qt::QueuedConnection);
        while (apercus < 5000 && t.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (msListe < 0 && d.scansActifs() == 0 && grille->count() == 5000) msListe = t.nsecsElapsed() / 1e6;
        }
        QObject::disconnect(lien);
        const double msTout = t.nsecsElapsed() / 1e6;
        pouls.stop();
        state.SetIterationTime(msTout / 1000.0);
        state.counters["ms_liste"] = msListe;
        state.counters["ms_apercus"] = msTout;
        state.counters["apercus_par_s"] = apercus * 1000.0 / msTout;
        state.counters["retard_max_minuterie_10ms"] = retardMax;
        state.counters["retard_max_au_repos_10ms"] = retardAuRepos(int(msTout));
        state.counters["evenement_max_ms"] = app->plusLong;
        std::fprintf(stderr, "evenement le plus long : %s\n", qPrintable(app->pire));
    }
}
BENCHMARK(BM_GrilleCinqMilleJpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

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
    arlbench::ApplicationChronometree application(argc, argv);
    application.setOrganizationName(QStringLiteral("ArdeluneBanc"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

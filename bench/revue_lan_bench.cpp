// The tethered review server on loopback as a phone reaches it: the health
// check under 16 connections at once (requests a second), the list of 1,000
// captures and a 640-pixel thumbnail (one request each); and the simulated
// camera's trigger to its file on disk through the capture engine; the import
// of a 25 MB RAW capture into a catalogue of 100,000 photos, beside `cp` then
// `sha256sum` of the same file.
#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QProcess>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

#include <memory>

#include "tether/capture_import.h"
#include "tether/review_server.h"
#include "tether/simulated_backend.h"
#include "tether/tether_engine.h"

namespace banc_revue_lan {

namespace {

using namespace vantorel::tether;

// QGuiApplication keeps a reference to the count and uses the argument array as long as it lives,
// so these are globals and not locals of application().
int gArgc = 1;
char gArg0[] = "arl_bench_tether";
char* gArgv[2] = {gArg0, nullptr};

// Creates the one application object at the first call; later calls return the same, and it is
// never destroyed. The platform has to be chosen before construction, and offscreen is set only
// when the environment names none, so the benchmarks run without a display.
QGuiApplication& application() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(gArgc, gArgv);
    }();
    return *app;
}

// Builds a server on the loopback address with captures numbered from 1 to `captures`, all with
// the same thumbnail, and waits up to 5 s for its start. With 0 captures the list stays empty, as
// the health check uses it.
std::unique_ptr<ReviewServer> serveur(int captures, const QByteArray& vignette) {
    application();
    ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    auto s = std::make_unique<ReviewServer>();
    for (int i = 1; i <= captures; ++i) s->addCapture(i, vignette, QStringLiteral("PDV_%1.jpg").arg(i), i % 3 == 0);
    // Attached before start(), so a signal sent during that call is recorded too; the loop below
    // then finds it and does not wait.
    QSignalSpy demarre(s.get(), &ReviewServer::started);
    s->start(0);
    const QDeadlineTimer limite(5000);
    while (demarre.isEmpty() && !limite.hasExpired()) demarre.wait(50);
    return s;
}

// Sends one request on a new connection and collects the answer until the server closes it, or
// until 5 s pass without data. The end of the answer is not parsed, so the closing is what ends a
// call promptly. An empty result means that no connection was made within 5 s.
QByteArray requete(quint16 port, const QByteArray& octets) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write(octets);
    QByteArray recu;
    while (s.waitForReadyRead(5000)) recu += s.readAll();
    return recu;
}

void BM_Sante16Connexions(benchmark::State& state) {
    auto s = serveur(0, {});
    const quint16 port = s->port();
    const QByteArray demande = "GET /health HTTP/1.1\r\n\r\n";
    for (auto _ : state) {
        // 16 connections at once, each reopened as soon as it is answered,
        // until 4,000 answers.
        const int total = 4000;
        // `lances` counts the connections begun and `faits` those closed again. They and the loop
        // are declared before the sockets, so they outlive the slots that refer to them.
        int faits = 0, lances = 0;
        QEventLoop boucle;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::function<void(QTcpSocket*)> lancer = [&](QTcpSocket* t) {
            ++lances;
            t->connectToHost(QHostAddress::LocalHost, port);
        };
        for (int i = 0; i < 16; ++i) {
            auto t = std::make_unique<QTcpSocket>();
            QTcpSocket* p = t.get();
            QObject::connect(p, &QTcpSocket::connected, p, [p, &demande] { p->write(demande); });
            QObject::connect(p, &QTcpSocket::readyRead, p, [p] { p->readAll(); });
            // The closing of a connection counts as its answer. The socket then connects again
            // through a zero timer, once this slot has returned, because it is still finishing its
            // disconnection here. The first 16 launches and the relaunches together bring the
            // count to 4,000.
            QObject::connect(p, &QTcpSocket::disconnected, p, [&, p] {
                if (++faits >= total) {
                    boucle.quit();
                    return;
                }
                if (lances < total) QTimer::singleShot(0, p, [&, p] { lancer(p); });
            });
            sockets.push_back(std::move(t));
        }
        QElapsedTimer montre;
        // The clock starts once the sockets are created and wired, so only the exchanges are
        // measured.
        montre.start();
        for (auto& t : sockets) lancer(t.get());
        // A connection that fails to open sends no `disconnected` and is not launched again, so
        // this limit of 60 s keeps the loop from waiting forever. The rate below uses the answers
        // counted so far.
        QTimer::singleShot(60000, &boucle, &QEventLoop::quit);
        boucle.exec();
        // 4,000 answers in 800 ms give 5,000 a second; the minimum of 1 ms avoids a division by
        // zero.
        state.counters["requetes_par_s"] = faits * 1000.0 / std::max<qint64>(1, montre.elapsed());
        state.SetIterationTime(montre.elapsed() / 1000.0);
    }
}
BENCHMARK(BM_Sante16Connexions)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_Liste1000Captures(benchmark::State& state) {
    auto s = serveur(1000, QByteArray(20000, 'x'));
    const QByteArray demande = "GET /list?t=" + s->sessionToken().toLatin1() + " HTTP/1.1\r\n\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(requete(s->port(), demande));
}
// Five repetitions of 50 requests each, of which only the aggregates, such as the mean and the
// median, are printed.
BENCHMARK(BM_Liste1000Captures)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_Vignette640(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("c.jpg"));
    SimulatedCameraBackend::writeTestJpeg(f, 1, 1200, 800, nullptr);
    // Made once outside the timing, so the loop measures the serving of the thumbnail and not its
    // making.
    const QByteArray jpeg = vantorel::vignetteCapture(f, nullptr, 640);
    auto s = serveur(1000, jpeg);
    // Number 500 lies within the 1 to 1,000 that serveur() adds, and the session token goes with
    // the request.
    const QByteArray demande = "GET /thumb/500.jpg?t=" + s->sessionToken().toLatin1() + " HTTP/1.1\r\n\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(requete(s->port(), demande));
    state.counters["octets"] = jpeg.size();
}
BENCHMARK(BM_Vignette640)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_DeclenchementSimuleAuFichier(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    TetherEngine engine(std::make_unique<SimulatedCameraBackend>(1200, 800));
    engine.setDownloadDir(dir.path());
    // Both spies are in place before the engine starts, so no early signal is missed. The folder
    // is declared before the engine and so outlives it.
    QSignalSpy connecte(&engine, &TetherEngine::connected);
    QSignalSpy recus(&engine, &TetherEngine::fileReceived);
    engine.start();
    QDeadlineTimer limite(5000);
    while (connecte.isEmpty() && !limite.hasExpired()) connecte.wait(20);
    for (auto _ : state) {
        // The spy accumulates over the iterations, so the wait is for the count to move past its
        // value before this trigger, for 5 s at most.
        const int avant = static_cast<int>(recus.count());
        QElapsedTimer montre;
        montre.start();
        engine.requestTrigger();
        QDeadlineTimer fin(5000);
        while (recus.count() == avant && !fin.hasExpired()) recus.wait(5);
        state.SetIterationTime(montre.nsecsElapsed() / 1e9);
    }
    engine.stop();
}
BENCHMARK(BM_DeclenchementSimuleAuFichier)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The test DNG padded to 25 MB (its data is reached by offsets, so trailing
// bytes keep it a RAW file), made unique by its last bytes.
QString rawUnique(const QString& dossier, int n) {
    QFile src(QStringLiteral(ARL_BENCH_TESTDATA "/raw/colorchart.dng"));
    if (!src.open(QIODevice::ReadOnly)) return {};
    QByteArray octets = src.readAll();
    // Zeros fill the file up to its last 16 bytes, which take the number: for n = 7 they are
    // 0000000000000007 and the name is capture_0007.dng. The total is exactly 26,214,400 bytes,
    // which supposes a source of at most 26,214,384.
    octets.append(QByteArray(25 * 1024 * 1024 - octets.size() - 16, '\0'));
    octets.append(QByteArray::number(n).rightJustified(16, '0'));
    const QString chemin = dossier + QStringLiteral("/capture_%1.dng").arg(n, 4, 10, QLatin1Char('0'));
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size()) return {};
    return chemin;
}

void BM_ImportCapture25MoSur100000(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    const std::string cat = dir.filePath(QStringLiteral("c.vtcat")).toStdString();
    std::string erreur;
    vantorel::testsupport::SyntheticLibrary forme;
    if (!vantorel::testsupport::generateCatalog(cat, forme, &erreur)) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(cat, &erreur);
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    const QString recu = dir.filePath(QStringLiteral("Capture"));
    int n = 0;
    double pair = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new number each time gives a file with contents not yet imported, so no iteration
        // meets the capture of an earlier one.
        const QString staged = rawUnique(dir.filePath(QStringLiteral("in")), ++n);
        // The peer on the same file: cp, then sha256sum of the copy.
        QElapsedTimer m;
        m.start();
        QProcess::execute(QStringLiteral("cp"), {staged, dir.filePath(QStringLiteral("pair.dng"))});
        QProcess somme;
        somme.start(QStringLiteral("sha256sum"), {dir.filePath(QStringLiteral("pair.dng"))});
        somme.waitForFinished(-1);
        // The peer's time is added up in milliseconds while the benchmark's own clock is paused,
        // so it does not enter the import's time.
        pair += m.nsecsElapsed() / 1e6;
        // Removed so that the next cp creates its target anew.
        QFile::remove(dir.filePath(QStringLiteral("pair.dng")));
        state.ResumeTiming();
        const auto r = vantorel::importerCapture(c, staged, recu, QStringLiteral("PDV_{seq}"), QString());
        if (!r.error.isEmpty()) state.SkipWithError(r.error.toUtf8().constData());
    }
    // The average per file: 60, 66 and 54 ms over three iterations give 60.
    state.counters["cp_sha256sum_ms"] = pair / std::max(1, n);
}
BENCHMARK(BM_ImportCapture25MoSur100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_revue_lan

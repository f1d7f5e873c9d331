// The local control server: sequential round trips on one connection to a
// server whose handler answers at once (its token check, settings read and
// journal append included), beside socat echoing lines on a Unix socket in
// the same run; eight clients at once; the merge of a full settings text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "automation/control_protocol.h"
#include "automation/control_server.h"
#include "automation/develop_vocabulary.h"
#include "engine/model/develop_json.h"

// Declared at global scope because inside the namespace it would name another variable than the C
// library's, which posix_spawn needs here to pass the environment on.
extern char** environ;

namespace banc_controle {

namespace {

using namespace vantorel::controle;

// Tries 500 times, 10 ms apart, so a peer has about five seconds to start listening; then returns
// -1. The caller owns the descriptor. The path must leave room for a final zero in sun_path, 108
// bytes on Linux.
int connecter(const QByteArray& chemin) {
    for (int essai = 0; essai < 500; ++essai) {
        // Each try takes a new socket, since the state of one whose connect failed is unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, chemin.constData(), size_t(chemin.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the peer is starting
    }
    return -1;
}

// One line out, one line back.
bool allerRetour(int fd, const QByteArray& ligne, QByteArray& tampon) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. A partial send counts as a failure.
    if (::send(fd, ligne.constData(), size_t(ligne.size()), MSG_NOSIGNAL) != ligne.size()) return false;
    tampon.clear();
    char bloc[4096];
    // A stream may deliver the reply in pieces, so reading goes on until the newline. This holds
    // as long as one request is answered by one line. There is no timeout; a closed connection (0)
    // ends the wait.
    while (!tampon.endsWith('\n')) {
        const ssize_t n = ::recv(fd, bloc, sizeof bloc, 0);
        if (n <= 0) return false;
        tampon.append(bloc, n);
    }
    return true;
}

// The server on a thread of its own with its event loop.
class ServeurEnFond {
public:
    // The server is created inside the worker thread, so its Qt objects belong to that thread's
    // event loop. The blocking call returns only after demarrer(), so pret_ is settled before
    // pret() can be read.
    ServeurEnFond() {
        contexte_.moveToThread(&fil_);
        fil_.start();
        QMetaObject::invokeMethod(
            &contexte_,
            [this] {
                // Answers at once with the request's own arguments, which leaves the server's
                // overhead as the time measured.
                serveur_ = new ServeurControle(
                    [](const Requete& r, ServeurControle::Reponse rep) { rep(true, r.arguments); });
                pret_ = serveur_->demarrer();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted on its own thread while the event loop still runs. After quit()
    // nothing would execute the queued call, and the blocking wait would never end.
    ~ServeurEnFond() {
        QMetaObject::invokeMethod(&contexte_, [this] { delete serveur_; }, Qt::BlockingQueuedConnection);
        fil_.quit();
        fil_.wait();
    }
    bool pret() const { return pret_; }

private:
    struct Contexte : QObject {
    } contexte_;
    QThread fil_;
    ServeurControle* serveur_ = nullptr;
    bool pret_ = false;
};

// The final newline ends the message, and the compact form keeps any other newline out of it.
QByteArray requete(int id) {
    return QJsonDocument(QJsonObject{{"id", id},
                                     {"commande", "get_settings"},
                                     {"jeton", jetonLocal()},
                                     {"client", "banc"},
                                     {"arguments", QJsonObject{{"photo", 42}}}})
               .toJson(QJsonDocument::Compact) +
           "\n";
}

// Sorts the caller's samples in place, then picks by rank: of 1,000 samples, p50 is index 500 and
// p99 index 990. Without samples no counter is set.
void rapporter(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["req_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ControleAllerRetour(benchmark::State& state) {
    ServeurEnFond serveur;
    if (!serveur.pret()) {
        state.SkipWithError("server not started");
        return;
    }
    // A failed connection needs no test of its own: sending on -1 fails and the loop reports it.
    const int fd = connecter(QFile::encodeName(cheminSocket()));
    const QByteArray ligne = requete(1);
    QByteArray tampon;
    std::vector<double> us;
    // Room for 65,536 samples, so that the vector does not grow between round trips until then.
    us.reserve(1 << 16);
    for (auto _ : state) {
        // Each trip is timed separately because percentiles need the single values, not the mean
        // of the loop.
        const auto t0 = std::chrono::steady_clock::now();
        if (!allerRetour(fd, ligne, tampon)) {
            state.SkipWithError("no reply");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ::close(fd);
    rapporter(state, us);
}

// The peer: socat echoing each connection's lines through cat.
void BM_SocatAllerRetour(benchmark::State& state) {
    if (::access("/usr/bin/socat", X_OK) != 0) {
        state.SkipWithError("socat absent (Debian package socat)");
        return;
    }
    QTemporaryDir dossier(QStringLiteral("/tmp/arlsocat-XXXXXX"));
    const QByteArray chemin = QFile::encodeName(dossier.path() + "/echo.sock");
    // With fork, socat serves each connection in a child process and keeps listening.
    const QByteArray ecoute = "UNIX-LISTEN:" + chemin + ",fork";
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(ecoute.constData()),
                    const_cast<char*>("EXEC:/bin/cat"), nullptr};
    pid_t socat = 0;
    if (::posix_spawn(&socat, "/usr/bin/socat", nullptr, nullptr, argv, environ) != 0) {
        state.SkipWithError("socat not started");
        return;
    }
    // The spawn returns before socat has created its socket; the retries in connecter bridge that
    // gap.
    const int fd = connecter(chemin);
    // The same line as for the control server, so both carry the same number of bytes.
    const QByteArray ligne = requete(1);
    QByteArray tampon;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (fd < 0 || !allerRetour(fd, ligne, tampon)) {
            state.SkipWithError("no echo");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // The connection is closed first, then socat is terminated and waited for, so that no zombie
    // process remains. The folder goes last, when dossier leaves scope.
    if (fd >= 0) ::close(fd);
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    rapporter(state, us);
}

// One iteration is 8 * 1,000 = 8,000 round trips, with the start of the threads and their
// connections included in the time.
void BM_ControleHuitClients(benchmark::State& state) {
    ServeurEnFond serveur;
    if (!serveur.pret()) {
        state.SkipWithError("server not started");
        return;
    }
    const QByteArray chemin = QFile::encodeName(cheminSocket());
    const QByteArray ligne = requete(2);
    int perdues = 0;
    for (auto _ : state) {
        std::vector<std::thread> clients;
        // All eight threads add to this counter, hence the atomic.
        std::atomic<int> manquees{0};
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&] {
                // A client that cannot connect still runs its loop, and so counts 1,000 losses.
                const int fd = connecter(chemin);
                QByteArray tampon;
                for (int i = 0; i < 1000; ++i)
                    if (fd < 0 || !allerRetour(fd, ligne, tampon) || !tampon.contains("\"ok\":true")) ++manquees;
                if (fd >= 0) ::close(fd);
            });
        // The threads hold references to manquees, which must outlive them and is read only after
        // the last join.
        for (auto& t : clients) t.join();
        perdues += manquees;
    }
    state.counters["perdues"] = perdues;
}

void BM_FusionnerReglages(benchmark::State& state) {
    vantorel::engine::DevelopParams p;
    p.exposure = 0.3;
    p.contrast = 12;
    p.temperature = -8;
    p.texture = 10;
    p.bwEnabled = true;
    const std::string actuels = vantorel::engine::toJson(p);
    QJsonObject partiel;
    // Done once before the loop, so that only the merge is timed.
    if (!platsVersPartiel(QJsonObject{{"exposure", 0.5}, {"grain", 20}, {"clarity", 15}}, actuels, false, &partiel)) {
        state.SkipWithError("flat values refused");
        return;
    }
    vantorel::engine::DevelopParams sortie;
    for (auto _ : state) benchmark::DoNotOptimize(fusionnerReglages(actuels, partiel, &sortie));
    state.counters["octets"] = double(actuels.size());
}

// The calling thread mostly waits for its peer, so processor time would hide the cost; real time
// shows it.
BENCHMARK(BM_ControleAllerRetour)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SocatAllerRetour)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ControleHuitClients)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FusionnerReglages)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    QTemporaryDir support(QStringLiteral("/tmp/arlbench-XXXXXX"));
    // Set before any server starts, so that the benchmark uses a folder of its own under /tmp.
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(support.path() + "/support"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // Qt sees only the program name; the benchmark options stay in argc and argv for
    // benchmark::Initialize.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QCoreApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("controle");
    // Comes after the settings format, path and application names, so that a default QSettings
    // already leads to the temporary store.
    poserPilotageAutorise(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_controle

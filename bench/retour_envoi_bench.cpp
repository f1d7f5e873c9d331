// The render-feedback upload: the SHA-256 of a 200 MB file in 4 MiB blocks
// (beside sha256sum on the same file), and the upload of 100 MB in 1 MiB
// chunks to the loopback test server (beside curl -F sending the same 100
// chunks to it in one process), with the resident memory the upload adds.
// Run under taskset -c 0,1; the server is tests/support/serveur_retour.py
// of the source folder holding the build folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "retour/envoi_etapes.h"

namespace banc_retour_envoi {

namespace {

// The folder is made at the first call and shared by the benchmarks of this program, so a file
// written for one is still there for the next. It is removed when the static object is destroyed
// at exit.
QTemporaryDir& dossier() {
    static QTemporaryDir d;
    return d;
}

// Returns the path of a file of `taille` bytes, writing it only when the file on disk has another
// size; a missing file counts as size 0. Contents are not compared, so callers passing the same
// name and size share one file: the two hash benchmarks use empreinte.bin, the two uploads
// envoi.bin.
QString fichierDe(qint64 taille, const char* nom) {
    const QString chemin = dossier().filePath(QString::fromLatin1(nom));
    if (QFileInfo(chemin).size() == taille) return chemin;
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    QByteArray bloc(1 << 20, '\0');
    for (qint64 i = 0; i < taille; i += bloc.size()) {
        for (int j = 0; j < bloc.size(); j += 4096) bloc[j] = char((i / 4096 + j) & 0xff);
        // The last write is cut to what remains: 200,000,000 bytes make 190 blocks of 1,048,576
        // and a last one of 770,560, while 100 MiB is exactly 100 blocks.
        f.write(bloc.constData(), std::min<qint64>(bloc.size(), taille - i));
    }
    return chemin;
}

// The second figure of statm is the resident set, counted in pages: 5,000 pages of 4,096 bytes
// come back as 20,480,000.
qint64 residentOctets() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

QString scriptServeur() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../tests/support/serveur_retour.py"));
}

// Runs the test server for the life of the object: the constructor returns once the first output
// line is there or the process has ended, and the destructor kills the process and waits for it.
// The folder is declared before the process, so it is removed last.
struct Serveur {
    QTemporaryDir d;
    QProcess p;
    int port = 0;
    Serveur() {
        QFile s(d.filePath(QStringLiteral("s.json")));
        s.open(QIODevice::WriteOnly);
        s.write("{\"taille_morceau\": 1048576}");
        // Closing flushes the settings to disk before the script is started with their path.
        s.close();
        p.start(QStringLiteral("/usr/bin/python3"), {scriptServeur(), s.fileName(), QStringLiteral("/dev/null")});
        p.waitForStarted();
        while (!p.canReadLine() && p.state() == QProcess::Running) p.waitForReadyRead(10000);
        // The port is read from the first line the script prints; toInt gives 0 when that line
        // holds no number.
        port = p.readLine().trimmed().toInt();
    }
    ~Serveur() {
        p.kill();
        p.waitForFinished();
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

void BM_EmpreinteFichier(benchmark::State& state) {
    const QString chemin = fichierDe(200 * 1000 * 1000, "empreinte.bin");
    const std::atomic<bool> jamais{false};
    for (auto _ : state) {
        // Opened again in each iteration so that the hash starts at the first byte; the opening is
        // part of the measured time.
        QFile f(chemin);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(vantorel::retour::empreinteFichier(f, jamais, nullptr));
    }
    state.SetBytesProcessed(state.iterations() * 200 * 1000 * 1000);
}
BENCHMARK(BM_EmpreinteFichier)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sumPair(benchmark::State& state) {
    const QString chemin = fichierDe(200 * 1000 * 1000, "empreinte.bin");
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sha256sum"), {chemin});
        // -1 lifts the 30 s limit that waitForFinished has by default.
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAll());
    }
    state.SetBytesProcessed(state.iterations() * 200 * 1000 * 1000);
}
// The hashing runs in a child process, whose work does not show in this thread's CPU time, so the
// wall clock is what counts.
BENCHMARK(BM_Sha256sumPair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Envoi100Mo(benchmark::State& state) {
    const qint64 taille = qint64(100) << 20;
    const QString chemin = fichierDe(taille, "envoi.bin");
    Serveur serveur;
    qint64 croissance = 0;
    for (auto _ : state) {
        // Each upload gets a new session with its own two flags, both false, so nothing set during
        // one iteration carries over to the next.
        vantorel::retour::Session session{vantorel::retour::adresseRequete(serveur.adresse()),
                                          std::make_shared<std::atomic<bool>>(false),
                                          std::make_shared<std::atomic<bool>>(false)};
        vantorel::retour::Avancement avancement;
        vantorel::EnvoiArdelune e;
        e.cheminFichier = chemin;
        e.consentement = true;
        const qint64 avant = residentOctets();
        const auto r = vantorel::retour::executerEtapes(e, {}, {}, session, *session.drapeauAnnulation, {}, avancement);
        // Keeps the largest growth of the iterations, read right before and right after the call.
        // It starts at 0, so an upload after which the process is smaller does not lower it.
        croissance = std::max(croissance, residentOctets() - avant);
        if (r.code != 0) state.SkipWithError(r.message.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * taille);
    state.counters["croissance_Mo"] = double(croissance) / 1048576.0;
}
BENCHMARK(BM_Envoi100Mo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same 100 chunks sent by curl -F in one process (keep-alive), after an
// open request.
void BM_CurlPair(benchmark::State& state) {
    const qint64 taille = qint64(100) << 20;
    const QString chemin = fichierDe(taille, "envoi.bin");
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    QStringList morceaux, empreintes;
    // The chunks and their SHA-256 are prepared once, before the timed loop, so curl is not
    // charged for cutting or hashing. Chunk i is m<i>.bin, and its hash sits at the same index in
    // `empreintes`.
    for (int i = 0; i < 100; ++i) {
        const QByteArray m = f.read(1 << 20);
        const QString c = dossier().filePath(QStringLiteral("m%1.bin").arg(i));
        QFile s(c);
        s.open(QIODevice::WriteOnly);
        s.write(m);
        morceaux << c;
        empreintes << QString::fromLatin1(QCryptographicHash::hash(m, QCryptographicHash::Sha256).toHex());
    }
    Serveur serveur;
    const QString url = serveur.adresse() + QStringLiteral("/retour.php");
    for (auto _ : state) {
        // Opening the request and building the arguments stay outside the timing; what is timed is
        // the one curl process that sends the chunks.
        state.PauseTiming();
        QProcess ouvrir;
        ouvrir.start(QStringLiteral("curl"), {QStringLiteral("-s"), url, QStringLiteral("-F"), QStringLiteral("etape=ouvrir"),
                                               QStringLiteral("-F"), QStringLiteral("nom_fichier=envoi.bin"), QStringLiteral("-F"),
                                               QStringLiteral("taille=%1").arg(taille), QStringLiteral("-F"),
                                               QStringLiteral("empreinte=0")});
        ouvrir.waitForFinished(-1);
        const QByteArray reponse = ouvrir.readAll();
        // The searched text is 10 characters long, so `debut` is the first character of the token,
        // of which 32 are taken. Each iteration opens its own request and sends its chunks under
        // that token.
        const qsizetype debut = reponse.indexOf("\"jeton\": \"") + 10;
        const QString jeton = QString::fromLatin1(reponse.mid(debut, 32));
        QStringList args;
        for (int i = 0; i < 100; ++i) {
            // --next starts a new request in the same process and the options before it do not
            // carry over, so the output, the address and the fields are given again for each
            // chunk. None stands before the first.
            if (i > 0) args << QStringLiteral("--next");
            args << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
            // The @ before the path makes curl send the contents of the chunk file and not its
            // name.
            for (const QString& champ : {QStringLiteral("etape=morceau"), QStringLiteral("jeton=") + jeton,
                                         QStringLiteral("index=%1").arg(i), QStringLiteral("empreinte_morceau=") + empreintes[i],
                                         QStringLiteral("donnees=@") + morceaux[i]})
                args << QStringLiteral("-F") << champ;
        }
        state.ResumeTiming();
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        curl.waitForFinished(-1);
    }
    state.SetBytesProcessed(state.iterations() * taille);
}
BENCHMARK(BM_CurlPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks run, because scriptServeur takes the program's folder from the
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_retour_envoi

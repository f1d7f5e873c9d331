// One plug-in call after another: a minimal shell plug-in that answers and
// ends on bye, unconfined and under bubblewrap, beside `sh -c` running the
// same script from a here-document with its answers piped in (fork, exec and
// the pipes: the floor of one call).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/processus_confine.h"
#include "plugin/host.h"

namespace banc_extensions {

namespace {

using namespace vantorel::plugin;

// Serves exactly one call: hello goes out unasked, then each read takes one line from the host
// before the next fixed reply. The ids are literals, so pong 1 and response 2 fit only a fresh
// process whose ping is numbered 1 and whose request is numbered 2. The last read holds the shell
// until bye or end of input.
const QByteArray kScript =
    "printf '%s\\n' '{\"type\":\"hello\",\"manifest\":{\"nom\":\"b\",\"version\":\"1\",\"entree\":\"run.sh\","
    "\"apiVersion\":1,\"permissions\":[],\"pointsExtension\":[\"export-post\"]}}'\n"
    "read -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\n"
    "read -r l\nprintf '%s\\n' '{\"type\":\"response\",\"id\":2,\"ok\":true}'\nread -r l\n";

QTemporaryDir& dossier() {
    static QTemporaryDir d;
    return d;
}

// Works once per process, since both plug-in benchmarks and their repetitions come through here.
// The folder name banc is what the calls use as identifier, while nom in the manifest is b.
void preparer() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    const QString p = dossier().path() + "/banc";
    QDir().mkpath(p);
    QFile m(p + "/plugin.json");
    m.open(QIODevice::WriteOnly);
    m.write(R"({"nom":"b","version":"1","entree":"run.sh","apiVersion":1,"permissions":[],"pointsExtension":["export-post"]})");
    m.close();
    QFile s(p + "/run.sh");
    s.open(QIODevice::WriteOnly);
    s.write("#!/bin/sh\n" + kScript);
    // A newly created file has no execute bit. The file itself is flushed and closed when s goes
    // out of scope, before appels builds its Host.
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ARL_PLUGINS_DIR", dossier().path().toUtf8());
}

void appels(benchmark::State& state, bool confine) {
    preparer();
    const QByteArray chemin = qgetenv("PATH");
    // No bwrap on an empty PATH: the script needs only the shell's built-ins.
    if (!confine) qputenv("PATH", dossier().path().toUtf8());
    // Only the confined case can leave here, and it has not touched PATH, so there is nothing to
    // restore.
    if (confine && !vantorel::plateforme::confinementPossible().disponible) {
        state.SkipWithError("bwrap ne confine pas ici");
        return;
    }
    Host h;
    h.discover();
    h.setEnabled("banc", true);
    for (auto _ : state)
        if (!h.call("banc", "export-post", {{"fichier", "/tmp/x.jpg"}}).ok) state.SkipWithError("échec");
    qputenv("PATH", chemin);
}

void BM_AppelNonConfine(benchmark::State& state) { appels(state, false); }
void BM_AppelBubblewrap(benchmark::State& state) { appels(state, true); }

void BM_ShHereDocument(benchmark::State& state) {
    const QString script = "cat > /dev/null <<'FIN'\n{\"type\":\"ping\"}\nFIN\n" + QString::fromUtf8(kScript);
    for (auto _ : state) {
        QProcess p;
        p.start("/bin/sh", {"-c", script});
        p.waitForStarted();
        // One line for each read of the script. cat takes its input from the here-document and so
        // leaves these lines in the pipe.
        p.write("{\"type\":\"ping\",\"id\":1}\n{\"type\":\"request\",\"id\":2}\n{\"type\":\"bye\"}\n");
        p.closeWriteChannel();
        p.waitForFinished();
        benchmark::DoNotOptimize(p.readAll());
    }
}

// Real time is needed because the work happens in child processes, whose CPU time the benchmark
// thread's own clock does not count.
BENCHMARK(BM_AppelNonConfine)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_AppelBubblewrap)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ShHereDocument)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // Qt gets its own argument list, so the benchmark options in argv reach Initialize untouched.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QCoreApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("extensions");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_extensions

/*
 * Builds the bubblewrap command line for a confined program and finds out whether bubblewrap works
 * here. confinementPossible looks bwrap up on PATH, runs /bin/true once with arguments from
 * argumentsConfinement, and keeps the outcome per path. Separately, placerDansUnGroupe gives a
 * child the process group that signalerGroupe can later signal.
 */
#include "platform/processus_confine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <map>
#include <mutex>
#include <sys/types.h>
#include <unistd.h>

namespace vantorel::plateforme {

// The modifier runs in the child between fork and exec, so it must keep to async-signal-safe
// calls. The new group's number is the child's own pid.
void placerDansUnGroupe(QProcess& processus) {
    processus.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void signalerGroupe(qint64 groupe, int signal) {
    // kill with 0 would signal the caller's own group, and a negative group would turn into a
    // single pid.
    if (groupe > 0) ::kill(-pid_t(groupe), signal);
}

namespace {

ConfinementPossible essayerConfinement(const QString& programme) {
    ConfinementPossible c;
    c.programme = programme;
    QProcess essai;
    essai.setProcessChannelMode(QProcess::MergedChannels);
    OptionsConfinement o;
    // The root folder is skipped by the writable bind in argumentsConfinement, so the trial leaves
    // / read-only.
    o.dossierPlugin = QDir::rootPath();
    QStringList args = argumentsConfinement(o);
    args << QStringLiteral("/bin/true");
    essai.start(c.programme, args);
    if (!essai.waitForStarted(5000)) {
        c.raison = essai.errorString();
        return c;
    }
    if (!essai.waitForFinished(5000)) {
        essai.kill();
        essai.waitForFinished(1000);
        c.raison = QStringLiteral("bwrap ne répond pas");
        return c;
    }
    if (essai.exitStatus() != QProcess::NormalExit || essai.exitCode() != 0) {
        c.raison = QString::fromLocal8Bit(essai.readAll()).trimmed();
        if (c.raison.isEmpty()) c.raison = QStringLiteral("bwrap a échoué (code %1)").arg(essai.exitCode());
        return c;
    }
    c.disponible = true;
    return c;
}

}  // namespace

ConfinementPossible confinementPossible() {
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    if (programme.isEmpty()) return {false, QStringLiteral("bwrap introuvable"), {}};
    // One trial per bwrap found.
    static std::mutex verrou;
    static std::map<QString, ConfinementPossible> essais;
    // Held during the trial, so simultaneous callers wait for one result instead of launching
    // their own.
    std::lock_guard<std::mutex> l(verrou);
    auto it = essais.find(programme);
    if (it == essais.end()) it = essais.emplace(programme, essayerConfinement(programme)).first;
    return it->second;
}

QStringList argumentsConfinement(const OptionsConfinement& options) {
    QStringList a = {QStringLiteral("--die-with-parent"), QStringLiteral("--new-session"), QStringLiteral("--unshare-pid"),
                     QStringLiteral("--ro-bind"),
                     QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("--dev"), QStringLiteral("/dev"),
                     QStringLiteral("--proc"), QStringLiteral("/proc"), QStringLiteral("--tmpfs"), QStringLiteral("/tmp")};
    const auto existe = [](const QString& d) { return !d.isEmpty() && QFileInfo(d).isDir(); };
    // bwrap applies mounts in order, so the empty folders come before the binds: with /srv/a
    // hidden and /srv/a/b writable, b reappears inside the empty /srv/a.
    for (const QString& d : options.dossiersCaches)
        if (existe(d)) a << QStringLiteral("--tmpfs") << QDir::cleanPath(d);
    if (existe(options.dossierPlugin) && QDir::cleanPath(options.dossierPlugin) != QDir::rootPath())
        a << QStringLiteral("--bind") << QDir::cleanPath(options.dossierPlugin) << QDir::cleanPath(options.dossierPlugin);
    for (const QString& d : options.dossiersEcriture)
        if (existe(d)) a << QStringLiteral("--bind") << QDir::cleanPath(d) << QDir::cleanPath(d);
    if (!options.reseau) a << QStringLiteral("--unshare-net");
    return a;
}

}  // namespace vantorel::plateforme

// One session with a plug-in's program: hello, ping and pong, the request
// and its response, bye; JSON objects one per line over the child's
// standard input and output, its standard error gathered into the log.
#include "plugin/host.h"

#include "automation/control_protocol.h"
#include "platform/processus_confine.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>

namespace vantorel::plugin {

namespace {

// Waits are cut into slices this long, so that a child pouring out bytes
// grows the unread buffers by little more than one slice's worth before the
// bound is checked.
constexpr int kTrancheMs = 5;

// The started process gets at most these seven variables. One that the parent lacks stays absent
// instead of being set empty, so a program's own defaults for it still apply.
QProcessEnvironment environnementReduit() {
    const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment e;
    for (const char* nom : {"PATH", "HOME", "LANG", "LC_ALL", "LC_CTYPE", "TMPDIR", "USER"}) {
        const QString n = QString::fromLatin1(nom);
        if (systeme.contains(n)) e.insert(n, systeme.value(n));
    }
    return e;
}

// A string or a fractional number gives 0, as with "1" or 1.5; no message is sent with that id, so
// such a reply matches nothing.
int entierDe(const QJsonValue& v) { return v.isDouble() ? v.toInt() : 0; }

// The folders a plug-in granted "ecriture-fichiers" may write: those of the
// files its request names.
QStringList dossiersDesFichiers(const QJsonObject& params) {
    // "/a/b/c.jpg" gives "/a/b". A "fichier" that is missing, empty or not a string gives an empty
    // list, as do the empty parameters of probe().
    QStringList d;
    const QJsonValue f = params.value(QLatin1String("fichier"));
    if (f.isString() && !f.toString().isEmpty()) d.append(QFileInfo(f.toString()).absolutePath());
    return d;
}

}  // namespace

// Goes through the refusals from the cheapest to the most specific, then runs the session. Of the
// refusals here, an invalid manifest alone marks the plug-in as failed; the others leave its state
// as it was.
CallResult Host::call(const QString& id, const QString& method, const QJsonObject& params) {
    CallResult r;
    PluginInfo info;
    {
        // Held just long enough to copy the record. The session can last seconds and works on that
        // copy, so a change to `plugins_` meanwhile does not disturb it.
        std::lock_guard<std::recursive_mutex> l(verrou_);
        const auto it = plugins_.constFind(id);
        if (it == plugins_.constEnd()) {
            r.error = QStringLiteral("plugin inconnu : %1").arg(id);
            return r;
        }
        info = *it;
    }
    if (!info.manifest.valid) {
        r.error = QStringLiteral("manifeste invalide : %1").arg(info.manifest.error);
        setFailed(id, r.error);
        return r;
    }
    if (!info.enabled) {
        r.error = QStringLiteral("plugin désactivé");
        return r;
    }
    if (!info.manifest.extensionPoints.contains(method)) {
        r.error = QStringLiteral("point d'extension « %1 » non déclaré par le plugin").arg(method);
        return r;
    }
    // Each declared permission must be granted, whatever the method uses: a plug-in declaring
    // "reseau" and "lecture-photos" with "reseau" alone granted is refused here.
    for (Permission p : info.manifest.permissions) {
        if (!info.granted.contains(toString(p))) {
            r.error = QStringLiteral("permission « %1 » non accordée").arg(toString(p));
            qCInfo(lcPlugins).noquote() << "refus" << id << method << ":" << r.error;
            return r;
        }
    }
    runSession(info, method, params, true, r);
    return r;
}

// Runs hello, ping and bye without a request. Neither `enabled` nor the grants are looked at, so a
// plug-in can be probed before it is switched on. `log` is filled once a session has run, even a
// failed one; `error` is written on failure only.
bool Host::probe(const QString& id, QString* error, QStringList* log) {
    const std::optional<PluginInfo> info = find(id);
    if (!info) {
        if (error != nullptr) *error = QStringLiteral("plugin inconnu : %1").arg(id);
        return false;
    }
    if (!info->manifest.valid) {
        if (error != nullptr) *error = QStringLiteral("manifeste invalide : %1").arg(info->manifest.error);
        return false;
    }
    CallResult r;
    runSession(*info, QString(), QJsonObject(), false, r);
    if (log != nullptr) *log = r.log;
    if (!r.ok && error != nullptr) *error = r.error;
    return r.ok;
}

void Host::runSession(const PluginInfo& info, const QString& method, const QJsonObject& params, bool withRequest,
                      CallResult& result) {
    // One deadline for start, hello, pong and response together: with 10000 ms, a hello that takes
    // 4 s leaves 6 s for the rest. The waits of the ending and of stopProcess() come on top.
    const QDeadlineTimer echeance(timeoutMs_, Qt::CoarseTimer);
    QProcess p;
    p.setProgram(info.executable);
    p.setWorkingDirectory(info.dir);
    p.setProcessEnvironment(environnementReduit());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // readMessage() counts and reads lines on the current channel, so standard output must be
    // current whenever it runs; drainStderr() switches away and back.
    p.setReadChannel(QProcess::StandardOutput);
    plateforme::placerDansUnGroupe(p);

    // Confined where bubblewrap works here: the control folder (its token)
    // always hidden, the network and writes outside the plug-in's folder
    // only when granted.
    const plateforme::ConfinementPossible confinement = plateforme::confinementPossible();
    if (confinement.disponible) {
        plateforme::OptionsConfinement o;
        o.dossierPlugin = info.dir;
        o.dossiersCaches = {controle::dossierSupport()};
        o.reseau = info.granted.contains(toString(Permission::Network));
        if (info.granted.contains(toString(Permission::WriteFiles))) o.dossiersEcriture = dossiersDesFichiers(params);
        QStringList args = plateforme::argumentsConfinement(o);
        // The plug-in's program follows the confinement options as the command that the confining
        // program starts.
        args << info.executable;
        p.setProgram(confinement.programme);
        p.setArguments(args);
    } else {
        result.log.append(QStringLiteral("[confinement] indisponible : %1").arg(confinement.raison));
    }

    // Bytes of standard error still accepted, for the whole session and not per read; -1 once it
    // has been exceeded.
    qint64 resteStderr = kJournalStderrMax;
    // Common ending of a session that breaks off. The process is stopped before the last drain, so
    // that what it writes while ending still reaches the log. The message is built by the caller
    // beforehand, so an exit code in it is the one from before the stop.
    const auto echouer = [&](const QString& message) {
        result.ok = false;
        result.error = message;
        stopProcess(p);
        drainStderr(p, result, resteStderr);
        recordLog(info.id, result.log);
        setFailed(info.id, result.error);
    };

    p.start(QIODevice::ReadWrite);
    // At least 1 ms: a negative time would make Qt wait without limit.
    if (!p.waitForStarted(int(std::max<qint64>(1, echeance.remainingTime())))) {
        result.error = QStringLiteral("démarrage impossible : %1").arg(p.errorString());
        drainStderr(p, result, resteStderr);
        recordLog(info.id, result.log);
        setFailed(info.id, result.error);
        return;
    }
    // Noted while the process runs, because processId() gives 0 once it has ended.
    const qint64 groupe = p.processId();
    // Whatever the program left running in its group ends with the session.
    struct FinDuGroupe {
        qint64 groupe;
        // Runs at each return below, failures included, and before `p` is destroyed, since it is
        // declared after it.
        ~FinDuGroupe() { plateforme::signalerGroupe(groupe, SIGKILL); }
    } finDuGroupe{groupe};

    QJsonObject objet;
    // The first JSON object must be the hello. Unlike the later waits, nothing of another type is
    // skipped here, though lines that are not JSON objects are.
    switch (readMessage(p, echeance, result, &objet, resteStderr)) {
    case Issue::Delai:
        return echouer(QStringLiteral("délai dépassé avant le handshake"));
    case Issue::Fin:
        return echouer(QStringLiteral("le plugin s'est terminé avant le handshake (code %1)").arg(p.exitCode()));
    case Issue::Debordement:
        return echouer(QStringLiteral("premier message inattendu (« hello » attendu)"));
    case Issue::Objet:
        break;
    }
    if (objet.value(QLatin1String("type")).toString() != QLatin1String("hello"))
        return echouer(QStringLiteral("premier message inattendu (« hello » attendu)"));
    // A missing or non-object "manifest" becomes an empty object, which fails on its first
    // required key.
    const Manifest bonjour = Manifest::fromJson(objet.value(QLatin1String("manifest")).toObject());
    if (!bonjour.valid) return echouer(QStringLiteral("manifeste « hello » invalide : %1").arg(bonjour.error));
    // call() checked the manifest held by the host; this checks what the running program says of
    // itself. A probe has no method to look for.
    if (withRequest && !bonjour.extensionPoints.contains(method))
        return echouer(QStringLiteral("le plugin ne déclare pas « %1 » dans son hello").arg(method));

    // Reads until an object of `type` and `id`; others are dropped.
    const auto attendre = [&](const char* type, int id) {
        // Dropped objects do not renew the deadline: once the buffered lines are used up,
        // readMessage() checks it again. On success `objet` holds the matching message.
        for (;;) {
            const Issue i = readMessage(p, echeance, result, &objet, resteStderr);
            if (i != Issue::Objet) return i;
            if (objet.value(QLatin1String("type")).toString() == QLatin1String(type) &&
                entierDe(objet.value(QLatin1String("id"))) == id)
                return i;
        }
    };

    writeMessage(p, QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}, {QStringLiteral("id"), 1}});
    switch (attendre("pong", 1)) {
    case Issue::Delai:
    case Issue::Debordement:
        return echouer(QStringLiteral("délai dépassé sur le heartbeat"));
    case Issue::Fin:
        return echouer(QStringLiteral("le plugin s'est terminé pendant le heartbeat"));
    case Issue::Objet:
        break;
    }

    if (withRequest) {
        // insert() replaces, so a "permissions" key given by the caller gives way to the granted
        // list.
        QJsonObject parametres = params;
        parametres.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(info.granted));
        writeMessage(p, QJsonObject{{QStringLiteral("type"), QStringLiteral("request")},
                                    {QStringLiteral("id"), 2},
                                    {QStringLiteral("method"), method},
                                    {QStringLiteral("params"), parametres}});
        switch (attendre("response", 2)) {
        case Issue::Delai:
        case Issue::Debordement:
            return echouer(QStringLiteral("délai dépassé en attente de la réponse"));
        case Issue::Fin:
            return echouer(QStringLiteral("le plugin s'est terminé avant de répondre (code %1)").arg(p.exitCode()));
        case Issue::Objet:
            break;
        }
        // Only the JSON value true is a success; 1 or "true" is a failure. A refusal is still a
        // complete exchange, so it goes on to the bye below rather than through echouer().
        result.ok = objet.value(QLatin1String("ok")) == QJsonValue(true);
        if (result.ok) {
            result.result = objet.value(QLatin1String("result")).toObject();
        } else {
            const QJsonValue e = objet.value(QLatin1String("error"));
            result.error = e.isString() ? e.toString() : QStringLiteral("échec sans détail");
        }
    } else {
        result.ok = true;
    }

    writeMessage(p, QJsonObject{{QStringLiteral("type"), QStringLiteral("bye")}});
    // The child now sees the end of its standard input, so a program that reads until then can end
    // even if it ignores the bye.
    p.closeWriteChannel();
    // A program that answered but does not end within 2 s is stopped, and the answer it gave still
    // counts.
    if (!p.waitForFinished(2000)) stopProcess(p);
    drainStderr(p, result, resteStderr);
    recordLog(info.id, result.log);
    if (result.ok)
        terminerBien(info.id);
    else
        setFailed(info.id, result.error);
}

// Gives the next JSON object from standard output. `*objet` is written for Issue::Objet alone; the
// other results leave the previous message in it.
Host::Issue Host::readMessage(QProcess& p, const QDeadlineTimer& echeance, CallResult& result, QJsonObject* objet,
                              qint64& resteStderr) {
    // Also empties standard error on each pass, so a talkative child does not pile it up while a
    // line is awaited. The second test bounds a line that never ends.
    const auto deborde = [&] { return !drainStderr(p, result, resteStderr) || p.bytesAvailable() > kTamponMax; };
    for (;;) {
        while (!p.canReadLine()) {
            if (deborde()) return Issue::Debordement;
            if (echeance.hasExpired()) return Issue::Delai;
            // With 800 ms left the slice is 5 ms, with 3 ms left it is 3 ms; the lower bound of 1
            // avoids a zero or negative wait.
            const QDeadlineTimer tranche(int(std::clamp<qint64>(echeance.remainingTime(), 1, kTrancheMs)));
            if (p.waitForReadyRead(int(tranche.remainingTime()))) continue;
            if (echeance.hasExpired()) return Issue::Delai;
            // The slice ran out with the process still there: wait again.
            // An early false means the output closed or the process ended.
            if (tranche.hasExpired() && p.state() == QProcess::Running) continue;
            // Up to 50 ms for the end of the process; new data ends the wait.
            const qint64 avant = p.bytesAvailable();
            const QDeadlineTimer fin(50);
            bool fini = false;
            while (!fin.hasExpired() && !echeance.hasExpired()) {
                if (p.state() == QProcess::NotRunning || p.waitForFinished(kTrancheMs)) {
                    fini = true;
                    break;
                }
                if (deborde()) return Issue::Debordement;
                if (p.bytesAvailable() > avant) break;
            }
            // Whole lines received before the end are handed out first, one per call; Fin is
            // reported when none is left. A last piece without a line break is not a message.
            if (!fini || p.canReadLine()) continue;
            drainStderr(p, result, resteStderr);
            return Issue::Fin;
        }
        const QByteArray ligne = p.readLine().trimmed();
        if (ligne.isEmpty()) continue;
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(ligne, &e);
        if (e.error == QJsonParseError::NoError && d.isObject()) {
            *objet = d.object();
            return Issue::Objet;
        }
        // Valid JSON that is not an object, such as an array, comes here too. The cut keeps a long
        // line from filling the log.
        result.log.append(QStringLiteral("[protocole] ligne stdout non-JSON ignorée : %1")
                              .arg(QString::fromUtf8(ligne.left(200))));
    }
}

// Compact JSON holds no raw line break, since those inside strings are escaped; the one added here
// therefore ends exactly one message.
void Host::writeMessage(QProcess& p, const QJsonObject& o) {
    // QJsonDocument writes keys in ascending order.
    p.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    // Pushes the bytes out now instead of at a later turn of an event loop. If the child has gone,
    // the next readMessage() reports it.
    p.waitForBytesWritten(1000);
}

// Moves the waiting standard error into the log and lowers the budget. With 1000 bytes left, 300
// waiting leave 700, while 1200 waiting are not read and set it to -1. From then on each call
// returns false.
bool Host::drainStderr(QProcess& p, CallResult& result, qint64& resteStderr) {
    // Measured before it is read: an overflow is never copied.
    p.setReadChannel(QProcess::StandardError);
    const qint64 enAttente = p.bytesAvailable();
    // Put back before any return, or the next line read would look at standard error.
    p.setReadChannel(QProcess::StandardOutput);
    if (resteStderr < 0 || enAttente > kTamponMax || enAttente > resteStderr) {
        resteStderr = -1;
        return false;
    }
    const QByteArray tout = p.readAllStandardError();
    resteStderr -= tout.size();
    for (const QByteArray& morceau : tout.split('\n')) {
        const QByteArray t = morceau.trimmed();
        if (!t.isEmpty()) result.log.append(QStringLiteral("[stderr] %1").arg(QString::fromUtf8(t)));
    }
    return true;
}

// Asks first and forces after 1 s, so it takes about 2 s at most.
void Host::stopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    const qint64 groupe = p.processId();
    p.terminate();
    // terminate() reaches the direct child alone; the group signal is for what that child has
    // started.
    plateforme::signalerGroupe(groupe, SIGTERM);
    if (p.waitForFinished(1000)) return;
    p.kill();
    plateforme::signalerGroupe(groupe, SIGKILL);
    p.waitForFinished(1000);
}

}  // namespace vantorel::plugin

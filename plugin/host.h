#pragma once
// The plug-in host: finds plug-in folders, keeps one record per plug-in with
// its enabled flag and granted permissions (persisted in the settings), its
// log, last outcome and last failure, and runs the plug-ins: one short
// session per call with the entry program in a child process (host_session.cpp).
// Every operation holds the host's one lock, so a discover() on the
// interface thread and a call on a worker thread may overlap; sessions run
// outside the lock, on a copy of the record.

#include "plugin/manifest.h"
#include "plugin/options_extensions.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class QDeadlineTimer;
class QProcess;

namespace vantorel::plugin {

const QLoggingCategory& lcPlugins();

struct PluginInfo {
    QString id;
    QString dir;
    QString executable;
    Manifest manifest;
    bool enabled = false;
    QStringList granted;
};

struct CallResult {
    bool ok = false;
    QString error;
    QJsonObject result;
    QStringList log;
};

class Host : public QObject {
    Q_OBJECT

public:
    explicit Host(QObject* parent = nullptr);

    void discover();
    std::optional<PluginInfo> find(const QString& id) const;
    void setEnabled(const QString& id, bool on);
    bool isEnabled(const QString& id) const;
    void grant(const QString& id, Permission p);
    void revoke(const QString& id, Permission p);
    bool isGranted(const QString& id, Permission p) const;
    void recordLog(const QString& id, const QStringList& lines);
    void setFailed(const QString& id, const QString& reason);
    QList<PluginInfo> plugins() const;
    QStringList searchDirs() const;

    // The plug-in's log (the newest 500 lines), its outcome (1 ended well,
    // 2 failed, 0 none yet) and its last failure.
    QStringList log(const QString& id) const;
    int state(const QString& id) const;
    QString lastError(const QString& id) const;

    // One session of the extension point `method`, after the checks that
    // start no process. Blocks the calling thread; needs no event loop.
    CallResult call(const QString& id, const QString& method, const QJsonObject& params);
    // Hello, ping and pong only; ignores the enabled flag and the grants.
    bool probe(const QString& id, QString* error, QStringList* log);

    // Unread standard output or standard error beyond this ends the session;
    // so does standard error logged beyond kJournalStderrMax in one session.
    static constexpr qint64 kTamponMax = qint64(16) << 20;
    static constexpr qint64 kJournalStderrMax = qint64(4) << 20;

signals:
    void pluginLog(const QString& id, const QString& line);
    void pluginFailed(const QString& id, const QString& reason);

private:
    enum class Issue { Objet, Fin, Delai, Debordement };

    void scanDir(const QString& folder);
    void loadPersistedState(PluginInfo& info) const;
    void runSession(const PluginInfo& info, const QString& method, const QJsonObject& params, bool withRequest,
                    CallResult& result);
    Issue readMessage(QProcess& p, const QDeadlineTimer& echeance, CallResult& result, QJsonObject* objet,
                      qint64& resteStderr);
    static void writeMessage(QProcess& p, const QJsonObject& o);
    // False, logging nothing of it, when what standard error holds is over
    // kTamponMax or over what `resteStderr` still allows (which then becomes -1).
    static bool drainStderr(QProcess& p, CallResult& result, qint64& resteStderr);
    static void stopProcess(QProcess& p);
    void terminerBien(const QString& id);

    mutable std::recursive_mutex verrou_;
    QMap<QString, PluginInfo> plugins_;
    QMap<QString, QStringList> logs_;
    QMap<QString, int> states_;
    QMap<QString, QString> lastErrors_;
    QStringList searchDirs_;
    const int timeoutMs_ = delaiSessionMs();
};

}  // namespace vantorel::plugin

#pragma once
// Carrying a gallery's files to a web server over FTPS (FTP with TLS on the
// control and data connections, peer and host verified) or SFTP, removing
// the ones a republish no longer needs, and testing a server before use.
// Blocking free functions over libcurl's easy interface, for worker threads;
// any thread, several at once. Errors are French texts.

#include "engine/model/cancel_token.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantorel::publish {

// One server folder.
struct Target {
    enum Kind : int { Ftps = 0, Sftp = 1 };
    int kind = Ftps;
    QString host;       // written into URLs unchanged
    int port = 0;       // 0 or less: the protocol's default
    QString user;
    QString password;   // login password; with a key file, its passphrase (when not empty)
    QString keyFile;    // SFTP: private key file; empty: password login
    QString remoteDir;  // SFTP: "/..." absolute, else below the home folder; FTPS: below the login folder
};

struct FileToUpload {
    QString localPath;
    QString remotePath;  // relative to the target's folder, "/" between folders
};

struct RetryPolicy {
    int maxAttempts = 3;      // per file, counting the first
    int baseDelayMs = 2000;   // before the second attempt, doubled before each later one
};

struct DeleteOp {
    QString url;      // the folder that holds the file, ending in "/"
    QString command;  // the one protocol command that deletes it
};

// (index of the current file from 0, total, its remote path); may be empty.
using TransferProgress = std::function<void(int, int, const QString&)>;

// True when the libcurl in use lists "sftp" among its protocols.
bool sftpSupported();

// Each piece between "/" percent-encoded (letters, digits, "-", "." and "_"
// kept), empty pieces dropped, joined by "/".
QString escapePath(const QString& path);

// The URL of `relativePath` (may be empty) on the target.
QString buildUrl(const Target& target, const QString& relativePath);

// The names of a server's name listing: one a line, a leading path
// dropped, spaces around trimmed, empty lines skipped.
QStringList namesInListing(const QByteArray& listing);

// Logs in and lists the target's folder. True also when the folder does not
// exist yet, with `information` set. `error` is written only on failure.
bool testConnection(const Target& target, QString* error, QString* information);

// True for the libcurl results after which a new attempt may succeed.
bool isTransientError(int curlCode);

// Sends every file in order over one connection, retrying transient failures
// per `policy`. Files sent before a failure or a cancel stay on the server.
bool uploadFiles(const Target& target, const QList<FileToUpload>& files, const TransferProgress& progress,
                 const CancelToken* cancel, QString* error, RetryPolicy policy);

// The folder URL and the command that delete `remotePath` on the target.
DeleteOp buildDeleteOp(const Target& target, const QString& remotePath);

// Deletes every path; one that is already gone counts as done.
bool deleteFiles(const Target& target, const QList<QString>& remotePaths, const TransferProgress& progress,
                 const CancelToken* cancel, QString* error);

// The program's own known-hosts file of SFTP servers (the user's ~/.ssh is
// never written): "<data folder>/publication/known_hosts".
QString knownHostsPath();

}  // namespace vantorel::publish

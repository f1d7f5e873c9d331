/*
 * Drives libcurl's easy interface to upload a list of files, delete a list of remote paths or list
 * one folder as a test, blocking the caller until done. Each request starts from configureHandle,
 * which applies login, TLS or host-key settings and time limits, on an address made by buildUrl.
 * Uploads and deletions keep one handle for the whole list and reset it before each request, so
 * every option has to be set again; listings make a handle of their own. A cancel is seen between
 * files and, for uploads, during a transfer too.
 */
#include "publish/transport.h"

#include "publish/options_publication.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace vantorel::publish {

namespace {

QString trTransport(const char* text) { return QCoreApplication::translate("Publication", text); }

// Worker threads may get here at the same moment, and libcurl's global set-up must not run twice
// at once, hence the once_flag instead of a plain bool.
void initialiserCurlUneFois() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// FTPS uses the "ftp" scheme on purpose: the connection starts plain and CURLOPT_USE_SSL in
// configureHandle turns it into TLS. "ftps" would ask for TLS from the first byte, on another
// default port.
QString schemaDe(const Target& t) { return t.kind == Target::Sftp ? QStringLiteral("sftp") : QStringLiteral("ftp"); }

// libcurl reads the options' strings when it performs, so they live here for
// the time of one request.
struct OptionsTexte {
    QByteArray user, password, keyFile, keyPass, knownHosts, ca;
};

// Called by libcurl with the result of its known-hosts lookup. A host without an entry is accepted
// and its key recorded, so the next connection is compared with it; a key that differs from the
// recorded one falls into the default case and ends the connection.
int politiqueCleHote(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void*) {
    switch (match) {
    case CURLKHMATCH_OK: return CURLKHSTAT_FINE;
    case CURLKHMATCH_MISSING: return CURLKHSTAT_FINE_ADD_TO_FILE;
    default: return CURLKHSTAT_REJECT;
    }
}

// Sets what listing, upload and deletion have in common; the caller adds the URL and its own
// options. `s` must outlive the request, and `errorBuffer` must hold CURL_ERROR_SIZE bytes.
void configureHandle(CURL* h, const Target& t, char* errorBuffer, OptionsTexte& s) {
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this, libcurl may use signals for name-resolution timeouts, which does not work in a
    // program with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    // No limit is set on the whole transfer, as a large file may take long on a slow line.
    // Instead, less than 1 byte per second during 60 s ends it with CURLE_OPERATION_TIMEDOUT,
    // which isTransientError lets the upload retry.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    s.user = t.user.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, s.user.constData());
    s.password = t.password.toUtf8();
    if (t.kind == Target::Sftp) {
        if (!t.keyFile.isEmpty()) {
            s.keyFile = t.keyFile.normalized(QString::NormalizationForm_D).toUtf8();
            curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, s.keyFile.constData());
            // With a key file the password field holds the key's passphrase and is not sent as a
            // login password; an empty one is left unset.
            if (!t.password.isEmpty()) curl_easy_setopt(h, CURLOPT_KEYPASSWD, s.password.constData());
        } else {
            curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.constData());
        }
        const QString knownHosts = knownHostsPath();
        // libcurl creates the known-hosts file but not its folder, so without this the key of a
        // first connection could not be recorded.
        QDir().mkpath(QFileInfo(knownHosts).absolutePath());
        s.knownHosts = knownHosts.normalized(QString::NormalizationForm_D).toUtf8();
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, s.knownHosts.constData());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &politiqueCleHote);
    } else {
        curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.constData());
        // CURLUSESSL_ALL makes the request fail when the server offers no TLS, before the login is
        // sent, where a weaker level would go on in clear.
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // CAINFO takes the place of libcurl's default certificate bundle, so it is set only when
        // the option gives one.
        if (!optionsPublication().autoriteCertificats.isEmpty()) {
            s.ca = optionsPublication().autoriteCertificats;
            curl_easy_setopt(h, CURLOPT_CAINFO, s.ca.constData());
        }
    }
    if (t.port > 0) curl_easy_setopt(h, CURLOPT_PORT, static_cast<long>(t.port));
}

// Prefers the error buffer, which tells more than the fixed text of the code; callers empty it
// before each request so that an earlier message cannot show up here. The three values go through
// one arg() call, so a "%1" inside libcurl's message is not taken for a placeholder.
QString describeCurlError(CURLcode code, const char* errorBuffer, const Target& t) {
    const QString detail = errorBuffer[0] != '\0' ? QString::fromUtf8(errorBuffer)
                                                  : QString::fromUtf8(curl_easy_strerror(code));
    QString text = QStringLiteral("%1://%2 : %3").arg(schemaDe(t), t.host, detail);
    QString hint;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        hint = trTransport("Protocole non compilé dans libcurl, ce libcurl n'a pas SFTP (libssh2), publier en FTPS");
        break;
    case CURLE_COULDNT_RESOLVE_HOST: hint = trTransport("Hôte introuvable, vérifier le nom du serveur"); break;
    case CURLE_COULDNT_CONNECT:
        hint = trTransport("Connexion impossible, vérifier le port et le pare-feu (VPN actif ?)");
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        hint = trTransport("Accès refusé au dossier distant, vérifier le chemin et les droits");
        break;
    case CURLE_OPERATION_TIMEDOUT: hint = trTransport("Délai dépassé, serveur injoignable ou réseau lent"); break;
    case CURLE_PEER_FAILED_VERIFICATION:
        hint = trTransport("Certificat ou clé d'hôte non vérifiable, si la clé du serveur a changé, purger "
                           "l'entrée dans %1")
                   .arg(knownHostsPath());
        break;
    case CURLE_LOGIN_DENIED:
        hint = trTransport("Identifiants refusés, vérifier l'utilisateur et le mot de passe");
        break;
    default: break;
    }
    if (!hint.isEmpty()) text += QStringLiteral(" (") + hint + QLatin1Char(')');
    return text;
}

// Lets a caller set the error and return false in one statement; a null `error` is accepted.
bool echouer(QString* error, const QString& text) {
    if (error != nullptr) *error = text;
    return false;
}

// Discards a reply's body. Without a write function libcurl would print it on standard output, and
// returning less than the full count would end the transfer as a write error.
size_t puits(char*, size_t size, size_t count, void*) { return size * count; }

size_t accumuler(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Feeds an upload from the open file. A short count is normal at the end of the file, so ferror
// tells that case from a failed read, which must stop the transfer instead of passing for the end.
size_t lireFichier(char* buffer, size_t size, size_t count, void* file) {
    auto* f = static_cast<std::FILE*>(file);
    const size_t n = std::fread(buffer, size, count, f);
    if (n < count && std::ferror(f) != 0) return CURL_READFUNC_ABORT;
    return n * size;
}

// A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which uploadFiles turns
// into its cancelled message.
int surveillerAnnulation(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancelRequested(static_cast<const CancelToken*>(cancel)) ? 1 : 0;
}

struct Poignee {
    CURL* h = nullptr;
    ~Poignee() {
        if (h != nullptr) curl_easy_cleanup(h);
    }
};

// libcurl does not copy a command list, so it has to live until the request has been performed;
// freeing a null list does nothing.
struct ListeCommandes {
    curl_slist* l = nullptr;
    ~ListeCommandes() { curl_slist_free_all(l); }
};

// One listing of names only, with a fresh handle; the names on success.
CURLcode lister(const Target& t, const QString& url, QByteArray* names, char* errorBuffer, long* reply) {
    Poignee p;
    p.h = curl_easy_init();
    if (p.h == nullptr) return CURLE_FAILED_INIT;
    // libcurl writes here only when it has something to say, so the text of an earlier listing
    // would otherwise remain.
    errorBuffer[0] = '\0';
    OptionsTexte s;
    configureHandle(p.h, t, errorBuffer, s);
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(p.h, CURLOPT_URL, u.constData());
    // Asks for bare names, the form namesInListing reads; the default listing has a
    // server-dependent layout with sizes and dates.
    curl_easy_setopt(p.h, CURLOPT_DIRLISTONLY, 1L);
    if (names != nullptr) {
        curl_easy_setopt(p.h, CURLOPT_WRITEFUNCTION, &accumuler);
        curl_easy_setopt(p.h, CURLOPT_WRITEDATA, names);
    } else {
        curl_easy_setopt(p.h, CURLOPT_WRITEFUNCTION, &puits);
    }
    const CURLcode rc = curl_easy_perform(p.h);
    // The server's last reply code, such as 550, which separates a refused folder from other
    // causes of the same CURLcode. It is 0 when no reply came.
    if (reply != nullptr) {
        *reply = 0;
        curl_easy_getinfo(p.h, CURLINFO_RESPONSE_CODE, reply);
    }
    return rc;
}

// libcurl takes a URL ending in "/" as a folder to list or enter, and the last piece as a file
// name otherwise.
QString avecBarreFinale(QString url) {
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url;
}

// An FTP server refuses the change into a folder that does not exist and
// into one it may not enter alike (550, libcurl's 9). The nearest folder
// above that can be listed tells which: the folder is missing when that
// listing lacks the next piece of the path.
bool dossierFtpAbsent(const Target& t) {
    const QStringList pieces = t.remoteDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // For "www/photos/2024", k = 2 lists "www/photos/" and looks for "2024". If that is refused
    // with 550 too, k = 1 lists "www/" and looks for "photos", and k = 0 ends at the login folder.
    // An empty remote folder gives no round and the answer false.
    for (qsizetype k = pieces.size() - 1; k >= 0; --k) {
        Target parent = t;
        parent.remoteDir = pieces.mid(0, k).join(QLatin1Char('/'));
        QByteArray names;
        long reply = 0;
        const CURLcode rc = lister(parent, avecBarreFinale(buildUrl(parent, QString())), &names, errorBuffer, &reply);
        if (rc == CURLE_REMOTE_ACCESS_DENIED && reply == 550) continue;  // that one is missing or closed too
        // Another failure, such as a lost connection, says nothing about the folder, so it is not
        // reported as missing.
        if (rc != CURLE_OK) return false;
        return !namesInListing(names).contains(pieces.at(k));
    }
    return false;
}

// The path a libcurl SFTP quote command reads as one argument: in double
// quotes, with the quote and the backslash escaped.
QString cheminCite(const QString& path) {
    QString out = path;
    // The backslash comes first; done after the quotes, it would double the backslashes just added
    // in front of them.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Waits `ms` in slices of at most 100 ms; false when cancelled.
bool attendreSansAnnulation(int ms, const CancelToken* cancel) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cancelRequested(cancel)) return false;
        const auto reste = fin - std::chrono::steady_clock::now();
        if (reste <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(reste, std::chrono::milliseconds(100)));
    }
    return !cancelRequested(cancel);
}

// The start of an upload or a deletion: libcurl ready, SFTP available when
// asked for, the easy handle made; false with the error set otherwise.
bool ouvrir(const Target& target, const char* sansSftp, Poignee& p, QString* error) {
    initialiserCurlUneFois();
    if (target.kind == Target::Sftp && !sftpSupported()) return echouer(error, trTransport(sansSftp));
    p.h = curl_easy_init();
    if (p.h == nullptr) return echouer(error, trTransport("Initialisation de libcurl impossible"));
    return true;
}

}  // namespace

QStringList namesInListing(const QByteArray& listing) {
    QStringList out;
    // Lines may end in CR LF: trimmed() removes the CR left by the split at LF. "www/albums" gives
    // "albums", as some servers answer with paths.
    for (const QByteArray& line : listing.split('\n')) {
        QString name = QString::fromUtf8(line.trimmed());
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) name = name.mid(slash + 1).trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

QString knownHostsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/publication/known_hosts");
}

bool sftpSupported() {
    initialiserCurlUneFois();
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    if (v == nullptr || v->protocols == nullptr) return false;
    // The protocol list ends with a null pointer and has no count.
    for (const char* const* p = v->protocols; *p != nullptr; ++p)
        if (std::strcmp(*p, "sftp") == 0) return true;
    return false;
}

// The text is turned into UTF-8 before encoding, so "é" becomes "%C3%A9" and "a b" becomes
// "a%20b". "~" is encoded although it may stand in a URL, which leaves buildUrl's own "~/" as the
// sole bare one in a path.
QString escapePath(const QString& path) {
    QStringList out;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << QString::fromLatin1(piece.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~")));
    return out.join(QLatin1Char('/'));
}

QString buildUrl(const Target& target, const QString& relativePath) {
    QString base;
    if (target.kind == Target::Sftp)
        base = target.remoteDir.startsWith(QLatin1Char('/')) ? escapePath(target.remoteDir)
                                                              : QStringLiteral("~/") + escapePath(target.remoteDir);
    else
        base = escapePath(target.remoteDir);
    if (!relativePath.isEmpty()) {
        // An empty SFTP folder leaves the base as "~/", which already ends in a slash, and an
        // empty FTPS one must not gain one.
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        base += escapePath(relativePath);
    }
    return QStringLiteral("%1://%2/%3").arg(schemaDe(target), target.host, base);
}

// Covers connections, data channels and transfers that broke or timed out. Refused logins, denied
// folders and failed certificate checks are left out: the same request would get the same answer.
// It takes an int so that the header does not need curl.h.
bool isTransientError(int code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSH: return true;
    default: return false;
    }
}

bool testConnection(const Target& target, QString* error, QString* information) {
    initialiserCurlUneFois();
    if (target.kind == Target::Sftp && !sftpSupported())
        return echouer(error, trTransport("SFTP indisponible : ce libcurl n'a pas SFTP (libssh2), utiliser FTPS."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long reply = 0;
    // Without a place for the names the listing is discarded; the result and the reply code are
    // enough.
    const CURLcode rc = lister(target, avecBarreFinale(buildUrl(target, QString())), nullptr, errorBuffer, &reply);
    if (rc == CURLE_FAILED_INIT) return echouer(error, trTransport("Initialisation de libcurl impossible"));
    if (rc == CURLE_OK) return true;
    // SFTP and FTP report a missing folder by different codes. FTP's access-denied case needs
    // further listings by dossierFtpAbsent, so it stands last and runs only on a 550. A folder
    // found missing is a success because uploadFiles creates it.
    const bool absent = rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_REMOTE_FILE_NOT_FOUND
                        || (target.kind == Target::Ftps && rc == CURLE_REMOTE_ACCESS_DENIED && reply == 550
                            && dossierFtpAbsent(target));
    if (absent) {
        if (information != nullptr)
            *information = trTransport("Connexion et identifiants corrects ; le dossier distant « %1 » n'existe pas "
                                       "encore, il sera créé à la publication.")
                               .arg(target.remoteDir);
        return true;
    }
    return echouer(error, describeCurlError(rc, errorBuffer, target));
}

bool uploadFiles(const Target& target, const QList<FileToUpload>& files, const TransferProgress& progress,
                 const CancelToken* cancel, QString* error, RetryPolicy policy) {
    Poignee p;
    if (!ouvrir(target, QT_TRANSLATE_NOOP("Publication", "SFTP indisponible : ce libcurl n'a pas SFTP (libssh2), publier en FTPS."), p, error))
        return false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        const FileToUpload& f = files.at(i);
        if (cancelRequested(cancel)) return echouer(error, trTransport("Publication annulée"));
        // The index is that of the file about to be sent. An empty list gets just the final (0, 0)
        // call, and no connection is made.
        if (progress) progress(i, total, f.remotePath);
        std::FILE* file = std::fopen(QFile::encodeName(f.localPath).constData(), "rb");
        if (file == nullptr) return echouer(error, trTransport("Lecture impossible : %1").arg(f.localPath));
        // Closes the file at each way out of this round, whether the next file follows or an error
        // returns.
        struct Fermer {
            std::FILE* f;
            ~Fermer() { std::fclose(f); }
        } fermer{file};
        // The size is announced to libcurl below, so that an upload that ends short is recognised
        // as incomplete.
        std::fseek(file, 0, SEEK_END);
        const curl_off_t taille = static_cast<curl_off_t>(ftello(file));
        const QByteArray url = buildUrl(target, f.remotePath).toUtf8();
        for (int a = 0;; ++a) {
            // Clears the options but keeps the live connection, so the files of one run share a
            // login.
            curl_easy_reset(p.h);
            errorBuffer[0] = '\0';
            // An earlier attempt may have consumed part of the file, and before the first one the
            // position is at the end after measuring the size.
            std::rewind(file);
            OptionsTexte s;
            configureHandle(p.h, target, errorBuffer, s);
            curl_easy_setopt(p.h, CURLOPT_URL, url.constData());
            curl_easy_setopt(p.h, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(p.h, CURLOPT_READFUNCTION, &lireFichier);
            curl_easy_setopt(p.h, CURLOPT_READDATA, file);
            curl_easy_setopt(p.h, CURLOPT_INFILESIZE_LARGE, taille);
            // Missing folders are created on the way. The RETRY form tries to enter the folder
            // again after a failed creation, which helps when another connection has just made it.
            curl_easy_setopt(p.h, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
            // libcurl calls the progress function, and so sees a cancel, only with NOPROGRESS off.
            curl_easy_setopt(p.h, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(p.h, CURLOPT_XFERINFOFUNCTION, &surveillerAnnulation);
            curl_easy_setopt(p.h, CURLOPT_XFERINFODATA, const_cast<CancelToken*>(cancel));
            const CURLcode rc = curl_easy_perform(p.h);
            if (rc == CURLE_OK) break;
            if (rc == CURLE_ABORTED_BY_CALLBACK) return echouer(error, trTransport("Publication annulée"));
            // With the default policy the waits are 2000 << 0 = 2000 ms, then 2000 << 1 = 4000 ms.
            // At a = 2 the test 3 < 3 fails and the error is reported after 3 attempts. A maximum
            // of 1 or less means a single attempt.
            if (isTransientError(rc) && a + 1 < policy.maxAttempts) {
                if (!attendreSansAnnulation(policy.baseDelayMs << a, cancel))
                    return echouer(error, trTransport("Publication annulée"));
                continue;
            }
            const QString detail = describeCurlError(rc, errorBuffer, target);
            if (a == 0) return echouer(error, trTransport("Échec sur « %1 », %2").arg(f.remotePath, detail));
            return echouer(error, trTransport("Échec sur « %1 » après %2 tentatives, %3")
                                      .arg(f.remotePath, QString::number(a + 1), detail));
        }
    }
    if (progress) progress(total, total, QString());
    return true;
}

// On FTPS "albums/2023/a.jpg" gives the URL of "albums/2023/" and "DELE a.jpg", run inside that
// folder. On SFTP the command holds the whole path, in plain form rather than percent-encoded.
DeleteOp buildDeleteOp(const Target& target, const QString& remotePath) {
    const qsizetype slash = remotePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? remotePath.left(slash) : QString();
    const QString name = slash >= 0 ? remotePath.mid(slash + 1) : remotePath;
    DeleteOp op;
    op.url = avecBarreFinale(buildUrl(target, folder));
    if (target.kind == Target::Sftp) {
        QString path = target.remoteDir;
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !remotePath.isEmpty()) path += QLatin1Char('/');
        path += remotePath;
        // Runs of "/" become one, as escapePath does for the URL by dropping empty pieces; a
        // leading "/" stays, since it makes the path absolute.
        QString collapsed;
        for (const QChar c : path)
            if (c != QLatin1Char('/') || !collapsed.endsWith(QLatin1Char('/'))) collapsed += c;
        op.command = QStringLiteral("rm ") + cheminCite(collapsed);
    } else {
        op.command = QStringLiteral("DELE ") + name;
    }
    return op;
}

bool deleteFiles(const Target& target, const QList<QString>& remotePaths, const TransferProgress& progress,
                 const CancelToken* cancel, QString* error) {
    Poignee p;
    if (!ouvrir(target, QT_TRANSLATE_NOOP("Publication", "SFTP indisponible : ce libcurl n'a pas SFTP (libssh2), republier en FTPS."), p, error))
        return false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const int total = static_cast<int>(remotePaths.size());
    for (int i = 0; i < total; ++i) {
        const QString& path = remotePaths.at(i);
        if (cancelRequested(cancel)) return echouer(error, trTransport("Republication annulée"));
        if (progress) progress(i, total, path);
        const DeleteOp op = buildDeleteOp(target, path);
        curl_easy_reset(p.h);
        errorBuffer[0] = '\0';
        OptionsTexte s;
        configureHandle(p.h, target, errorBuffer, s);
        const QByteArray url = op.url.toUtf8();
        curl_easy_setopt(p.h, CURLOPT_URL, url.constData());
        ListeCommandes commandes;
        // curl_slist_append copies the text, so the temporary byte array may go at the end of this
        // statement.
        commandes.l = curl_slist_append(nullptr, op.command.toUtf8().constData());
        // FTP sends the commands before a request's changes of folder, and
        // those after it once in the folder of the URL, where the name is.
        curl_easy_setopt(p.h, target.kind == Target::Sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, commandes.l);
        // The request exists for its command alone; without this the folder would be listed as
        // well.
        curl_easy_setopt(p.h, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(p.h, CURLOPT_WRITEFUNCTION, &puits);
        const CURLcode rc = curl_easy_perform(p.h);
        // libcurl gives CURLE_QUOTE_ERROR when the server refuses the command, as it does for a
        // file that is no longer there. Other failures stop the list at this path, and the
        // deletions before it stand.
        if (rc == CURLE_OK || rc == CURLE_QUOTE_ERROR || rc == CURLE_REMOTE_FILE_NOT_FOUND) continue;
        return echouer(error, trTransport("Suppression distante de « %1 », %2").arg(path, describeCurlError(rc, errorBuffer, target)));
    }
    if (progress) progress(total, total, QString());
    return true;
}

}  // namespace vantorel::publish

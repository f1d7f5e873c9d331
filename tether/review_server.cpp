/*
 * Serves the review page and its data over HTTP, and writes the hearts sent back into the
 * catalogue. onNewConnection() accepts a socket, onReadyRead() gathers bytes until lireRequete()
 * gives a verdict, handleRequest() routes the request, and finish() answers and closes; one
 * connection carries one request. start() and stop() hand their work to the object's own thread,
 * which alone touches servers_ and connections_. The title, token, captures and catalogue are
 * shared with other threads under lock_, while port, running state and timeout are atomics.
 */
#include "tether/review_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include "catalog/catalog.h"
#include "tether/requete_revue.h"
#include "tether/review_page.h"
#include "ui/tasks/fil_nomme.h"

namespace vantorel::tether {

namespace {

// One mutex covers the default address and the bindAddress_ of every server. Function-local
// statics are built at first use, so the order in which translation units initialise does not
// matter.
std::mutex& verrouAdresses() {
    static std::mutex m;
    return m;
}

QHostAddress& adresseParDefaut() {
    static QHostAddress a;
    return a;
}

QByteArray jsonNote(bool heart, std::int64_t id, bool ok) {
    return "{\"heart\":" + QByteArray(heart ? "true" : "false") + ",\"id\":" + QByteArray::number(id) +
           ",\"ok\":" + QByteArray(ok ? "true" : "false") + "}";
}

}  // namespace

ReviewServer::ReviewServer() {
    {
        std::lock_guard l(verrouAdresses());
        bindAddress_ = adresseParDefaut();
    }
    thread_ = std::make_unique<taches::FilNomme>(QStringLiteral("revue-lan"));
    thread_->accueillir(this);
}

// stop() comes first because its blocking call needs the thread still running events.
ReviewServer::~ReviewServer() {
    stop();
    thread_->quitter();
    thread_->attendre();
}

void ReviewServer::setCatalog(std::shared_ptr<Catalog> catalog) {
    std::lock_guard l(lock_);
    catalog_ = std::move(catalog);
}

void ReviewServer::setTitle(const QString& title) {
    std::lock_guard l(lock_);
    title_ = title;
}

void ReviewServer::setRequestTimeoutMs(int ms) { timeoutMs_.store(ms <= 0 ? 10000 : ms); }

// Affects only servers constructed afterwards, since the constructor copies the default.
void ReviewServer::setDefaultBindAddress(const QHostAddress& address) {
    std::lock_guard l(verrouAdresses());
    adresseParDefaut() = address;
}

void ReviewServer::setBindAddress(const QHostAddress& address) {
    std::lock_guard l(verrouAdresses());
    bindAddress_ = address;
}

QString ReviewServer::sessionToken() const {
    std::lock_guard l(lock_);
    return running_.load() ? QString::fromLatin1(token_) : QString();
}

int ReviewServer::captureCount() const {
    std::lock_guard l(lock_);
    return static_cast<int>(captures_.size());
}

QList<ReviewCapture> ReviewServer::captures() const {
    std::lock_guard l(lock_);
    return captures_;
}

void ReviewServer::addCapture(std::int64_t id, const QByteArray& thumbnail, const QString& caption, bool heart) {
    std::lock_guard l(lock_);
    captures_.append({id, thumbnail, caption, heart});
}

// Returns before the server listens: started() or errorOccurred() tells the outcome. Two quick
// calls may both be queued, and doStart() ignores the second once servers_ is filled.
void ReviewServer::start(quint16 port) {
    if (running_.load()) return;
    QMetaObject::invokeMethod(this, "doStart", Qt::QueuedConnection, Q_ARG(quint16, port));
}

void ReviewServer::stop() {
    // A blocking queued call from the object's own thread would wait for itself forever, so
    // doStop() is called directly there.
    if (QThread::currentThread() == thread()) {
        doStop();
        return;
    }
    QMetaObject::invokeMethod(this, "doStop", Qt::BlockingQueuedConnection);
}

void ReviewServer::doStart(quint16 port) {
    if (!servers_.isEmpty()) return;
    QHostAddress adresse;
    {
        std::lock_guard l(verrouAdresses());
        adresse = bindAddress_;
    }
    QList<QHostAddress> adresses;
    if (adresse.isNull()) {
        const QString lan = localIPv4();
        if (!lan.isEmpty()) adresses << QHostAddress(lan);
        adresses << QHostAddress(QHostAddress::LocalHost);
    } else {
        adresses << adresse;
    }
    auto* premier = new QTcpServer(this);
    if (!premier->listen(adresses.first(), port)) {
        emit errorOccurred(QStringLiteral("serveur de revue : ecoute impossible sur le port %1 (deja utilise ?), %2")
                               .arg(port)
                               .arg(premier->errorString()));
        delete premier;
        return;
    }
    servers_ << premier;
    // With port 0 the system chooses, so the real number is read back and reused for the other
    // address. Only the first listen has to succeed; a later failure just drops that address.
    const quint16 reel = premier->serverPort();
    for (qsizetype i = 1; i < adresses.size(); ++i) {
        auto* autre = new QTcpServer(this);
        if (autre->listen(adresses[i], reel))
            servers_ << autre;
        else
            delete autre;
    }
    for (QTcpServer* s : servers_) QObject::connect(s, &QTcpServer::newConnection, this, &ReviewServer::onNewConnection);
    QByteArray jeton;
    QRandomGenerator* alea = QRandomGenerator::system();
    // Four 32-bit values in hexadecimal, each padded to 8 characters (0xab gives 000000ab), make a
    // token of 32 characters, new at each start.
    for (int i = 0; i < 4; ++i) jeton += QByteArray::number(alea->generate(), 16).rightJustified(8, '0');
    {
        std::lock_guard l(lock_);
        token_ = jeton;
    }
    port_.store(reel);
    running_.store(true);
    emit started(reel);
}

void ReviewServer::doStop() {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        QTcpSocket* s = it.key();
        // abort() emits disconnected, which would call oublier() and remove entries from
        // connections_ during this loop, so the signals are cut first.
        QObject::disconnect(s, nullptr, this, nullptr);
        if (it->timer) it->timer->stop();
        s->abort();
        s->deleteLater();
    }
    connections_.clear();
    for (QTcpServer* s : servers_) {
        s->close();
        s->deleteLater();
    }
    servers_.clear();
    running_.store(false);
    port_.store(0);
    {
        std::lock_guard l(lock_);
        token_.clear();
    }
    emit stopped();
}

// Runs inside the socket's own signal, hence deleteLater() and not delete.
void ReviewServer::oublier(QTcpSocket* socket) {
    connections_.remove(socket);
    socket->deleteLater();
}

void ReviewServer::onNewConnection() {
    auto* serveur = qobject_cast<QTcpServer*>(sender());
    if (serveur == nullptr) return;
    while (QTcpSocket* s = serveur->nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] { oublier(s); });
        // The timer starts at acceptance and is never restarted, so it bounds the whole exchange:
        // a client sending one byte at a time does not extend it. As the socket's child it is
        // destroyed with it.
        auto* minuterie = new QTimer(s);
        minuterie->setSingleShot(true);
        QObject::connect(minuterie, &QTimer::timeout, this, [this, s] {
            connections_.remove(s);
            QObject::disconnect(s, nullptr, this, nullptr);
            s->abort();
            s->deleteLater();
        });
        minuterie->start(timeoutMs_.load());
        s->setReadBufferSize(9216);
        // A refused socket stays out of connections_ and has no readyRead handler; its timer and
        // the disconnected handler still release it.
        if (connections_.size() >= kConnexionsMax) {
            s->write(reponseHttp(503, "Service Unavailable", "text/plain", "trop de connexions simultanees"));
            s->flush();
            s->disconnectFromHost();
            continue;
        }
        connections_.insert(s, Connexion{{}, minuterie, false});
        QObject::connect(s, &QTcpSocket::readyRead, this, &ReviewServer::onReadyRead);
    }
}

void ReviewServer::onReadyRead() {
    auto* s = qobject_cast<QTcpSocket*>(sender());
    if (s == nullptr) return;
    auto it = connections_.find(s);
    if (it == connections_.end() || it->answered) {
        s->readAll();
        return;
    }
    // kTamponMax holds the largest accepted request, 8192 + 4 + 1024 = 9220 bytes, plus one. A
    // full buffer therefore gives lireRequete() enough to decide, and the connection cannot sit
    // waiting with no room to read.
    if (it->buffer.size() <= kTamponMax - 1) it->buffer += s->read(kTamponMax - it->buffer.size());
    const LectureRequete l = lireRequete(it->buffer);
    if (l.etat == LectureRequete::Attendre) return;
    if (l.etat == LectureRequete::Repondre) {
        finish(s, l.status, l.raison, l.type, l.corpsReponse);
        return;
    }
    handleRequest(s, l.methode, l.cible, l.corps);
    // finish() may close the socket at once and remove its entry through oublier(), so the entry
    // is looked up again. One still unanswered is closed here.
    auto apres = connections_.find(s);
    if (apres != connections_.end() && !apres->answered) {
        apres->answered = true;
        apres->buffer.clear();
        s->disconnectFromHost();
    }
}

void ReviewServer::finish(QTcpSocket* socket, int status, const QByteArray& raison, const QByteArray& type,
                          const QByteArray& corps) {
    // Marked before writing, because the calls below may emit disconnected and remove the entry.
    auto it = connections_.find(socket);
    if (it != connections_.end()) {
        it->answered = true;
        it->buffer.clear();
    }
    socket->write(reponseHttp(status, raison, type, corps));
    socket->flush();
    socket->disconnectFromHost();
}

// Takes the first t parameter of the query. An empty token_, as after doStop(), matches nothing.
bool ReviewServer::tokenMatches(const QString& query) const {
    const QUrlQuery q(query);
    QByteArray valeur;
    bool trouve = false;
    for (const auto& [cle, v] : q.queryItems(QUrl::FullyDecoded))
        if (cle == QLatin1String("t")) {
            valeur = v.toLatin1();
            trouve = true;
            break;
        }
    std::lock_guard l(lock_);
    if (!trouve || token_.isEmpty() || valeur.size() != token_.size()) return false;
    // Differences are gathered over the full length and not returned at the first one, so the time
    // taken does not tell how many leading characters were right.
    unsigned char ecart = 0;
    for (qsizetype i = 0; i < token_.size(); ++i) ecart |= static_cast<unsigned char>(valeur[i] ^ token_[i]);
    return ecart == 0;
}

QByteArray ReviewServer::buildListJson() const {
    QJsonArray liste;
    std::lock_guard l(lock_);
    // Newest first, as captures_ is filled by appending.
    for (qsizetype i = captures_.size() - 1; i >= 0; --i) {
        const ReviewCapture& c = captures_[i];
        liste.append(QJsonObject{{QStringLiteral("caption"), c.caption},
                                 {QStringLiteral("heart"), c.heart},
                                 {QStringLiteral("id"), static_cast<qint64>(c.id)}});
    }
    return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

// The order of tests matters: /health answers without a token, the token guards everything after
// it, and /note is taken before the rule that admits only GET. For "/thumb/7.jpg?t=ab", chemin is
// "/thumb/7.jpg" and requete is "t=ab".
void ReviewServer::handleRequest(QTcpSocket* socket, const QByteArray& method, const QString& target,
                                 const QByteArray& body) {
    const qsizetype q = target.indexOf(QLatin1Char('?'));
    const QString chemin = q < 0 ? target : target.left(q);
    const QString requete = q < 0 ? QString() : target.mid(q + 1);
    if (method == "GET" && chemin == QLatin1String("/health")) {
        finish(socket, 200, "OK", "text/plain", "ok");
        return;
    }
    if (!tokenMatches(requete)) {
        finish(socket, 403, "Forbidden", "text/plain", "jeton de seance absent ou invalide");
        return;
    }
    if (method == "POST" && chemin == QLatin1String("/note")) {
        note(socket, body);
        return;
    }
    if (method != "GET") {
        finish(socket, 405, "Method Not Allowed", "text/plain", "methode non autorisee (revue en lecture seule)");
        return;
    }
    if (chemin == QLatin1String("/list")) {
        finish(socket, 200, "OK", "application/json; charset=utf-8", buildListJson());
    } else if (chemin == QLatin1String("/") || chemin == QLatin1String("/index.html")) {
        QString titre;
        QByteArray jeton;
        {
            std::lock_guard l(lock_);
            titre = title_;
            jeton = running_.load() ? token_ : QByteArray();
        }
        finish(socket, 200, "OK", "text/html; charset=utf-8", buildIndexPage(titre, jeton));
    } else if (chemin.startsWith(QLatin1String("/thumb/"))) {
        thumb(socket, chemin);
    } else {
        finish(socket, 404, "Not Found", "text/plain", "ressource introuvable");
    }
}

void ReviewServer::thumb(QTcpSocket* socket, const QString& path) {
    // 7 is the length of "/thumb/"; cutting at the first dot then turns "12.jpg" into "12".
    QString texte = path.mid(7);
    const qsizetype point = texte.indexOf(QLatin1Char('.'));
    if (point >= 0) texte = texte.left(point);
    const QByteArray id = texte.toLatin1();
    if (chiffresSeulement(id) && texte.size() == id.size()) {
        const std::int64_t n = id.toLongLong();
        QByteArray octets;
        bool trouve = false;
        {
            std::lock_guard l(lock_);
            for (const ReviewCapture& c : captures_)
                if (c.id == n) {
                    octets = c.thumbnail;
                    trouve = true;
                    break;
                }
        }
        if (trouve) {
            finish(socket, 200, "OK", "image/jpeg", octets);
            return;
        }
    }
    finish(socket, 404, "Not Found", "text/plain", "vignette introuvable");
}

// The body must hold exactly id and heart, in either order, as in "id=12&heart=1"; a repeated,
// unknown or empty part gives 400.
void ReviewServer::note(QTcpSocket* socket, const QByteArray& body) {
    QByteArray id, heart;
    bool vuId = false, vuHeart = false, valide = true;
    for (const QByteArray& part : body.split('&')) {
        const qsizetype egal = part.indexOf('=');
        if (part.isEmpty() || egal < 0) {
            valide = false;
            break;
        }
        const QByteArray cle = part.left(egal);
        const QByteArray valeur = part.mid(egal + 1);
        if (cle == "id" && !vuId) {
            id = valeur;
            vuId = true;
        } else if (cle == "heart" && !vuHeart) {
            heart = valeur;
            vuHeart = true;
        } else {
            valide = false;
            break;
        }
    }
    if (!valide || !vuId || !vuHeart || !chiffresSeulement(id) || (heart != "0" && heart != "1")) {
        finish(socket, 400, "Bad Request", "application/json", "{\"ok\":false}");
        return;
    }
    const std::int64_t n = id.toLongLong();
    const bool coeur = heart == "1";
    std::shared_ptr<Catalog> catalogue;
    {
        std::lock_guard l(lock_);
        bool connu = false;
        // Only photos added to this review can be marked: any other id gets 404, even if the
        // catalogue has it.
        for (const ReviewCapture& c : captures_) connu = connu || c.id == n;
        if (!connu) {
            finish(socket, 404, "Not Found", "application/json", "{\"ok\":false}");
            return;
        }
        // The copied pointer keeps the catalogue alive while it is written outside the lock, even
        // if setCatalog() replaces it meanwhile.
        catalogue = catalog_;
    }
    // The tests stop at the first failure: no catalogue, a refusal as read-only or a failed
    // setFlag() all give 500 with ok false. captures_ changes only after the write succeeded, so
    // /list does not show an unsaved heart.
    const bool ok = catalogue != nullptr && !catalogue->refuseIfReadOnly() && catalogue->setFlag(n, coeur ? 1 : 0);
    if (ok) {
        {
            std::lock_guard l(lock_);
            for (ReviewCapture& c : captures_)
                if (c.id == n) c.heart = coeur;
        }
        // Emitted with lock_ released, so a directly connected slot may call captures().
        emit noteChanged(n, coeur ? 1 : 0);
    }
    finish(socket, ok ? 200 : 500, ok ? "OK" : "Server Error", "application/json", jsonNote(coeur, n, ok));
}

// Returns the first address with one of the prefixes below, else the first other IPv4 address
// found, else an empty string.
QString ReviewServer::localIPv4() {
    QString premier;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) || (f & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString texte = e.ip().toString();
            if (texte.startsWith(QLatin1String("192.168.")) || texte.startsWith(QLatin1String("10.")) ||
                texte.startsWith(QLatin1String("172.")))
                return texte;
            if (premier.isEmpty()) premier = texte;
        }
    }
    return premier;
}

// A link without the token would get 403, so a stopped server gives an empty string instead.
QString ReviewServer::urlForHost(const QString& host) const {
    if (port_.load() == 0 || !running_.load()) return {};
    const QString jeton = sessionToken();
    if (jeton.isEmpty()) return {};
    return QStringLiteral("http://%1:%2/?t=%3").arg(host).arg(port_.load()).arg(jeton);
}

QString ReviewServer::lanUrl() const {
    if (port_.load() == 0) return {};
    const QString ip = localIPv4();
    if (ip.isEmpty()) return {};
    return urlForHost(ip);
}

}  // namespace vantorel::tether

#include "moc_review_server.cpp"

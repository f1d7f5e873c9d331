/*
 * Accepts local connections and turns their bytes into requests for one handler. Each complete
 * line passes the size bound, the decoding, the setting that opens the boundary, then the peer and
 * token checks, and the first failure is journalled and answered without reaching the handler. The
 * token is read once per start, while the setting is asked for at each request. Sockets belong to
 * the QLocalServer, so stopping it ends them all, and code that may outlive a socket holds it
 * through a QPointer.
 */
#include "automation/control_server.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::controle {

namespace {

const char kPairVerifie[] = "arlPairDeCetUtilisateur";

// The peer's uid, behind the socket file's mode: another user's process is
// refused like a wrong token.
bool pairDeCetUtilisateur(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t taille = sizeof cred;
    const auto fd = int(s->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &taille) == 0 && cred.uid == ::geteuid();
}

}  // namespace

ServeurControle::ServeurControle(Gestionnaire gestionnaire, QObject* parent)
    : QObject(parent), gestionnaire_(std::move(gestionnaire)) {}

ServeurControle::~ServeurControle() { arreter(); }

bool ServeurControle::actif() const { return serveur_ != nullptr && serveur_->isListening(); }

bool ServeurControle::demarrer(QString* message) {
    if (actif()) return true;
    if (!preparerDossierSupport(message)) return false;
    // An empty token does not stop the start, but jetonsEgaux then refuses every request. A token
    // file changed later counts from the next start.
    jetonCourant_ = jeton_ ? jeton_() : QString();
    chemin_ = cheminSocket();
    if (QFile::exists(chemin_)) {
        // A socket file can outlive its process, so its existence proves nothing. An answer within
        // 300 ms means a live listener, which is left alone; otherwise the file is removed, as
        // listen would fail on it.
        QLocalSocket sonde;
        sonde.connectToServer(chemin_, QIODevice::ReadWrite);
        if (sonde.waitForConnected(300)) {
            sonde.disconnectFromServer();
            if (message != nullptr)
                *message = QStringLiteral("Une autre fenêtre de Ardelune écoute déjà sur %1.").arg(chemin_);
            return false;
        }
        QLocalServer::removeServer(chemin_);
    }
    serveur_ = new QLocalServer(this);
    serveur_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!serveur_->listen(chemin_)) {
        if (message != nullptr)
            *message = QStringLiteral("Écoute impossible sur %1 : %2").arg(chemin_, serveur_->errorString());
        delete serveur_;
        serveur_ = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(chemin_).constData(), 0600);
    connect(serveur_, &QLocalServer::newConnection, this, &ServeurControle::nouvelleConnexion);
    return true;
}

void ServeurControle::arreter() {
    if (serveur_ == nullptr) return;
    serveur_->close();
    // Aborted before the server is deleted, while the sockets and the server they belong to still
    // exist.
    for (QLocalSocket* s : serveur_->findChildren<QLocalSocket*>()) s->abort();
    delete serveur_;
    serveur_ = nullptr;
}

void ServeurControle::nouvelleConnexion() {
    while (serveur_ != nullptr && serveur_->hasPendingConnections()) {
        QLocalSocket* s = serveur_->nextPendingConnection();
        // Set before lire can run, because lire reads this property for each request.
        s->setProperty(kPairVerifie, pairDeCetUtilisateur(s));
        connect(s, &QLocalSocket::readyRead, this, [this, s] { lire(s); });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // Bytes that came before the connection to readyRead may raise no further signal, so they
        // are read now.
        if (s->bytesAvailable() > 0) lire(s);
    }
}

void ServeurControle::refuser(QLocalSocket* connexion, const Requete& r, const QString& message) {
    journaliser(r, false, message);
    connexion->write(reponseErreur(r.id, message));
}

void ServeurControle::lire(QLocalSocket* connexion) {
    QPointer<QLocalSocket> garde(connexion);
    // The handler may answer at once or stop the server, which deletes the socket, so the pointer
    // is tested again on each turn.
    while (garde && garde->canReadLine()) {
        const QByteArray ligne = garde->readLine().trimmed();
        if (ligne.isEmpty()) continue;
        Requete r;
        QString message;
        if (ligne.size() > kLigneMax) {
            // A complete line past the bound is not parsed; the connection stays.
            refuser(garde, r, QStringLiteral("Requête illisible : un objet JSON par ligne est attendu."));
        } else if (!lireRequete(ligne, &r, &message)) {
            refuser(garde, r, message);
        } else if (!autorise_ || !autorise_()) {
            refuser(garde, r,
                    QStringLiteral("Pilotage fermé : autorisez les assistants dans Réglages › Pilotage "
                                   "(« Lecture seule » ou « Lecture et modification »)."));
        } else if (!garde->property(kPairVerifie).toBool() || !jetonsEgaux(r.jeton, jetonCourant_)) {
            refuser(garde, r,
                    QStringLiteral("Jeton local absent ou invalide : le serveur MCP de Ardelune le lit dans %1.")
                        .arg(cheminJeton()));
        } else {
            const QPointer<QLocalSocket> cible = garde;
            // The answer may come after the client has left: it is still journalled, then dropped.
            // The request is captured by copy because r ends with this loop turn.
            gestionnaire_(r, [cible, r](bool ok, const QJsonValue& valeur) {
                journaliser(r, ok, ok ? QString() : valeur.toString());
                if (!cible) return;
                cible->write(ok ? reponseOk(r.id, valeur) : reponseErreur(r.id, valeur.toString()));
                cible->flush();
            });
        }
    }
    // What remains is an unfinished line. Past the bound the connection is cut, which keeps a
    // client that sends no line feed from growing the buffer without end.
    if (garde && garde->bytesAvailable() > kLigneMax) garde->abort();
}

}  // namespace vantorel::controle

#include "moc_control_server.cpp"

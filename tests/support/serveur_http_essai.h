/*
 * Answers HTTP requests from a table of scripted replies, inside the event loop of the thread that
 * owns it, so a test must let that loop run. Bytes gather per connection until the headers end;
 * the path is then counted, looked up and answered. Tests fill the table with poser before
 * requesting the URL from adresse.
 */
#pragma once
// A small HTTP/1.1 server on the loopback for the network tests: each path
// has a scripted status and body; every request is counted by path. GET
// only; every reply closes its connection. Interface thread.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class ServeurHttpEssai : public QObject {
public:
    struct Reponse {
        int statut = 200;
        QByteArray corps;
    };

    ServeurHttpEssai() {
        connect(&serveur_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = serveur_.nextPendingConnection()) {
                // One request may arrive in several pieces, so successive readyRead calls share
                // this buffer.
                auto recu = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, recu] {
                    recu->append(s->readAll());
                    const qsizetype fin = recu->indexOf("\r\n\r\n");
                    if (fin < 0) return;
                    // "GET /a?x=1 HTTP/1.1" gives the path "/a?x=1": the query is part of the key.
                    const QList<QByteArray> ligne = recu->left(recu->indexOf("\r\n")).split(' ');
                    const QByteArray chemin = ligne.size() >= 2 ? ligne[1] : QByteArray();
                    ++requetes_[chemin];
                    // An unscripted path gets a 404, yet has already been counted.
                    const Reponse r = routes_.value(chemin, Reponse{404, "absent"});
                    QByteArray sortie = "HTTP/1.1 " + QByteArray::number(r.statut) + " X\r\nContent-Length: " +
                                        QByteArray::number(r.corps.size()) + "\r\nConnection: close\r\n\r\n" + r.corps;
                    s->write(sortie);
                    // Closes only once the pending bytes are written.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one, which adresse reads back.
        serveur_.listen(QHostAddress::LocalHost, 0);
    }

    void poser(const QByteArray& chemin, Reponse r) { routes_[chemin] = std::move(r); }
    int requetes(const QByteArray& chemin) const { return requetes_.value(chemin); }
    QString adresse(const QByteArray& chemin) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serveur_.serverPort()).arg(QString::fromLatin1(chemin));
    }

private:
    QTcpServer serveur_;
    QHash<QByteArray, Reponse> routes_;
    QHash<QByteArray, int> requetes_;
};

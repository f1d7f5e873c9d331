#pragma once
// A client of the window's control socket for the figures: one request at a
// time, its reply awaited in an event loop woken by the socket, so that the
// client takes no processor from the window it measures (a loop polling
// without sleeping holds one of two cores).

#include "automation/control_protocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace vantorel::testspilotage {

class ClientChronometre {
public:
    ClientChronometre() {
        s_.connectToServer(controle::cheminSocket());
        connecte_ = s_.waitForConnected(3000);
        jeton_ = controle::jetonLocal();
    }
    bool connecte() const { return connecte_; }
    // An empty object when no reply came within 300 s.
    QJsonObject envoyer(const QString& commande, const QJsonObject& arguments = {}) {
        const QJsonObject r{{"id", 1}, {"commande", commande}, {"arguments", arguments}, {"jeton", jeton_}};
        s_.write(QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n');
        s_.flush();
        QElapsedTimer attente;
        attente.start();
        while (!s_.canReadLine()) {
            const qint64 reste = 300000 - attente.elapsed();
            if (reste <= 0 || s_.state() != QLocalSocket::ConnectedState) return {};
            QEventLoop boucle;
            QObject::connect(&s_, &QLocalSocket::readyRead, &boucle, &QEventLoop::quit);
            QObject::connect(&s_, &QLocalSocket::disconnected, &boucle, &QEventLoop::quit);
            QTimer::singleShot(int(reste), &boucle, &QEventLoop::quit);
            if (!s_.canReadLine()) boucle.exec();
        }
        return QJsonDocument::fromJson(s_.readLine()).object();
    }

private:
    QLocalSocket s_;
    bool connecte_ = false;
    QString jeton_;
};

}  // namespace vantorel::testspilotage

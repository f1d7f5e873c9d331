#pragma once
// A client of the window's control socket for the figures: one request at a
// time, its reply polled tightly (a coarser wait would be what is measured).

#include "automation/control_protocol.h"

#include <QCoreApplication>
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
            if (attente.elapsed() > 300000) return {};
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return QJsonDocument::fromJson(s_.readLine()).object();
    }

private:
    QLocalSocket s_;
    bool connecte_ = false;
    QString jeton_;
};

}  // namespace vantorel::testspilotage

#pragma once
// The control server: listens on the support folder's Unix socket (this user
// only), cuts each connection's bytes into request lines, refuses what is
// unreadable, closed or without the local token, hands the rest to the
// handler and writes its answer back on the request's connection. Everything
// runs on the thread that owns the server.

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "automation/control_protocol.h"

class QLocalServer;
class QLocalSocket;

namespace vantorel::controle {

inline constexpr qint64 kLigneMax = 1024 * 1024;  // a request line's bound, complete or not

class ServeurControle : public QObject {
    Q_OBJECT
public:
    // Called once per reply, on the server's thread: true with the result, or
    // false with the failure message as a JSON string.
    using Reponse = std::function<void(bool ok, const QJsonValue& valeur)>;
    using Gestionnaire = std::function<void(const Requete&, Reponse)>;

    ServeurControle(Gestionnaire gestionnaire, QObject* parent = nullptr);
    ~ServeurControle() override;

    bool demarrer(QString* message = nullptr);
    void arreter();
    bool actif() const;
    // The socket path of the last start; empty before the first.
    const QString& chemin() const { return chemin_; }

private:
    void nouvelleConnexion();
    void lire(QLocalSocket* connexion);
    void refuser(QLocalSocket* connexion, const Requete& r, const QString& message);

    Gestionnaire gestionnaire_;
    std::function<bool()> autorise_ = &pilotageAutorise;
    std::function<QString()> jeton_ = [] { return jetonLocal(); };
    QString jetonCourant_;
    QLocalServer* serveur_ = nullptr;  // a child of this object; null when stopped
    QString chemin_;
};

}  // namespace vantorel::controle

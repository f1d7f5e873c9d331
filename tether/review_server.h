// The LAN review server: the page, the list of captures, their thumbnails and
// the note that sets a photo's pick flag, on the "revue-lan" thread. Every
// request but the health check carries the per-start token.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vantorel {
class Catalog;
namespace taches {
class FilNomme;
}
}  // namespace vantorel

namespace vantorel::tether {

struct ReviewCapture {
    std::int64_t id = 0;
    QByteArray thumbnail;
    QString caption;
    bool heart = false;
};

class ReviewServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnexionsMax = 32;

    ReviewServer();
    ~ReviewServer() override;

    void setCatalog(std::shared_ptr<Catalog> catalog);
    void setTitle(const QString& title);
    void setRequestTimeoutMs(int ms);
    // The address servers constructed afterwards listen on. A null address
    // (the default) listens on the local network's address that localIPv4()
    // chooses and on the loopback address, never on every interface.
    static void setDefaultBindAddress(const QHostAddress& address);
    void setBindAddress(const QHostAddress& address);

    bool isRunning() const { return running_.load(); }
    quint16 port() const { return port_.load(); }
    QString sessionToken() const;
    int captureCount() const;
    void addCapture(std::int64_t id, const QByteArray& thumbnail, const QString& caption, bool heart);
    QList<ReviewCapture> captures() const;

    void start(quint16 port);
    void stop();
    QString lanUrl() const;
    QString urlForHost(const QString& host) const;
    static QString localIPv4();

    QByteArray buildListJson() const;

public slots:
    void doStart(quint16 port);
    void doStop();

signals:
    void started(quint16 port);
    void stopped();
    void errorOccurred(const QString& message);
    void noteChanged(qint64 photoId, int value);

private slots:
    void onNewConnection();
    void onReadyRead();

private:
    struct Connexion {
        QByteArray buffer;
        QTimer* timer = nullptr;
        bool answered = false;
    };
    void finish(QTcpSocket* socket, int status, const QByteArray& raison, const QByteArray& type,
                const QByteArray& corps);
    void handleRequest(QTcpSocket* socket, const QByteArray& method, const QString& target, const QByteArray& body);
    bool tokenMatches(const QString& query) const;
    void note(QTcpSocket* socket, const QByteArray& body);
    void thumb(QTcpSocket* socket, const QString& path);
    void oublier(QTcpSocket* socket);

    std::unique_ptr<taches::FilNomme> thread_;
    QList<QTcpServer*> servers_;
    QString title_;
    std::shared_ptr<Catalog> catalog_;
    mutable std::mutex lock_;
    QList<ReviewCapture> captures_;
    QByteArray token_;
    std::atomic<bool> running_{false};
    std::atomic<quint16> port_{0};
    std::atomic<int> timeoutMs_{10000};
    QHostAddress bindAddress_;
    QHash<QTcpSocket*, Connexion> connections_;
};

}  // namespace vantorel::tether

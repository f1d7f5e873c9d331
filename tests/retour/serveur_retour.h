#pragma once
// The loopback render-feedback server of tests/support/serveur_retour.py,
// started for one test with its script; its journal read back as JSON.
// A server asked shared is handed, once free, to the next one asked shared
// in the same program, started afresh on its script and journal.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "tests/support/chemin_construction.h"

// The tests' one application object.
inline QCoreApplication& applicationRetour() {
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char arg0[] = "vt_retour_tests";
        static char* argv[] = {arg0, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

// The shared server left free by the last one that used it. Never freed:
// the server ends when the program's end closes its input.
struct ServeurRetourLibre {
    std::unique_ptr<QProcess> processus;
    int port = 0;
};
inline ServeurRetourLibre& serveurRetourLibre() {
    static ServeurRetourLibre* libre = new ServeurRetourLibre;
    return *libre;
}

// POSTs `corps` to `chemin` of the server on `port`; its JSON answer, or
// false when it did not answer 200.
inline bool demanderServeurRetour(int port, const QByteArray& chemin, const QJsonObject& corps, QJsonObject* reponse) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const timeval dix{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &dix, sizeof dix);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &dix, sizeof dix);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray texte = QJsonDocument(corps).toJson(QJsonDocument::Compact);
    const QByteArray demande = "POST " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                               "Content-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(texte.size()) + "\r\n\r\n" + texte;
    QByteArray lu;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        qsizetype envoye = 0;
        while (envoye < demande.size()) {
            const ssize_t n = ::send(s, demande.constData() + envoye, size_t(demande.size() - envoye), MSG_NOSIGNAL);
            if (n <= 0) break;
            envoye += n;
        }
        char tampon[4096];
        ssize_t n = 0;
        while (envoye == demande.size() && (n = ::recv(s, tampon, sizeof tampon, 0)) > 0) lu.append(tampon, n);
    }
    ::close(s);
    if (!lu.startsWith("HTTP/1.") || lu.mid(9, 3) != "200") return false;
    const qsizetype fin = lu.indexOf("\r\n\r\n");
    if (fin < 0) return false;
    if (reponse != nullptr) *reponse = QJsonDocument::fromJson(lu.mid(fin + 4)).object();
    return true;
}

class ServeurRetour {
public:
    enum class Mode { Seul, Partage };
    // Partage: a free shared server if there is one (not with "tls").
    explicit ServeurRetour(const QJsonObject& script, Mode mode = Mode::Seul)
        : partage_(mode == Mode::Partage && !script.contains(QStringLiteral("tls"))) {
        QFile f(dossier_.filePath(QStringLiteral("script.json")));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(script).toJson());
        f.close();
        if (partage_) {
            ServeurRetourLibre& libre = serveurRetourLibre();
            if (libre.processus && libre.processus->state() == QProcess::Running &&
                demanderServeurRetour(libre.port, "/remettre",
                                      {{QStringLiteral("script"), script}, {QStringLiteral("journal"), journal()}},
                                      nullptr)) {
                processus_ = std::move(libre.processus);
                port_ = libre.port;
                return;
            }
            libre.processus.reset();
        }
        QStringList arguments{vantorel::testsupport::cheminConstruitQt(ARL_SERVEUR_RETOUR), f.fileName(), journal()};
        if (partage_) arguments << QStringLiteral("--partage");
        processus_ = std::make_unique<QProcess>();
        processus_->start(QStringLiteral("/usr/bin/python3"), arguments);
        processus_->waitForStarted(10000);
        while (!processus_->canReadLine() && processus_->state() == QProcess::Running)
            processus_->waitForReadyRead(10000);
        port_ = processus_->readLine().trimmed().toInt();
        EXPECT_GT(port_, 0) << "serveur de retour non démarré";
    }
    ~ServeurRetour() {
        QJsonObject reponse;
        if (partage_ && processus_->state() == QProcess::Running &&
            demanderServeurRetour(port_, "/liberer", {}, &reponse) &&
            reponse.value(QStringLiteral("libre")).toBool()) {
            ServeurRetourLibre& libre = serveurRetourLibre();
            libre.processus = std::move(processus_);
            libre.port = port_;
            return;
        }
        processus_->kill();
        processus_->waitForFinished(5000);
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // The address of a server started with "tls" in its script.
    QString adresseTls() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
    QString journal() const { return dossier_.filePath(QStringLiteral("journal.jsonl")); }
    // Every request the server read, in order.
    QList<QJsonObject> requetes() const {
        QList<QJsonObject> out;
        QFile f(journal());
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& ligne : f.readAll().split('\n'))
            if (!ligne.trimmed().isEmpty()) out.append(QJsonDocument::fromJson(ligne).object());
        return out;
    }
    // The steps whose answer the server is holding back (a rule's "delai"),
    // in the order they arrived.
    QStringList retenues() const {
        QFile f(journal() + QStringLiteral(".attente"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList etapes() const {
        QStringList out;
        for (const QJsonObject& o : requetes()) {
            QString e = o.value(QStringLiteral("etape")).toString();
            if (o.contains(QStringLiteral("index"))) e += QLatin1Char(':') + o.value(QStringLiteral("index")).toString();
            out << e;
        }
        return out;
    }

private:
    const bool partage_;
    QTemporaryDir dossier_;
    std::unique_ptr<QProcess> processus_;
    int port_ = 0;
};

inline QJsonObject regle(const char* etape, QJsonObject champs) {
    champs.insert(QStringLiteral("etape"), QString::fromLatin1(etape));
    return champs;
}

inline QJsonObject script(qint64 tailleMorceau, const QJsonArray& regles = {}) {
    return QJsonObject{{QStringLiteral("taille_morceau"), tailleMorceau}, {QStringLiteral("regles"), regles}};
}

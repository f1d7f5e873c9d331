#pragma once
// The loopback render-feedback server of tests/support/serveur_retour.py,
// started for one test with its script; its journal read back as JSON.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

class ServeurRetour {
public:
    explicit ServeurRetour(const QJsonObject& script) {
        QFile f(dossier_.filePath(QStringLiteral("script.json")));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(script).toJson());
        f.close();
        processus_.start(QStringLiteral("/usr/bin/python3"),
                         {vantorel::testsupport::cheminConstruitQt(ARL_SERVEUR_RETOUR), f.fileName(), journal()});
        processus_.waitForStarted(10000);
        while (!processus_.canReadLine() && processus_.state() == QProcess::Running) processus_.waitForReadyRead(10000);
        port_ = processus_.readLine().trimmed().toInt();
        EXPECT_GT(port_, 0) << "serveur de retour non démarré";
    }
    ~ServeurRetour() {
        processus_.kill();
        processus_.waitForFinished(5000);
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
    QTemporaryDir dossier_;
    QProcess processus_;
    int port_ = 0;
};

inline QJsonObject regle(const char* etape, QJsonObject champs) {
    champs.insert(QStringLiteral("etape"), QString::fromLatin1(etape));
    return champs;
}

inline QJsonObject script(qint64 tailleMorceau, const QJsonArray& regles = {}) {
    return QJsonObject{{QStringLiteral("taille_morceau"), tailleMorceau}, {QStringLiteral("regles"), regles}};
}

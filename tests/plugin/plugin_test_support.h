#pragma once
// Plug-in folders written by the tests, a private settings store, data
// folder and control folder per test process.

#include "plugin/host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace arl_plugin {

// One application object, its settings and data folders inside a private
// folder; the control folder holds a token file.
class Environnement : public ::testing::Environment {
public:
    void SetUp() override {
        racine_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", racine_->filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", racine_->filePath("donnees").toUtf8());
        qputenv("ARL_CONTROLE_DOSSIER", racine_->filePath("controle").toUtf8());
        QDir().mkpath(racine_->filePath("controle"));
        QFile jeton(racine_->filePath("controle/jeton"));
        jeton.open(QIODevice::WriteOnly);
        jeton.write("secret-du-jeton");
        jeton.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        static int argc = 1;
        static char nom[] = "vt_plugin_tests";
        static char* argv[] = {nom, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("Extensions"));
    }
    void TearDown() override {
        app_.reset();
        racine_.reset();
    }
    static QString jeton() { return QString::fromUtf8(qgetenv("ARL_CONTROLE_DOSSIER")) + "/jeton"; }

private:
    std::unique_ptr<QTemporaryDir> racine_;
    std::unique_ptr<QCoreApplication> app_;
};

inline QJsonObject manifeste(const QString& nom, const QStringList& permissions = {},
                             const QStringList& points = {"export-post"}) {
    return QJsonObject{{"nom", nom},
                       {"version", "1.0"},
                       {"entree", "run.sh"},
                       {"apiVersion", 1},
                       {"permissions", QJsonArray::fromStringList(permissions)},
                       {"pointsExtension", QJsonArray::fromStringList(points)}};
}

// A plug-in folder `id` under `parent` with its manifest and, unless empty,
// the shell program run.sh.
inline QString creerPlugin(const QString& parent, const QString& id, const QJsonObject& m,
                           const QByteArray& script = {}) {
    const QString d = parent + "/" + id;
    QDir().mkpath(d);
    QFile f(d + "/plugin.json");
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(m).toJson());
    f.close();
    if (!script.isEmpty()) {
        QFile s(d + "/run.sh");
        s.open(QIODevice::WriteOnly);
        s.write("#!/bin/sh\n" + script);
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return d;
}

// The hello of a plug-in serving export-post, as a shell line.
inline QByteArray bonjour(const QString& nom = "P") {
    return "printf '%s\\n' '{\"type\":\"hello\",\"manifest\":" +
           QJsonDocument(manifeste(nom)).toJson(QJsonDocument::Compact) + "}'\n";
}

// A well-behaved plug-in: hello, pong, then `reponse` (a JSON line) to the
// request, which it keeps in request.json; then waits for bye.
inline QByteArray sage(const QByteArray& reponse = R"({"type":"response","id":2,"ok":true,"result":{"vu":1}})") {
    return bonjour() +
           "read -r l\n"
           "printf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\n"
           "read -r l\n"
           "printf '%s\\n' \"$l\" > request.json\n"
           "printf '%s\\n' '" +
           reponse +
           "'\n"
           "read -r l\n";
}

}  // namespace arl_plugin

#pragma once
// The manifest of a plug-in folder ("plugin.json"), its permission and
// extension-point vocabulary. The same rules check the manifest a plug-in
// sends in its "hello".

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel::plugin {

enum class Permission { ReadPhotos = 0, WriteFiles = 1, Network = 2 };

// "lecture-photos", "ecriture-fichiers", "reseau"; empty for another value.
QString toString(Permission p);
// Exact, case-sensitive names only.
std::optional<Permission> permissionFromString(const QString& nom);
// "export-post" and "metadonnees".
bool isKnownExtensionPoint(const QString& point);

inline constexpr int kApiVersion = 1;

struct Manifest {
    QString name;
    QString version;
    int apiVersion = 0;
    QString entry;
    QList<Permission> permissions;
    QStringList extensionPoints;
    QString description;
    QString author;
    QString license;
    bool valid = false;
    QString error;

    // Checked key by key; the first failure empties the record and sets
    // `error`. Never throws.
    static Manifest fromJson(const QJsonObject& o);
    // A regular file of at most kTailleMaxManifeste bytes, read without
    // blocking on a FIFO or device.
    static Manifest fromFile(const QString& path);
};

inline constexpr qint64 kTailleMaxManifeste = 1 << 20;

}  // namespace vantorel::plugin

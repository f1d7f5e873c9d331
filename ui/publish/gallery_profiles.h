#pragma once
// Publish profiles: the web server accounts that galleries are published to,
// kept in the settings array "gallery/profiles". Passwords are never written
// there: they live in the Secret Service under keychainService() and the
// profile's id.

#include <QList>
#include <QString>

namespace vantorel {

struct PublishProfile {
    QString id;  // 8 lower-case hexadecimal digits, fixed; the password's account
    QString name;
    int protocol = 0;  // 0 FTPS, 1 SFTP
    QString host;
    int port = 0;  // 0: the protocol's default
    QString user;
    QString keyFile;  // SFTP private key; empty: password login
    QString remoteDir;
    QString serverAbsPath;
    QString publicBaseUrl;
    bool rememberPassword = true;
};

namespace gallery_profiles {

// The stored profiles, in order; elements without an id are dropped.
QList<PublishProfile> load();
// Rewrites the array from the list (no password).
void save(const QList<PublishProfile>& profiles);
// "studio.ardelune.app.publish".
QString keychainService();
// A fresh id: the first 8 characters of a random UUID.
QString newId();

}  // namespace gallery_profiles
}  // namespace vantorel

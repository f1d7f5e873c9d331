/*
 * Stores the publish profiles as a QSettings array, one element per profile in list order. load
 * and save use the same key names, so a field added to one must be added to the other. The
 * password is not among the fields; keychainService and the profile's id locate it.
 */
#include "ui/publish/gallery_profiles.h"

#include <QSettings>
#include <QUuid>

namespace vantorel::gallery_profiles {

QList<PublishProfile> load() {
    QSettings s;
    QList<PublishProfile> out;
    // Returns the stored element count, 0 when the array does not exist, which gives an empty
    // list.
    const int n = s.beginReadArray(QStringLiteral("gallery/profiles"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        PublishProfile p;
        p.id = s.value(QStringLiteral("id")).toString();
        p.name = s.value(QStringLiteral("name")).toString();
        p.protocol = s.value(QStringLiteral("protocol"), 0).toInt();
        p.host = s.value(QStringLiteral("host")).toString();
        p.port = s.value(QStringLiteral("port"), 0).toInt();
        p.user = s.value(QStringLiteral("user")).toString();
        p.keyFile = s.value(QStringLiteral("keyFile")).toString();
        p.remoteDir = s.value(QStringLiteral("remoteDir")).toString();
        p.serverAbsPath = s.value(QStringLiteral("serverAbsPath")).toString();
        p.publicBaseUrl = s.value(QStringLiteral("publicBaseUrl")).toString();
        p.rememberPassword = s.value(QStringLiteral("rememberPassword"), true).toBool();
        // The id links a profile to its password and to the wizard's choice. Of three elements
        // whose second has no id, the first and third are returned.
        if (!p.id.isEmpty())
            out.append(p);
    }
    s.endArray();
    return out;
}

void save(const QList<PublishProfile>& profiles) {
    QSettings s;
    // Clears the old elements first. Writing two profiles over three would otherwise leave the
    // third one's keys in the settings.
    s.remove(QStringLiteral("gallery/profiles"));
    s.beginWriteArray(QStringLiteral("gallery/profiles"), int(profiles.size()));
    for (int i = 0; i < profiles.size(); ++i) {
        const PublishProfile& p = profiles.at(i);
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("id"), p.id);
        s.setValue(QStringLiteral("name"), p.name);
        s.setValue(QStringLiteral("protocol"), p.protocol);
        s.setValue(QStringLiteral("host"), p.host);
        s.setValue(QStringLiteral("port"), p.port);
        s.setValue(QStringLiteral("user"), p.user);
        s.setValue(QStringLiteral("keyFile"), p.keyFile);
        s.setValue(QStringLiteral("remoteDir"), p.remoteDir);
        s.setValue(QStringLiteral("serverAbsPath"), p.serverAbsPath);
        s.setValue(QStringLiteral("publicBaseUrl"), p.publicBaseUrl);
        s.setValue(QStringLiteral("rememberPassword"), p.rememberPassword);
    }
    s.endArray();
}

QString keychainService() { return QStringLiteral("studio.ardelune.app.publish"); }

// The first group of a UUID is 8 hexadecimal digits, so the cut falls before the first hyphen.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8); }

}  // namespace vantorel::gallery_profiles

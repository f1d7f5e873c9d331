#include "ui/shell/commands/workspace_manager.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>
#include <QVariantList>

#include <algorithm>

namespace vantorel {

WorkspaceManager::WorkspaceManager(QString group) : group_(std::move(group)) {}

QString WorkspaceManager::sanitizeName(const QString& name) {
    QString propre = name;
    propre.replace(QLatin1Char('/'), QLatin1Char('-'));
    propre.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return propre.trimmed();
}

QString WorkspaceManager::key(const QString& name) const { return group_ + QLatin1Char('/') + sanitizeName(name); }

QVariantMap WorkspaceManager::toMap(const WorkspaceLayout& layout) {
    QVariantList tailles;
    tailles.reserve(layout.sizes.size());
    for (const int t : layout.sizes) tailles.append(t);
    QVariantMap map;
    map.insert(QStringLiteral("sidebar"), layout.sidebar);
    map.insert(QStringLiteral("infos"), layout.infos);
    map.insert(QStringLiteral("fullscreen"), layout.fullscreen);
    map.insert(QStringLiteral("density"), layout.density);
    map.insert(QStringLiteral("thumb"), layout.thumb);
    map.insert(QStringLiteral("sizes"), tailles);
    map.insert(QStringLiteral("geometry"), layout.geometry);
    return map;
}

WorkspaceLayout WorkspaceManager::fromMap(const QVariantMap& map) {
    WorkspaceLayout l;
    l.sidebar = map.value(QStringLiteral("sidebar"), true).toBool();
    l.infos = map.value(QStringLiteral("infos"), false).toBool();
    l.fullscreen = map.value(QStringLiteral("fullscreen"), false).toBool();
    l.density = map.value(QStringLiteral("density"), QStringLiteral("normale")).toString();
    l.thumb = map.value(QStringLiteral("thumb"), 0).toInt();
    const QVariantList tailles = map.value(QStringLiteral("sizes")).toList();
    l.sizes.reserve(tailles.size());
    for (const QVariant& t : tailles) l.sizes.append(t.toInt());
    l.geometry = map.value(QStringLiteral("geometry")).toByteArray();
    return l;
}

QByteArray WorkspaceManager::serialize(const WorkspaceLayout& layout) {
    QByteArray blob;
    QDataStream flux(&blob, QIODevice::WriteOnly);
    flux.setVersion(QDataStream::Qt_6_0);
    flux << toMap(layout);
    return blob;
}

WorkspaceLayout WorkspaceManager::deserialize(const QByteArray& blob) {
    QDataStream flux(blob);
    flux.setVersion(QDataStream::Qt_6_0);
    QVariantMap map;
    flux >> map;
    if (flux.status() != QDataStream::Ok) map.clear();
    return fromMap(map);
}

QStringList WorkspaceManager::names() const {
    QSettings reglages;
    reglages.beginGroup(group_);
    QStringList noms = reglages.childKeys();
    reglages.endGroup();
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return noms;
}

bool WorkspaceManager::exists(const QString& name) const { return QSettings().contains(key(name)); }

void WorkspaceManager::save(const QString& name, const WorkspaceLayout& layout) {
    QSettings().setValue(key(name), serialize(layout));
}

std::optional<WorkspaceLayout> WorkspaceManager::load(const QString& name) const {
    QSettings reglages;
    const QString cle = key(name);
    if (!reglages.contains(cle)) return std::nullopt;
    return deserialize(reglages.value(cle).toByteArray());
}

void WorkspaceManager::remove(const QString& name) { QSettings().remove(key(name)); }

void WorkspaceManager::clear() {
    QSettings reglages;
    reglages.beginGroup(group_);
    reglages.remove(QString());
    reglages.endGroup();
}

} // namespace vantorel

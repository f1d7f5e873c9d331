/*
 * Converts window layouts to and from a binary blob and keeps each blob in the settings under a
 * group and a cleaned name. Saving goes from record to map to stream; loading runs the other way,
 * through a bounded hand-written reader in place of Qt's map reader. The map keys and the stream
 * version are the contract between both directions, so a change on one side needs the same change
 * on the other. The group name is the only state held between calls.
 */
#include "ui/shell/commands/workspace_manager.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>
#include <QVariantList>

#include <algorithm>

namespace vantorel {

WorkspaceManager::WorkspaceManager(QString group) : group_(std::move(group)) {}

// Without the replacement, a slash in a name would create a subgroup that names() doesn't list.
// Different names can meet in one key: "A/B" and "A-B" both become "A-B", so saving one overwrites
// the other.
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

// The fallbacks repeat the defaults of the record and have to be kept in step with them. Missing
// sizes give an empty list, and an element that can't be converted becomes 0.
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
    // The map is streamed directly, not wrapped in a variant, so the blob begins with the entry
    // count and has no type tag. That is why reading starts with the map reader.
    flux << toMap(layout);
    return blob;
}

namespace {

// Reading the stored map by hand: Qt's own reader reserves room for a
// container's announced count before reading it, so four bad bytes of a
// corrupt blob ask for gigabytes, and nested lists recurse without end.
// Counts larger than the bytes left are refused, nesting stops at 16, and
// only the types of the stored form and plain scalars are read; anything
// else makes the blob unreadable.
constexpr int kProfondeurDisposition = 16;

bool lireVariantDisposition(QDataStream& flux, QVariant& valeur, int profondeur);

// Every element takes at least one byte, so a count above the bytes left can't be genuine. With 40
// bytes remaining, a count of 41 is refused before any element is read.
bool compteDisposition(QDataStream& flux, quint32& n) {
    flux >> n;
    return flux.status() == QDataStream::Ok && qint64(n) <= flux.device()->bytesAvailable();
}

// Values are read at the depth passed in; the caller adds one for a nested map. On failure the
// entries read so far stay in the map, so the caller must discard them.
bool lireCarteDisposition(QDataStream& flux, QVariantMap& carte, int profondeur) {
    quint32 n = 0;
    if (!compteDisposition(flux, n)) return false;
    for (quint32 i = 0; i < n; ++i) {
        QString cle;
        QVariant valeur;
        flux >> cle;
        if (flux.status() != QDataStream::Ok || !lireVariantDisposition(flux, valeur, profondeur)) return false;
        carte.insert(cle, valeur);
    }
    return true;
}

bool lireVariantDisposition(QDataStream& flux, QVariant& valeur, int profondeur) {
    // Values of the outermost map have depth 0 and each enclosing list or map adds one. A value
    // inside 16 nested containers is still read; one more level fails the whole blob.
    if (profondeur > kProfondeurDisposition) return false;
    quint32 type = 0;
    qint8 nul = 0;
    // The null flag isn't used, but it has to be consumed or the payload after it would be read
    // one byte off.
    flux >> type >> nul;
    if (flux.status() != QDataStream::Ok) return false;
    switch (type) {
    case QMetaType::UnknownType:
        valeur = QVariant();
        return true;
    case QMetaType::QVariantList: {
        quint32 n = 0;
        if (!compteDisposition(flux, n)) return false;
        QVariantList liste;
        for (quint32 i = 0; i < n; ++i) {
            QVariant element;
            if (!lireVariantDisposition(flux, element, profondeur + 1)) return false;
            liste.append(element);
        }
        valeur = liste;
        return true;
    }
    case QMetaType::QVariantMap: {
        QVariantMap carte;
        if (!lireCarteDisposition(flux, carte, profondeur + 1)) return false;
        valeur = carte;
        return true;
    }
    case QMetaType::QStringList: {
        quint32 n = 0;
        if (!compteDisposition(flux, n)) return false;
        QStringList liste;
        // The loop is bounded by the checked count, so it ends even if a read fails midway; one
        // status test after it is enough.
        for (quint32 i = 0; i < n; ++i) {
            QString texte;
            flux >> texte;
            liste.append(texte);
        }
        valeur = liste;
        return flux.status() == QDataStream::Ok;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:  // strings and byte arrays are read in slices of 1 MiB
    case QMetaType::QByteArray: {
        const QMetaType meta{int(type)};
        // Creates a default value of the announced type for load to fill in place. The case labels
        // above limit which types can get here, and the result is handed over only once the read
        // has succeeded.
        QVariant lue(meta);
        if (!meta.load(flux, lue.data()) || flux.status() != QDataStream::Ok) return false;
        valeur = std::move(lue);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

WorkspaceLayout WorkspaceManager::deserialize(const QByteArray& blob) {
    QDataStream flux(blob);
    flux.setVersion(QDataStream::Qt_6_0);
    QVariantMap map;
    // A failed read may leave some entries behind; clearing them gives plain defaults instead of a
    // half-restored layout. An empty blob takes this path too, since its count can't be read.
    if (!lireCarteDisposition(flux, map, 0)) map.clear();
    return fromMap(map);
}

QStringList WorkspaceManager::names() const {
    QSettings reglages;
    reglages.beginGroup(group_);
    // Only direct keys of the group are listed, which covers saved layouts because their cleaned
    // names contain no slash.
    QStringList noms = reglages.childKeys();
    reglages.endGroup();
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Names that differ only in case compare equal at first; the exact comparison then gives
        // them a fixed order, so "Tri" comes before "tri".
        return c != 0 ? c < 0 : a < b;
    });
    return noms;
}

bool WorkspaceManager::exists(const QString& name) const { return QSettings().contains(key(name)); }

void WorkspaceManager::save(const QString& name, const WorkspaceLayout& layout) {
    QSettings().setValue(key(name), serialize(layout));
}

// An unknown name gives no value, while a stored but unreadable blob gives a default layout, so a
// result doesn't prove that the blob was intact.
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
    // Removing an empty key deletes everything in the current group. The beginGroup call is what
    // limits this to the layouts; without it all of the application's settings would go.
    reglages.remove(QString());
    reglages.endGroup();
}

} // namespace vantorel

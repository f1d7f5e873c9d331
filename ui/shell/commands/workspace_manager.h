#pragma once
// Named window layouts: which side panels show, full screen, density, grid
// thumbnail size, splitter sizes and window geometry, stored one settings key
// per name under one group (the main window uses "espaces-travail"). The
// stored value is the QDataStream form (stream version 20, Qt 6.0) of a
// text-keyed variant map. Every operation opens the settings afresh; nothing
// is cached. Interface thread only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vantorel {

struct WorkspaceLayout {
    bool sidebar = true;     // left side bar shown
    bool infos = false;      // information panel shown
    bool fullscreen = false;
    QString density = QStringLiteral("normale");  // "compact", "normale" or "confortable"
    int thumb = 0;           // grid thumbnail size; 0 or less: not recorded
    QList<int> sizes;        // main splitter panes; empty: not recorded
    QByteArray geometry;     // saved window geometry; empty: not recorded
};

class WorkspaceManager {
public:
    explicit WorkspaceManager(QString group);

    // The name with "/" and "\" (key separators of the settings) turned into
    // "-", trimmed.
    static QString sanitizeName(const QString& name);
    QString key(const QString& name) const;

    static QVariantMap toMap(const WorkspaceLayout& layout);
    // Missing keys read as the record's defaults.
    static WorkspaceLayout fromMap(const QVariantMap& map);
    static QByteArray serialize(const WorkspaceLayout& layout);
    // An unreadable or truncated blob gives the defaults.
    static WorkspaceLayout deserialize(const QByteArray& blob);

    // Stored names (sanitised), in case-insensitive order.
    QStringList names() const;
    bool exists(const QString& name) const;
    void save(const QString& name, const WorkspaceLayout& layout);
    std::optional<WorkspaceLayout> load(const QString& name) const;
    void remove(const QString& name);
    // Removes every layout of the group, nothing else.
    void clear();

private:
    QString group_;
};

} // namespace vantorel

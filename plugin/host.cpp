/*
 * Keeps the plug-in records in memory in step with the settings. discover() rebuilds the records
 * from the folders and adds the saved flag and grants to each; the setters write the settings
 * first, then the record if there is one. Queries answer from memory and return copies, so callers
 * hold nothing that the lock protects. Logs, outcomes and errors sit in maps of their own, keyed
 * by plug-in id.
 */
#include "plugin/host.h"

#include "plugin/options_extensions.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vantorel::plugin {

Q_LOGGING_CATEGORY(lcPluginsCategorie, "vantorel.plugins")

const QLoggingCategory& lcPlugins() { return lcPluginsCategorie(); }

namespace {

QString cleActif(const QString& id) { return QStringLiteral("plugins/%1/actif").arg(id); }
QString clePermissions(const QString& id) { return QStringLiteral("plugins/%1/permissions").arg(id); }

constexpr int kLignesJournal = 500;

}  // namespace

Host::Host(QObject* parent) : QObject(parent) {}

void Host::discover() {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    // Logs, states and last errors are left alone, so they survive a new discovery, even for a
    // plug-in whose folder is gone.
    plugins_.clear();
    searchDirs_.clear();
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!donnees.isEmpty()) searchDirs_.append(donnees + QStringLiteral("/plugins"));
    searchDirs_.append(dossiersDeLEnvironnement());
    // The order decides between duplicates: a later folder's plug-in replaces an earlier one with
    // the same id, so those from the environment win over the one in the application data.
    for (const QString& d : std::as_const(searchDirs_)) scanDir(d);
}

void Host::scanDir(const QString& folder) {
    const QDir dossier(folder);
    if (!dossier.exists()) return;
    const QFileInfoList sous = dossier.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : sous) {
        const QString manifeste = f.absoluteFilePath() + QStringLiteral("/plugin.json");
        // A folder without a manifest is passed over, while one with an invalid manifest or a
        // missing executable is still recorded, with the reason in manifest.error.
        if (!QFileInfo::exists(manifeste)) continue;
        PluginInfo info;
        // The id is the folder's name, not something read from the manifest; renaming the folder
        // therefore detaches the plug-in from its saved flag and grants.
        info.id = f.fileName();
        info.dir = f.absoluteFilePath();
        info.manifest = Manifest::fromFile(manifeste);
        if (info.manifest.valid) {
            info.executable = QDir::cleanPath(info.dir + QLatin1Char('/') + info.manifest.entry);
            if (!QFileInfo::exists(info.executable)) {
                info.manifest.valid = false;
                info.manifest.error = QStringLiteral("exécutable « %1 » introuvable").arg(info.manifest.entry);
            }
        }
        loadPersistedState(info);
        plugins_.insert(info.id, info);
    }
}

void Host::loadPersistedState(PluginInfo& info) const {
    QSettings s;
    // A plug-in never seen before starts disabled and with no permission.
    info.enabled = s.value(cleActif(info.id), false).toBool();
    info.granted = s.value(clePermissions(info.id)).toStringList();
}

std::optional<PluginInfo> Host::find(const QString& id) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    const auto it = plugins_.constFind(id);
    if (it == plugins_.constEnd()) return std::nullopt;
    return *it;
}

void Host::setEnabled(const QString& id, bool on) {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    {
        QSettings s;
        // Saved even when no record has this id; a later discover() then picks the value up.
        s.setValue(cleActif(id), on);
        s.sync();
    }
    if (auto it = plugins_.find(id); it != plugins_.end()) it->enabled = on;
}

bool Host::isEnabled(const QString& id) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    const auto it = plugins_.constFind(id);
    return it != plugins_.constEnd() && it->enabled;
}

void Host::grant(const QString& id, Permission p) {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    const QString nom = toString(p);
    {
        QSettings s;
        // The saved list is read again rather than copied from the record, so a grant also works
        // for an id not discovered yet. The host's lock keeps two grants from overwriting each
        // other.
        QStringList liste = s.value(clePermissions(id)).toStringList();
        if (!liste.contains(nom)) {
            liste.append(nom);
            s.setValue(clePermissions(id), liste);
            s.sync();
        }
    }
    if (auto it = plugins_.find(id); it != plugins_.end() && !it->granted.contains(nom)) it->granted.append(nom);
}

void Host::revoke(const QString& id, Permission p) {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    const QString nom = toString(p);
    {
        QSettings s;
        QStringList liste = s.value(clePermissions(id)).toStringList();
        if (liste.removeAll(nom) > 0) {
            s.setValue(clePermissions(id), liste);
            s.sync();
        }
    }
    if (auto it = plugins_.find(id); it != plugins_.end()) it->granted.removeAll(nom);
}

bool Host::isGranted(const QString& id, Permission p) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    const auto it = plugins_.constFind(id);
    // The enabled flag plays no part here: a disabled plug-in keeps its grants.
    return it != plugins_.constEnd() && it->granted.contains(toString(p));
}

void Host::recordLog(const QString& id, const QStringList& lines) {
    if (lines.isEmpty()) return;
    std::lock_guard<std::recursive_mutex> l(verrou_);
    QStringList& journal = logs_[id];
    for (const QString& ligne : lines) {
        journal.append(ligne);
        // Emitted with the lock held. A directly connected slot may call back into the host
        // because the mutex is recursive, but it must not wait for another thread that needs the
        // host.
        emit pluginLog(id, ligne);
    }
    // Drops the oldest lines: with 480 kept and 30 added, the size is 510, and mid(10) leaves the
    // newest 500.
    if (journal.size() > kLignesJournal) journal = journal.mid(journal.size() - kLignesJournal);
}

void Host::setFailed(const QString& id, const QString& reason) {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    // State and reason are stored before the signal, so a slot that reads state() or lastError()
    // gets this failure.
    states_[id] = 2;
    lastErrors_[id] = reason;
    qCWarning(lcPlugins).noquote() << "plugin" << id << "en échec :" << reason;
    emit pluginFailed(id, reason);
}

void Host::terminerBien(const QString& id) {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    states_[id] = 1;
    // A good end clears the error, so lastError() is empty unless the latest outcome was a
    // failure.
    lastErrors_.remove(id);
}

QList<PluginInfo> Host::plugins() const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    return plugins_.values();
}

QStringList Host::searchDirs() const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    return searchDirs_;
}

QStringList Host::log(const QString& id) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    return logs_.value(id);
}

int Host::state(const QString& id) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    return states_.value(id, 0);
}

QString Host::lastError(const QString& id) const {
    std::lock_guard<std::recursive_mutex> l(verrou_);
    return lastErrors_.value(id);
}

}  // namespace vantorel::plugin

#include "moc_host.cpp"

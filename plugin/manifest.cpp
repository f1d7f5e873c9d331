/*
 * Turns JSON into a checked Manifest, from a file or from an object already at hand. fromFile()
 * opens, bounds and reads the file, parses it and passes the root object to fromJson(), which
 * holds the rules on content. The checks run in a fixed order and stop at the first failure, so
 * the error names one problem at a time. Permissions pass between enum and text through one table
 * of names, toString().
 */
#include "plugin/manifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::plugin {

namespace {

// Starts from a fresh record, so fields read before the failure are not handed on and `valid`
// stays false.
Manifest echec(const QString& message) {
    Manifest m;
    m.error = message;
    return m;
}

// A value of another type counts as empty, so a number given for "nom" is refused like a missing
// one.
QString texte(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

// A JSON number as a 32-bit integer; -1 when not whole or out of range.
int entier32(double d) {
    // The range is tested before the cast, because converting a double that int cannot hold is
    // undefined. 1.5 and 3e9 both give -1.
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return -1;
    return int(d);
}

}  // namespace

// permissionFromString() compares with these names, and the host looks them up in the granted
// list. A new permission needs its case here and its place in the loop below.
QString toString(Permission p) {
    switch (p) {
    case Permission::ReadPhotos:
        return QStringLiteral("lecture-photos");
    case Permission::WriteFiles:
        return QStringLiteral("ecriture-fichiers");
    case Permission::Network:
        return QStringLiteral("reseau");
    }
    return {};
}

std::optional<Permission> permissionFromString(const QString& nom) {
    for (Permission p : {Permission::ReadPhotos, Permission::WriteFiles, Permission::Network})
        if (nom == toString(p)) return p;
    return std::nullopt;
}

bool isKnownExtensionPoint(const QString& point) {
    return point == QLatin1String("export-post") || point == QLatin1String("metadonnees");
}

Manifest Manifest::fromJson(const QJsonObject& o) {
    Manifest m;
    // Trimmed for the test only: a field of blanks is refused, while " abc" is kept with its
    // space.
    const auto requis = [&](const char* cle, QString* champ) {
        *champ = texte(o.value(QLatin1String(cle)));
        return !champ->trimmed().isEmpty();
    };
    if (!requis("nom", &m.name)) return echec(QStringLiteral("champ « nom » manquant ou vide"));
    if (!requis("version", &m.version)) return echec(QStringLiteral("champ « version » manquant ou vide"));
    if (!requis("entree", &m.entry)) return echec(QStringLiteral("champ « entree » manquant ou vide"));
    // Refuses ".." anywhere in the text, so "bin/run" passes while "../run" and also "a..b" do
    // not.
    if (m.entry.contains(QLatin1String("..")) || m.entry.startsWith(QLatin1Char('/')))
        return echec(QStringLiteral("« entree » doit être un chemin relatif interne au plugin"));

    const QJsonValue api = o.value(QLatin1String("apiVersion"));
    if (!api.isDouble()) return echec(QStringLiteral("champ « apiVersion » manquant ou non entier"));
    // A fractional version passes the type test above, becomes -1 here and is refused as
    // incompatible.
    m.apiVersion = entier32(api.toDouble());
    if (m.apiVersion != kApiVersion)
        return echec(QStringLiteral("apiVersion %1 incompatible (attendu %2)").arg(m.apiVersion).arg(kApiVersion));

    const QJsonValue perms = o.value(QLatin1String("permissions"));
    // The key must be there, but an empty array is accepted: the plug-in then asks for nothing.
    if (!perms.isArray()) return echec(QStringLiteral("champ « permissions » manquant ou non tableau"));
    for (const QJsonValue& v : perms.toArray()) {
        const QString nom = texte(v);
        const std::optional<Permission> p = permissionFromString(nom);
        if (!p) return echec(QStringLiteral("permission inconnue : « %1 »").arg(nom));
        // Repeats are dropped, and the order of first appearance is kept.
        if (!m.permissions.contains(*p)) m.permissions.append(*p);
    }

    const QJsonValue points = o.value(QLatin1String("pointsExtension"));
    if (!points.isArray()) return echec(QStringLiteral("champ « pointsExtension » manquant ou non tableau"));
    for (const QJsonValue& v : points.toArray()) {
        const QString point = texte(v);
        if (!isKnownExtensionPoint(point)) return echec(QStringLiteral("point d'extension inconnu : « %1 »").arg(point));
        if (!m.extensionPoints.contains(point)) m.extensionPoints.append(point);
    }
    // Unlike permissions, this list may not be empty, since a call needs a declared point.
    if (m.extensionPoints.isEmpty()) return echec(QStringLiteral("aucun point d'extension déclaré"));

    // Optional texts: missing or of another type, they stay empty and refuse nothing.
    m.description = texte(o.value(QLatin1String("description")));
    m.author = texte(o.value(QLatin1String("auteur")));
    m.license = texte(o.value(QLatin1String("licence")));
    // Set last, after each check has passed.
    m.valid = true;
    return m;
}

Manifest Manifest::fromFile(const QString& path) {
    const auto illisible = [](const QString& raison) { return echec(QStringLiteral("plugin.json illisible : %1").arg(raison)); };
    // Opened without blocking (a FIFO at the name returns at once), then
    // refused unless a regular file within the bound.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return illisible(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the one read below,
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return illisible(QStringLiteral("pas un fichier ordinaire"));
    }
    // Spares reading a file known to be too long. The loop below counts again, because the file
    // can grow after this.
    if (st.st_size > kTailleMaxManifeste) {
        ::close(fd);
        return illisible(QStringLiteral("fichier de plus de %1 octets").arg(kTailleMaxManifeste));
    }
    QByteArray octets;
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The text is taken before close(), which may change errno.
            const QString raison = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return illisible(raison);
        }
        if (n == 0) break;
        octets.append(tampon, n);
        // Exactly 1048576 bytes pass. Checked after each piece, so the array exceeds the bound by
        // one buffer at most.
        if (octets.size() > kTailleMaxManifeste) {
            ::close(fd);
            return illisible(QStringLiteral("fichier de plus de %1 octets").arg(kTailleMaxManifeste));
        }
    }
    ::close(fd);
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(octets, &erreur);
    if (erreur.error != QJsonParseError::NoError)
        return echec(QStringLiteral("plugin.json invalide : %1 (offset %2)").arg(erreur.errorString()).arg(erreur.offset));
    if (!doc.isObject()) return echec(QStringLiteral("plugin.json : l'objet racine attendu n'est pas présent"));
    return fromJson(doc.object());
}

}  // namespace vantorel::plugin

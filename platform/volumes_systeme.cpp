/*
 * Answers questions about mounted volumes from the kernel's tables and from UDisks2 on the system
 * bus. The removable test and the ejection follow the same chain: mount path, device, UDisks2
 * block object, drive object, then the drive's properties. The mount watch is separate and lives
 * in a handle that the caller gives back to retirerObservateur(). Bus calls block the calling
 * thread until a reply or their time limit.
 */
#include "platform/volumes_systeme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QStringList>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace vantorel::volumes_systeme {

struct Observateur {
    int fd = -1;
    QSocketNotifier* notificateur = nullptr;
};

namespace {

const QString kUdisks = QStringLiteral("org.freedesktop.UDisks2");
// The limit applies to each call, so the unmount and the eject or power-off after it have 60 s
// apiece. Unmounting first writes pending data to the card, which can take far longer than reading
// a property.
constexpr int kDelaiEjectionMs = 60000;
constexpr int kDelaiProprieteMs = 2000;

QString nomUtilisateur() {
    const QString env = qEnvironmentVariable("USER");
    if (!env.isEmpty()) return env;
    if (const passwd* pw = getpwuid(getuid())) return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

bool estReseau(const QByteArray& type) {
    // FUSE file systems report their type with a "fuse." prefix, so both spellings are needed.
    // gfs2 sits on a block device, so the "/dev/" test in estAmovible() alone would let it
    // through.
    static const QList<QByteArray> reseau{"nfs",  "nfs4",     "cifs",       "smb3",      "smbfs",     "ncpfs",
                                          "afs",  "9p",       "ceph",       "glusterfs", "davfs",     "fuse.sshfs",
                                          "sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs", "lustre", "gfs2"};
    return reseau.contains(type.toLower());
}

// UDisks2 names a block device's object after its kernel name, every byte
// outside [A-Za-z0-9] written "_" and two hexadecimal digits.
QString objetBloc(const QByteArray& peripherique) {
    const QByteArray nom = peripherique.mid(peripherique.lastIndexOf('/') + 1);
    QString echappe;
    for (char c : nom) {
        const bool simple = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // The cast to uchar keeps bytes above 0x7f positive, so 0xe9 gives "_e9"; in the same way
        // "dm-0" becomes "dm_2d0".
        echappe += simple ? QString(QChar(c)) : QStringLiteral("_%1").arg(uchar(c), 2, 16, QChar('0'));
    }
    return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + echappe;
}

// A property of a UDisks2 object; an invalid variant (and the bus's reason)
// when it cannot be read.
QVariant propriete(QDBusConnection& bus, const QString& objet, const QString& interface, const QString& nom,
                   int delaiMs, QString* erreur = nullptr) {
    QDBusMessage m = QDBusMessage::createMethodCall(kUdisks, objet, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << kUdisks + '.' + interface << nom;
    const QDBusMessage r = bus.call(m, QDBus::Block, delaiMs);
    // *erreur is written on failure only; ejecter() relies on it staying empty after a successful
    // read.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) {
        if (erreur) *erreur = r.errorMessage();
        return {};
    }
    return qvariant_cast<QDBusVariant>(r.arguments().at(0)).variant();
}

QString lecteurDe(QDBusConnection& bus, const QString& bloc, QString* erreur = nullptr) {
    const QVariant v = propriete(bus, bloc, QStringLiteral("Block"), QStringLiteral("Drive"), kDelaiProprieteMs, erreur);
    if (!v.isValid()) return {};
    const QString chemin = qvariant_cast<QDBusObjectPath>(v).path();
    // UDisks2 gives "/" for a block device without a drive. The result is then empty with no
    // reason set, which is how ejecter() tells "no drive" from "could not ask".
    return chemin == QLatin1String("/") ? QString() : chemin;
}

// The kernel's flag of the whole disk holding `peripherique` ("/dev/sdb1"
// gives /sys/block/sdb/removable).
bool amovibleSelonNoyau(const QByteArray& peripherique) {
    if (!peripherique.startsWith("/dev/")) return false;
    const QString nom = QString::fromLocal8Bit(peripherique.mid(peripherique.lastIndexOf('/') + 1));
    // Resolving the link gives the place in the device tree, where a partition's folder lies
    // inside its disk's: ".../block/sdb/sdb1" holds a "partition" file, so its parent
    // ".../block/sdb" is the one read. An unknown device resolves to an empty path.
    QString dossier = QFileInfo(QStringLiteral("/sys/class/block/") + nom).canonicalFilePath();
    if (dossier.isEmpty()) return false;
    if (QFileInfo::exists(dossier + QStringLiteral("/partition"))) dossier = QFileInfo(dossier).path();
    QFile f(dossier + QStringLiteral("/removable"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(8).trimmed() == "1";
}

bool echec(QString* erreur, const QString& texte) {
    if (erreur) *erreur = texte;
    return false;
}

}  // namespace

QStringList racinesMontage() {
    const QString u = nomUtilisateur();
    if (u.isEmpty()) return {};
    return {QStringLiteral("/media/") + u + '/', QStringLiteral("/run/media/") + u + '/'};
}

bool ejectionDisponible() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    if (bus.interface()->isServiceRegistered(kUdisks).value()) return true;
    // UDisks2 may be installed without running yet; the bus starts an activatable service when it
    // is first called, so that counts as available.
    const QDBusReply<QStringList> activables = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activables.isValid() && activables.value().contains(kUdisks);
}

bool estAmovible(const QString& chemin) {
    const QStorageInfo s(chemin);
    if (!s.isValid() || estReseau(s.fileSystemType())) return false;
    const QByteArray peripherique = s.device();
    if (!peripherique.startsWith("/dev/")) return false;  // no block device: not a local disk
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        const QString lecteur = lecteurDe(bus, objetBloc(peripherique));
        if (!lecteur.isEmpty()) {
            const QVariant amovible =
                propriete(bus, lecteur, QStringLiteral("Drive"), QStringLiteral("Removable"), kDelaiProprieteMs);
            // Once UDisks2 has answered, its word is final, even when both properties are false.
            // The kernel's flag is used only when the bus, the drive or the Removable property
            // cannot be had.
            if (amovible.isValid()) {
                if (amovible.toBool()) return true;
                return propriete(bus, lecteur, QStringLiteral("Drive"), QStringLiteral("Ejectable"), kDelaiProprieteMs)
                    .toBool();
            }
        }
    }
    return amovibleSelonNoyau(peripherique);
}

Observateur* installerObservateur(std::function<void()> rappel) {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    auto* o = new Observateur;
    o->fd = fd;
    // The kernel reports a changed mount table as an exceptional condition, not as new data; the
    // file is readable at any time, so a Read notifier would fire without end.
    o->notificateur = new QSocketNotifier(fd, QSocketNotifier::Exception);
    QObject::connect(o->notificateur, &QSocketNotifier::activated, o->notificateur, [fd, rappel] {
        // The flag stays raised until the table is read again from the start.
        char tampon[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, tampon, sizeof tampon) > 0) {
        }
        // This runs inside the notifier's own signal, so the callback must not call
        // retirerObservateur() directly; VolumesAmovibles posts its refresh for later instead.
        if (rappel) rappel();
    });
    return o;
}

void retirerObservateur(Observateur* observateur) {
    if (observateur == nullptr) return;
    // The notifier goes before the descriptor is closed, so it never watches a number that another
    // open file may have taken over.
    delete observateur->notificateur;
    ::close(observateur->fd);
    delete observateur;
}

bool ejecter(const QString& chemin, QString* erreur) {
    const QStorageInfo stockage(chemin);
    // QStorageInfo answers for whichever mount contains the path: once "/media/u/CARTE" is
    // unmounted it would describe the file system above it, perhaps "/". Comparing the roots keeps
    // the unmount from reaching that one.
    if (!stockage.isValid() || QDir::cleanPath(stockage.rootPath()) != QDir::cleanPath(chemin))
        return echec(erreur,
                     QCoreApplication::translate("VolumesAmovibles", "aucun volume n'est monté sur %1").arg(chemin));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return echec(erreur, bus.lastError().message());
    const QString bloc = objetBloc(stockage.device());
    QString raison;
    const QString lecteur = lecteurDe(bus, bloc, &raison);
    // Giving up here leaves the volume mounted and untouched.
    if (!raison.isEmpty()) return echec(erreur, raison);

    const QVariantMap sansOption;
    QDBusMessage demontage =
        QDBusMessage::createMethodCall(kUdisks, bloc, kUdisks + QStringLiteral(".Filesystem"), QStringLiteral("Unmount"));
    demontage << sansOption;
    const QDBusMessage reponse = bus.call(demontage, QDBus::Block, kDelaiEjectionMs);
    if (reponse.type() != QDBusMessage::ReplyMessage) return echec(erreur, reponse.errorMessage());
    if (lecteur.isEmpty()) return true;  // no drive behind the file system: nothing to eject

    // An unreadable property counts as false and leads to PowerOff.
    const bool ejectable =
        propriete(bus, lecteur, QStringLiteral("Drive"), QStringLiteral("Ejectable"), kDelaiProprieteMs).toBool();
    QDBusMessage fin = QDBusMessage::createMethodCall(kUdisks, lecteur, kUdisks + QStringLiteral(".Drive"),
                                                      ejectable ? QStringLiteral("Eject") : QStringLiteral("PowerOff"));
    fin << sansOption;
    const QDBusMessage r = bus.call(fin, QDBus::Block, kDelaiEjectionMs);
    // The file system is already unmounted at this point, so false does not mean that the volume
    // is still in use.
    if (r.type() != QDBusMessage::ReplyMessage) return echec(erreur, r.errorMessage());
    return true;
}

}  // namespace vantorel::volumes_systeme

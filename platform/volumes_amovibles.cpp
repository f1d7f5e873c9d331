#include "platform/volumes_amovibles.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <pwd.h>
#include <unistd.h>

namespace vantorel {

namespace {

std::function<QList<VolumeAmovible>()>& sourceVolumes() {
    static std::function<QList<VolumeAmovible>()> source;
    return source;
}

QString nomUtilisateur() {
    const QString env = qEnvironmentVariable("USER");
    if (!env.isEmpty()) return env;
    if (const passwd* pw = getpwuid(getuid())) return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

const QString kUdisks = QStringLiteral("org.freedesktop.UDisks2");

// UDisks2 names a block device's object after its kernel name, every byte
// outside [A-Za-z0-9] written "_" and two hexadecimal digits.
QString objetBloc(const QByteArray& peripherique) {
    QByteArray nom = peripherique.mid(peripherique.lastIndexOf('/') + 1);
    QString echappe;
    for (char c : nom) {
        const bool simple = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        echappe += simple ? QString(QChar(c)) : QStringLiteral("_%1").arg(uchar(c), 2, 16, QChar('0'));
    }
    return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + echappe;
}

bool echec(QString* erreur, const QString& texte) {
    if (erreur) *erreur = texte;
    return false;
}

}  // namespace

VolumesAmovibles::VolumesAmovibles(QObject* parent) : QObject(parent) {
    connus_ = sourceVolumes() ? sourceVolumes()() : volumesDuSysteme();
    minuterie_.setInterval(2000);
    connect(&minuterie_, &QTimer::timeout, this, &VolumesAmovibles::actualiser);
    minuterie_.start();
}

VolumesAmovibles* VolumesAmovibles::partage() {
    static VolumesAmovibles* instance = new VolumesAmovibles(QCoreApplication::instance());
    return instance;
}

void VolumesAmovibles::poserSourcePourTests(std::function<QList<VolumeAmovible>()> source) {
    sourceVolumes() = std::move(source);
    partage()->actualiser();
}

QList<VolumeAmovible> VolumesAmovibles::cartes() const {
    QList<VolumeAmovible> liste;
    for (const VolumeAmovible& v : connus_)
        if (!v.dossierDcim.isEmpty()) liste << v;
    return liste;
}

VolumeAmovible VolumesAmovibles::volumePour(const QString& racine, bool* trouve) const {
    for (const VolumeAmovible& v : connus_)
        if (v.racine == racine) {
            if (trouve) *trouve = true;
            return v;
        }
    if (trouve) *trouve = false;
    return {};
}

void VolumesAmovibles::actualiser() {
    const QList<VolumeAmovible> nouveaux = sourceVolumes() ? sourceVolumes()() : volumesDuSysteme();
    if (nouveaux == connus_) return;
    QStringList retires;
    for (const VolumeAmovible& v : connus_) {
        bool reste = false;
        for (const VolumeAmovible& n : nouveaux) reste = reste || n.racine == v.racine;
        if (!reste) retires << v.racine;
    }
    connus_ = nouveaux;
    for (const QString& r : retires) emit volumeRetire(r);
    emit volumesChanges();
}

QList<VolumeAmovible> VolumesAmovibles::volumesDuSysteme() {
    const QString utilisateur = nomUtilisateur();
    QList<VolumeAmovible> liste;
    if (utilisateur.isEmpty()) return liste;
    const QStringList bases{QStringLiteral("/media/") + utilisateur + '/',
                            QStringLiteral("/run/media/") + utilisateur + '/'};
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady()) continue;
        const QString racine = s.rootPath();
        bool sous = false;
        for (const QString& b : bases) sous = sous || (racine.startsWith(b) && racine.size() > b.size());
        if (!sous) continue;
        VolumeAmovible v;
        v.racine = racine;
        v.nom = s.displayName().isEmpty() ? QFileInfo(racine).fileName() : s.displayName();
        const QString dcim = QDir(racine).filePath(QStringLiteral("DCIM"));
        if (QFileInfo(dcim).isDir()) v.dossierDcim = dcim;
        v.capacite = s.bytesTotal();
        liste << v;
    }
    return liste;
}

bool ejectionDisponible() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    if (bus.interface()->isServiceRegistered(kUdisks).value()) return true;
    const QDBusReply<QStringList> activables = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activables.isValid() && activables.value().contains(kUdisks);
}

bool ejecterVolume(const QString& racine, QString* erreur) {
    const QStorageInfo stockage(racine);
    if (!stockage.isValid() || QDir::cleanPath(stockage.rootPath()) != QDir::cleanPath(racine))
        return echec(erreur, QCoreApplication::translate("VolumesAmovibles", "volume non monté\u00a0: %1").arg(racine));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return echec(erreur, QCoreApplication::translate("VolumesAmovibles", "bus système injoignable"));
    const QString bloc = objetBloc(stockage.device());
    const QVariantMap sansOption;

    QDBusMessage demontage = QDBusMessage::createMethodCall(kUdisks, bloc, kUdisks + QStringLiteral(".Filesystem"),
                                                            QStringLiteral("Unmount"));
    demontage << sansOption;
    const QDBusMessage reponse = bus.call(demontage, QDBus::Block, 60000);
    if (reponse.type() == QDBusMessage::ErrorMessage) return echec(erreur, reponse.errorMessage());

    QDBusMessage propriete = QDBusMessage::createMethodCall(
        kUdisks, bloc, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    propriete << kUdisks + QStringLiteral(".Block") << QStringLiteral("Drive");
    const QDBusMessage lecteur = bus.call(propriete, QDBus::Block, 10000);
    if (lecteur.type() == QDBusMessage::ErrorMessage || lecteur.arguments().isEmpty())
        return echec(erreur, lecteur.errorMessage());
    const QString chemin =
        qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(lecteur.arguments().at(0)).variant()).path();
    if (chemin.isEmpty() || chemin == QLatin1String("/")) return true;  // unmounted; nothing to power off

    QDBusMessage extinction = QDBusMessage::createMethodCall(kUdisks, chemin, kUdisks + QStringLiteral(".Drive"),
                                                             QStringLiteral("PowerOff"));
    extinction << sansOption;
    const QDBusMessage fin = bus.call(extinction, QDBus::Block, 30000);
    if (fin.type() == QDBusMessage::ErrorMessage) return echec(erreur, fin.errorMessage());
    return true;
}

}  // namespace vantorel

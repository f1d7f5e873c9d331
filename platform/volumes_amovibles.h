#pragma once
// Removable volumes as the import sees them: the file systems mounted under
// /media/$USER and /run/media/$USER, polled every 2 s and compared, memory
// cards being those that hold a "DCIM" folder; and their ejection through
// UDisks2 on the system bus. Interface thread, except ejecterVolume.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vantorel {

struct VolumeAmovible {
    QString racine;        // mount path
    QString nom;           // display name
    QString dossierDcim;   // its "DCIM" folder; empty when it has none
    qint64 capacite = 0;   // total bytes; 0 or less when unknown
    bool operator==(const VolumeAmovible&) const = default;
};

class VolumesAmovibles : public QObject {
    Q_OBJECT
public:
    // The shared watcher, created on first use (the application must exist).
    static VolumesAmovibles* partage();
    // Replaces the listing of mounted volumes by `source` and compares at
    // once; an empty function restores the listing of the system.
    static void poserSourcePourTests(std::function<QList<VolumeAmovible>()> source);

    // The known volumes with a DCIM folder, in listing order.
    QList<VolumeAmovible> cartes() const;
    // The known volume mounted at `racine`; an empty record (and *trouve
    // false) when none.
    VolumeAmovible volumePour(const QString& racine, bool* trouve = nullptr) const;
    // Lists the volumes now and signals the differences.
    void actualiser();

    // The listing of the system: mounted, ready file systems under the
    // user's media folders.
    static QList<VolumeAmovible> volumesDuSysteme();

signals:
    void volumesChanges();
    void volumeRetire(const QString& racine);

private:
    explicit VolumesAmovibles(QObject* parent);
    QList<VolumeAmovible> connus_;
    QTimer minuterie_;
};

// True when UDisks2 answers on the system bus (registered or activatable).
bool ejectionDisponible();
// Unmounts the file system mounted at `racine` and powers off its drive
// through UDisks2; false with UDisks2's message (or ours) in *erreur. Blocks
// up to a minute; any thread.
bool ejecterVolume(const QString& racine, QString* erreur);

}  // namespace vantorel

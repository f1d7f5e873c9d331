#pragma once
// Removable volumes: the file systems mounted under the user's media folders
// that are removable, memory cards being those with a "DCIM" folder at their
// root; arrivals and removals announced as the mount table changes, and an
// ejection on a thread of its own. ARL_CARTE_SIMULEE names a folder shown as
// the only card, polled every 500 ms. Interface thread.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

namespace vantorel {

namespace volumes_systeme {
struct Observateur;
}

struct VolumeAmovible {
    QString racine;         // mount path, or the simulated card's folder
    QString nom;            // display name
    QString dcim;           // its "DCIM" folder; empty when it has none
    qint64 octetsTotal = 0; // total bytes
    bool simulee = false;   // the folder of ARL_CARTE_SIMULEE
    bool operator==(const VolumeAmovible&) const = default;
};

class VolumesAmovibles : public QObject {
    Q_OBJECT
public:
    // The shared instance, child of the application; made again when gone.
    static VolumesAmovibles* partage();
    // Replaces the listing of system volumes by `source` and compares at
    // once; an empty function restores the system's.
    static void poserSource(std::function<QList<VolumeAmovible>()> source);
    // Replaces the removable test of the system listing (volumes no drive
    // backs, such as a tmpfs); empty restores the system's.
    static void poserTestAmovible(std::function<bool(const QString&)> test);

    explicit VolumesAmovibles(QObject* parent = nullptr);
    ~VolumesAmovibles() override;

    // The volumes as they are now, sorted by name; changes nothing.
    QList<VolumeAmovible> lister() const;
    // Lists again and signals the differences.
    void rafraichir();
    // The value of ARL_CARTE_SIMULEE.
    static QString dossierSimule();
    // The first folder of `racine` named "DCIM" in any case; empty without.
    static QString dcimDe(const QString& racine);
    // The known volumes with a DCIM folder, in list order.
    QList<VolumeAmovible> cartes() const;
    // The known volume whose root is exactly `racine`; an empty record (and
    // *trouve false) when none.
    VolumeAmovible volumePour(const QString& racine, bool* trouve = nullptr) const;
    // Ejects the volume at `racine` off the interface thread; ignored while
    // an ejection runs. The end comes through `ejectionTerminee`.
    void ejecter(const QString& racine);
    void finEjection(const QString& racine, bool reussie, const QString& message);

signals:
    void volumesChanges();
    void carteArrivee(const vantorel::VolumeAmovible& volume);
    void volumeRetire(const QString& racine);
    void ejectionTerminee(const QString& racine, bool reussie, const QString& message);

private:
    QList<VolumeAmovible> volumes_;
    QTimer minuteurSimulation_;
    volumes_systeme::Observateur* observateur_ = nullptr;
    struct FilEjection;
    FilEjection* filEjection_ = nullptr;  // the running ejection, at most one
    QSet<QString> simuleesEjectees_;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::VolumeAmovible)

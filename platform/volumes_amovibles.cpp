/*
 * Keeps a list of removable volumes and turns the differences between two listings into signals.
 * The list comes from a simulated folder, an injected function or the system's mounts, in that
 * order of preference. After construction volumes_ is replaced in rafraichir() alone, which the
 * mount notices, the simulation timer, poserSource() and the end of an ejection all lead to. An
 * ejection blocks on a worker thread, which posts its outcome back to the interface thread.
 */
#include "platform/volumes_amovibles.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>

#include "platform/options_plateforme.h"
#include "platform/volumes_systeme.h"

namespace vantorel {

struct VolumesAmovibles::FilEjection {
    QThread* fil = nullptr;
};

namespace {

std::function<QList<VolumeAmovible>()>& sourceVolumes() {
    static std::function<QList<VolumeAmovible>()> source;
    return source;
}

std::function<bool(const QString&)>& testAmovible() {
    static std::function<bool(const QString&)> test;
    return test;
}

// Test executables never see the machine's volumes.
bool sansVolumesSysteme() {
    // Settled at the first call and kept for the process, so the application object must exist by
    // then; without it the answer is false.
    static const bool sans = [] {
        if (QCoreApplication::instance() == nullptr) return false;
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName().endsWith(QLatin1String("_tests"));
    }();
    return sans;
}

// Root and DCIM path together identify a volume in rafraichir(): when a DCIM folder appears on a
// mounted card, the root stays the same but the key changes, so the card is announced without a
// removal first.
QString cleVolume(const VolumeAmovible& v) { return v.racine + QLatin1Char('\n') + v.dcim; }

QList<VolumeAmovible> volumesDuSysteme() {
    QList<VolumeAmovible> liste;
    const QStringList bases = volumes_systeme::racinesMontage();
    const QString racineSysteme = QStorageInfo::root().rootPath();
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady()) continue;
        const QString racine = s.rootPath();
        if (racine == racineSysteme) continue;
        // The bases end in a slash, so "/media/u/" accepts "/media/u/CARTE" and refuses
        // "/media/u2/CARTE"; the size test refuses the base folder itself.
        const bool sous = std::any_of(bases.begin(), bases.end(), [&racine](const QString& b) {
            return racine.startsWith(b) && racine.size() > b.size();
        });
        if (!sous) continue;
        // A mounted device stays what it is: asked once per mount.
        static QHash<QString, bool> amovibles;
        // Another device mounted on the same path gets its own key and is tested afresh. The cache
        // spares later listings the blocking bus calls of estAmovible(); it has no lock, so
        // listing belongs on one thread.
        const QString cle = racine + QLatin1Char('\n') + QString::fromLocal8Bit(s.device());
        auto it = amovibles.constFind(cle);
        if (it == amovibles.constEnd())
            it = amovibles.insert(cle, testAmovible() ? testAmovible()(racine) : volumes_systeme::estAmovible(racine));
        if (!it.value()) continue;
        VolumeAmovible v;
        v.racine = racine;
        v.nom = s.displayName().isEmpty() ? QFileInfo(racine).fileName() : s.displayName();
        v.dcim = VolumesAmovibles::dcimDe(racine);
        v.octetsTotal = s.bytesTotal();
        liste << v;
    }
    return liste;
}

}  // namespace

VolumesAmovibles::VolumesAmovibles(QObject* parent) : QObject(parent) {
    qRegisterMetaType<VolumeAmovible>();
    // Volumes present at the start are taken in silently: no carteArrivee is emitted for them, and
    // callers find them through cartes().
    volumes_ = lister();
    minuteurSimulation_.setInterval(500);
    connect(&minuteurSimulation_, &QTimer::timeout, this, &VolumesAmovibles::rafraichir);
    if (!dossierSimule().isEmpty()) minuteurSimulation_.start();
    if (!sansVolumesSysteme()) {
        QPointer<VolumesAmovibles> garde(this);
        observateur_ = volumes_systeme::installerObservateur([garde] {
            if (garde) QMetaObject::invokeMethod(garde.data(), &VolumesAmovibles::rafraichir, Qt::QueuedConnection);
        });
    }
}

VolumesAmovibles::~VolumesAmovibles() {
    volumes_systeme::retirerObservateur(observateur_);
    if (filEjection_ != nullptr) {
        // The wait comes before the QObject base is destroyed, so the worker still has a live
        // object to post to. It lasts as long as the blocking ejection does.
        filEjection_->fil->wait();
        delete filEjection_->fil;
        delete filEjection_;
    }
}

VolumesAmovibles* VolumesAmovibles::partage() {
    static QPointer<VolumesAmovibles> instance;
    if (instance.isNull()) instance = new VolumesAmovibles(QCoreApplication::instance());
    return instance.data();
}

void VolumesAmovibles::poserSource(std::function<QList<VolumeAmovible>()> source) {
    sourceVolumes() = std::move(source);
    // If this call creates the shared instance, its constructor has already listed from the new
    // source, so the refresh normally finds nothing to signal.
    partage()->rafraichir();
}

void VolumesAmovibles::poserTestAmovible(std::function<bool(const QString&)> test) {
    testAmovible() = std::move(test);
}

QString VolumesAmovibles::dossierSimule() { return options_plateforme::carteSimulee(); }

QString VolumesAmovibles::dcimDe(const QString& racine) {
    if (racine.isEmpty()) return {};
    QDirIterator it(racine, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0) return it.fileInfo().absoluteFilePath();
    }
    return {};
}

QList<VolumeAmovible> VolumesAmovibles::lister() const {
    QList<VolumeAmovible> liste;
    const QString simule = dossierSimule();
    // A simulated folder that is missing or already ejected gives an empty list; the other sources
    // are not tried. An ejected one stays hidden for the life of this object.
    if (!simule.isEmpty()) {
        const QFileInfo info(simule);
        const QString racine = info.absoluteFilePath();
        if (info.isDir() && !simuleesEjectees_.contains(racine)) {
            VolumeAmovible v;
            v.racine = racine;
            v.nom = info.fileName();
            v.dcim = dcimDe(racine);
            v.octetsTotal = QStorageInfo(racine).bytesTotal();
            v.simulee = true;
            liste << v;
        }
    } else if (sourceVolumes()) {
        liste = sourceVolumes()();
    } else if (!sansVolumesSysteme()) {
        liste = volumesDuSysteme();
    }
    QCollator ordre;
    std::stable_sort(liste.begin(), liste.end(),
                     [&ordre](const VolumeAmovible& a, const VolumeAmovible& b) { return ordre.compare(a.nom, b.nom) < 0; });
    return liste;
}

void VolumesAmovibles::rafraichir() {
    const bool simule = !dossierSimule().isEmpty();
    if (simule && !minuteurSimulation_.isActive()) minuteurSimulation_.start();
    if (!simule && minuteurSimulation_.isActive()) minuteurSimulation_.stop();

    // The new list is in place before the first signal, so a slot that calls cartes() or
    // volumePour() sees the current state. A volume that only changed its name or capacity keeps
    // its key and raises no signal.
    const QList<VolumeAmovible> anciens = std::exchange(volumes_, lister());
    bool change = anciens.size() != volumes_.size();
    QSet<QString> racinesNouvelles, clesAnciennes;
    for (const VolumeAmovible& v : volumes_) racinesNouvelles.insert(v.racine);
    for (const VolumeAmovible& v : anciens) clesAnciennes.insert(cleVolume(v));
    for (const VolumeAmovible& v : anciens)
        if (!racinesNouvelles.contains(v.racine)) {
            emit volumeRetire(v.racine);
            change = true;
        }
    for (const VolumeAmovible& v : volumes_)
        if (!clesAnciennes.contains(cleVolume(v))) {
            change = true;
            if (!v.dcim.isEmpty()) emit carteArrivee(v);
        }
    if (change) emit volumesChanges();
}

QList<VolumeAmovible> VolumesAmovibles::cartes() const {
    QList<VolumeAmovible> liste;
    for (const VolumeAmovible& v : volumes_)
        if (!v.dcim.isEmpty()) liste << v;
    return liste;
}

VolumeAmovible VolumesAmovibles::volumePour(const QString& racine, bool* trouve) const {
    for (const VolumeAmovible& v : volumes_)
        if (v.racine == racine) {
            if (trouve) *trouve = true;
            return v;
        }
    if (trouve) *trouve = false;
    return {};
}

void VolumesAmovibles::ejecter(const QString& racine) {
    if (filEjection_ != nullptr || racine.isEmpty()) return;
    bool connu = false;
    const VolumeAmovible v = volumePour(racine, &connu);
    if (connu && v.simulee) {
        simuleesEjectees_.insert(racine);
        const QString message = tr("Carte simulée retirée de la liste, aucune éjection réelle.");
        // Queued so that the outcome arrives after ejecter() returns, as it does for a real
        // volume.
        QMetaObject::invokeMethod(
            this, [this, racine, message] { finEjection(racine, true, message); }, Qt::QueuedConnection);
        return;
    }
    const QString nom = connu ? v.nom : QFileInfo(racine).fileName();
    QPointer<VolumesAmovibles> garde(this);
    const QString messageReussite = tr("La carte «\u00a0%1\u00a0» est éjectée, vous pouvez la retirer.").arg(nom);
    const QString modeleEchec = tr("Éjection impossible de «\u00a0%1\u00a0»\u00a0: %2");
    const QString raisonParDefaut = tr("un fichier est peut-être encore ouvert sur la carte");
    QThread* fil = QThread::create([garde, racine, nom, messageReussite, modeleEchec, raisonParDefaut] {
        QString erreur;
        const bool reussie = volumes_systeme::ejecter(racine, &erreur);
        // The two-argument arg() fills both places in one pass, so a volume named "A%2" keeps its
        // name instead of having the reason put inside it.
        const QString message =
            reussie ? messageReussite : modeleEchec.arg(nom, erreur.isEmpty() ? raisonParDefaut : erreur);
        if (garde)
            QMetaObject::invokeMethod(
                garde.data(), [garde, racine, reussie, message] {
                    if (garde) garde->finEjection(racine, reussie, message);
                },
                Qt::QueuedConnection);
    });
    filEjection_ = new FilEjection{fil};
    // The signal comes from the worker, so this runs later on the interface thread, after the
    // outcome posted just before. filEjection_ is thus still set while ejectionTerminee is
    // emitted, and an ejecter() called from a directly connected slot is ignored.
    connect(fil, &QThread::finished, this, [this, fil] {
        fil->deleteLater();
        if (filEjection_ != nullptr && filEjection_->fil == fil) delete std::exchange(filEjection_, nullptr);
    });
    fil->start(QThread::InheritPriority);
}

void VolumesAmovibles::finEjection(const QString& racine, bool reussie, const QString& message) {
    // For a real volume the unmount notice may already have refreshed the list; the refresh after
    // this signal matters for a simulated card, which no mount notice reports.
    emit ejectionTerminee(racine, reussie, message);
    rafraichir();
}

}  // namespace vantorel

#include "moc_volumes_amovibles.cpp"

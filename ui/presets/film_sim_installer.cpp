/*
 * Runs one download and installation at a time on a worker thread and reports to the interface
 * thread. lancer copies what the worker needs into its closure; progress and result come back as
 * calls queued on the application object, the last of them through terminer, which closes the run.
 * Cancelling goes through an atomic flag that both sides hold by shared_ptr, so it outlives
 * whichever ends first.
 */
#include "ui/presets/film_sim_installer.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include "ai/installation/transport_reseau_qt.h"
#include "ui/tasks/fil_ouvrier.h"

namespace vantorel {

namespace {

// Null selects the built-in catalogue. The release store pairs with the acquire load, so a reader
// of the new pointer also sees the vector it points to fully built; that vector must stay alive
// while it is set.
std::atomic<const std::vector<simulations::CollectionInfo>*> gCatalogueFilms{nullptr};

const std::vector<simulations::CollectionInfo>& catalogueFilms() {
    const std::vector<simulations::CollectionInfo>* c = gCatalogueFilms.load(std::memory_order_acquire);
    return c ? *c : simulations::catalogue();
}

QString motsDeLaPhase(simulations::PhaseInstallation phase) {
    switch (phase) {
    case simulations::PhaseInstallation::Telechargement: return QObject::tr("Téléchargement");
    case simulations::PhaseInstallation::Verification: return QObject::tr("Vérification");
    case simulations::PhaseInstallation::Installation: return QObject::tr("Installation");
    }
    return QString();
}

}  // namespace

FilmSimInstaller::FilmSimInstaller(QObject* parent) : QObject(parent) {}

FilmSimInstaller::~FilmSimInstaller() {
    if (annulation_) annulation_->store(true, std::memory_order_release);
    // Past the bound the worker goes on alone, and is freed once it ends.
    taches::FilOuvrier::arreter(std::move(fil_), kAttenteDestructionMs);
}

void FilmSimInstaller::remplacerCatalogue(const std::vector<simulations::CollectionInfo>* catalogue) {
    gCatalogueFilms.store(catalogue, std::memory_order_release);
}

const simulations::CollectionInfo* FilmSimInstaller::collectionProposee() {
    const std::vector<simulations::CollectionInfo>& c = catalogueFilms();
    return c.empty() ? nullptr : &c.front();
}

qint64 FilmSimInstaller::tailleAnnoncee() {
    const simulations::CollectionInfo* c = collectionProposee();
    return c ? qint64(c->tailleAnnoncee) : 0;
}

QString FilmSimInstaller::racineDesSimulations() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/filmsim");
}

bool FilmSimInstaller::lancer() {
    const simulations::CollectionInfo* collection = collectionProposee();
    const QString racine = racineDesSimulations();
    if (enCours_ || collection == nullptr || racine.isEmpty()) return false;
    // The last run has reported: its thread has ended, or ends now.
    taches::FilOuvrier::arreter(std::move(fil_), kAttenteDestructionMs);
    enCours_ = true;
    // Each run gets a new flag instead of resetting the old one: a cancelled worker that is still
    // winding down keeps its own flag and cannot be revived by the next start.
    annulation_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> annulation = annulation_;
    // Copied by value, so replacing the catalogue during a run does not affect the worker.
    const simulations::CollectionInfo info = *collection;
    const std::string dossier = QFile::encodeName(racine).toStdString();
    // Reports go through the application object and reach this one only
    // while it lives: a worker may outlive it.
    const QPointer<FilmSimInstaller> moi(this);
    fil_ = std::make_unique<taches::FilOuvrier>(nullptr, QStringLiteral("films"));
    fil_->demarrerSansBoucle([moi, info, dossier, annulation] {
        TransportReseauQt transport;
        const simulations::InstallateurSimulations installateur(simulations::MagasinSimulations(dossier), &transport);
        const simulations::RapportInstallation r = installateur.installerCollection(
            info,
            [moi](simulations::PhaseInstallation phase, long long fait, long long total) {
                // Translated before queueing, so the interface thread receives a ready string. The
                // panel compares this word to recognise the download phase.
                const QString mots = motsDeLaPhase(phase);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [moi, mots, fait, total] {
                        // The pointer is tested here, on the interface thread, where the object is
                        // also destroyed; a test made in the worker could be stale by the time of
                        // the emit.
                        if (moi) emit moi->progression(mots, fait, total);
                    },
                    Qt::QueuedConnection);
            },
            [annulation] { return annulation->load(std::memory_order_acquire); });
        const bool reussi = r.etat == simulations::EtatInstallation::Installe;
        const QString message = QString::fromStdString(r.message);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [moi, reussi, message] {
                if (moi) moi->terminer(reussi, message);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void FilmSimInstaller::demanderAnnulation() {
    if (annulation_) annulation_->store(true, std::memory_order_release);
}

void FilmSimInstaller::terminer(bool reussi, const QString& message) {
    // Cleared before the signal, because the panel's slot reads enCours() to choose which controls
    // to show and must already see the run as over.
    enCours_ = false;
    emit termine(reussi, message);
}

}  // namespace vantorel

#include "moc_film_sim_installer.cpp"

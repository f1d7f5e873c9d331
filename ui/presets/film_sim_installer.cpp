#include "ui/presets/film_sim_installer.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <atomic>

namespace vantorel {

namespace {
std::atomic<SourceCollectionFilms*> gSourceFilms{nullptr};

QString libellePhase(int phase) {
    switch (phase) {
    case 0: return QObject::tr("Téléchargement");
    case 1: return QObject::tr("Vérification");
    case 2: return QObject::tr("Installation");
    default: return QString();
    }
}
}  // namespace

FilmSimInstaller::FilmSimInstaller(QObject* parent) : QObject(parent) {}

FilmSimInstaller::~FilmSimInstaller() {
    if (annule_ != nullptr) annule_->cancel();
    if (fil_.joinable()) fil_.join();
}

void FilmSimInstaller::installerSource(SourceCollectionFilms* source) { gSourceFilms.store(source); }

qint64 FilmSimInstaller::tailleAnnoncee() {
    SourceCollectionFilms* source = gSourceFilms.load();
    return source != nullptr ? std::max<qint64>(source->taille(), 0) : 0;
}

bool FilmSimInstaller::lancer() {
    SourceCollectionFilms* source = gSourceFilms.load();
    if (enCours_ || source == nullptr || source->taille() <= 0) return false;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty()) return false;
    const QString dossier = base + QStringLiteral("/filmsim");
    if (fil_.joinable()) fil_.join();
    enCours_ = true;
    annule_ = std::make_shared<CancelToken>();
    const std::shared_ptr<CancelToken> annule = annule_;
    const QPointer<FilmSimInstaller> moi(this);
    fil_ = std::thread([this, moi, source, dossier, annule] {
        QDir().mkpath(dossier);
        QString message;
        const bool ok = source->installer(
            dossier,
            [this, moi](int phase, qint64 fait, qint64 total) {
                const QString libelle = libellePhase(phase);
                QMetaObject::invokeMethod(
                    this, [moi, libelle, fait, total] {
                        if (moi != nullptr) emit moi->progression(libelle, fait, total);
                    },
                    Qt::QueuedConnection);
            },
            *annule, &message);
        const bool reussi = ok && !annule->cancelled();
        QMetaObject::invokeMethod(
            this, [moi, reussi, message] {
                if (moi == nullptr) return;
                moi->enCours_ = false;
                emit moi->termine(reussi, message);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void FilmSimInstaller::demanderAnnulation() {
    if (annule_ != nullptr) annule_->cancel();
}

}  // namespace vantorel

#pragma once
// The downloadable film-simulation collection: installed by a collection
// source into the per-user film-simulation folder on a thread of its own.
// This build offers no collection: without a source installed, the announced
// size is 0 and nothing starts. Interface thread, except the source's work.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

#include "engine/model/cancel_token.h"

namespace vantorel {

// What downloads, checks and unpacks the collection. Its install runs on the
// installer's thread and reports through the two callbacks.
class SourceCollectionFilms {
public:
    virtual ~SourceCollectionFilms() = default;
    // Announced download size in bytes; 0 when nothing is offered.
    virtual qint64 taille() const = 0;
    // Installs into `dossier`; progress is (phase: 0 download, 1 check,
    // 2 unpacking, other none; done; total, <= 0 unknown). Returns success
    // and a French message; stops soon after `annule` is raised.
    virtual bool installer(const QString& dossier, const std::function<void(int, qint64, qint64)>& progression,
                           const CancelToken& annule, QString* message) = 0;
};

class FilmSimInstaller : public QObject {
    Q_OBJECT

public:
    explicit FilmSimInstaller(QObject* parent = nullptr);
    // Requests cancellation and waits for the thread.
    ~FilmSimInstaller() override;

    // Installs the source used from then on (not owned; null: none).
    static void installerSource(SourceCollectionFilms* source);
    static qint64 tailleAnnoncee();

    // False when running, when nothing is offered or without a target folder.
    bool lancer();
    void demanderAnnulation();
    bool enCours() const { return enCours_; }
    bool annulationDemandee() const { return annule_ != nullptr && annule_->cancelled(); }

signals:
    void progression(QString phase, qint64 fait, qint64 total);
    void termine(bool ok, QString message);

private:
    bool enCours_ = false;
    std::shared_ptr<CancelToken> annule_;
    std::thread fil_;
};

}  // namespace vantorel

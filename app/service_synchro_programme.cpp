/*
 * Pushes a catalogue's changes to a shared folder and pulls those of other machines. ouvrir checks
 * its input and builds an engine object that owns all a run needs; envoyer and recevoir then
 * translate the window's time and the engine's results. Failures come back as a flag and a text in
 * the result.
 */
#include "app/service_synchro_programme.h"

#include "catalog/catalog.h"
#include "ui/shell/service_synchro.h"
#include "upkeep/sync_engine.h"

#include <QFile>

namespace vantorel {

namespace {

// One run's engine: its store and the catalogue handle live as long as it.
class MoteurSynchroProgramme : public MoteurSynchro {
public:
    // Dereferences the catalogue, so it must not be null; ouvrir checks this. The initialisers
    // read catalogue_, since the parameter has been moved from by then.
    MoteurSynchroProgramme(std::shared_ptr<Catalog> catalogue, const QString& dossier, const QString& identite)
        : catalogue_(std::move(catalogue)),
          magasin_(QFile::encodeName(dossier).toStdString()),
          moteur_(*catalogue_, magasin_, identite.toStdString()) {}

    Envoi envoyer(qint64 maintenant) override {
        Envoi envoi;
        sync::Engine::PushResult r;
        std::string erreur;
        envoi.reussi = moteur_.push(sync::isoFromEpochSeconds(maintenant), &r, &erreur);
        envoi.erreur = QString::fromStdString(erreur);
        // The count is taken only after a successful push; otherwise the result carries the error
        // alone. recevoir follows the same rule.
        if (envoi.reussi) envoi.champs = r.stampedFields;
        return envoi;
    }

    Reception recevoir(qint64 maintenant) override {
        Reception reception;
        sync::Engine::PullResult r;
        std::string erreur;
        reception.reussi = moteur_.pull(sync::isoFromEpochSeconds(maintenant), &r, &erreur);
        reception.erreur = QString::fromStdString(erreur);
        if (reception.reussi) {
            reception.appliques = r.applied;
            reception.conflits = int(r.conflicts.size());
        }
        return reception;
    }

private:
    // Declaration order matters: the engine is built from the catalogue and the store, so both
    // must come before it. Destruction runs in reverse and removes the engine first.
    std::shared_ptr<Catalog> catalogue_;
    sync::FolderStore magasin_;
    sync::Engine moteur_;
};

class ServiceSynchroProgramme : public ServiceSynchro {
public:
    std::unique_ptr<MoteurSynchro> ouvrir(std::shared_ptr<Catalog> catalogue, const QString& dossier,
                                          const QString& identiteMachine) override {
        // An empty machine identity is refused as well as a missing catalogue; the caller gets
        // null and no engine is built.
        if (!catalogue || identiteMachine.isEmpty()) return nullptr;
        return std::make_unique<MoteurSynchroProgramme>(std::move(catalogue), dossier, identiteMachine);
    }
};

}  // namespace

std::shared_ptr<ServiceSynchro> serviceSynchroProgramme() { return std::make_shared<ServiceSynchroProgramme>(); }

}  // namespace vantorel

#pragma once
// Installing AI models as the screens ask for it: the installable package
// choices, and a per-screen installer that downloads and unpacks the
// packages of a selection on a worker thread of its own. The automatic
// queue is service_installation.h.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "ai/installateur_modele.h"
#include "ai/model_store.h"

class QAbstractButton;

namespace vantorel {

// Installs the package holding a model into a store: the model, the store,
// progress (phase, bytes done, bytes expected) and a cancel predicate.
using FonctionInstallation = std::function<ai::RapportInstallation(
    ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&, const std::function<bool()>&)>;

// The network installation: a transport made for the call, the package
// installer over it.
ai::RapportInstallation installerParReseau(ai::ModelId id, const ai::ModelStore& magasin,
                                           const ai::ProgressionInstallation& progression,
                                           const std::function<bool()>& annuler);

// One screen's installer: at most one installation at a time. UI thread.
class ModelInstaller : public QObject {
    Q_OBJECT

public:
    // One installable package.
    struct Choix {
        QString cle;                  // package file name
        QString libelle;              // the catalogue title of its first model
        QList<ai::ModelId> modeles;   // its models, in catalogue order
    };

    // Installs into the store at `racine` (empty: the default store).
    explicit ModelInstaller(QObject* parent = nullptr, const QString& racine = QString());
    // Cancels and waits for the worker.
    ~ModelInstaller() override;

    bool lancer(ai::ModelId id);
    // False, emitting nothing, while one runs, for an empty list or a model
    // the catalogue does not know.
    bool lancerSelection(const QList<ai::ModelId>& modeles);
    void demanderAnnulation();
    // Closes an installation: the queue hears of a success, a failure with a
    // message arms the retry texts; emits termine.
    void terminer(bool reussi, const QString& message);

    bool enCours() const { return enCours_; }
    bool dernierEchec() const { return echec_; }
    bool annulationDemandee() const { return annulation_ && annulation_->load(std::memory_order_acquire); }

    // One model per package to install, packages in the order they first
    // appear; a package whose members all pass estPresent is left out.
    static QList<ai::ModelId> planifierInstallation(const QList<ai::ModelId>& modeles,
                                                    const std::function<bool(ai::ModelId)>& estPresent);

    static QString aideParDefaut();
    // "Réessayer" and its help after a failed installation, else the given texts.
    static QString libelleInstallation(const ModelInstaller* installeur, const QString& defaut);
    static QString aideInstallation(const ModelInstaller* installeur, const QString& defaut);
    static void habiller(const ModelInstaller* installeur, QAbstractButton* bouton, const QString& libelle,
                         const QString& aide);

    // The catalogue grouped by package, in catalogue order, without the
    // models installed only on their own request. Any thread.
    static QList<Choix> choixInstallation();
    static QStringList clesInstallation();
    // The models of the choices named, in choice order.
    static QList<ai::ModelId> modelesPourCles(const QStringList& cles);
    // ARL_INSTALLATION_MODELES when set and not empty ("1" allows), else
    // allowed unless the Qt platform is the offscreen one.
    static bool installationAutomatiqueAutorisee();

    // True when the model's package has a known reference digest (without
    // one it would be refused after its download).
    static bool installable(ai::ModelId id);
    static QString texteNonInstallable();
    // When the model cannot be installed: the button disabled, with that
    // text as its help; true then.
    static bool retenirSiNonInstallable(ai::ModelId id, QAbstractButton* bouton);

    // Replaces the installation of the installers started from then on
    // (empty: the network one back). For tests and proofs.
    static void remplacerInstallateur(FonctionInstallation installation);

signals:
    void progression(const QString& libelle, qint64 fait, qint64 total);
    void termine(bool reussi, const QString& message);

private:
    QPointer<QObject> fil_;  // the worker thread of the current installation
    std::shared_ptr<std::atomic<bool>> annulation_;
    bool enCours_ = false;
    bool echec_ = false;
    ai::ModelId modele_ = -1;
    QString racine_;
};

}  // namespace vantorel

#include "ai/installation/service_installation.h"

#pragma once
// Installing AI models as the panels ask for it: a per-screen installer that
// downloads and unpacks one model package on a worker, and the program's
// automatic installation queue.
//
// The package transport (download, check, unpacking) is installed by the
// program (installerTransportModeles; the network one is in
// transport_reseau_qt.h). Without one an installer starts nothing and the
// queue handles no model.

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "ai/model_store.h"

class QAbstractButton;
class QLabel;

namespace vantorel {

// One installable model package.
struct ChoixInstallation {
    QString cle;          // package file name
    QString libelle;
    QList<int> entrees;   // model catalogue entries it holds
};

// What downloads and installs model packages. Safe for calls from any thread.
class TransportModeles {
public:
    virtual ~TransportModeles() = default;
    // The packages it can install, in catalogue order.
    virtual QList<ChoixInstallation> paquets() const { return {}; }
    // Asks the running installation of the model to stop; it then ends
    // through `fin` (a cancelled end carries an empty text).
    virtual void annuler(ai::ModelId) {}
    // Starts installing the model; false when it does not start. Reports
    // progress (label, bytes done, total below 1 when unknown) and the end
    // (success, error text; empty on cancellation) from any thread.
    virtual bool installer(ai::ModelId id, std::function<void(const QString&, qint64, qint64)> progression,
                           std::function<void(bool, const QString&)> fin) = 0;
    // The same into the store at `racine` (empty: the default store). A
    // transport that knows only one store ignores it.
    virtual bool installerDans(ai::ModelId id, const QString& racine,
                               std::function<void(const QString&, qint64, qint64)> progression,
                               std::function<void(bool, const QString&)> fin) {
        (void)racine;
        return installer(id, std::move(progression), std::move(fin));
    }
};

// Installs the transport used from then on (not owned; null: none).
void installerTransportModeles(TransportModeles* transport);

// One screen's installer: at most one installation at a time. UI thread.
class ModelInstaller : public QObject {
    Q_OBJECT

public:
    // Installs into the store at `racine` (empty: the default store).
    explicit ModelInstaller(QObject* parent = nullptr, const QString& racine = QString());
    ~ModelInstaller() override;

    // True when an installation of the model starts; false while one runs or
    // when none can start (no transport, unknown model).
    bool lancer(ai::ModelId id);
    // True from the start of an installation to its end.
    bool enCours() const { return enCours_; }
    // The last installation ended without success.
    bool dernierEchec() const { return echec_; }
    // Raises the cancel flag of the running installation and asks the
    // transport to stop it; nothing before the first start.
    void demanderAnnulation();
    // The cancel flag of the last start (false before any start).
    bool annulationDemandee() const { return annulation_ && annulation_->load(std::memory_order_acquire); }
    // The help of model-installation buttons.
    static QString aideParDefaut();
    // The installable packages (those of the installed transport; none
    // without one), and their keys in the same order.
    static QList<ChoixInstallation> choixInstallation();
    static QList<QString> clesInstallation();
    // The install button's text and help for the installer's state (null:
    // none yet): "Réessayer" and its help after a failed installation, else
    // the given texts.
    static QString libelleInstallation(const ModelInstaller* installer, const QString& libelle);
    static QString aideInstallation(const ModelInstaller* installer, const QString& aide);
    // Dresses an install button: the label ("Réessayer" when the installer's
    // last installation failed) and the help as tooltip and description.
    static void habiller(const ModelInstaller* installer, QAbstractButton* bouton, const QString& libelle,
                         const QString& aide);
    // True when the model can be installed: a transport is installed and
    // the model's package has a known reference digest (without one the
    // package would be refused after its download).
    static bool installable(ai::ModelId id);
    // Why a model cannot be installed, in plain words.
    static QString texteNonInstallable();
    // When the model cannot be installed: the button disabled, with that
    // text as its help; true then. Call after the panel set its own state.
    static bool retenirSiNonInstallable(ai::ModelId id, QAbstractButton* bouton);

signals:
    void progression(const QString& libelle, qint64 fait, qint64 total);
    void termine(bool ok, const QString& erreur);

private:
    bool enCours_ = false;
    bool echec_ = false;
    ai::ModelId modele_ = -1;
    QString racine_;
    std::shared_ptr<std::atomic<bool>> annulation_;
};

// The program's automatic installation queue.
class ServiceInstallation : public QObject {
    Q_OBJECT

public:
    static inline const QString kClePaquetsChoisis = QStringLiteral("installation/modelesSelectionnes");

    static ServiceInstallation* instance();
    // A package size in words: empty below 1 byte, whole decimal megabytes
    // below 1000 MB ("%1 Mo"), else decimal gigabytes with one decimal ("%1 Go").
    static QString texteTaille(qint64 octets);
    // The packages chosen for automatic installation: the saved selection,
    // else every installable package.
    static QList<QString> paquetsChoisis();
    // Starts installing the chosen packages in the background (cle and cles
    // empty: the saved choice); announced by demarrageDemande.
    void demarrer(const QString& cle, const QList<QString>& cles);
    // True when the queue installs that model by itself: the answer of the
    // queue installed with installerFile (none in this build: never).
    bool priseEnCharge(ai::ModelId id) const;
    // Installs the background queue's answer to priseEnCharge (empty: none).
    static void installerFile(std::function<bool(ai::ModelId)> prendEnCharge);
    // When the queue handles the model, keeps the label and the button in
    // step with its installation and calls fait once it is installed; false,
    // doing nothing, otherwise.
    bool habiller(ai::ModelId id, QLabel* libelle, QAbstractButton* bouton, std::function<void()> fait);

signals:
    void demarrageDemande(const QList<QString>& paquets);

private:
    ServiceInstallation() = default;
};

}  // namespace vantorel

#pragma once
// The program's automatic model installation queue: the packages the user
// chose, installed one at a time, smallest first, on a background thread,
// with a tracking record per package, failures counted across runs in the
// settings, every installed model announced; and the words and the widget
// dressing that show its state. UI thread, except its worker.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "ai/installateur_modele.h"
#include "ai/model_store.h"

class QAbstractButton;
class QLabel;

namespace vantorel {

class ServiceInstallation : public QObject {
    Q_OBJECT

public:
    using Installation = std::function<ai::RapportInstallation(
        ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&, const std::function<bool()>&)>;

    static inline const QString kClePaquetsChoisis = QStringLiteral("installation/modelesSelectionnes");

    struct Paquet {
        QString cle;
        std::vector<ai::ModelId> modeles;
        qint64 taille = 0;
    };

    enum Etat : int32_t { Absent = 0, EnAttente = 1, Telechargement = 2, Installe = 3, Echec = 4, EchecRepete = 5 };

    struct Suivi {
        Etat etat = Absent;
        QString cle;
        QString phase;
        qint64 recus = 0;
        qint64 total = 0;
        int32_t echecs = 0;
        QString motif;
        int32_t rang = 0;
        qint64 taille = 0;
    };

    static ServiceInstallation* instance();
    static bool autorisee();
    static QStringList paquetsChoisis();
    static QString cleEchecs(const QString& paquet);
    static QString cleMotif(const QString& paquet);

    static QString nomDuModele(const QString& paquet);
    static QString texteTaille(qint64 octets);
    static QString texteMoDecimal(qint64 octets);

    void demarrer(const QString& racine, const QStringList& paquets);
    void demarrerSansGarde(const QString& racine, const QStringList& paquets);
    // Stops for good: cancels, waits for the worker at most 3 s.
    void arreter();
    void remplacerInstallateur(Installation installation);

    bool enCours() const { return enMarche; }
    Suivi suiviDuPaquet(const QString& paquet) const;
    Suivi suivi(ai::ModelId id) const;
    bool priseEnCharge(ai::ModelId id) const;
    int aInstaller() const { return int(file.size()); }
    int installes() const;
    void marquerInstalle(ai::ModelId id);

    QString ligneEtat(ai::ModelId id) const;
    // Keeps a label and a retry button in step with the model's
    // installation; reaction runs once it is installed. False, touching
    // nothing, when the queue does not handle the model.
    bool habiller(ai::ModelId id, QLabel* label, QAbstractButton* bouton, std::function<void()> reaction);

    // Calls the worker posted to this object, all runs together, and whether
    // the worker of the last run has ended (test hooks).
    qint64 envoisDuFil() const { return envois_.load(std::memory_order_relaxed); }
    bool filTermine() const;

    // Known sizes first, smallest first; unknown ones last; ties keep their order.
    static void trierParTaille(std::vector<Paquet>& plan);

    // The worker's steps, queued to the UI thread.
    void poserPlan(const std::vector<Paquet>& plan);
    void recalculerFile();
    void marquerEnCours(const QString& cle);
    void releverProgression(const QString& cle, ai::PhaseInstallation phase, qint64 fait, qint64 total);
    void terminerPaquet(const QString& paquet, bool reussi, bool annule, const QString& motif);
    void finDuFil();

signals:
    void avancement();
    void modeleInstalle(vantorel::ai::ModelId id);
    void terminee();

private:
    ServiceInstallation();
    template <typename F>
    void poster(F&& f);

    QHash<QString, Suivi> suivis;
    QHash<QString, std::vector<ai::ModelId>> modelesParPaquet;
    QStringList file;
    Installation installateur;
    std::shared_ptr<std::atomic<bool>> annulation;
    QObject* fil = nullptr;         // the worker thread of the current run
    QPointer<QObject> dernierFil;   // that of the last run, until it is deleted
    QTimer* minuterie = nullptr;
    bool enMarche = false;
    bool arrete = false;
    std::atomic<qint64> envois_{0};
};

}  // namespace vantorel

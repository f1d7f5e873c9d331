#pragma once
// The sending side of the render-feedback dialog: one upload at a time on a
// thread of its own (the run of envoi_etapes.h), the token and digest a
// resume needs, a refusal to start without consent or towards a placeholder
// address, and exactly one of termine, echec and annule at the end of every
// run, after its etape and progression signals. Interface thread.

#include "retour/envoi_ardelune.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace vantorel {

namespace retour {
struct ResultatEnvoi;
}
namespace taches {
class FilNomme;
}

class EnvoiArdeluneClient : public QObject {
    Q_OBJECT
public:
    explicit EnvoiArdeluneClient(QObject* parent = nullptr);
    EnvoiArdeluneClient(const QString& adresse, QObject* parent);
    // Stops the run without a cancellation report and waits for its thread.
    ~EnvoiArdeluneClient() override;

    // The build setting ARL_ADRESSE_RETOUR.
    static QString urlParDefaut();
    // By the rule of the update feed's placeholder test.
    static bool adresseEstProvisoire(const QString& adresse);
    bool ouvert() const;

    // A fresh upload; false, nothing changed, while a run is in progress,
    // without consent or towards a placeholder address.
    bool envoyer(const EnvoiArdelune& envoi);
    // The interrupted upload under the same token; false as above, and when
    // nothing can be resumed.
    bool reprendre();
    bool peutReprendre() const;
    // Raises the run's cancel flag; the run reports annule once stopped.
    void annuler();

    bool enCours() const { return enCours_; }
    bool numeroUtile() const { return numeroUtile_; }
    bool annulationTardive() const { return annulationTardive_; }
    QString jeton() const { return jeton_; }

signals:
    void etape(const QString& libelle);
    void progression(qint64 envoyes, qint64 total);
    void termine(const QString& jeton);
    void echec(const QString& message, bool reprenable);
    void annule(const QString& bilan);

private:
    void lancer(bool reprise);
    void appliquerResultat(const retour::ResultatEnvoi& resultat);

    QString adresse_;
    EnvoiArdelune envoi_;
    QString jeton_;
    QString empreinte_;
    bool reprenable_ = false;
    bool numeroUtile_ = false;
    bool annulationTardive_ = false;
    bool enCours_ = false;
    std::unique_ptr<taches::FilNomme> fil_;
    std::shared_ptr<std::atomic<bool>> drapeauAnnulation_;
    std::shared_ptr<std::atomic<bool>> drapeauDetruit_;
};

}  // namespace vantorel

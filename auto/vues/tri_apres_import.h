#pragma once
// The assisted sort of a finished import, without any dock: the photos
// analysed on a background task in the dock's two passes (sharpness against
// each photo's series, then the eyes), reported through four signals, all
// emitted from the run's thread: the phase that begins, the progress, the
// recommended rejections of the quick pass, and at the end the photos to
// keep, to reject and the number without an opinion. The object lives on
// the interface thread; its destructor stops the run and waits for it.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auto/tri/analyseur_tri.h"

namespace vantorel {

struct ArretAnalyse;
namespace taches {
class DerniereTache;
}

class TriApresImport : public QObject {
    Q_OBJECT
public:
    using Chargeur = std::function<QImage(const tri::PhotoATrier&, QString*, QString*)>;
    using Detecteur = std::function<bool(const ai::PlanF32&, std::vector<ai::Visage>*, std::string*)>;

    explicit TriApresImport(QObject* parent = nullptr);
    ~TriApresImport() override;

    // False, with nothing started nor emitted, while a run is active or for
    // an empty list.
    bool lancer(const QString& cheminCatalogue, std::vector<tri::PhotoATrier> photos);
    // Asks the active run to stop and waits for it.
    void attendreFil();
    // From lancer until the run's end has been handled on this thread.
    bool actif() const { return fil; }

    // For the next runs; a running one keeps its copies.
    void setRacineModeles(const QString& racine) { racineModeles = racine; }
    void setDossierCache(const QString& dossier) { dossierCache = dossier; }
    void setChargeur(Chargeur chargeur) { chargeurRemplacant = std::move(chargeur); }
    void setDetecteur(Detecteur detecteur) { detecteurRemplacant = std::move(detecteur); }

signals:
    void phaseChangee(const QString& phase);
    void progression(int faites, int total);
    void premierPassage(const QList<qint64>& idsRejetees);
    void termine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenues,
                 const QList<qint64>& idsRejetees);

private:
    QString racineModeles;
    QString dossierCache;
    Chargeur chargeurRemplacant;
    Detecteur detecteurRemplacant;
    bool fil = false;
    std::shared_ptr<ArretAnalyse> arret;
    std::unique_ptr<taches::DerniereTache> tache;
};

}  // namespace vantorel

#pragma once
// Normalising to a reference zone and matching to a model photo: the zone a
// picker memorised on one photo brought to its colour on another, and the
// Lab statistics of a model photo's render laid over the open one's. Both
// memories outlive the photo they came from; the statistics are measured in
// the background and only the latest request of each kind acts. UI thread.

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "engine/model/develop_params.h"
#include "ui/develop/tools/pipettes/etat_harmonisation.h"
#include "ui/tasks/taches.h"

class QAbstractButton;

namespace vantorel {

class DevelopSession;
class RenderScheduler;
namespace resources {
class CatalogResources;
}

class HarmonisationPhotos : public QObject {
    Q_OBJECT

public:
    // What it needs of the view; each link may be left empty.
    struct Liens {
        // The normalised base point under a widget point (false off the picture).
        std::function<bool(const QPointF&, double*, double*)> pointBase;
        // The catalogue resources the render binds.
        std::function<std::shared_ptr<const resources::CatalogResources>()> ressources;
        // The sliders follow the settings; a render is asked; a step is committed.
        std::function<void()> synchroniser;
        std::function<void()> rendre;
        std::function<void(const QString&)> valider;
        // A refused render's reason shown.
        std::function<void(const std::string&)> refuserRendu;
        // The section's memory line follows.
        std::function<void()> majInfo;
        // The section's deferred rows are built (the strength row among them).
        std::function<void()> terminerLignes;
        // The section's "define" and "match" buttons (null until built).
        std::function<QAbstractButton*()> boutonDefinir;
        std::function<QAbstractButton*()> boutonAccorder;
        // The strength row's value (100 without the row).
        std::function<double()> intensite;
        // Disarms the normalise picker when it is armed.
        std::function<void()> desarmerPipette;
    };

    // The statistics of one task: the Lab statistics of the rendered photo
    // (count 0 when nothing could be measured), the render's error and the
    // stamps the task started under.
    struct ResultatStats {
        engine::ops::LabStats stats;
        std::string erreur;
        quint64 photoGen = 0;
        quint64 epoque = 0;
        std::shared_ptr<const resources::CatalogResources> ressources;
        quint64 generationRessources = 0;
    };

    HarmonisationPhotos(DevelopSession& session, RenderScheduler* rendus, QObject* parent);
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // The memorised zone and model and the requests' serials.
    EtatHarmonisation& etat() { return etat_; }
    const EtatHarmonisation& etat() const { return etat_; }

    // Memorises the reference zone at a widget point of the open photo and
    // disarms the picker.
    void choisirZoneA(const QPointF& p);
    // Brings the memorised zone of the open photo to its colour (white
    // balance and exposure), one step "Normaliser".
    void appliquerNormalisation();
    // Measures the open photo as the model (its "define" button disabled
    // meanwhile).
    void memoriserModele();
    // Matches the open photo to the model, one step "Accord au modèle".
    void appliquerAccord();
    // Removes the match, one step.
    void retirerAccord();

signals:
    void repeindre();

private:
    void lancerStats(engine::DevelopParams reglages, std::function<void(const ResultatStats&)> suite);
    // False when the result is stale or its render was refused (the refusal shown).
    bool statsUtilisables(const ResultatStats& r);

    DevelopSession& session_;
    RenderScheduler* rendus_ = nullptr;
    Liens liens_;
    EtatHarmonisation etat_;
    // The statistics' runs, one after the other: a model memorised while an
    // apply waits lands before the apply's result. Cancelled and waited for
    // with the object.
    taches::GroupeTaches statistiques_{this, taches::Pool::RendusInteractifs};
};

}  // namespace vantorel

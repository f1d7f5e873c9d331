#pragma once
// The white balance of the develop page: the temperature anchor of the open
// photo (the Kelvins the Temperature slider's zero stands for), read from
// the camera's white or estimated from the image in the background, which
// the Kelvin field needs. UI thread.

#include <QObject>

#include <memory>
#include <string>

#include "engine/model/image_buffer.h"
#include "engine/ops/camera/wb_anchors.h"

namespace vantorel {

class DevelopSession;
namespace taches {
class DerniereTache;
}

class OutilBalanceBlancs : public QObject {
    Q_OBJECT

public:
    explicit OutilBalanceBlancs(DevelopSession& session, QObject* parent = nullptr);
    ~OutilBalanceBlancs() override;

    DevelopSession& session() const { return session_; }

    const engine::wb::TemperatureAnchor& ancre() const { return ancre_; }
    // The anchor's Kelvins, valid once computed for the open photo.
    double temperatureEstimee() const { return ancre_.kelvins; }
    bool estimationValide() const { return ancre_.valid; }
    bool estimationEnCours() const { return enCours_; }
    // Starts the anchor of the photo at `chemin` over `base`; a result that
    // comes back after another photo was opened is dropped.
    void lancer(const std::string& chemin, std::shared_ptr<const ImageBuffer> base);
    // Takes `ancre` when the photo it was started for is still open.
    void recevoir(const engine::wb::TemperatureAnchor& ancre, quint64 photoGen);
    // Sets the anchor as if computed (tests).
    void poserAncrePourTest(const engine::wb::TemperatureAnchor& ancre) { ancre_ = ancre; }
    // The photo changed: no anchor, none running.
    void oublierEstimation();

    // The anchor's work, on any thread: the camera's white, else the image.
    static engine::wb::TemperatureAnchor calculer(const std::string& chemin, const ImageBuffer& base);

signals:
    // A new anchor was taken.
    void ancrePrete();

private:
    DevelopSession& session_;
    engine::wb::TemperatureAnchor ancre_;
    quint64 serie_ = 0;
    bool enCours_ = false;
    std::unique_ptr<taches::DerniereTache> tache_;
};

}  // namespace vantorel

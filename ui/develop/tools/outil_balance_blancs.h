#pragma once
// The white balance of the develop page: the colour temperature estimated
// for the open photo, which the Kelvin read-out shows beside the
// Temperature slider when the camera gives none.
//
// The estimate's job comes with the white-balance section; until then
// there is no estimate and none is being computed. UI thread.

#include <QObject>

namespace vantorel {

class DevelopSession;

class OutilBalanceBlancs : public QObject {
    Q_OBJECT

public:
    explicit OutilBalanceBlancs(DevelopSession& session, QObject* parent = nullptr);
    ~OutilBalanceBlancs() override;

    DevelopSession& session() const { return session_; }

    // The estimate in kelvins, valid once computed for the open photo.
    double temperatureEstimee() const { return temperatureEstimee_; }
    bool estimationValide() const { return estimationValide_; }
    bool estimationEnCours() const { return estimationEnCours_; }
    // The photo changed: no estimate, none running.
    void oublierEstimation();

private:
    DevelopSession& session_;
    double temperatureEstimee_ = 0.0;
    bool estimationValide_ = false;
    bool estimationEnCours_ = false;
};

}  // namespace vantorel

#pragma once
// The small round waiting indicator: a thin circle with an arc that turns once
// per 1.5 s of real time while the widget is visible. Interface thread only.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace vantorel {

class AttenteRonde : public QWidget {
    Q_OBJECT
public:
    // A square of `taille` px; `texte` is its tooltip and accessible name.
    AttenteRonde(const QString& texte, QWidget* parent, int taille);
    ~AttenteRonde() override;

    // Degrees in [0, 360); kept across hide and show.
    double angle() const { return angle_; }
    bool tourne() const { return minuteur_.isActive(); }

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;
    void hideEvent(QHideEvent* evenement) override;

private:
    void pas();
    static bool inerte();

    double angle_ = 0.0;
    QTimer minuteur_;
    QElapsedTimer chrono_;
};

} // namespace vantorel

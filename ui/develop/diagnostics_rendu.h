#pragma once
// Developer instruments of the develop view ("ARL_DIAG_RENDU"): the journal
// of render requests whose display is traced on standard error with its
// latency, the paint rate printed every second, whether the timed gesture
// scenario ran, and the loading state a proof forces. Nothing is traced
// unless the instruments are on. Interface thread only.

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QTimer;

namespace vantorel {

class DiagnosticsRendu : public QObject {
    Q_OBJECT

public:
    // On: the clock starts and the paint rate is printed every second.
    explicit DiagnosticsRendu(bool actif, QObject* parent = nullptr);

    bool actif() const { return actif_; }
    // Milliseconds since the instruments started.
    qint64 ecoule() const { return chrono_.elapsed(); }

    // A render of settings revision `revision` was asked for; the journal
    // keeps the newest 64 requests.
    void noterDemande(quint64 revision);
    // Revision `affichee` is on display: every request up to it is traced
    // ("[diag-rendu] ...", `libelle` naming the render) and leaves the journal.
    void noterAffichee(quint64 affichee, const char* libelle);
    // Requests not displayed yet, by revision, with the time they were made.
    const QMap<quint64, qint64>& journal() const { return journal_; }
    // One paint of the canvas.
    void noterPeinture() { ++peintures_; }

    // The gesture scenario runs once per view: true the first time.
    bool prendreScenario();

    // The loading state a proof forces (its name; empty: none).
    const QString& etatChargementPreuve() const { return etatChargementPreuve_; }
    void poserEtatChargementPreuve(const QString& etat) { etatChargementPreuve_ = etat; }

private:
    void peintureSeconde();

    bool actif_ = false;
    bool scenario_ = false;
    QElapsedTimer chrono_;
    int peintures_ = 0;
    QMap<quint64, qint64> journal_;
    QTimer* minuteur_ = nullptr;
    QString etatChargementPreuve_;
};

}  // namespace vantorel

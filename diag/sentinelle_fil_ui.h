#pragma once
// The UI freeze watchdog: a thread that asks the UI thread every period to run
// a tiny heartbeat, and appends to the freeze log a line when the UI thread is
// stuck past the threshold, the UI thread's call stack once the freeze lasts
// the stack delay, and a recovery line when it runs again. It arms the passage
// marker while it lives. Built and destroyed on the UI thread.

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vantorel {

namespace taches {
class FilNomme;
}

class SentinelleFilUi : public QObject {
public:
    // A new watchdog with `parent`, from the environment (ARL_DIAG_GEL,
    // ARL_DIAG_GEL_LOG, ARL_DIAG_GEL_SEUIL_MS, ARL_DIAG_GEL_PILE_MS), or null
    // when ARL_DIAG_GEL is exactly "0".
    static SentinelleFilUi* creerSiDemandee(QObject* parent);
    // "gel.log" in the user's log folder.
    static QString cheminLogParDefaut();

    // Durations in ms; a value below 1 takes its default (500, 2000, 5000).
    SentinelleFilUi(const QString& cheminLog, int periodeMs, int seuilMs, int pileMs, QObject* parent = nullptr);
    ~SentinelleFilUi() override;

    // Turns of the watch loop completed so far. Any thread.
    std::int64_t tours() const { return toursFaits.load(); }

private:
    void boucleDeVeille();
    void ecrireGelEnCours(std::int64_t dureeMs, const char* passage, std::int64_t ageMs);
    void ecrireLigne(std::int64_t dureeMs, const char* passage, std::int64_t ageMs);
    void ecrireTexte(const QString& texte);
    QString capturerPileFilUi(std::int64_t dureeMs);

    QString cheminLog;
    int periodeMs = 500;
    int seuilMs = 2000;
    int pileMs = 5000;
    pid_t portFilUi = 0;  // the UI thread's kernel id, 0 when unknown
    std::atomic<std::int64_t> battements{0};
    std::atomic<bool> arret{false};
    std::atomic<std::int64_t> toursFaits{0};
    std::mutex verrouArret;
    std::condition_variable reveil;
    std::unique_ptr<taches::FilNomme> fil;
};

}  // namespace vantorel

#pragma once
// A gate for the catalogue writer's tests: a write waiting at it holds back
// every write queued behind it until the test opens the gate. Its state is
// shared with the waiting write, so the gate may go before that write ran.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ui/tasks/ecrivain_catalogue.h"

namespace testsecrivain {

class PorteEcrivain {
public:
    PorteEcrivain() = default;
    // Queues on `ecrivain` a write that waits at the gate.
    explicit PorteEcrivain(vantorel::taches::EcrivainCatalogue& ecrivain) {
        ecrivain.ecrire([etat = etat_] {
            etat->attendre();
            return std::string();
        });
    }
    ~PorteEcrivain() { ouvrir(); }
    PorteEcrivain(const PorteEcrivain&) = delete;
    PorteEcrivain& operator=(const PorteEcrivain&) = delete;

    void ouvrir() { etat_->ouvrir(); }
    // Waits at the gate (on a write's thread).
    void attendre() const { etat_->attendre(); }

private:
    struct Etat {
        std::mutex m;
        std::condition_variable cv;
        bool ouverte = false;
        void ouvrir() {
            {
                const std::lock_guard<std::mutex> g(m);
                ouverte = true;
            }
            cv.notify_all();
        }
        void attendre() {
            std::unique_lock<std::mutex> g(m);
            cv.wait(g, [this] { return ouverte; });
        }
    };
    std::shared_ptr<Etat> etat_ = std::make_shared<Etat>();
};

}  // namespace testsecrivain

#pragma once
// A model installation that the test drives: on the installer's worker it
// records the model, then reports the progress the test hands it and ends
// when the test says so, or as cancelled once its cancel predicate answers
// true with nothing left to report (unless finSurAnnulation is false). For ModelInstaller::remplacerInstallateur
// and the queue's remplacerInstallateur.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ai/installation/model_installer.h"

namespace arl_test {

class InstallationPilotee {
public:
    vantorel::FonctionInstallation fonction() {
        return [this](vantorel::ai::ModelId id, const vantorel::ai::ModelStore& magasin,
                      const vantorel::ai::ProgressionInstallation& progression, const std::function<bool()>& annuler) {
            std::unique_lock<std::mutex> l(m_);
            modeles_.push_back(id);
            racines_.push_back(magasin.racine());
            for (;;) {
                if (!ordres_.empty()) {
                    const Ordre o = ordres_.front();
                    ordres_.pop_front();
                    if (o.fin) {
                        vantorel::ai::RapportInstallation r;
                        r.etat = o.etat;
                        r.message = o.message;
                        return r;
                    }
                    l.unlock();
                    progression(o.phase, o.fait, o.total);
                    l.lock();
                    continue;
                }
                if (finSurAnnulation && annuler()) {
                    annulationVue_ = true;
                    vantorel::ai::RapportInstallation r;
                    r.etat = vantorel::ai::EtatInstallation::Annule;
                    return r;
                }
                cv_.wait_for(l, std::chrono::milliseconds(10));
            }
        };
    }
    std::vector<vantorel::ai::ModelId> modeles() {
        std::lock_guard<std::mutex> l(m_);
        return modeles_;
    }
    std::vector<std::string> racines() {
        std::lock_guard<std::mutex> l(m_);
        return racines_;
    }
    // Processes events until n installations have started.
    bool attendreAppels(size_t n, int ms = 5000) {
        const QDeadlineTimer fin(ms);
        while (modeles().size() < n && !fin.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return modeles().size() >= n;
    }
    void progression(vantorel::ai::PhaseInstallation phase, long long fait, long long total) {
        pousser({false, phase, fait, total, {}, {}});
    }
    void finir(vantorel::ai::EtatInstallation etat, std::string message = {}) {
        pousser({true, {}, 0, 0, etat, std::move(message)});
    }
    // False: a cancelled installation still waits for the test's end.
    bool finSurAnnulation = true;
    bool annulationVue() {
        std::lock_guard<std::mutex> l(m_);
        return annulationVue_;
    }

private:
    struct Ordre {
        bool fin;
        vantorel::ai::PhaseInstallation phase;
        long long fait, total;
        vantorel::ai::EtatInstallation etat;
        std::string message;
    };
    void pousser(Ordre o) {
        {
            std::lock_guard<std::mutex> l(m_);
            ordres_.push_back(std::move(o));
        }
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Ordre> ordres_;
    std::vector<vantorel::ai::ModelId> modeles_;
    std::vector<std::string> racines_;
    bool annulationVue_ = false;
};

}  // namespace arl_test

#pragma once
// A preparation for the supervisor's tests: its run waits until the test
// lets it go (or the cancel flag rises), with the counts and states the test
// sets, and it records the tools moved to the front.

#include "ai/installation/service_preparation.h"

#include <QApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vantorel {

// The tests' one application object (widgets, offscreen under ctest).
inline QApplication& applicationPreparation() {
    static int argc = 1;
    static char nom[] = "vt_ai_installation_tests";
    static char* argv[] = {nom, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// A preparation whose run waits until the test lets it go; it counts the runs.
struct Barriere {
    std::mutex m;
    std::condition_variable cv;
    bool libre = false;
    int runs = 0;
    int prets = 0;
    int aPreparer = 1;
    ai::OutilIA libreDes = ai::OutilIA::Visuel;  // a tool ready from the start
    std::vector<ai::OutilIA> priorises;
};

class PreparationRetenue final : public PreparationPilotee {
public:
    explicit PreparationRetenue(Barriere* b) : b_(b) {}
    void evaluer() override { evalue_ = true; }
    void executer(const std::atomic<bool>* annulation) override {
        std::unique_lock v(b_->m);
        ++b_->runs;
        // The cancel flag is polled, as the isolated preparer polls it.
        while (!b_->libre && !(annulation && annulation->load())) b_->cv.wait_for(v, std::chrono::milliseconds(10));
        fini_ = true;
    }
    int etat(ai::OutilIA o) const override { return fini_ ? 4 : (o == b_->libreDes ? 4 : 2); }
    bool evalue() const override { return evalue_; }
    bool aFaire() const override { return !fini_; }
    int prets() const override { return fini_ ? b_->aPreparer : b_->prets; }
    int aPreparer() const override { return b_->aPreparer; }
    double progression() const override { return fini_ ? 1.0 : double(b_->prets) / b_->aPreparer; }
    double secondesAvantPret(ai::OutilIA) const override { return fini_ ? 0 : 61; }
    double secondesRestantes() const override { return fini_ ? 0 : 61; }
    void prioriser(ai::OutilIA o) override {
        std::lock_guard v(b_->m);
        b_->priorises.push_back(o);
    }

private:
    Barriere* b_;
    std::atomic<bool> evalue_{false}, fini_{false};
};


}  // namespace vantorel

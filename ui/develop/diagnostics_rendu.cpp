/*
 * Maps each requested revision to its request time, then prints the wait and drops the entry once
 * that revision is displayed; a one-second timer prints the paint count and resets it.
 */
#include "ui/develop/diagnostics_rendu.h"

#include <QTimer>

#include <cstdio>

namespace vantorel {

DiagnosticsRendu::DiagnosticsRendu(bool actif, QObject* parent) : QObject(parent), actif_(actif) {
    if (!actif_) return;
    chrono_.start();
    minuteur_ = new QTimer(this);
    minuteur_->setInterval(1000);
    connect(minuteur_, &QTimer::timeout, this, &DiagnosticsRendu::peintureSeconde);
    minuteur_->start();
}

void DiagnosticsRendu::noterDemande(quint64 revision) {
    // Asking again for a waiting revision restarts its time. Past 64 entries the lowest revisions
    // leave first.
    journal_.insert(revision, chrono_.elapsed());
    while (journal_.size() > 64) journal_.erase(journal_.begin());
}

void DiagnosticsRendu::noterAffichee(quint64 affichee, const char* libelle) {
    if (!actif_) return;
    const qint64 maintenant = chrono_.elapsed();
    // The map is sorted by revision: displaying 7 clears 5, 6 and 7 and stops at 8. erase returns
    // the next entry, so the loop doesn't advance by itself.
    for (auto it = journal_.begin(); it != journal_.end() && it.key() <= affichee;) {
        std::fprintf(stderr, "[diag-rendu] t=%lld ms révision %llu affichée (%s), %lld ms après la demande\n",
                     static_cast<long long>(maintenant), static_cast<unsigned long long>(it.key()), libelle,
                     static_cast<long long>(maintenant - it.value()));
        it = journal_.erase(it);
    }
}

bool DiagnosticsRendu::prendreScenario() {
    if (scenario_) return false;
    scenario_ = true;
    return true;
}

void DiagnosticsRendu::peintureSeconde() {
    std::fprintf(stderr, "[diag-peinture] t=%lld ms %d paintEvent/s\n", static_cast<long long>(chrono_.elapsed()),
                 peintures_);
    peintures_ = 0;
}

}  // namespace vantorel

#include "moc_diagnostics_rendu.cpp"

#pragma once
// Shared by the tests of the decode budget and of its users: the budget set
// for one test, and a wait for what another thread is to reach.

#include <chrono>
#include <cstddef>
#include <thread>

#include "engine/decode/decode_budget.h"

namespace vantorel::testdecode {

// The process's decode budget set to `octets` until destruction, then the
// one before it back; the admission hook is cleared both ways.
class BudgetFixe {
public:
    explicit BudgetFixe(std::size_t octets) : avant_(engine::etatBudgetDecodage().budget) {
        engine::surAdmissionDecodage({});
        engine::fixerBudgetDecodage(octets);
        engine::remettreDetenteursMax();
    }
    ~BudgetFixe() {
        engine::surAdmissionDecodage({});
        engine::fixerBudgetDecodage(avant_);
    }
    BudgetFixe(const BudgetFixe&) = delete;
    BudgetFixe& operator=(const BudgetFixe&) = delete;

private:
    std::size_t avant_;
};

// True as soon as `condition` holds, false after a minute.
template <typename Condition>
bool attendreQue(const Condition& condition) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True when `enAttente` decodes wait for room in the budget.
inline bool attentes(int enAttente) { return engine::etatBudgetDecodage().enAttente == enAttente; }

}  // namespace vantorel::testdecode

#pragma once

#include "engine/model/processeurs.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace vantorel::ai {

// Runs f(debut, fin) over [0, n) cut into one band per processor this
// thread may run on (at most `plafond`), each at least `minimum` long; the
// last band on the calling thread.
template <class F>
void parBandes(int n, int minimum, const F& f, int plafond = 8) {
    const int processeurs = engine::processeursDisponibles();
    const int bandes = std::max(1, std::min({processeurs, plafond, n / std::max(1, minimum)}));
    std::vector<std::thread> fils;
    for (int b = 0; b + 1 < bandes; ++b)
        fils.emplace_back([&f, n, bandes, b] { f(int(int64_t(n) * b / bandes), int(int64_t(n) * (b + 1) / bandes)); });
    f(int(int64_t(n) * (bandes - 1) / bandes), n);
    for (std::thread& t : fils) t.join();
}

}  // namespace vantorel::ai

#pragma once
// The event loop run until a state holds: shared by the develop view's tests
// and its capture programs.

#include <functional>

#include "tests/support/attente_evenements.h"

namespace arl_dev {

// Runs the event loop until `fait` holds or `ms` ran out; true when it held.
// Blocks between two passes until an event comes (5 ms at most), so a wait
// leaves the processor to the work it waits for.
inline bool attendre(const std::function<bool()>& fait, int ms = 10000) {
    return arl_attente::attendreQue([&] { return fait(); }, ms);
}

}  // namespace arl_dev

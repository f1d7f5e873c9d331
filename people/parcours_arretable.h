#pragma once
// The walk both indexing runs share: entries in order, a stop flag checked
// before each (the entry under way is finished first), the progress after.

#include <atomic>
#include <functional>
#include <vector>

namespace vantorel::people {

// Calls traiter(entry) for each entry in order while `arret` is not set, then
// progression(entry number from 1, total) when set. True when the flag
// stopped the walk before its end.
template <class Entree, class Traiter>
bool parcourirJusquALArret(const std::vector<Entree>& entrees, const std::atomic<bool>& arret,
                           const std::function<void(int, int)>& progression, Traiter&& traiter) {
    const int total = int(entrees.size());
    for (int i = 0; i < total; ++i) {
        if (arret.load()) return true;
        traiter(entrees[std::size_t(i)]);
        if (progression) progression(i + 1, total);
    }
    return false;
}

}  // namespace vantorel::people

/*
 * Admits readers through a counter and two ticket queues guarded by one mutex. entrer queues a
 * ticket and sleeps until it may pass; sortir gives the turn back and wakes the waiters. Each
 * successful entrer needs one sortir.
 */
#include "ui/library/places_lecture_nuage.h"

#include <algorithm>
#include <chrono>

namespace vantorel {

// The reserve stays below the capacity so background readers keep at least one turn: 4 and 1 give
// them 3, while a capacity of 1 forces the reserve to 0.
PlacesDeLectureNuage::PlacesDeLectureNuage(int capacite, int reserveAvantPlan)
    : capacite_(std::max(1, capacite)), reserveAvantPlan_(std::clamp(reserveAvantPlan, 0, std::max(1, capacite) - 1)) {}

PlacesDeLectureNuage& PlacesDeLectureNuage::partagees() {
    static PlacesDeLectureNuage places(4, 1);
    return places;
}

bool PlacesDeLectureNuage::entrer(bool premierPlan, const std::function<bool()>& annulation) {
    std::unique_lock<std::mutex> verrou(verrou_);
    std::deque<uint64_t>& file = premierPlan ? fileAvantPlan_ : fileArrierePlan_;
    const uint64_t ticket = ++dernierTicket_;
    file.push_back(ticket);
    const int limite = premierPlan ? capacite_ : capacite_ - reserveAvantPlan_;
    for (;;) {
        if (actives_ < limite && file.front() == ticket && (premierPlan || fileAvantPlan_.empty())) {
            file.pop_front();
            ++actives_;
            // The next ticket in line may fit too, and only its own thread can tell.
            reveil_.notify_all();
            return true;
        }
        if (!annulation) {
            reveil_.wait(verrou);
            continue;
        }
        // The callback runs with the mutex held, so it must not call this gate.
        if (annulation()) {
            // A ticket left behind would block everyone queued after it.
            file.erase(std::find(file.begin(), file.end(), ticket));
            reveil_.notify_all();
            return false;
        }
        reveil_.wait_for(verrou, std::chrono::milliseconds(50));
    }
}

void PlacesDeLectureNuage::sortir() {
    std::lock_guard<std::mutex> verrou(verrou_);
    if (actives_ > 0) --actives_;
    reveil_.notify_all();
}

int PlacesDeLectureNuage::actives() const {
    std::lock_guard<std::mutex> verrou(verrou_);
    return actives_;
}

int PlacesDeLectureNuage::enAttente(bool premierPlan) const {
    std::lock_guard<std::mutex> verrou(verrou_);
    return int(premierPlan ? fileAvantPlan_.size() : fileArrierePlan_.size());
}

}  // namespace vantorel

#pragma once
// The read gate: at most `capacite` photo files whose content is not on the
// local disk (cloud placeholders) are read through at once in the process,
// and background readers leave `reserveAvantPlan` turns to the foreground.
// Turns are given first come, first served within each of the two queues,
// and the foreground queue passes first. Any thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace vantorel {

class PlacesDeLectureNuage {
public:
    explicit PlacesDeLectureNuage(int capacite = 4, int reserveAvantPlan = 1);
    PlacesDeLectureNuage(const PlacesDeLectureNuage&) = delete;
    PlacesDeLectureNuage& operator=(const PlacesDeLectureNuage&) = delete;

    // The process's gate (4 turns, 1 kept for the foreground), made on first use.
    static PlacesDeLectureNuage& partagees();

    // Waits for a turn. A caller with a cancellation asks it at least every
    // 50 ms and gives up (false) when it answers true; without one it waits
    // until its turn. True: the caller holds a turn until sortir().
    bool entrer(bool premierPlan, const std::function<bool()>& annulation);
    void sortir();

    int actives() const;
    int enAttente(bool premierPlan) const;

private:
    const int capacite_;
    const int reserveAvantPlan_;
    mutable std::mutex verrou_;
    std::condition_variable reveil_;
    std::deque<uint64_t> fileAvantPlan_;
    std::deque<uint64_t> fileArrierePlan_;
    uint64_t dernierTicket_ = 0;
    int actives_ = 0;
};

}  // namespace vantorel

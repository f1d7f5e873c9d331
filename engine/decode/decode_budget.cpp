/*
 * Holds decoding threads back until their estimated memory fits under one process-wide budget. A
 * ReservationDecodage takes its bytes in the constructor, queuing first come first served when
 * they do not fit, and returns them in the destructor. Both work on a single Budget under its
 * mutex, as do the functions that read or set its state. Steps that can let a waiter in are
 * followed by notify_all, and the two callbacks run with the mutex released.
 */
#include "engine/decode/decode_budget.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

namespace vantorel::engine {

namespace {

// How often a waiter asks its cancellation.
constexpr std::chrono::milliseconds kSondageAnnulation{5};

struct Budget {
    std::mutex verrou;
    std::condition_variable libere;
    std::size_t budget = budgetDecodageParDefaut();
    std::size_t reserve = 0;
    int detenteurs = 0;
    int detenteursMax = 0;
    // A list, since each waiter keeps an iterator to its own ticket while others are erased around
    // it.
    std::list<uint64_t> file;  // the waiters' tickets, oldest first
    uint64_t prochainTicket = 0;
    std::function<void()> rappel;
};

Budget& budget() {
    static auto* b = new Budget;  // outlives every decoding thread
    return *b;
}

}  // namespace

std::size_t picDecodageEstime(int64_t largeur, int64_t hauteur, int octetsParPixel) {
    if (largeur <= 0 || hauteur <= 0 || octetsParPixel <= 0) return 0;
    return std::size_t(largeur) * std::size_t(hauteur) * std::size_t(octetsParPixel);
}

std::size_t budgetDecodageParDefaut() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long taille = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || taille <= 0) return 0;
    return std::size_t(pages) * std::size_t(taille) / 4;
}

ReservationDecodage::ReservationDecodage(std::size_t octets, const std::function<bool()>& annule) : octets_(octets) {
    Budget& b = budget();
    std::unique_lock<std::mutex> l(b.verrou);
    // With a budget of 1000 and 700 held, 300 more fit and 400 wait; with no holder, 5000 is
    // admitted too.
    const auto tientDedans = [&] { return b.detenteurs == 0 || b.reserve + octets <= b.budget; };
    // A newcomer queues behind existing waiters even if it would fit, or small requests could keep
    // overtaking a large one.
    if (!b.file.empty() || !tientDedans()) {
        const auto ticket = b.file.insert(b.file.end(), b.prochainTicket++);
        while (b.file.begin() != ticket || !tientDedans()) {
            if (annule) {
                // Released so that the callback may be slow or call etatBudgetDecodage without
                // deadlock; the loop condition is tested afresh afterwards.
                l.unlock();
                const bool stop = annule();
                l.lock();
                if (stop) {
                    b.file.erase(ticket);
                    b.libere.notify_all();  // the next one may be first now
                    return;
                }
                b.libere.wait_for(l, kSondageAnnulation);
            } else {
                b.libere.wait(l);
            }
        }
        b.file.erase(ticket);
        b.libere.notify_all();  // the next one may fit as well
    }
    b.reserve += octets;
    b.detenteursMax = std::max(b.detenteursMax, ++b.detenteurs);
    acquise_ = true;
    const std::function<void()> rappel = b.rappel;
    l.unlock();
    if (rappel) {
        try {
            // An exception leaving a constructor skips the destructor, so the bytes must be given
            // back here.
            rappel();
        } catch (...) {
            rendre();
            throw;
        }
    }
}

ReservationDecodage::~ReservationDecodage() { rendre(); }

void ReservationDecodage::rendre() noexcept {
    if (!acquise_) return;
    acquise_ = false;
    Budget& b = budget();
    {
        std::lock_guard<std::mutex> l(b.verrou);
        b.reserve -= octets_;
        --b.detenteurs;
    }
    b.libere.notify_all();
}

EtatBudgetDecodage etatBudgetDecodage() {
    Budget& b = budget();
    std::lock_guard<std::mutex> l(b.verrou);
    return {b.budget, b.reserve, b.detenteurs, int(b.file.size()), b.detenteursMax};
}

void remettreDetenteursMax() {
    Budget& b = budget();
    std::lock_guard<std::mutex> l(b.verrou);
    b.detenteursMax = b.detenteurs;
}

void fixerBudgetDecodage(std::size_t octets) {
    Budget& b = budget();
    {
        std::lock_guard<std::mutex> l(b.verrou);
        b.budget = octets;
    }
    b.libere.notify_all();
}

void surAdmissionDecodage(std::function<void()> rappel) {
    Budget& b = budget();
    std::lock_guard<std::mutex> l(b.verrou);
    b.rappel = std::move(rappel);
}

}  // namespace vantorel::engine

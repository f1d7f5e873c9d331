#pragma once
// The admission of full-resolution RAW decodes, bounded by memory: each
// decode reserves its estimated peak before its demosaic and waits while the
// reservations held would pass the process-wide budget. One is always
// admitted when none is held, so that a file larger than the whole budget
// still decodes, alone. Waiters are admitted in their order of arrival.
// Half-size decodes never reserve. Any thread.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantorel::engine {

// The peak a full-resolution decode of a width x height sensor adds to the
// process: 20 bytes a pixel, measured on a 24 MP DNG (the own Bayer road
// 474 MB, LibRaw's AHD 323 MB above the process before the decode); 25 for
// the own road's rows converted into a render's float base, which is made
// beside the demosaic's planes (about 600 MB on the same file).
inline constexpr int kOctetsDecodageParPixel = 20;
inline constexpr int kOctetsDecodageBaseParPixel = 25;
std::size_t picDecodageEstime(int64_t largeur, int64_t hauteur, int octetsParPixel = kOctetsDecodageParPixel);

class ReservationDecodage {
public:
    // Waits until `octets` fit beside the reservations held, or none is held,
    // and no earlier waiter is still waiting. `annule`, when set, is asked
    // every few milliseconds while waiting: true ends the wait with nothing
    // reserved (acquise() false).
    explicit ReservationDecodage(std::size_t octets, const std::function<bool()>& annule = {});
    ~ReservationDecodage();  // gives back what was reserved
    ReservationDecodage(const ReservationDecodage&) = delete;
    ReservationDecodage& operator=(const ReservationDecodage&) = delete;

    bool acquise() const { return acquise_; }

private:
    void rendre() noexcept;

    std::size_t octets_ = 0;
    bool acquise_ = false;
};

struct EtatBudgetDecodage {
    std::size_t budget = 0;
    std::size_t reserve = 0;  // bytes held
    int detenteurs = 0;
    int enAttente = 0;
    int detenteursMax = 0;  // the most held at once since the last remettreDetenteursMax()
};
EtatBudgetDecodage etatBudgetDecodage();
void remettreDetenteursMax();

// A quarter of the physical memory (sysconf); 0 when unknown, which admits
// one decode at a time. Pure but for the system query.
std::size_t budgetDecodageParDefaut();

// The process's budget (budgetDecodageParDefaut() at start); the waiters are
// examined again at once. For tests and benchmarks.
void fixerBudgetDecodage(std::size_t octets);

// Run on the admitted thread right after each admission, its reservation
// held; empty: nothing. For tests, while no decode runs.
void surAdmissionDecodage(std::function<void()> rappel);

}  // namespace vantorel::engine

#include "engine/decode/decode_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/engine/decode/decode_budget_support.h"

namespace vantorel::engine {
namespace {

using testdecode::attendreQue;
using testdecode::attentes;
using testdecode::BudgetFixe;

TEST(DecodeBudget, EstimateAndDefault) {
    EXPECT_EQ(picDecodageEstime(6000, 4000), std::size_t(480'000'000));
    EXPECT_EQ(picDecodageEstime(6000, 4000, kOctetsDecodageBaseParPixel), std::size_t(600'000'000));
    EXPECT_EQ(picDecodageEstime(0, 4000), 0u);
    EXPECT_EQ(picDecodageEstime(-1, 4000), 0u);
    const std::size_t physique = std::size_t(::sysconf(_SC_PHYS_PAGES)) * std::size_t(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(budgetDecodageParDefaut(), physique / 4);
}

// Reservations that fit are held at once; one that would pass the budget
// waits until enough is given back, then runs; one larger than the whole
// budget runs when nothing else is held.
// The futures are declared before the reservations they wait for, so that
// a failed assertion gives the reservations back before waiting for them.
TEST(DecodeBudget, AdmitsWhatFitsAndQueuesTheRest) {
    const BudgetFixe budget(100);
    std::future<std::size_t> c;
    std::future<bool> petite;
    std::optional<ReservationDecodage> a(std::in_place, 40);
    {
        const ReservationDecodage b(60);  // on the same thread: a wait would never end
        ASSERT_TRUE(b.acquise());
        EXPECT_EQ(etatBudgetDecodage().detenteurs, 2);
        EXPECT_EQ(etatBudgetDecodage().reserve, 100u);
    }
    std::atomic<bool> admise{false};
    c = std::async(std::launch::async, [&] {
        const ReservationDecodage r(61);
        admise = r.acquise();
        return etatBudgetDecodage().reserve;
    });
    ASSERT_TRUE(attendreQue([] { return attentes(1); }));
    EXPECT_FALSE(admise.load());
    a.reset();
    EXPECT_EQ(c.get(), 61u);
    EXPECT_TRUE(admise.load());

    std::optional<ReservationDecodage> enorme(std::in_place, 1000);
    EXPECT_TRUE(enorme->acquise());
    petite = std::async(std::launch::async, [] { return ReservationDecodage(1).acquise(); });
    ASSERT_TRUE(attendreQue([] { return attentes(1); }));  // the huge one runs alone
    enorme.reset();
    EXPECT_TRUE(petite.get());
    const EtatBudgetDecodage fin = etatBudgetDecodage();
    EXPECT_EQ(fin.reserve, 0u);
    EXPECT_EQ(fin.detenteurs, 0);
    EXPECT_EQ(fin.enAttente, 0);
}

// A small request arriving after a waiting large one waits behind it, even
// though it would fit: the large one is not passed over for ever. The small
// one cannot fit beside the large one, so the order of their records is the
// order of their admissions.
TEST(DecodeBudget, WaitersAreAdmittedInTheirOrder) {
    const BudgetFixe budget(100);
    std::vector<int> ordre;
    std::mutex verrou;
    std::future<void> grande, petite;
    std::optional<ReservationDecodage> tenue(std::in_place, 50);
    grande = std::async(std::launch::async, [&] {
        const ReservationDecodage r(80);
        std::lock_guard<std::mutex> l(verrou);
        ordre.push_back(80);
    });
    ASSERT_TRUE(attendreQue([] { return attentes(1); }));
    petite = std::async(std::launch::async, [&] {
        const ReservationDecodage r(30);
        std::lock_guard<std::mutex> l(verrou);
        ordre.push_back(30);
    });
    ASSERT_TRUE(attendreQue([] { return attentes(2); }));
    tenue.reset();
    grande.get();
    petite.get();
    EXPECT_EQ(ordre, (std::vector<int>{80, 30}));
}

// A waiter cancelled stops at its next look at the flag, holding nothing
// and taking nothing from what others hold; the waiter behind it moves up.
TEST(DecodeBudget, CancelledWaiterLeavesEmptyHanded) {
    const BudgetFixe budget(100);
    std::atomic<bool> stop{false};
    std::future<bool> annulee, suivante;
    const ReservationDecodage tenue(90);
    annulee = std::async(std::launch::async, [&] {
        const ReservationDecodage r(50, [&] { return stop.load(); });
        return r.acquise();
    });
    ASSERT_TRUE(attendreQue([] { return attentes(1); }));
    suivante = std::async(std::launch::async, [] { return ReservationDecodage(10).acquise(); });
    ASSERT_TRUE(attendreQue([] { return attentes(2); }));
    const auto t0 = std::chrono::steady_clock::now();
    stop = true;
    EXPECT_FALSE(annulee.get());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_TRUE(suivante.get());  // 90 + 10 fit once the first in line left
    const EtatBudgetDecodage e = etatBudgetDecodage();
    EXPECT_EQ(e.reserve, 90u);
    EXPECT_EQ(e.detenteurs, 1);
    EXPECT_EQ(e.enAttente, 0);
}

// An exception thrown while a reservation is held, here from the admission
// hook, gives it back.
TEST(DecodeBudget, ExceptionGivesTheReservationBack) {
    const BudgetFixe budget(100);
    surAdmissionDecodage([] { throw std::runtime_error("echec"); });
    EXPECT_THROW(ReservationDecodage(30), std::runtime_error);
    surAdmissionDecodage({});
    EXPECT_EQ(etatBudgetDecodage().reserve, 0u);
    EXPECT_EQ(etatBudgetDecodage().detenteurs, 0);
}

}  // namespace
}  // namespace vantorel::engine

/*
 * Checks how a look name becomes an identifier through one process-wide resolver, installed with
 * definirResolveurProfilLook. idProfilLookPourNom answers a few fixed names itself and hands other
 * names to the resolver, giving an empty string when none is installed or the call throws. The
 * later tests cover a call back from the resolver's own thread, then calls from several threads,
 * which must run one at a time even while the resolver is being replaced.
 */
#include "presets/look_resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vantorel::presets {
namespace {

// Every test leaves the process without a resolver.
struct ResolveurTest : ::testing::Test {
    // Some resolvers capture locals of a test body by reference, so one left installed could be
    // called by a later test after those locals are gone.
    ~ResolveurTest() override { definirResolveurProfilLook(nullptr); }
};

TEST_F(ResolveurTest, FixedNamesNeverReachTheResolver) {
    std::atomic<int> appels{0};
    definirResolveurProfilLook([&appels](const std::string& nom, const std::string& ref) {
        ++appels;
        return "look:" + nom + "|" + ref;
    });
    EXPECT_EQ(idProfilLookPourNom("Leica Look on Sony", "x"), "ardelune");
    EXPECT_EQ(idProfilLookPourNom("Ardelune profile", ""), "ardelune");
    EXPECT_EQ(idProfilLookPourNom("Sony To Leica V1 [Orvalis]", ""), "ardelune-rgb");
    EXPECT_EQ(idProfilLookPourNom("Ardelune RGB", ""), "ardelune-rgb");
    EXPECT_EQ(appels.load(), 0);
    // The match is case-sensitive: the lower-case spelling is not a fixed name, so it reaches the
    // resolver with its reference intact.
    EXPECT_EQ(idProfilLookPourNom("ardelune rgb", "T"), "look:ardelune rgb|T");
    EXPECT_EQ(appels.load(), 1);
}

TEST_F(ResolveurTest, NoResolverOrAFailingOneGivesNoLook) {
    EXPECT_EQ(idProfilLookPourNom("Adobe Color", "ABC"), "");
    definirResolveurProfilLook([](const std::string&, const std::string&) { return std::string("x"); });
    EXPECT_EQ(idProfilLookPourNom("Adobe Color", "ABC"), "x");
    definirResolveurProfilLook({});
    EXPECT_EQ(idProfilLookPourNom("Adobe Color", "ABC"), "");
    // An int is not a std::exception, so the empty result shows that a thrown value of any such
    // type is absorbed too.
    definirResolveurProfilLook([](const std::string&, const std::string&) -> std::string { throw 1; });
    EXPECT_EQ(idProfilLookPourNom("Adobe Color", "ABC"), "");
    // The lock was released: the next call is answered.
    definirResolveurProfilLook([](const std::string&, const std::string&) { return std::string("y"); });
    EXPECT_EQ(idProfilLookPourNom("Adobe Color", "ABC"), "y");
}

// A resolver that converts a look comes back into the lookup on its own
// thread: that used to block the program for good on the plain mutex.
TEST_F(ResolveurTest, ACallFromInsideTheResolverReturnsAtOnce) {
    std::string interieur, fixe;
    definirResolveurProfilLook([&](const std::string& nom, const std::string&) {
        interieur = idProfilLookPourNom("Autre look", "");
        fixe = idProfilLookPourNom("Ardelune RGB", "");
        definirResolveurProfilLook(nullptr);  // ignored from inside
        return "id:" + nom;
    });
    // Another thread makes the call so that this one can time it. That call ends before r.get()
    // returns, which is why the two plain strings can be read afterwards without a lock.
    auto r = std::async(std::launch::async, [] { return idProfilLookPourNom("Mon look", "ref"); });
    ASSERT_EQ(r.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the resolver blocked itself";
    EXPECT_EQ(r.get(), "id:Mon look");
    EXPECT_EQ(interieur, "");
    EXPECT_EQ(fixe, "ardelune-rgb");
    EXPECT_EQ(idProfilLookPourNom("Mon look", "ref"), "id:Mon look");  // still installed
}

TEST_F(ResolveurTest, ThreadsCallTheResolverOneAfterTheOther) {
    std::atomic<int> dedans{0}, maximum{0}, appels{0};
    definirResolveurProfilLook([&](const std::string& nom, const std::string&) {
        const int n = ++dedans;
        int m = maximum.load();
        // A failed exchange reloads m, so the loop ends once maximum is at least n, whichever
        // thread stored it.
        while (n > m && !maximum.compare_exchange_weak(m, n)) {
        }
        ++appels;
        for (int i = 0; i < 20; ++i) std::this_thread::yield();  // give others a chance to overlap
        --dedans;
        return nom;
    });
    std::vector<std::thread> fils;
    std::atomic<int> fautes{0};
    for (int f = 0; f < 6; ++f)
        fils.emplace_back([&, f] {
            for (int i = 0; i < 50; ++i) {
                const std::string nom = "look " + std::to_string(f) + "-" + std::to_string(i);
                if (idProfilLookPourNom(nom, "") != nom) ++fautes;
            }
        });
    // A writer replacing the resolver meanwhile waits for the calls under way.
    std::thread remplacant([&] {
        for (int i = 0; i < 20; ++i) {
            // Shares the first resolver's counters, so an overlap between an old and a new
            // resolver would show as well.
            definirResolveurProfilLook([&](const std::string& nom, const std::string&) {
                const int n = ++dedans;
                int m = maximum.load();
                while (n > m && !maximum.compare_exchange_weak(m, n)) {
                }
                ++appels;
                --dedans;
                return nom;
            });
            std::this_thread::yield();
        }
    });
    for (std::thread& t : fils) t.join();
    remplacant.join();
    EXPECT_EQ(fautes.load(), 0);
    // 6 threads of 50 names each, whichever resolver answered: a lost or repeated call changes the
    // 300.
    EXPECT_EQ(appels.load(), 300);
    EXPECT_EQ(maximum.load(), 1);
}

}  // namespace
}  // namespace vantorel::presets

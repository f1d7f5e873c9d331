/*
 * Tests the row pool, which splits a row count into ranges run by its workers and the caller, and
 * VoieSerie, a lane that runs jobs in order on one thread. Pool tests collect the ranges or count
 * visits per row, since the order in which ranges finish is not fixed. parallelForRows goes
 * through the pool and the cancel token chosen by the enclosing scopes, so those tests open the
 * scopes first. Lane tests hold the first job at a gate to prove that the caller is not the one
 * running it, then wait for the lane before reading what the jobs wrote.
 */
#include "engine/compute/row_pool.h"
#include "engine/compute/voie_serie.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vantorel::engine {
namespace {

using Range = std::pair<int, int>;

// Bodies run on several threads, so the list is filled under a lock, then sorted to give the same
// result whichever range finished first.
std::vector<Range> rangesOf(RowPool& pool, int rows) {
    std::mutex m;
    std::vector<Range> seen;
    pool.run(rows, [&](int b, int e) {
        std::lock_guard<std::mutex> lock(m);
        seen.emplace_back(b, e);
    });
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(RowPool, ChunkingFollowsTheParticipantCount) {
    RowPool pool(7);  // 8 participants with the caller
    struct Case {
        int rows;
        int chunks;
        int size;
    };
    // Eight participants get at most 32 chunks. 1000 rows need ceil(1000 / 32) = 32 rows a chunk,
    // hence 32 chunks; 33 rows need 2 a chunk, hence 17; 31 rows or fewer go one by one.
    const Case cases[] = {{5, 5, 1}, {1000, 32, 32}, {33, 17, 2}, {31, 31, 1}, {2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const auto seen = rangesOf(pool, c.rows);
        ASSERT_EQ(static_cast<int>(seen.size()), c.chunks);
        for (int k = 0; k < c.chunks; ++k) {
            EXPECT_EQ(seen[k].first, k * c.size);
            EXPECT_EQ(seen[k].second, std::min((k + 1) * c.size, c.rows));
        }
    }
    // 31 full chunks of 32 end at row 992, which leaves 8 rows for the last.
    const auto last = rangesOf(pool, 1000);
    EXPECT_EQ(last.back(), Range(992, 1000));
}

TEST(RowPool, SmallOrSerialJobsRunInlineOnceAndEmptyOnesNotAtAll) {
    struct Case {
        int workers;
        int rows;
        ParallelOptions options;
        size_t calls;  // 0 or 1, on the calling thread
    };
    // Work is rounded down to whole participants: 255 rows at 128 a thread make one, and 50 rows
    // of 10 units reach only 500 of the 1000 asked for.
    const Case cases[] = {
        {7, 0, {}, 0},
        {7, -4, {}, 0},
        {7, 1, {}, 1},
        {0, 50, {}, 1},
        {1, 1, {}, 1},
        {7, 50, {.maxThreads = 1}, 1},
        {7, 255, {.minWorkPerThread = 128}, 1},  // one participant's worth of rows
        {7, 50, {.minWorkPerThread = 1000, .workPerRow = 10}, 1},
        {7, 8, {.grain = 8}, 1},  // one range of the grain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.rows << " rows");
        RowPool pool(c.workers);
        std::vector<Range> calls;
        std::thread::id where;
        pool.run(
            c.rows,
            [&](int b, int e) {
                // Written without a lock, which is sound only because these jobs are expected to
                // stay on the calling thread.
                calls.emplace_back(b, e);
                where = std::this_thread::get_id();
            },
            c.options);
        ASSERT_EQ(calls.size(), c.calls);
        if (c.calls == 0) continue;
        EXPECT_EQ(calls[0], Range(0, c.rows));
        EXPECT_EQ(where, std::this_thread::get_id());
    }
}

// The options bound the participants and align the ranges; every row is
// still visited once, in non-empty ranges.
TEST(RowPool, OptionsBoundTheParticipantsAndAlignTheRanges) {
    RowPool pool(7);
    struct Case {
        const char* what;
        int rows;
        ParallelOptions options;
        int participants;  // most threads seen
        int grain;
    };
    // Participants come from the work: 1000 / 256 gives 3, and 1000 x 6 / 3000 gives 2.
    const Case cases[] = {
        {"two threads at most", 1000, {.maxThreads = 2}, 2, 1},
        {"256 rows a thread", 1000, {.minWorkPerThread = 256}, 3, 1},
        {"work units", 1000, {.minWorkPerThread = 3000, .workPerRow = 6}, 2, 1},
        {"pairs of rows", 1001, {.grain = 2}, 8, 2},
        {"blocks of 64 rows", 1000, {.grain = 64}, 8, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex m;
        std::vector<Range> seen;
        std::set<std::thread::id> threads;
        pool.run(
            c.rows,
            [&](int b, int e) {
                std::lock_guard<std::mutex> lock(m);
                seen.emplace_back(b, e);
                threads.insert(std::this_thread::get_id());
            },
            c.options);
        std::sort(seen.begin(), seen.end());
        int next = 0;
        // On sorted ranges, a start that differs from the previous end reveals a gap or an
        // overlap. Only starts are held to the grain: 1001 rows in pairs must end on an odd row.
        for (const Range& r : seen) {
            EXPECT_EQ(r.first, next);
            EXPECT_LT(r.first, r.second);
            EXPECT_EQ(r.first % c.grain, 0);
            next = r.second;
        }
        EXPECT_EQ(next, c.rows);
        // An upper bound, since a worker that wakes late may find no range left.
        EXPECT_LE(static_cast<int>(threads.size()), c.participants);
        // Rules out the inline path, whose single range would satisfy the other checks.
        EXPECT_GT(seen.size(), 1u);
    }
}

TEST(RowPool, EveryRowVisitedOnceUnderConcurrentCallers) {
    RowPool pool(3);
    ScopedRowPool scope(pool);
    constexpr int kRows = 4097;
    // One block of rows per caller, so that a range delivered to the wrong caller's body shows up
    // as a wrong count.
    std::vector<std::atomic<int>> hits(kRows * 4);
    auto job = [&](int slot) {
        // Installed on the thread that runs the job, so that its parallelForRows call uses the
        // shared pool.
        ScopedRowPool inner(pool);
        parallelForRows(kRows, [&](int b, int e) {
            for (int y = b; y < e; ++y) hits[slot * kRows + y].fetch_add(1);
        });
    };
    std::vector<std::thread> callers;
    // Starts at 1 because slot 0 runs on the test's own thread, alongside the others.
    for (int t = 1; t < 4; ++t) callers.emplace_back(job, t);
    job(0);
    for (auto& t : callers) t.join();
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
}

TEST(RowPool, ExceptionReachesTheCallerAfterEveryChunk) {
    RowPool pool(3);
    std::atomic<int> done{0};
    try {
        pool.run(64, [&](int b, int e) {
            // Four participants cut 64 rows into 16 chunks of 4, so one chunk starts at 16. It
            // throws before adding its rows, which leaves 60.
            if (b == 16) throw std::runtime_error("rangee 16");
            done.fetch_add(e - b);
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "rangee 16");
    }
    EXPECT_EQ(done.load(), 64 - 4) << "the other chunks all ran before the rethrow";

    // Inline path: the exception propagates at once.
    RowPool serial(0);
    EXPECT_THROW(serial.run(10, [](int, int) { throw std::bad_alloc(); }), std::bad_alloc);
}

TEST(RowPool, NestedCallsRunInlineWithoutDeadlock) {
    RowPool pool(3);
    ScopedRowPool scope(pool);
    std::atomic<int> cells{0};
    std::atomic<int> innerCalls{0};
    parallelForRows(64, [&](int b, int e) {
        for (int y = b; y < e; ++y) {
            const std::thread::id outer = std::this_thread::get_id();
            // A body already occupies its thread; if it waited for workers that were themselves
            // waiting, nobody would advance. The inner call therefore takes all 100 rows at once
            // on the same thread.
            parallelForRows(100, [&](int ib, int ie) {
                EXPECT_EQ(std::this_thread::get_id(), outer);
                EXPECT_EQ(ib, 0);
                EXPECT_EQ(ie, 100);
                innerCalls.fetch_add(1);
                cells.fetch_add(ie - ib);
            });
        }
    });
    EXPECT_EQ(innerCalls.load(), 64);
    EXPECT_EQ(cells.load(), 6400);
}

TEST(RowPool, ScopesNestAndRestore) {
    RowPool outer(2);
    RowPool inner(0);
    auto threadsUsed = [] {
        std::mutex m;
        std::set<std::thread::id> ids;
        parallelForRows(256, [&](int, int) {
            std::lock_guard<std::mutex> lock(m);
            ids.insert(std::this_thread::get_id());
        });
        return ids.size();
    };
    ScopedRowPool a(outer);
    {
        ScopedRowPool b(inner);
        // The inner pool has no worker, so the caller is the only thread possible. Back in the
        // outer scope the bound is two workers plus the caller, with fewer allowed.
        EXPECT_EQ(threadsUsed(), 1u);
    }
    EXPECT_LE(threadsUsed(), 3u);
    EXPECT_EQ(outer.workerCount(), 2);
}

// Under a cancel scope the rows are cut into polled pieces: with the token
// low every row runs once, whatever the pool and the grain; raised by the
// body itself, no piece starts after the running ones and the caller gets
// RowsCancelled with rows undone.
TEST(RowPool, CancelScopeRunsEveryRowOrStopsWithinAPiece) {
    struct Case {
        int workers;
        int rows;
        int grain;
    };
    for (const Case& c : {Case{0, 4000, 1}, Case{3, 4000, 1}, Case{3, 999, 2}, Case{1, 40, 8}, Case{3, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.rows << " rows, grain " << c.grain);
        RowPool pool(c.workers);
        ScopedRowPool choisi(pool);
        CancelToken jeton;
        // Declared after the token it points to, so the scope closes before the token goes away.
        const ScopedRowCancel sondage(&jeton);
        std::vector<std::atomic<int>> vues(static_cast<std::size_t>(c.rows));
        std::atomic<int> pieces{0};
        parallelForRows(c.rows, [&](int b, int e) {
            EXPECT_EQ(b % c.grain, 0);
            ++pieces;
            for (int y = b; y < e; ++y) ++vues[static_cast<std::size_t>(y)];
        }, {.grain = c.grain});
        for (int y = 0; y < c.rows; ++y) ASSERT_EQ(vues[static_cast<std::size_t>(y)].load(), 1) << y;
        // From 64 grains up the rows are cut into at least 32 pieces: 4000 rows make pieces of
        // 125, and 999 rows in pairs make 31 pieces of 32 and one of 7.
        if (c.rows >= 64 * c.grain) {
            EXPECT_GE(pieces.load(), 32);
        }

        if (c.rows == 1) continue;  // one piece: nothing is left to stop
        std::atomic<int> faites{0};
        EXPECT_THROW(parallelForRows(c.rows, [&](int b, int e) {
            faites += e - b;
            jeton.cancel();
        }, {.grain = c.grain}), RowsCancelled);
        // Each participant finishes the piece it holds: at most one more per worker.
        if (c.rows >= 64 * c.grain) {
            // For 3 workers and 4000 rows the bound is 4 x (125 + 1) = 504 rows, far from the 4000
            // asked for.
            EXPECT_LE(faites.load(), (c.workers + 1) * ((c.rows + 31) / 32 + c.grain));
        }
        jeton.reset();
    }
}

TEST(RowPool, CancelScopesNestAndNullPollsNothing) {
    RowPool pool(2);
    ScopedRowPool choisi(pool);
    CancelToken leve(true);
    std::atomic<int> lignes{0};
    const auto compter = [&](int b, int e) { lignes += e - b; };
    {
        const ScopedRowCancel dehors(&leve);
        // The token is up before the call, so polling comes ahead of the first piece and no row is
        // counted.
        EXPECT_THROW(parallelForRows(100, compter), RowsCancelled);
        EXPECT_EQ(lignes.load(), 0);
        {
            // A null scope hides the raised token instead of inheriting it; the outer token counts
            // again once this scope closes.
            const ScopedRowCancel dedans(nullptr);
            parallelForRows(100, compter);
            EXPECT_EQ(lignes.load(), 100);
        }
        EXPECT_THROW(parallelForRows(100, compter), RowsCancelled);
        // Calls from inside a body are polled by their caller only.
        const ScopedRowCancel libre(nullptr);
        // Four rows make four bodies, each adding 10 to the 100 already counted, hence 140
        // although the inner scope holds a raised token.
        parallelForRows(4, [&](int, int) {
            const ScopedRowCancel imbrique(&leve);
            parallelForRows(10, compter);
        });
        EXPECT_EQ(lignes.load(), 140);
    }
    parallelForRows(100, compter);
    EXPECT_EQ(lignes.load(), 240);
}

TEST(RowPool, GlobalPoolHasOneWorkerLessThanTheProcessorsItMayUse) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Reads the affinity mask, which can allow fewer processors than the machine has.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(processeursDisponibles(), CPU_COUNT(&set));
    // The floor of 2 keeps one worker even on a single processor; with 8 processors there are 7.
    EXPECT_EQ(RowPool::global().workerCount(), std::max(CPU_COUNT(&set), 2) - 1);
}

// A gate a job waits at, at most ten seconds, until the test opens it.
struct Porte {
    std::mutex m;
    std::condition_variable cv;
    bool ouverte = false;
    void ouvrir() {
        {
            // The flag changes under the mutex, so a waiter cannot test it, miss the notification
            // and then sleep.
            std::lock_guard<std::mutex> g(m);
            ouverte = true;
        }
        cv.notify_all();
    }
    bool attendre() {
        std::unique_lock<std::mutex> g(m);
        // Returns the flag's value: true at once if the gate is already open, false after the
        // timeout, so a stuck job becomes a failed check and not a hang.
        return cv.wait_for(g, std::chrono::seconds(10), [this] { return ouverte; });
    }
};

TEST(VoieSerie, JobsRunInOrderOnOneThreadBesideTheCaller) {
    VoieSerie voie;
    // The thread does not exist until a job is handed over or demarrer() is called.
    EXPECT_FALSE(voie.aSonFil());
    Porte porte;
    bool porteVue = false;
    std::vector<int> ordre;  // written by the jobs, read after attendre()
    std::set<std::thread::id> fils;
    voie.confier([&] {
        porteVue = porte.attendre();
        fils.insert(std::this_thread::get_id());
    });
    // These pile up behind the blocked first job, so the lane has to queue them. Each copies i, as
    // the loop variable moves on before the job runs.
    for (int i = 0; i < 50; ++i)
        voie.confier([&, i] {
            ordre.push_back(i);
            fils.insert(std::this_thread::get_id());
        });
    // Had the first job run here, confier() would have waited at the gate.
    porte.ouvrir();
    // The vector and the set have no lock of their own; this wait is what lets the caller read
    // them.
    voie.attendre();
    EXPECT_TRUE(porteVue) << "the first job ran on the caller's thread";
    ASSERT_EQ(ordre.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ordre[std::size_t(i)], i);
    ASSERT_EQ(fils.size(), 1u);
    EXPECT_NE(*fils.begin(), std::this_thread::get_id());
    EXPECT_TRUE(voie.aSonFil());

    // Waited for, the lane takes more jobs on the same thread.
    voie.attendre();
    int encore = 0;
    for (int i = 0; i < 5; ++i) voie.confier([&] { ++encore; fils.insert(std::this_thread::get_id()); });
    voie.attendre();
    EXPECT_EQ(encore, 5);
    EXPECT_EQ(fils.size(), 1u);
}

TEST(VoieSerie, TheDestructorRunsEveryJobHandedOverBeforeItEnds) {
    Porte porte;
    std::atomic<int> faits{0};
    bool porteVue = false;
    {
        // Nothing calls attendre() here, so the destructor alone must drain the queue. The gate
        // and the counters are declared outside because the jobs use them until it returns.
        VoieSerie voie;
        voie.confier([&] { porteVue = porte.attendre(); });
        for (int i = 0; i < 20; ++i) voie.confier([&] { ++faits; });
        porte.ouvrir();
    }
    EXPECT_TRUE(porteVue);
    EXPECT_EQ(faits.load(), 20);
}

// Started before any job, the lane has its thread at once, and ends it with
// nothing handed over; a job handed then runs there, never on the caller.
TEST(VoieSerie, StartedBeforeAnyJobItRunsThemOnItsThreadAndEndsWithoutOne) {
    {
        VoieSerie vide;
        ASSERT_TRUE(vide.demarrer());
        EXPECT_TRUE(vide.aSonFil());
        EXPECT_TRUE(vide.demarrer()) << "a second call keeps the thread";
    }
    VoieSerie voie;
    ASSERT_TRUE(voie.demarrer());
    Porte porte;
    bool porteVue = false;
    std::thread::id fil;
    voie.confier([&] {
        porteVue = porte.attendre();
        fil = std::this_thread::get_id();
    });
    porte.ouvrir();
    // The job refers to locals declared after voie, which are destroyed before it, so it must be
    // over by the end of the test.
    voie.attendre();
    EXPECT_TRUE(porteVue);
    EXPECT_NE(fil, std::this_thread::get_id());
}

// On Linux niceness belongs to a thread, and getpriority accepts a thread id, so this reads the
// calling thread and not the whole process.
int gentillesseDuFil() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

// A low lane's thread yields (its niceness raised), a normal one keeps the
// caller's; the caller's own is never touched.
TEST(VoieSerie, ALowLaneYieldsAndANormalOneKeepsTheCallersPriority) {
    const int appelant = gentillesseDuFil();
    struct Cas {
        VoieSerie::Priorite priorite;
        int attendue;
    };
    const Cas cas[] = {
        {VoieSerie::Priorite::Normale, appelant},
        {VoieSerie::Priorite::Basse, std::max(appelant, VoieSerie::kGentillesseBasse)},
    };
    for (const Cas& c : cas) {
        VoieSerie voie(c.priorite);
        // Outside the range of niceness values, so a job that did not run cannot pass for one that
        // did.
        int vue = -100;
        std::thread::id fil;
        voie.confier([&] {
            vue = gentillesseDuFil();
            fil = std::this_thread::get_id();
        });
        voie.attendre();
        EXPECT_NE(fil, std::this_thread::get_id());
        EXPECT_EQ(vue, c.attendue) << (c.priorite == VoieSerie::Priorite::Basse ? "low" : "normal");
        EXPECT_EQ(gentillesseDuFil(), appelant);
    }
}

}  // namespace
}  // namespace vantorel::engine

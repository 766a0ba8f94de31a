// The worker threads: every item computed once and finished in increasing
// order whatever the number of threads; the first failure ends the loop as
// a loop on one thread would end, and the pool serves loop after loop. Its
// background lane runs its tasks in order on one thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads/cores.hpp"
#include "threads/worker_pool.hpp"

namespace {

using rt::WorkerPool;

// A little work whose length varies from item to item, so that the items
// finish out of order on several threads.
void busy(int i) {
    volatile double x = 0.0;
    for (int k = 0; k < 2000 * (1 + (i * 7919) % 13); ++k) x = x + 1.0;
}

struct Trace {
    std::vector<std::atomic<int>> computed;
    std::vector<int> finished;
    std::vector<int> worker_of;
    explicit Trace(int n) : computed(static_cast<std::size_t>(n) + 1), worker_of(static_cast<std::size_t>(n) + 1) {}
};

TEST(WorkerPool, EveryItemOnceAndFinishedInOrder) {
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool pool;
        pool.start(threads);
        ASSERT_EQ(pool.size(), threads);
        for (int n : {0, 1, 5, 66, 256}) {
            Trace t(n);
            pool.ordered(
                n,
                [&](int w, int i) {
                    busy(i);
                    t.worker_of[static_cast<std::size_t>(i)] = w;
                    ++t.computed[static_cast<std::size_t>(i)];
                    return true;
                },
                [&](int i) {
                    // Finished on the calling thread, after its item was computed.
                    EXPECT_EQ(t.computed[static_cast<std::size_t>(i)].load(), 1) << i;
                    t.finished.push_back(i);
                });
            std::vector<int> in_order;
            for (int i = 1; i <= n; ++i) {
                in_order.push_back(i);
                EXPECT_EQ(t.computed[static_cast<std::size_t>(i)].load(), 1) << i;
                EXPECT_GE(t.worker_of[static_cast<std::size_t>(i)], 0);
                EXPECT_LT(t.worker_of[static_cast<std::size_t>(i)], threads);
            }
            EXPECT_EQ(t.finished, in_order) << n << " items";
        }
    }
}

// A failed item is the last one finished; no item after it is finished,
// and an exception is that of the lowest failed item.
TEST(WorkerPool, TheLowestFailureEndsTheLoop) {
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool pool;
        pool.start(threads);
        {
            std::vector<int> finished;
            pool.ordered(
                100, [&](int, int i) { busy(i); return i != 37 && i != 60; },
                [&](int i) { finished.push_back(i); });
            ASSERT_EQ(finished.size(), 37u);
            EXPECT_EQ(finished.back(), 37);
        }
        {
            std::vector<int> finished;
            try {
                pool.ordered(
                    100,
                    [&](int, int i) {
                        busy(i);
                        if (i == 41 || i == 70) throw std::runtime_error("item " + std::to_string(i));
                        return true;
                    },
                    [&](int i) { finished.push_back(i); });
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "item 41");
            }
            EXPECT_EQ(finished.size(), 40u);
        }
        {
            // An exception from finish ends the loop as well.
            std::vector<int> finished;
            EXPECT_THROW(pool.ordered(
                             50, [&](int, int i) { busy(i); return true; },
                             [&](int i) {
                                 if (i == 9) throw std::logic_error("finish");
                                 finished.push_back(i);
                             }),
                         std::logic_error);
            EXPECT_EQ(finished.size(), 8u);
        }
        {
            std::atomic<int> done{0};
            try {
                pool.for_each(30, [&](int, int i) {
                    busy(i);
                    if (i % 10 == 5) throw std::runtime_error("item " + std::to_string(i));
                    ++done;
                });
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "item 5");
            }
            EXPECT_GE(done.load(), 4);
        }
        // The pool goes on serving loops after failures.
        std::atomic<int> sum{0};
        pool.for_each(10, [&](int, int i) { sum += i; });
        EXPECT_EQ(sum.load(), 55);
    }
}

// Each worker index is in use by one thread at a time, so that an item may
// use its worker's own working state.
TEST(WorkerPool, AWorkerRunsOneItemAtATime) {
    WorkerPool pool;
    pool.start(8);
    std::vector<std::atomic<int>> inside(8);
    std::atomic<bool> shared{false};
    for (int loop = 0; loop < 20; ++loop)
        pool.for_each(64, [&](int w, int i) {
            if (++inside[static_cast<std::size_t>(w)] != 1) shared = true;
            busy(i);
            --inside[static_cast<std::size_t>(w)];
        });
    EXPECT_FALSE(shared.load());
}

// The lane runs every task in the order posted, all on one thread that is
// not the poster's and that stays the same from task to task and after a
// wait; wait() returns only when every task posted has run.
TEST(BackgroundLane, RunsTasksInOrderOnOneLongLivedThread) {
    WorkerPool pool;
    pool.start(3);
    rt::BackgroundLane& lane = pool.background();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int round = 0; round < 2; ++round) {
        for (int k = 1; k <= 20; ++k)
            lane.post([&, k] {
                busy(k);
                order.push_back(k);
                threads.push_back(std::this_thread::get_id());
            });
        lane.wait();
        ASSERT_EQ(order.size(), 20u * (round + 1)) << "wait returned before the tasks had run";
        pool.start(2);  // new helpers; the lane and its thread stay
    }
    for (std::size_t t = 0; t < order.size(); ++t) EXPECT_EQ(order[t], static_cast<int>(t % 20) + 1);
    for (const std::thread::id id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

}  // namespace

// The threads chosen by the work: none beside the caller for a few terms,
// one more for every 8 terms, never more than the cores nor fewer than 1
// (also for a process given no core count).
TEST(ThreadsByTheWork, OnePerEightTermsWithinTheCores) {
    const struct {
        int terms, cores, threads;
    } cases[] = {{1, 15, 1}, {3, 15, 1}, {8, 15, 1}, {15, 15, 1}, {16, 15, 2}, {64, 15, 8},
                 {256, 15, 15}, {256, 4, 4}, {256, 1, 1}, {256, 0, 1}, {16, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(rt::threads_for_terms(c.terms, c.cores), c.threads) << c.terms << " terms, " << c.cores << " cores";
}

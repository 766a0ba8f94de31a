#pragma once
// The threads of a program: a fixed set of workers, started once and reused
// for every loop, and one background lane. The calling thread is worker 0,
// the helpers are 1 .. size() - 1; between loops they look out for the next
// one for a moment, then sleep. A loop hands out its items in increasing
// order to whichever worker is free; `w`, the worker's index, lets each item
// use that worker's own working state. The background lane runs the tasks
// that go on beside the loops (writing files behind, closing them).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "threads/background_lane.hpp"

namespace rt {

class WorkerPool {
public:
    WorkerPool() = default;  // one worker, the calling thread
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // `threads` workers from now on (at least 1); the helpers start here.
    void start(int threads);
    int size() const { return static_cast<int>(helpers_.size()) + 1; }

    // compute(w, i) for the items i = 1 .. n, each once, on the workers at
    // once, and finish(i) on the calling thread in increasing i, each as soon
    // as its item and every finish before it are done. With one worker that
    // is compute(1), finish(1), compute(2), finish(2), ...
    //
    // An item that fails (compute returns false or throws) is the last one:
    // no later item is started, and the earlier ones are all computed and
    // finished. A failed item is finished too when compute returned false
    // (finish can then report it); an exception from compute(i) or finish(i)
    // is rethrown once every worker has stopped, instead of finishing i.
    void ordered(int n, const std::function<bool(int w, int i)>& compute, const std::function<void(int i)>& finish);

    // body(w, i) for i = 1 .. n on the workers at once, in no given order;
    // an exception is rethrown once every worker has stopped, that of the
    // lowest item when several throw, and no item after it is started.
    void for_each(int n, const std::function<void(int w, int i)>& body);

    // The lane of tasks beside the loops; its thread outlives start().
    BackgroundLane& background() { return background_; }

private:
    struct Loop;
    void helper(int w);
    void run_loop(Loop& loop);
    bool take_one(Loop& loop, int w);
    void wait_for(Loop& loop, int k);
    void stop();

    BackgroundLane background_;  // ends after the helpers
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;    // helpers: a new loop, or the end
    std::condition_variable caller_;  // the caller: its item is done, or the last helper has left the loop
    std::atomic<std::uint64_t> generation_{0};  // counts the loops handed to the helpers
    Loop* loop_ = nullptr;  // the loop helpers may join; nullptr once it is ending
    int active_ = 0;        // helpers inside the current loop
    bool quit_ = false;
    std::vector<std::atomic<unsigned char>> done_;  // per item of the current loop: computed
};

}  // namespace rt

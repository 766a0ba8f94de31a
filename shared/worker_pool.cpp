#include "shared/worker_pool.hpp"

#include <algorithm>
#include <atomic>

namespace rt {

// One loop over the items 1 .. n.
struct WorkerPool::Loop {
    int n;
    const std::function<bool(int, int)>& compute;
    const std::function<void(int)>* finish;  // nullptr: nothing to finish
    std::atomic<int> next{1};                // the next item to hand out
    std::atomic<int> last;                   // no item above it is started: n, or the first failure
    // Under the pool's mutex: the lowest item whose compute threw, and what it threw.
    int thrown_item = 0;
    std::exception_ptr thrown;
    int waiting_for = 0;  // the item the caller sleeps on; 0 when it does not

    Loop(int count, const std::function<bool(int, int)>& c, const std::function<void(int)>* f)
        : n(count), compute(c), finish(f), last(count) {}

    void stop_after(int i) {
        int seen = last.load();
        while (i < seen && !last.compare_exchange_weak(seen, i)) {
        }
    }
};

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
    quit_ = false;
}

void WorkerPool::start(int threads) {
    stop();
    for (int w = 1; w < std::max(1, threads); ++w) helpers_.emplace_back(&WorkerPool::helper, this, w);
}

namespace {

// Takes the next item of the loop and computes it on worker w; false when
// every item has been handed out.
template <class Loop>
bool take_one(Loop& loop, int w, std::mutex& mutex, std::vector<unsigned char>& done,
              std::condition_variable& caller) {
    const int i = loop.next.fetch_add(1);
    if (i > loop.last.load()) return false;
    bool ok = false;
    std::exception_ptr thrown;
    try {
        ok = loop.compute(w, i);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (!ok) loop.stop_after(i);
    bool wake_caller;
    {
        const std::lock_guard lock(mutex);
        if (thrown && (loop.thrown_item == 0 || i < loop.thrown_item)) {
            loop.thrown_item = i;
            loop.thrown = thrown;
        }
        done[static_cast<std::size_t>(i)] = 1;
        wake_caller = loop.waiting_for == i;
    }
    if (wake_caller) caller.notify_one();
    return true;
}

}  // namespace

void WorkerPool::helper(int w) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        Loop& loop = *loop_;
        lock.unlock();
        while (take_one(loop, w, mutex_, done_, caller_)) {
        }
        lock.lock();
        if (--busy_ == 0) caller_.notify_one();
    }
}

void WorkerPool::run_loop(Loop& loop) {
    {
        const std::lock_guard lock(mutex_);
        done_.assign(static_cast<std::size_t>(loop.n) + 1, 0);
        loop_ = &loop;
        busy_ = static_cast<int>(helpers_.size());
        ++generation_;
    }
    wake_.notify_all();
    // The caller finishes the items in order and computes items of its own
    // while the next one to finish is not ready.
    std::exception_ptr failure;
    for (int k = 1; k <= std::min(loop.n, loop.last.load());) {
        bool ready;
        {
            const std::lock_guard lock(mutex_);
            ready = done_[static_cast<std::size_t>(k)] != 0;
            if (ready && loop.thrown_item == k) failure = loop.thrown;
        }
        if (failure) break;
        if (!ready) {
            if (take_one(loop, 0, mutex_, done_, caller_)) continue;
            std::unique_lock lock(mutex_);
            loop.waiting_for = k;
            caller_.wait(lock, [&] { return done_[static_cast<std::size_t>(k)] != 0; });
            loop.waiting_for = 0;
            continue;
        }
        if (loop.finish) {
            try {
                (*loop.finish)(k);
            } catch (...) {
                failure = std::current_exception();
                loop.stop_after(0);
                break;
            }
        }
        ++k;
    }
    std::unique_lock lock(mutex_);
    caller_.wait(lock, [&] { return busy_ == 0; });
    loop_ = nullptr;
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::ordered(int n, const std::function<bool(int, int)>& compute,
                         const std::function<void(int)>& finish) {
    Loop loop(n, compute, &finish);
    run_loop(loop);
}

void WorkerPool::for_each(int n, const std::function<void(int, int)>& body) {
    const std::function<bool(int, int)> compute = [&](int w, int i) {
        body(w, i);
        return true;
    };
    Loop loop(n, compute, nullptr);
    run_loop(loop);
}

}  // namespace rt

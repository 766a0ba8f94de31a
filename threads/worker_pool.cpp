#include "threads/worker_pool.hpp"

#include <algorithm>
#include <chrono>

namespace rt {

namespace {

// How long a helper keeps looking for the next loop, and the caller for the
// item it needs, before it sleeps: the loops of a layer follow each other
// within microseconds, and waking a sleeping thread takes longer than that.
constexpr std::chrono::microseconds SPIN_TIME{200};

void cpu_relax() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() or SPIN_TIME has passed; returns ready().
template <class Ready>
bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int i = 1;; ++i) {
        if (ready()) return true;
        cpu_relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return ready();
    }
}

}  // namespace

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

bool WorkerPool::take_one(Loop& loop, int w) {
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
        const std::lock_guard lock(mutex_);
        if (thrown && (loop.thrown_item == 0 || i < loop.thrown_item)) {
            loop.thrown_item = i;
            loop.thrown = thrown;
        }
        done_[static_cast<std::size_t>(i)].store(1, std::memory_order_release);
        wake_caller = loop.waiting_for == i;
    }
    if (wake_caller) caller_.notify_one();
    return true;
}

void WorkerPool::helper(int w) {
    std::uint64_t seen = 0;
    for (;;) {
        spin_until([&] { return generation_.load(std::memory_order_acquire) != seen; });
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || generation_.load() != seen; });
        if (quit_) return;
        seen = generation_.load();
        // A loop that has already ended is not joined.
        if (!loop_) continue;
        Loop& loop = *loop_;
        ++active_;
        lock.unlock();
        while (take_one(loop, w)) {
        }
        lock.lock();
        if (--active_ == 0) caller_.notify_one();
    }
}

// Returns once item k is done.
void WorkerPool::wait_for(Loop& loop, int k) {
    std::atomic<unsigned char>& done = done_[static_cast<std::size_t>(k)];
    if (spin_until([&] { return done.load(std::memory_order_acquire) != 0; })) return;
    std::unique_lock lock(mutex_);
    loop.waiting_for = k;
    caller_.wait(lock, [&] { return done.load() != 0; });
    loop.waiting_for = 0;
}

void WorkerPool::run_loop(Loop& loop) {
    {
        const std::lock_guard lock(mutex_);
        const std::size_t items = static_cast<std::size_t>(loop.n) + 1;
        if (done_.size() < items) done_ = std::vector<std::atomic<unsigned char>>(items);
        for (std::size_t i = 0; i < items; ++i) done_[i].store(0, std::memory_order_relaxed);
        loop_ = &loop;
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    // The caller finishes the items in order and computes items of its own
    // while the next one to finish is not ready.
    std::exception_ptr failure;
    for (int k = 1; k <= std::min(loop.n, loop.last.load());) {
        if (done_[static_cast<std::size_t>(k)].load(std::memory_order_acquire) == 0) {
            if (!take_one(loop, 0)) wait_for(loop, k);
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            if (loop.thrown_item == k) failure = loop.thrown;
        }
        if (failure) break;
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
    // No helper joins from here on; those inside finish their items.
    std::unique_lock lock(mutex_);
    loop_ = nullptr;
    caller_.wait(lock, [&] { return active_ == 0; });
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

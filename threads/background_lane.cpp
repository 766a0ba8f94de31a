/*
 * Tasks pass through a queue from the posting thread to a single worker. One mutex guards the
 * queue and both flags; one condition variable serves the worker and the waiters alike, hence
 * notify_all.
 */
#include "threads/background_lane.hpp"

namespace rt {

BackgroundLane::~BackgroundLane() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundLane::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (!thread_.joinable()) thread_ = std::thread(&BackgroundLane::run, this);
    }
    changed_.notify_all();
}

void BackgroundLane::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return tasks_.empty() && !busy_; });
}

// The lane's thread: the tasks in order; at the end, those still queued.
void BackgroundLane::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !tasks_.empty() || quit_; });
        // Quitting counts only once the queue is empty, so the destructor's join waits for all
        // queued tasks.
        if (tasks_.empty()) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // Unlocked, so post() can queue meanwhile; busy_ holds back wait() although the queue may
        // be empty.
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace rt

#pragma once
// One long-lived thread that runs tasks one after the other, in the order
// they are posted, while the posting thread goes on: the write-behind of the
// layer database and the closing of removed files. The thread starts with
// the first task and lives as long as the lane; no task makes a thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rt {

class BackgroundLane {
public:
    BackgroundLane() = default;
    // Runs every task posted, then ends the thread.
    ~BackgroundLane();
    BackgroundLane(const BackgroundLane&) = delete;
    BackgroundLane& operator=(const BackgroundLane&) = delete;

    // Queues a task; a task must not throw (it keeps its failure for its
    // owner to collect).
    void post(std::function<void()> task);
    // Returns once every task posted so far has run.
    void wait();

private:
    void run();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;  // a task is running
    bool quit_ = false;
};

}  // namespace rt

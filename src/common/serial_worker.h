#pragma once
// One background thread that runs posted tasks one after another, in the
// order they were posted. The destructor runs what is still queued, then joins.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tessivo {

class SerialWorker {
public:
    using Task = std::function<void()>;

    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Any thread; never waits for the task.
    void post(Task task);

private:
    void run();

    std::mutex mutex_;  // guards tasks_ and quit_
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool quit_ = false;
    std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace tessivo

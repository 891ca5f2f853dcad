#include "app/background_tasks.h"

namespace tessivo {

BackgroundTasks::BackgroundTasks() : thread_([this] { work(); }) {}

BackgroundTasks::~BackgroundTasks() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::optional<Action> BackgroundTasks::run(Task task, SteadyClock::duration wait) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    std::unique_lock lock(mutex_);
    queue_.push_back(job);
    changed_.notify_all();
    if (wait <= SteadyClock::duration::zero() || !changed_.wait_for(lock, wait, [&] { return job->done; })) {
        job->waited_for = false;
        return std::nullopt;
    }
    return std::move(job->result);
}

Actions BackgroundTasks::take_finished() {
    const std::lock_guard lock(mutex_);
    Actions out;
    out.swap(finished_);
    return out;
}

void BackgroundTasks::wait_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void BackgroundTasks::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;  // stopping, and everything handed over has run
        const std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        std::optional<Action> result = job->task();
        job->task = nullptr;  // what it held goes here, not on the caller's thread
        lock.lock();
        busy_ = false;
        if (job->waited_for) {
            job->result = std::move(result);
        } else if (result) {
            finished_.push_back(std::move(*result));
        }
        job->done = true;
        changed_.notify_all();
    }
}

}  // namespace tessivo

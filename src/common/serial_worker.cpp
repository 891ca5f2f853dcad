/*
 * Hands tasks from posting threads to one worker through a mutex-guarded queue; after the
 * destructor sets the quit flag, the worker leaves only once that queue is empty.
 */
#include "common/serial_worker.h"

namespace tessivo {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialWorker::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void SerialWorker::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // quitting with nothing left to do
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The mutex is released by now, so a task can itself call post() without deadlocking.
        task();
    }
}

}  // namespace tessivo

#pragma once
// Work too long for a frame (writing or sorting a mapping file of a million
// tags), run on one thread in the order handed over. The frame that hands a
// task over waits for it a moment, so small files still change the screen in
// that frame; a task that takes longer hands its action to a later frame.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/action.h"
#include "common/clock.h"

namespace tessivo {

class BackgroundTasks {
public:
    // What the task's result does to the kiosk; none: nothing.
    using Task = std::function<std::optional<Action>()>;

    BackgroundTasks();
    // Runs what is still queued (a save must reach the file), then joins.
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Runs `task` after those handed over before it. Returns its action when
    // it ends within `wait`; otherwise take_finished() hands it over later.
    std::optional<Action> run(Task task, SteadyClock::duration wait);
    // UI thread, once per frame: the actions of tasks that ended meanwhile.
    Actions take_finished();
    // Frees `value` on the thread: a table of a million entries takes the
    // frame loop longer to free than a frame lasts.
    template <class T>
    void discard(T value) {
        if constexpr (requires { value.empty(); }) {
            if (value.empty()) return;
        }
        run(
            [kept = std::make_shared<T>(std::move(value))]() mutable -> std::optional<Action> {
                kept.reset();
                return std::nullopt;
            },
            SteadyClock::duration::zero());
    }
    // Waits until every task handed over has ended (tests, shutdown).
    void wait_idle();

private:
    struct Job {
        Task task;
        bool waited_for = true;  // guarded by mutex_: the caller still waits for the result
        bool done = false;       // guarded by mutex_
        std::optional<Action> result;
    };
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Job>> queue_;  // guarded by mutex_
    Actions finished_;                        // guarded by mutex_
    bool busy_ = false;                       // guarded by mutex_
    bool stopping_ = false;                   // guarded by mutex_
    std::thread thread_;                      // last: starts once the fields above exist
};

}  // namespace tessivo

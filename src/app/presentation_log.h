#pragma once
// A debug record of every frame put on screen and what it showed, one line a
// frame ("12.345 video 2": milliseconds since the log began, then the
// picture), so a test can tell exactly whether a black frame went up. Lines
// go to the file on a thread of its own: the frame loop never waits for it.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shown_picture.h"
#include "common/clock.h"
#include "common/result.h"

namespace tessivo {

class AppendOnlyFile;

// "logo", "black", "video 3", "held 3", "attract 1", "admin".
std::string shown_picture_text(const ShownPicture& shown);
// One line of the log, newline included.
std::string presentation_line(const ShownPicture& shown, SteadyClock::duration since_start);

class PresentationLog {
public:
    // Starts the file empty; the error is the file's when it cannot be made.
    static Result<std::unique_ptr<PresentationLog>> open(const std::string& path, Instant start = steady_now());
    // Writes what is still queued, then joins.
    ~PresentationLog();
    PresentationLog(const PresentationLog&) = delete;
    PresentationLog& operator=(const PresentationLog&) = delete;

    // Frame thread: queues the line of a frame that went to the screen at `shown_at`.
    void record(const ShownPicture& shown, Instant shown_at);
    // Returns once every line recorded so far is written (or failed).
    void flush();

private:
    PresentationLog(std::unique_ptr<AppendOnlyFile> file, Instant start);
    void run();

    std::unique_ptr<AppendOnlyFile> file_;  // writer thread only
    const Instant start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::string queued_;  // guarded by mutex_
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace tessivo

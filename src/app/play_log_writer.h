#pragma once
// Appends the play log's lines to a file on a thread of its own, so the frame
// loop never waits for the disk. Each line is one append followed by a sync:
// a power cut loses at most the line being written, and a line torn by one
// is closed at the next start so every other line still parses. The file is
// rotated by size: plays.jsonl.1 is the newest old file, .5 the oldest.
// Lines that cannot be written (a full disk) are counted, never torn: once
// writing works again a "lost" line says how many are missing before it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/play_log.h"
#include "common/repeated_failure.h"
#include "common/result.h"
#include "os/append_only_file.h"

namespace tessivo {

struct PlayLogLimits {
    uint64_t rotate_at_bytes = uint64_t{10} * 1024 * 1024;
    int kept_files = 5;
    // Records waiting for the disk beyond this are dropped and counted rather
    // than letting the queue, or the frame loop, wait.
    size_t queued_records = 1000;
};

class PlayLogWriter final : public PlayLog {
public:
    explicit PlayLogWriter(std::string path, PlayLogLimits limits = {}, WallNowFn wall_clock = wall_now);
    // Writes what is still queued, then joins.
    ~PlayLogWriter() override;
    PlayLogWriter(const PlayLogWriter&) = delete;
    PlayLogWriter& operator=(const PlayLogWriter&) = delete;

    void record(PlayLogRecord record) override;
    // Any thread: records dropped so far because the queue was full.
    uint64_t dropped() const;
    // Any thread: returns once every record handed over so far is written (or failed).
    void flush();

private:
    void run();
    void write_line(const std::string& line);
    Status append_line(const std::string& line);
    Status open_file();

    const std::string path_;
    const PlayLogLimits limits_;
    std::unique_ptr<AppendOnlyFile> file_;  // writer thread only; null until opened or after a failure
    RepeatedFailure failure_;               // writer thread only
    RepeatedFailure rotate_failure_;        // writer thread only
    uint64_t dropped_reported_ = 0;         // writer thread only
    uint64_t lost_ = 0;                     // writer thread only: lines missing since the last one written
    const WallNowFn wall_clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<PlayLogRecord> queue_;  // guarded by mutex_
    uint64_t dropped_ = 0;             // guarded by mutex_
    bool writing_ = false;             // guarded by mutex_: a batch taken from the queue is being written
    bool stopping_ = false;            // guarded by mutex_
    std::thread thread_;               // last: starts once the fields above exist
};

// Shifts `path`.1 .. `path`.(kept - 1) up by one (dropping `path`.kept) and
// renames `path` to `path`.1.
Status rotate_numbered_files(const std::string& path, int kept);

}  // namespace tessivo

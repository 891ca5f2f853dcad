#pragma once
// Writes config.json off the UI thread. A settings key press must not wait for
// the disk (a crash-safe save flushes twice), yet the file must end up holding
// the last value. Each save hands over the whole text; one writer thread
// writes the newest text crash-safely, so a burst of presses costs a few
// writes, and a text replaced before its turn is skipped.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/result.h"
#include "config/known_file_contents.h"

namespace tessivo {

class ConfigSaver {
public:
    ConfigSaver();
    // Saves also note what they wrote in `known` (and warn when another
    // program changed the file since the kiosk last knew it).
    explicit ConfigSaver(std::shared_ptr<KnownFileContents> known);
    // Writes what is still pending, then joins the writer.
    ~ConfigSaver();
    ConfigSaver(const ConfigSaver&) = delete;
    ConfigSaver& operator=(const ConfigSaver&) = delete;

    // Hands the text over and returns at once. A failed write is logged as
    // "Failed to save config: " with the error, and its cause on the next line.
    void save_later(const std::string& path, std::string text);
    // Hands the text over and waits for its write; for callers that must
    // tell the operator whether it worked. Its failure is not reported.
    Status save_now(const std::string& path, std::string text);
    // Waits until every text handed over has been written or skipped.
    void flush();

private:
    struct Job {
        std::string path;
        std::string text;
        uint64_t number = 0;
        bool report = true;
    };
    uint64_t hand_over(Job job);
    void write_jobs();

    std::shared_ptr<KnownFileContents> known_;  // may be null; thread-safe itself
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> pending_;  // guarded by mutex_; the newest text only
    uint64_t handed_over_ = 0;    // guarded by mutex_
    uint64_t finished_ = 0;       // guarded by mutex_: every job up to it is done
    Status last_result_;          // guarded by mutex_: of job `finished_`
    bool stopping_ = false;       // guarded by mutex_
    std::thread writer_;          // last: starts after everything above exists
};

}  // namespace tessivo

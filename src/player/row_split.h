#pragma once
// Runs a pass over a picture's rows in slices on a few threads: the caller's
// and helpers kept waiting between pictures. The tone map of a 4K HDR
// picture shown at full HD takes a core 11 ms (AVX2) to 21 ms (SSE2);
// split, the decoder thread has its picture sooner. The CPU stays the same.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivo {

class RowSplit {
public:
    // `helpers` threads besides the caller's; 0 runs everything on the caller's.
    explicit RowSplit(int helpers);
    ~RowSplit();
    RowSplit(const RowSplit&) = delete;
    RowSplit& operator=(const RowSplit&) = delete;

    // Calls work(first_row, end_row) for slices covering [0, rows), one on
    // this thread; returns once every slice is done. One caller at a time.
    void run(int rows, const std::function<void(int first_row, int end_row)>& work);

private:
    void help(int slice);

    int slices_;
    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_, finished_;
    const std::function<void(int, int)>* work_ = nullptr;
    int rows_ = 0;
    uint64_t job_ = 0;  // counts the pictures handed out
    int pending_ = 0;   // helpers' slices of this job not yet done
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tessivo

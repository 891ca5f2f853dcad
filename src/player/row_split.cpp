#include "player/row_split.h"

#include <algorithm>

namespace tessivo {
namespace {

// Slice `i` of `slices` over `rows`, rows split as evenly as they go.
std::pair<int, int> slice_rows(int i, int slices, int rows) {
    const auto at = [&](int n) { return static_cast<int>(static_cast<int64_t>(rows) * n / slices); };
    return {at(i), at(i + 1)};
}

}  // namespace

RowSplit::RowSplit(int helpers) : slices_(std::max(helpers, 0) + 1) {
    for (int i = 1; i < slices_; ++i) threads_.emplace_back([this, i] { help(i); });
}

RowSplit::~RowSplit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void RowSplit::run(int rows, const std::function<void(int, int)>& work) {
    if (slices_ == 1 || rows < slices_) {
        work(0, rows);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        rows_ = rows;
        pending_ = slices_ - 1;
        ++job_;
    }
    wake_.notify_all();
    const auto [first, end] = slice_rows(0, slices_, rows);
    work(first, end);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return pending_ == 0; });
    work_ = nullptr;
}

void RowSplit::help(int slice) {
    uint64_t done = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || job_ != done; });
        if (quit_) return;
        done = job_;
        const auto* work = work_;
        const auto [first, end] = slice_rows(slice, slices_, rows_);
        lock.unlock();
        (*work)(first, end);
        lock.lock();
        if (--pending_ == 0) finished_.notify_one();
    }
}

}  // namespace tessivo

#include "player/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace tessivo {

AudioRing::AudioRing(std::size_t block_count, int block_frames, int channels, int sample_rate)
    : blocks_(block_count), block_frames_(block_frames), channels_(channels), sample_rate_(sample_rate) {
    const auto samples = static_cast<std::size_t>(block_frames) * static_cast<std::size_t>(channels);
    for (auto& block : blocks_) block.samples.resize(samples);
}

AudioBlock* AudioRing::writable() {
    const auto w = write_.load(std::memory_order_relaxed);
    const auto r = read_.load(std::memory_order_acquire);
    // With 4 blocks, w = 6 and r = 2 mean that all four are still unread, so none may be
    // overwritten.
    if (w - r >= blocks_.size()) return nullptr;
    return &blocks_[w % blocks_.size()];
}

// The release pairs with the acquire in read(): a consumer that sees the new count also sees the
// block's contents.
void AudioRing::commit() { write_.store(write_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

MixedAudio AudioRing::read(float* out, int frames, uint64_t generation, float volume) {
    MixedAudio mixed;
    auto r = read_.load(std::memory_order_relaxed);
    const auto w = write_.load(std::memory_order_acquire);
    int filled = 0;
    while (filled < frames && r != w) {
        const AudioBlock& block = blocks_[r % blocks_.size()];
        if (block.generation < generation) {  // left over from before a rewind
            ++r;
            read_offset_ = 0;
            continue;
        }
        if (block.generation > generation) {  // the next pass waits for its turn
            reached_.store(block.generation, std::memory_order_release);
            break;
        }
        const int n = std::min(frames - filled, block.frames - read_offset_);
        const float* src = block.samples.data() + static_cast<std::size_t>(read_offset_ * channels_);
        float* dst = out + static_cast<std::size_t>(filled * channels_);
        for (int i = 0; i < n * channels_; ++i) dst[i] = src[i] * volume;
        filled += n;
        read_offset_ += n;
        mixed.end_pts = block.pts + read_offset_ / sample_rate_;
        if (read_offset_ >= block.frames) {
            ++r;
            read_offset_ = 0;
        }
    }
    read_.store(r, std::memory_order_release);
    mixed.frames = filled;
    if (filled < frames) {
        std::memset(out + static_cast<std::size_t>(filled * channels_), 0,
                    static_cast<std::size_t>((frames - filled) * channels_) * sizeof(float));
    }
    return mixed;
}

bool AudioRing::drained(uint64_t generation) const {
    return reached_.load(std::memory_order_acquire) > generation ||
           read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
}

}  // namespace tessivo

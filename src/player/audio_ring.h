#pragma once
// Resampled audio between the audio decoder thread (single producer) and the
// device's mixing callback (single consumer). Lock-free: the callback never
// blocks or allocates; every block is allocated up front. Blocks carry the
// generation they were decoded under; the reader skips stale ones and stops
// at newer ones (the next pass, decoded ahead).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessivo {

struct AudioBlock {
    std::vector<float> samples;  // interleaved, capacity fixed at construction
    int frames = 0;
    double pts = 0.0;  // of the first frame in the block
    uint64_t generation = 0;
};

struct MixedAudio {
    int frames = 0;  // frames taken from the ring (the rest of the buffer is silence)
    // Pts just after the last frame taken, when any frame of the generation was taken.
    std::optional<double> end_pts;
};

class AudioRing {
public:
    AudioRing(std::size_t block_count, int block_frames, int channels, int sample_rate);

    int block_frames() const { return block_frames_; }
    int channels() const { return channels_; }

    // Producer: the next free block (null when full), then publish it.
    AudioBlock* writable();
    void commit();

    // Consumer: fills `frames` frames at `out` with samples of `generation`
    // scaled by `volume`; silence for whatever the ring cannot supply.
    MixedAudio read(float* out, int frames, uint64_t generation, float volume);

    // Every published block of `generation` and older ones has been consumed.
    bool drained(uint64_t generation) const;

private:
    std::vector<AudioBlock> blocks_;
    const int block_frames_;
    const int channels_;
    const double sample_rate_;
    // write_ is stored by the producer only, read_ by the consumer only.
    std::atomic<std::size_t> write_{0};
    std::atomic<std::size_t> read_{0};
    int read_offset_ = 0;  // consumer only: frames already taken from the front block
    // Set by the consumer: the generation of the block it stopped at, which
    // lies after every block of the generations before it.
    std::atomic<uint64_t> reached_{0};
};

}  // namespace tessivo

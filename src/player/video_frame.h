#pragma once
// A decoded picture on its way to the screen: either converted to BGRA on the
// decoder side, or the decoder's own YUV planes, which the screen converts as
// it draws them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessivo {

enum class PixelLayout : uint8_t {
    Bgra,    // one plane of B, G, R, A bytes, already upright
    Yuv420,  // planes Y, U, V; U and V at half width and height (rounded up)
    Nv12,    // plane Y, then one plane of U, V pairs at half width and height
};

// The colour matrix of YUV samples (the stream's colorspace).
enum class YuvMatrix : uint8_t { Bt601, Bt709, Bt2020, Fcc, Smpte240m };

// How a picture's samples encode light: SDR, or HDR by the PQ (HDR10) or
// HLG curve.
enum class Transfer : uint8_t { Sdr, Pq, Hlg };

// What an HDR picture needs to be shown on an SDR screen.
struct HdrSignal {
    Transfer transfer = Transfer::Sdr;
    bool bt2020 = true;  // BT.2020 primaries, mapped into BT.709's; else already BT.709
    // The brightest light the tone curve keeps, in units of SDR white
    // (100 cd/m2): from the stream's light levels or mastering display.
    float peak = 10.0f;

    bool hdr() const { return transfer != Transfer::Sdr; }
    bool operator==(const HdrSignal&) const = default;
};

// How a YUV picture's samples encode colour.
struct YuvFormat {
    YuvMatrix matrix = YuvMatrix::Bt709;
    bool full_range = false;  // JPEG range (0..max) rather than video range (16..235 at 8 bits)
    int bits = 8;             // significant bits of a sample: 8, 10 or 12
    int sample_bytes = 1;     // 1, or 2 for samples in little-endian 16-bit words
    int shift = 0;            // how far those bits sit above bit 0 in a word (6 in P010)

    bool operator==(const YuvFormat&) const = default;
};

struct VideoFrame {
    int width = 0;   // of the picture as stored: for YUV layouts before rotation
    int height = 0;  //
    PixelLayout layout = PixelLayout::Bgra;
    YuvFormat yuv;     // YUV layouts only
    int rotation = 0;  // YUV layouts: clockwise turn (0, 90, 180, 270) the screen applies
    // The shape it is shown at, rotation applied: its pixels may not be square.
    int display_width = 0;
    int display_height = 0;
    HdrSignal hdr;  // YUV layouts: HDR pictures the screen tone-maps; SDR otherwise
    // Rows top to bottom; planes[0] only for BGRA.
    std::array<const uint8_t*, 3> planes{};
    std::array<int, 3> strides{};  // bytes from one row to the next
    // What the planes point into: pixels the frame owns (a BGRA picture, or
    // planes converted from a format the screen does not take), or the
    // decoder's own buffers, held by reference while the frame lives.
    std::vector<uint8_t> pixels;
    std::shared_ptr<const void> decoded;

    double pts = 0.0;         // seconds from the start of the file
    double duration = 0.0;    // seconds until the next frame is due
    uint64_t sequence = 0;    // increases with every frame handed out
    uint64_t generation = 0;  // playback pass it belongs to; a rewind starts a new one
};

// The shapes of picture a view hands out.
enum class PictureKind : uint8_t {
    Bgra,  // converted on the decoder side: the screen only copies them
    Yuv,   // as decoded where the screen takes the layout; converted to 4:2:0 otherwise
};

}  // namespace tessivo

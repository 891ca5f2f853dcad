#pragma once
// Picture buffers laid out as FFmpeg asks of the buffers its vector code
// reads and writes: each plane starting on a 64-byte boundary, each row padded
// to a multiple of 64 bytes, and 64 bytes to spare after the last one. That
// code takes whole blocks of pixels: into a buffer of exactly width x 4 bytes
// a row, it wrote past the end or left the last columns unwritten.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tessivo {

// Bytes for the planes of `format` at `width` x `height`, with room to align
// their start; 0 when there are none.
std::size_t aligned_plane_bytes(AVPixelFormat format, int width, int height);

// Lays those planes out in `buffer`, at least `aligned_plane_bytes` long.
bool lay_out_aligned_planes(uint8_t* buffer, AVPixelFormat format, int width, int height, uint8_t* planes[4],
                            int strides[4]);

}  // namespace tessivo

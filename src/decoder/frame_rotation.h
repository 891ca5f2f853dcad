#pragma once
// Phone videos are stored sideways with a rotation to apply on display.
#include <cstdint>

struct AVStream;

namespace tessivo {

// Clockwise turn (0, 90, 180 or 270 degrees) that makes the stream upright,
// from its display matrix or, failing that, its "rotate" tag.
int upright_rotation(const AVStream& stream);

// Copies a `width` x `height` BGRA picture (rows `src_stride` bytes apart)
// turned clockwise by `degrees` into `dst` (rows `dst_stride` bytes apart),
// which is height x width for 90 and 270.
void rotate_bgra(const uint8_t* src, int width, int height, int src_stride, int degrees, uint8_t* dst, int dst_stride);

}  // namespace tessivo

#pragma once
// A fingerprint of a frame's ImGui draw data: equal fingerprints draw the
// same picture, so the frame need not be rendered again.
#include <imgui.h>

#include <cstdint>

namespace tessivo {

uint64_t draw_signature(const ImDrawData& data);

}  // namespace tessivo

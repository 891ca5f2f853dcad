#pragma once
// The font atlas on the GPU as one channel instead of ImGui's four.
#include <cstdint>

namespace tessivo {

// Replaces the OpenGL3 backend's RGBA font texture (its device objects must
// exist) with a one-channel texture read as white with that alpha, and frees
// the atlas's CPU pixels. llvmpipe keeps textures in process memory, so this
// saves the RGBA copy in both places. Returns the new texture's name (delete it
// before the context goes), or 0 when the driver cannot swizzle and the
// backend's texture stays.
uint32_t use_one_channel_font_texture();
// After the GUI got a new atlas: uploads its texture the same way and deletes
// `previous` (the one-channel texture of the old atlas, or 0). Returns the new
// texture's name, or 0 when the backend's own texture holds it.
uint32_t replace_font_texture(uint32_t previous);

}  // namespace tessivo

#pragma once
// RGBA textures for pictures the screens draw. UI thread only (needs the GL context).
#include <cstdint>

#include "app/idle_screen_state.h"

namespace tessivo {

// Linear filtering, clamped edges, no mipmaps. Released when the last
// reference goes away.
// Holds `part` of an image whose rows are part.image_width pixels long.
TextureRef create_rgba_texture(const uint8_t* rgba, const ImagePart& part);

// How every picture texture is sampled: linear filtering and clamped edges,
// set on the texture bound to GL_TEXTURE_2D.
void set_picture_sampling();

}  // namespace tessivo

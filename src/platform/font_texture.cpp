/*
 * Uploads the font atlas's alpha bytes as a texture of its own and points the atlas at it in place
 * of the backend's. replace_font_texture() repeats this for a later atlas and falls back to the
 * backend's upload when it gets 0. Both need the GL context to be current.
 */
#include "platform/font_texture.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <GL/gl.h>
#include <GL/glext.h>  // GL 1.2+ names; Windows' gl.h stops at 1.1

#include "common/logging.h"

namespace tessivo {
namespace {

// Version 3.2 gives false, 3.3 and 4.0 true. A context too old to know these queries leaves both
// numbers at 0, which gives false.
bool can_swizzle() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 3 || (major == 3 && minor >= 3);  // texture swizzles are core from 3.3
}

}  // namespace

uint32_t use_one_channel_font_texture() {
    if (!can_swizzle()) return 0;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* alpha = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &width, &height);
    if (!alpha || width <= 0 || height <= 0) return 0;

    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The shader multiplies the vertex colour by the texel: white, with the glyph's coverage as alpha.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // The rows are packed without padding; with an alignment of 4, a width of 510 would be read in
    // steps of 512.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

    // Goes before SetTexID(), because the backend also clears the atlas's texture id here.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
    // Frees the pixels alpha points to, so it must follow the upload.
    atlas.ClearTexData();
    logs::ui().debug("Font atlas {}x{} kept as one channel", width, height);
    return texture;
}

uint32_t replace_font_texture(uint32_t previous) {
    const uint32_t texture = use_one_channel_font_texture();
    if (!texture) {
        // Frees the backend's old texture, if there is one, before a new one takes its place.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    if (previous) {
        const auto name = static_cast<GLuint>(previous);
        glDeleteTextures(1, &name);
    }
    return texture;
}

}  // namespace tessivo

/*
 * Folds the display size, vertices, indices and draw commands of a frame into one 64-bit value, so
 * that frames can be compared without keeping them. Textures and callbacks count by handle or
 * address, not by content, so values are comparable only within one run.
 */
#include "platform/draw_signature.h"

#include <cstring>

namespace tessivo {
namespace {

struct Hasher {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void word(uint64_t w) {
        // The shifted old state makes the result depend on the order of the words.
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
    }
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            // Copying avoids any alignment demand on the data.
            std::memcpy(&w, p + i, 8);
            word(w);
        }
        uint64_t tail = 0;
        // Skipped when no bytes remain, so an empty buffer's null pointer never reaches memcpy.
        if (n > i) std::memcpy(&tail, p + i, n - i);
        // The length tells zero-padded tails apart: three zero bytes give 3, an empty buffer 0.
        word(tail ^ n);
    }
};

}  // namespace

uint64_t draw_signature(const ImDrawData& data) {
    Hasher hash;
    hash.bytes(&data.DisplaySize, sizeof(data.DisplaySize));
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList* list = data.CmdLists[l];
        hash.bytes(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        hash.bytes(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            hash.bytes(&cmd.ClipRect, sizeof(cmd.ClipRect));
            hash.word(reinterpret_cast<uintptr_t>(cmd.TextureId));
            hash.word((uint64_t{cmd.ElemCount} << 32) ^ cmd.IdxOffset ^ (uint64_t{cmd.VtxOffset} << 16));
            hash.word(reinterpret_cast<uintptr_t>(cmd.UserCallback));
        }
    }
    return hash.h;
}

}  // namespace tessivo

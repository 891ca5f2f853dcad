#pragma once
// GL drawing of our own inside an ImGui draw list: queued as a callback that
// runs while the list renders, after which the backend restores its state.
#include <imgui.h>

namespace tessivo {

// Runs `(self->*Draw)()` at this point of `dl`'s rendering.
template <class T, void (T::*Draw)()>
void queue_gl_draw(ImDrawList* dl, T* self) {
    dl->AddCallback([](const ImDrawList*, const ImDrawCmd* cmd) { (static_cast<T*>(cmd->UserCallbackData)->*Draw)(); },
                    self);
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);  // the backend restores its own state
}

}  // namespace tessivo

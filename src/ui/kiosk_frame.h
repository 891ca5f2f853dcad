#pragma once
// One frame of the kiosk: style, frame logic, the screen of the current state
// and the actions its widgets return.
#include "app/kiosk_app.h"
#include "input/key.h"
#include "ui/frame_outcome.h"
#include "ui/video_panel.h"

namespace tessivo {

class KioskFrame {
public:
    // Between ImGui::NewFrame and ImGui::Render; `present_lead`: see the window shell.
    FrameOutcome run(KioskApp& app, const KeyPresses& keys, SteadyClock::duration present_lead = {});

private:
    VideoPanel video_panel_;
};

}  // namespace tessivo

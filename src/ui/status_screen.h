#pragma once
#include <vector>

#include "app/action.h"
#include "app/status_rows.h"

namespace tessivo {

// The status screen over the whole window: `rows` from `first_row` down as
// far as they fit, problems in red, and where the view is in the list. Read
// only, keyboard only: it returns no actions (its keys are the frame's).
Actions draw_status_screen(const std::vector<StatusRow>& rows, size_t first_row);

}  // namespace tessivo
